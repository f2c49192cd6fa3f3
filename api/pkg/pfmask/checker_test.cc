/*
 * Runs the checker over requests from a schema built at run time and compares full error texts, so
 * a change of wording fails here as well as a change of rule. A table takes single paths through
 * Check; further tests look at several faults in one error and the status read from it, the list
 * of whole fields, the first-field rule and the options. The last test works on a registered
 * message in a child process, because its result depends on which schema files have been built.
 */
#include "api/pkg/pfmask/checker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "api/pkg/pfmask/testing/test_schema.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/settings_builds.h"

namespace api::pfmask {
namespace {

using api::pfmask::testing::TestSchema;

// Builds a new checker on each call and flattens the outcome to one string: the error's text, or
// "accepted" for no error.
std::string Check(const std::vector<std::string>& paths) {
  auto checker = NewUpdateMaskCheckerFactory(TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
  EXPECT_TRUE(checker.ok());
  auto err = checker->ValidatePaths(paths);
  return err ? err->Text() : "accepted";
}

TEST(UpdateMaskCheckerTest, Paths) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"name", "accepted"},
      {"labels", "accepted"},
      {"max_connections", "accepted"},
      {"policy", "accepted"},
      {"policy.preemptible", "accepted"},
      {"policy.start", "accepted"},
      {"parent.child.child.name", "accepted"},  // a self-containing type
      {"parent.started_at.seconds",
       "invalid path 'parent.started_at.seconds': field can not be updated separate from 'parent.started_at'"},
      // The walk that finds the fields modified as a whole enters no type
      // already on its way: below the type's second level nothing is one.
      {"parent.child.started_at.seconds", "accepted"},
      {"max_connections.value",
       "invalid path 'max_connections.value': field can not be updated separate from 'max_connections'"},
      {"policy.start.hours",
       "invalid path 'policy.start.hours': field can not be updated separate from 'policy.start'"},
      {"expires_at.seconds", "invalid path 'expires_at.seconds': field can not be updated separate from 'expires_at'"},
      {"labels.env", "invalid path 'labels.env': there is no field 'env' in 'labels'"},
      {"hosts.preemptible", "invalid path 'hosts.preemptible': there is no field 'preemptible' in 'hosts'"},
      {"policy.x.y", "invalid path 'policy.x.y': there is no field 'x' in 'policy'"},
      {"nme", "invalid path 'nme': there is no field 'nme'"},
      {"cluster_id", "invalid path 'cluster_id': there is no field 'cluster_id'"},
      {"update_mask", "invalid path 'update_mask': there is no field 'update_mask'"},
      {"", "invalid path '': there is no field ''"},
  };
  for (const auto& c : cases) {
    std::string want = c.want;
    // The table leaves out the prefix that Text() puts before the first violation.
    if (want != "accepted") want = "Invalid update_mask: " + want;
    EXPECT_EQ(Check({c.path}), want) << c.path;
  }
}

TEST(UpdateMaskCheckerTest, ErrorListsEveryViolationAsAStatus) {
  auto checker = NewUpdateMaskCheckerFactory(TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
  ASSERT_TRUE(checker.ok());
  // Follows field order and depth: max_connections, then start inside policy, expires_at, and last
  // parent. Within parent, child has the type just entered and is passed by, leaving started_at.
  // The repeated fields labels and hosts add nothing, though hosts has the same type as policy.
  EXPECT_EQ(checker->should_be_modified_as_a_whole(),
            (std::vector<std::string>{"max_connections", "policy.start", "expires_at", "parent.started_at"}));
  // The valid path in the middle leaves no trace in the text, and the two faults keep their order.
  auto err = checker->ValidatePaths({"nme", "name", "max_connections.value"});
  // Ends the test on null, since the lines below dereference err.
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "Invalid update_mask: invalid path 'nme': there is no field 'nme'; invalid path 'max_connections.value': "
            "field can not be updated separate from 'max_connections'");
  auto status = err->GRPCStatus();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kInvalidArgument);
  EXPECT_EQ(status->message, err->Text());
}

TEST(UpdateMaskCheckerTest, FirstFieldMustNameTheResource) {
  auto checker = NewUpdateMaskCheckerFactory(TestSchema::Get().Message("flagstest.UpdateByNameRequest"));
  ASSERT_FALSE(checker.ok());
  EXPECT_EQ(checker.error()->Text(), "first request field is 'name', but expect '.*_id' or 'id'");
  // Options replace the as-a-whole types.
  auto plain = NewUpdateMaskCheckerFactory(TestSchema::Get().Message("flagstest.UpdateClusterRequest"),
                                           {[](Options& o) { o.as_one.clear(); }});
  ASSERT_TRUE(plain.ok());
  // With as_one empty, WholeParentOf finds no parent, and value is a real field of the wrapper, so
  // the path passes.
  EXPECT_EQ(plain->ValidatePaths({"max_connections.value"}), nullptr);
}

// A path is checked along its own fields: the types of the request's other
// fields, the settings of other versions among them, are not asked for, nor
// are the schema files that define them built. Run in a process of its own,
// where no file is built before.
TEST(UpdateMaskCheckerDeathTest, ChecksAPathAlongItsOwnFields) {
  // The threadsafe style runs the test binary again for the child instead of only forking, so
  // files built by earlier tests in this process do not count.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child has to exit with 0 and its stderr has to contain the given text. Of the three paths
  // only the last is refused, and the settings file for 15 is built while those for 10 and 16 are
  // not. Exit code 2 marks a message missing from the registry.
  EXPECT_EXIT(
      {
        const auto* request =
            pkg::protoregistry::FindMessageTypeByName("zarvok.cloud.mdb.postgresql.v1.UpdateClusterRequest");
        if (request == nullptr) std::_Exit(2);
        auto checker = NewUpdateMaskCheckerFactory(request);
        auto err = checker.ok()
                       ? checker->ValidatePaths({"description", "config_spec.postgresql_config_15.max_connections",
                                                 "config_spec.postgresql_config_15.max_connections.value"})
                       : checker.error();
        const bool refused =
            err && err->Text() ==
                       "Invalid update_mask: invalid path 'config_spec.postgresql_config_15.max_connections.value': "
                       "field can not be updated separate from 'config_spec.postgresql_config_15.max_connections'";
        std::fprintf(stderr, "refused %d; %s\n", refused, oru::testing::BuiltSettingsFiles().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "refused 1; built 15: 1, 10: 0, 16: 0");
}

}  // namespace
}  // namespace api::pfmask
