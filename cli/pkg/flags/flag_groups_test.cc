#include "cli/pkg/flags/flag_groups.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {
namespace {

TEST(FlagGroupsTest, FormatFlagSequence) {
  EXPECT_EQ(FormatFlagSequence("or", {}), "");
  EXPECT_EQ(FormatFlagSequence("or", {"a"}), "'--a'");
  EXPECT_EQ(FormatFlagSequence("or", {"a", "b"}), "'--a' or '--b'");
  EXPECT_EQ(FormatFlagSequence("and", {"a", "b", "c"}), "'--a', '--b' and '--c'");
}

TEST(FlagGroupsTest, MaxOneFlagChangedNamesEveryListedFlag) {
  auto parse = [](std::vector<std::string> args, std::string& a, std::string& b, bool& c) {
    auto fs = std::make_unique<pkg::cmdline::FlagSet>("x");
    fs->String(&a, "a", "", "", "");
    fs->String(&b, "b", "", "", "");
    fs->Bool(&c, "c", "", false, "");
    EXPECT_EQ(fs->Parse(args), nullptr);
    return fs;
  };
  std::string a, b;
  bool c = false;
  const std::vector<std::string> names = {"a", "b", "c", "undefined"};
  EXPECT_EQ(MaxOneFlagChanged(*parse({}, a, b, c), names), nullptr);
  EXPECT_EQ(MaxOneFlagChanged(*parse({"--b="}, a, b, c), names), nullptr);
  auto err = MaxOneFlagChanged(*parse({"--a=1", "--c"}, a, b, c), names);
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(), "maximum one of '--a', '--b', '--c' or '--undefined' should be set");
}

}  // namespace
}  // namespace cli::flags
