/*
 * Parses each row's arguments into a flag set and checks whether ContainerFlagsUsedWithFileConfig
 * reports more than one workload source among the flags given.
 */
#include "cli/pkg/public/compute/instance/container_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cli::public_::compute::instance {
namespace {

TEST(ContainerFlagsTest, WorkloadSourcesMixed) {
  // Two flags of one group count once, so the first row is false; --name belongs to no group, so
  // the last row has one source.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--container-image=a", "--container-privileged"}, false},
      {{"--docker-compose-file=f"}, false},
      {{"--container-image=a", "--docker-compose-file=f"}, true},
      {{"--docker-compose-file=f", "--coi-spec-file=g"}, true},
      {{"--container-privileged", "--coi-spec-file=g"}, true},
      // A switch given as false is still given, a clear switch too.
      {{"--container-privileged=false", "--coi-spec-file=g"}, true},
      {{"--clear-container-args", "--coi-spec-file=g"}, true},
      {{"--clear-container-args=false", "--coi-spec-file=g"}, true},
      {{"--name=x", "--coi-spec-file=g"}, false},
  };
  for (const auto& [args, want] : cases) {
    // Made anew for each row, so that flags given in one row do not count in the next.
    pkg::cmdline::FlagSet fs;
    std::string s;
    bool b = false, clear = false;
    // The string flags can share one variable because the rule looks at which flags were given,
    // not at their values.
    fs.String(&s, "name", "", "", "");
    fs.String(&s, "container-image", "", "", "");
    fs.Bool(&b, "container-privileged", "", false, "");
    fs.Bool(&clear, "clear-container-args", "", false, "");
    fs.String(&s, "docker-compose-file", "", "", "");
    fs.String(&s, "coi-spec-file", "", "", "");
    ASSERT_EQ(fs.Parse(args), nullptr);
    // Every row needs at least one argument for args[0], which may not identify it: two rows begin
    // with --container-image=a.
    EXPECT_EQ(ContainerFlagsUsedWithFileConfig(fs), want) << args[0];
  }
}

}  // namespace
}  // namespace cli::public_::compute::instance
