// The compute instance schemas: every name registered, the declaration order
// and numbers the wire and the printer depend on, the rules used here first,
// the log masks of instance metadata, and calls through the generated client.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <memory>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace compute = zarvok::cloud::compute::v1;

// The trailing dot lets a bare message name be appended. With a slash in front and a service name
// behind, the same prefix also forms method paths.
const std::string kV1 = "zarvok.cloud.compute.v1.";

// Starts at 1 for the message itself, then recurses. Map fields count too, because protobuf turns
// each into a nested entry type: Instance with LabelsEntry and MetadataEntry gives 3.
int CountMessages(const google::protobuf::Descriptor* d) {
  int n = 1;
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountMessages(d->nested_type(i));
  return n;
}

// Sees only enums declared inside d, at any depth: PlacementPolicy has none itself, but its nested
// HostAffinityRule adds 1 for Operator. Enums at file level belong to no message, so the caller
// has to add them.
int CountEnums(const google::protobuf::Descriptor* d) {
  int n = d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) n += CountEnums(d->nested_type(i));
  return n;
}

// Only names here: no generated class is touched, so the index alone must
// register the files.
TEST(ComputeInstanceSchemas, EveryNameIsRegistered) {
  // These names and the per-file totals below must change together: 18 from instance.proto and 62
  // from instance_service.proto make the 80 names listed here.
  std::vector<std::string> messages;
  for (const char* n :
       {"Instance", "Instance.LabelsEntry", "Instance.MetadataEntry", "Resources", "AttachedDisk", "AttachedLocalDisk",
        "AttachedFilesystem", "NetworkInterface", "PrimaryAddress", "OneToOneNat", "DnsRecord", "SchedulingPolicy",
        "NetworkSettings", "GpuSettings", "PlacementPolicy", "PlacementPolicy.HostAffinityRule", "MetadataOptions",
        "SerialPortSettings", "GetInstanceRequest", "ListInstancesRequest", "ListInstancesResponse",
        "CreateInstanceRequest", "CreateInstanceRequest.LabelsEntry", "CreateInstanceRequest.MetadataEntry",
        "CreateInstanceMetadata", "UpdateInstanceRequest", "UpdateInstanceRequest.LabelsEntry",
        "UpdateInstanceRequest.MetadataEntry", "UpdateInstanceMetadata", "DeleteInstanceRequest",
        "DeleteInstanceMetadata", "UpdateInstanceMetadataRequest", "UpdateInstanceMetadataRequest.UpsertEntry",
        "UpdateInstanceMetadataMetadata", "GetInstanceSerialPortOutputRequest", "GetInstanceSerialPortOutputResponse",
        "StopInstanceRequest", "StopInstanceMetadata", "StartInstanceRequest", "StartInstanceMetadata",
        "RestartInstanceRequest", "RestartInstanceMetadata", "AttachInstanceDiskRequest", "AttachInstanceDiskMetadata",
        "DetachInstanceDiskRequest", "DetachInstanceDiskMetadata", "AttachInstanceFilesystemRequest",
        "AttachInstanceFilesystemMetadata", "DetachInstanceFilesystemRequest", "DetachInstanceFilesystemMetadata",
        "AttachInstanceNetworkInterfaceRequest", "AttachInstanceNetworkInterfaceMetadata",
        "DetachInstanceNetworkInterfaceRequest", "DetachInstanceNetworkInterfaceMetadata",
        "AddInstanceOneToOneNatRequest", "AddInstanceOneToOneNatMetadata", "RemoveInstanceOneToOneNatRequest",
        "RemoveInstanceOneToOneNatMetadata", "UpdateInstanceNetworkInterfaceRequest",
        "UpdateInstanceNetworkInterfaceMetadata", "SimulateInstanceMaintenanceEventRequest",
        "SimulateInstanceMaintenanceEventMetadata", "ListInstanceOperationsRequest", "ListInstanceOperationsResponse",
        "ResourcesSpec", "AttachedDiskSpec", "AttachedDiskSpec.DiskSpec", "AttachedLocalDiskSpec",
        "AttachedFilesystemSpec", "NetworkInterfaceSpec", "PrimaryAddressSpec", "OneToOneNatSpec", "DnsRecordSpec",
        "MoveInstanceRequest", "MoveInstanceMetadata", "RelocateInstanceRequest", "RelocateInstanceMetadata",
        "GuestStopInstanceMetadata", "PreemptInstanceMetadata", "CrashInstanceMetadata"}) {
    messages.push_back(kV1 + n);
  }
  for (const std::string& name : messages) {
    // EXPECT rather than ASSERT, so one run reports every name that is missing instead of stopping
    // at the first.
    EXPECT_NE(reg::FindMessageTypeByName(name), nullptr) << name;
    // Finding the descriptor is not enough for code that must build a message from a name alone;
    // that needs a prototype as well.
    EXPECT_NE(reg::Prototype(name), nullptr) << name;
  }
  for (const char* n : {"Instance.Status", "AttachedDisk.Mode", "AttachedFilesystem.Mode", "NetworkSettings.Type",
                        "PlacementPolicy.HostAffinityRule.Operator", "SerialPortSettings.SSHAuthorization",
                        "IpVersion", "MetadataOption", "MaintenancePolicy", "InstanceView", "AttachedDiskSpec.Mode",
                        "AttachedFilesystemSpec.Mode"}) {
    // These twelve names match the enum totals below: 1 for maintenance, 8 for instance and 3 for
    // the service file.
    EXPECT_NE(reg::FindEnumTypeByName(kV1 + n), nullptr) << n;
  }
  const auto* service = reg::FindServiceByName(kV1 + "InstanceService");
  // ASSERT here, because the lines below dereference the pointer.
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->method_count(), 26);
  // Method indexes start at zero and follow declaration order, so inserting a method ahead of this
  // one fails here even if the total is adjusted.
  EXPECT_EQ(service->method(22)->name(), "SimulateMaintenanceEvent");

  // Messages (map entries included) and enums per file.
  struct FileCount {
    const char* file;
    int messages, enums;
  };
  // Each element names FileCount because a plain nested brace list would give the loop no type to
  // deduce.
  for (const auto& [file, want_messages, want_enums] :
       {FileCount{"zarvok/cloud/compute/v1/maintenance.proto", 0, 1},
        FileCount{"zarvok/cloud/compute/v1/instance.proto", 18, 8},
        FileCount{"zarvok/cloud/compute/v1/instance_service.proto", 62, 3}}) {
    const auto* f = reg::FindFileByName(file);
    ASSERT_NE(f, nullptr) << file;
    // Starts from the file-level enums, which CountEnums cannot see. For instance.proto that is
    // IpVersion and MetadataOption, and the other six come from inside messages.
    int m = 0, e = f->enum_type_count();
    for (int i = 0; i < f->message_type_count(); ++i) {
      m += CountMessages(f->message_type(i));
      e += CountEnums(f->message_type(i));
    }
    EXPECT_EQ(m, want_messages) << file;
    EXPECT_EQ(e, want_enums) << file;
  }
  // The specification messages stand between the operations list and Move.
  const auto* file = service->file();
  // message_type() indexes top-level messages only. Index 55 is therefore the 56th, and the six
  // nested types (five map entries and DiskSpec) bring the file to the 62 counted above.
  EXPECT_EQ(file->message_type(40)->name(), "ListInstanceOperationsResponse");
  EXPECT_EQ(file->message_type(41)->name(), "ResourcesSpec");
  EXPECT_EQ(file->message_type(49)->name(), "MoveInstanceRequest");
  EXPECT_EQ(file->message_type(55)->name(), "CrashInstanceMetadata");
}

// Fields come back by index, which is the order they are declared in and not the order of their
// numbers. Comparing the vectors thus catches both a renumbered field and one that was merely
// moved.
std::vector<int> Numbers(const google::protobuf::Descriptor* d) {
  std::vector<int> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// Declaration order (which the printer follows) where it differs from number
// order, the gaps, and the method options that break the usual pattern.
TEST(ComputeInstanceSchemas, DeclarationOrderAndMethodOptions) {
  // 23 stands between 11 and 12, and 22, 21 come ahead of 14. Numbers 15 and 25 are absent, so a
  // field that takes one of them fails here.
  EXPECT_EQ(Numbers(compute::Instance::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 23, 12, 13, 22, 21, 14, 24, 26, 16, 17, 18, 19, 20, 27,
                              28, 29, 30}));
  EXPECT_EQ(Numbers(compute::AttachedDiskSpec::DiskSpec::descriptor()), (std::vector<int>{1, 2, 3, 4, 8, 7, 5, 6}));
  // No gaps here: 1 to 23 are all in use, with 19, 18 and 17 declared early.
  EXPECT_EQ(Numbers(compute::CreateInstanceRequest::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 19, 9, 10, 18, 17, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23}));
  EXPECT_EQ(Numbers(compute::UpdateInstanceRequest::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 13, 9, 10, 11, 12, 14, 15, 16}));
  // 4 and 5 are unused in this message, while the attach request on the next line skips only 5.
  EXPECT_EQ(Numbers(compute::NetworkInterfaceSpec::descriptor()), (std::vector<int>{1, 2, 3, 6}));
  EXPECT_EQ(Numbers(compute::AttachInstanceNetworkInterfaceRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 6}));
  // The schema name is a C++ keyword, so the generated accessors carry an underscore (add_delete_,
  // delete_), but the descriptor keeps the plain name.
  EXPECT_EQ(compute::UpdateInstanceMetadataRequest::descriptor()->FindFieldByNumber(2)->name(), "delete");
  // The oneof's name matters beyond the schema: a rule on the oneof reports it as the path, as in
  // "boot_disk_spec.disk" in the validation cases.
  EXPECT_EQ(compute::AttachedDiskSpec::descriptor()->FindFieldByName("disk_spec")->containing_oneof()->name(), "disk");
  // Both enums are called Mode, but each is nested in its own message and must stay a separate
  // type.
  EXPECT_NE(compute::AttachedDiskSpec::Mode_descriptor(), compute::AttachedFilesystemSpec::Mode_descriptor());

  // Gives "/zarvok.cloud.compute.v1.InstanceService/", to which a method name is appended. Sent()
  // in the client test takes the same form.
  const std::string path = "/" + kV1 + "InstanceService/";
  // The return type is deduced without a reference, so the option is copied out and stays valid
  // for the whole expression that calls op().
  auto op = [&](const char* method) {
    const auto* m = reg::FindMethodByName(path + method);
    EXPECT_NE(m, nullptr) << method;
    return m->options().GetExtension(zarvok::cloud::api::operation);
  };
  struct Row {
    const char* method;
    const char* metadata;
    const char* response;
  };
  // The strings are compared exactly as the options spell them, not as resolved types. Names from
  // this package are short, while others carry a prefix such as "google.protobuf." or "access.".
  for (const auto& [method, metadata, response] :
       {Row{"Create", "CreateInstanceMetadata", "Instance"},
        Row{"Delete", "DeleteInstanceMetadata", "google.protobuf.Empty"},
        Row{"Stop", "StopInstanceMetadata", "google.protobuf.Empty"}, Row{"Start", "StartInstanceMetadata", "Instance"},
        Row{"Restart", "RestartInstanceMetadata", "google.protobuf.Empty"},
        Row{"SimulateMaintenanceEvent", "SimulateInstanceMaintenanceEventMetadata", "google.protobuf.Empty"},
        Row{"Relocate", "RelocateInstanceMetadata", "Instance"},
        Row{"SetAccessBindings", "access.SetAccessBindingsMetadata", "access.AccessBindingsOperationResult"}}) {
    EXPECT_EQ(op(method).metadata(), metadata) << method;
    EXPECT_EQ(op(method).response(), response) << method;
  }
  auto http = [&](const char* method) {
    return reg::FindMethodByName(path + method)->options().GetExtension(google::api::http);
  };
  // The verbs share a oneof in HttpRule, so post() is empty when another verb is set. Comparing
  // the path therefore checks the verb too.
  EXPECT_EQ(http("Stop").post(), "/compute/v1/instances/{instance_id}:stop");
  // An unset body reads as the empty string, in contrast to the "*" of UpdateMetadata, which maps
  // the whole remaining request to the body.
  EXPECT_EQ(http("Stop").body(), "");
  EXPECT_EQ(http("UpdateMetadata").post(), "/compute/v1/instances/{instance_id}/updateMetadata");
  EXPECT_EQ(http("UpdateMetadata").body(), "*");
  EXPECT_EQ(http("UpdateNetworkInterface").patch(), "/compute/v1/instances/{instance_id}/updateNetworkInterface");
  // The access binding methods address the instance as resource_id, not instance_id, so the path
  // variable differs from the paths above.
  EXPECT_EQ(http("ListAccessBindings").get(), "/compute/v1/instances/{resource_id}:listAccessBindings");
  EXPECT_TRUE(reg::FindMethodByName(path + "UpdateAccessBindings")
                  ->options()
                  .GetExtension(zarvok::cloud::api::tools::method)
                  .lint_skip()
                  .http_verb());
}

using oru::testing::MakeRow;

// A create request that passes every rule; cases change one thing.
void Valid(compute::CreateInstanceRequest& r) {
  // Everything set here is needed: the "empty create" case lists six messages, one for each part
  // this function fills in. A new required field must be added here, or every case built on it
  // gains an extra message.
  r.set_folder_id("folder-1");
  r.set_zone_id("zone-1");
  r.set_platform_id("platform-1");
  r.mutable_resources_spec()->set_memory(2147483648);
  r.mutable_resources_spec()->set_cores(2);
  r.mutable_boot_disk_spec()->set_device_name("vda");
  // Selects the disk_id member of the "disk" oneof. Cases that call clear_disk_id() or
  // mutable_disk_spec() rely on it being the member set.
  r.mutable_boot_disk_spec()->set_disk_id("disk-1");
  r.add_network_interface_specs()->set_subnet_id("subnet-1");
}

// One letter plus up to 19 more characters, so a name has 1 to 20 characters. The constant holds
// only the text after the field path, because several paths share it.
const std::string kDevice = "Field does not match the pattern /[a-z][a-z0-9-_]{0,19}/";
// Even numbers up to 36, then steps of four up to 80. That makes 38 a useful probe: it is even,
// yet not allowed.
const std::string kCores =
    "Value must be one of {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 40, 44, 48, 52, 56, 60, "
    "64, 68, 72, 76, 80}";

TEST(ComputeInstanceSchemas, Validation) {
  using Create = compute::CreateInstanceRequest;
  // Each row holds a title, a message, the expected texts and sometimes a field mask; an empty
  // list of texts means the message passes. Under the mask {"device_name"}, the request with only
  // disk_id set is reported as having no option selected, and its 51-character id brings no
  // message of its own. Under the mask {"instance_id"}, the unset oneof is not reported.
  oru::testing::RunRuleCases({
      {"valid create", MakeRow<Create>(Valid), {}},
      {"empty create",
       MakeRow<Create>([](Create&) {}),
       {"folder_id: Field is required", "zone_id: Field is required", "platform_id: Field is required",
        "resources_spec: Field is required", "boot_disk_spec: Field is required",
        "network_interface_specs: Number of elements must be equal to 1"}},
      {"cores 0 and memory above the bound",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // Zero counts as not set, so it breaks two rules at once: the field is required, and 0 is
         // not among the allowed values. Both messages are expected.
         r.mutable_resources_spec()->set_cores(0);
         // One more than the largest allowed value, 274877906944.
         r.mutable_resources_spec()->set_memory(274877906945);
       }),
       {"resources_spec.memory: Value must be less than or equal to 274877906944",
        "resources_spec.cores: Field is required", "resources_spec.cores: " + kCores}},
      {"cores 38, core fraction 10, gpus 3",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         r.mutable_resources_spec()->set_cores(38);
         r.mutable_resources_spec()->set_core_fraction(10);
         r.mutable_resources_spec()->set_gpus(3);
       }),
       {"resources_spec.cores: " + kCores, "resources_spec.core_fraction: Value must be one of {0, 5, 20, 50, 100}",
        "resources_spec.gpus: Value must be one of {0, 1, 2, 4}"}},
      {"boot disk with neither member",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // Leaves the oneof with no member. The error is reported under the oneof's name, since
         // there is no single field to blame.
         r.mutable_boot_disk_spec()->clear_disk_id();
       }),
       {"boot_disk_spec.disk: One of the options must be selected"}},
      {"new disk of size 0 and a long image id",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // Switching to disk_spec drops the disk_id set by Valid, as a oneof holds one member. The
         // size is never set, so it fails both as required and as out of range.
         auto* spec = r.mutable_boot_disk_spec()->mutable_disk_spec();
         spec->set_image_id(std::string(51, 'i'));
       }),
       {"boot_disk_spec.disk_spec.size: Field is required",
        "boot_disk_spec.disk_spec.size: Value must be in the range of 4194304 to 4398046511104",
        "boot_disk_spec.disk_spec.image_id: Length must be less than or equal to 50"}},
      {"device names: empty boot; real, dotted and 21-character secondaries",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // An empty name is still matched against the pattern, which needs at least one letter.
         // The text is the pattern's and not "Field is required".
         r.mutable_boot_disk_spec()->set_device_name("");
         auto* a = r.add_secondary_disk_specs();
         // Has both a dash and an underscore and passes, which is why index 0 is missing from the
         // expected texts.
         a->set_device_name("disk-1_a");
         a->set_disk_id("disk-2");
         auto* b = r.add_secondary_disk_specs();
         // The leading "disk" would match by itself, so the expected failure shows that the
         // pattern has to cover the whole name. The dot is outside the character class.
         b->set_device_name("disk.1");
         b->set_disk_id("disk-3");
         auto* c = r.add_secondary_disk_specs();
         // 1 + 20 = 21 characters, one over the limit of 20.
         c->set_device_name("a" + std::string(20, 'b'));
         c->set_disk_id("disk-4");
       }),
       {"boot_disk_spec.device_name: " + kDevice, "secondary_disk_specs[1].device_name: " + kDevice,
        "secondary_disk_specs[2].device_name: " + kDevice}},
      {"two interfaces are both checked",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // The added interface is blank. The wrong count does not stop the check of the elements,
         // so index 1 is reported too, while index 0 from Valid stays good.
         r.add_network_interface_specs();
       }),
       {"network_interface_specs: Number of elements must be equal to 1",
        "network_interface_specs[1].subnet_id: Field is required"}},
      {"DNS records under the address and under its NAT",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         auto* v4 = r.mutable_network_interface_specs(0)->mutable_primary_v4_address_spec();
         // One second over the limit, and with no fqdn, so this record gives two messages.
         v4->add_dns_record_specs()->set_ttl(86401);
         // This record sits one level deeper and leaves ttl at 0, which is within the range, so
         // only its fqdn is reported.
         v4->mutable_one_to_one_nat_spec()->add_dns_record_specs()->set_ptr(true);
       }),
       {"network_interface_specs[0].primary_v4_address_spec.one_to_one_nat_spec.dns_record_specs[0].fqdn: Field is "
        "required",
        "network_interface_specs[0].primary_v4_address_spec.dns_record_specs[0].fqdn: Field is required",
        "network_interface_specs[0].primary_v4_address_spec.dns_record_specs[0].ttl: Value must be in the range of 0 "
        "to 86400"}},
      {"grace period of half a second",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         // The seconds stay 0, so the duration is 0.5 s, below the lower bound of 1 s.
         r.mutable_maintenance_grace_period()->set_nanos(500000000);
       }),
       {"maintenance_grace_period: Value must be in the range of 1s to 86400s"}},
      {"grace period of 86400.9 s",
       MakeRow<Create>([](Create& r) {
         Valid(r);
         r.mutable_maintenance_grace_period()->set_seconds(86400);
         // Expected to pass although 86400.9 is above 86400: a fraction on top of the largest
         // whole second is not counted against the bound.
         r.mutable_maintenance_grace_period()->set_nanos(900000000);
       }),
       {}},
      {"serial port 0",
       MakeRow<compute::GetInstanceSerialPortOutputRequest>([](auto& r) { r.set_instance_id("i-1"); }),
       {"port: Value must be one of {1, 2, 3, 4}"}},
      {"empty detach",
       MakeRow<compute::DetachInstanceDiskRequest>([](auto&) {}),
       {"instance_id: Field is required", "disk: One of the options must be selected"}},
      {"detach by an empty device name",
       MakeRow<compute::DetachInstanceFilesystemRequest>([](auto& r) {
         r.set_instance_id("instance-1");
         // Setting a oneof member selects it even when the value is empty. The rule that one
         // option must be selected is thus met, and only the pattern fails.
         r.set_device_name("");
       }),
       {"device_name: " + kDevice}},
      {"set member outside the mask",
       MakeRow<compute::DetachInstanceDiskRequest>([](auto& r) { r.set_disk_id(std::string(51, 'd')); }),
       {"disk: One of the options must be selected"},
       {"device_name"}},
      {"mask without the oneof",
       MakeRow<compute::DetachInstanceDiskRequest>([](auto&) {}),
       {"instance_id: Field is required"},
       {"instance_id"}},
      {"empty security group id",
       MakeRow<compute::AttachInstanceNetworkInterfaceRequest>([](auto& r) {
         // Sixty characters, yet no message is expected for it; the only text is for the empty
         // group id.
         r.set_instance_id(std::string(60, 'x'));
         r.set_network_interface_index("1");
         r.set_subnet_id("subnet-1");
         r.add_security_group_ids("sg-1");
         // The required rule applies to each element, so an empty string in the list is reported
         // with its index, 1.
         r.add_security_group_ids("");
       }),
       {"security_group_ids[1]: Field is required"}},
      {"relocate with no interface",
       MakeRow<compute::RelocateInstanceRequest>([](auto& r) {
         // Both ids are filled in so that the interface count is the only rule left to break.
         r.set_instance_id("instance-1");
         r.set_destination_zone_id("zone-2");
       }),
       {"network_interface_specs: Number of elements must be equal to 1"}},
      {"NAT of an add request",
       MakeRow<compute::AddInstanceOneToOneNatRequest>(
           [](auto& r) { r.mutable_one_to_one_nat_spec()->add_dns_record_specs(); }),
       {"one_to_one_nat_spec.dns_record_specs[0].fqdn: Field is required"}},
  });
}

// Checks the shape only: the whole string, with exactly eight upper-case hex digits. It does not
// prove that the checksum belongs to the value; the comparison with HideCRC32String does that.
bool IsCrcForm(const std::string& s) {
  return RE2::FullMatch(s, R"(\*\*\* Hidden\. \(CRC-32c: [0-9A-F]{8}\) \*\*\*)");
}

// Gives n characters but 3n bytes, so ThreeByte(11) is 33 bytes long. A limit counted in
// characters would treat it as short, one counted in bytes as long.
std::string ThreeByte(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xE2\x82\xAC";  // €, three bytes
  return s;
}

TEST(ComputeInstanceSchemas, MetadataMasks) {
  // The CRC form from 32 bytes on, counted in bytes; keys and labels stay.
  const std::string b31 = std::string(31, 'k'), b32 = std::string(32, 'k'), b33 = ThreeByte(11);
  // The instance sits inside a list response, so masking has to pass through a repeated field
  // before it reaches the metadata map.
  compute::ListInstancesResponse list;
  auto* instance = list.add_instances();
  (*instance->mutable_metadata())["user-data"] = b31;
  (*instance->mutable_metadata())["ssh-keys"] = b32;
  (*instance->mutable_metadata())["note"] = b33;
  (*instance->mutable_metadata())["empty"] = "";
  (*instance->mutable_labels())["env"] = "prod";
  instance->set_description(b32);
  // Returns a masked message and leaves the argument alone, unlike HideSensitive further down,
  // which changes the message it is given.
  auto masked = pkg::logutil::HideSensitiveValues(&list);
  // got refers into *masked, so masked must outlive every check that uses it.
  const auto& got = static_cast<const compute::ListInstancesResponse&>(*masked).instances(0);
  // 31 bytes, one below the limit, gives the plain form without a checksum.
  EXPECT_EQ(got.metadata().at("user-data"), "*** hidden ***");
  EXPECT_EQ(got.metadata().at("ssh-keys"), pkg::logutil::HideCRC32String(b32));
  EXPECT_TRUE(IsCrcForm(got.metadata().at("ssh-keys"))) << got.metadata().at("ssh-keys");
  EXPECT_TRUE(IsCrcForm(got.metadata().at("note"))) << got.metadata().at("note");
  // An empty value stays empty, so a log still shows that nothing was set.
  EXPECT_EQ(got.metadata().at("empty"), "");
  EXPECT_EQ(got.labels().at("env"), "prod");
  // The same 32 bytes that were masked under "ssh-keys" are untouched here: masking depends on the
  // field, not on what the value looks like.
  EXPECT_EQ(got.description(), b32);
  EXPECT_EQ(list.instances(0).metadata().at("user-data"), b31);  // the caller's copy stays

  compute::CreateInstanceRequest create;
  (*create.mutable_metadata())["user-data"] = b32;
  compute::UpdateInstanceRequest update;
  (*update.mutable_metadata())["user-data"] = b32;
  // The element type is spelled out because &create and &update point to different classes, and
  // the list could not settle on a common one by itself.
  for (google::protobuf::Message* m : std::initializer_list<google::protobuf::Message*>{&create, &update}) {
    EXPECT_TRUE(pkg::logutil::HideSensitive(m));
  }
  EXPECT_TRUE(IsCrcForm(create.metadata().at("user-data")));
  EXPECT_TRUE(IsCrcForm(update.metadata().at("user-data")));

  // The plain form, whatever the length.
  compute::UpdateInstanceMetadataRequest upsert;
  (*upsert.mutable_upsert())["a"] = "x";
  (*upsert.mutable_upsert())["b"] = std::string(100, 'x');
  (*upsert.mutable_upsert())["c"] = "";
  // Holds keys to remove, not values, and so must come through unmasked.
  upsert.add_delete_("gone");
  pkg::logutil::HideSensitive(&upsert);
  EXPECT_EQ(upsert.upsert().at("a"), "*** hidden ***");
  // 100 bytes would get the checksum form in an instance's metadata. Here the field's own mask
  // decides, and it is the plain one.
  EXPECT_EQ(upsert.upsert().at("b"), "*** hidden ***");
  EXPECT_EQ(upsert.upsert().at("c"), "");
  EXPECT_EQ(upsert.delete_(0), "gone");

  compute::GetInstanceSerialPortOutputResponse serial;
  serial.set_contents(std::string(200, 'o'));
  pkg::logutil::HideSensitive(&serial);
  EXPECT_EQ(serial.contents(), "*** hidden ***");

  // Through an operation in an operations list.
  compute::ListInstanceOperationsResponse ops;
  compute::Instance packed;
  (*packed.mutable_metadata())["user-data"] = b32;
  // The response is an Any, which holds the instance as serialized bytes. Masking it means
  // decoding the bytes, masking the instance and packing it again.
  ops.add_operations()->mutable_response()->PackFrom(packed);
  pkg::logutil::HideSensitive(&ops);
  compute::Instance unpacked;
  // Also shows that the masked payload can still be parsed as an Instance. ASSERT, because at()
  // below needs the entry to exist.
  ASSERT_TRUE(ops.operations(0).response().UnpackTo(&unpacked));
  EXPECT_TRUE(IsCrcForm(unpacked.metadata().at("user-data")));
}

// Wire bytes of an instance with one metadata entry, written by hand so
// that this process never touches the instance's generated class.
std::string InstanceBytes(const std::string& key, const std::string& value) {
  // The tag is number << 3 | 2, where 2 marks a length-delimited field: field 1 gives 0x0A and
  // field 11 gives 0x5A. Tag and length take one byte each, so this works only for field numbers
  // up to 15 and contents up to 127 bytes.
  auto field = [](int number, const std::string& bytes) {
    return std::string(1, static_cast<char>(number << 3 | 2)) + std::string(1, static_cast<char>(bytes.size())) + bytes;
  };
  // A map entry travels as a small message with the key in field 1 and the value in field 2. For
  // the test below that is 2 + 9 + 2 + 43 = 56 bytes, within the one-byte length.
  return field(1, "instance-1") + field(11, field(1, key) + field(2, value));
}

TEST(ComputeInstanceSchemas, OperationPackingAnInstanceIsMaskedInAFreshProcess) {
  const std::string secret = "#cloud-config password: hunter-two-and-more";
  zarvok::cloud::operation::Operation op;
  // The type URL is written as text because PackFrom would need the generated class. The marshaler
  // has to find the type from this name alone.
  op.mutable_response()->set_type_url("type.googleapis.com/zarvok.cloud.compute.v1.Instance");
  op.mutable_response()->set_value(InstanceBytes("user-data", secret));
  auto json = pkg::logutil::JSONHidingSensitiveValuesMarshaler(&op);
  ASSERT_TRUE(json.ok()) << fendral::errors::TextOf(json.error());
  EXPECT_EQ(json->find("hunter"), std::string::npos) << *json;
  // The secret is 43 bytes long, past the 32-byte limit, so the checksum form is expected.
  EXPECT_NE(json->find("*** Hidden. (CRC-32c: "), std::string::npos) << *json;
  // The id being readable shows that the payload was expanded into fields. Raw bytes in the JSON
  // would also hide "hunter" and let the first check pass for the wrong reason.
  EXPECT_NE(json->find("instance-1"), std::string::npos) << *json;
}

class ComputeInstanceClientTest : public oru::testing::CloudClientsTest {
 protected:
  // Asks the SDK for a client on each call. An instance made through one client is still found
  // through the next, because the instances are kept by the test cloud.
  compute::InstanceServiceClient Client() {
    // Checked at compile time, and through string_view so that the characters are compared.
    static_assert(compute::InstanceServiceClient::kServiceId == std::string_view("compute"));
    return sdk_->ServiceClient<compute::InstanceServiceClient>();
  }
};

TEST_F(ComputeInstanceClientTest, CreateGetListAndDelete) {
  compute::CreateInstanceRequest create;
  Valid(create);
  create.set_name("vm-1");
  (*create.mutable_metadata())["user-data"] = std::string(40, 'u');
  auto op = Client().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::Instance made;
  // UnpackTo returns false when the packed type is not Instance, so this also checks which type
  // the operation answers with.
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.name(), "vm-1");
  // Masking is for the log only: the cloud got the metadata as it was.
  EXPECT_EQ(made.metadata().at("user-data"), std::string(40, 'u'));
  // Looks at the request as it was sent, while the check above looks at what came back; masking on
  // either path would show up in one of them.
  EXPECT_EQ(Sent<compute::CreateInstanceRequest>("/" + kV1 + "InstanceService/Create")
                .metadata()
                .at("user-data"),
            std::string(40, 'u'));

  compute::GetInstanceRequest get;
  // The id comes from the create response. The same request is used again after the delete.
  get.set_instance_id(made.id());
  get.set_view(compute::FULL);
  auto got = Client().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->folder_id(), "folder-1");

  compute::ListInstancesRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"vm-1\"");
  auto all = Client().InstanceIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  // The size is asserted before element 0 is read.
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].id(), made.id());

  compute::DeleteInstanceRequest del;
  del.set_instance_id(made.id());
  auto deleted = Client().Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  // The operation is already finished when the call returns, so the lookup that follows needs no
  // waiting.
  EXPECT_TRUE(deleted->done());
  // The same request succeeded before the delete, so a failure now can be put down to the instance
  // being gone.
  EXPECT_EQ(Client().Get(ctx_, get).ok(), false);
}

// Stop answers with Empty, Start with the stored instance, each with its
// own metadata type naming the instance.
TEST_F(ComputeInstanceClientTest, StopYieldsEmptyAndStartTheInstance) {
  auto vm = std::make_unique<compute::Instance>();
  vm->set_id("instance-1");
  vm->set_name("vm-1");
  // Puts the instance into the cloud directly, with no create call, and hands over ownership; vm
  // is null afterwards. The key is the service name without slashes.
  cloud_->Put(kV1 + "InstanceService", std::move(vm));

  compute::StopInstanceRequest stop;
  stop.set_instance_id("instance-1");
  auto stopped = Client().Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << fendral::errors::TextOf(stopped.error());
  // Empty has no fields, so its content could not tell it apart; the type recorded in the Any is
  // what gets checked.
  EXPECT_TRUE(stopped->response().Is<google::protobuf::Empty>()) << stopped->response().type_url();
  compute::StopInstanceMetadata stop_metadata;
  ASSERT_TRUE(stopped->metadata().UnpackTo(&stop_metadata));
  EXPECT_EQ(stop_metadata.instance_id(), "instance-1");

  compute::StartInstanceRequest start;
  start.set_instance_id("instance-1");
  auto started = Client().Start(ctx_, start);
  ASSERT_TRUE(started.ok()) << fendral::errors::TextOf(started.error());
  compute::Instance instance;
  ASSERT_TRUE(started->response().UnpackTo(&instance)) << started->response().type_url();
  // The start request carried only the id, so the name can only have come from the stored
  // instance.
  EXPECT_EQ(instance.name(), "vm-1");
  compute::StartInstanceMetadata start_metadata;
  // Fails if Start answers with another method's metadata type, even one with the same instance_id
  // field.
  ASSERT_TRUE(started->metadata().UnpackTo(&start_metadata));
  EXPECT_EQ(start_metadata.instance_id(), "instance-1");
}

}  // namespace
