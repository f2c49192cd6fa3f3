/*
 * Parses command-line arguments into a real flag set and compares the update mask built from them
 * with an expected string. Most tests go through the fixture's helper, which turns either outcome,
 * paths or error messages, into one text, so a wrong path and an unexpected error fail in the same
 * readable way. The table and the flags registered on the set decide together which paths are
 * checked and which are sent. The switch test builds its own set for each case, because the
 * parser's marks belong to a set.
 */
#include "cli/pkg/flags/mask_flag_set.h"

#include <gtest/gtest.h>

#include "api/pkg/pfmask/testing/test_schema.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace cli::flags {
namespace {

using api::pfmask::testing::TestSchema;

// GoogleTest constructs a new fixture for each test, so the flags one test gives are not marked as
// given in the next. The flags write into the members below, which are all constructed before the
// constructor's body takes their addresses.
class MaskFlagSetTest : public ::testing::Test {
 protected:
  MaskFlagSetTest() {
    fs_.String(&name_, "new-name", "", "", "");
    fs_.String(&description_, "description", "", "", "");
    fs_.StringToString(&labels_, "labels", "", {}, "");
    fs_.String(&sa_id_, "service-account-id", "", "", "");
    fs_.String(&sa_name_, "service-account-name", "", "", "");
    fs_.Bool(&preemptible_, "preemptible", "", false, "");
    fs_.String(&other_, "other", "", "", "");
    fs_.Bool(&clear_labels_, "clear-labels", "", false, "");
  }

  // The mask's paths joined by ",", or the error's messages joined by " | ".
  std::string Mask(const MaskTable& table, std::vector<std::string> args) {
    // A non-fatal check, since GoogleTest's ASSERT macros need a function returning void and this
    // one returns text.
    EXPECT_EQ(fs_.Parse(args), nullptr);
    MaskFlagSet mask(fs_);
    auto got = mask.UpdateMaskFromFlags(table, TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
    if (!got.ok()) {
      std::string out;
      for (const auto& m : framework::clierrors::ExtractMessages(got.error())) out += (out.empty() ? "" : " | ") + m;
      return out;
    }
    std::string out;
    for (const auto& p : got->paths()) out += (out.empty() ? "" : ",") + p;
    return out;
  }

  // Shows the kinds of entry: a flag renamed to another field, an empty path that stands for the
  // flag's own name, and a path into a nested message.
  const MaskTable table_ = {
      {"new-name", "name"},
      {"description", ""},
      {"labels", ""},
      {"preemptible", "policy.preemptible"},
      {"not-defined", "no.such.path"},  // skipped: the command has no such flag
  };

  pkg::cmdline::FlagSet fs_{"update"};
  std::string name_, description_, sa_id_, sa_name_, other_;
  std::map<std::string, std::string> labels_;
  bool preemptible_ = false;
  bool clear_labels_ = false;
};

// An empty value ("--description=") still counts as given, and a value may come as an argument of
// its own. The paths come out sorted, not in the order of the arguments: "name" was given first
// and stands last.
TEST_F(MaskFlagSetTest, PathsOfGivenFlagsSorted) {
  EXPECT_EQ(Mask(table_, {"--new-name=x", "--labels", "a=b", "--description="}), "description,labels,name");
}

TEST_F(MaskFlagSetTest, DefaultValueGivenStillCounts) {
  EXPECT_EQ(Mask(table_, {"--preemptible=false"}), "policy.preemptible");
}

// "other" is a defined flag without a table entry, so giving it adds no path and the mask would be
// empty.
TEST_F(MaskFlagSetTest, NoTableFlagGiven) {
  std::string got = Mask(table_, {"--other=x"});
  EXPECT_EQ(got, "no fields to update");
  // Runs over the set Mask has already parsed, to get at the error itself: the text alone would
  // not prove the identity that callers compare.
  MaskFlagSet mask(fs_);
  auto err = mask.UpdateMaskFromFlags(table_, TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
  EXPECT_TRUE(fendral::errors::Is(err.error(), ErrNoFieldsToUpdate()));
}

// A presence switch named to the set acts (and adds its path) only when
// given as true, yet counts as given for the rules whatever its value; a
// switch the set does not name sends its value, false too, under its path.
TEST_F(MaskFlagSetTest, SwitchActsOnlyWhenTrueAndCountsWhenGiven) {
  // Both "labels" and "clear-labels" now lead to the path "labels". The sets built in the loop
  // define no "labels" flag, so there that path can come only from the switch.
  MaskTable table = table_;
  table["clear-labels"] = "labels";
  struct Case {
    std::vector<std::string> args;
    std::string mask;
    bool acts;
    bool changed;
  };
  // The fourth case separates the two readings: "--clear-labels=false" with "--new-name=x" yields
  // only "name", yet the at-most-one rule refuses the pair because both were given. The fifth
  // shows that the undeclared "preemptible" still sends its path when false.
  for (const Case& c : std::vector<Case>{
           {{"--clear-labels"}, "labels", true, true},
           {{"--clear-labels=true"}, "labels", true, true},
           {{"--clear-labels=false"}, "no fields to update", false, true},
           {{"--clear-labels=false", "--new-name=x"}, "name", false, true},
           {{"--clear-labels=false", "--preemptible=false"}, "policy.preemptible", false, true},
           {{"--new-name=x"}, "name", false, false},
       }) {
    SCOPED_TRACE(c.args.front());
    pkg::cmdline::FlagSet fs("update");
    bool clear = false, preemptible = false;
    std::string name;
    fs.String(&name, "new-name", "", "", "");
    fs.Bool(&preemptible, "preemptible", "", false, "");
    fs.Bool(&clear, "clear-labels", "", false, "");
    ASSERT_EQ(fs.Parse(c.args), nullptr);
    MaskFlagSet mask(fs, {"clear-labels"});
    EXPECT_EQ(mask.Acts("clear-labels"), c.acts);
    EXPECT_EQ(SwitchOn(fs, "clear-labels"), c.acts);
    EXPECT_EQ(mask.Changed("clear-labels"), c.changed);
    // The rules see the switch as given.
    EXPECT_EQ(MaxOneFlagChanged(mask, {"new-name", "clear-labels"}) == nullptr, !(c.changed && fs.Changed("new-name")));
    auto got = mask.UpdateMaskFromFlags(table, TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
    std::string paths = got.ok() ? "" : framework::clierrors::ExtractMessages(got.error()).front();
    if (got.ok()) {
      for (const auto& p : got->paths()) paths += (paths.empty() ? "" : ",") + p;
    }
    EXPECT_EQ(paths, c.mask);
  }
  // Not named as a switch: given as false it sends its path.
  EXPECT_EQ(Mask(table, {"--clear-labels=false"}), "labels");
}

// Two flags given for one field leave a single path in the mask, not a repeated one.
TEST_F(MaskFlagSetTest, SamePathFromTwoFlagsCountsOnce) {
  MaskTable table = {{"service-account-id", "description"}, {"service-account-name", "description"}};
  EXPECT_EQ(Mask(table, {"--service-account-id=a", "--service-account-name=b"}), "description");
}

// Neither faulty flag is given, yet both paths are reported, in one message, because the fixture
// defines both flags. They appear in the order of the flag names ("other", then
// "service-account-id"), which is the map's order and not that of the paths.
TEST_F(MaskFlagSetTest, FaultyPathFailsEvenWhenItsFlagIsNotGiven) {
  MaskTable table = table_;
  table["other"] = "nme";
  table["service-account-id"] = "max_connections.value";
  EXPECT_EQ(Mask(table, {"--new-name=x"}),
            "oru internal error: invalid field mask in update request | Invalid update_mask: invalid path "
            "'nme': there is no field 'nme'; invalid path 'max_connections.value': field can not be updated "
            "separate from 'max_connections'");
}

// The path "name" is not what fails here: the request type is refused because its first field is
// no id. The test parses by itself since Mask is tied to the other request type.
TEST_F(MaskFlagSetTest, RequestWithoutResourceId) {
  ASSERT_EQ(fs_.Parse({"--new-name=x"}), nullptr);
  MaskFlagSet mask(fs_);
  auto got = mask.UpdateMaskFromFlags(table_, TestSchema::Get().Message("flagstest.UpdateByNameRequest"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(framework::clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"oru internal error",
                                      "first request field is 'name', but expect '.*_id' or 'id'"}));
}

TEST(ValidateMaskTableTest, GeneratedRequest) {
  // The sample schema's request has only its id, so any path is refused.
  EXPECT_NE(ValidateMaskTable({{"name", ""}}, zarvok::cloud::sample::v1::GetSampleRequest::descriptor()), nullptr);
}

}  // namespace
}  // namespace cli::flags
