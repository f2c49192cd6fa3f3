/*
 * Checks the flags that the instance description declares: the command base gives --id, --name and
 * --async in that order, while BindFlag gives the --instance-id and --instance-name pair with the
 * same usages.
 */
#include "cli/pkg/public/compute/instance/instance.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/binding.h"

namespace cli::public_::compute::instance {
namespace {

// Each flag of the set as "--name: usage", in declaration order.
std::vector<std::string> Flags(const pkg::cmdline::FlagSet& fs) {
  std::vector<std::string> out;
  for (const auto& f : fs.Ordered()) out.push_back("--" + f->name + ": " + f->usage);
  return out;
}

TEST(InstanceTest, DescriptionFlags) {
  pkg::cmdline::FlagSet with_arg("get");
  instanceCmdWithSync cmd;
  cmd.BindFlags(with_arg);
  auto flags = Flags(with_arg);
  // Stops the test on a wrong count, since the lines below index up to flags[2].
  ASSERT_EQ(flags.size(), 3u);
  EXPECT_EQ(flags[0], "--id: Instance id.");
  EXPECT_EQ(flags[1], "--name: Instance name.");
  EXPECT_EQ(flags[2].rfind("--async: ", 0), 0u);

  pkg::cmdline::FlagSet pair("connect");
  flags::CommandLineFlags cl(pair);
  InstanceDescription().BindFlag(cl);
  EXPECT_EQ(Flags(pair), (std::vector<std::string>{"--instance-id: Instance id.", "--instance-name: Instance name."}));
}

}  // namespace
}  // namespace cli::public_::compute::instance
