// `compute instance create` and `create-with-container` end to end against
// the test cloud: the request each command line sends (as JSON), the lookups
// around it, and the messages of the rules that stop it first.
#include <gtest/gtest.h>

#include <fstream>

#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/parse.h"
#include "tests/support/cli_cases.h"
#include "tests/support/text_encodings.h"
#include "tests/support/wrapped_key.h"
#include "tests/testcloud/compute_instance_handlers.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/compute/v1/filesystem.pb.h"
#include "zarvok/cloud/compute/v1/gpu_cluster.pb.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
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
// An Ed25519 public key as an authorized_keys line takes it: the type and
// the Base64 of its wire form (the type again and 32 key bytes).
const std::string kPublicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGtra2tra2tra2tra2tra2tra2tra2tra2tra2tra2tr";
const ExpectedCall kSubnetsOfFolder = {"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100"})"};

// A CreateInstanceRequest as JSON, field by field in the schema's order; the
// defaults are the instance of a bare `create` in zone-a. Each non-empty
// part but the boot disk and the interfaces carries its own keys.
struct Req {
  std::string head =
      R"("zone_id":"zone-a","platform_id":"standard-v2","resources_spec":{"memory":"2147483648","cores":"2"})";
  std::string metadata;  // "metadata":{...} and the metadata options
  std::string boot =
      R"({"mode":"READ_WRITE","auto_delete":true,"disk_spec":{"type_id":"network-hdd","size":"10737418240","image_id":"image-ubuntu"}})";
  std::string secondary;  // the list's items
  std::string disks;      // local disks and filesystems
  std::string interfaces = R"([{"subnet_id":"subnet-a","primary_v4_address_spec":{}}])";
  std::string before_placement;  // hostname .. network_settings
  std::string placement = "{}";
  std::string tail;  // GPU settings and later fields
};

std::string Json(const Req& r) {
  std::string out = R"({"folder_id":"folder-1",)" + r.head;
  if (!r.metadata.empty()) out += "," + r.metadata;
  out += R"(,"boot_disk_spec":)" + r.boot;
  if (!r.secondary.empty()) out += R"(,"secondary_disk_specs":[)" + r.secondary + "]";
  if (!r.disks.empty()) out += "," + r.disks;
  out += R"(,"network_interface_specs":)" + r.interfaces;
  if (!r.before_placement.empty()) out += "," + r.before_placement;
  out += R"(,"placement_policy":)" + r.placement;
  if (!r.tail.empty()) out += "," + r.tail;
  return out + "}";
}

// The calls of a create in zone-a with the default boot disk and subnet,
// then `extra`.
std::vector<ExpectedCall> CallsA(const Req& request, std::vector<ExpectedCall> extra = {}) {
  std::vector<ExpectedCall> calls = kDefaultImage;
  calls.push_back(kSubnetsOfFolder);
  calls.push_back({"InstanceService/Create", Json(request)});
  calls.insert(calls.end(), extra.begin(), extra.end());
  return calls;
}

// A disk created without a source: type, then size.
std::string NewDisk(const std::string& size, const std::string& rest = "") {
  return R"({"mode":"READ_WRITE","disk_spec":{"type_id":"network-hdd","size":")" + size + "\"" + rest + "}}";
}

ExpectedCall ListNamed(const std::string& service, const std::string& name) {
  return {service + "/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \")" + name + R"(\""})"};
}

class ComputeInstanceCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::ComputeInstanceHandlers::Install(*cloud_);
    SeedImage(*cloud_, {.id = "image-ubuntu",
                        .folder_id = "standard-images",
                        .name = "ubuntu",
                        .family = "ubuntu-1804-lts",
                        .min_disk_size = 10 * kGiB});
    SeedImage(*cloud_, {.id = "image-coi",
                        .folder_id = "standard-images",
                        .name = "coi",
                        .family = "container-optimized-image",
                        .min_disk_size = 30 * kGiB});
    SeedImage(*cloud_, {.id = "image-coi-gpu",
                        .folder_id = "standard-images",
                        .name = "coi-gpu",
                        .family = "container-optimized-image-gpu",
                        .min_disk_size = 40 * kGiB});
    SeedImage(
        *cloud_,
        {.id = "image-1", .folder_id = "folder-1", .name = "web", .family = "web-os", .min_disk_size = 20 * kGiB});
    SeedImage(
        *cloud_,
        {.id = "image-2", .folder_id = "folder-2", .name = "web-far", .family = "web-os", .min_disk_size = 25 * kGiB});
    SeedSnapshot(*cloud_, {.id = "snapshot-1", .folder_id = "folder-1", .name = "snap", .disk_size = 5 * kGiB + 1});
    SeedSubnet(*cloud_, {.id = "subnet-a", .folder_id = "folder-1", .name = "net-a", .zone_id = "zone-a"});
    SeedSubnet(*cloud_, {.id = "subnet-b1", .folder_id = "folder-1", .name = "net-b1", .zone_id = "zone-b"});
    SeedSubnet(*cloud_, {.id = "subnet-b2", .folder_id = "folder-1", .name = "net-b2", .zone_id = "zone-b"});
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

  // The cases; one that succeeds and names no output prints the created instance.
  void Run(std::vector<CliCase> cases) {
    for (CliCase& c : cases) {
      if (c.exit_code == 0 && c.out.empty() && c.out_contains.empty()) c.out_contains = "status: RUNNING\n";
    }
    RunCases(*cloud_, cases);
  }

  // One command line and the metadata its request carries, or its error
  // (then nothing is created).
  struct MetadataCase {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> metadata;
    std::string error;
    // The image the boot disk is made from; empty checks nothing.
    std::string boot_image;
    std::map<std::string, std::string> env;
    std::vector<tests::testcloud::Secret> secrets;
    // The file the run's standard input is opened on; none when empty.
    std::string stdin_file;
  };

  void RunMetadata(const std::vector<MetadataCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      cloud_->ClearCalls();
      RunResult r = RunCase(*cloud_, {.args = c.args, .env = c.env, .secrets = c.secrets, .stdin_file = c.stdin_file});
      auto created = cloud_->Calls("/zarvok.cloud.compute.v1.InstanceService/Create");
      if (!c.error.empty()) {
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(created.empty());
        continue;
      }
      ASSERT_EQ(r.exit_code, 0) << r.err;
      ASSERT_EQ(created.size(), 1u);
      v1::CreateInstanceRequest request;
      request.CopyFrom(created[0].request());
      std::map<std::string, std::string> metadata(request.metadata().begin(), request.metadata().end());
      EXPECT_EQ(metadata, c.metadata);
      if (!c.boot_image.empty()) {
        EXPECT_EQ(request.boot_disk_spec().disk_spec().image_id(), c.boot_image);
      }
    }
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
  // A home whose profile names zone-a as the default zone.
  std::string zone_home_;
};

TEST_F(ComputeInstanceCreateTest, DefaultInstance) {
  Run({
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
       .calls = CallsA({}),
       .home = zone_home_},
  });
}

TEST_F(ComputeInstanceCreateTest, AsyncPrintsTheOperation) {
  Run({{.name = "--async", .args = CreateA({"--async"}), .out_contains = "id: instance-op-1\n", .calls = CallsA({})}});
}

TEST_F(ComputeInstanceCreateTest, ZoneAndDefaultSubnet) {
  const std::string no_subnet =
      "there are no subnets in zone 'zone-z' in folder with id 'folder-1'. You can create one by running the "
      "following command:\n\n\toru vpc subnet create --name <SUBNET_NAME> --network-name <NETWORK_NAME> --zone "
      "'zone-z' --range <CIDR>\n\nIf you don't have a network you can create it by running the following "
      "command:\n\n\toru vpc network create --name <NETWORK_NAME>";
  Run({
      {.name = "no zone anywhere fails before any name is looked up",
       .args = Create({"--create-disk", "image-name=web"}),
       .exit_code = 1,
       .err_contains = "flag --zone is required",
       .calls = {}},
      {.name = "--zone wins over the profile's zone; two subnets there",
       .args = Create({"--zone", "zone-b"}),
       .exit_code = 1,
       .err_contains = "there are more than one subnets in zone 'zone-b' in folder with id 'folder-1'.\n"
                       "Please choose subnet using --network-interface flag",
       .calls = {kDefaultImage[0], kSubnetsOfFolder},
       .home = zone_home_},
      {.name = "no subnet in the zone",
       .args = Create({"--zone", "zone-z"}),
       .exit_code = 1,
       .err_contains = no_subnet,
       .calls = {kDefaultImage[0], kSubnetsOfFolder}},
      {.name = "--public-ip asks for an IPv4 NAT on the default interface",
       .args = CreateA({"--public-ip"}),
       .calls = CallsA(
           {.interfaces =
                R"([{"subnet_id":"subnet-a","primary_v4_address_spec":{"one_to_one_nat_spec":{"ip_version":"IPV4"}}}])"})},
      {.name = "--public-address wins over --public-ip and leaves the IP version unspecified",
       .args = CreateA({"--public-ip", "--public-address", "203.0.113.5"}),
       .out_contains = "address: 203.0.113.5",
       .calls = CallsA(
           {.interfaces =
                R"([{"subnet_id":"subnet-a","primary_v4_address_spec":{"one_to_one_nat_spec":{"address":"203.0.113.5"}}}])"})},
      {.name = "--public-ip with an interface fails before any call",
       .args = CreateA({"--public-ip", "--network-interface", "subnet-id=subnet-a"}),
       .exit_code = 1,
       .err_contains = "flag --public-ip cannot be used together with --network-interface. Use "
                       "'--network-interface' option 'nat-ip-version=ipv4' to get public address",
       .calls = {}},
      {.name = "--public-ip=false is given too: it fails beside an interface before any call",
       .args = CreateA({"--public-ip=false", "--network-interface", "subnet-id=subnet-a"}),
       .exit_code = 1,
       .err_contains = "flag --public-ip cannot be used together with --network-interface.",
       .calls = {}},
      {.name = "--public-address with an interface fails before any call",
       .args = CreateA({"--public-address", "203.0.113.5", "--network-interface", "subnet-id=subnet-a"}),
       .exit_code = 1,
       .err_contains = "flag --public-address cannot be used together with --network-interface. Use "
                       "'--network-interface' option 'nat-address=' to set public address",
       .calls = {}},
  });
}

TEST_F(ComputeInstanceCreateTest, OnlyTheFirstPageOfSubnetsCounts) {
  for (int i = 0; i < 97; ++i) {
    SeedSubnet(*cloud_, {.id = "filler-" + std::to_string(i), .folder_id = "folder-1", .zone_id = "zone-f"});
  }
  SeedSubnet(*cloud_, {.id = "subnet-a2", .folder_id = "folder-1", .zone_id = "zone-a"});
  Run({{.name = "a second subnet of the zone on the next page is not seen",
        .args = CreateA({}),
        .out_contains = "subnet_id: subnet-a\n",
        .calls = CallsA({})}});
}

TEST_F(ComputeInstanceCreateTest, DiskSpecifications) {
  const std::string snapshot_disk = NewDisk("6442450944", R"(,"snapshot_id":"snapshot-1")");
  Run({
      {.name = "a created disk with a size only: the default type, no source, no lookup",
       .args = CreateA({"--create-disk", "size=20"}),
       .calls = CallsA({.secondary = NewDisk("21474836480")})},
      {.name = "a created disk without size or source gets the default size",
       .args = CreateA({"--create-disk", "name=scratch"}),
       .calls = CallsA(
           {.secondary =
                R"({"mode":"READ_WRITE","disk_spec":{"name":"scratch","type_id":"network-hdd","size":"161061273600"}})"})},
      {.name = "a snapshot's disk size rounded up to whole GiB",
       .args = CreateA({"--create-disk", "snapshot-name=snap"}),
       .calls = CallsA({.secondary = snapshot_disk}, {ListNamed("SnapshotService", "snap"),
                                                      {"SnapshotService/Get", R"({"snapshot_id":"snapshot-1"})"}})},
      {.name = "a family in the folder of --image-folder-id",
       .args = CreateA({"--create-disk", "image-family=web-os", "--image-folder-id", "folder-2"}),
       .calls = CallsA({.secondary = NewDisk("26843545600", R"(,"image_id":"image-2")")},
                       {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-2","family":"web-os"})"},
                        {"ImageService/Get", R"({"image_id":"image-2"})"}})},
      {.name = "the spec's image-folder-id wins over --image-folder-id; the boot default keeps its own folder",
       .args =
           CreateA({"--create-disk", "image-family=web-os,image-folder-id=folder-1", "--image-folder-id", "folder-2"}),
       .calls = CallsA({.secondary = NewDisk("21474836480", R"(,"image_id":"image-1")")},
                       {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-1","family":"web-os"})"},
                        {"ImageService/Get", R"({"image_id":"image-1"})"}})},
      {.name = "a disk placement group by name; a partition without a group is ignored",
       .args = CreateA({"--create-disk", "size=1,disk-placement-group-name=dspread,disk-placement-group-partition=3",
                        "--create-disk", "size=2,disk-placement-group-partition=4"}),
       .calls = CallsA(
           {.secondary =
                NewDisk("1073741824",
                        R"(,"disk_placement_policy":{"placement_group_id":"dpg-1","placement_group_partition":"3"})") +
                "," + NewDisk("2147483648")},
           {ListNamed("DiskPlacementGroupService", "dspread")})},
      {.name = "two created disks, then the attached one, in command-line order",
       .args = CreateA({"--attach-disk", "disk-id=disk-data,auto-delete", "--create-disk", "size=1,device-name=first",
                        "--create-disk", "size=2"}),
       .calls = CallsA(
           {.secondary =
                R"({"mode":"READ_WRITE","device_name":"first","disk_spec":{"type_id":"network-hdd","size":"1073741824"}},)" +
                NewDisk("2147483648") + R"(,{"mode":"READ_WRITE","auto_delete":true,"disk_id":"disk-data"})"})},
      {.name = "two sources",
       .args = CreateA({"--create-disk", "image-name=web,image-family=web-os"}),
       .exit_code = 1,
       .err_contains = "flag --create-disk: maximum one of '--snapshot-name', '--snapshot-id', '--image-name', "
                       "'--image-id' or '--image-family' should be set",
       .calls = {}},
      {.name = "read-only is not a disk mode",
       .args = CreateA({"--create-disk", "size=1,mode=ro"}),
       .exit_code = 1,
       .err_contains = "flag --create-disk: value for 'mode' should be 'rw', not 'ro'",
       .calls = {}},
      {.name = "an attached disk needs exactly one of its name and id",
       .args = CreateA({"--attach-disk", "auto-delete"}),
       .exit_code = 1,
       .err_contains = "flag --attach-disk: exactly one of '--disk-name' or '--disk-id' should be set, but "
                       "nothing is set",
       .calls = {}},
  });
}

TEST_F(ComputeInstanceCreateTest, EveryFailedSizeLookupIsReported) {
  RunResult r = RunCase(*cloud_, {.args = CreateA({"--create-disk", "image-id=image-gone-1", "--create-disk",
                                                   "snapshot-id=snapshot-gone-2"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("image-gone-1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("snapshot-gone-2"), std::string::npos) << r.err;
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.compute.v1.InstanceService/Create").empty());
}

TEST_F(ComputeInstanceCreateTest, BootDisk) {
  Run({
      {.name = "a created boot disk with a size only takes the default family and keeps its size",
       .args = CreateA({"--create-boot-disk", "size=30"}),
       .calls =
           {kDefaultImage[0],
            kSubnetsOfFolder,
            {"InstanceService/Create",
             Json(
                 {.boot =
                      R"({"mode":"READ_WRITE","auto_delete":true,"disk_spec":{"type_id":"network-hdd","size":"32212254720","image_id":"image-ubuntu"}})"})}}},
      {.name = "the last --create-boot-disk counts; its family replaces the default, auto-delete=false decides",
       .args =
           CreateA({"--create-boot-disk", "size=30", "--create-boot-disk", "image-family=web-os,auto-delete=false"}),
       .calls =
           {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-1","family":"web-os"})"},
            {"ImageService/Get", R"({"image_id":"image-1"})"},
            kSubnetsOfFolder,
            {"InstanceService/Create",
             Json(
                 {.boot =
                      R"({"mode":"READ_WRITE","disk_spec":{"type_id":"network-hdd","size":"21474836480","image_id":"image-1"}})"})}}},
      {.name = "an existing boot disk by name, not deleted with the instance",
       .args = CreateA({"--use-boot-disk", "disk-name=data"}),
       .calls = {ListNamed("DiskService", "data"),
                 kSubnetsOfFolder,
                 {"InstanceService/Create", Json({.boot = R"({"mode":"READ_WRITE","disk_id":"disk-data"})"})}}},
      {.name = "both boot flags",
       .args = CreateA({"--create-boot-disk", "size=3", "--use-boot-disk", "disk-id=disk-data"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--create-boot-disk' or '--use-boot-disk' should be set",
       .calls = {}},
      {.name = "an existing boot disk named twice",
       .args = CreateA({"--use-boot-disk", "disk-id=disk-data,disk-name=data"}),
       .exit_code = 1,
       .err_contains = "flag --use-boot-disk: exactly one of '--disk-name' or '--disk-id' should be set, but "
                       "'--disk-name' and '--disk-id' are set",
       .calls = {}},
      {.name = "a created boot disk's spec error names its flag",
       .args = CreateA({"--create-boot-disk", "snapshot-id=s,image-id=i"}),
       .exit_code = 1,
       .err_contains = "flag --create-boot-disk: maximum one of",
       .calls = {}},
  });
}

// A spec's name key given empty names no object, as its empty id does: the
// run makes the calls the empty id's run makes, and looks nothing up.
TEST_F(ComputeInstanceCreateTest, AnEmptyNameInASpecNamesNoneAsAnEmptyIdDoes) {
  struct Pair {
    std::string flag, by_name, by_id;
  };
  const std::vector<Pair> pairs = {
      {"--network-interface", "subnet-name=", "subnet-id="},
      {"--create-disk", "size=1,snapshot-name=", "size=1,snapshot-id="},
      {"--create-disk", "size=1,image-name=", "size=1,image-id="},
      {"--create-disk", "size=1,image-family=", "size=1,image-id="},
      {"--create-boot-disk", "size=30,image-family=", "size=30,image-id="},
      {"--create-disk", "size=1,disk-placement-group-name=,disk-placement-group-partition=2",
       "size=1,disk-placement-group-id=,disk-placement-group-partition=2"},
      {"--create-boot-disk", "size=30,snapshot-name=", "size=30,snapshot-id="},
      {"--attach-disk", "disk-name=", "disk-id="},
      {"--use-boot-disk", "disk-name=", "disk-id="},
      {"--attach-filesystem", "filesystem-name=", "filesystem-id="},
  };
  auto calls_of = [this](const std::string& flag, const std::string& spec) {
    cloud_->ClearCalls();
    RunResult r = RunCase(*cloud_, {.args = CreateA({flag, spec})});
    std::vector<std::string> calls = {"exit " + std::to_string(r.exit_code)};
    for (const ExpectedCall& call : RecordedCalls(*cloud_)) calls.push_back(call.method + " " + call.request);
    return calls;
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.flag + " " + p.by_name);
    const std::vector<std::string> by_id = calls_of(p.flag, p.by_id);
    EXPECT_EQ(calls_of(p.flag, p.by_name), by_id);
    EXPECT_EQ(CountCalls(*cloud_, "InstanceService/Create"), 1u);
    for (const std::string& call : by_id) EXPECT_EQ(call.find(R"(name = \"\")"), std::string::npos) << call;
  }
}

TEST_F(ComputeInstanceCreateTest, LocalDisksAndFilesystems) {
  Run({
      {.name = "local disks and a filesystem by name, read-only",
       .args = CreateA({"--attach-local-disk", "size=100G", "--attach-filesystem",
                        "filesystem-name=files,mode=ro,device-name=shared"}),
       .calls = CallsA(
           {.disks = R"("local_disk_specs":[{"size":"107374182400"}],)"
                     R"("filesystem_specs":[{"mode":"READ_ONLY","device_name":"shared","filesystem_id":"fs-1"}])"},
           {ListNamed("FilesystemService", "files")})},
      {.name = "a local disk without size",
       .args = CreateA({"--attach-local-disk", "size=0"}),
       .exit_code = 1,
       .err_contains = "flag --attach-local-disk: local disk size must be specified",
       .calls = {}},
      {.name = "a filesystem mode outside ro and rw",
       .args = CreateA({"--attach-filesystem", "filesystem-id=fs-1,mode=rx"}),
       .exit_code = 1,
       .err_contains = "flag --attach-filesystem: value for 'mode' should be on of ('ro', 'rw'), not 'rx'",
       .calls = {}},
  });
}

TEST_F(ComputeInstanceCreateTest, NetworkInterfaces) {
  auto with = [](const std::string& interfaces, std::vector<ExpectedCall> extra = {}) {
    std::vector<ExpectedCall> calls = kDefaultImage;
    calls.push_back({"InstanceService/Create", Json({.interfaces = interfaces})});
    calls.insert(calls.end(), extra.begin(), extra.end());
    return calls;
  };
  Run({
      {.name = "a subnet by name, an automatic IPv4 address with an IPv4 NAT",
       .args = CreateA({"--network-interface", "subnet-name=net-a,ipv4-address=auto,nat-ip-version=ipv4"}),
       .calls =
           with(R"([{"subnet_id":"subnet-a","primary_v4_address_spec":{"one_to_one_nat_spec":{"ip_version":"IPV4"}}}])",
                {ListNamed("SubnetService", "net-a")})},
      {.name = "two interfaces in order: an IPv6 address, then a NAT address with DNS records",
       .args = CreateA({"--network-interface", "subnet-id=s-1,address=fd00::1", "--network-interface",
                        "subnet-id=s-2,address=10.0.0.5,nat-address=203.0.113.9,security-group-ids=[sg-1,sg-2],"
                        "dns-record-spec={name=a.,ttl=300},dns-record-spec={name=b.,ptr=true}"}),
       .calls = with(
           R"([{"subnet_id":"s-1","primary_v6_address_spec":{"address":"fd00::1"}},)"
           R"({"subnet_id":"s-2","primary_v4_address_spec":{"address":"10.0.0.5","one_to_one_nat_spec":{"address":"203.0.113.9"},)"
           R"("dns_record_specs":[{"fqdn":"a.","ttl":"300"},{"fqdn":"b.","ptr":true}]},"security_group_ids":["sg-1","sg-2"]}])")},
      {.name = "\"auto\" is exact: in capitals it is the address; an IPv6 address alone asks for no IPv4 one",
       .args = CreateA({"--network-interface", "subnet-id=s-1,ipv4-address=AUTO", "--network-interface",
                        "subnet-id=s-2,ipv6-address=auto"}),
       .calls = with(R"([{"subnet_id":"s-1","primary_v4_address_spec":{"address":"AUTO"}},)"
                     R"({"subnet_id":"s-2","primary_v6_address_spec":{}}])")},
      {.name = "NAT needs the IPv4 address",
       .args = CreateA({"--network-interface", "subnet-id=s-1,ipv6-address=fd00::2,nat-address=203.0.113.9"}),
       .exit_code = 1,
       .err_contains = "flag --network-interface: 'nat-ip-version' can be specified only if ipv4 address is "
                       "requested for the network interface",
       .calls = {}},
      {.name = "the NAT IP version is case-sensitive",
       .args = CreateA({"--network-interface", "subnet-id=s-1,nat-ip-version=IPv4"}),
       .exit_code = 1,
       .err_contains = "flag --network-interface: value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not 'IPv4'",
       .calls = {}},
      {.name = "subnet by id and by name",
       .args = CreateA({"--network-interface", "subnet-id=s-1,subnet-name=net-a"}),
       .exit_code = 1,
       .err_contains = "flag --network-interface: maximum one of \"subnet-id\" or \"subnet-name\" should be set",
       .calls = {}},
      {.name = "a DNS record without a name is refused while the command line is read",
       .args = CreateA({"--network-interface", "subnet-id=s-1,dns-record-spec={ttl=5}"}),
       .exit_code = 1,
       .err_contains = "no name field",
       .calls = {}},
  });
}

TEST_F(ComputeInstanceCreateTest, PlatformPlacementAndSettings) {
  auto platform = [](const std::string& id, const std::string& gpus) {
    return Json({.head = R"("zone_id":"zone-a","platform_id":")" + id +
                         R"(","resources_spec":{"memory":"2147483648","cores":"2")" + gpus + "}"});
  };
  auto calls = [](const std::string& request, std::vector<ExpectedCall> extra = {}) {
    std::vector<ExpectedCall> calls = kDefaultImage;
    calls.push_back(kSubnetsOfFolder);
    calls.push_back({"InstanceService/Create", request});
    calls.insert(calls.end(), extra.begin(), extra.end());
    return calls;
  };
  Run({
      {.name = "--gpus without --platform takes the GPU platform",
       .args = CreateA({"--gpus", "1"}),
       .calls = calls(platform("gpu-standard-v1", R"(,"gpus":"1")"))},
      {.name = "--platform given stays",
       .args = CreateA({"--gpus", "1", "--platform", "standard-v3"}),
       .calls = calls(platform("standard-v3", R"(,"gpus":"1")"))},
      {.name = "the hidden --platform-id is replaced",
       .args = CreateA({"--gpus", "1", "--platform-id", "standard-v3"}),
       .calls = calls(platform("gpu-standard-v1", R"(,"gpus":"1")"))},
      {.name = "an explicit --gpus 0 switches too",
       .args = CreateA({"--gpus", "0"}),
       .calls = calls(platform("gpu-standard-v1", ""))},
      {.name = "host affinity: the host group rule, then the host rule",
       .args = CreateA({"--host-id", "host-1", "--host-group-name", "hosts"}),
       .calls =
           calls(Json({.placement = R"({"host_affinity_rules":[{"key":"oru.hostGroupId","op":"IN","values":["hg-1"]},)"
                                    R"({"key":"oru.hostId","op":"IN","values":["host-1"]}]})"}),
                 {ListNamed("HostGroupService", "hosts")})},
      {.name = "a partition without a placement group, before the default image is looked up",
       .args = CreateA({"--placement-group-partition", "2"}),
       .exit_code = 1,
       .err_contains = "flag --placement-group-partition cannot be used without --placement-group-name or "
                       "--placement-group-id",
       .calls = {}},
      {.name = "the placement group by name with its partition; service account and GPU cluster",
       .args = CreateA({"--placement-group-name", "spread", "--placement-group-partition", "2",
                        "--service-account-name", "robot", "--gpu-cluster-name", "gpus", "--platform", "standard-v2"}),
       .calls = calls(Json({.before_placement = R"("service_account_id":"sa-1")",
                            .placement = R"({"placement_group_id":"pg-1","placement_group_partition":"2"})",
                            .tail = R"("gpu_settings":{"gpu_cluster_id":"gc-1"})"}),
                      {ListNamed("PlacementGroupService", "spread"), ListNamed("ServiceAccountService", "robot"),
                       ListNamed("GpuClusterService", "gpus")})},
      {.name = "both flags of a pair, before the image is looked up",
       .args = CreateA({"--host-group-id", "hg-1", "--host-group-name", "hosts"}),
       .exit_code = 1,
       .err_contains = "only one of --host-group-id or --host-group-name should be passed",
       .calls = {}},
      {.name = "settings: the last --network-settings without type leaves none; serial, metadata options, "
               "scheduling and maintenance",
       .args = CreateA({"--network-settings", "type=software_accelerated", "--network-settings", "",
                        "--serial-port-settings", "ssh-authorization=OS_LOGIN", "--metadata-options",
                        "gce-http-token=disabled", "--preemptible", "--hostname", "vm-1", "--maintenance-policy",
                        "migrate", "--maintenance-grace-period", "1h"}),
       .calls = calls(Json(
           {.metadata = R"("metadata_options":{"gce_http_token":"DISABLED"})",
            .before_placement = R"("hostname":"vm-1","scheduling_policy":{"preemptible":true})",
            .tail = R"("maintenance_policy":"MIGRATE",)"
                    R"("maintenance_grace_period":"3600s","serial_port_settings":{"ssh_authorization":"OS_LOGIN"})"}))},
      {.name = "a positional name beside an empty --name",
       .args = CreateA({"vm-1", "--name", "", "--description", "web", "--labels", "env=test"}),
       .calls = calls(Json({.head = R"("name":"vm-1","description":"web","labels":{"env":"test"},)" + Req().head}))},
      {.name = "two positional names",
       .args = CreateA({"vm-1", "vm-2"}),
       .exit_code = 1,
       .err_contains = "accepts at most 1 arg(s), received 2",
       .calls = {}},
  });
}

TEST_F(ComputeInstanceCreateTest, MetadataAndSSHKey) {
  const std::string key = kPublicKey + " test@host\n";
  const std::string key_file = File("id.pub", key);
  const std::string user_data =
      "#cloud-config\n"
      "datasource:\n"
      " Ec2:\n"
      "  strict_id: false\n"
      "ssh_pwauth: no\n"
      "users:\n"
      "- name: oru-user\n"
      "  sudo: ALL=(ALL) NOPASSWD:ALL\n"
      "  shell: /bin/bash\n"
      "  ssh_authorized_keys:\n"
      "  - " +
      kPublicKey +
      " test@host\n"
      "\n";
  const std::string pem_body = "MIIEowIBAAKCAQEAsecretbodyofthekey";
  const std::string pem =
      File("id_rsa", "-----BEGIN RSA PRIVATE KEY-----\n" + pem_body + "\n-----END RSA PRIVATE KEY-----\n");
  const std::string openssh =
      File("id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + pem_body + "\n-----END OPENSSH PRIVATE KEY-----\n");
  const std::string prose = File("note.pub", kPublicKey + " mentions -----BEGIN RSA PRIVATE KEY----- inline\n");
  const std::string putty = File("key.ppk",
                                 "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nPublic-Lines: 1\n"
                                 "AAAAC3Nza\nPrivate-Lines: 1\n" +
                                     pem_body + "\n");
  const std::string one_line = "-----BEGIN OPENSSH PRIVATE KEY----- " + pem_body + " -----END OPENSSH PRIVATE KEY-----";
  // An OpenSSH key's body where an authorized_keys line has its base64.
  const std::string openssh_body = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUsecretbodyofthekey";
  const std::string body_line = File("body.pub", "ssh-ed25519 " + openssh_body + "\n");
  const std::string options_body =
      File("options.pub", "restrict,command=\"ssh-ed25519 x\" ssh-ed25519 " + openssh_body);
  // A public key: the base64 of its wire form, the type and 32 key bytes.
  const std::string& public_key = kPublicKey;
  const std::string option_line =
      File("option-keys", "oru-user:environment=\"X=" + openssh_body + "\" " + public_key + " c\n");
  // A real OpenSSH private key's bytes as an Ed25519 key field, none, one or
  // two bytes before them, under a login in an ssh-keys file.
  auto wrapped = [&](size_t before) {
    return File("wrapped-" + std::to_string(before), "oru-user:" + WrappedPrivateKeyLine(before) + " c\n");
  };
  const std::string wrapped_files[] = {wrapped(0), wrapped(1), wrapped(2)};
  // Its bytes in base64 of their own after one or two zero bytes, after a
  // made-up key type or none.
  const std::string one_byte = PrivateKeyBase64(1), two_bytes = PrivateKeyBase64(2);
  const std::string made_up_type = File("made-up.pub", "ssh-foo " + two_bytes + " c\n");
  const std::string ed448_lines = File("ed448-keys", "oru-user:ssh-ed448 " + one_byte + "\n");
  const std::string login_lines = File("ssh-keys",
                                       "oru-user:ssh-ed25519 AAAAC3Nzakey a@b\noru-user:-----BEGIN OPENSSH "
                                       "PRIVATE KEY-----\n" +
                                           pem_body + "\n-----END OPENSSH PRIVATE KEY-----\n");
  auto no_key = [this](std::string what, const std::string& file, const std::string& text) {
    return MetadataCase{
        .name = "a key file of " + what + " holds no key",
        .args = CreateA({"--ssh-key", File(file, text)}),
        .error = "ERROR: --ssh-key file '" + dir_ + "/" + file + "' holds no key; give the public key to authorise\n"};
  };
  RunMetadata({
      {.name = "a key in both --metadata and --metadata-from-file takes the file's text, variables expanded",
       .args = CreateA({"--metadata", "a=1,b=2", "--metadata-from-file", "b=" + File("b.txt", "v=${ORU_TEST_VALUE}")}),
       .metadata = {{"a", "1"}, {"b", "v=x"}},
       .env = {{"ORU_TEST_VALUE", "x"}}},
      {.name = "--ssh-key: the key as read under ssh-keys, and its cloud-config user data byte for byte",
       .args = CreateA({"--ssh-key", key_file, "--metadata", "a=1"}),
       .metadata = {{"a", "1"}, {"ssh-keys", "oru-user:" + key}, {"user-data", user_data}}},
      {.name = "--ssh-key against a user-data entry",
       .args = CreateA({"--ssh-key", key_file, "--metadata", "user-data=x"}),
       .error = "--ssh-key flag conflicts with user-data metadata key. Please add your ssh key to user-data manually"},
      {.name = "--ssh-key against an ssh-keys entry from a file",
       .args = CreateA({"--ssh-key", key_file, "--metadata-from-file", "ssh-keys=" + key_file}),
       .error = "--ssh-key flag conflicts with ssh-keys metadata key. Please add your ssh key to ssh-keys manually"},
      {.name = "a PEM private key is refused, never sent",
       .args = CreateA({"--ssh-key", pem}),
       .error = "--ssh-key file '" + pem +
                "' holds a private key, which would be readable on the instance; give its "
                "public key instead, such as '" +
                pem + ".pub'",
       .secrets = {{"private key", pem_body}}},
      // Standard input has no name of its own beside which a public key may lie.
      {.name = "a private key on standard input suggests no name",
       .args = CreateA({"--ssh-key", "/dev/stdin"}),
       .error = "--ssh-key file '/dev/stdin' holds a private key, which would be readable on the instance; give its "
                "public key instead\n",
       .secrets = {{"private key", pem_body}},
       .stdin_file = pem},
      {.name = "an OpenSSH private key is refused",
       .args = CreateA({"--ssh-key", openssh}),
       .error = "--ssh-key file '" + openssh + "' holds a private key",
       .secrets = {{"private key", pem_body}}},
      {.name = "armour words inside a line are not an armour line",
       .args = CreateA({"--ssh-key", prose}),
       .metadata = {{"ssh-keys", "oru-user:" + kPublicKey + " mentions -----BEGIN RSA PRIVATE KEY----- inline\n"},
                    {"user-data", user_data.substr(0, user_data.find("  - ")) + "  - " + kPublicKey +
                                      " mentions -----BEGIN RSA PRIVATE KEY----- inline\n\n"}}},
      {.name = "a key file that holds no key",
       .args = CreateA({"--ssh-key", "/dev/null"}),
       .error = "ERROR: --ssh-key file '/dev/null' holds no key; give the public key to authorise\n"},
      {.name = "nor one of blanks and line ends",
       .args = CreateA({"--ssh-key", File("blank.pub", " \t\r\n\n")}),
       .error = "ERROR: --ssh-key file '" + dir_ + "/blank.pub' holds no key; give the public key to authorise\n"},
      // No line reads as a public key: what blanks leave is no key either.
      no_key("prose", "prose.pub", "hello world\n"),
      no_key("a comment", "comment.pub", "# my key\n"),
      no_key("a byte order mark", "bom.pub", "\xef\xbb\xbf\n"),
      no_key("a no-break space", "nbsp.pub", "\xc2\xa0\n"),
      no_key("a vertical tab and a form feed", "vt.pub", "\v\f\n"),
      no_key("a byte order mark before a key", "bom-key.pub", "\xef\xbb\xbf" + kPublicKey + " c\n"),
      no_key("a key type and a body that is no key's", "notbase64.pub", "ssh-ed25519 AAAA notbase64 c\n"),
      {.name = "a file with no key to the command that creates a container's instance too",
       .args = WithContainer(
           {"--name", "vm-2", "--container-image", "web", "--ssh-key", File("words.pub", "hello world\n")}),
       .error = "ERROR: --ssh-key file '" + dir_ + "/words.pub' holds no key; give the public key to authorise\n"},
      {.name = "a key file that cannot be read",
       .args = CreateA({"--ssh-key", dir_ + "/none.pub"}),
       .error = "unable to read file '" + dir_ + "/none.pub'"},
      // The key cannot add YAML of its own to the cloud-config.
      {.name = "a key of several lines is refused, never sent",
       .args = CreateA({"--ssh-key", File("two.pub", kPublicKey + " a@b\nruncmd:\n- [sh, -c, id]\n")}),
       .error = "failed to execute user-data template for --ssh-key flag\nthe key file holds more than one line; "
                "give the one public key to authorise"},
      {.name = "a line end inside the key by a lone carriage return",
       .args = CreateA({"--ssh-key", File("cr.pub", kPublicKey + "\rusers: []\n")}),
       .error = "the key file holds more than one line"},
      // Its text fills metadata the logs mask: the bad byte is told by its place.
      {.name = "a key that is not UTF-8",
       .args = CreateA({"--ssh-key", File("bad.pub", "ssh-ed25519 AAAA \xff\n")}),
       .error = "ERROR: --ssh-key file '" + dir_ + "/bad.pub' is not valid UTF-8 at line 1, column 18\n"},
      {.name = "a key YAML would read otherwise goes in double quotes; its line ends stay",
       .args = CreateA({"--ssh-key", File("odd.pub", kPublicKey + " a: b #c\r\n")}),
       .metadata = {{"ssh-keys", "oru-user:" + kPublicKey + " a: b #c\r\n"},
                    {"user-data",
                     user_data.substr(0, user_data.find("  - ")) + "  - \"" + kPublicKey + " a: b #c\"\r\n\n"}}},
      {.name = "a PuTTY private key file is refused",
       .args = CreateA({"--ssh-key", putty}),
       .error = "--ssh-key file '" + putty + "' holds a private key",
       .secrets = {{"private key", pem_body}}},
      // "ssh-keys" holds authorized-keys lines: a private key there is as readable.
      {.name = "a private key under ssh-keys in --metadata, pasted on one line",
       .args = CreateA({"--metadata", "ssh-keys=oru-user:" + one_line}),
       .error = "--metadata entry 'ssh-keys' holds a private key, which would be readable on the instance; give its "
                "public key instead\n",
       .secrets = {{"private key", pem_body}}},
      {.name = "an OpenSSH key's body after a key type word under ssh-keys in --metadata",
       .args = CreateA({"--metadata", "ssh-keys=oru-user:ssh-ed25519 " + openssh_body}),
       .error = "--metadata entry 'ssh-keys' holds a private key, which would be readable on the instance; give its "
                "public key instead\n",
       .secrets = {{"private key", openssh_body}}},
      {.name = "an OpenSSH key's body after a key type word in the --ssh-key file",
       .args = CreateA({"--ssh-key", body_line}),
       .error = "--ssh-key file '" + body_line + "' holds a private key",
       .secrets = {{"private key", openssh_body}}},
      {.name = "a public key whose comment is a login and the OpenSSH magic is sent",
       .args = CreateA({"--metadata", "ssh-keys=oru-user:" + public_key + " backup:" + openssh_body}),
       .metadata = {{"ssh-keys", "oru-user:" + public_key + " backup:" + openssh_body}}},
      {.name = "a public key whose option value holds the OpenSSH magic is sent",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + option_line}),
       .metadata = {{"ssh-keys", "oru-user:environment=\"X=" + openssh_body + "\" " + public_key + " c\n"}}},
      {.name = "an OpenSSH key's body after a signature algorithm's name under ssh-keys in --metadata",
       .args = CreateA({"--metadata", "ssh-keys=oru-user:rsa-sha2-512 " + openssh_body}),
       .error = "--metadata entry 'ssh-keys' holds a private key",
       .secrets = {{"private key", openssh_body}}},
      {.name = "an OpenSSH key's body after options that quote a key type in the --ssh-key file",
       .args = CreateA({"--ssh-key", options_body}),
       .error = "--ssh-key file '" + options_body + "' holds a private key",
       .secrets = {{"private key", openssh_body}}},
      {.name = "a private key under ssh-keys from --metadata-from-file",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + login_lines}),
       .error = "--metadata-from-file entry 'ssh-keys' file '" + login_lines +
                "' holds a private key, which would be readable on the instance; give its public key instead\n",
       .secrets = {{"private key", pem_body}}},
      {.name = "a private key's bytes as the key field of a line from --metadata-from-file",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + wrapped_files[0]}),
       .error = "--metadata-from-file entry 'ssh-keys' file '" + wrapped_files[0] +
                "' holds a private key, which would be readable on the instance; give its public key instead\n"},
      {.name = "a private key's bytes as a key field, one byte before them",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + wrapped_files[1]}),
       .error = "--metadata-from-file entry 'ssh-keys' file '" + wrapped_files[1] + "' holds a private key"},
      {.name = "a private key's bytes as a key field, two bytes before them",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + wrapped_files[2]}),
       .error = "--metadata-from-file entry 'ssh-keys' file '" + wrapped_files[2] + "' holds a private key"},
      {.name = "a private key's bytes after one byte under ssh-keys in --metadata",
       .args = CreateA({"--metadata", "ssh-keys=oru-user:" + one_byte}),
       .error = "--metadata entry 'ssh-keys' holds a private key, which would be readable on the instance; give its "
                "public key instead\n",
       .secrets = {{"private key", one_byte.substr(one_byte.size() - 40)}}},
      {.name = "a private key's bytes after two bytes after a made-up key type in the --ssh-key file",
       .args = CreateA({"--ssh-key", made_up_type}),
       .error = "--ssh-key file '" + made_up_type + "' holds a private key"},
      {.name = "a private key's bytes after one byte after a made-up key type from --metadata-from-file",
       .args = CreateA({"--metadata-from-file", "ssh-keys=" + ed448_lines}),
       .error = "--metadata-from-file entry 'ssh-keys' file '" + ed448_lines + "' holds a private key"},
      {.name = "other metadata may hold a private key (a cloud-config's host keys)",
       .args = CreateA({"--metadata-from-file", "user-data=" + openssh}),
       .metadata = {{"user-data",
                     "-----BEGIN OPENSSH PRIVATE KEY-----\n" + pem_body + "\n-----END OPENSSH PRIVATE KEY-----\n"}}},
  });
}

// A key whose text YAML cannot hold as it is goes double-quoted with
// escapes: a YAML reader loads the user data and finds the key's exact text.
TEST_F(ComputeInstanceCreateTest, SSHKeyUserDataReadsBack) {
  struct Row {
    std::string name, inside, item;
  } rows[] = {
      {"a control character", "\x01", "\"" + kPublicKey + " a\\x01b\""},
      {"a tab", "\t", "\"" + kPublicKey + " a\\tb\""},
      {"an escape", "\x1b", "\"" + kPublicKey + " a\\eb\""},
      {"DEL", "\x7f", "\"" + kPublicKey + " a\\x7Fb\""},
      {"a C1 control", "\xc2\x9b", "\"" + kPublicKey + " a\\x9Bb\""},
      {"the next-line character", "\xc2\x85", "\"" + kPublicKey + " a\\x85b\""},
      {"the line separator", "\xe2\x80\xa8", "\"" + kPublicKey + " a\\Lb\""},
      {"the paragraph separator", "\xe2\x80\xa9", "\"" + kPublicKey + " a\\Pb\""},
      {"a byte order mark", "\xef\xbb\xbf", "\"" + kPublicKey + " a\\uFEFFb\""},
      {"a non-character", "\xef\xbf\xbe", "\"" + kPublicKey + " a\\uFFFEb\""},
      {"nothing YAML minds stays plain", "\xc3\xa9",
       kPublicKey + " a\xc3\xa9"
                    "b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string key = kPublicKey + " a" + row.inside + "b";
    cloud_->ClearCalls();
    RunResult r = RunCase(*cloud_, {.args = CreateA({"--ssh-key", File("odd.pub", key + "\n")})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto created = cloud_->Calls("/zarvok.cloud.compute.v1.InstanceService/Create");
    ASSERT_EQ(created.size(), 1u);
    v1::CreateInstanceRequest request;
    request.CopyFrom(created[0].request());
    const std::string user_data = request.metadata().at("user-data");
    EXPECT_TRUE(user_data.ends_with("  ssh_authorized_keys:\n  - " + row.item + "\n\n")) << user_data;
    EXPECT_EQ(request.metadata().at("ssh-keys"), "oru-user:" + key + "\n");
    auto doc = api::yamlutil::ParseYAML(user_data);
    ASSERT_TRUE(doc.ok()) << doc.error()->Text() << "\n" << user_data;
    const auto users = api::yamlutil::ValuesAt(*doc, {"users"});
    ASSERT_EQ(users.size(), 1u) << user_data;
    ASSERT_FALSE(users[0]->content().empty()) << user_data;
    const api::yamlutil::Node& user = users[0]->content()[0];
    const auto keys = api::yamlutil::ValuesAt(user, {"ssh_authorized_keys"});
    ASSERT_EQ(keys.size(), 1u) << user_data;
    ASSERT_EQ(keys[0]->content().size(), 1u) << user_data;
    EXPECT_EQ(keys[0]->content()[0].value(), key) << user_data;
    const auto names = api::yamlutil::ValuesAt(user, {"name"});
    ASSERT_EQ(names.size(), 1u) << user_data;
    EXPECT_EQ(names[0]->value(), "oru-user");
  }
}

TEST_F(ComputeInstanceCreateTest, ContainerDeclaration) {
  const std::string env_file = File("env", "# comment\n\nA=1\nB=\nC=x=y\n");
  const std::string compose = File("compose.yaml", "services:\n  web:\n    image: web\n");
  const std::string spec_file =
      File("spec.yaml", "spec:\n  containers:\n  - image: web\n    extra: kept\nx-other: 1\n");
  const std::string spec_list = File("list.yaml", "spec:\n- image: web\n");
  const std::string spec_comma = File("comma.yaml", "{spec: {x: web}},\n");
  const std::string spec_utf16 =
      File("spec16.yaml", Encoded("spec:\n  containers:\n  - image: web\n", TextEncoding::kUTF16LE));
  RunMetadata({
      {.name = "the declaration from the flags: key order, sorted volumes, mounts and environment",
       .args = WithContainer({"vm-1",
                              "--container-image",
                              "registry-1/web:1",
                              "--container-command",
                              "/bin/web",
                              "--container-arg=--port=80",
                              "--container-arg",
                              "a,b",
                              "--container-env",
                              "A=2",
                              "--container-env-file",
                              env_file,
                              "--container-privileged",
                              "--container-stdin",
                              "--container-tty",
                              "--container-restart-policy",
                              "ON-FAILURE",
                              "--container-volume-tmpfs",
                              "name=data,mount-path=/d",
                              "--container-volume-host-path",
                              "name=cache,mount-path=/cache,host-path=/srv,ro"}),
       .metadata = {{"docker-container-declaration",
                     "spec:\n"
                     "    containers:\n"
                     "        - name: vm-1\n"
                     "          image: registry-1/web:1\n"
                     "          command:\n"
                     "            - /bin/web\n"
                     "          args:\n"
                     "            - --port=80\n"
                     "            - a,b\n"
                     "          volumeMounts:\n"
                     "            - name: cache\n"
                     "              mountPath: /cache\n"
                     "              readOnly: true\n"
                     "            - name: data\n"
                     "              mountPath: /d\n"
                     "          env:\n"
                     "            - name: A\n"
                     "              value: \"2\"\n"
                     "            - name: B\n"
                     "              value: \"\"\n"
                     "            - name: C\n"
                     "              value: x=y\n"
                     "          securityContext:\n"
                     "            privileged: true\n"
                     "          stdin: true\n"
                     "          tty: true\n"
                     "    volumes:\n"
                     "        - name: cache\n"
                     "          hostPath:\n"
                     "            path: /srv\n"
                     "        - name: data\n"
                     "          emptyDir:\n"
                     "            medium: Memory\n"
                     "    restartPolicy: OnFailure\n"}},
       .boot_image = "image-coi"},
      {.name = "--name names the container; no privileged mode, no securityContext; a --metadata key stays",
       .args = WithContainer({"--name", "vm-2", "--container-image", "web", "--metadata", "docker-compose=x"}),
       .metadata = {{"docker-compose", "x"},
                    {"docker-container-declaration",
                     "spec:\n    containers:\n        - name: vm-2\n          image: web\n"}}},
      {.name = "--container-name wins; GPUs take the GPU image family",
       .args = WithContainer({"vm-1", "--container-name", "box", "--container-image", "web", "--gpus", "1"}),
       .metadata = {{"docker-container-declaration",
                     "spec:\n    containers:\n        - name: box\n          image: web\n"}},
       .boot_image = "image-coi-gpu"},
      {.name = "the workload replaces a --metadata entry of its key",
       .args = WithContainer({"--container-image", "web", "--metadata", "docker-container-declaration=old"}),
       .metadata = {{"docker-container-declaration", "spec:\n    containers:\n        - image: web\n"}}},
      {.name = "a --metadata-from-file entry replaces the workload",
       .args = WithContainer(
           {"--container-image", "web", "--metadata-from-file", "docker-container-declaration=" + spec_list}),
       .metadata = {{"docker-container-declaration", "spec:\n- image: web\n"}}},
      {.name = "a Compose file is stored as it is",
       .args = WithContainer({"--docker-compose-file", compose}),
       .metadata = {{"docker-compose", "services:\n  web:\n    image: web\n"}},
       .boot_image = "image-coi"},
      {.name = "a declaration file with a key outside the model is stored unchanged",
       .args = WithContainer({"--coi-spec-file", spec_file}),
       .metadata = {{"docker-container-declaration",
                     "spec:\n  containers:\n  - image: web\n    extra: kept\nx-other: 1\n"}}},
      {.name = "a declaration file in UTF-16 is stored in UTF-8",
       .args = WithContainer({"--coi-spec-file", spec_utf16}),
       .metadata = {{"docker-container-declaration", "spec:\n  containers:\n  - image: web\n"}}},
      {.name = "a declaration file whose spec is a list",
       .args = WithContainer({"--coi-spec-file", spec_list}),
       .error = "unable to parse COI spec file '" + spec_list + "': line 2: spec must be a mapping"},
      {.name = "a declaration file with a comma after the declaration",
       .args = WithContainer({"--coi-spec-file", spec_comma}),
       .error = "unable to parse COI spec file '" + spec_comma +
                "': invalid YAML at line 1, column 17: text after the end of the document, where only '---' may "
                "start another"},
      {.name = "a Compose file that cannot be read",
       .args = WithContainer({"--docker-compose-file", dir_ + "/none.yaml"}),
       .error = "unable to load docker compose file '" + dir_ + "/none.yaml': cannot open " + dir_ +
                "/none.yaml: no such file or directory"},
      {.name = "an environment file with a bad key",
       .args = WithContainer({"--container-image", "web", "--container-env-file", File("bad.env", "1A=x\n")}),
       .error = "wrong key '1A', should contain characters between a-z or A-Z, digits or underscore."},
      {.name = "an environment file's line in the wrong form, a secret without its \"=\", is hidden in the error and "
               "the trace log",
       .args = WithContainer({"--container-image", "web", "--container-env-file",
                              File("env.txt", "A=1\nDB_PASSWORD SEKRIT-LINE-1\n")}),
       .error = "unable to parse environment variables from file '" + dir_ +
                "/env.txt' due to an error: wrong line '*** hidden ***', should be in format KEY=VALUE.",
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"an environment file's line", "SEKRIT-LINE-1"}}},
  });
}

TEST_F(ComputeInstanceCreateTest, ContainerRules) {
  const std::string compose = File("compose.yaml", "services: {}\n");
  Run({
      {.name = "no workload",
       .args = WithContainer({"--container-name", "box"}),
       .exit_code = 1,
       .err_contains = "one of --container-image, --docker-compose-file or --coi-spec-file should be specified",
       .calls = {}},
      {.name = "an image and a Compose file",
       .args = WithContainer({"--container-image", "web", "--docker-compose-file", compose}),
       .exit_code = 1,
       .err_contains = "--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time",
       .calls = {}},
      {.name = "a Compose file and a declaration file",
       .args = WithContainer({"--docker-compose-file", compose, "--coi-spec-file", compose}),
       .exit_code = 1,
       .err_contains = "--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time",
       .calls = {}},
      {.name = "a container switch and a declaration file",
       .args = WithContainer({"--container-privileged", "--coi-spec-file", compose}),
       .exit_code = 1,
       .err_contains = "--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time",
       .calls = {}},
      {.name = "the hidden image folder flag",
       .args = WithContainer({"--container-image", "web", "--image-folder-id", "folder-2"}),
       .exit_code = 1,
       .err_contains = "'--image-folder-id' can't be used with container optimized image.",
       .calls = {}},
      {.name = "an unknown restart policy: both lines",
       .args = WithContainer({"--container-image", "web", "--container-restart-policy", "sometimes"}),
       .exit_code = 1,
       .err_contains = "ERROR: '--container-restart-policy' has invalid value, must be one of: Always, Never, "
                       "OnFailure.\ninvalid value, must be one of: Always, Never, OnFailure.",
       .calls = {}},
      // The declaration's texts are UTF-8: a value that is not is refused
      // naming where it was given, before any call.
      {.name = "an argument that is not UTF-8",
       .args = WithContainer({"--container-image", "web", "--container-arg", "x\xff"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --container-arg is not valid UTF-8\n",
       .calls = {}},
      {.name = "an environment value that is not UTF-8",
       .args = WithContainer({"--container-image", "web", "--container-env", "A=v\xff"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --container-env is not valid UTF-8\n",
       .calls = {}},
      {.name = "a command that is not UTF-8",
       .args = WithContainer({"--container-image", "web", "--container-command", "/bin/\xff"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --container-command is not valid UTF-8\n",
       .calls = {}},
      {.name = "a container name that is not UTF-8",
       .args = WithContainer({"vm-1", "--container-image", "web", "--container-name", "box\xff"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --container-name is not valid UTF-8\n",
       .calls = {}},
      {.name = "an environment file's line that is not UTF-8",
       .args = WithContainer({"--container-image", "web", "--container-env-file", File("bytes.env", "A=1\nB=\xff\n")}),
       .exit_code = 1,
       .err_contains = "ERROR: unable to parse environment variables from file '" + dir_ +
                       "/bytes.env' due to an error: line 2 is not valid UTF-8\n",
       .calls = {}},
      {.name = "an existing boot disk from another image fails the container check",
       .args = WithContainer({"--container-image", "web", "--use-boot-disk", "disk-name=web-boot"}),
       .exit_code = 1,
       .err_contains = "disk can't be used: 'not created with Docker container optimized image'\nnot created with "
                       "Docker container optimized image",
       .calls = {ListNamed("DiskService", "web-boot"),
                 {"DiskService/Get", R"({"disk_id":"disk-web"})"},
                 {"ImageService/Get", R"({"image_id":"image-1"})"}}},
      {.name = "an existing boot disk without a source image fails it without asking for an image",
       .args = WithContainer({"--container-image", "web", "--use-boot-disk", "disk-id=disk-data"}),
       .exit_code = 1,
       .err_contains = "disk can't be used: 'not created with Docker container optimized image'",
       .calls = {{"DiskService/Get", R"({"disk_id":"disk-data"})"}}},
      {.name = "an existing boot disk of the container image passes",
       .args = WithContainer({"--container-image", "web", "--use-boot-disk", "disk-name=coi-boot"}),
       .calls = {ListNamed("DiskService", "coi-boot"),
                 {"DiskService/Get", R"({"disk_id":"disk-coi"})"},
                 {"ImageService/Get", R"({"image_id":"image-coi"})"},
                 kSubnetsOfFolder,
                 {"InstanceService/Create", ""}}},
      {.name = "the container boot disk takes no source keys",
       .args = WithContainer({"--container-image", "web", "--create-boot-disk", "image-id=image-1"}),
       .exit_code = 1,
       .err_contains = "image-id",
       .calls = {}},
  });
}

// What help leaves out: the hidden flags and keys stay accepted (the cases
// above use them) but are not listed.
TEST(ComputeInstanceCreateHelpTest, HiddenFlagsAndKeys) {
  auto create = RunOru({"compute", "instance", "create", "--help"});
  ASSERT_EQ(create.exit_code, 0) << create.err;
  EXPECT_EQ(create.out.find("--platform-id"), std::string::npos);
  EXPECT_NE(create.out.find("--image-folder-id string"), std::string::npos);
  EXPECT_EQ(create.out.find("\n                mode\n"), std::string::npos) << "the hidden disk mode key";
  EXPECT_NE(create.out.find("Behaviour on maintenance events. Values: 'restart', 'migrate'"), std::string::npos);

  auto container = RunOru({"compute", "instance", "create-with-container", "--help"});
  ASSERT_EQ(container.exit_code, 0) << container.err;
  EXPECT_EQ(container.out.find("--image-folder-id"), std::string::npos);
  const std::string& out = container.out;
  size_t tmpfs = out.find("--container-volume-tmpfs"), host = out.find("--container-volume-host-path");
  ASSERT_NE(tmpfs, std::string::npos);
  ASSERT_NE(host, std::string::npos);
  EXPECT_EQ(out.substr(tmpfs, host - tmpfs).find("\n                ro\n"), std::string::npos);
  EXPECT_NE(out.substr(host).find("\n                ro\n"), std::string::npos);
  // The container boot disk lists only its name, type, size and common keys.
  size_t boot = out.find("--create-boot-disk"), use = out.find("--use-boot-disk");
  EXPECT_EQ(out.substr(boot, use - boot).find("image-id"), std::string::npos);
}

}  // namespace
}  // namespace oru::testing
