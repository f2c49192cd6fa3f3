// Disk commands end to end against the test cloud, with the requests each
// command sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::compute::v1::Disk;

constexpr const char* kDisks = "zarvok.cloud.compute.v1.DiskService";

class ComputeDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    Seed("disk-1", "data", 10, "", 0);
    Seed("disk-2", "logs", 20, "group-1", 0);
    Seed("disk-3", "boot", 30, "group-1", 2);
    auto group = std::make_unique<zarvok::cloud::compute::v1::DiskPlacementGroup>();
    group->set_id("group-2");
    group->set_folder_id("folder-1");
    group->set_name("spread");
    cloud_->Put("zarvok.cloud.compute.v1.DiskPlacementGroupService", std::move(group));
  }

  void Seed(const std::string& id, const std::string& name, int64_t gib, const std::string& group, int64_t partition) {
    auto d = std::make_unique<Disk>();
    d->set_id(id);
    d->set_folder_id("folder-1");
    d->set_name(name);
    d->set_zone_id("zone-a");
    d->set_size(gib << 30);
    d->set_status(Disk::READY);
    if (!group.empty()) {
      d->add_instance_ids("instance-1");
      d->add_instance_ids("instance-2");
      d->mutable_disk_placement_policy()->set_placement_group_id(group);
      d->mutable_disk_placement_policy()->set_placement_group_partition(partition);
    }
    cloud_->Put(kDisks, std::move(d));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

std::vector<std::string> Disks(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "disk"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

TEST_F(ComputeDiskTest, Commands) {
  RunCases(
      *cloud_,
      {
          {.name = "list prints the placement cell with its partition only when there is one",
           .args = Disks({"list"}),
           .out = "+--------+------+-------------+--------+--------+------------------------+-----------------+-------------+\n"
                  "|   ID   | NAME |    SIZE     |  ZONE  | STATUS |      INSTANCE IDS      | PLACEMENT GROUP | DESCRIPTION |\n"
                  "+--------+------+-------------+--------+--------+------------------------+-----------------+-------------+\n"
                  "| disk-1 | data | 10737418240 | zone-a | READY  |                        |                 |             |\n"
                  "| disk-2 | logs | 21474836480 | zone-a | READY  | instance-1, instance-2 | group-1         |             |\n"
                  "| disk-3 | boot | 32212254720 | zone-a | READY  | instance-1, instance-2 | group-1 [2]     |             |\n"
                  "+--------+------+-------------+--------+--------+------------------------+-----------------+-------------+\n\n",
           .calls = {{"DiskService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "get by name looks the disk up in the profile's folder",
           .args = Disks({"get", "logs", "--format", "json"}),
           .out_contains = "\"id\": \"disk-2\"",
           .calls = {{"DiskService/Get", R"({"disk_id":"logs"})"},
                     {"DiskService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"logs\""})"},
                     {"DiskService/Get", R"({"disk_id":"disk-2"})"}}},
          {.name = "update sends every field; the mask names the given ones; a bare size counts GB",
           .args = Disks({"update", "disk-1", "--size", "40", "--description", "more room", "--format", "json"}),
           .out_contains = "\"size\": \"42949672960\"",
           .calls = {{"DiskService/Get", R"({"disk_id":"disk-1"})"},
                     {"DiskService/List", ""},
                     {"DiskService/Update",
                      R"({"disk_id":"disk-1","update_mask":"description,size","description":"more room",)"
                      R"("size":"42949672960"})"}}},
          {.name = "update without a field flag calls nothing",
           .args = Disks({"update", "disk-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "resize sends the size alone",
           .args = Disks({"resize", "data", "--size", "512M", "--format", "json"}),
           .out_contains = "\"size\": \"536870912\"",
           .calls = {{"DiskService/Get", R"({"disk_id":"data"})"},
                     {"DiskService/List", ""},
                     {"DiskService/Update", R"({"disk_id":"disk-1","update_mask":"size","size":"536870912"})"}}},
          {.name = "resize without a size calls nothing",
           .args = Disks({"resize", "disk-1"}),
           .exit_code = 1,
           .err_contains = "argument --size must be specified",
           .calls = {}},
          {.name = "resize to 0 is no size",
           .args = Disks({"resize", "disk-1", "--size", "0"}),
           .exit_code = 1,
           .err_contains = "argument --size must be specified",
           .calls = {}},
          {.name = "relocate resolves the disk, then the group by name in the profile's folder",
           .args = Disks({"relocate", "disk-1", "--destination-zone-id", "zone-b", "--disk-placement-group-name",
                          "spread", "--disk-placement-group-partition", "2", "--format", "json"}),
           .out_contains = "\"zone_id\": \"zone-b\"",
           .calls = {{"DiskService/Get", R"({"disk_id":"disk-1"})"},
                     {"DiskService/List", ""},
                     {"DiskPlacementGroupService/List", ""},
                     {"DiskService/Relocate",
                      R"({"disk_id":"disk-1","destination_zone_id":"zone-b",)"
                      R"("disk_placement_policy":{"placement_group_id":"group-2","placement_group_partition":"2"}})"}}},
          {.name = "relocate with both group flags",
           .args = Disks({"relocate", "disk-1", "--disk-placement-group-id", "group-2", "--disk-placement-group-name",
                          "spread"}),
           .exit_code = 1,
           .err_contains = "only one of --disk-placement-group-id or --disk-placement-group-name should be passed",
           .check_calls = false},
          {.name = "list-operations is one call of --limit",
           .args = Disks({"list-operations", "disk-1", "--limit", "5", "--format", "json"}),
           .out_contains = "\"id\": \"op-1\"",
           .calls = {{"DiskService/Get", R"({"disk_id":"disk-1"})"},
                     {"DiskService/List", ""},
                     {"DiskService/ListOperations", R"({"disk_id":"disk-1","page_size":"5"})"}}},
      });
}

TEST_F(ComputeDiskTest, Delete) {
  RunCases(
      *cloud_,
      {
          {.name = "one disk: no announcement",
           .args = Disks({"delete", "disk-1"}),
           .out = "",
           .check_calls = false},
          {.name = "several disks: each announced as typed",
           .args = Disks({"delete", "logs", "disk-3"}),
           .out = "",
           .err_contains = "'logs' is deleting\n'disk-3' is deleting\n",
           .calls = {{"DiskService/Get", R"({"disk_id":"logs"})"},
                     {"DiskService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"logs\""})"},
                     {"DiskService/Get", R"({"disk_id":"disk-3"})"},
                     {"DiskService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"disk-3\""})"},
                     {"DiskService/Delete", R"({"disk_id":"disk-2"})"},
                     {"DiskService/Delete", R"({"disk_id":"disk-3"})"}}},
          {.name = "the deleted disks are gone",
           .args = Disks({"get", "--id", "disk-3"}),
           .exit_code = 1,
           .err_contains = "not found",
           .check_calls = false},
      });
}

// The create request the cloud saw, for the size and source cases.
std::string CreateRequest(const TestCloud& cloud) {
  for (const auto& call : RecordedCalls(cloud)) {
    if (call.method.ends_with("DiskService/Create")) return call.request;
  }
  return "";
}

TEST_F(ComputeDiskTest, CreateSizeAndSource) {
  using tests::testcloud::kGiB;
  tests::testcloud::SeedImage(*cloud_, {.id = "image-1", .folder_id = "folder-1", .name = "base",
                                        .family = "os", .min_disk_size = 10 * kGiB, .storage_size = 3 * kGiB,
                                        .created_at = 20});
  tests::testcloud::SeedImage(*cloud_, {.id = "image-2", .folder_id = "folder-1", .name = "small",
                                        .storage_size = 3 * kGiB + 1});
  tests::testcloud::SeedImage(*cloud_, {.id = "image-3", .folder_id = "folder-1", .name = "bare"});
  tests::testcloud::SeedImage(*cloud_, {.id = "image-4", .folder_id = "folder-2", .name = "other",
                                        .family = "os", .min_disk_size = 7 * kGiB, .created_at = 10});
  tests::testcloud::SeedSnapshot(*cloud_, {.id = "snap-1", .folder_id = "folder-1", .name = "nightly",
                                           .disk_size = 5 * kGiB});
  struct Row {
    std::vector<std::string> flags;
    std::string request;  // the Create request, "" when none is sent
    std::string err;
  } rows[] = {
      // no source: the default size and type
      {{"new-1", "--zone", "zone-a"},
       R"({"folder_id":"folder-1","name":"new-1","type_id":"network-hdd","zone_id":"zone-a","size":"161061273600"})"},
      // --size 0 counts as no size
      {{"new-1", "--zone", "zone-a", "--size", "0"},
       R"({"folder_id":"folder-1","name":"new-1","type_id":"network-hdd","zone_id":"zone-a","size":"161061273600"})"},
      // a bare --size counts GB, a bare --block-size bytes
      {{"--name", "new-1", "--zone", "zone-a", "--size", "2", "--block-size", "8192", "--type", "fast"},
       R"({"folder_id":"folder-1","name":"new-1","type_id":"fast","zone_id":"zone-a","size":"2147483648",)"
       R"("block_size":"8192"})"},
      // an image's min_disk_size wins over its storage_size
      {{"--zone", "zone-a", "--source-image-name", "base"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"10737418240",)"
       R"("image_id":"image-1"})"},
      // a storage size just above 3 GiB rounds up to 4 GiB
      {{"--zone", "zone-a", "--source-image-id", "image-2"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"4294967296",)"
       R"("image_id":"image-2"})"},
      // an image without sizes gives 1 GiB
      {{"--zone", "zone-a", "--source-image-id", "image-3"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"1073741824",)"
       R"("image_id":"image-3"})"},
      // a snapshot's disk_size
      {{"--zone", "zone-a", "--source-snapshot-name", "nightly"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"5368709120",)"
       R"("snapshot_id":"snap-1"})"},
      // the image folder moves name and family lookups
      {{"--zone", "zone-a", "--source-image-family", "os", "--source-image-folder-id", "folder-2"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"7516192768",)"
       R"("image_id":"image-4"})"},
      // the family is outside the at-most-one group and loses to a snapshot name... after an image id
      {{"--zone", "zone-a", "--source-image-id", "image-3", "--source-image-family", "os"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"1073741824",)"
       R"("image_id":"image-3"})"},
      {{"--zone", "zone-a", "--source-image-id", "image-3", "--source-snapshot-id", "snap-1"},
       "",
       "maximum one of"},
      {{"--zone", "zone-a", "--source-image-folder-id", "folder-2", "--source-image-id", "image-4"},
       "",
       "in order to specify '--source-image-folder-id' exactly one of"},
      {{"--zone", "zone-a", "--disk-placement-group-id", "g-1", "--disk-placement-group-name", "g"},
       "",
       "only one of --disk-placement-group-id or --disk-placement-group-name should be passed"},
      // a group by name in the profile's folder
      {{"--zone", "zone-a", "--size", "1", "--disk-placement-group-name", "spread"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"1073741824",)"
       R"("disk_placement_policy":{"placement_group_id":"group-2"}})"},
      // a partition is sent with a group only
      {{"--zone", "zone-a", "--size", "1", "--disk-placement-group-id", "g-1", "--disk-placement-group-partition", "3"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"1073741824",)"
       R"("disk_placement_policy":{"placement_group_id":"g-1","placement_group_partition":"3"}})"},
      {{"--zone", "zone-a", "--size", "1", "--disk-placement-group-partition", "3"},
       R"({"folder_id":"folder-1","type_id":"network-hdd","zone_id":"zone-a","size":"1073741824"})"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = Disks(args)});
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    if (!row.err.empty()) EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_EQ(CreateRequest(*cloud_), row.request);
  }
}

TEST_F(ComputeDiskTest, AccessBindings) {
  RunCases(
      *cloud_,
      {
          {.name = "list is one call of one page of --limit",
           .args = Disks({"list-access-bindings", "--id", "disk-1", "--limit", "7"}),
           .out_contains = "| ROLE ID | SUBJECT TYPE | SUBJECT ID |",
           .calls = {{"DiskService/ListAccessBindings", R"({"resource_id":"disk-1","page_size":"7"})"}}},
          {.name = "add for a subject given as text",
           .args = Disks({"add-access-binding", "--id", "disk-1", "--role", "viewer", "--subject",
                          "serviceAccount:sa-1", "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"DiskService/UpdateAccessBindings",
                      R"({"resource_id":"disk-1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"sa-1","type":"serviceAccount"}}}]})"}}},
          {.name = "remove for all authenticated users",
           .args = Disks({"remove-access-binding", "--id", "disk-1", "--role", "viewer", "--all-authenticated-users",
                          "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"DiskService/UpdateAccessBindings",
                      R"({"resource_id":"disk-1","access_binding_deltas":[{"action":"REMOVE","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"allAuthenticatedUsers","type":"system"}}}]})"}}},
          {.name = "set declined sends nothing and exits 0",
           .args = Disks({"set-access-bindings", "--id", "disk-1", "--access-binding",
                          "role=admin,subject=userAccount:user-1"}),
           .stdin_text = "n\n",
           .out = "",
           .err_contains = "The operation was canceled.",
           .calls = {},
           .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
          {.name = "set confirmed replaces the bindings",
           .args = Disks({"set-access-bindings", "--id", "disk-1", "--access-binding",
                          "role=admin,subject=userAccount:user-1", "--yes", "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"DiskService/SetAccessBindings",
                      R"({"resource_id":"disk-1","access_bindings":[{"role_id":"admin",)"
                      R"("subject":{"id":"user-1","type":"userAccount"}}]})"}}},
      });
}

// A name holding a private key ("--name \"$(cat key)\"") is wrapped by the
// table over several rows, its end armour over two of them: standard output
// shows it as it is, the trace log's copy of it no line of it.
TEST_F(ComputeDiskTest, AKeyInANameIsHiddenInTheTraceLog) {
  const std::vector<std::string> body = {"b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW",
                                         "QyNTUxOQAAACBzZWNyZXQtYm9keS1vZi10aGUta2V5LWluLXRoZS10ZXN0AAAAAAAAAA",
                                         "c2VjcmV0LWtleS1sYXN0LWxpbmUtb2YtdGhlLWJvZHk="};
  Seed("disk-9",
       "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body[0] + "\n" + body[1] + "\n" + body[2] +
           "\n-----END OPENSSH PRIVATE KEY-----",
       10, "", 0);
  RunCases(*cloud_, {{.name = "list",
                      .args = Disks({"list"}),
                      .out_contains = "| " + body[2] + " -----END OPENSSH PRIVATE  |",
                      .calls = {{"DiskService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}},
                      .secrets = {{"private key", body[0]}, {"private key", body[1]}, {"private key", body[2]}}}});
}

}  // namespace
}  // namespace oru::testing
