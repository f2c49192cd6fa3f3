// The compute schemas of GPU clusters, host groups and placement groups: every
// name registered with its wire numbers and options, the rules where they
// differ from the common ones, the log masks of the instance and operation
// lists, and calls of every service through its generated client.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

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
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/compute/v1/gpu_cluster_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/host_group_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/placement_group_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace compute = zarvok::cloud::compute::v1;
namespace gp = google::protobuf;
using oru::testing::MakeRow;
using oru::testing::RuleCase;
using oru::testing::RunRuleCases;

// Messages (nested ones and map entries included) and enums of a message.
void CountTypes(const gp::Descriptor* d, int& messages, int& enums) {
  // The message counts itself before its nested types, so one call on a top-level message covers
  // its whole subtree. Both counters are added to and never reset, so the caller sets their
  // starting values. GpuCluster with its LabelsEntry and its Status adds 2 messages and 1 enum.
  ++messages;
  enums += d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) CountTypes(d->nested_type(i), messages, enums);
}

TEST(ComputePlacementSchemas, EveryNameIsRegistered) {
  const std::string v1 = "zarvok.cloud.compute.v1.";
  // Looked up by file name first, in a process that has not touched the types.
  struct File {
    // The name is relative to the package directory in c. A null service means the file must
    // declare none, and methods is then not looked at.
    const char* name;
    int enums, messages;
    const char* service;
    int methods;
    // Full import paths in the order the schema declares them, since they are compared as a
    // vector.
    std::vector<std::string> imports;
  };
  const std::string c = "zarvok/cloud/compute/v1/";
  for (const File& f : std::vector<File>{
           {"gpu_cluster.proto", 2, 2, nullptr, 0, {"google/protobuf/timestamp.proto"}},
           {"gpu_cluster_service.proto",
            0,
            15,
            "GpuClusterService",
            10,
            {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/access/access.proto",
             "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/api/operation.proto", c + "instance.proto",
             c + "gpu_cluster.proto", "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto"}},
           {"host_group.proto", 2, 6, nullptr, 0, {"google/protobuf/timestamp.proto", c + "maintenance.proto"}},
           {"host_group_service.proto",
            0,
            19,
            "HostGroupService",
            12,
            {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
             "zarvok/cloud/access/access.proto", "zarvok/cloud/api/tools/options.proto",
             "zarvok/cloud/api/operation.proto", c + "instance.proto", c + "host_group.proto", c + "maintenance.proto",
             "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto"}},
           {"placement_group.proto",
            0,
            4,
            nullptr,
            0,
            {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"}},
           {"placement_group_service.proto",
            0,
            15,
            "PlacementGroupService",
            10,
            {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/access/access.proto",
             "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/api/operation.proto", c + "instance.proto",
             c + "placement_group.proto", "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto"}},
       }) {
    const std::string path = c + f.name;
    const auto* file = reg::FindFileByName(path);
    // The fatal form ends the test here, because the lines below dereference the descriptor.
    ASSERT_NE(file, nullptr) << path;
    // CountTypes sees just the enums declared inside messages, so the count starts from those at
    // file level. For gpu_cluster.proto that is 1 for GpuInterconnectType, and GpuCluster.Status
    // brings it to the expected 2.
    int messages = 0, enums = file->enum_type_count();
    for (int i = 0; i < file->message_type_count(); ++i) CountTypes(file->message_type(i), messages, enums);
    EXPECT_EQ(messages, f.messages) << path;
    EXPECT_EQ(enums, f.enums) << path;
    // Imports are collected in declaration order and compared whole, so a missing, extra or
    // swapped import fails as surely as a misspelled one.
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, f.imports) << path;
    // The count is exact, so a second service in a file would fail here even if the expected one
    // were still present.
    EXPECT_EQ(file->service_count(), f.service ? 1 : 0) << path;
    if (f.service) {
      const auto* s = reg::FindServiceByName(v1 + f.service);
      ASSERT_NE(s, nullptr) << f.service;
      EXPECT_EQ(s->method_count(), f.methods) << f.service;
    }
  }
  // Names are relative to the package. A nested type is written with its parent in front, as in
  // ScalePolicy.FixedScale, because that is how its full name is formed.
  for (const char* n : {"GpuCluster",
                        "GetGpuClusterRequest",
                        "ListGpuClustersRequest",
                        "ListGpuClustersResponse",
                        "CreateGpuClusterRequest",
                        "CreateGpuClusterMetadata",
                        "UpdateGpuClusterRequest",
                        "UpdateGpuClusterMetadata",
                        "DeleteGpuClusterRequest",
                        "DeleteGpuClusterMetadata",
                        "ListGpuClusterOperationsRequest",
                        "ListGpuClusterOperationsResponse",
                        "ListGpuClusterInstancesRequest",
                        "ListGpuClusterInstancesResponse",
                        "HostGroup",
                        "Host",
                        "ScalePolicy",
                        "ScalePolicy.FixedScale",
                        "Replacement",
                        "GetHostGroupRequest",
                        "ListHostGroupsRequest",
                        "ListHostGroupsResponse",
                        "CreateHostGroupRequest",
                        "CreateHostGroupMetadata",
                        "UpdateHostGroupRequest",
                        "UpdateHostGroupMetadata",
                        "DeleteHostGroupRequest",
                        "DeleteHostGroupMetadata",
                        "ListHostGroupInstancesRequest",
                        "ListHostGroupInstancesResponse",
                        "ListHostGroupHostsRequest",
                        "ListHostGroupHostsResponse",
                        "UpdateHostGroupHostRequest",
                        "UpdateHostGroupHostMetadata",
                        "ListHostGroupOperationsRequest",
                        "ListHostGroupOperationsResponse",
                        "PlacementGroup",
                        "SpreadPlacementStrategy",
                        "PartitionPlacementStrategy",
                        "GetPlacementGroupRequest",
                        "ListPlacementGroupsRequest",
                        "ListPlacementGroupsResponse",
                        "CreatePlacementGroupRequest",
                        "CreatePlacementGroupMetadata",
                        "UpdatePlacementGroupRequest",
                        "UpdatePlacementGroupMetadata",
                        "DeletePlacementGroupRequest",
                        "DeletePlacementGroupMetadata",
                        "ListPlacementGroupInstancesRequest",
                        "ListPlacementGroupInstancesResponse",
                        "ListPlacementGroupOperationsRequest",
                        "ListPlacementGroupOperationsResponse"}) {
    EXPECT_NE(reg::FindMessageTypeByName(v1 + n), nullptr) << n;
    // The descriptor shows that the schema is known by name; the prototype shows that a message of
    // the type can also be made from that name.
    EXPECT_NE(reg::Prototype(v1 + n), nullptr) << n;
  }
  // Map entry types are made by protobuf for each map field and are nested in the message that
  // holds it. They are looked up by descriptor alone, with no prototype asked for.
  for (const char* n : {"GpuCluster.LabelsEntry", "CreateGpuClusterRequest.LabelsEntry", "HostGroup.LabelsEntry",
                        "UpdateHostGroupRequest.LabelsEntry", "PlacementGroup.LabelsEntry",
                        "CreatePlacementGroupRequest.LabelsEntry", "UpdatePlacementGroupRequest.LabelsEntry"}) {
    EXPECT_NE(reg::FindMessageTypeByName(v1 + n), nullptr) << n;
  }
  struct Enum {
    const char* name;
    // Pairs of value name and wire number in declared order.
    std::vector<std::pair<std::string, int>> values;
  };
  for (const Enum& e : std::vector<Enum>{
           {"GpuInterconnectType", {{"GPU_INTERCONNECT_TYPE_UNSPECIFIED", 0}, {"INFINIBAND", 1}}},
           {"GpuCluster.Status",
            {{"STATUS_UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"ERROR", 3}, {"DELETING", 4}}},
           {"HostGroup.Status",
            {{"STATUS_UNSPECIFIED", 0}, {"CREATING", 1}, {"READY", 2}, {"UPDATING", 3}, {"DELETING", 4}}},
           {"Host.Status", {{"STATUS_UNSPECIFIED", 0}, {"UP", 1}, {"DOWN", 2}}},
       }) {
    // An enum nested in a message goes by the message's name, which keeps the three Status enums
    // apart. They are not interchangeable: number 3 is ERROR for a GPU cluster and UPDATING for a
    // host group.
    const auto* d = reg::FindEnumTypeByName(v1 + e.name);
    ASSERT_NE(d, nullptr) << e.name;
    std::vector<std::pair<std::string, int>> values;
    for (int i = 0; i < d->value_count(); ++i) values.emplace_back(d->value(i)->name(), d->value(i)->number());
    EXPECT_EQ(values, e.values) << e.name;
  }
  // The interconnect type is declared beside the cluster, not inside it.
  EXPECT_EQ(reg::FindEnumTypeByName(v1 + "GpuInterconnectType")->containing_type(), nullptr);
}

// Field numbers in declaration order.
std::vector<int> Numbers(const gp::Descriptor* d) {
  std::vector<int> out;
  // The index walks the fields as declared, not by number. Comparing the result with 1, 2, 3 and
  // so on therefore catches a renumbered field, an added or removed one, and two fields that
  // changed places.
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// The numbers, oneofs and method options that the wire and the tools rely on.
TEST(ComputePlacementSchemas, WireNumbersAndMethodOptions) {
  EXPECT_EQ(Numbers(compute::GpuCluster::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The index counts from zero, so this is the seventh field declared, and by the list checked
  // just above it carries number 7.
  EXPECT_EQ(compute::GpuCluster::descriptor()->field(6)->name(), "status");
  EXPECT_EQ(Numbers(compute::CreateHostGroupRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Create and update requests number their fields independently, so a number that holds in one
  // message says nothing about the same field in another. These lookups by name pin single fields
  // without fixing the rest of the message.
  EXPECT_EQ(compute::CreateHostGroupRequest::descriptor()->FindFieldByName("type_id")->number(), 6);
  EXPECT_EQ(compute::UpdateHostGroupRequest::descriptor()->FindFieldByName("scale_policy")->number(), 7);
  EXPECT_EQ(compute::UpdateHostGroupHostRequest::descriptor()->FindFieldByName("deadline_at")->number(), 4);
  // The enum comes from maintenance.proto, not from the host group's own file, so the full name
  // shows that the field refers to the shared type.
  EXPECT_EQ(compute::HostGroup::descriptor()->FindFieldByName("maintenance_policy")->enum_type()->full_name(),
            "zarvok.cloud.compute.v1.MaintenancePolicy");

  // The scale policy's oneof has one option and no exactly-one rule; both
  // placement strategy oneofs have it, on numbers 7, 8 and 5, 6.
  const auto* scale = compute::ScalePolicy::descriptor()->FindOneofByName("scale_type");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->field_count(), 1);
  // An unset boolean extension reads as its default, so this holds when the option is absent as
  // well as when it is written out as false.
  EXPECT_FALSE(scale->options().GetExtension(zarvok::cloud::exactly_one));
  // The field numbers expected for the two options of one message's placement_strategy oneof.
  struct Strategy {
    const gp::Descriptor* message;
    int spread, partition;
  };
  for (const Strategy& s : {Strategy{compute::PlacementGroup::descriptor(), 7, 8},
                            Strategy{compute::CreatePlacementGroupRequest::descriptor(), 5, 6}}) {
    const auto* o = s.message->FindOneofByName("placement_strategy");
    ASSERT_NE(o, nullptr) << s.message->name();
    EXPECT_TRUE(o->options().GetExtension(zarvok::cloud::exactly_one)) << s.message->name();
    // Fatal, because the next lines read options 0 and 1 by index and an index past the end is not
    // allowed.
    ASSERT_EQ(o->field_count(), 2);
    EXPECT_EQ(o->field(0)->name(), "spread_placement_strategy");
    EXPECT_EQ(o->field(0)->number(), s.spread);
    EXPECT_EQ(o->field(1)->number(), s.partition);
  }
  // The spread strategy has no settings: picking it in the oneof is all the information it
  // carries, so an empty message must still count as a choice.
  EXPECT_EQ(compute::SpreadPlacementStrategy::descriptor()->field_count(), 0);

  // Paths take the form gRPC uses on the wire, "/package.Service/Method", with the leading slash.
  auto method = [](const std::string& path) {
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  const std::string v1 = "/zarvok.cloud.compute.v1.";
  // The option is returned by value, so callers can chain accessors on it without holding on to
  // the descriptor.
  auto operation = [&](const std::string& path) {
    return method(v1 + path)->options().GetExtension(zarvok::cloud::api::operation);
  };
  auto http = [&](const std::string& path) { return method(v1 + path)->options().GetExtension(google::api::http); };
  // The verb is part of what is checked. The HTTP rule keeps its path in a oneof with one member
  // per verb, and the accessor of a verb that is not set returns an empty string, so a method
  // moved from GET to POST would fail here with its path unchanged.
  EXPECT_EQ(http("GpuClusterService/ListInstances").get(), "/compute/v1/gpuClusters/{gpu_cluster_id}/instances");
  EXPECT_EQ(http("HostGroupService/UpdateHost").patch(), "/compute/v1/hostGroups/{host_group_id}/hosts/{host_id}");
  // The star sends the fields that are not bound in the path as the request body. Delete, checked
  // below, has none.
  EXPECT_EQ(http("HostGroupService/UpdateHost").body(), "*");
  EXPECT_EQ(http("HostGroupService/ListHosts").get(), "/compute/v1/hostGroups/{host_group_id}/hosts");
  EXPECT_EQ(http("PlacementGroupService/Delete").delete_(), "/compute/v1/placementGroups/{placement_group_id}");
  EXPECT_EQ(http("PlacementGroupService/Delete").body(), "");
  EXPECT_EQ(http("PlacementGroupService/Create").post(), "/compute/v1/placementGroups");
  // Type names in this option are plain strings that protobuf does not resolve, so a renamed
  // message would not break the build; comparisons like this one catch it. UpdateHost answers with
  // the Host, not with the group it belongs to.
  EXPECT_EQ(operation("HostGroupService/UpdateHost").metadata(), "UpdateHostGroupHostMetadata");
  EXPECT_EQ(operation("HostGroupService/UpdateHost").response(), "Host");
  EXPECT_EQ(operation("GpuClusterService/Update").response(), "GpuCluster");
  EXPECT_EQ(operation("PlacementGroupService/Create").metadata(), "CreatePlacementGroupMetadata");
  EXPECT_EQ(operation("PlacementGroupService/Create").response(), "PlacementGroup");
  for (const char* service : {"GpuClusterService", "HostGroupService", "PlacementGroupService"}) {
    const std::string s = service;
    // Types from outside the package are written with a longer name: the full one for Empty, and
    // one starting with "access." for the access binding types.
    EXPECT_EQ(operation(s + "/Delete").response(), "google.protobuf.Empty") << s;
    EXPECT_EQ(operation(s + "/SetAccessBindings").metadata(), "access.SetAccessBindingsMetadata") << s;
    EXPECT_EQ(operation(s + "/SetAccessBindings").response(), "access.AccessBindingsOperationResult") << s;
    EXPECT_EQ(operation(s + "/UpdateAccessBindings").metadata(), "access.UpdateAccessBindingsMetadata") << s;
    // UpdateAccessBindings carries a lint exemption for its HTTP verb, while SetAccessBindings
    // must not carry the tools option at all. That is why the second check asks whether the
    // extension is present instead of reading a value, which would look the same for an absent
    // option and one left at its defaults.
    EXPECT_TRUE(method(v1 + s + "/UpdateAccessBindings")
                    ->options()
                    .GetExtension(zarvok::cloud::api::tools::method)
                    .lint_skip()
                    .http_verb())
        << s;
    EXPECT_FALSE(method(v1 + s + "/SetAccessBindings")->options().HasExtension(zarvok::cloud::api::tools::method));
  }
  // The services' methods in their declared order.
  const auto* pg = reg::FindServiceByName("zarvok.cloud.compute.v1.PlacementGroupService");
  // Indexes count from zero. The order differs between services: placement groups declare
  // ListInstances before ListOperations, and GPU clusters declare them the other way round.
  EXPECT_EQ(pg->method(5)->name(), "ListInstances");
  EXPECT_EQ(pg->method(6)->name(), "ListOperations");
  const auto* gpu = reg::FindServiceByName("zarvok.cloud.compute.v1.GpuClusterService");
  EXPECT_EQ(gpu->method(5)->name(), "ListOperations");
  EXPECT_EQ(gpu->method(6)->name(), "ListInstances");
  const auto* hg = reg::FindServiceByName("zarvok.cloud.compute.v1.HostGroupService");
  EXPECT_EQ(hg->method(7)->name(), "ListHosts");
  EXPECT_EQ(hg->method(8)->name(), "UpdateHost");
}

// Lowercase letters satisfy the name and label patterns, so such a string can break just the
// length rules. Letters(50) would fit a 50-character bound and Letters(51) is the shortest that
// does not.
std::string Letters(int n) { return std::string(n, 'a'); }

// The empty alternative before the bar lets an unset name pass. Otherwise the longest match is one
// letter, 61 characters in the middle and one at the end, 63 in all.
const std::string kName = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
const std::string kLabelKey = "Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/";
// The star accepts an empty value, whereas a label key needs at least its leading lowercase
// letter.
const std::string kLabelValue = "Field does not match the pattern /[-_./\\@0-9a-z]*/";
const std::string kOneOf = "One of the options must be selected";
const std::string kPartitions = "Value must be in the range of 2 to 5";

// Of the GPU cluster messages only the list request has rules.
TEST(ComputePlacementSchemas, GpuClusterRules) {
  // A row holds a title, a maker for the message, the violations expected as "field: text", and
  // optionally the field mask to check under. An empty list means that the message must pass. With
  // a mask, rules of fields outside it are skipped: the empty folder_id fails in the first row and
  // passes under a mask of page_size.
  RunRuleCases({
      {"list: empty folder",
       MakeRow<compute::ListGpuClustersRequest>([](auto&) {}),
       {"folder_id: Field is required"}},
      {"list: every bound broken, in field order",
       MakeRow<compute::ListGpuClustersRequest>([](auto& r) {
         // Each value lies one past its bound, such as 51 characters against 50 and 1001 against
         // 1000, so a bound that moved up by even one would drop its violation from the expected
         // list.
         r.set_folder_id(Letters(51));
         r.set_page_size(1001);
         r.set_page_token(Letters(101));
         r.set_filter(Letters(1001));
         r.set_order_by(Letters(101));
       }),
       {"folder_id: Length must be less than or equal to 50", "page_size: Value must be less than or equal to 1000",
        "page_token: Length must be less than or equal to 100", "filter: Length must be less than or equal to 1000",
        "order_by: Length must be less than or equal to 100"}},
      {"list: a mask naming only the page size",
       MakeRow<compute::ListGpuClustersRequest>([](auto&) {}),
       {},
       {"page_size"}},
      {"create: nothing is checked",
       MakeRow<compute::CreateGpuClusterRequest>([](auto& r) {
         // The host group request rejects a name with capitals and label keys like these, K0 to
         // K99. Here the same kinds of input must give no violation, which tells a request without
         // rules from one whose rules happen to be met.
         r.set_name("Upper-Case");
         for (int i = 0; i < 100; ++i) (*r.mutable_labels())["K" + std::to_string(i)] = "V";
       }),
       {}},
      {"instances: no id, page size 5000",
       MakeRow<compute::ListGpuClusterInstancesRequest>([](auto& r) { r.set_page_size(5000); }),
       {}},
      {"operations: no id, page size 5000",
       MakeRow<compute::ListGpuClusterOperationsRequest>([](auto& r) { r.set_page_size(5000); }),
       {}},
  });
}

// Unlike the GPU cluster requests, the host group's create, update and host requests have rules of
// their own. What the create request does not check is its two policies, which the second row
// fills with odd values.
TEST(ComputePlacementSchemas, HostGroupRules) {
  RunRuleCases({
      {"create with only the folder: zone, then type",
       MakeRow<compute::CreateHostGroupRequest>([](auto& r) { r.set_folder_id("folder-1"); }),
       {"zone_id: Field is required", "type_id: Field is required"}},
      {"create: name, description, labels; scale and maintenance policies never looked at",
       MakeRow<compute::CreateHostGroupRequest>([](auto& r) {
         // The setters run in a different order from the expected violations: type_id is set third
         // but reported last, since violations come in field order and type_id has number 6.
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-a");
         r.set_type_id(Letters(51));
         r.set_name("1group");
         r.set_description(Letters(257));
         auto& labels = *r.mutable_labels();
         // One entry breaks both label rules. The capital E fails the key pattern and is reported
         // with the key in brackets; the value A fails the value pattern and is reported under
         // plain labels.
         labels["Env"] = "A";
         r.mutable_scale_policy()->mutable_fixed_scale()->set_size(-3);
         // The cast stores a raw number in the enum field. No violation is expected for it, nor
         // for the size of -3 above.
         r.set_maintenance_policy(static_cast<compute::MaintenancePolicy>(7));
       }),
       {"name: " + kName, "description: Length must be less than or equal to 256", "labels[Env]: " + kLabelKey,
        "labels: " + kLabelValue, "type_id: Length must be less than or equal to 50"}},
      {"create: 63-character name passes, empty scale policy passes",
       MakeRow<compute::CreateHostGroupRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-a");
         r.set_type_id("type-1");
         // 63 letters are the longest name the pattern accepts.
         r.set_name(Letters(63));
         // This makes the policy present with no option chosen in its oneof. It passes because
         // that oneof has no exactly-one rule, unlike the placement strategies.
         r.mutable_scale_policy();
       }),
       {}},
      {"update: a mask naming only labels skips the empty id",
       MakeRow<compute::UpdateHostGroupRequest>([](auto& r) { (*r.mutable_labels())[Letters(64)] = Letters(64); }),
       {"labels[" + Letters(64) + "]: Length must be in the range of 1 to 63",
        "labels: Length must be less than or equal to 63"},
       {"labels"}},
      {"host update: both ids required; no mask or deadline needed",
       MakeRow<compute::UpdateHostGroupHostRequest>([](auto& r) { r.set_host_group_id("hg-1"); }),
       {"host_id: Field is required"}},
      {"hosts and instances lists carry the common bounds",
       MakeRow<compute::ListHostGroupHostsRequest>([](auto& r) {
         // The id is filled in so that the page size is the one rule broken and the expected list
         // holds a single entry.
         r.set_host_group_id("hg-1");
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"instances list: filter bound",
       MakeRow<compute::ListHostGroupInstancesRequest>([](auto& r) {
         r.set_host_group_id("hg-1");
         r.set_filter(Letters(1001));
       }),
       {"filter: Length must be less than or equal to 1000"}},
  });
}

compute::PlacementGroup Partitioned(int64_t partitions) {
  compute::PlacementGroup g;
  // Touching the strategy selects it in the oneof whatever the count is, so a group built with 0
  // partitions has a strategy and can fail only on the range.
  g.mutable_partition_placement_strategy()->set_partitions(partitions);
  return g;
}

TEST(ComputePlacementSchemas, PlacementGroupRules) {
  // Kept in a vector, not passed straight to the runner, because the loop below adds one row for
  // each partition count.
  std::vector<RuleCase> cases = {
      {"create: no strategy, and nothing else checked",
       MakeRow<compute::CreatePlacementGroupRequest>([](auto&) {}),
       {"placement_strategy: " + kOneOf}},
      {"create: spread",
       MakeRow<compute::CreatePlacementGroupRequest>([](auto& r) { r.mutable_spread_placement_strategy(); }),
       {}},
      {"create: spread set, mask naming the partition only",
       MakeRow<compute::CreatePlacementGroupRequest>([](auto& r) { r.mutable_spread_placement_strategy(); }),
       {"placement_strategy: " + kOneOf},
       {"partition_placement_strategy"}},
      {"create: a mask naming only the name skips the oneof",
       MakeRow<compute::CreatePlacementGroupRequest>([](auto&) {}),
       {},
       {"name"}},
      {"group at the root without a strategy",
       MakeRow<compute::PlacementGroup>([](auto&) {}),
       {"placement_strategy: " + kOneOf}},
      {"list: each group by its own rules",
       [] {
         // Three groups show that violations carry the index of their element: 9 partitions are
         // out of range at index 0, 3 are fine and leave index 1 unmentioned, and the group
         // without a strategy is reported at index 2.
         auto r = std::make_unique<compute::ListPlacementGroupsResponse>();
         *r->add_placement_groups() = Partitioned(9);
         *r->add_placement_groups() = Partitioned(3);
         r->add_placement_groups();
         return r;
       },
       {"placement_groups[0].partition_placement_strategy.partitions: " + kPartitions,
        "placement_groups[2].placement_strategy: " + kOneOf}},
      {"list request: empty folder, negative page size passes",
       MakeRow<compute::ListPlacementGroupsRequest>([](auto& r) { r.set_page_size(-5); }),
       {"folder_id: Field is required"}},
      {"other requests carry no rules",
       MakeRow<compute::ListPlacementGroupInstancesRequest>([](auto& r) { r.set_page_size(5000); }),
       {}},
  };
  // Both bounds belong to the range; the unset count is 0 and fails.
  for (int64_t n : {-3, 0, 1, 2, 5, 6}) {
    // The maker runs later, inside RunRuleCases, so it must capture n by value; a reference would
    // point to a loop variable that no longer exists. Of the six counts, 2 and 5 pass, while -3,
    // 0, 1 and 6 each give the range violation.
    cases.push_back({"create: partitions",
                     [n] {
                       auto r = std::make_unique<compute::CreatePlacementGroupRequest>();
                       // For a count of 0 the strategy still counts as chosen, so the violation
                       // names the partitions field and not the oneof.
                       r->mutable_partition_placement_strategy()->set_partitions(n);
                       return r;
                     },
                     n == 2 || n == 5
                         ? std::vector<std::string>{}
                         : std::vector<std::string>{"partition_placement_strategy.partitions: " + kPartitions}});
  }
  RunRuleCases(cases);
}

// Every list of instances masks each instance's metadata values in the CRC
// form; every operations list masks what its operations carry.
TEST(ComputePlacementSchemas, LogMasks) {
  // The two lengths sit on either side of the point where masking changes form: 31 bytes are
  // replaced by a plain marker, 32 by one that includes a checksum.
  const std::string v31(31, 'x'), v32(32, 'y');
  std::string v33;
  // This makes 33 bytes but only 11 characters. It is expected in the checksum form, which shows
  // that the length is measured in bytes; counted in characters it would get the plain marker.
  for (int i = 0; i < 11; ++i) v33 += "\xE2\x82\xAC";  // eleven three-byte characters
  compute::Instance instance;
  instance.set_id("instance-1");
  instance.set_name("vm-1");
  auto& metadata = *instance.mutable_metadata();
  metadata["a"] = v31;
  metadata["b"] = v32;
  metadata["c"] = "";
  metadata["d"] = v33;
  // The three list responses share no base class but Message, so the helper finds their instances
  // field by name through reflection. The argument must be an empty list, because the checks below
  // read elements 0 and 1.
  auto check_instances = [&](gp::Message* list, const char* what) {
    const auto* f = list->GetDescriptor()->FindFieldByName("instances");
    list->GetReflection()->AddMessage(list, f)->CopyFrom(instance);
    list->GetReflection()->AddMessage(list, f);  // an instance without metadata
    // Returns a masked copy and leaves its argument alone, unlike HideSensitive further down,
    // which changes the message it is given. The field descriptor f fits both messages because
    // they are of the same type.
    auto masked = pkg::logutil::HideSensitiveValues(list);
    // The cast holds because the list is a generated message, so its elements are real Instance
    // objects and not dynamic ones.
    const auto& got = static_cast<const compute::Instance&>(masked->GetReflection()->GetRepeatedMessage(*masked, f, 0));
    EXPECT_EQ(got.metadata().at("a"), "*** hidden ***") << what;
    // An empty value stays empty instead of turning into a marker, so a log still shows that
    // nothing was set.
    EXPECT_EQ(got.metadata().at("c"), "") << what;
    for (const char* key : {"b", "d"}) {
      const std::string& v = got.metadata().at(key);
      // The whole value must match, so no part of the original can remain around the marker. Only
      // the shape of the checksum is checked, eight uppercase hex digits, not its value.
      EXPECT_TRUE(RE2::FullMatch(v, R"(\*\*\* Hidden\. \(CRC-32c: [0-9A-F]{8}\) \*\*\*)")) << what << ": " << v;
    }
    // Masking replaces values but drops no keys.
    EXPECT_EQ(got.metadata().size(), 4u) << what;
    EXPECT_EQ(got.name(), "vm-1") << what;
    EXPECT_TRUE(static_cast<const compute::Instance&>(masked->GetReflection()->GetRepeatedMessage(*masked, f, 1))
                    .metadata()
                    .empty());
    // The caller's copy stays as it was.
    EXPECT_EQ(static_cast<const compute::Instance&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0))
                  .metadata()
                  .at("b"),
              v32);
  };
  compute::ListGpuClusterInstancesResponse gpu;
  compute::ListHostGroupInstancesResponse hosts;
  compute::ListPlacementGroupInstancesResponse placed;
  check_instances(&gpu, "GPU cluster");
  check_instances(&hosts, "host group");
  check_instances(&placed, "placement group");

  zarvok::cloud::operation::Operation op;
  compute::UpdateHostGroupMetadata update;
  update.set_host_group_id("hg-1");
  // The operation carries two packed payloads: metadata with nothing to mask, and a response that
  // does need masking. The mask therefore has to open each Any, and change just the second.
  op.mutable_metadata()->PackFrom(update);
  op.mutable_response()->PackFrom(instance);
  auto check_operations = [&](gp::Message* list, const char* what) {
    const auto* f = list->GetDescriptor()->FindFieldByName("operations");
    list->GetReflection()->AddMessage(list, f)->CopyFrom(op);
    // Masks the list in place. The list holds its own copy of op, so op keeps the original bytes
    // for the comparison at the end of this helper.
    pkg::logutil::HideSensitive(list);
    const auto& masked_op =
        static_cast<const zarvok::cloud::operation::Operation&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0));
    compute::Instance inner;
    // A fatal failure inside the lambda ends only this call, so the other lists are still checked.
    // Unpacking also shows that the masked payload was packed again under its own type.
    ASSERT_TRUE(masked_op.response().UnpackTo(&inner)) << what;
    EXPECT_EQ(inner.metadata().at("a"), "*** hidden ***") << what;
    // Compares the packed metadata byte for byte, type name included, so even a harmless repacking
    // that changed the encoding would show.
    EXPECT_EQ(masked_op.metadata().SerializeAsString(), op.metadata().SerializeAsString()) << what;
  };
  compute::ListGpuClusterOperationsResponse gpu_ops;
  compute::ListHostGroupOperationsResponse host_ops;
  compute::ListPlacementGroupOperationsResponse placed_ops;
  check_operations(&gpu_ops, "GPU cluster");
  check_operations(&host_ops, "host group");
  check_operations(&placed_ops, "placement group");

  // The resources and their lists hold nothing to mask.
  compute::ListPlacementGroupsResponse groups;
  (*groups.add_placement_groups()->mutable_labels())["secret"] = std::string(40, 's');
  // At 40 characters this text is long enough for the checksum form if the field were masked, so
  // an unchanged message shows that the field is not covered.
  compute::GpuCluster cluster;
  cluster.set_description(std::string(40, 'd'));
  compute::ListHostGroupHostsResponse host_list;
  host_list.add_hosts()->set_server_id("server-1");
  // The result tells whether anything was masked. A label called "secret" does not count: what is
  // masked depends on the schema, not on the names of keys.
  EXPECT_FALSE(pkg::logutil::HideSensitive(&groups));
  EXPECT_FALSE(pkg::logutil::HideSensitive(&cluster));
  EXPECT_FALSE(pkg::logutil::HideSensitive(&host_list));
  EXPECT_EQ(groups.placement_groups(0).labels().at("secret"), std::string(40, 's'));
}

// Adds typed helpers to the shared fixture, which provides the SDK, the test cloud, the call
// context and the record of sent requests that the tests below use.
class ComputePlacementClientsTest : public oru::testing::CloudClientsTest {
 protected:
  template <typename C>
  C Client() {
    // The service id is compared at compile time, so a client that belongs to another service does
    // not build here.
    static_assert(C::kServiceId == std::string_view("compute"));
    return sdk_->ServiceClient<C>();
  }
  // Answers `method` with one page holding `item` in `field`.
  void AnswerList(const std::string& method, const char* field, const gp::Message& item) {
    // The handler runs after this function has returned, so it needs a copy of the item that it
    // owns. New() makes a message of the item's own type, which lets one helper serve both
    // instances and hosts.
    std::shared_ptr<gp::Message> kept(item.New());
    kept->CopyFrom(item);
    // Only the pointer to the field name is captured, so the name must outlive the handler; the
    // callers pass string literals. The request is ignored, so each call to the method gets the
    // same page.
    cloud_->SetHandler(method, [field, kept](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
      auto* out = reply.Add();
      // The field must be a repeated message field of the method's response, with elements of the
      // same type as the item.
      out->GetReflection()->AddMessage(out, out->GetDescriptor()->FindFieldByName(field))->CopyFrom(*kept);
      return grpc::Status::OK;
    });
  }
};

TEST_F(ComputePlacementClientsTest, GpuClusters) {
  auto clusters = Client<compute::GpuClusterServiceClient>();
  compute::CreateGpuClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("cluster-1");
  create.set_zone_id("zone-a");
  create.set_interconnect_type(compute::INFINIBAND);
  auto op = clusters.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::GpuCluster made;
  // Unpacking fails if the operation holds another type, so this also checks that Create answers
  // with a GpuCluster.
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.interconnect_type(), compute::INFINIBAND);
  // Reads the request as the cloud received it, which shows that the zone went over the wire and
  // was not merely echoed in the answer.
  EXPECT_EQ(Sent<compute::CreateGpuClusterRequest>("/zarvok.cloud.compute.v1.GpuClusterService/Create").zone_id(),
            "zone-a");

  compute::ListGpuClustersRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"cluster-1\"");
  auto found = clusters.GpuClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(found.ok()) << fendral::errors::TextOf(found.error());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id(), made.id());

  compute::Instance member;
  member.set_id("instance-1");
  // The canned answer has to be in place before the iterator makes its first call.
  AnswerList("/zarvok.cloud.compute.v1.GpuClusterService/ListInstances", "instances", member);
  compute::ListGpuClusterInstancesRequest members;
  members.set_gpu_cluster_id(made.id());
  // The request leaves its page size unset, and the iterator fills it in from the number of items
  // wanted: Take(5) sends a page size of 5, checked below. TakeAll in the host group test sends
  // 1000.
  auto got = clusters.GpuClusterInstancesIterator(ctx_, members).Take(5);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].id(), "instance-1");
  const auto sent =
      Sent<compute::ListGpuClusterInstancesRequest>("/zarvok.cloud.compute.v1.GpuClusterService/ListInstances");
  EXPECT_EQ(sent.gpu_cluster_id(), made.id());
  EXPECT_EQ(sent.page_size(), 5);
}

TEST_F(ComputePlacementClientsTest, HostGroups) {
  auto groups = Client<compute::HostGroupServiceClient>();
  // No zone is set, although the rules tested above require one. The call must still succeed, so
  // those rules are not enforced on the way through this client and the test cloud.
  compute::CreateHostGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("hosts-1");
  create.set_type_id("type-1");
  create.set_maintenance_policy(compute::RESTART);
  create.mutable_scale_policy()->mutable_fixed_scale()->set_size(2);
  auto op = groups.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::HostGroup made;
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.scale_policy().fixed_scale().size(), 2);
  EXPECT_EQ(made.maintenance_policy(), compute::RESTART);

  compute::UpdateHostGroupRequest update;
  update.set_host_group_id(made.id());
  update.set_name("hosts-2");
  // This value is there to be ignored: the mask names only the name, so the description must still
  // read as empty afterwards.
  update.set_description("not applied");
  update.mutable_update_mask()->add_paths("name");
  ASSERT_TRUE(groups.Update(ctx_, update).ok());
  // The group is read back with a separate call, so the check is on what the cloud stored and not
  // on what Update returned.
  compute::GetHostGroupRequest get;
  get.set_host_group_id(made.id());
  auto got = groups.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->name(), "hosts-2");
  EXPECT_EQ(got->description(), "");

  compute::Host host;
  host.set_id("host-1");
  host.set_status(compute::Host::UP);
  // A nested message inside the listed host, read back below to show that the iterator hands over
  // whole items and not just their top-level fields.
  host.mutable_replacement()->set_host_id("host-2");
  AnswerList("/zarvok.cloud.compute.v1.HostGroupService/ListHosts", "hosts", host);
  compute::ListHostGroupHostsRequest hosts;
  hosts.set_host_group_id(made.id());
  auto listed = groups.HostGroupHostsIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].replacement().host_id(), "host-2");
  // 1000 is also the largest page size that the rules of this request accept, so reading
  // everything uses the biggest pages allowed.
  EXPECT_EQ(Sent<compute::ListHostGroupHostsRequest>("/zarvok.cloud.compute.v1.HostGroupService/ListHosts").page_size(),
            1000);
}

TEST_F(ComputePlacementClientsTest, PlacementGroups) {
  auto groups = Client<compute::PlacementGroupServiceClient>();
  compute::CreatePlacementGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("spread-1");
  // Despite its name, this group uses the partition strategy. The count of 3 lies inside the
  // accepted range of 2 to 5.
  create.mutable_partition_placement_strategy()->set_partitions(3);
  auto op = groups.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  // The operation is already finished when Create returns, so its response can be unpacked at once
  // without polling.
  EXPECT_TRUE(op->done());
  compute::PlacementGroup made;
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.partition_placement_strategy().partitions(), 3);
  // Checks which option of the oneof is set, since reading the count of an option that is not set
  // would just give 0.
  EXPECT_EQ(made.placement_strategy_case(), compute::PlacementGroup::kPartitionPlacementStrategy);

  compute::ListPlacementGroupsRequest list;
  list.set_folder_id("folder-1");
  auto all = groups.PlacementGroupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);

  compute::DeletePlacementGroupRequest del;
  del.set_placement_group_id(made.id());
  auto deleted = groups.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  EXPECT_TRUE(deleted->done());
  // An operation can finish with an error, so being done is not enough to show that the deletion
  // worked.
  EXPECT_FALSE(deleted->has_error());
  compute::GetPlacementGroupRequest get;
  get.set_placement_group_id(made.id());
  auto gone = groups.Get(ctx_, get);
  // The message must name the resource type and the id asked for. The id comes from the local copy
  // made at creation, which the deletion does not touch.
  EXPECT_EQ(fendral::errors::TextOf(gone.error()),
            "rpc error: code = NotFound desc = PlacementGroup " + made.id() + " not found");
}

}  // namespace
