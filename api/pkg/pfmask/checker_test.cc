#include "api/pkg/pfmask/checker.h"

#include <gtest/gtest.h>

#include "api/pkg/pfmask/testing/test_schema.h"
#include "pkg/grpcstatus/status.h"

namespace api::pfmask {
namespace {

using api::pfmask::testing::TestSchema;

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
      {"max_connections.value", "invalid path 'max_connections.value': field can not be updated separate from 'max_connections'"},
      {"policy.start.hours", "invalid path 'policy.start.hours': field can not be updated separate from 'policy.start'"},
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
    if (want != "accepted") want = "Invalid update_mask: " + want;
    EXPECT_EQ(Check({c.path}), want) << c.path;
  }
}

TEST(UpdateMaskCheckerTest, ErrorListsEveryViolationAsAStatus) {
  auto checker = NewUpdateMaskCheckerFactory(TestSchema::Get().Message("flagstest.UpdateClusterRequest"));
  ASSERT_TRUE(checker.ok());
  EXPECT_EQ(checker->should_be_modified_as_a_whole(),
            (std::vector<std::string>{"max_connections", "policy.start", "expires_at"}));
  auto err = checker->ValidatePaths({"nme", "name", "max_connections.value"});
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
  EXPECT_EQ(plain->ValidatePaths({"max_connections.value"}), nullptr);
}

}  // namespace
}  // namespace api::pfmask
