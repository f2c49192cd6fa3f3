// `compute instance create` and `create-with-container` end to end against
// the test cloud: the request each command line sends (as JSON), the lookups
// around it, and the messages of the rules that stop it first.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/compute_instance_handlers.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/compute/v1/filesystem.pb.h"
#include "zarvok/cloud/compute/v1/gpu_cluster.pb.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/placement_group.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"

namespace oru::testing {
namespace {

namespace v1 = zarvok::cloud::compute::v1;
using tests::testcloud::SeedImage;
using tests::testcloud::SeedSnapshot;
using tests::testcloud::SeedSubnet;
using tests::testcloud::TestCloud;

constexpr int64_t kGiB = int64_t{1} << 30;

std::vector<std::string> Create(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "instance", "create"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// In zone-a, the zone whose only subnet is subnet-a.
std::vector<std::string> CreateA(std::vector<std::string> args) {
  args.insert(args.begin(), {"--zone", "zone-a"});
  return Create(std::move(args));
}

std::vector<std::string> WithContainer(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "instance", "create-with-container", "--zone", "zone-a"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// The lookups of the default boot disk: the newest image of the family, then its size.
const std::vector<ExpectedCall> kDefaultImage = {
    {"ImageService/GetLatestByFamily", R"({"folder_id":"standard-images","family":"ubuntu-1804-lts"})"},
    {"ImageService/Get", R"({"image_id":"image-ubuntu"})"},
};
const ExpectedCall kSubnetsOfFolder = {"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100"})"};

// The request's fields before and after the boot disk and the interface
// for the default boot disk in zone-a.
std::string Request(const std::string& head, const std::string& tail = R"("placement_policy":{})",
                    const std::string& interfaces = R"([{"subnet_id":"subnet-a","primary_v4_address_spec":{}}])") {
  return R"({"folder_id":"folder-1",)" + head +
         R"("boot_disk_spec":{"mode":"READ_WRITE","auto_delete":true,"disk_spec":{"type_id":"network-hdd","size":"10737418240","image_id":"image-ubuntu"}},)"
         R"("network_interface_specs":)" +
         interfaces + "," + tail + "}";
}

// The head of a default request in zone-a: zone, platform and resources.
constexpr char kHeadA[] =
    R"("zone_id":"zone-a","platform_id":"standard-v2","resources_spec":{"memory":"2147483648","cores":"2"},)";

std::vector<ExpectedCall> Calls(std::vector<ExpectedCall> calls) {
  calls.insert(calls.end(), kDefaultImage.begin(), kDefaultImage.end());
  return calls;
}

class ComputeInstanceCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::ComputeInstanceHandlers::Install(*cloud_);
    SeedImage(*cloud_, {.id = "image-ubuntu", .folder_id = "standard-images", .name = "ubuntu", .family = "ubuntu-1804-lts",
                        .min_disk_size = 10 * kGiB});
    SeedImage(*cloud_, {.id = "image-coi", .folder_id = "standard-images", .name = "coi",
                        .family = "container-optimized-image", .min_disk_size = 30 * kGiB});
    SeedImage(*cloud_, {.id = "image-coi-gpu", .folder_id = "standard-images", .name = "coi-gpu",
                        .family = "container-optimized-image-gpu", .min_disk_size = 40 * kGiB});
    SeedImage(*cloud_, {.id = "image-1", .folder_id = "folder-1", .name = "web", .family = "web-os",
                        .min_disk_size = 20 * kGiB});
    SeedImage(*cloud_, {.id = "image-2", .folder_id = "folder-2", .name = "web", .family = "web-os",
                        .min_disk_size = 25 * kGiB});
    SeedSnapshot(*cloud_, {.id = "snapshot-1", .folder_id = "folder-1", .name = "snap", .disk_size = 5 * kGiB + 1});
    SeedSubnet(*cloud_, {.id = "subnet-a", .folder_id = "folder-1", .name = "net-a", .zone_id = "zone-a"});
    SeedSubnet(*cloud_, {.id = "subnet-b1", .folder_id = "folder-1", .name = "net-b1", .zone_id = "zone-b"});
    SeedSubnet(*cloud_, {.id = "subnet-b2", .folder_id = "folder-1", .name = "net-b2", .zone_id = "zone-b"});
    SeedSubnet(*cloud_, {.id = "subnet-x", .folder_id = "folder-2", .name = "net-x", .zone_id = "zone-c"});
    SeedDisk("disk-coi", "coi-boot", "image-coi");
    SeedDisk("disk-web", "web-boot", "image-1");
    SeedDisk("disk-data", "data", "");
    Named<v1::PlacementGroup>("zarvok.cloud.compute.v1.PlacementGroupService", "pg-1", "spread");
    Named<v1::HostGroup>("zarvok.cloud.compute.v1.HostGroupService", "hg-1", "hosts");
    Named<v1::GpuCluster>("zarvok.cloud.compute.v1.GpuClusterService", "gc-1", "gpus");
    Named<v1::Filesystem>("zarvok.cloud.compute.v1.FilesystemService", "fs-1", "files");
    Named<v1::DiskPlacementGroup>("zarvok.cloud.compute.v1.DiskPlacementGroupService", "dpg-1", "dspread");
    Named<zarvok::cloud::iam::v1::ServiceAccount>("zarvok.cloud.iam.v1.ServiceAccountService", "sa-1", "robot");
    dir_ = MakeTempDir();
    zone_home_ = MakeTempDir();
    ASSERT_EQ(RunOru({"config", "profile", "create", "zoned"}, {.home = zone_home_}).exit_code, 0);
    ASSERT_EQ(RunOru({"config", "set", "compute-default-zone", "zone-a"}, {.home = zone_home_}).exit_code, 0);
  }

  template <class M>
  void Named(const std::string& service, const std::string& id, const std::string& name) {
    auto m = std::make_unique<M>();
    m->set_id(id);
    m->set_folder_id("folder-1");
    m->set_name(name);
    cloud_->Put(service, std::move(m));
  }

  void SeedDisk(const std::string& id, const std::string& name, const std::string& image_id) {
    auto d = std::make_unique<v1::Disk>();
    d->set_id(id);
    d->set_folder_id("folder-1");
    d->set_name(name);
    d->set_zone_id("zone-a");
    if (!image_id.empty()) d->set_source_image_id(image_id);
    cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(d));
  }

  std::string File(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
  // A home whose profile names zone-a as the default zone.
  std::string zone_home_;
};

TEST_F(ComputeInstanceCreateTest, DefaultInstance) {
  RunCases(*cloud_,
           {
               {.name = "no flags but the profile's zone: 2 cores, 2 GiB, the default platform, boot disk and subnet",
                .args = Create({}),
                .out = "id: instance-new-1\n"
                       "folder_id: folder-1\n"
                       "zone_id: zone-a\n"
                       "platform_id: standard-v2\n"
                       "resources:\n"
                       "  memory: \"2147483648\"\n"
                       "  cores: \"2\"\n"
                       "status: RUNNING\n"
                       "boot_disk:\n"
                       "  mode: READ_WRITE\n"
                       "  device_name: disk-new-1\n"
                       "  auto_delete: true\n"
                       "  disk_id: disk-new-1\n"
                       "network_interfaces:\n"
                       "  - index: \"0\"\n"
                       "    subnet_id: subnet-a\n"
                       "    primary_v4_address:\n"
                       "      address: 10.0.0.10\n"
                       "placement_policy: {}\n\n",
                .calls = Calls({kSubnetsOfFolder, {"InstanceService/Create", Request(kHeadA)}}),
                .home = zone_home_},
           });
}

}  // namespace
}  // namespace oru::testing
