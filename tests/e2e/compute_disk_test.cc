// Disk commands end to end against the test cloud, with the requests each
// command sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::compute::v1::Disk;

constexpr const char* kDisks = "zarvok.cloud.compute.v1.DiskService";

class ComputeDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    Seed("disk-1", "data", 10, "", 0);
    Seed("disk-2", "logs", 20, "group-1", 0);
    Seed("disk-3", "boot", 30, "group-1", 2);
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
           .check_calls = false},
      });
}

}  // namespace
}  // namespace oru::testing
