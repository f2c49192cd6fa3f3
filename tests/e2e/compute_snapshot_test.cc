// The compute snapshot commands end to end, and the access-binding commands
// that every compute kind shares, against the test cloud.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::kGiB;
using tests::testcloud::SeedSnapshot;
using tests::testcloud::TestCloud;

constexpr const char* kSnapshots = "zarvok.cloud.compute.v1.SnapshotService";

class ComputeSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    for (auto [id, name] : {std::pair{"snap-a", "a"}, std::pair{"snap-b", "b"}, std::pair{"snap-c", "c"}}) {
      SeedSnapshot(*cloud_, {.id = id, .folder_id = "folder-1", .name = name, .disk_size = kGiB});
    }
    auto disk = std::make_unique<zarvok::cloud::compute::v1::Disk>();
    disk->set_id("disk-1");
    disk->set_folder_id("folder-1");
    disk->set_name("data");
    cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(disk));
    auto sa = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
    sa->set_id("sa-1");
    sa->set_folder_id("folder-1");
    sa->set_name("robot");
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

std::vector<std::string> Snapshot(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "snapshot"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

TEST_F(ComputeSnapshotTest, GetListCreateUpdate) {
  RunCases(
      *cloud_,
      {
          {.name = "get with two names prints a list in argument order",
           .args = Snapshot({"get", "b", "a", "--format", "json"}),
           .out_contains = "\"id\": \"snap-b\"",
           .check_calls = false},
          {.name = "list prints the table",
           .args = Snapshot({"list"}),
           .out = "+--------+------+-------------+--------+\n"
                  "|   ID   | NAME | PRODUCT IDS | STATUS |\n"
                  "+--------+------+-------------+--------+\n"
                  "| snap-a | a    |             | READY  |\n"
                  "| snap-b | b    |             | READY  |\n"
                  "| snap-c | c    |             | READY  |\n"
                  "+--------+------+-------------+--------+\n\n",
           .calls = {{"SnapshotService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create needs a disk",
           .args = Snapshot({"create", "s1"}),
           .exit_code = 1,
           .err_contains = "exactly one of '--disk-id' or '--disk-name' should "
                           "be set, but nothing is set",
           .calls = {}},
          {.name = "create takes one disk only",
           .args = Snapshot({"create", "s1", "--disk-id", "disk-1", "--disk-name", "data"}),
           .exit_code = 1,
           .err_contains = "should be set, but '--disk-id' and '--disk-name' are set",
           .calls = {}},
          {.name = "a disk id goes to the service unchecked",
           .args = Snapshot({"create", "s1", "--disk-id", "disk-x", "--labels", "k=v", "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"SnapshotService/Create",
                      R"({"folder_id":"folder-1","disk_id":"disk-x","name":"s1","labels":{"k":"v"}})"}}},
          {.name = "a disk name is found in the folder",
           .args = Snapshot({"create", "--disk-name", "data", "--description", "nightly", "--format", "json"}),
           .out_contains = "\"source_disk_id\": \"disk-1\"",
           .calls = {{"DiskService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"data\""})"},
                     {"SnapshotService/Create",
                      R"({"folder_id":"folder-1","disk_id":"disk-1","description":"nightly"})"}}},
          {.name = "an unknown disk name creates nothing",
           .args = Snapshot({"create", "s1", "--disk-name", "nosuch"}),
           .exit_code = 1,
           .err_contains = "nosuch",
           .calls = {{"DiskService/List", ""}}},
          {.name = "update without a change flag asks nothing",
           .args = Snapshot({"update", "a"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update sends the mask paths sorted",
           .args = Snapshot({"update", "--id", "snap-a", "--new-name", "z", "--labels", "k=v", "--async"}),
           .out_contains = "id:",
           .calls = {{"SnapshotService/Update",
                      R"({"snapshot_id":"snap-a","update_mask":"labels,name","name":"z","labels":{"k":"v"}})"}}},
      });
}

TEST_F(ComputeSnapshotTest, DeleteAnnouncesEachOfSeveralAndStopsAtAFailure) {
  auto r = RunCase(*cloud_, {.args = Snapshot({"delete", "a", "snap-x", "c"})});
  EXPECT_EQ(r.exit_code, 1);
  // snap-x fails in resolution, so nothing is deleted.
  EXPECT_EQ(r.out, "");
  cloud_->ClearCalls();
  r = RunCase(*cloud_, {.args = Snapshot({"delete", "a", "b"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("'a' is deleting\n"), std::string::npos) << r.err;
  EXPECT_LT(r.err.find("'a' is deleting"), r.err.find("'b' is deleting")) << r.err;
  auto one = RunCase(*cloud_, {.args = Snapshot({"delete", "c", "--async", "--format", "json"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
  EXPECT_EQ(one.out.rfind("{\n", 0), 0u) << one.out;
  auto left = RunCase(*cloud_, {.args = Snapshot({"list", "--format", "json"})});
  EXPECT_EQ(left.out, "[]\n\n");
}

TEST_F(ComputeSnapshotTest, AFailedDeleteLeavesTheRest) {
  cloud_->SetHandler("/zarvok.cloud.compute.v1.SnapshotService/Delete",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply&) {
                       if (call.request().DebugString().find("snap-b") != std::string::npos) {
                         return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "snapshot snap-b is in use");
                       }
                       return grpc::Status(grpc::StatusCode::UNAVAILABLE, "unexpected");
                     });
  auto r = RunCase(*cloud_, {.args = Snapshot({"delete", "snap-b", "snap-c"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'snap-b' is deleting\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("snap-b is in use"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("'snap-c' is deleting"), std::string::npos) << r.err;
  int deletes = 0;
  for (const auto& call : RecordedCalls(*cloud_)) deletes += call.method.ends_with("/Delete");
  EXPECT_EQ(deletes, 1);
}

TEST_F(ComputeSnapshotTest, AccessBindings) {
  RunCases(
      *cloud_,
      {
          {.name = "add for a service account named in the folder prints the "
                   "effective deltas",
           .args = Snapshot({"add-access-binding", "a", "--role", "viewer", "--service-account-name", "robot"}),
           .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: viewer\n"
                  "      subject:\n        id: sa-1\n        type: serviceAccount\n\n",
           .calls = {{"SnapshotService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"a\""})"},
                     {"SnapshotService/Get", R"({"snapshot_id":"a"})"},
                     {"ServiceAccountService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"robot\""})"},
                     {"SnapshotService/UpdateAccessBindings",
                      R"({"resource_id":"snap-a","access_binding_deltas":[{"action":"ADD","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"sa-1","type":"serviceAccount"}}}]})"}}},
          {.name = "list is one page of --limit",
           .args = Snapshot({"list-access-bindings", "--id", "snap-a", "--limit", "5"}),
           .out = "+---------+----------------+------------+\n"
                  "| ROLE ID |  SUBJECT TYPE  | SUBJECT ID |\n"
                  "+---------+----------------+------------+\n"
                  "| viewer  | serviceAccount | sa-1       |\n"
                  "+---------+----------------+------------+\n\n",
           .calls = {{"SnapshotService/ListAccessBindings", R"({"resource_id":"snap-a","page_size":"5"})"}}},
          {.name = "remove needs exactly one subject",
           .args = Snapshot({"remove-access-binding", "a", "--role", "viewer", "--subject", "system:x",
                             "--all-authenticated-users"}),
           .exit_code = 1,
           .err_contains = "should be set, but",
           .calls = {}},
          {.name = "remove by subject text",
           .args = Snapshot({"remove-access-binding", "--id", "snap-a", "--role", "viewer", "--subject",
                             "serviceAccount:sa-1", "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"SnapshotService/UpdateAccessBindings",
                      R"({"resource_id":"snap-a","access_binding_deltas":[{"action":"REMOVE","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"sa-1","type":"serviceAccount"}}}]})"}}},
          {.name = "set declined sends nothing and exits 0",
           .args = Snapshot({"set-access-bindings", "a", "--access-binding", "role=admin,subject=userAccount:u1"}),
           .stdin_text = "n\n",
           .out = "",
           .err_contains = "The operation was canceled.",
           .calls = {},
           .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
          {.name = "set without any binding clears them",
           .args = Snapshot({"set-access-bindings", "--id", "snap-a", "--yes"}),
           .out = "{}\n\n",
           .err_contains = "WARN: All current access-bindings will be deleted.",
           .calls = {{"SnapshotService/SetAccessBindings", R"({"resource_id":"snap-a"})"}}},
          {.name = "two positional arguments are refused",
           .args = Snapshot({"list-access-bindings", "a", "b"}),
           .exit_code = 1,
           .err_contains = "accepts at most 1 arg(s), received 2",
           .calls = {}},
      });
}

// Without the bindings table the cloud answers the change with the
// operation's declared response, which is printed as YAML.
TEST(ComputeSnapshotResultTest, TheOperationResultIsPrinted) {
  auto cloud = TestCloud::StartPlain();
  SeedSnapshot(*cloud, {.id = "snap-a", .folder_id = "folder-1", .name = "a"});
  auto r = RunCase(*cloud, {.args = Snapshot({"add-access-binding", "--id", "snap-a", "--role", "viewer", "--subject",
                                              "system:allAuthenticatedUsers"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The test cloud's result carries no deltas: an empty mapping.
  EXPECT_EQ(r.out, "{}\n\n");
}

TEST(ComputeSnapshotHelpTest, Group) { ExpectHelp({{{"compute", "snapshot"}}}); }

}  // namespace
}  // namespace oru::testing
