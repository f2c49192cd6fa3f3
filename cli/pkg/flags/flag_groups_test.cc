/*
 * Pins the wording and the pass conditions of the flag rules by comparing whole messages, so a
 * reworded message has to be changed here too. One rule runs on a parsed pkg::cmdline::FlagSet;
 * the rest run on GivenFlags, which answers Changed from a plain set and needs no parsing.
 * RuleText turns each result into one string, with "<pass>" for no error, so that a table row can
 * hold passes and messages alike.
 */
#include "cli/pkg/flags/flag_groups.h"

#include <set>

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
  // The set is given pointers to the caller's a, b and c, so they are declared outside the lambda
  // and outlive the set it returns.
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
  // An empty value still counts as given: the count is 1, which passes.
  EXPECT_EQ(MaxOneFlagChanged(*parse({"--b="}, a, b, c), names), nullptr);
  // Two of the four names are given, so the count is 2; the message still lists all four, even the
  // one the set never declared.
  auto err = MaxOneFlagChanged(*parse({"--a=1", "--c"}, a, b, c), names);
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(), "maximum one of '--a', '--b', '--c' or '--undefined' should be set");
}

// A flag set whose given flags are listed up front.
struct GivenFlags {
  std::set<std::string> given;
  // The set's default comparison takes only std::string keys, hence the copy of the view.
  bool Changed(std::string_view name) const { return given.count(std::string(name)) > 0; }
};

// Also expects every error that passes through here to be a client-side one, so each rule is
// checked for that along with its text.
std::string RuleText(const fendral::errors::Error& err) {
  if (!err) return "<pass>";
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  return err->Text();
}

TEST(FlagGroupsTest, FlagRules) {
  struct Case {
    std::set<std::string> given;
    std::string exactly_one;  // over folder-id, folder-name
    std::string all;          // over a, b, c
  } cases[] = {
      {{},
       "exactly one of '--folder-id' or '--folder-name' should be set, but nothing is set",
       "all of '--a', '--b' and '--c' should be set, but nothing is set"},
      {{"folder-id", "a"}, "<pass>", "all of '--a', '--b' and '--c' should be set, but only 'a' is set"},
      {{"folder-id", "folder-name", "a", "c"},
       "exactly one of '--folder-id' or '--folder-name' should be set, but '--folder-id' and '--folder-name' are set",
       "all of '--a', '--b' and '--c' should be set, but '--a' and '--c' are set"},
      {{"folder-name", "a", "b", "c"}, "<pass>", "<pass>"},
  };
  // The third row gives both folder flags, so the count is 2 and not 1, and gives a and c, 2 of
  // the 3 names; both rules fail and report what was set.
  for (const auto& c : cases) {
    GivenFlags fs{c.given};
    EXPECT_EQ(RuleText(ExactlyOneFlagChanged(fs, {"folder-id", "folder-name"})), c.exactly_one);
    EXPECT_EQ(RuleText(AllFlagsChanged(fs, {"a", "b", "c"})), c.all);
  }
  GivenFlags none;
  // With no names the count is 0: that is not 1, so this rule fails with an empty sequence between
  // two spaces, while the next one compares 0 with a size of 0 and passes.
  EXPECT_EQ(RuleText(ExactlyOneFlagChanged(none, {})), "exactly one of  should be set, but nothing is set");
  EXPECT_EQ(RuleText(AllFlagsChanged(none, {})), "<pass>");
  EXPECT_EQ(RuleText(FlagMustBeChanged(none, "id")), "flag 'id' should be set");
  EXPECT_EQ(RuleText(FlagMustBeChanged(GivenFlags{{"id"}}, "id")), "<pass>");
  // The result follows the order of the names asked for and drops x, which was not given.
  EXPECT_EQ(Changed(GivenFlags{{"b", "a"}}, {"a", "x", "b"}), (std::vector<std::string>{"a", "b"}));
  // A dependent flag without any flag that builds what it shapes.
  const std::vector<std::string> builders = {"fn-id", "fn-name"}, dependents = {"tag", "account"};
  // Both dependents are given; tag is named because it comes first in `dependents`.
  EXPECT_EQ(RuleText(NeededWith(GivenFlags{{"account", "tag"}}, builders, dependents)),
            "'--fn-id' or '--fn-name' should be set with '--tag'");
  EXPECT_EQ(RuleText(NeededWith(GivenFlags{{"fn-name", "tag"}}, builders, dependents)), "<pass>");
  // A given builder ends the rule before the dependents are looked at.
  EXPECT_EQ(RuleText(NeededWith(GivenFlags{{"fn-id"}}, builders, dependents)), "<pass>");
  EXPECT_EQ(RuleText(NeededWith(GivenFlags{{"account"}}, {"queue"}, dependents)),
            "'--queue' should be set with '--account'");
}

TEST(FlagGroupsTest, GroupRules) {
  // The empty group in the middle must leave no trace in the messages.
  const FlagGroups groups = {{"a"}, {}, {"b", "c"}};
  struct Case {
    std::set<std::string> given;
    bool all;
    std::string exactly_one;
    std::string max_one;
  } cases[] = {
      {{},
       true,
       "exactly one of the following conditions must be met: '--a' should be set, all of '--b' and '--c' should be set",
       "<pass>"},
      {{"a"}, true, "<pass>", "<pass>"},
      {{"b"},
       true,
       "exactly one of the following conditions must be met: '--a' should be set, all of '--b' and '--c' should be set",
       "<pass>"},
      {{"b"}, false, "<pass>", "<pass>"},
      {{"a", "c"},
       false,
       "exactly one of the following conditions must be met: '--a' should be set, any of '--b' and '--c' should be set",
       "max one of the following conditions must be met: '--a' should be set, any of '--b' and '--c' should be set"},
  };
  // With only b given, `all` decides: when true, the second group is touched but lacks c, so
  // exactly-one fails; when false, b alone satisfies it. Max-one passes both times, as one group
  // is touched.
  for (const auto& c : cases) {
    GivenFlags fs{c.given};
    EXPECT_EQ(RuleText(ExactlyOneGroupChanged(fs, c.all, groups)), c.exactly_one);
    EXPECT_EQ(RuleText(MaxOneGroupChanged(fs, c.all, groups)), c.max_one);
  }
  // One condition is the whole message; no non-empty group passes.
  EXPECT_EQ(RuleText(ExactlyOneGroupChanged(GivenFlags{}, true, {{}, {"b", "c"}})), "all of '--b' and '--c' should be set");
  // Nothing is given here, yet the rule passes because both groups are empty.
  EXPECT_EQ(RuleText(ExactlyOneGroupChanged(GivenFlags{}, true, {{}, {}})), "<pass>");
  EXPECT_EQ(RuleText(MaxOneGroupChanged(GivenFlags{{"a", "b"}}, true, {{"a"}, {"b"}})),
            "max one of the following conditions must be met: '--a' should be set, '--b' should be set");
}

}  // namespace
}  // namespace cli::flags
