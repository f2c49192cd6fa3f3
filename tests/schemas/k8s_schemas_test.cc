// The managed Kubernetes schemas: every file, message, enumeration and
// service found by its name on first use, with declaration orders, imports,
// number gaps, oneofs and operation types; the rules where this package
// differs from the common ones; the masks of the CA certificate and of node
// metadata; and every service through its generated client against the
// test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/kubernetes_handlers.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/k8s/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/k8s/v1/node_group_service.oru.pb.h"
#include "zarvok/cloud/k8s/v1/version_service.oru.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace k8s = zarvok::cloud::k8s::v1;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::RuleCase;
using oru::testing::Unpacked;

// The trailing slash is part of the value, because the paths below are made by plain
// concatenation: kDir + "node.proto" is "zarvok/cloud/k8s/v1/node.proto".
const std::string kDir = "zarvok/cloud/k8s/v1/";

// The expected shape of the package, shared by the sweep, the oneof count, the list of
// long-running methods and the list of masked messages. A row holds the path, the package, the
// imports, the messages, the enumerations and the services. Nested types are written with a dot
// after their parent, and a map field adds its own entry message, such as Cluster.LabelsEntry,
// which counts as a message. The totals at the end are written by hand, so a type added to a row
// needs its total raised too: the rows hold 5+2+14+22+10+30+18+3 = 104 messages and 5+6+1 = 12
// enumerations.
oru::testing::SchemaFamily Family() {
  // Two pairs here are easy to mix up. "mask" is the well-known field mask file that the two
  // larger service files import, while "masks" is the option file imported by cluster.proto and
  // node.proto. "op_option" lies under api/ and "op" under operation/, and both service files with
  // long-running methods import the two of them.
  const std::string ts = "google/protobuf/timestamp.proto", rules = "zarvok/cloud/validation.proto",
                    http = "google/api/annotations.proto", mask = "google/protobuf/field_mask.proto",
                    op_option = "zarvok/cloud/api/operation.proto", op = "zarvok/cloud/operation/operation.proto",
                    masks = "oru/options.proto";
  // One package for the eight files; it is also the prefix that the enumeration and method lookups
  // below put before a short name.
  const std::string package = "zarvok.cloud.k8s.v1";
  return {
      .files =
          {
              {kDir + "maintenance.proto",
               package,
               {"google/type/dayofweek.proto", "google/type/timeofday.proto", "google/protobuf/duration.proto", rules},
               {"MaintenanceWindow", "AnytimeMaintenanceWindow", "DailyMaintenanceWindow",
                "DaysOfWeekMaintenanceWindow", "WeeklyMaintenanceWindow"},
               {},
               {}},
              {kDir + "version.proto", package, {rules}, {"VersionInfo", "UpdateVersionSpec"}, {}, {}},
              // The two files with masks also import the program's own option file.
              {kDir + "cluster.proto",
               package,
               {ts, kDir + "maintenance.proto", kDir + "version.proto", rules, masks},
               {"Cluster", "Master", "MasterAuth", "ZonalMaster", "RegionalMaster", "Location", "MasterEndpoints",
                "IPAllocationPolicy", "MasterMaintenancePolicy", "MasterLogging", "NetworkPolicy", "KMSProvider",
                "Cilium", "Cluster.LabelsEntry"},
               {"ReleaseChannel", "Cluster.Status", "Cluster.Health", "NetworkPolicy.Provider", "Cilium.RoutingMode"},
               {}},
              {kDir + "node.proto",
               package,
               {ts, rules, masks},
               {"Node", "Condition", "Taint", "AttachedVolume", "NodeTemplate", "GpuSettings", "NetworkInterfaceSpec",
                "NodeAddressSpec", "DnsRecordSpec", "OneToOneNatSpec", "ResourcesSpec", "DiskSpec", "SchedulingPolicy",
                "PlacementPolicy", "Node.KubernetesStatus", "Node.CloudStatus", "Node.Spec", "NodeTemplate.LabelsEntry",
                "NodeTemplate.MetadataEntry", "NodeTemplate.NetworkSettings", "NodeTemplate.ContainerRuntimeSettings",
                "NodeTemplate.ContainerNetworkSettings"},
               {"IpVersion", "Node.Status", "Taint.Effect", "NodeTemplate.NetworkSettings.Type",
                "NodeTemplate.ContainerRuntimeSettings.Type", "GpuSettings.GpuEnvironment"},
               {}},
              {kDir + "node_group.proto",
               package,
               {ts, kDir + "maintenance.proto", kDir + "node.proto", kDir + "version.proto", rules},
               {"NodeGroup", "ScalePolicy", "NodeGroupAllocationPolicy", "NodeGroupLocation",
                "NodeGroupMaintenancePolicy", "DeployPolicy", "NodeGroup.LabelsEntry", "NodeGroup.NodeLabelsEntry",
                "ScalePolicy.FixedScale", "ScalePolicy.AutoScale"},
               {"NodeGroup.Status"},
               {}},
              {kDir + "cluster_service.proto",
               package,
               {http, mask, op_option, kDir + "cluster.proto", kDir + "node_group.proto", kDir + "node.proto",
                kDir + "version.proto", op, rules},
               {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "DeleteClusterRequest",
                "DeleteClusterMetadata", "StopClusterRequest", "StopClusterMetadata", "StartClusterRequest",
                "StartClusterMetadata", "UpdateClusterRequest", "MasterUpdateSpec", "UpdateClusterMetadata",
                "CreateClusterRequest", "CreateClusterMetadata", "AutoUpgradeMasterMetadata",
                "ListClusterOperationsRequest", "ListClusterOperationsResponse", "ListClusterNodeGroupsRequest",
                "ListClusterNodeGroupsResponse", "ListClusterNodesRequest", "ListClusterNodesResponse", "MasterSpec",
                "ZonalMasterSpec", "RegionalMasterSpec", "InternalAddressSpec", "ExternalAddressSpec", "MasterLocation",
                "LocationSpec", "UpdateClusterRequest.LabelsEntry", "CreateClusterRequest.LabelsEntry"},
               {},
               {"ClusterService"}},
              {kDir + "node_group_service.proto",
               package,
               {http, mask, op_option, kDir + "node_group.proto", kDir + "node.proto", kDir + "version.proto", op,
                rules},
               {"GetNodeGroupRequest", "ListNodeGroupsRequest", "ListNodeGroupsResponse", "ListNodeGroupNodesRequest",
                "ListNodeGroupNodesResponse", "DeleteNodeGroupRequest", "DeleteNodeGroupMetadata",
                "UpdateNodeGroupRequest", "UpdateNodeGroupMetadata", "CreateNodeGroupRequest",
                "CreateNodeGroupMetadata", "AutoUpgradeNodeGroupMetadata", "ListNodeGroupOperationsRequest",
                "ListNodeGroupOperationsResponse", "UpdateNodeGroupRequest.LabelsEntry",
                "UpdateNodeGroupRequest.NodeLabelsEntry", "CreateNodeGroupRequest.LabelsEntry",
                "CreateNodeGroupRequest.NodeLabelsEntry"},
               {},
               {"NodeGroupService"}},
              {kDir + "version_service.proto",
               package,
               {http, kDir + "cluster.proto"},
               {"ListVersionsRequest", "ListVersionsResponse", "AvailableVersions"},
               {},
               {"VersionService"}},
          },
      .go_package = "k8s",
      .messages = 104,
      .enums = 12,
      .services = 3,
      .unary_methods = 18,
      .streaming_methods = 0,
  };
}

// The sweep ends its process, so it has to run as a death test: the child exits with 0 and its
// error output is matched against the expected summary.
TEST(K8sSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary again for the child instead of only forking. The
  // child therefore begins with no schema looked up by an earlier test, which is what a check of
  // first use needs. googletest puts the flag back after the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The 119 names are the totals of Family() added up: 104 messages, 12 enumerations and 3
  // services. A type added to the package changes this text as well as the totals.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 8, names: 119, wrong: 0");
}

// The orders and gaps the wire depends on, the oneofs with and without
// exactly_one, the enumeration tables, and the operation types by name.
TEST(K8sSchemas, WireOrdersOneofsEnumerationsAndOperationTypes) {
  // The numbers are listed in the order of declaration, not sorted, so moving a field within its
  // message fails the check even if its number stays. Here 7, 10 and 11 stand between 1 and 2, and
  // the eleven fields use up 1 to 11 without a gap.
  EXPECT_EQ(FieldNumbers(k8s::Master::descriptor()), (std::vector<int>{1, 7, 10, 11, 2, 3, 4, 5, 6, 8, 9}));
  // Numbers 3 and 4 are not in use.
  EXPECT_EQ(FieldNumbers(k8s::IPAllocationPolicy::descriptor()), (std::vector<int>{1, 5, 2, 6, 7}));
  // Fields 13 and 15 are declared first, and 8, 9, 14 and 17 are gaps.
  EXPECT_EQ(FieldNumbers(k8s::NodeTemplate::descriptor()),
            (std::vector<int>{13, 15, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 16, 18}));
  // The numbering starts at 2, as it does in InternalAddressSpec, whose single field is number 2.
  // Renumbering from 1 would change the encoded form.
  EXPECT_EQ(FieldNumbers(k8s::NetworkInterfaceSpec::descriptor()), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(FieldNumbers(k8s::InternalAddressSpec::descriptor()), (std::vector<int>{2}));
  // Field 18 is declared between 10 and 11; together the eighteen fields cover 1 to 18.
  EXPECT_EQ(FieldNumbers(k8s::NodeGroup::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 11, 12, 13, 14, 15, 16, 17}));
  // Number 5 is a gap here, between 4 and 6 at the end of the list.
  EXPECT_EQ(FieldNumbers(k8s::MasterSpec::descriptor()), (std::vector<int>{1, 2, 8, 9, 10, 11, 3, 4, 6, 7}));
  // The gap at 5 is not declared as reserved, so protoc would accept a new field with that number.
  // The list above is what notices it.
  EXPECT_EQ(k8s::MasterSpec::descriptor()->reserved_range_count(), 0);
  EXPECT_EQ(FieldNumbers(k8s::UpdateClusterRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11}));
  EXPECT_EQ(FieldNumbers(k8s::ListClusterNodesRequest::descriptor()), (std::vector<int>{1, 2, 3}));
  // Number 7 is the gap, again without a reserved range, as the check below states. Fields 8 and
  // 15 are declared ahead of lower numbers.
  EXPECT_EQ(FieldNumbers(k8s::UpdateNodeGroupRequest::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 8, 6, 9, 15, 10, 11, 12, 13, 14}));
  EXPECT_EQ(k8s::UpdateNodeGroupRequest::descriptor()->reserved_range_count(), 0);
  // Field 13 is declared between 7 and 8, and nothing is left out from 1 to 13.
  EXPECT_EQ(FieldNumbers(k8s::CreateNodeGroupRequest::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 13, 8, 9, 10, 11, 12}));
  // The deprecated mark is an option of the field and does not remove it: it can still be found by
  // name and keeps its JSON name, in which each underscore is dropped and the letter after it is
  // raised.
  EXPECT_TRUE(k8s::NodeTemplate::descriptor()->FindFieldByName("v4_address_spec")->options().deprecated());
  EXPECT_EQ(k8s::NodeTemplate::descriptor()->FindFieldByName("v4_address_spec")->json_name(), "v4AddressSpec");

  // Every oneof of the package, with its members and whether one must be set.
  struct Oneof {
    const gp::Descriptor* message;
    const char* name;
    // Compared as a whole, so both the set of members and their order count.
    std::vector<std::string> members;
    // The expected value of the exactly_one option. Where it is true, leaving the oneof empty is a
    // failure reported at the path of the oneof, as the Rules test shows for "policy", "specifier"
    // and "scale_type". Where it is false, an empty oneof passes.
    bool exactly_one;
  };
  // Three of the eleven oneofs demand a choice. Several have a single member, so the oneof does
  // not choose between fields there. The two master types are optional both in Master and in
  // MasterSpec, which is why the Rules test can send an empty master_spec.
  const std::vector<Oneof> oneofs = {
      {k8s::MaintenanceWindow::descriptor(), "policy",
       {"anytime", "daily_maintenance_window", "weekly_maintenance_window"}, true},
      {k8s::UpdateVersionSpec::descriptor(), "specifier", {"version", "latest_revision"}, true},
      {k8s::Cluster::descriptor(), "internet_gateway", {"gateway_ipv4_address"}, false},
      {k8s::Cluster::descriptor(), "network_implementation", {"cilium"}, false},
      {k8s::Master::descriptor(), "master_type", {"zonal_master", "regional_master"}, false},
      {k8s::MasterLogging::descriptor(), "destination", {"log_group_id", "folder_id"}, false},
      {k8s::ScalePolicy::descriptor(), "scale_type", {"fixed_scale", "auto_scale"}, true},
      {k8s::UpdateClusterRequest::descriptor(), "internet_gateway", {"gateway_ipv4_address"}, false},
      {k8s::CreateClusterRequest::descriptor(), "internet_gateway", {"gateway_ipv4_address"}, false},
      {k8s::CreateClusterRequest::descriptor(), "network_implementation", {"cilium"}, false},
      {k8s::MasterSpec::descriptor(), "master_type", {"zonal_master_spec", "regional_master_spec"}, false},
  };
  for (const Oneof& o : oneofs) {
    const gp::OneofDescriptor* d = o.message->FindOneofByName(o.name);
    // This has to be an ASSERT: the loop goes on to read through the pointer, and a misspelt name
    // gives null.
    ASSERT_NE(d, nullptr) << o.message->name() << "." << o.name;
    std::vector<std::string> members;
    for (int i = 0; i < d->field_count(); ++i) members.push_back(d->field(i)->name());
    EXPECT_EQ(members, o.members) << o.name;
    EXPECT_EQ(d->options().GetExtension(zarvok::cloud::exactly_one), o.exactly_one) << o.message->name();
  }
  // Closes the table from the other side. The loop proves that the listed oneofs exist, and this
  // count proves that the package has no twelfth one that the table fails to list.
  EXPECT_EQ(oru::testing::OneofCount(Family()), static_cast<int>(oneofs.size()));

  // Twelve rows, as many as the enums total in Family(). A row spells out each value as
  // NAME=number, separated by single spaces, so a renamed, renumbered, added or reordered value
  // shows up as a difference in one string.
  const std::vector<std::pair<std::string, std::string>> enums = {
      {"ReleaseChannel", "RELEASE_CHANNEL_UNSPECIFIED=0 RAPID=1 REGULAR=2 STABLE=3"},
      {"Cluster.Status",
       "STATUS_UNSPECIFIED=0 PROVISIONING=1 RUNNING=2 RECONCILING=3 STOPPING=4 STOPPED=5 DELETING=6 STARTING=7"},
      {"Cluster.Health", "HEALTH_UNSPECIFIED=0 HEALTHY=1 UNHEALTHY=2"},
      {"NetworkPolicy.Provider", "PROVIDER_UNSPECIFIED=0 CALICO=1"},
      {"Cilium.RoutingMode", "ROUTING_MODE_UNSPECIFIED=0 TUNNEL=1"},
      {"IpVersion", "IP_VERSION_UNSPECIFIED=0 IPV4=1 IPV6=2"},
      {"Node.Status",
       "STATUS_UNSPECIFIED=0 PROVISIONING=1 NOT_CONNECTED=2 NOT_READY=3 READY=4 MISSING=5 STOPPED=6 UNKNOWN=7"},
      {"Taint.Effect", "EFFECT_UNSPECIFIED=0 NO_SCHEDULE=1 PREFER_NO_SCHEDULE=2 NO_EXECUTE=3"},
      {"NodeTemplate.NetworkSettings.Type", "TYPE_UNSPECIFIED=0 STANDARD=1 SOFTWARE_ACCELERATED=2"},
      {"NodeTemplate.ContainerRuntimeSettings.Type", "TYPE_UNSPECIFIED=0 DOCKER=1 CONTAINERD=2"},
      {"GpuSettings.GpuEnvironment", "GPU_ENVIRONMENT_UNSPECIFIED=0 RUNC_DRIVERS_CUDA=1 RUNC=2"},
      {"NodeGroup.Status",
       "STATUS_UNSPECIFIED=0 PROVISIONING=1 RUNNING=2 RECONCILING=3 STOPPING=4 STOPPED=5 DELETING=6 STARTING=7"},
  };
  // The nested names carry over unchanged: "Taint.Effect" is looked up as
  // zarvok.cloud.k8s.v1.Taint.Effect.
  for (const auto& [name, values] : enums) {
    EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.k8s.v1." + name), values) << name;
  }

  // Every service's methods in order.
  const std::vector<std::pair<std::string, std::vector<std::string>>> methods = {
      {"ClusterService", {"Get", "List", "Create", "Update", "Delete", "Stop", "Start", "ListNodeGroups",
                          "ListOperations", "ListNodes"}},
      {"NodeGroupService", {"Get", "List", "Create", "Update", "Delete", "ListOperations", "ListNodes"}},
      {"VersionService", {"List"}},
  };
  // The lists hold 10, 7 and 1 names, which make up the 18 unary methods given in Family().
  for (const auto& [service, names] : methods) {
    EXPECT_EQ(oru::testing::MethodNames("zarvok.cloud.k8s.v1." + service), names) << service;
  }

  // Filled through the reference by the call below, so it can be compared only after that call. It
  // is checked apart from the returned list, since a list with the right names could still come
  // with problems about their operation types.
  std::vector<std::string> problems;
  // Eight of the 18 methods are long-running: five for clusters and three for node groups. The Get
  // and List methods are not among them, and VersionService has none.
  EXPECT_EQ(oru::testing::LongRunningMethods(Family(), problems),
            (std::vector<std::string>{"ClusterService.Create", "ClusterService.Update", "ClusterService.Delete",
                                      "ClusterService.Stop", "ClusterService.Start", "NodeGroupService.Create",
                                      "NodeGroupService.Update", "NodeGroupService.Delete"}));
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// The cases where this package differs from the common rules: masks over a
// template, map keys, whole-value patterns, required enumerations, ranges
// of page sizes and durations, and the oneofs.
TEST(K8sSchemas, Rules) {
  // The doubled backslash is C++ escaping, so the message itself contains a single one before the
  // @. A key has to begin with a lowercase letter; "Team" fails on its capital T.
  const std::string key_pattern = "Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/";
  // A value may be empty and may begin with any character of the set. The pattern must cover the
  // whole value: "prod\n" is rejected just like "pr\nod", although a search ending in $ would let
  // a final line break pass in some regex engines. A bad value is reported at "labels" without its
  // key, so two bad values give the same line twice.
  const std::string value_pattern = "Field does not match the pattern /[-_./\\@0-9a-z]*/";
  // Two faults in different fields, shared by the first three cases. A mask of "labels" reports
  // the key alone, a mask of "platform_id" reports neither, and without a mask both are reported.
  auto bad_template = [](k8s::NodeTemplate& t) {
    (*t.mutable_labels())["Team"] = "a";
    t.mutable_resources_spec()->set_cores(-1);
  };
  // Builds a case on a request that already satisfies the five required fields, so the failures
  // come from what "more" adds. "more" is captured by copy because the row returned here outlives
  // this function's parameter.
  auto create_cluster = [](std::function<void(k8s::CreateClusterRequest&)> more) {
    return MakeRow<k8s::CreateClusterRequest>([more](k8s::CreateClusterRequest& r) {
      r.set_folder_id("folder-1");
      r.set_network_id("network-1");
      // Calling the mutable accessor is enough to make the message present. An empty master_spec
      // counts as given, and its optional oneof raises no failure.
      r.mutable_master_spec();
      r.set_service_account_id("sa-1");
      r.set_node_service_account_id("sa-1");
      more(r);
    });
  };
  // One key at the limit of 63 and one just above it. The first is expected to pass without a
  // failure, which shows that the upper bound is included.
  const std::string k63(63, 'k'), k64(64, 'k');
  std::string cyrillic63;
  // The letter takes two bytes in UTF-8, so the string is 126 bytes long. The case replaces the
  // first letter with "a" by cutting two bytes: 1 + 62 * 2 = 125 bytes for 63 characters. The key
  // fails on the pattern but not on length, so length is counted in characters, not in bytes.
  for (int i = 0; i < 63; ++i) cyrillic63 += "ж";
  // A row gives a description, the message, the failures expected and, where needed, the paths of
  // a mask. An empty failure list means that the message must pass. Without a mask the whole
  // message is checked.
  const std::vector<RuleCase> cases = {
      {"a template under a mask naming its labels", MakeRow<k8s::NodeTemplate>(bad_template),
       {"labels[Team]: " + key_pattern}, {"labels"}},
      {"a template under a mask naming a field without rules", MakeRow<k8s::NodeTemplate>(bad_template), {},
       {"platform_id"}},
      {"a template without a mask", MakeRow<k8s::NodeTemplate>(bad_template),
       {"labels[Team]: " + key_pattern, "resources_spec.cores: Value must be greater than or equal to 0"}},
      {"an empty label key is reported at the map",
       MakeRow<k8s::NodeTemplate>([](auto& t) { (*t.mutable_labels())[""] = "a"; }),
       {"labels: Length must be in the range of 1 to 63", "labels: " + key_pattern}},
      {"label keys of 63 letters, 63 Cyrillic letters and 64 letters",
       MakeRow<k8s::NodeTemplate>([&](auto& t) {
         (*t.mutable_labels())[k63] = "";
         (*t.mutable_labels())[k64] = "";
         (*t.mutable_labels())["a" + cyrillic63.substr(2)] = "";  // 63 characters, 125 bytes
       }),
       {"labels[a" + cyrillic63.substr(2) + "]: " + key_pattern,
        "labels[" + k64 + "]: Length must be in the range of 1 to 63"}},
      {"a label value with a line break inside or at its end",
       create_cluster([](auto& r) {
         (*r.mutable_labels())["a"] = "prod\n";
         (*r.mutable_labels())["b"] = "pr\nod";
         (*r.mutable_labels())["c"] = "team.name/owner@x";
       }),
       {"labels: " + value_pattern, "labels: " + value_pattern}},
      {"a required network setting at 0, above the highest and negative",
       MakeRow<k8s::NodeTemplate>([](auto& t) {
         // The message is present but its type stays 0, which for a required enumeration is
         // reported as a field that was not given.
         t.mutable_network_settings();
         // The highest declared value is CONTAINERD=2. The field keeps the unknown number 3, since
         // proto3 enumerations are open, so it is left to the rules to reject it.
         t.mutable_container_runtime_settings()->set_type(static_cast<k8s::NodeTemplate::ContainerRuntimeSettings::Type>(3));
       }),
       {"network_settings.type: Field is required", "container_runtime_settings.type: Invalid enum value"}},
      {"a negative network setting",
       MakeRow<k8s::NodeTemplate>([](auto& t) {
         // A negative number is a value that was set, so the answer is an invalid value and not a
         // required field.
         t.mutable_network_settings()->set_type(static_cast<k8s::NodeTemplate::NetworkSettings::Type>(-1));
       }),
       {"network_settings.type: Invalid enum value"}},
      {"page size -1 against 0-1000", MakeRow<k8s::ListClustersRequest>([](auto& r) {
         // Set so that the page size is left as the single failure.
         r.set_folder_id("folder-1");
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"a window of 3599.999 s",
       MakeRow<k8s::DaysOfWeekMaintenanceWindow>([](auto& w) {
         w.add_days(google::type::MONDAY);
         w.mutable_start_time()->set_hours(3);
         w.mutable_duration()->set_seconds(3599);
         // 3599 s and 999000000 ns make 3599.999 s, one millisecond under the lower bound of 3600
         // s. Rounding to whole seconds would let it through.
         w.mutable_duration()->set_nanos(999000000);
       }),
       {"duration: Value must be in the range of 3600s to 86400s"}},
      {"a daily window of 86400.5 s", MakeRow<k8s::DailyMaintenanceWindow>([](auto& w) {
         w.mutable_start_time();
         w.mutable_duration()->set_seconds(86400);
         // Half a second above the 86400 s that bound the window of the case before, yet no
         // failure is expected: the daily window does not share that range.
         w.mutable_duration()->set_nanos(500000000);
       }),
       {}},
      {"a window without a policy deep in a cluster",
       MakeRow<k8s::Cluster>([](auto& c) { c.mutable_master()->mutable_maintenance_policy()->mutable_maintenance_window(); }),
       {"master.maintenance_policy.maintenance_window.policy: One of the options must be selected"}},
      {"a mask naming only anytime while the daily window is set",
       MakeRow<k8s::MaintenanceWindow>([](auto& w) { w.mutable_daily_maintenance_window(); }),
       {"policy: One of the options must be selected"}, {"anytime"}},
      {"a mask naming no member of the oneof", MakeRow<k8s::MaintenanceWindow>([](auto&) {}), {}, {"unknown"}},
      {"days: none, too many, out of range", MakeRow<k8s::WeeklyMaintenanceWindow>([](auto& w) {
         // Left empty on purpose: no days breaks the lower bound of 1, and the start time is
         // reported as required.
         w.add_days_of_week();
         auto* d = w.add_days_of_week();
         // Eight entries break the upper bound of 7. That they all name the same day brings no
         // failure of its own.
         for (int i = 0; i < 8; ++i) d->add_days(google::type::MONDAY);
         // An empty time of day is enough, as its presence is what is required; it stands for
         // midnight.
         d->mutable_start_time();
         auto* e = w.add_days_of_week();
         // The days of google.type end at SUNDAY=7, so 8 is the first number past them.
         e->add_days(static_cast<google::type::DayOfWeek>(8));
         // The unspecified value 0 is accepted as an element: the expected failures name days[0]
         // of this entry and not days[1]. A required enumeration field, in contrast, rejects 0.
         e->add_days(google::type::DAY_OF_WEEK_UNSPECIFIED);
         e->mutable_start_time();
       }),
       {"days_of_week[0].days: Number of elements must be in the range of 1 to 7",
        "days_of_week[0].start_time: Field is required",
        "days_of_week[1].days: Number of elements must be in the range of 1 to 7",
        "days_of_week[2].days[0]: Invalid enum value"}},
      {"an empty create request names its five required fields in order",
       MakeRow<k8s::CreateClusterRequest>([](auto&) {}),
       {"folder_id: Field is required", "network_id: Field is required", "master_spec: Field is required",
        "service_account_id: Field is required", "node_service_account_id: Field is required"}},
      {"a master whose type is checked after its other fields", create_cluster([](auto& r) {
         // The failures do not follow the order of the calls here. The zonal spec is set first,
         // but its missing zone comes after those of the locations and the etcd size.
         auto* m = r.mutable_master_spec();
         m->mutable_zonal_master_spec();
         m->add_locations();
         // The allowed sizes are 0, 1 and 3, so 2 fails although it lies between two of them.
         m->set_etcd_cluster_size(2);
         // The sign counts: 24 is allowed, -24 is not.
         r.mutable_ip_allocation_policy()->set_node_ipv4_cidr_mask_size(-24);
       }),
       {"master_spec.locations[0].zone_id: Field is required",
        "master_spec.etcd_cluster_size: Value must be one of {0, 1, 3}",
        "master_spec.zonal_master_spec.zone_id: Field is required",
        "ip_allocation_policy.node_ipv4_cidr_mask_size: Value must be one of {0, 24, 25, 26, 27, 28}"}},
      {"a gateway address only an update limits", MakeRow<k8s::UpdateClusterRequest>([](auto& r) {
         r.set_cluster_id("c1");
         // Sixteen characters against a limit of 15, the length of the longest dotted IPv4
         // address. No failure about the form of the address is expected, only about its length.
         r.set_gateway_ipv4_address(std::string(16, '1'));
         // Present but with neither a version nor latest_revision chosen, which the exactly_one
         // option of "specifier" forbids.
         r.mutable_master_spec()->mutable_version();
         // Fails on the leading digit. The outer group of the pattern is optional, so an empty id
         // would match it.
         r.mutable_master_spec()->mutable_master_logging()->set_folder_id("1folder");
       }),
       {"master_spec.version.specifier: One of the options must be selected",
        "master_spec.master_logging.folder_id: Field does not match the pattern /([a-zA-Z][-a-zA-Z0-9_.]{0,63})?/",
        "gateway_ipv4_address: Length must be less than or equal to 15"}},
      {"node group names, scale, sysctls and a deep DNS record",
       MakeRow<k8s::CreateNodeGroupRequest>([](auto& r) {
         r.set_cluster_id("c1");
         // A name may be empty, but if it is given its last character has to be a letter or a
         // digit, which the final hyphen breaks.
         r.set_name("workers-");
         r.mutable_scale_policy();
         // This first interface stays empty and passes. It is there so that the failure below
         // carries index 1, proving that the path names the right element.
         r.mutable_node_template()->add_network_interface_specs();
         auto* spec = r.mutable_node_template()->add_network_interface_specs();
         spec->mutable_primary_v6_address_spec()->add_dns_record_specs()->set_fqdn("a.");
         // Changes the record added on the line above, one second past the limit of 86400. The
         // name "a." with its final dot brings no failure.
         spec->mutable_primary_v6_address_spec()->mutable_dns_record_specs(0)->set_ttl(86401);
         // The space at the end is the fault: one of the listed disk types has to match the whole
         // value.
         r.mutable_node_template()->mutable_boot_disk_spec()->set_disk_type_id("network-ssd ");
         // The first three pass, as a star may stand as the last character, alone or after a
         // prefix. The others fail at indexes 3 to 5: the empty string lacks the one character
         // that is demanded, "net..core" has an empty part between its dots, and "-net" starts
         // with a hyphen.
         for (const char* s : {"net.core.somaxconn", "kernel.shm*", "*", "", "net..core", "-net"}) {
           r.add_allowed_unsafe_sysctls(s);
         }
       }),
       {"name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/",
        "node_template.boot_disk_spec.disk_type_id: Field does not match the pattern "
        "/|network-ssd|network-hdd|network-ssd-nonreplicated|network-ssd-io-m3/",
        "node_template.network_interface_specs[1].primary_v6_address_spec.dns_record_specs[0].ttl: Value must be in "
        "the range of 0 to 86400",
        "scale_policy.scale_type: One of the options must be selected",
        "allowed_unsafe_sysctls[3]: Field does not match the pattern "
        "/([a-z0-9]([-_a-z0-9]*[a-z0-9])?\\.)*([a-z0-9][-_a-z0-9]*)?[a-z0-9*]/",
        "allowed_unsafe_sysctls[4]: Field does not match the pattern "
        "/([a-z0-9]([-_a-z0-9]*[a-z0-9])?\\.)*([a-z0-9][-_a-z0-9]*)?[a-z0-9*]/",
        "allowed_unsafe_sysctls[5]: Field does not match the pattern "
        "/([a-z0-9]([-_a-z0-9]*[a-z0-9])?\\.)*([a-z0-9][-_a-z0-9]*)?[a-z0-9*]/"}},
      {"an update whose version names no target", MakeRow<k8s::UpdateNodeGroupRequest>([](auto& r) {
         r.set_node_group_id("g1");
         r.mutable_version();
         r.mutable_deploy_policy()->set_max_expansion(-1);
         // Just above the highest size of 100. The other two faults in this request are a negative
         // expansion and a version that chooses nothing.
         r.mutable_scale_policy()->mutable_auto_scale()->set_max_size(101);
       }),
       {"scale_policy.auto_scale.max_size: Value must be in the range of 0 to 100",
        "deploy_policy.max_expansion: Value must be in the range of 0 to 100",
        "version.specifier: One of the options must be selected"}},
  };
  // The rows above are only data until this call checks them.
  oru::testing::RunRuleCases(cases);
}

// The CA certificate and the values of node metadata are hidden in logs,
// wherever they are held; nothing else of the package is masked.
TEST(K8sSchemas, CertificateAndMetadataMasks) {
  // The name and the endpoint are set as well, to show that masking leaves the certificate's
  // neighbours as they were.
  k8s::Cluster cluster;
  cluster.set_name("k8s-1");
  cluster.mutable_master()->mutable_endpoints()->set_external_v4_endpoint("https://203.0.113.10");
  cluster.mutable_master()->mutable_master_auth()->set_cluster_ca_certificate("-----BEGIN CERTIFICATE-----");
  k8s::ListClustersResponse clusters;
  *clusters.add_clusters() = cluster;
  clusters.add_clusters()->mutable_master()->mutable_master_auth();  // an empty certificate stays empty
  clusters.add_clusters();                                            // no master at all
  // Masking changes the message in place. The list holds a copy, so "cluster" itself keeps its
  // certificate and can be packed into an operation further down.
  pkg::logutil::HideSensitive(&clusters);
  EXPECT_EQ(clusters.clusters(0).master().master_auth().cluster_ca_certificate(), "*** hidden ***");
  EXPECT_EQ(clusters.clusters(0).master().endpoints().external_v4_endpoint(), "https://203.0.113.10");
  EXPECT_EQ(clusters.clusters(0).name(), "k8s-1");
  EXPECT_EQ(clusters.clusters(1).master().master_auth().cluster_ca_certificate(), "");
  // Walking down to the certificate must not create the messages on the way, or a cluster without
  // a master would be logged as having one.
  EXPECT_FALSE(clusters.clusters(2).has_master());

  // For metadata the mask lies on the values of a map: the keys stay readable, and an empty value
  // stays empty just as an empty certificate does. The labels of the same template and those of
  // the request are there to show that other maps are left alone.
  k8s::CreateNodeGroupRequest create;
  (*create.mutable_node_template()->mutable_metadata())["ssh-keys"] = "user:ssh-ed25519 AAAA";
  (*create.mutable_node_template()->mutable_metadata())["user-data"] = "";
  (*create.mutable_node_template()->mutable_labels())["team"] = "core";
  (*create.mutable_node_labels())["role"] = "worker";
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.node_template().metadata().at("ssh-keys"), "*** hidden ***");
  EXPECT_EQ(create.node_template().metadata().at("user-data"), "");
  EXPECT_EQ(create.node_template().labels().at("team"), "core");
  EXPECT_EQ(create.node_labels().at("role"), "worker");

  // A listed operation is masked as an operation is: its packed node group too.
  k8s::NodeGroup group;
  (*group.mutable_node_template()->mutable_metadata())["ssh-keys"] = "secret";
  k8s::ListNodeGroupOperationsResponse operations;
  // The response is an Any, which holds the node group as serialized bytes, so masking has to go
  // through the packed message to reach the metadata.
  operations.add_operations()->mutable_response()->PackFrom(group);
  // Packs the cluster that was not masked above, this time into the metadata field, so that both
  // Any fields of an operation are covered.
  operations.add_operations()->mutable_metadata()->PackFrom(cluster);
  pkg::logutil::HideSensitive(&operations);
  EXPECT_EQ(Unpacked<k8s::NodeGroup>(operations.operations(0).response()).node_template().metadata().at("ssh-keys"),
            "*** hidden ***");
  EXPECT_EQ(Unpacked<k8s::Cluster>(operations.operations(1).metadata()).master().master_auth().cluster_ca_certificate(),
            "*** hidden ***");

  // Besides the messages that hold a secret directly, the list has those that reach one through a
  // field, such as Cluster through Master and MasterAuth, or NodeGroup through NodeTemplate. The
  // two operation lists belong here because of what their operations may pack. A new message that
  // holds a cluster or a node template has to be added.
  EXPECT_EQ(oru::testing::MaskedMessages(Family()), (std::vector<std::string>{"Cluster", "Master", "MasterAuth", "NodeTemplate", "NodeGroup",
                                              "ListClustersResponse", "ListClusterOperationsResponse",
                                              "ListClusterNodeGroupsResponse", "ListNodeGroupsResponse",
                                              "UpdateNodeGroupRequest", "CreateNodeGroupRequest",
                                              "ListNodeGroupOperationsResponse"}));
}

// Adds the Kubernetes services to the shared test cloud. The tests call them through clients made
// from sdk_ and prepare their data through k8s_.
class K8sClientsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base goes first, because the next line dereferences cloud_, which belongs to the base
    // fixture.
    CloudClientsTest::SetUp();
    k8s_ = tests::testcloud::KubernetesHandlers::Install(*cloud_);
  }
  // Kept for the Seed calls, which put clusters, groups and nodes into the cloud without a client
  // call, and for reading the certificate that the cloud serves.
  std::shared_ptr<tests::testcloud::KubernetesHandlers> k8s_;
};

// A cluster through the generated client: made, stopped and started with
// operations that answer it, listed by folder, with its node groups, nodes
// and operations, and deleted.
TEST_F(K8sClientsTest, ClusterService) {
  // Checked while compiling. With a string_view on one side the characters are compared and not
  // the addresses of two literals.
  static_assert(k8s::ClusterServiceClient::kServiceId == std::string_view("managed-kubernetes"));
  auto clusters = sdk_->ServiceClient<k8s::ClusterServiceClient>();
  // The two service accounts, which the Rules test reports as required, are left out and the call
  // is still expected to succeed. Success here thus says nothing about those rules.
  k8s::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("k8s-1");
  create.set_network_id("network-1");
  create.mutable_master_spec()->mutable_zonal_master_spec()->set_zone_id("zone-a");
  create.mutable_kms_provider()->set_key_id("key-1");
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The operation returned by Create already carries its result, so the test reads the cluster
  // without polling.
  const auto made = Unpacked<k8s::Cluster>(created->response());
  EXPECT_EQ(made.status(), k8s::Cluster::RUNNING);
  EXPECT_EQ(made.kms_provider().key_id(), "key-1");
  // The metadata has to name the same cluster as the response.
  EXPECT_EQ(Unpacked<k8s::CreateClusterMetadata>(created->metadata()).cluster_id(), made.id());

  k8s::StopClusterRequest stop;
  stop.set_cluster_id(made.id());
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(Unpacked<k8s::Cluster>(stopped->response()).status(), k8s::Cluster::STOPPED);
  EXPECT_EQ(Unpacked<k8s::StopClusterMetadata>(stopped->metadata()).cluster_id(), made.id());
  k8s::StartClusterRequest start;
  start.set_cluster_id(made.id());
  EXPECT_EQ(Unpacked<k8s::Cluster>(clusters.Start(ctx_, start)->response()).status(), k8s::Cluster::RUNNING);
  k8s::GetClusterRequest get;
  get.set_cluster_id(made.id());
  // Reads the cluster back, which shows that Start changed the stored state and not just the
  // cluster packed into its answer.
  EXPECT_EQ(clusters.Get(ctx_, get)->status(), k8s::Cluster::RUNNING);

  // The seeded cluster carries what a kubeconfig needs.
  const auto seeded = k8s_->SeedCluster("cluster-9", "k8s-9", "folder-2");
  get.set_cluster_id("cluster-9");
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->master().endpoints().external_v4_endpoint(), "https://203.0.113.10");
  EXPECT_EQ(got->master().endpoints().internal_v4_endpoint(), "https://10.0.0.10");
  EXPECT_EQ(got->master().master_auth().cluster_ca_certificate(), k8s_->cluster_ca_pem());
  // Guards the comparison above, which would also hold if both certificates were empty.
  EXPECT_NE(k8s_->cluster_ca_pem().find("BEGIN CERTIFICATE"), std::string::npos);

  k8s::ListClustersRequest list;
  list.set_folder_id("folder-1");
  auto listed = clusters.List(ctx_, list);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->clusters_size(), 1);
  EXPECT_EQ(listed->clusters(0).name(), "k8s-1");

  // One group in each cluster: a listing that ignored the cluster would return two.
  k8s_->SeedNodeGroup("group-1", "workers", made.id());
  k8s_->SeedNodeGroup("group-2", "others", "cluster-9");
  k8s::ListClusterNodeGroupsRequest groups;
  groups.set_cluster_id(made.id());
  auto group_list = clusters.ListNodeGroups(ctx_, groups);
  ASSERT_TRUE(group_list.ok()) << fendral::errors::TextOf(group_list.error());
  ASSERT_EQ(group_list->node_groups_size(), 1);
  EXPECT_EQ(group_list->node_groups(0).id(), "group-1");

  // The second node of the group. The first, node-group-1-1, came with SeedNodeGroup, and the
  // pages below expect it ahead of this one.
  k8s::Node second;
  second.mutable_kubernetes_status()->set_id("node-extra");
  k8s_->SeedNode(made.id(), "group-1", second);
  k8s::ListClusterNodesRequest nodes;
  nodes.set_cluster_id(made.id());
  // With two nodes, a page size of 1 forces a second page, so the token is really put to use.
  nodes.set_page_size(1);
  auto first_page = clusters.ListNodes(ctx_, nodes);
  ASSERT_TRUE(first_page.ok()) << fendral::errors::TextOf(first_page.error());
  ASSERT_EQ(first_page->nodes_size(), 1);
  EXPECT_EQ(first_page->nodes(0).kubernetes_status().id(), "node-group-1-1");
  EXPECT_EQ(first_page->nodes(0).status(), k8s::Node::READY);
  nodes.set_page_token(first_page->next_page_token());
  auto second_page = clusters.ListNodes(ctx_, nodes);
  ASSERT_EQ(second_page->nodes_size(), 1);
  EXPECT_EQ(second_page->nodes(0).kubernetes_status().id(), "node-extra");
  // An empty token marks the last page, although that page is full.
  EXPECT_EQ(second_page->next_page_token(), "");
  // The request still carries the page size and token of the other cluster; the unknown cluster is
  // what has to be reported.
  nodes.set_cluster_id("cluster-none");
  EXPECT_EQ(fendral::errors::TextOf(clusters.ListNodes(ctx_, nodes).error()),
            "rpc error: code = NotFound desc = Cluster cluster-none not found");

  // Reads leave no operation behind, and neither does seeding: after several Get and List calls
  // the count is still that of the three changes.
  k8s::ListClusterOperationsRequest ops;
  ops.set_cluster_id(made.id());
  auto op_list = clusters.ListOperations(ctx_, ops);
  ASSERT_TRUE(op_list.ok());
  EXPECT_EQ(op_list->operations_size(), 3);  // create, stop, start

  k8s::DeleteClusterRequest del;
  del.set_cluster_id(made.id());
  auto deleted = clusters.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  // A deleted cluster is not sent back; the response packs an Empty message instead.
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  // The request was last pointed at cluster-9, so the id has to be set again for the check to
  // concern the deleted cluster.
  get.set_cluster_id(made.id());
  EXPECT_FALSE(clusters.Get(ctx_, get).ok());
}

// Node groups of a folder are those of its clusters; a group lists its own nodes.
TEST_F(K8sClientsTest, NodeGroupService) {
  // Both groups are named "workers", and SeedNodeGroup takes no folder. The folder of a group can
  // thus be found only through its cluster, which is what the listing of folder-2 tests.
  k8s_->SeedCluster("cluster-1", "k8s-1", "folder-1");
  k8s_->SeedCluster("cluster-2", "k8s-2", "folder-2");
  k8s_->SeedNodeGroup("group-1", "workers", "cluster-1");
  k8s_->SeedNodeGroup("group-2", "workers", "cluster-2");
  auto groups = sdk_->ServiceClient<k8s::NodeGroupServiceClient>();
  k8s::ListNodeGroupsRequest list;
  list.set_folder_id("folder-2");
  auto listed = groups.List(ctx_, list);
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->node_groups_size(), 1);
  EXPECT_EQ(listed->node_groups(0).id(), "group-2");
  // This test sets no template; the two cores come with the seeded group.
  EXPECT_EQ(listed->node_groups(0).node_template().resources_spec().cores(), 2);

  k8s::ListNodeGroupNodesRequest nodes;
  nodes.set_node_group_id("group-1");
  auto node_list = groups.ListNodes(ctx_, nodes);
  ASSERT_TRUE(node_list.ok());
  ASSERT_EQ(node_list->nodes_size(), 1);
  // The machine has its own id in cloud_status, apart from the id that the node has in
  // kubernetes_status.
  EXPECT_EQ(node_list->nodes(0).cloud_status().id(), "instance-group-1-1");

  k8s::UpdateNodeGroupRequest update;
  update.set_node_group_id("group-1");
  update.set_description("the workers");
  // The mask names the one field to change. The answer is expected to carry the new description,
  // and the metadata the id of the group.
  update.mutable_update_mask()->add_paths("description");
  auto updated = groups.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << fendral::errors::TextOf(updated.error());
  EXPECT_EQ(Unpacked<k8s::NodeGroup>(updated->response()).description(), "the workers");
  EXPECT_EQ(Unpacked<k8s::UpdateNodeGroupMetadata>(updated->metadata()).node_group_id(), "group-1");
}

// The version list is one call, whatever is taken of it, and leaves the request alone.
TEST_F(K8sClientsTest, VersionIteratorCallsOnce) {
  auto versions = sdk_->ServiceClient<k8s::VersionServiceClient>();
  k8s::ListVersionsRequest request;
  // The starting point for the last check: an empty request takes 0 bytes, so a field written into
  // it later would show as a larger size.
  EXPECT_EQ(request.ByteSizeLong(), 0u);
  auto it = versions.VersionIterator(ctx_, request);
  // Takes two of the three entries that the single answer holds. The third has to wait in the
  // iterator until TakeAll asks for the rest.
  auto first = it.Take(2);
  ASSERT_TRUE(first.ok()) << fendral::errors::TextOf(first.error());
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0].release_channel(), k8s::RAPID);
  EXPECT_EQ((*first)[1].versions_size(), 2);
  auto rest = it.TakeAll();
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].release_channel(), k8s::STABLE);
  // Asking again after the end must give false and not fetch the list a second time; the count of
  // calls below includes this attempt.
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.k8s.v1.VersionService/List").size(), 1u);
  // Still 0 bytes after the iteration, so the iterator has put nothing such as a page token into
  // its request.
  EXPECT_EQ(it.request().ByteSizeLong(), 0u);
}

}  // namespace
