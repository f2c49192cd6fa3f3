// The instance group schemas: every name registered, the wire numbers and
// method options that callers rely on, the rules used here first, the log
// masks of template metadata and YAML texts, and calls through the client.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace ig = zarvok::cloud::compute::v1::instancegroup;

const std::string kPkg = "zarvok.cloud.compute.v1.instancegroup.";
const std::string kResourceFile = "zarvok/cloud/compute/v1/instancegroup/instance_group.proto";
const std::string kServiceFile = "zarvok/cloud/compute/v1/instancegroup/instance_group_service.proto";

// Messages, enums and pattern rules of a file, nested ones and map entries
// included.
struct Counts {
  int messages = 0;
  int enums = 0;
  int patterns = 0;
};

void Count(const google::protobuf::Descriptor* d, Counts& c) {
  ++c.messages;
  c.enums += d->enum_type_count();
  for (int i = 0; i < d->field_count(); ++i) {
    const auto& o = d->field(i)->options();
    c.patterns += !o.GetExtension(zarvok::cloud::pattern).empty();
    c.patterns += !o.GetExtension(zarvok::cloud::map_key).pattern().empty();
  }
  for (int i = 0; i < d->nested_type_count(); ++i) Count(d->nested_type(i), c);
}

TEST(InstanceGroupSchemas, EveryNameIsRegistered) {
  // Looked up by name before any generated class is touched: the index alone
  // must register the files.
  const auto* resource = reg::FindFileByName(kResourceFile);
  const auto* service_file = reg::FindFileByName(kServiceFile);
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(service_file, nullptr);
  for (const auto& [file, messages, enums, patterns] :
       {std::tuple{resource, 49, 14, 13}, std::tuple{service_file, 35, 1, 6}}) {
    Counts c{.enums = file->enum_type_count()};
    for (int i = 0; i < file->message_type_count(); ++i) Count(file->message_type(i), c);
    EXPECT_EQ(c.messages, messages) << file->name();
    EXPECT_EQ(c.enums, enums) << file->name();
    EXPECT_EQ(c.patterns, patterns) << file->name();
  }
  EXPECT_EQ(resource->message_type_count(), 33);
  EXPECT_EQ(service_file->message_type_count(), 33);

  for (const char* n :
       {"InstanceGroup", "ApplicationLoadBalancerState", "Variable", "LoadBalancerState", "ManagedInstancesState",
        "ManagedInstancesState.Statuses", "ScalePolicy", "ScalePolicy.AutoScale", "ScalePolicy.CpuUtilizationRule",
        "ScalePolicy.CustomRule", "ScalePolicy.FixedScale", "DeployPolicy", "AllocationPolicy",
        "AllocationPolicy.Zone", "InstanceTemplate", "AttachedFilesystemSpec", "PlacementPolicy",
        "PlacementPolicy.HostAffinityRule", "ResourcesSpec", "AttachedDiskSpec", "AttachedDiskSpec.DiskSpec",
        "NetworkInterfaceSpec", "PrimaryAddressSpec", "OneToOneNatSpec", "DnsRecordSpec", "SchedulingPolicy",
        "NetworkSettings", "LoadBalancerSpec", "TargetGroupSpec", "ApplicationLoadBalancerSpec",
        "ApplicationTargetGroupSpec", "HealthChecksSpec", "HealthCheckSpec", "HealthCheckSpec.TcpOptions",
        "HealthCheckSpec.HttpOptions", "ManagedInstance", "NetworkInterface", "PrimaryAddress", "OneToOneNat",
        "DnsRecord", "LogRecord", "AutoHealingPolicy", "MetadataOptions", "ResumeInstanceGroupProcessesRequest",
        "ResumeInstanceGroupProcessMetadata", "PauseInstanceGroupProcessesRequest",
        "PauseInstanceGroupProcessMetadata", "GetInstanceGroupRequest", "CreateInstanceGroupRequest",
        "CreateInstanceGroupFromYamlRequest", "CreateInstanceGroupMetadata", "UpdateInstanceGroupRequest",
        "UpdateInstanceGroupFromYamlRequest", "UpdateInstanceGroupMetadata", "StartInstanceGroupRequest",
        "StartInstanceGroupMetadata", "StopInstanceGroupRequest", "StopInstanceGroupMetadata",
        "RollingRestartRequest", "RollingRestartMetadata", "RollingRecreateRequest", "RollingRecreateMetadata",
        "DeleteInstanceGroupRequest", "DeleteInstanceGroupMetadata", "DeleteInstancesMetadata",
        "StopInstancesMetadata", "ListInstanceGroupsRequest", "ListInstanceGroupsResponse",
        "ListInstanceGroupInstancesRequest", "ListInstanceGroupInstancesResponse", "DeleteInstancesRequest",
        "StopInstancesRequest", "ListInstanceGroupOperationsRequest", "ListInstanceGroupOperationsResponse",
        "ListInstanceGroupLogRecordsRequest", "ListInstanceGroupLogRecordsResponse"}) {
    EXPECT_NE(reg::FindMessageTypeByName(kPkg + n), nullptr) << n;
    EXPECT_NE(reg::Prototype(kPkg + n), nullptr) << n;
  }
  for (const char* n :
       {"IpVersion", "MetadataOption", "InstanceGroup.Status", "ScalePolicy.AutoScale.AutoScaleType",
        "ScalePolicy.CustomRule.RuleType", "ScalePolicy.CustomRule.MetricType", "DeployPolicy.Strategy",
        "DeployPolicy.MinimalAction", "AttachedFilesystemSpec.Mode", "PlacementPolicy.HostAffinityRule.Operator",
        "AttachedDiskSpec.Mode", "NetworkSettings.Type", "ManagedInstance.Status",
        "AutoHealingPolicy.AutoHealingAction", "InstanceGroupView"}) {
    EXPECT_NE(reg::FindEnumTypeByName(kPkg + n), nullptr) << n;
  }
  const auto* s = reg::FindServiceByName(kPkg + "InstanceGroupService");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->method_count(), 21);
}

TEST(InstanceGroupSchemas, WireNumbersAndMethodOptions) {
  auto number = [](const google::protobuf::Descriptor* d, const char* field) {
    const auto* f = d->FindFieldByName(field);
    return f == nullptr ? -1 : f->number();
  };
  // Gaps stay gaps; fields keep the numbers the service sends.
  EXPECT_EQ(ig::InstanceGroup::descriptor()->FindFieldByNumber(13), nullptr);
  EXPECT_EQ(number(ig::InstanceGroup::descriptor(), "load_balancer_spec"), 14);
  EXPECT_EQ(number(ig::LoadBalancerSpec::descriptor(), "ignore_health_checks"), 4);
  EXPECT_EQ(number(ig::ApplicationLoadBalancerSpec::descriptor(), "ignore_health_checks"), 3);
  EXPECT_EQ(number(ig::DeployPolicy::descriptor(), "minimal_action"), 14);
  EXPECT_EQ(number(ig::AttachedDiskSpec::descriptor(), "name"), 7);
  EXPECT_EQ(number(ig::ManagedInstance::descriptor(), "instance_tag"), 14);
  EXPECT_EQ(number(ig::CreateInstanceGroupRequest::descriptor(), "name"), 3);
  EXPECT_EQ(number(ig::UpdateInstanceGroupRequest::descriptor(), "load_balancer_spec"), 14);
  EXPECT_EQ(ig::UpdateInstanceGroupRequest::descriptor()->FindFieldByNumber(10), nullptr);
  const auto* status = ig::ManagedInstance::Status_descriptor();
  EXPECT_EQ(status->value_count(), 16);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(status->FindValueByNumber(n), nullptr) << n;
  // Checks run in declaration order: a custom rule's labels before its target.
  const auto* rule = ig::ScalePolicy::CustomRule::descriptor();
  EXPECT_EQ(rule->field(3)->name(), "labels");
  EXPECT_EQ(rule->field(4)->name(), "target");
  EXPECT_EQ(ig::ScalePolicy::descriptor()->FindFieldByName("test_auto_scale")->message_type(),
            ig::ScalePolicy::AutoScale::descriptor());

  auto method = [](const std::string& name) {
    const auto* m = reg::FindMethodByName("/" + kPkg + "InstanceGroupService/" + name);
    EXPECT_NE(m, nullptr) << name;
    return m;
  };
  auto op = [&](const std::string& name) { return method(name)->options().GetExtension(zarvok::cloud::api::operation); };
  EXPECT_EQ(op("Delete").response(), "google.protobuf.Empty");
  EXPECT_EQ(op("StopInstances").response(), "InstanceGroup");
  EXPECT_EQ(op("SetAccessBindings").metadata(), "access.SetAccessBindingsMetadata");
  EXPECT_EQ(op("UpdateAccessBindings").response(), "google.protobuf.Empty");
  EXPECT_EQ(op("ResumeProcesses").metadata(), "ResumeInstanceGroupProcessMetadata");
  EXPECT_FALSE(method("DeleteInstances")->options().HasExtension(google::api::http));
  EXPECT_EQ(method("ListLogRecords")->options().GetExtension(google::api::http).get(),
            "/compute/v1/instanceGroups/{instance_group_id}:logs");
  const auto& stop = method("Stop")->options().GetExtension(google::api::http);
  EXPECT_EQ(stop.post(), "/compute/v1/instanceGroups/{instance_group_id}:stop");
  EXPECT_EQ(stop.body(), "");
  EXPECT_EQ(method("UpdateFromYaml")->options().GetExtension(google::api::http).body(), "*");
}

using oru::testing::MakeMessage;
using oru::testing::RuleCase;

google::protobuf::Duration Seconds(int64_t s, int32_t nanos = 0) {
  google::protobuf::Duration d;
  d.set_seconds(s);
  d.set_nanos(nanos);
  return d;
}

// A template that passes every rule, for cases that break one thing.
ig::InstanceTemplate ValidTemplate() {
  ig::InstanceTemplate t;
  t.set_platform_id("platform-1");
  t.mutable_resources_spec()->set_cores(2);
  auto* boot = t.mutable_boot_disk_spec();
  boot->set_mode(ig::AttachedDiskSpec::READ_WRITE);
  boot->mutable_disk_spec()->set_type_id("type-1");
  boot->mutable_disk_spec()->set_size(4194304);
  t.add_network_interface_specs();
  return t;
}

const std::string kOneOf = "One of the options must be selected";

TEST(InstanceGroupSchemas, TemplateRules) {
  const std::string kCores =
      "resources_spec.cores: Value must be one of {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, "
      "36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80}";
  const std::vector<RuleCase> cases = {
      {"a full template passes", [] { return std::make_unique<ig::InstanceTemplate>(ValidTemplate()); }, {}},
      {"nothing set: the required parts, and nothing below them",
       [] { return std::make_unique<ig::InstanceTemplate>(); },
       {"platform_id: Field is required", "resources_spec: Field is required", "boot_disk_spec: Field is required",
        "network_interface_specs: Number of elements must be equal to 1"}},
      {"38 cores fail, 80 pass; memory bound; fraction and gpus lists",
       [] {
         auto t = ValidTemplate();
         t.mutable_resources_spec()->set_cores(38);
         t.mutable_resources_spec()->set_memory(824633720833);
         t.mutable_resources_spec()->set_core_fraction(10);
         t.mutable_resources_spec()->set_gpus(-1);
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"resources_spec.memory: Value must be less than or equal to 824633720832", kCores,
        "resources_spec.core_fraction: Value must be one of {0, 5, 20, 50, 100}",
        "resources_spec.gpus: Value must be one of {0, 1, 2, 4}"}},
      {"disk size at the large bound passes, one more fails; a 51-character image id",
       [] {
         auto t = ValidTemplate();
         t.mutable_boot_disk_spec()->mutable_disk_spec()->set_size(28587302322176);
         auto* second = t.add_secondary_disk_specs();
         second->set_mode(ig::AttachedDiskSpec::READ_ONLY);
         second->mutable_disk_spec()->set_type_id("type-1");
         second->mutable_disk_spec()->set_size(28587302322177);
         second->mutable_disk_spec()->set_image_id(std::string(51, 'i'));
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"secondary_disk_specs[0].disk_spec.size: Value must be in the range of 4194304 to 28587302322176",
        "secondary_disk_specs[0].disk_spec.image_id: Length must be less than or equal to 50"}},
      {"disk mode 0 is required, 3 and -1 are not declared; device names",
       [] {
         auto t = ValidTemplate();
         t.mutable_boot_disk_spec()->set_mode(ig::AttachedDiskSpec::MODE_UNSPECIFIED);
         t.mutable_boot_disk_spec()->set_device_name("a" + std::string(19, '-'));
         for (int mode : {3, -1}) {
           auto* d = t.add_secondary_disk_specs();
           d->set_mode(static_cast<ig::AttachedDiskSpec::Mode>(mode));
           d->mutable_disk_spec()->set_type_id("type-1");
           d->mutable_disk_spec()->set_size(4194304);
           d->set_device_name(mode == 3 ? "1vdb" : std::string(21, 'v'));
         }
         t.add_filesystem_specs()->set_device_name("vdb");
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"boot_disk_spec.mode: Field is required", "secondary_disk_specs[0].mode: Invalid enum value",
        "secondary_disk_specs[0].device_name: Field does not match the pattern /|[a-z][-_0-9a-z]{0,19}/",
        "secondary_disk_specs[1].mode: Invalid enum value",
        "secondary_disk_specs[1].device_name: Field does not match the pattern /|[a-z][-_0-9a-z]{0,19}/"}},
      {"two interfaces: the size, and both still checked down to their DNS records",
       [] {
         auto t = ValidTemplate();
         t.mutable_network_interface_specs(0)
             ->mutable_primary_v4_address_spec()
             ->mutable_one_to_one_nat_spec()
             ->add_dns_record_specs()
             ->set_ttl(86401);
         t.add_network_interface_specs()->mutable_primary_v6_address_spec()->add_dns_record_specs()->set_fqdn("h.");
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"network_interface_specs: Number of elements must be equal to 1",
        "network_interface_specs[0].primary_v4_address_spec.one_to_one_nat_spec.dns_record_specs[0].fqdn: "
        "Field is required",
        "network_interface_specs[0].primary_v4_address_spec.one_to_one_nat_spec.dns_record_specs[0].ttl: "
        "Value must be in the range of 0 to 86400"}},
      {"metadata key with a dot at the entry, a long value at the map; label key with an at sign passes",
       [] {
         auto t = ValidTemplate();
         (*t.mutable_metadata())["user.data"] = std::string(262145, 'k');
         (*t.mutable_labels())["team@x"] = std::string(129, 'v');
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"labels: Length must be less than or equal to 128",
        "metadata[user.data]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "metadata: Length must be less than or equal to 262144"}},
      {"a mask naming only metadata skips the rest",
       [] {
         ig::InstanceTemplate t;
         t.mutable_resources_spec()->set_cores(3);
         (*t.mutable_metadata())["Key"] = "v";
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"metadata[Key]: Field does not match the pattern /[a-z][-_0-9a-z]*/"},
       {"metadata"}},
      {"a mask naming resources_spec.memory skips cores",
       [] {
         ig::InstanceTemplate t;
         t.mutable_resources_spec()->set_cores(3);
         t.mutable_resources_spec()->set_memory(824633720833);
         return std::make_unique<ig::InstanceTemplate>(t);
       },
       {"resources_spec.memory: Value must be less than or equal to 824633720832"},
       {"resources_spec.memory"}},
  };
  oru::testing::RunRuleCases(cases);
}

TEST(InstanceGroupSchemas, PolicyAndHealthCheckRules) {
  const std::vector<RuleCase> cases = {
      {"no scale type", [] { return std::make_unique<ig::ScalePolicy>(); }, {"scale_type: " + kOneOf}},
      {"fixed size 0 reports at the member's own path",
       [] { return MakeMessage<ig::ScalePolicy>([](auto& p) { p.mutable_fixed_scale(); }); },
       {"fixed_scale.size: Value must be in the range of 1 to 100"}},
      {"the set member outside the mask",
       [] { return MakeMessage<ig::ScalePolicy>([](auto& p) { p.mutable_fixed_scale()->set_size(1); }); },
       {"scale_type: " + kOneOf},
       {"auto_scale"}},
      {"a mask naming neither member skips the oneof",
       [] { return std::make_unique<ig::ScalePolicy>(); }, {}, {"test_auto_scale"}},
      {"auto scale: whole seconds, initial size, custom rules",
       [] {
         return MakeMessage<ig::ScalePolicy>([](auto& p) {
           auto* a = p.mutable_auto_scale();
           *a->mutable_measurement_duration() = Seconds(600, 900000000);
           *a->mutable_warmup_duration() = Seconds(-5);
           *a->mutable_stabilization_duration() = Seconds(59, 900000000);
           a->set_initial_size(1);
           a->mutable_cpu_utilization_rule()->set_utilization_target(std::nan(""));
           auto* r = a->add_custom_rules();
           r->set_rule_type(static_cast<ig::ScalePolicy::CustomRule::RuleType>(3));
           r->set_metric_type(ig::ScalePolicy::CustomRule::GAUGE);
           r->set_metric_name("requests (per second) [x]");
           (*r->mutable_labels())["1zone"] = "";
           r->set_target(0);
           p.mutable_test_auto_scale()->set_initial_size(0);
         });
       },
       {"test_auto_scale.initial_size: Value must be greater than or equal to 1",
        "auto_scale.stabilization_duration: Value must be in the range of 60s to 1800s",
        "auto_scale.custom_rules[0].rule_type: Invalid enum value",
        "auto_scale.custom_rules[0].labels[1zone]: Field does not match the pattern /^[a-zA-Z][0-9a-zA-Z_]{0,31}$/",
        "auto_scale.custom_rules[0].labels: Field does not match the pattern "
        "/[a-zA-Z0-9./@_][ 0-9a-zA-Z./@_,:;()\\[\\]<>-]{0,198}/",
        "auto_scale.custom_rules[0].target: Value must be greater than 0"}},
      {"a target that is not a number is not greater than 0",
       [] {
         return MakeMessage<ig::ScalePolicy::CustomRule>([](auto& r) {
           r.set_rule_type(ig::ScalePolicy::CustomRule::UTILIZATION);
           r.set_metric_type(ig::ScalePolicy::CustomRule::COUNTER);
           r.set_metric_name("requests");
           r.set_target(std::numeric_limits<double>::quiet_NaN());
         });
       },
       {"target: Value must be greater than 0"}},
      {"an empty metric name fails both its rules",
       [] {
         return MakeMessage<ig::ScalePolicy::CustomRule>([](auto& r) {
           r.set_rule_type(ig::ScalePolicy::CustomRule::UTILIZATION);
           r.set_metric_type(ig::ScalePolicy::CustomRule::COUNTER);
           r.set_target(0.001);
         });
       },
       {"metric_name: Field is required",
        "metric_name: Field does not match the pattern /[a-zA-Z0-9./@_][ 0-9a-zA-Z./@_,:;()\\[\\]<>-]{0,198}/"}},
      {"deploy limits and startup duration",
       [] {
         return MakeMessage<ig::DeployPolicy>([](auto& p) {
           p.set_max_unavailable(-1);
           p.set_max_expansion(101);
           *p.mutable_startup_duration() = Seconds(3601);
         });
       },
       {"max_unavailable: Value must be in the range of 0 to 100",
        "max_expansion: Value must be in the range of 0 to 100",
        "startup_duration: Value must be in the range of 0s to 3600s"}},
      {"tag lengths first, then one uniqueness violation",
       [] {
         return MakeMessage<ig::AllocationPolicy>([](auto& p) {
           auto* z = p.add_zones();
           for (const char* tag : {"ab", "abc", "abc", "abc"}) z->add_instance_tags_pool(tag);
           p.add_zones();
         });
       },
       {"zones[0].zone_id: Field is required",
        "zones[0].instance_tags_pool[0]: Length must be in the range of 3 to 50",
        "zones[0].instance_tags_pool: Elements must be unique", "zones[1].zone_id: Field is required"}},
      {"variable key: empty fails the length only, a space the pattern only",
       [] {
         return MakeMessage<ig::CreateInstanceGroupRequest>([](auto& r) {
           r.set_folder_id("folder-1");
           *r.mutable_instance_template() = ValidTemplate();
           r.mutable_scale_policy()->mutable_fixed_scale()->set_size(1);
           r.mutable_deploy_policy();
           r.mutable_allocation_policy()->add_zones()->set_zone_id("zone-1");
           r.add_variables();
           r.add_variables()->set_key("a b");
         });
       },
       {"variables[0].key: Length must be in the range of 1 to 128",
        "variables[1].key: Field does not match the pattern /[a-zA-Z0-9._-]*/"}},
      {"a probe with a zero interval and no options, inside a group",
       [] {
         return MakeMessage<ig::InstanceGroup>([](auto& g) {
           auto* hc = g.mutable_health_checks_spec();
           *hc->add_health_check_specs()->mutable_interval() = Seconds(0);
           *hc->mutable_max_checking_health_duration() = Seconds(0, 999000000);
           g.mutable_application_load_balancer_spec();
           *g.mutable_load_balancer_spec()->mutable_max_opening_traffic_duration() = Seconds(3600);
         });
       },
       {"health_checks_spec.health_check_specs[0].interval: Value must be in the range of 1s to 300s",
        "health_checks_spec.health_check_specs[0].health_check_options: " + kOneOf,
        "health_checks_spec.max_checking_health_duration: Value must be greater than or equal to 1s",
        "application_load_balancer_spec.target_group_spec: Field is required"}},
      {"probe thresholds and ports",
       [] {
         return MakeMessage<ig::HealthCheckSpec>([](auto& p) {
           p.set_unhealthy_threshold(1);
           p.set_healthy_threshold(10);
           *p.mutable_timeout() = Seconds(61);
           p.mutable_http_options()->set_port(65536);
         });
       },
       {"timeout: Value must be in the range of 1s to 60s",
        "unhealthy_threshold: Value must be one of {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}",
        "http_options.port: Value must be in the range of 1 to 65535"}},
      {"a status without a name and a bad DNS record below a managed instance",
       [] {
         return MakeMessage<ig::ListInstanceGroupInstancesResponse>([](auto& r) {
           auto* i = r.add_instances();
           i->set_status(static_cast<ig::ManagedInstance::Status>(7));
           i->add_network_interfaces()->mutable_primary_v4_address()->mutable_one_to_one_nat()->add_dns_records();
         });
       },
       {"instances[0].network_interfaces[0].primary_v4_address.one_to_one_nat.dns_records[0].fqdn: "
        "Field is required"}},
  };
  oru::testing::RunRuleCases(cases);
}

TEST(InstanceGroupSchemas, RequestRules) {
  const std::vector<RuleCase> cases = {
      {"create with nothing set",
       [] { return std::make_unique<ig::CreateInstanceGroupRequest>(); },
       {"folder_id: Field is required", "instance_template: Field is required", "scale_policy: Field is required",
        "deploy_policy: Field is required", "allocation_policy: Field is required"}},
      {"update under a mask naming only the name",
       [] { return MakeMessage<ig::UpdateInstanceGroupRequest>([](auto& r) { r.set_instance_group_id("ig-1"); }); },
       {},
       {"name"}},
      {"group name with a trailing hyphen; label key and value",
       [] {
         return MakeMessage<ig::UpdateInstanceGroupRequest>([](auto& r) {
           r.set_instance_group_id(std::string(51, 'i'));
           r.set_name("ig-");
           (*r.mutable_labels())[""] = "Prod";
         });
       },
       {"instance_group_id: Length must be less than or equal to 50",
        "name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/",
        "labels: Length must be in the range of 1 to 63",
        "labels: Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/",
        "labels: Field does not match the pattern /[-_./\\@0-9a-z]*/", "instance_template: Field is required",
        "scale_policy: Field is required", "deploy_policy: Field is required",
        "allocation_policy: Field is required"}},
      {"YAML: empty is required only",
       [] { return MakeMessage<ig::UpdateInstanceGroupFromYamlRequest>([](auto& r) { r.set_instance_group_id("ig-1"); }); },
       {"instance_group_yaml: Field is required"}},
      {"YAML: one character over the limit",
       [] {
         return MakeMessage<ig::CreateInstanceGroupFromYamlRequest>([](auto& r) {
           r.set_folder_id("folder-1");
           r.set_instance_group_yaml(std::string(1048577, 'y'));
         });
       },
       {"instance_group_yaml: Length must be less than or equal to 1048576"}},
      {"delete instances: no ids", [] {
         return MakeMessage<ig::DeleteInstancesRequest>([](auto& r) { r.set_instance_group_id("ig-1"); });
       },
       {"managed_instance_ids: Number of elements must be greater than or equal to 1"}},
      {"stop instances: a long second id at its element; repeats and empties pass",
       [] {
         return MakeMessage<ig::StopInstancesRequest>([](auto& r) {
           r.set_instance_group_id("ig-1");
           r.add_managed_instance_ids("");
           r.add_managed_instance_ids(std::string(51, 'm'));
           r.add_managed_instance_ids("");
         });
       },
       {"managed_instance_ids[1]: Length must be less than or equal to 50"}},
      {"page size -1 passes the groups list and fails the operations list",
       [] {
         return MakeMessage<ig::ListInstanceGroupsRequest>([](auto& r) {
           r.set_folder_id("folder-1");
           r.set_page_size(-1);
         });
       },
       {}},
      {"operations list",
       [] {
         return MakeMessage<ig::ListInstanceGroupOperationsRequest>([](auto& r) {
           r.set_instance_group_id("ig-1");
           r.set_page_size(-1);
           r.set_filter(std::string(1001, 'f'));
         });
       },
       {"page_size: Value must be in the range of 0 to 1000", "filter: Length must be less than or equal to 1000"}},
      {"log records: an id of any length",
       [] {
         return MakeMessage<ig::ListInstanceGroupLogRecordsRequest>([](auto& r) {
           r.set_instance_group_id(std::string(60, 'i'));
           r.set_page_size(1001);
         });
       },
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"pausing takes an empty id",
       [] { return std::make_unique<ig::PauseInstanceGroupProcessesRequest>(); }, {}},
  };
  oru::testing::RunRuleCases(cases);
}

const std::string kHidden = "*** hidden ***";
// Sixteen two-byte letters: 32 bytes of text.
const std::string kWide32 = [] {
  std::string s;
  for (int i = 0; i < 16; ++i) s += "\xD0\x96";
  return s;
}();

// Template metadata at the edges of the CRC form, and what must stay.
void FillMetadata(ig::InstanceTemplate& t) {
  auto& md = *t.mutable_metadata();
  md["empty"] = "";
  md["short"] = "hello";
  md["wide-31"] = kWide32.substr(0, 30) + "a";
  md["wide-32"] = kWide32;
  md["wide-33"] = kWide32 + "a";
  (*t.mutable_labels())["env"] = "prod";
}

void ExpectMaskedMetadata(const ig::InstanceTemplate& t, const std::string& what) {
  const auto& md = t.metadata();
  EXPECT_EQ(md.at("empty"), "") << what;
  EXPECT_EQ(md.at("short"), kHidden) << what;
  EXPECT_EQ(md.at("wide-31"), kHidden) << what;
  EXPECT_EQ(md.at("wide-32"), "*** Hidden. (CRC-32c: 14F0DB4E) ***") << what;
  EXPECT_EQ(md.at("wide-33"), "*** Hidden. (CRC-32c: 2CC71170) ***") << what;
  EXPECT_EQ(t.labels().at("env"), "prod") << what;
}

TEST(InstanceGroupSchemas, TemplateMetadataIsMaskedWhereverItTravels) {
  ig::CreateInstanceGroupRequest create;
  FillMetadata(*create.mutable_instance_template());
  (*create.mutable_labels())["team"] = "a";
  auto masked = pkg::logutil::HideSensitiveValues(&create);
  const auto& mc = static_cast<const ig::CreateInstanceGroupRequest&>(*masked);
  ExpectMaskedMetadata(mc.instance_template(), "create");
  EXPECT_EQ(mc.labels().at("team"), "a");
  EXPECT_EQ(create.instance_template().metadata().at("short"), "hello");  // the sent request stays

  ig::UpdateInstanceGroupRequest update;
  FillMetadata(*update.mutable_instance_template());
  ASSERT_TRUE(pkg::logutil::HideSensitive(&update));
  ExpectMaskedMetadata(update.instance_template(), "update");

  ig::ListInstanceGroupsResponse list;
  list.add_instance_groups();
  auto* group = list.add_instance_groups();
  FillMetadata(*group->mutable_instance_template());
  group->add_variables()->set_value("plain");
  ASSERT_TRUE(pkg::logutil::HideSensitive(&list));
  ExpectMaskedMetadata(list.instance_groups(1).instance_template(), "list");
  EXPECT_EQ(list.instance_groups(1).variables(0).value(), "plain");
  EXPECT_FALSE(list.instance_groups(0).has_instance_template());

  ig::ListInstanceGroupOperationsResponse ops;
  ig::InstanceGroup done;
  FillMetadata(*done.mutable_instance_template());
  ops.add_operations()->mutable_response()->PackFrom(done);
  ASSERT_TRUE(pkg::logutil::HideSensitive(&ops));
  ig::InstanceGroup unpacked;
  ASSERT_TRUE(ops.operations(0).response().UnpackTo(&unpacked));
  ExpectMaskedMetadata(unpacked.instance_template(), "operation");
}

TEST(InstanceGroupSchemas, YamlTextsAreMasked) {
  const std::string yaml = "name: ig-1\ninstance_template:\n  metadata:\n    user-data: secret\n";
  ig::CreateInstanceGroupFromYamlRequest create;
  create.set_folder_id("folder-1");
  create.set_instance_group_yaml(yaml);
  auto masked = pkg::logutil::HideSensitiveValues(&create);
  const auto& mc = static_cast<const ig::CreateInstanceGroupFromYamlRequest&>(*masked);
  EXPECT_EQ(mc.instance_group_yaml(), "*** Hidden. (CRC-32c: 5F2A64FB) ***");
  EXPECT_EQ(mc.folder_id(), "folder-1");
  EXPECT_EQ(create.instance_group_yaml(), yaml);

  ig::UpdateInstanceGroupFromYamlRequest update;
  update.set_instance_group_id("ig-1");
  update.set_instance_group_yaml("name: ig-2\n");
  ASSERT_TRUE(pkg::logutil::HideSensitive(&update));
  EXPECT_EQ(update.instance_group_yaml(), kHidden);
  EXPECT_EQ(update.instance_group_id(), "ig-1");
}

// Wire bytes of a length-delimited field.
std::string Field(int number, const std::string& value) {
  std::string out(1, static_cast<char>(number << 3 | 2));
  size_t n = value.size();
  while (n >= 0x80) {
    out += static_cast<char>(n & 0x7F | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
  return out + value;
}

TEST(InstanceGroupSchemas, OperationMasksAGroupInAFreshProcess) {
  // The group is packed as bytes, so nothing but the masker's lookup by type
  // name can register its schema.
  const std::string entry = Field(1, "user-data") + Field(2, kWide32);
  const std::string group = Field(1, "ig-1") + Field(7, Field(5, entry));
  zarvok::cloud::operation::Operation op;
  op.mutable_response()->set_type_url("type.googleapis.com/" + kPkg + "InstanceGroup");
  op.mutable_response()->set_value(group);
  auto masked = pkg::logutil::HideSensitiveValues(&op);
  ig::InstanceGroup got;
  ASSERT_TRUE(static_cast<const zarvok::cloud::operation::Operation&>(*masked).response().UnpackTo(&got));
  EXPECT_EQ(got.id(), "ig-1");
  EXPECT_EQ(got.instance_template().metadata().at("user-data"), "*** Hidden. (CRC-32c: 14F0DB4E) ***");
}

class InstanceGroupClientTest : public oru::testing::CloudClientsTest {
 protected:
  ig::InstanceGroupServiceClient Client() {
    static_assert(ig::InstanceGroupServiceClient::kServiceId == std::string_view("compute"));
    return sdk_->ServiceClient<ig::InstanceGroupServiceClient>();
  }
};

TEST_F(InstanceGroupClientTest, GroupsReachTheCloud) {
  ig::CreateInstanceGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("ig-one");
  (*create.mutable_instance_template()->mutable_metadata())["user-data"] = "#cloud-config";
  auto op = Client().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  ig::InstanceGroup created;
  ASSERT_TRUE(op->response().UnpackTo(&created));
  EXPECT_EQ(created.name(), "ig-one");
  // The cloud receives the metadata in clear; only the log copy is masked.
  EXPECT_EQ(oru::testing::SentRequest<ig::CreateInstanceGroupRequest>(
                *cloud_, "/" + kPkg + "InstanceGroupService/Create")
                .instance_template()
                .metadata()
                .at("user-data"),
            "#cloud-config");

  ig::GetInstanceGroupRequest get;
  get.set_instance_group_id(created.id());
  get.set_view(ig::FULL);
  auto got = Client().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->instance_template().metadata().at("user-data"), "#cloud-config");

  ig::ListInstanceGroupsRequest list;
  list.set_folder_id("folder-1");
  auto all = Client().InstanceGroupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].id(), created.id());

  ig::DeleteInstanceGroupRequest del;
  del.set_instance_group_id(created.id());
  auto deleted = Client().Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  EXPECT_TRUE(deleted->done());
}

}  // namespace
