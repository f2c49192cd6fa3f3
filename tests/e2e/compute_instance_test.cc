// Instance commands that show, change and run existing instances, end to end
// against the test cloud, with the requests each command sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/image.pb.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::compute::v1::Instance;

constexpr const char* kInstances = "zarvok.cloud.compute.v1.InstanceService";

class ComputeInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    // web: an IPv4 NAT and an IPv6 address without NAT, and a second
    // interface that the table leaves out.
    auto web = Seed("instance-1", "web");
    auto* ni = web->add_network_interfaces();
    ni->set_index("0");
    ni->mutable_primary_v4_address()->set_address("10.0.0.5");
    ni->mutable_primary_v4_address()->mutable_one_to_one_nat()->set_address("203.0.113.7");
    ni->mutable_primary_v6_address()->set_address("fd00::5");
    auto* second = web->add_network_interfaces();
    second->set_index("1");
    second->mutable_primary_v4_address()->set_address("10.1.0.9");
    (*web->mutable_metadata())["user-data"] = "#cloud-config";
    (*web->mutable_labels())["x"] = "1";
    cloud_->Put(kInstances, std::move(web));
    // db: a NAT that has no address yet.
    auto db = Seed("instance-2", "db");
    auto* dni = db->add_network_interfaces();
    dni->set_index("0");
    dni->mutable_primary_v4_address()->set_address("10.0.0.6");
    dni->mutable_primary_v4_address()->mutable_one_to_one_nat();
    cloud_->Put(kInstances, std::move(db));
    // bare: no interfaces.
    cloud_->Put(kInstances, Seed("instance-3", "bare"));
  }

  std::unique_ptr<Instance> Seed(const std::string& id, const std::string& name) {
    auto in = std::make_unique<Instance>();
    in->set_id(id);
    in->set_folder_id("folder-1");
    in->set_name(name);
    in->set_zone_id("zone-a");
    in->set_status(Instance::RUNNING);
    return in;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

std::vector<std::string> Instances(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "instance"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

std::string ByName(const std::string& name) {
  return R"({"folder_id":"folder-1","page_size":"100","filter":"name = \")" + name + R"(\""})";
}

TEST_F(ComputeInstanceTest, GetAndList) {
  RunCases(
      *cloud_,
      {
          {.name = "one instance prints itself, without metadata in the basic view",
           .args = Instances({"get", "--id", "instance-3"}),
           .out = "id: instance-3\nfolder_id: folder-1\nname: bare\nzone_id: zone-a\nstatus: RUNNING\n\n",
           .calls = {{"InstanceService/Get", R"({"instance_id":"instance-3"})"}}},
          {.name = "--full asks for the full view, which carries the metadata",
           .args = Instances({"get", "web", "--full", "--format", "json"}),
           .out_contains = "\"user-data\": \"#cloud-config\"",
           .calls = {{"InstanceService/Get", R"({"instance_id":"web"})"},
                     {"InstanceService/List", ByName("web")},
                     {"InstanceService/Get", R"({"instance_id":"instance-1","view":"FULL"})"}}},
          {.name = "several print as the table: first interface only, an empty NAT address as an empty cell",
           .args = Instances({"get", "web", "db", "bare"}),
           .out = "+------------+------+---------+---------+-------------+-------------------+\n"
                  "|     ID     | NAME | ZONE ID | STATUS  | EXTERNAL IP |    INTERNAL IP    |\n"
                  "+------------+------+---------+---------+-------------+-------------------+\n"
                  "| instance-1 | web  | zone-a  | RUNNING | 203.0.113.7 | 10.0.0.5, fd00::5 |\n"
                  "| instance-2 | db   | zone-a  | RUNNING |             | 10.0.0.6          |\n"
                  "| instance-3 | bare | zone-a  | RUNNING |             |                   |\n"
                  "+------------+------+---------+---------+-------------+-------------------+\n\n",
           .check_calls = false},
          {.name = "list asks for the pages of what is still wanted",
           .args = Instances({"list", "--limit", "2", "--format", "json"}),
           .out_contains = "\"id\": \"instance-2\"",
           .calls = {{"InstanceService/List", R"({"folder_id":"folder-1","page_size":"2"})"}}},
      });
}

TEST_F(ComputeInstanceTest, Metadata) {
  const std::string dir = ::testing::TempDir() + "/instance-metadata";
  std::filesystem::create_directories(dir);
  // A script's own references are expanded too: the file's text is a
  // template of the environment.
  std::ofstream(dir + "/script.sh") << "#!/bin/sh\necho ${GREETING} $1\n";
  std::ofstream(dir + "/ssh-keys") << "oru-user:-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecret\n"
                                      "-----END OPENSSH PRIVATE KEY-----\n";
  RunCases(
      *cloud_,
      {
          {.name = "add-metadata: a file's key replaces the same plain key, its references expanded",
           .args = Instances({"add-metadata", "web", "--metadata", "a=1,b=2", "--metadata-from-file",
                              "a=" + dir + "/script.sh", "--format", "json"}),
           .out_contains = "\"b\": \"2\"",
           .calls = {{"InstanceService/Get", R"({"instance_id":"web"})"},
                     {"InstanceService/List", ByName("web")},
                     {"InstanceService/UpdateMetadata",
                      R"({"instance_id":"instance-1","upsert":{"a":"#!/bin/sh\necho hello \n","b":"2"}})"}},
           .env = {{"GREETING", "hello"}}},
          {.name = "add-metadata: an unreadable file fails before anything is looked up",
           .args = Instances({"add-metadata", "web", "--metadata-from-file", "a=" + dir + "/missing"}),
           .exit_code = 1,
           .err_contains = "unable to read file '" + dir + "/missing'",
           .calls = {}},
          {.name = "add-metadata: a private key under ssh-keys is refused before anything is looked up",
           .args = Instances({"add-metadata", "web", "--metadata-from-file", "ssh-keys=" + dir + "/ssh-keys"}),
           .exit_code = 1,
           .err_contains = "--metadata-from-file entry 'ssh-keys' file '" + dir +
                           "/ssh-keys' holds a private key, which would be readable on the instance",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecret"}}},
          {.name = "remove-metadata --keys deletes those keys",
           .args = Instances({"remove-metadata", "--id", "instance-1", "--keys", "b,a", "--format", "json"}),
           .out_contains = "\"user-data\"",
           .calls = {{"InstanceService/UpdateMetadata", R"({"instance_id":"instance-1","delete":["b","a"]})"}}},
          {.name = "remove-metadata without a flag sends an empty delete",
           .args = Instances({"remove-metadata", "--id", "instance-1", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/UpdateMetadata", R"({"instance_id":"instance-1"})"}}},
          {.name = "remove-metadata --all empties the metadata through the mask and ignores --keys",
           .args = Instances({"remove-metadata", "--id", "instance-1", "--all", "--keys", "a", "--format", "json"}),
           .out_contains = "\"name\": \"web\"",
           .calls = {{"InstanceService/Update", R"({"instance_id":"instance-1","update_mask":"metadata"})"}}},
          {.name = "the metadata is gone",
           .args = Instances({"get", "--id", "instance-1", "--full", "--format", "json"}),
           .out_contains = "\"name\": \"web\"",
           .check_calls = false},
          {.name = "add-labels sets the given pairs over the instance's labels",
           .args = Instances({"add-labels", "--id", "instance-1", "--labels", "x=2,y=3", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Get", R"({"instance_id":"instance-1"})"},
                     {"InstanceService/Update",
                      R"({"instance_id":"instance-1","update_mask":"labels","labels":{"x":"2","y":"3"}})"}}},
      });
  auto full = RunCase(*cloud_, {.args = Instances({"get", "--id", "instance-1", "--full", "--format", "json"})});
  EXPECT_EQ(full.out.find("metadata"), std::string::npos) << full.out;
}

TEST_F(ComputeInstanceTest, Lifecycle) {
  cloud_->SetHandler("/zarvok.cloud.compute.v1.InstanceService/GetSerialPortOutput",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       zarvok::cloud::compute::v1::GetInstanceSerialPortOutputResponse out;
                       out.set_contents("boot: ok\r\n\x1b[1mlogin: \x07");
                       reply.Add()->CopyFrom(out);
                       return grpc::Status::OK;
                     });
  RunCases(
      *cloud_,
      {
          {.name = "stop prints nothing after the wait",
           .args = Instances({"stop", "web"}),
           .out = "",
           .check_calls = false},
          {.name = "start prints the started instance",
           .args = Instances({"start", "web", "--format", "json"}),
           .out_contains = "\"status\": \"RUNNING\"",
           .check_calls = false},
          {.name = "restart prints nothing",
           .args = Instances({"restart", "--id", "instance-1"}),
           .out = "",
           .calls = {{"InstanceService/Restart", R"({"instance_id":"instance-1"})"}}},
          {.name = "the serial output prints as it came, controls included, with one line end",
           .args = Instances({"get-serial-port-output", "web"}),
           .out = "boot: ok\r\n\x1b[1mlogin: \x07\n",
           .calls = {{"InstanceService/Get", R"({"instance_id":"web"})"},
                     {"InstanceService/List", ByName("web")},
                     {"InstanceService/GetSerialPortOutput", R"({"instance_id":"instance-1","port":"1"})"}}},
          {.name = "a port out of range is sent as given",
           .args = Instances({"get-serial-port-output", "--id", "instance-1", "--port", "5"}),
           .out_contains = "boot: ok",
           .calls = {{"InstanceService/GetSerialPortOutput", R"({"instance_id":"instance-1","port":"5"})"}}},
          {.name = "move prints the moved instance",
           .args = Instances({"move", "--id", "instance-3", "--destination-folder-id", "folder-2", "--format",
                              "json"}),
           .out_contains = "\"folder_id\": \"folder-2\"",
           .check_calls = false},
          {.name = "delete of two with --async: announcements and a list of two operations",
           .args = Instances({"delete", "web", "instance-2", "--async", "--format", "json"}),
           .out_contains = "[\n",
           .err_contains = "'web' is deleting\n'instance-2' is deleting\n",
           .check_calls = false},
          {.name = "the deleted instances are gone, the moved one is in its new folder",
           .args = Instances({"list", "--format", "json"}),
           .out = "[]\n\n",
           .check_calls = false},
      });
}

TEST_F(ComputeInstanceTest, AttachAndDetach) {
  auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
  subnet->set_id("subnet-1");
  subnet->set_folder_id("folder-1");
  subnet->set_name("net-a");
  cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
  auto disk = std::make_unique<zarvok::cloud::compute::v1::Disk>();
  disk->set_id("disk-9");
  disk->set_folder_id("folder-1");
  disk->set_name("data");
  cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(disk));
  const std::string nothing_set = "exactly one of '--disk-name', '--disk-id' or '--device-name' should be set, but ";
  RunCases(
      *cloud_,
      {
          {.name = "attach-disk by name: the disk looked up in the folder, the instance printed",
           .args = Instances({"attach-disk", "--id", "instance-3", "--disk-name", "data", "--auto-delete",
                              "--format", "json"}),
           .out_contains = "\"disk_id\": \"disk-9\"",
           .calls = {{"DiskService/List", ByName("data")},
                     {"InstanceService/AttachDisk",
                      R"({"instance_id":"instance-3","attached_disk_spec":{"mode":"READ_WRITE",)"
                      R"("auto_delete":true,"disk_id":"disk-9"}})"}}},
          {.name = "attach-disk without a disk fails before any lookup",
           .args = Instances({"attach-disk", "web"}),
           .exit_code = 1,
           .err_contains = "disk-name",
           .calls = {}},
          {.name = "detach-disk with two of its flags",
           .args = Instances({"detach-disk", "web", "--disk-id", "d", "--device-name", "x"}),
           .exit_code = 1,
           .err_contains = nothing_set + "'--disk-id' and '--device-name' are set",
           .calls = {}},
          {.name = "detach-disk with none",
           .args = Instances({"detach-disk", "web"}),
           .exit_code = 1,
           .err_contains = nothing_set + "nothing is set",
           .calls = {}},
          {.name = "detach-disk by device name",
           .args = Instances({"detach-disk", "--id", "instance-3", "--device-name", "disk-9", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/DetachDisk", R"({"instance_id":"instance-3","device_name":"disk-9"})"}}},
          {.name = "an explicitly empty --disk-id counts and is sent; the service decides",
           .args = Instances({"detach-disk", "--id", "instance-3", "--disk-id", ""}),
           .exit_code = 1,
           .err_contains = "disk is not attached",
           .calls = {{"InstanceService/DetachDisk", R"({"instance_id":"instance-3","disk_id":""})"}}},
          {.name = "update-network-interface with only a NAT flag has no field to update",
           .args = Instances({"update-network-interface", "web", "--nat-address", "203.0.113.1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update-network-interface: auto address with a NAT of no version",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--network-interface-index", "0",
                              "--ipv4-address", "auto", "--nat-address", "203.0.113.1", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/UpdateNetworkInterface",
                      R"({"instance_id":"instance-1","network_interface_index":"0",)"
                      R"("update_mask":"primaryV4AddressSpec","primary_v4_address_spec":)"
                      R"({"one_to_one_nat_spec":{"address":"203.0.113.1"}}})"}}},
          {.name = "update-network-interface: a subnet by name and an address, the mask sorted",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--subnet-name", "net-a",
                              "--ipv4-address", "10.0.0.8", "--async"}),
           .out_contains = "done: true",
           .calls = {{"SubnetService/List", ByName("net-a")},
                     {"InstanceService/UpdateNetworkInterface",
                      R"({"instance_id":"instance-1","update_mask":"primaryV4AddressSpec,subnetId",)"
                      R"("subnet_id":"subnet-1","primary_v4_address_spec":{"address":"10.0.0.8"}})"}}},
          {.name = "update-network-interface: a subnet without an address",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--subnet-id", "subnet-1"}),
           .exit_code = 1,
           .err_contains = "address must be specified when changing subnet",
           .calls = {}},
          {.name = "update-network-interface: clearing sends the path with no value",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-security-groups",
                              "--clear-ipv4-address", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/UpdateNetworkInterface",
                      R"({"instance_id":"instance-1",)"
                      R"("update_mask":"primaryV4AddressSpec,securityGroupIds"})"}}},
          // A clear switch given as false asks for nothing: the interface
          // keeps its groups and addresses.
          {.name = "update-network-interface: --clear-security-groups=false alone",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--network-interface-index", "0",
                              "--clear-security-groups=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          // Given at all, a clear switch counts in the checks beside its value.
          {.name = "update-network-interface: --clear-security-groups=false beside groups is refused",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-security-groups=false",
                              "--security-group-id", "a", "--async"}),
           .exit_code = 1,
           .err_contains = "can't use --clear-security-groups flag together with --security-group-id",
           .check_calls = false},
          {.name = "update-network-interface: --clear-ipv4-address=false beside an address is refused",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-ipv4-address=false",
                              "--ipv4-address", "10.0.0.8", "--async"}),
           .exit_code = 1,
           .err_contains = "can't use --clear-ipv4-address flag together with --ipv4-address",
           .check_calls = false},
          {.name = "update-network-interface: an explicitly empty address still clears it",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--ipv4-address", "",
                              "--clear-ipv6-address=false", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/UpdateNetworkInterface",
                      R"({"instance_id":"instance-1","update_mask":"primaryV4AddressSpec"})"}}},
          {.name = "update-network-interface: groups of several uses in order",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--security-group-id", "a,b",
                              "--security-group-id", "c", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/UpdateNetworkInterface",
                      R"({"instance_id":"instance-1","update_mask":"securityGroupIds",)"
                      R"("security_group_ids":["a","b","c"]})"}}},
          {.name = "update-network-interface: clearing groups while naming some",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-security-groups",
                              "--security-group-id", "a"}),
           .exit_code = 1,
           .err_contains = "can't use --clear-security-groups flag together with --security-group-id",
           .calls = {}},
          {.name = "update-network-interface: clearing an address while giving one",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-ipv4-address",
                              "--ipv4-address", "10.0.0.1"}),
           .exit_code = 1,
           .err_contains = "can't use --clear-ipv4-address flag together with --ipv4-address",
           .calls = {}},
          {.name = "update-network-interface: a NAT needs the IPv4 address",
           .args = Instances({"update-network-interface", "--id", "instance-1", "--clear-security-groups",
                              "--nat-ip-version", "ipv4"}),
           .exit_code = 1,
           .err_contains = "--nat-address and --nat-ip-version can be specified only if ipv4 address is requested "
                           "for the network interface",
           .calls = {}},
          {.name = "attach-network-interface without an index, before the instance is looked up",
           .args = Instances({"attach-network-interface", "web"}),
           .exit_code = 1,
           .err_contains = "network-interface-index must be specified",
           .calls = {}},
          {.name = "attach-network-interface with a subnet and no address",
           .args = Instances({"attach-network-interface", "--id", "instance-1", "--network-interface-index", "2",
                              "--subnet-id", "subnet-1"}),
           .exit_code = 1,
           .err_contains = "address must be specified when attaching network-interface to the subnet",
           .calls = {}},
          {.name = "attach-network-interface: the hidden IPv6 address passes the rule and is not sent",
           .args = Instances({"attach-network-interface", "--id", "instance-1", "--network-interface-index", "2",
                              "--subnet-id", "subnet-1", "--ipv6-address", "fd00::9", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/AttachNetworkInterface",
                      R"({"instance_id":"instance-1","network_interface_index":"2","subnet_id":"subnet-1"})"}}},
          {.name = "attach-network-interface: a bad NAT version",
           .args = Instances({"attach-network-interface", "--id", "instance-1", "--network-interface-index", "2",
                              "--ipv4-address", "auto", "--nat-ip-version", "IPv4"}),
           .exit_code = 1,
           .err_contains = "value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not 'IPv4'",
           .calls = {}},
          {.name = "detach-network-interface without an index",
           .args = Instances({"detach-network-interface", "--id", "instance-1"}),
           .exit_code = 1,
           .err_contains = "network-interface-index must be specified",
           .calls = {}},
          {.name = "add-one-to-one-nat with no NAT flag asks for IPv4 and prints the instance",
           .args = Instances({"add-one-to-one-nat", "--id", "instance-2", "--network-interface-index", "0",
                              "--format", "json"}),
           .out_contains = "\"ip_version\": \"IPV4\"",
           .calls = {{"InstanceService/AddOneToOneNat",
                      R"({"instance_id":"instance-2","network_interface_index":"0",)"
                      R"("one_to_one_nat_spec":{"ip_version":"IPV4"}})"}}},
          {.name = "add-one-to-one-nat with an address only leaves the version unspecified",
           .args = Instances({"add-one-to-one-nat", "--id", "instance-2", "--network-interface-index", "0",
                              "--nat-address", "203.0.113.9", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/AddOneToOneNat",
                      R"({"instance_id":"instance-2","network_interface_index":"0",)"
                      R"("one_to_one_nat_spec":{"address":"203.0.113.9"}})"}}},
          {.name = "remove-one-to-one-nat sends the index as given",
           .args = Instances({"remove-one-to-one-nat", "--id", "instance-2", "--network-interface-index", "0",
                              "--format", "json"}),
           .out_contains = "\"address\": \"10.0.0.6\"",
           .calls = {{"InstanceService/RemoveOneToOneNat",
                      R"({"instance_id":"instance-2","network_interface_index":"0"})"}}},
      });
}

TEST_F(ComputeInstanceTest, Update) {
  auto group = std::make_unique<zarvok::cloud::compute::v1::HostGroup>();
  group->set_id("hg-1");
  group->set_folder_id("folder-1");
  group->set_name("hosts");
  cloud_->Put("zarvok.cloud.compute.v1.HostGroupService", std::move(group));
  auto sized = Seed("instance-4", "sized");
  sized->mutable_resources()->set_memory(2LL << 30);
  sized->mutable_resources()->set_cores(2);
  sized->mutable_resources()->set_core_fraction(100);
  cloud_->Put(kInstances, std::move(sized));
  // Every field is sent; the mask says which change. These are the fields a
  // request carries when no flag sets them.
  const std::string rest = R"("placement_policy":{},"scheduling_policy":{}})";
  RunCases(
      *cloud_,
      {
          {.name = "nothing to change",
           .args = Instances({"update", "web"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "a private key under ssh-keys",
           .args = Instances({"update", "--id", "instance-4", "--metadata",
                              "ssh-keys=u:-----BEGIN PRIVATE KEY----- MIIEsecret -----END PRIVATE KEY-----"}),
           .exit_code = 1,
           .err_contains = "--metadata entry 'ssh-keys' holds a private key",
           .calls = {},
           .secrets = {{"private key", "MIIEsecret"}}},
          {.name = "one resource: the others come from the instance",
           .args = Instances({"update", "--id", "instance-4", "--cores", "4", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Get", R"({"instance_id":"instance-4"})"},
                     {"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"resourcesSpec",)"
                      R"("resources_spec":{"memory":"2147483648","cores":"4","core_fraction":"100"},)" + rest}}},
          {.name = "one resource of an instance without resources",
           .args = Instances({"update", "--id", "instance-3", "--gpus", "1"}),
           .exit_code = 1,
           .err_contains = "nil resources description",
           .check_calls = false},
          {.name = "all four resources are sent without a read; table paths come first",
           .args = Instances({"update", "--id", "instance-4", "--memory", "4", "--cores", "2", "--core-fraction",
                              "50", "--gpus", "0", "--labels", "a=b", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"labels,resourcesSpec","labels":{"a":"b"},)"
                      R"("resources_spec":{"memory":"4294967296","cores":"2","core_fraction":"50"},)" + rest}}},
          {.name = "options that are all unspecified name no path: no update with an empty mask",
           .args = Instances({"update", "--id", "instance-4", "--metadata-options", "gce-http-token=", "--async"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "metadata options after the table paths, in field order",
           .args = Instances({"update", "--id", "instance-4", "--metadata-options",
                              "gce-http-token=disabled,aws-v1-http-endpoint=enabled", "--description", "d",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"description,)"
                      R"(metadataOptions.awsV1HttpEndpoint,metadataOptions.gceHttpToken","description":"d",)"
                      R"("metadata_options":{"aws_v1_http_endpoint":"ENABLED","gce_http_token":"DISABLED"},)" +
                          rest}}},
          {.name = "the host group's rule, then the host's",
           .args = Instances({"update", "--id", "instance-4", "--host-group-name", "hosts", "--host-id", "h-1",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"HostGroupService/List", ByName("hosts")},
                     {"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"placementPolicy.hostAffinityRules",)"
                      R"("placement_policy":{"host_affinity_rules":[{"key":"oru.hostGroupId","op":"IN",)"
                      R"("values":["hg-1"]},{"key":"oru.hostId","op":"IN","values":["h-1"]}]},)"
                      R"("scheduling_policy":{}})"}}},
          {.name = "no rules alone: the path with an empty rule list",
           .args = Instances({"update", "--id", "instance-4", "--no-host-affinity-rules", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"placementPolicy.hostAffinityRules",)" + rest}}},
          // Given as false the switch asks for nothing: the rules stay; it
          // still counts beside a rule.
          {.name = "rules and no rules given as false",
           .args = Instances({"update", "--id", "instance-4", "--host-id", "h-1", "--no-host-affinity-rules=false"}),
           .exit_code = 1,
           .err_contains = "--host-group-id, --host-group-name, --host-id are incompatible with "
                           "--no-host-affinity-rules",
           .check_calls = false},
          {.name = "--no-host-affinity-rules=false alone",
           .args = Instances({"update", "--id", "instance-4", "--no-host-affinity-rules=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--no-host-affinity-rules=false beside a field adds no path",
           .args = Instances({"update", "--id", "instance-4", "--no-host-affinity-rules=false", "--description", "d",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"description","description":"d",)" + rest}}},
          {.name = "rules and no rules",
           .args = Instances({"update", "--id", "instance-4", "--host-id", "h-1", "--no-host-affinity-rules"}),
           .exit_code = 1,
           .err_contains = "--host-group-id, --host-group-name, --host-id are incompatible with "
                           "--no-host-affinity-rules",
           .calls = {}},
          {.name = "an empty host id",
           .args = Instances({"update", "--id", "instance-4", "--host-id", ""}),
           .exit_code = 1,
           .err_contains = "empty host-id",
           .calls = {}},
          {.name = "a partition without a group",
           .args = Instances({"update", "--id", "instance-4", "--placement-group-id", "", "--placement-group-partition",
                              "1"}),
           .exit_code = 1,
           .err_contains = "empty placement-group-id or placement-group-name cannot be used with "
                           "--placement-group-partition",
           .calls = {}},
          {.name = "--platform after --platform-id wins",
           .args = Instances({"update", "--id", "instance-4", "--platform-id", "p-1", "--platform", "p-2",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"platformId","platform_id":"p-2",)" + rest}}},
          {.name = "--platform-id after --platform wins",
           .args = Instances({"update", "--id", "instance-4", "--platform", "p-2", "--platform-id", "p-1",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Update",
                      R"({"instance_id":"instance-4","update_mask":"platformId","platform_id":"p-1",)" + rest}}},
      });
}

TEST_F(ComputeInstanceTest, Relocate) {
  auto group = std::make_unique<zarvok::cloud::compute::v1::DiskPlacementGroup>();
  group->set_id("dpg-1");
  group->set_folder_id("folder-1");
  group->set_name("spread");
  cloud_->Put("zarvok.cloud.compute.v1.DiskPlacementGroupService", std::move(group));
  RunCases(
      *cloud_,
      {
          {.name = "a new interface, the boot disk's group by name and a secondary disk's placement",
           .args = Instances({"relocate", "--id", "instance-3", "--destination-zone-id", "zone-b",
                              "--network-interface", "subnet-id=subnet-2,ipv4-address=auto",
                              "--boot-disk-placement-group-name", "spread", "--boot-disk-placement-group-partition",
                              "2", "--secondary-disk-placement", "disk-id=disk-7,disk-placement-group-id=dpg-1",
                              "--format", "json"}),
           .out_contains = "\"zone_id\": \"zone-b\"",
           .calls = {{"DiskPlacementGroupService/List", ByName("spread")},
                     {"InstanceService/Relocate",
                      R"({"instance_id":"instance-3","destination_zone_id":"zone-b",)"
                      R"("network_interface_specs":[{"subnet_id":"subnet-2","primary_v4_address_spec":{}}],)"
                      R"("boot_disk_placement":{"placement_group_id":"dpg-1","placement_group_partition":"2"},)"
                      R"("secondary_disk_placements":[{"disk_id":"disk-7",)"
                      R"("disk_placement_policy":{"placement_group_id":"dpg-1"}}]})"}}},
          {.name = "a partition without a group sends no boot placement; no zone sends an empty one",
           .args = Instances({"relocate", "--id", "instance-3", "--boot-disk-placement-group-partition", "2",
                              "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceService/Relocate", R"({"instance_id":"instance-3"})"}}},
          {.name = "a placement naming no disk fails with its flag, before the instance or any other lookup",
           .args = Instances({"relocate", "web", "--boot-disk-placement-group-name", "spread",
                              "--secondary-disk-placement", "disk-placement-group-id=dpg-1"}),
           .exit_code = 1,
           .err_contains = "flag --secondary-disk-placement: ",
           .calls = {}},
      });
}

// The workload of instances on the container-optimized image.
class ComputeInstanceContainerTest : public ComputeInstanceTest {
 protected:
  void SetUp() override {
    ComputeInstanceTest::SetUp();
    auto image = std::make_unique<zarvok::cloud::compute::v1::Image>();
    image->set_id("image-coi");
    image->set_family("container-optimized-image");
    cloud_->Put("zarvok.cloud.compute.v1.ImageService", std::move(image));
    auto other = std::make_unique<zarvok::cloud::compute::v1::Image>();
    other->set_id("image-os");
    other->set_family("os");
    cloud_->Put("zarvok.cloud.compute.v1.ImageService", std::move(other));
    for (auto [disk, image_id] : {std::pair{"disk-coi", "image-coi"}, std::pair{"disk-os", "image-os"}}) {
      auto d = std::make_unique<zarvok::cloud::compute::v1::Disk>();
      d->set_id(disk);
      d->set_source_image_id(image_id);
      cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(d));
    }
    auto workload = Seed("instance-5", "workload");
    workload->mutable_boot_disk()->set_disk_id("disk-coi");
    (*workload->mutable_metadata())["docker-container-declaration"] =
        "spec:\n"
        "  containers:\n"
        "    - name: app\n"
        "      image: app:1\n"
        "      stdin: true\n"
        "      env:\n"
        "        - name: B\n"
        "          value: b\n"
        "        - name: C\n"
        "          value: c\n"
        "        - name: D\n"
        "          value: d\n"
        "      volumeMounts:\n"
        "        - name: data\n"
        "          mountPath: /data\n"
        "      unknownKey: dropped\n"
        "    - name: sidecar\n"
        "      image: side:2\n"
        "  volumes:\n"
        "    - name: data\n"
        "      hostPath:\n"
        "        path: /srv\n";
    (*workload->mutable_metadata())["user-data"] = "kept";
    cloud_->Put(kInstances, std::move(workload));
    auto compose = Seed("instance-6", "compose");
    compose->mutable_boot_disk()->set_disk_id("disk-coi");
    (*compose->mutable_metadata())["docker-compose"] = "services: {}\n";
    cloud_->Put(kInstances, std::move(compose));
    // A declaration that YAML refuses: a comma after it.
    auto refused = Seed("instance-8", "refused");
    refused->mutable_boot_disk()->set_disk_id("disk-coi");
    (*refused->mutable_metadata())["docker-container-declaration"] = "{spec: {containers: [{image: app:1}]}},\n";
    cloud_->Put(kInstances, std::move(refused));
    // A disk whose partition is written in octal.
    auto disks = Seed("instance-9", "disks");
    disks->mutable_boot_disk()->set_disk_id("disk-coi");
    (*disks->mutable_metadata())["docker-container-declaration"] =
        "spec:\n  containers:\n    - image: app:1\nx-oru-disks:\n  - {device_name: d, host_path: /h, partition: 010}\n";
    cloud_->Put(kInstances, std::move(disks));
    auto plain = Seed("instance-7", "plain");
    plain->mutable_boot_disk()->set_disk_id("disk-os");
    cloud_->Put(kInstances, std::move(plain));
  }

  // The UpdateMetadata request the cloud saw.
  std::string UpdateRequest() {
    for (const auto& call : RecordedCalls(*cloud_)) {
      if (call.method.ends_with("/UpdateMetadata")) return call.request;
    }
    return "";
  }
};

TEST_F(ComputeInstanceContainerTest, Checks) {
  const std::string bytes_env = ::testing::TempDir() + "/bytes.env";
  std::ofstream(bytes_env) << "A=\xff\n";
  const std::string missing = ::testing::TempDir() + "/no-such-file";
  // The instance read whole, its boot disk and the disk's image.
  const std::vector<ExpectedCall> checked = {
      {"InstanceService/Get", R"({"instance_id":"instance-5","view":"FULL"})"},
      {"DiskService/Get", R"({"disk_id":"disk-coi"})"},
      {"ImageService/Get", R"({"image_id":"image-coi"})"},
  };
  RunCases(
      *cloud_,
      {
          {.name = "no workload flag",
           .args = Instances({"update-container", "--id", "instance-5", "--async"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "a command and its clearing",
           .args = Instances({"update-container", "--id", "instance-5", "--container-command", "run",
                              "--clear-container-command"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--container-command' or '--clear-container-command' should be set",
           .calls = {}},
          // A clear switch given as false asks for nothing, yet counts in
          // the rules beside the value it excludes.
          {.name = "a command beside its clearing given as false",
           .args = Instances({"update-container", "--id", "instance-5", "--container-command", "run",
                              "--clear-container-command=false"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--container-command' or '--clear-container-command' should be set",
           .calls = {}},
          {.name = "only clear switches given as false",
           .args = Instances({"update-container", "--id", "instance-5", "--clear-container-args=false",
                              "--clear-container-command=false", "--clear-container-volumes=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "removing volumes while clearing them",
           .args = Instances({"update-container", "--id", "instance-5", "--remove-container-volume", "data",
                              "--clear-container-volumes"}),
           .exit_code = 1,
           .err_contains = "'--remove-container-volume' or '--clear-container-volumes'",
           .calls = {}},
          // The declaration's texts are UTF-8: a value that is not is
          // refused naming where it was given, before any call.
          {.name = "an argument that is not UTF-8",
           .args = Instances({"update-container", "--id", "instance-5", "--container-arg", "x\xff"}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --container-arg is not valid UTF-8\n",
           .calls = {}},
          {.name = "an image that is not UTF-8",
           .args = Instances({"update-container", "--id", "instance-5", "--container-image", "web\xff"}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --container-image is not valid UTF-8\n",
           .calls = {}},
          // The files the flags name are read once the instance and its
          // disk's image are checked, the environment file as the compose file.
          {.name = "an environment file's line that is not UTF-8",
           .args = Instances({"update-container", "--id", "instance-5", "--container-env-file", bytes_env}),
           .exit_code = 1,
           .err_contains = "ERROR: can't update container due to an error: 'unable to parse environment variables "
                           "from file '" +
                           bytes_env + "' due to an error: line 1 is not valid UTF-8'\n",
           .calls = checked},
          {.name = "an environment file that is not there",
           .args = Instances({"update-container", "--id", "instance-5", "--container-env-file", missing}),
           .exit_code = 1,
           .err_contains = "ERROR: can't update container due to an error: 'unable to parse environment variables "
                           "from file '" +
                           missing,
           .calls = checked},
          {.name = "a compose file that is not there",
           .args = Instances({"update-container", "--id", "instance-5", "--docker-compose-file", missing}),
           .exit_code = 1,
           .err_contains = "ERROR: unable to load docker compose file '" + missing + "' due to an error: ",
           .calls = checked},
          {.name = "an instance of another image family",
           .args = Instances({"update-container", "--id", "instance-7", "--container-image", "x"}),
           .exit_code = 1,
           .err_contains = "can't update container due to an error: 'not created with Docker container optimized "
                           "image'",
           .check_calls = false},
          {.name = "a stored declaration that YAML refuses, in a bounded run",
           .args = Instances({"update-container", "--id", "instance-8", "--container-image", "x"}),
           .exit_code = 1,
           .err_contains = "invalid YAML at line 1, column 39: text after the end of the document, where only '---' "
                           "may start another",
           .check_calls = false,
           .cpu_seconds = 10},
          {.name = "a Compose instance without an image",
           .args = Instances({"update-container", "--id", "instance-6", "--container-env", "A=1"}),
           .exit_code = 1,
           .err_contains = "can't update container due to an error: '--container-image flag is required'",
           .check_calls = false},
      });
}

TEST_F(ComputeInstanceContainerTest, EditsTheFirstContainer) {
  auto r = RunCase(*cloud_, {.args = Instances({"update-container", "--id", "instance-5", "--container-env",
                                                "A=1,C=given", "--remove-container-env", "B,C",
                                                "--container-stdin=false", "--container-restart-policy",
                                                "On-Failure", "--container-volume-tmpfs",
                                                "name=data,mount-path=/cache", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Only the first container changes; the removal comes after the given
  // variables; the tmpfs volume replaces the host-path one of its name; keys
  // outside the model are not written back; the other workload key goes.
  EXPECT_EQ(UpdateRequest(),
            R"({"instance_id":"instance-5","delete":["docker-compose"],"upsert":{"docker-container-declaration":)"
            R"("spec:\n    containers:\n        - name: app\n          image: app:1\n          volumeMounts:\n)"
            R"(            - name: data\n              mountPath: /cache\n          env:\n            - name: A\n)"
            R"(              value: \"1\"\n            - name: D\n              value: d\n        - name: sidecar\n)"
            R"(          image: side:2\n    volumes:\n        - name: data\n          emptyDir:\n)"
            R"(            medium: Memory\n    restartPolicy: OnFailure\n"}})");

  cloud_->ClearCalls();
  r = RunCase(*cloud_, {.args = Instances({"update-container", "--id", "instance-6", "--container-image", "web:3",
                                           "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UpdateRequest(),
            R"({"instance_id":"instance-6","delete":["docker-compose"],"upsert":{"docker-container-declaration":)"
            R"("spec:\n    containers:\n        - image: web:3\n"}})");

  // A clear switch given as false clears nothing: the command and the
  // volumes beside it are set as given.
  cloud_->ClearCalls();
  r = RunCase(*cloud_, {.args = Instances({"update-container", "--id", "instance-5", "--container-command", "run",
                                           "--clear-container-args=false", "--container-volume-host-path",
                                           "name=logs,mount-path=/logs,host-path=/var/log", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UpdateRequest(),
            R"({"instance_id":"instance-5","delete":["docker-compose"],"upsert":{"docker-container-declaration":)"
            R"("spec:\n    containers:\n        - name: app\n          image: app:1\n          command:\n)"
            R"(            - run\n          volumeMounts:\n            - name: data\n)"
            R"(              mountPath: /cache\n            - name: logs\n              mountPath: /logs\n)"
            R"(          env:\n            - name: A\n              value: \"1\"\n            - name: D\n)"
            R"(              value: d\n        - name: sidecar\n          image: side:2\n    volumes:\n)"
            R"(        - name: data\n          emptyDir:\n            medium: Memory\n        - name: logs\n)"
            R"(          hostPath:\n            path: /var/log\n    restartPolicy: OnFailure\n"}})");

  const std::string compose = ::testing::TempDir() + "/compose.yaml";
  std::ofstream(compose) << "services:\n  web: {}\n";
  cloud_->ClearCalls();
  r = RunCase(*cloud_, {.args = Instances({"update-container", "--id", "instance-5", "--docker-compose-file", compose,
                                           "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UpdateRequest(), R"({"instance_id":"instance-5","delete":["docker-container-declaration"],)"
                             R"("upsert":{"docker-compose":"services:\n  web: {}\n"}})");
}

// Each value the declaration is built from is a secret of the run from its
// reading on, as the declaration is: the value of a variable, an argument and
// the command given as flags, a value of the environment file, and a
// variable's value in a declaration file sent whole. A refusal that quotes
// one alone shows it hidden.
TEST_F(ComputeInstanceContainerTest, EachValueTheDeclarationIsBuiltFromIsASecret) {
  const std::string env_file = ::testing::TempDir() + "/secret.env";
  std::ofstream(env_file) << "K2=XkSeCrEtFiLeVaLuE06\n";
  const std::string spec_file = ::testing::TempDir() + "/secret-spec.yaml";
  std::ofstream(spec_file) << "spec:\n  containers:\n  - image: app:1\n    env:\n    - {name: K3, value: "
                              "XkSeCrEtSpEcVaLuE09}\n    - {name: K4, value: other}\n";
  struct Row {
    const char* name;
    std::vector<std::string> flags;
    std::string value;  // what the cloud's refusal quotes
  } rows[] = {
      {"a variable's value", {"--container-env", "K1=XkSeCrEtVaLuEd03"}, "XkSeCrEtVaLuEd03"},
      {"an argument", {"--container-arg", "XkSeCrEtArGuMeNt07"}, "XkSeCrEtArGuMeNt07"},
      {"the command", {"--container-command", "XkSeCrEtCoMmAnD08"}, "XkSeCrEtCoMmAnD08"},
      {"a value of the environment file", {"--container-env-file", env_file}, "XkSeCrEtFiLeVaLuE06"},
      {"a variable's value in the declaration file", {"--coi-spec-file", spec_file}, "XkSeCrEtSpEcVaLuE09"},
  };
  std::vector<CliCase> cases;
  for (const Row& row : rows) {
    std::vector<std::string> args = {"update-container", "--id", "instance-5"};
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    cases.push_back({.name = row.name,
                     .args = Instances(args),
                     .exit_code = 1,
                     .err_contains = "bad value *** hidden *** here",
                     .check_calls = false,
                     .setup =
                         [value = row.value](TestCloud& cloud) {
                           cloud.SetHandler("/zarvok.cloud.compute.v1.InstanceService/UpdateMetadata",
                                            [value](const tests::testcloud::RecordedCall&, tests::testcloud::Reply&) {
                                              return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                                                                  "bad value " + value + " here");
                                            });
                         },
                     .secrets = {{"a value of the declaration", row.value}}});
  }
  RunCases(*cloud_, cases);
}

// The disks of a stored declaration are written back as every reader of
// YAML reads them, a partition in octal as its number; a declaration file
// with a partition in another integer form is taken and stored as it is.
TEST_F(ComputeInstanceContainerTest, DisksAreWrittenBackAsRead) {
  auto r = RunCase(*cloud_,
                   {.args = Instances({"update-container", "--id", "instance-9", "--container-arg", "a", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UpdateRequest(),
            R"({"instance_id":"instance-9","delete":["docker-compose"],"upsert":{"docker-container-declaration":)"
            R"("spec:\n    containers:\n        - image: app:1\n          args:\n            - a\nx-oru-disks:\n)"
            R"(    - device_name: d\n      host_path: /h\n      partition: 8\n"}})");

  const std::string spec = ::testing::TempDir() + "/disks.yaml";
  std::ofstream(spec)
      << "spec: {containers: [{image: app:2}]}\nx-oru-disks: [{device_name: d, partition: !!int 0x1}]\n";
  cloud_->ClearCalls();
  r = RunCase(*cloud_,
              {.args = Instances({"update-container", "--id", "instance-9", "--coi-spec-file", spec, "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(UpdateRequest(),
            R"({"instance_id":"instance-9","delete":["docker-compose"],"upsert":{"docker-container-declaration":)"
            R"("spec: {containers: [{image: app:2}]}\nx-oru-disks: [{device_name: d, partition: !!int 0x1}]\n"}})");
}

}  // namespace
}  // namespace oru::testing
