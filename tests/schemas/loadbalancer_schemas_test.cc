// The network load balancer schemas, v1 and its twin v1alpha: every name of
// both packages found through the index in a fresh process, with the files'
// declaration orders, imports and totals; where v1alpha differs from v1 (its
// balancer, listener and listener specification, the smaller enumerations);
// and the method options of both services.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FieldNumbers;

const gp::Descriptor* Message(const std::string& version, const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName("zarvok.cloud.loadbalancer." + version + "." + name);
  EXPECT_NE(d, nullptr) << version << " " << name;
  return d;
}

std::vector<std::string> Values(const gp::EnumDescriptor* e) {
  std::vector<std::string> out;
  for (int i = 0; e != nullptr && i < e->value_count(); ++i) out.push_back(e->value(i)->name());
  return out;
}

oru::testing::SchemaFamily Family(const std::string& version) {
  const bool alpha = version == "v1alpha";
  const std::string package = "zarvok.cloud.loadbalancer." + version;
  auto file = [&](const std::string& name) { return "zarvok/cloud/loadbalancer/" + version + "/" + name + ".proto"; };
  const std::vector<std::string> service_imports = {"google/api/annotations.proto", "google/protobuf/field_mask.proto",
                                                    "zarvok/cloud/api/operation.proto", "zarvok/cloud/validation.proto",
                                                    "zarvok/cloud/operation/operation.proto"};
  auto with = [&](const std::string& last) {
    std::vector<std::string> out = service_imports;
    out.push_back(last);
    return out;
  };
  std::vector<std::string> service_messages = {
      "GetNetworkLoadBalancerRequest", "ListNetworkLoadBalancersRequest", "ListNetworkLoadBalancersResponse",
      "CreateNetworkLoadBalancerRequest", "CreateNetworkLoadBalancerMetadata", "UpdateNetworkLoadBalancerRequest",
      "UpdateNetworkLoadBalancerMetadata", "DeleteNetworkLoadBalancerRequest", "DeleteNetworkLoadBalancerMetadata",
      "StartNetworkLoadBalancerRequest", "StartNetworkLoadBalancerMetadata", "StopNetworkLoadBalancerRequest",
      "StopNetworkLoadBalancerMetadata", "AttachNetworkLoadBalancerTargetGroupRequest",
      "AttachNetworkLoadBalancerTargetGroupMetadata", "DetachNetworkLoadBalancerTargetGroupRequest",
      "DetachNetworkLoadBalancerTargetGroupMetadata", "AddNetworkLoadBalancerListenerRequest",
      "AddNetworkLoadBalancerListenerMetadata", "RemoveNetworkLoadBalancerListenerRequest",
      "RemoveNetworkLoadBalancerListenerMetadata", "ListNetworkLoadBalancerOperationsRequest",
      "ListNetworkLoadBalancerOperationsResponse", "GetTargetStatesRequest", "GetTargetStatesResponse",
      "ExternalAddressSpec"};
  // v1alpha has no internal address.
  if (!alpha) service_messages.push_back("InternalAddressSpec");
  for (const char* m : {"ListenerSpec", "CreateNetworkLoadBalancerRequest.LabelsEntry",
                        "UpdateNetworkLoadBalancerRequest.LabelsEntry"}) {
    service_messages.push_back(m);
  }
  return {
      .files =
          {
              {file("health_check"),
               package,
               {"google/protobuf/duration.proto", "zarvok/cloud/validation.proto"},
               {"HealthCheck", "HealthCheck.TcpOptions", "HealthCheck.HttpOptions"},
               {},
               {}},
              {file("network_load_balancer"),
               package,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto", file("health_check")},
               {"NetworkLoadBalancer", "AttachedTargetGroup", "Listener", "TargetState",
                "NetworkLoadBalancer.LabelsEntry"},
               {"IpVersion", "NetworkLoadBalancer.Status", "NetworkLoadBalancer.Type",
                "NetworkLoadBalancer.SessionAffinity", "Listener.Protocol", "TargetState.Status"},
               {}},
              {file("network_load_balancer_service"),
               package,
               with(file("network_load_balancer")),
               service_messages,
               {},
               {"NetworkLoadBalancerService"}},
              {file("target_group"),
               package,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"TargetGroup", "Target", "TargetGroup.LabelsEntry"},
               {},
               {}},
              {file("target_group_service"),
               package,
               with(file("target_group")),
               {"GetTargetGroupRequest", "ListTargetGroupsRequest", "ListTargetGroupsResponse",
                "CreateTargetGroupRequest", "CreateTargetGroupMetadata", "UpdateTargetGroupRequest",
                "UpdateTargetGroupMetadata", "DeleteTargetGroupRequest", "DeleteTargetGroupMetadata",
                "AddTargetsRequest", "AddTargetsMetadata", "RemoveTargetsRequest", "RemoveTargetsMetadata",
                "ListTargetGroupOperationsRequest", "ListTargetGroupOperationsResponse",
                "CreateTargetGroupRequest.LabelsEntry", "UpdateTargetGroupRequest.LabelsEntry"},
               {},
               {"TargetGroupService"}},
          },
      .go_package = "loadbalancer",
      .messages = alpha ? 57 : 58,
      .enums = 6,
      .services = 2,
      .unary_methods = 21,
      .streaming_methods = 0,
  };
}

TEST(LoadBalancerSchemasDeathTest, EveryNameOfV1RegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family("v1")), ::testing::ExitedWithCode(0),
              "files: 5, names: 66, wrong: 0");
}

TEST(LoadBalancerSchemasDeathTest, EveryNameOfV1alphaRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family("v1alpha")), ::testing::ExitedWithCode(0),
              "files: 5, names: 65, wrong: 0");
}

// The pattern rules, map keys included: 15 in v1 and 13 in v1alpha, which
// names no listener, of three texts.
TEST(LoadBalancerSchemas, PatternRules) {
  for (const auto& [version, names] : std::vector<std::pair<std::string, int>>{{"v1", 7}, {"v1alpha", 5}}) {
    const std::map<std::string, int> want = {
        {"|[a-z][-a-z0-9]{1,61}[a-z0-9]", names}, {"[a-z][-_0-9a-z]*", 4}, {"[-_0-9a-z]*", 4}};
    EXPECT_EQ(oru::testing::PatternRules(Family(version)), want) << version;
  }
}

TEST(LoadBalancerSchemas, WhereTheTwoVersionsDiffer) {
  struct Row {
    const char* message;
    std::vector<int> v1, v1alpha;
  };
  for (const Row& r : std::vector<Row>{
           {"NetworkLoadBalancer",
            {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14},
            {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}},
           {"Listener", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3}},
           // The address oneof stands before the target port in v1.
           {"ListenerSpec", {1, 2, 3, 4, 6, 5}, {1, 2, 3}},
           {"RemoveNetworkLoadBalancerListenerRequest", {1, 2}, {1, 2, 3, 4}},
           {"CreateNetworkLoadBalancerRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8}},
           {"UpdateNetworkLoadBalancerRequest", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7}},
           {"TargetGroup", {1, 2, 3, 4, 5, 6, 7, 9}, {1, 2, 3, 4, 5, 6, 7, 9}},
           {"CreateTargetGroupRequest", {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 7}},
       }) {
    EXPECT_EQ(FieldNumbers(Message("v1", r.message)), r.v1) << r.message;
    EXPECT_EQ(FieldNumbers(Message("v1alpha", r.message)), r.v1alpha) << r.message;
  }
  EXPECT_EQ(Message("v1alpha", "Listener")->FindFieldByName("address")->number(), 1);
  EXPECT_EQ(Message("v1", "Listener")->FindFieldByName("name")->number(), 1);
  EXPECT_EQ(Message("v1alpha", "NetworkLoadBalancer")->FindFieldByName("deletion_protection"), nullptr);
  EXPECT_EQ(Message("v1alpha", "ListenerSpec")->FindOneofByName("address")->field_count(), 1);
  for (const char* v : {"v1", "v1alpha"}) {
    EXPECT_FALSE(Message(v, "ListenerSpec")->FindOneofByName("address")->options().GetExtension(
        zarvok::cloud::exactly_one));
    EXPECT_TRUE(Message(v, "HealthCheck")->FindOneofByName("options")->options().GetExtension(
        zarvok::cloud::exactly_one));
  }

  struct Enum {
    const char* name;
    std::vector<std::string> v1, v1alpha;
  };
  for (const Enum& e : std::vector<Enum>{
           {"NetworkLoadBalancer.Type", {"TYPE_UNSPECIFIED", "EXTERNAL", "INTERNAL"}, {"TYPE_UNSPECIFIED", "EXTERNAL"}},
           {"Listener.Protocol", {"PROTOCOL_UNSPECIFIED", "TCP", "UDP"}, {"PROTOCOL_UNSPECIFIED", "TCP"}},
           {"NetworkLoadBalancer.Status",
            {"STATUS_UNSPECIFIED", "CREATING", "STARTING", "ACTIVE", "STOPPING", "STOPPED", "DELETING", "INACTIVE"},
            {"STATUS_UNSPECIFIED", "CREATING", "STARTING", "ACTIVE", "STOPPING", "STOPPED", "DELETING", "INACTIVE"}},
           {"NetworkLoadBalancer.SessionAffinity",
            {"SESSION_AFFINITY_UNSPECIFIED", "CLIENT_IP_PORT_PROTO"},
            {"SESSION_AFFINITY_UNSPECIFIED", "CLIENT_IP_PORT_PROTO"}},
           {"TargetState.Status",
            {"STATUS_UNSPECIFIED", "INITIAL", "HEALTHY", "UNHEALTHY", "DRAINING", "INACTIVE"},
            {"STATUS_UNSPECIFIED", "INITIAL", "HEALTHY", "UNHEALTHY", "DRAINING", "INACTIVE"}},
           {"IpVersion", {"IP_VERSION_UNSPECIFIED", "IPV4", "IPV6"}, {"IP_VERSION_UNSPECIFIED", "IPV4", "IPV6"}},
       }) {
    EXPECT_EQ(Values(reg::FindEnumTypeByName(std::string("zarvok.cloud.loadbalancer.v1.") + e.name)), e.v1) << e.name;
    EXPECT_EQ(Values(reg::FindEnumTypeByName(std::string("zarvok.cloud.loadbalancer.v1alpha.") + e.name)), e.v1alpha)
        << e.name;
  }
}

TEST(LoadBalancerSchemas, MethodOptions) {
  for (const std::string version : {"v1", "v1alpha"}) {
    SCOPED_TRACE(version);
    const std::string service = "zarvok.cloud.loadbalancer." + version + ".";
    const std::string all = "/load-balancer/" + version + "/networkLoadBalancers";
    const std::string one = all + "/{network_load_balancer_id}";
    const std::string empty = "google.protobuf.Empty";
    const std::string nlb = "NetworkLoadBalancer";
    oru::testing::CheckMethodOptions(service + "NetworkLoadBalancerService", {
        {"Get", ("GET " + one).c_str(), "", "", false},
        {"List", ("GET " + all).c_str(), "", "", false},
        {"Create", ("POST " + all + " *").c_str(), "CreateNetworkLoadBalancerMetadata", nlb.c_str(), false},
        {"Update", ("PATCH " + one + " *").c_str(), "UpdateNetworkLoadBalancerMetadata", nlb.c_str(), false},
        {"Delete", ("DELETE " + one).c_str(), "DeleteNetworkLoadBalancerMetadata", empty.c_str(), false},
        // Start and stop end with nothing and send no body.
        {"Start", ("POST " + one + ":start").c_str(), "StartNetworkLoadBalancerMetadata", empty.c_str(), false},
        {"Stop", ("POST " + one + ":stop").c_str(), "StopNetworkLoadBalancerMetadata", empty.c_str(), false},
        {"AttachTargetGroup", ("POST " + one + ":attachTargetGroup *").c_str(),
         "AttachNetworkLoadBalancerTargetGroupMetadata", nlb.c_str(), false},
        {"DetachTargetGroup", ("POST " + one + ":detachTargetGroup *").c_str(),
         "DetachNetworkLoadBalancerTargetGroupMetadata", nlb.c_str(), false},
        {"GetTargetStates", ("GET " + one + ":getTargetStates").c_str(), "", "", false},
        {"AddListener", ("POST " + one + ":addListener *").c_str(), "AddNetworkLoadBalancerListenerMetadata",
         nlb.c_str(), false},
        {"RemoveListener", ("POST " + one + ":removeListener *").c_str(), "RemoveNetworkLoadBalancerListenerMetadata",
         nlb.c_str(), false},
        {"ListOperations", ("GET " + one + "/operations").c_str(), "", "", false},
    });
    const std::string groups = "/load-balancer/" + version + "/targetGroups";
    const std::string group = groups + "/{target_group_id}";
    oru::testing::CheckMethodOptions(service + "TargetGroupService", {
        {"Get", ("GET " + group).c_str(), "", "", false},
        {"List", ("GET " + groups).c_str(), "", "", false},
        {"Create", ("POST " + groups + " *").c_str(), "CreateTargetGroupMetadata", "TargetGroup", false},
        {"Update", ("PATCH " + group + " *").c_str(), "UpdateTargetGroupMetadata", "TargetGroup", false},
        {"Delete", ("DELETE " + group).c_str(), "DeleteTargetGroupMetadata", empty.c_str(), false},
        {"AddTargets", ("POST " + group + ":addTargets *").c_str(), "AddTargetsMetadata", "TargetGroup", false},
        {"RemoveTargets", ("POST " + group + ":removeTargets *").c_str(), "RemoveTargetsMetadata", "TargetGroup",
         false},
        {"ListOperations", ("GET " + group + "/operations").c_str(), "", "", false},
    });
  }
}

}  // namespace
