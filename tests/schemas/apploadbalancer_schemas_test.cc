// The application load balancer schemas: every name of the thirteen files
// found through the index in a fresh process, with the files' declaration
// orders, imports and totals; the numbers that leave declaration order, the
// unused and reserved ones; which oneofs require one option; the enumerations'
// values, three of which start with a real value at 0; and the method options
// of the five services.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <map>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FieldNumbers;

// Carries no dot at its end, because the family table passes it unchanged as the package of each
// file. Lookups by name therefore add the dot themselves, as in kPackage + "." + "Payload".
constexpr char kPackage[] = "zarvok.cloud.apploadbalancer.v1";

// Turns a bare file name into a full import path: File("tls") gives
// "zarvok/cloud/apploadbalancer/v1/tls.proto". The family table uses it both for a file's own path
// and for imports from the same package, so the two spellings cannot drift apart.
std::string File(const std::string& name) { return "zarvok/cloud/apploadbalancer/v1/" + name + ".proto"; }

// Finds a message by its name inside the package; a nested one is written after its parent, as in
// "Principal.HeaderMatcher". The check is EXPECT and not ASSERT because GoogleTest's fatal
// assertions need a function that returns void. A miss is therefore recorded and null still comes
// back, so a caller that must stop at a miss needs its own ASSERT.
const gp::Descriptor* Message(const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName(std::string(kPackage) + "." + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Holds the expected shape of the package as one table, read by both the name sweep and the
// pattern count. Each row gives path, package, imports, messages, enumerations and services, in
// that order. Nested messages come after all the top-level messages of their file and carry the
// parent's name. A schema change has to be made in the row and in the totals at the end.
oru::testing::SchemaFamily Family() {
  const std::string validation = "zarvok/cloud/validation.proto";
  const std::string tools = "zarvok/cloud/api/tools/options.proto";
  // The imports that open the list of each of the five service files.
  // "zarvok/cloud/api/operation.proto" is not the same file as
  // "zarvok/cloud/operation/operation.proto"; the second stays in the rows because some services
  // import the tools options before it.
  const std::vector<std::string> service_imports = {"google/api/annotations.proto",
                                                    "google/protobuf/field_mask.proto",
                                                    "zarvok/cloud/api/operation.proto"};
  // Appends a file's own imports to a shared head. The head is taken by value, so the insert
  // changes a copy and service_imports still has its three entries for the next row. The result
  // keeps the order head, then tail, and that is the import order the row states.
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The LabelsEntry messages are the entry types that protoc makes for map fields; they count as
  // messages like the rest. The message total is the sum of the rows: 21 + 19 + 2 + 13 + 23 + 37 +
  // 2 + 1 + 3 + 17 + 1 + 18 + 13 = 170. The seven enumerations sit in four files, and the five
  // services in one file each.
  return {
      .files =
          {
              {File("backend_group"),
               kPackage,
               {"google/protobuf/duration.proto", "google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto",
                tools, File("payload"), File("tls"), validation},
               {"BackendGroup", "StreamBackendGroup", "HttpBackendGroup", "GrpcBackendGroup", "HeaderSessionAffinity",
                "CookieSessionAffinity", "ConnectionSessionAffinity", "LoadBalancingConfig", "StreamBackend",
                "HttpBackend", "GrpcBackend", "TargetGroupsBackend", "PlaintextTransportSettings",
                "SecureTransportSettings", "BackendTls", "StorageBucketBackend", "HealthCheck",
                "BackendGroup.LabelsEntry", "HealthCheck.StreamHealthCheck", "HealthCheck.HttpHealthCheck",
                "HealthCheck.GrpcHealthCheck"},
               {"LoadBalancingMode"},
               {}},
              {File("backend_group_service"),
               kPackage,
               with(service_imports,
                    {tools, "zarvok/cloud/operation/operation.proto", File("backend_group"), validation}),
               {"GetBackendGroupRequest", "ListBackendGroupsRequest", "ListBackendGroupsResponse",
                "DeleteBackendGroupRequest", "DeleteBackendGroupMetadata", "UpdateBackendGroupRequest",
                "UpdateBackendGroupMetadata", "CreateBackendGroupRequest", "CreateBackendGroupMetadata",
                "AddBackendRequest", "AddBackendMetadata", "UpdateBackendRequest", "UpdateBackendMetadata",
                "RemoveBackendRequest", "RemoveBackendMetadata", "ListBackendGroupOperationsRequest",
                "ListBackendGroupOperationsResponse", "UpdateBackendGroupRequest.LabelsEntry",
                "CreateBackendGroupRequest.LabelsEntry"},
               {},
               {"BackendGroupService"}},
              {File("http_router"),
               kPackage,
               {"google/protobuf/timestamp.proto", File("virtual_host")},
               {"HttpRouter", "HttpRouter.LabelsEntry"},
               {},
               {}},
              {File("http_router_service"),
               kPackage,
               with(service_imports,
                    {"zarvok/cloud/operation/operation.proto", File("http_router"), File("virtual_host"), validation}),
               {"GetHttpRouterRequest", "ListHttpRoutersRequest", "ListHttpRoutersResponse", "DeleteHttpRouterRequest",
                "DeleteHttpRouterMetadata", "UpdateHttpRouterRequest", "UpdateHttpRouterMetadata",
                "CreateHttpRouterRequest", "CreateHttpRouterMetadata", "ListHttpRouterOperationsRequest",
                "ListHttpRouterOperationsResponse", "UpdateHttpRouterRequest.LabelsEntry",
                "CreateHttpRouterRequest.LabelsEntry"},
               {},
               {"HttpRouterService"}},
              {File("load_balancer"),
               kPackage,
               {"google/protobuf/timestamp.proto", validation, File("logging"), File("target_group")},
               {"LoadBalancer", "Address", "ExternalIpv4Address", "InternalIpv4Address", "ExternalIpv6Address",
                "Location", "AllocationPolicy", "Listener", "Endpoint", "HttpListener", "TlsListener",
                "StreamListener", "Http2Options", "StreamHandler", "HttpHandler", "Redirects", "SniMatch",
                "TlsHandler", "TargetState", "AutoScalePolicy", "LoadBalancer.LabelsEntry",
                "TargetState.HealthcheckStatus", "TargetState.ZoneHealthcheckStatus"},
               {"LoadBalancer.Status", "TargetState.Status"},
               {}},
              {File("load_balancer_service"),
               kPackage,
               with(service_imports, {tools, "zarvok/cloud/operation/operation.proto", File("load_balancer"),
                                      File("logging"), validation}),
               {"GetLoadBalancerRequest", "ListLoadBalancersRequest", "ListLoadBalancersResponse",
                "DeleteLoadBalancerRequest", "DeleteLoadBalancerMetadata", "UpdateLoadBalancerRequest",
                "UpdateLoadBalancerMetadata", "CreateLoadBalancerRequest", "CreateLoadBalancerMetadata",
                "StartLoadBalancerRequest", "StartLoadBalancerMetadata", "StopLoadBalancerRequest",
                "StopLoadBalancerMetadata", "AddListenerRequest", "AddListenerMetadata", "RemoveListenerRequest",
                "RemoveListenerMetadata", "UpdateListenerRequest", "UpdateListenerMetadata", "AddressSpec",
                "ExternalIpv4AddressSpec", "InternalIpv4AddressSpec", "ExternalIpv6AddressSpec", "EndpointSpec",
                "ListenerSpec", "GetTargetStatesRequest", "GetTargetStatesResponse", "AddSniMatchRequest",
                "AddSniMatchMetadata", "RemoveSniMatchRequest", "RemoveSniMatchMetadata", "UpdateSniMatchRequest",
                "UpdateSniMatchMetadata", "ListLoadBalancerOperationsRequest", "ListLoadBalancerOperationsResponse",
                "UpdateLoadBalancerRequest.LabelsEntry", "CreateLoadBalancerRequest.LabelsEntry"},
               {},
               {"LoadBalancerService"}},
              {File("logging"),
               kPackage,
               {"google/protobuf/wrappers.proto", validation, "google/rpc/code.proto"},
               {"LogDiscardRule", "LogOptions"},
               {"HttpCodeInterval"},
               {}},
              {File("payload"), kPackage, {validation}, {"Payload"}, {}, {}},
              {File("target_group"),
               kPackage,
               {"google/protobuf/timestamp.proto", validation},
               {"TargetGroup", "Target", "TargetGroup.LabelsEntry"},
               {},
               {}},
              {File("target_group_service"),
               kPackage,
               with(service_imports, {"zarvok/cloud/operation/operation.proto", File("target_group"), validation}),
               {"GetTargetGroupRequest", "ListTargetGroupsRequest", "ListTargetGroupsResponse",
                "DeleteTargetGroupRequest", "DeleteTargetGroupMetadata", "UpdateTargetGroupRequest",
                "UpdateTargetGroupMetadata", "CreateTargetGroupRequest", "CreateTargetGroupMetadata",
                "AddTargetsRequest", "AddTargetsMetadata", "RemoveTargetsRequest", "RemoveTargetsMetadata",
                "ListTargetGroupOperationsRequest", "ListTargetGroupOperationsResponse",
                "UpdateTargetGroupRequest.LabelsEntry", "CreateTargetGroupRequest.LabelsEntry"},
               {},
               {"TargetGroupService"}},
              // The mask of the certificate text is an option of the project's own file.
              {File("tls"), kPackage, {validation, "oru/options.proto"}, {"ValidationContext"}, {}, {}},
              {File("virtual_host"),
               kPackage,
               {"google/protobuf/duration.proto", tools, File("payload"), validation},
               {"VirtualHost", "RouteOptions", "RBAC", "Principals", "Principal", "HeaderModification", "Route",
                "HttpRoute", "GrpcRoute", "HttpRouteMatch", "GrpcRouteMatch", "StringMatch", "RedirectAction",
                "DirectResponseAction", "GrpcStatusResponseAction", "HttpRouteAction", "GrpcRouteAction",
                "Principal.HeaderMatcher"},
               {"RBAC.Action", "RedirectAction.RedirectResponseCode", "GrpcStatusResponseAction.Status"},
               {}},
              {File("virtual_host_service"),
               kPackage,
               with(service_imports,
                    {tools, "zarvok/cloud/operation/operation.proto", File("virtual_host"), validation}),
               {"GetVirtualHostRequest", "ListVirtualHostsRequest", "ListVirtualHostsResponse",
                "CreateVirtualHostRequest", "CreateVirtualHostMetadata", "UpdateVirtualHostRequest",
                "UpdateVirtualHostMetadata", "DeleteVirtualHostRequest", "DeleteVirtualHostMetadata",
                "RemoveRouteRequest", "RemoveRouteMetadata", "UpdateRouteRequest", "UpdateRouteMetadata"},
               {},
               {"VirtualHostService"}},
          },
      .go_package = "apploadbalancer",
      .messages = 170,
      .enums = 7,
      .services = 5,
      .unary_methods = 45,
      .streaming_methods = 0,
  };
}

// The suite name ends in DeathTest so that GoogleTest runs it ahead of the ordinary suites, before
// they have started anything a child process could inherit.
TEST(AppLoadBalancerSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In this style the child is started by executing the test binary again, where the "fast" style
  // would only fork. A forked child would inherit whatever the parent had already looked up, and a
  // lookup there would no longer be the first one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sweep runs in the child and ends it, so the exit code and the text on its standard error
  // are all that comes back. The names are the messages, enumerations and services together: 170 +
  // 7 + 5 = 182; methods are not among them. The text is matched as a pattern that may occur
  // anywhere in the output.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 13, names: 182, wrong: 0");
}

// Pins the field numbers of messages where a tidy 1, 2, 3 would be a wrong guess. A field number
// is what the wire format carries, so renumbering a field breaks every peer and every stored
// message that uses the old number.
TEST(AppLoadBalancerSchemas, NumbersOutOfOrderUnusedAndReserved) {
  struct Row {
    const char* message;
    // Order matters here, since the vectors are compared element by element. BackendGroup ends in
    // 10, 9 and leaves out 8; HttpBackend has 9 between 5 and 6; TlsHandler starts at 2 and puts 4
    // before 3.
    std::vector<int> numbers;
  };
  for (const Row& r : std::vector<Row>{
           {"BackendGroup", {1, 2, 3, 4, 5, 6, 7, 10, 9}},
           {"StreamBackend", {1, 2, 3, 4, 5, 6, 7, 8}},
           {"HttpBackend", {1, 2, 3, 4, 5, 9, 6, 7, 8}},
           {"GrpcBackend", {1, 2, 3, 4, 5, 7, 8}},
           {"SecureTransportSettings", {1, 3}},
           {"AddBackendRequest", {1, 2, 3, 5}},
           {"TlsHandler", {2, 4, 3}},
           {"Target", {1, 3, 4}},
           {"UpdateHttpRouterRequest", {1, 2, 3, 4, 5, 6, 8}},
           {"CreateHttpRouterRequest", {1, 2, 3, 4, 5, 7}},
           {"CreateVirtualHostRequest", {1, 2, 3, 5, 6, 7, 8}},
           {"UpdateVirtualHostRequest", {1, 2, 3, 4, 6, 7, 8, 9}},
           {"Route", {1, 2, 3, 4}},
           {"UpdateSniMatchRequest", {1, 2, 3, 4, 5, 6}},
       }) {
    const gp::Descriptor* d = Message(r.message);
    // Stops the test at a missing message, because the lines below use the descriptor. Message()
    // has already recorded the name that was not found.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(FieldNumbers(d), r.numbers) << r.message;
    // Only the router requests reserve their gap.
    const bool reserves = std::string(r.message).ends_with("HttpRouterRequest");
    // The expectation comes from the end of the name, which in this table fits the update and
    // create requests of the router. A new row whose name ends the same way, such as a get or
    // delete request, would be expected to have one reserved range too. For the other rows a count
    // of 0 states that their gaps are merely unused.
    EXPECT_EQ(d->reserved_range_count(), reserves ? 1 : 0) << r.message;
  }
  // The reserved number is the very gap in the rows above: the update request goes from 6 to 8 and
  // leaves 7, the create request goes from 5 to 7 and leaves 6. Just the start of the range is
  // compared here.
  EXPECT_EQ(Message("UpdateHttpRouterRequest")->reserved_range(0)->start, 7);
  EXPECT_EQ(Message("CreateHttpRouterRequest")->reserved_range(0)->start, 6);
  // Packed means that the numbers of a repeated field travel as one length-prefixed block and not
  // with a tag for each element, so this too is a fact of the wire format.
  EXPECT_TRUE(Message("EndpointSpec")->FindFieldByName("ports")->is_packed());
}

// The pattern rules of the package, map keys included: 31 of five texts.
TEST(AppLoadBalancerSchemas, PatternRules) {
  // Maps each pattern text to the number of rules that use it: 3 + 11 + 1 + 8 + 8 = 31. The first
  // pattern describes 3 to 63 characters (1, then 1 to 61, then 1). The second also takes the
  // empty text or a single letter, and the third a single letter but not the empty text. The last
  // two differ in whether a lowercase letter must come first. A doubled backslash in these
  // literals is a single one in the pattern.
  const std::map<std::string, int> want = {{"[a-z][-a-z0-9]{1,61}[a-z0-9]", 3},
                                           {"([a-z]([-a-z0-9]{0,61}[a-z0-9])?)?", 11},
                                           {"[a-z]([-a-z0-9]{0,61}[a-z0-9])?", 1},
                                           {"[a-z][-_./\\@0-9a-z]*", 8},
                                           {"[-_./\\@0-9a-z]*", 8}};
  // Map equality works in both directions: a pattern text that is new, gone or used once more or
  // once less fails the test, even if the total stays at 31.
  EXPECT_EQ(oru::testing::PatternRules(Family()), want);
}

// Checks the option that makes a oneof mandatory. Similar messages differ on purpose in this
// table: "backend" is required when a backend group is updated but not when it is created, and
// HealthCheck requires "healthcheck" while it leaves "transport_settings" free.
TEST(AppLoadBalancerSchemas, OneofsThatRequireAnOption) {
  struct Row {
    const char* message;
    const char* oneof;
    // The expected value of the exactly_one option. An extension that a schema does not set reads
    // as its default, so a false row also fits a oneof that carries no option at all.
    bool exactly_one;
  };
  // The loop looks up just the oneofs named here, so a oneof added to the schemas needs its own
  // row to be covered.
  for (const Row& r : std::vector<Row>{
           {"BackendGroup", "backend", false},
           {"HttpBackendGroup", "session_affinity", false},
           {"StreamBackend", "backend_type", true},
           {"HttpBackend", "backend_type", true},
           {"HealthCheck", "healthcheck", true},
           {"HealthCheck", "transport_settings", false},
           {"UpdateBackendGroupRequest", "backend", true},
           {"CreateBackendGroupRequest", "backend", false},
           {"AddBackendRequest", "backend", true},
           {"UpdateBackendRequest", "backend", true},
           {"Address", "address", true},
           {"Listener", "listener", true},
           {"HttpHandler", "protocol_settings", false},
           {"TlsHandler", "handler", true},
           {"AddressSpec", "address_spec", true},
           {"ListenerSpec", "listener", true},
           {"Payload", "payload", true},
           {"ValidationContext", "trusted_ca", true},
           {"Target", "address_type", true},
           {"Principal", "identifier", true},
           {"HeaderModification", "operation", false},
           {"StringMatch", "match", true},
           {"Route", "route", true},
           {"HttpRoute", "action", true},
           {"GrpcRoute", "action", true},
           {"RedirectAction", "path", false},
           {"HttpRouteAction", "host_rewrite_specifier", false},
           {"UpdateRouteRequest", "route", true},
       }) {
    const gp::OneofDescriptor* o = Message(r.message)->FindOneofByName(r.oneof);
    // Without this stop a renamed oneof would lead to a null dereference on the next line; with it
    // the failure names the message and the oneof.
    ASSERT_NE(o, nullptr) << r.message << "." << r.oneof;
    EXPECT_EQ(o->options().GetExtension(zarvok::cloud::exactly_one), r.exactly_one) << r.message << "." << r.oneof;
  }
}

// Each enumeration holds exactly these values; three start with a real value
// at 0 and say so to the schema tools.
TEST(AppLoadBalancerSchemas, EnumerationsAndTheirZeroValues) {
  struct Row {
    const char* name;
    // The position in the list is the expected number, so order is part of the test. These numbers
    // are the schema's own: in GrpcStatusResponseAction.Status, INVALID_ARGUMENT is 1 and
    // NOT_FOUND is 2, whereas gRPC's status codes are 3 and 5. In the same way FOUND is 1 in the
    // redirect codes and not 302.
    std::vector<std::string> values;  // by number from 0
    // True where number 0 is an ordinary value such as ROUND_ROBIN, MOVED_PERMANENTLY or OK. In
    // proto3 a field left unset reads as 0, so for these enumerations an unset field looks the
    // same as one that chose the first value.
    bool zero_is_a_value;
  };
  for (const Row& r : std::vector<Row>{
           {"LoadBalancingMode", {"ROUND_ROBIN", "RANDOM", "LEAST_REQUEST", "MAGLEV_HASH"}, true},
           {"LoadBalancer.Status",
            {"STATUS_UNSPECIFIED", "CREATING", "STARTING", "ACTIVE", "STOPPING", "STOPPED", "DELETING"},
            false},
           {"TargetState.Status",
            {"STATUS_UNSPECIFIED", "HEALTHY", "PARTIALLY_HEALTHY", "UNHEALTHY", "DRAINING", "TIMEOUT"},
            false},
           {"HttpCodeInterval",
            {"HTTP_CODE_INTERVAL_UNSPECIFIED", "HTTP_1XX", "HTTP_2XX", "HTTP_3XX", "HTTP_4XX", "HTTP_5XX", "HTTP_ALL"},
            false},
           {"RBAC.Action", {"ACTION_UNSPECIFIED", "ALLOW", "DENY"}, false},
           {"RedirectAction.RedirectResponseCode",
            {"MOVED_PERMANENTLY", "FOUND", "SEE_OTHER", "TEMPORARY_REDIRECT", "PERMANENT_REDIRECT"},
            true},
           {"GrpcStatusResponseAction.Status",
            {"OK", "INVALID_ARGUMENT", "NOT_FOUND", "PERMISSION_DENIED", "UNAUTHENTICATED", "UNIMPLEMENTED",
             "INTERNAL", "UNAVAILABLE"},
            true},
       }) {
    const gp::EnumDescriptor* e = reg::FindEnumTypeByName(std::string(kPackage) + "." + r.name);
    ASSERT_NE(e, nullptr) << r.name;
    std::vector<std::string> values;
    for (int i = 0; i < e->value_count(); ++i) {
      // Requires numbers without gaps that follow declaration order. A value inserted in the
      // middle shows up here as well as in the comparison of names below.
      EXPECT_EQ(e->value(i)->number(), i) << r.name;
      values.push_back(e->value(i)->name());
    }
    EXPECT_EQ(values, r.values) << r.name;
    // The first number past the end must be undeclared: HttpCodeInterval has seven values, 0 to 6,
    // so 7 must find nothing.
    EXPECT_EQ(e->FindValueByNumber(e->value_count()), nullptr) << r.name;
    // The flag tells the schema linter to accept an enumeration without an UNSPECIFIED value at 0.
    // Reading it through lint_skip() works when the option is absent as well, because protobuf
    // getters then return a default instance, whose flag is false.
    EXPECT_EQ(e->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value(),
              r.zero_is_a_value)
        << r.name;
  }
}

// Compares each service method by method with its HTTP rule, metadata type and response type. The
// five tables have 9, 6, 15, 8 and 7 rows, which add up to the 45 unary methods of the family
// table, so a new method has to be entered in both places.
TEST(AppLoadBalancerSchemas, MethodOptions) {
  const std::string service = std::string(kPackage) + ".";
  const std::string groups = "/apploadbalancer/v1/backendGroups";
  const std::string group = groups + "/{backend_group_id}";
  // Each c_str() points into a temporary string that lives until the end of the full expression,
  // which is this whole call. The rows must stay inside the call: stored in a variable first, they
  // would hold dangling pointers. A trailing " *" in the HTTP text stands for the whole request as
  // body. The reads leave both type names empty, since they start no operation.
  oru::testing::CheckMethodOptions(service + "BackendGroupService", {
      {"Get", ("GET " + group).c_str(), "", "", false},
      {"List", ("GET " + groups).c_str(), "", "", false},
      {"Create", ("POST " + groups + " *").c_str(), "CreateBackendGroupMetadata", "BackendGroup", false},
      {"Update", ("PATCH " + group + " *").c_str(), "UpdateBackendGroupMetadata", "BackendGroup", false},
      {"Delete", ("DELETE " + group).c_str(), "DeleteBackendGroupMetadata", "google.protobuf.Empty", false},
      {"AddBackend", ("POST " + group + ":addBackend *").c_str(), "AddBackendMetadata", "BackendGroup", false},
      {"RemoveBackend", ("POST " + group + ":removeBackend *").c_str(), "RemoveBackendMetadata", "BackendGroup",
       false},
      {"UpdateBackend", ("POST " + group + ":updateBackend *").c_str(), "UpdateBackendMetadata", "BackendGroup",
       true},
      {"ListOperations", ("GET " + group + "/operations").c_str(), "", "", false},
  });
  const std::string routers = "/apploadbalancer/v1/httpRouters";
  const std::string router = routers + "/{http_router_id}";
  // The same plan as for the backend groups but without actions of its own: five basic methods and
  // the list of operations.
  oru::testing::CheckMethodOptions(service + "HttpRouterService", {
      {"Get", ("GET " + router).c_str(), "", "", false},
      {"List", ("GET " + routers).c_str(), "", "", false},
      {"Create", ("POST " + routers + " *").c_str(), "CreateHttpRouterMetadata", "HttpRouter", false},
      {"Update", ("PATCH " + router + " *").c_str(), "UpdateHttpRouterMetadata", "HttpRouter", false},
      {"Delete", ("DELETE " + router).c_str(), "DeleteHttpRouterMetadata", "google.protobuf.Empty", false},
      {"ListOperations", ("GET " + router + "/operations").c_str(), "", "", false},
  });
  const std::string balancers = "/apploadbalancer/v1/loadBalancers";
  // Built from the collection path, so the actions below become paths such as
  // "/apploadbalancer/v1/loadBalancers/{load_balancer_id}:start". Actions hang on the id with a
  // colon, while things that can be read below a balancer follow a slash.
  const std::string balancer = balancers + "/{load_balancer_id}";
  // The listener methods answer with the LoadBalancer, the three SNI methods with
  // google.protobuf.Empty. Types of the package are written short, whereas Empty belongs to
  // another package and is written in full. GetTargetStates is the one path here with three ids,
  // since a state belongs to a target group within a backend group of a balancer.
  oru::testing::CheckMethodOptions(service + "LoadBalancerService", {
      {"Get", ("GET " + balancer).c_str(), "", "", false},
      {"List", ("GET " + balancers).c_str(), "", "", false},
      {"Create", ("POST " + balancers + " *").c_str(), "CreateLoadBalancerMetadata", "LoadBalancer", false},
      {"Update", ("PATCH " + balancer + " *").c_str(), "UpdateLoadBalancerMetadata", "LoadBalancer", false},
      {"Delete", ("DELETE " + balancer).c_str(), "DeleteLoadBalancerMetadata", "google.protobuf.Empty", false},
      // Start and stop send no body.
      {"Start", ("POST " + balancer + ":start").c_str(), "StartLoadBalancerMetadata", "LoadBalancer", false},
      {"Stop", ("POST " + balancer + ":stop").c_str(), "StopLoadBalancerMetadata", "LoadBalancer", false},
      {"AddListener", ("POST " + balancer + ":addListener *").c_str(), "AddListenerMetadata", "LoadBalancer", false},
      {"RemoveListener", ("POST " + balancer + ":removeListener *").c_str(), "RemoveListenerMetadata",
       "LoadBalancer", false},
      {"UpdateListener", ("POST " + balancer + ":updateListener *").c_str(), "UpdateListenerMetadata",
       "LoadBalancer", true},
      {"AddSniMatch", ("POST " + balancer + ":addSniMatch *").c_str(), "AddSniMatchMetadata",
       "google.protobuf.Empty", true},
      {"UpdateSniMatch", ("POST " + balancer + ":updateSniMatch *").c_str(), "UpdateSniMatchMetadata",
       "google.protobuf.Empty", true},
      {"RemoveSniMatch", ("POST " + balancer + ":removeSniMatch *").c_str(), "RemoveSniMatchMetadata",
       "google.protobuf.Empty", true},
      {"GetTargetStates", ("GET " + balancer + "/targetStates/{backend_group_id}/{target_group_id}").c_str(), "", "",
       false},
      {"ListOperations", ("GET " + balancer + "/operations").c_str(), "", "", false},
  });
  const std::string targets = "/apploadbalancer/v1/targetGroups";
  const std::string target = targets + "/{target_group_id}";
  // Adding and removing targets are POST actions on the group and return the changed TargetGroup,
  // not an empty message.
  oru::testing::CheckMethodOptions(service + "TargetGroupService", {
      {"Get", ("GET " + target).c_str(), "", "", false},
      {"List", ("GET " + targets).c_str(), "", "", false},
      {"Create", ("POST " + targets + " *").c_str(), "CreateTargetGroupMetadata", "TargetGroup", false},
      {"Update", ("PATCH " + target + " *").c_str(), "UpdateTargetGroupMetadata", "TargetGroup", false},
      {"Delete", ("DELETE " + target).c_str(), "DeleteTargetGroupMetadata", "google.protobuf.Empty", false},
      {"AddTargets", ("POST " + target + ":addTargets *").c_str(), "AddTargetsMetadata", "TargetGroup", false},
      {"RemoveTargets", ("POST " + target + ":removeTargets *").c_str(), "RemoveTargetsMetadata", "TargetGroup",
       false},
      {"ListOperations", ("GET " + target + "/operations").c_str(), "", "", false},
  });
  // Virtual hosts live below a router, so this path starts from the router's path above and not
  // from the service root. The full form of one host is
  // "/apploadbalancer/v1/httpRouters/{http_router_id}/virtualHosts/{virtual_host_name}"; changing
  // the router path changes these rows too.
  const std::string hosts = router + "/virtualHosts";
  const std::string host = hosts + "/{virtual_host_name}";
  // A host is addressed by its name within the router and not by an id of its own. This service
  // has no ListOperations, unlike the other four.
  oru::testing::CheckMethodOptions(service + "VirtualHostService", {
      {"Get", ("GET " + host).c_str(), "", "", false},
      {"List", ("GET " + hosts).c_str(), "", "", false},
      {"Create", ("POST " + hosts + " *").c_str(), "CreateVirtualHostMetadata", "VirtualHost", false},
      {"Update", ("PATCH " + host + " *").c_str(), "UpdateVirtualHostMetadata", "VirtualHost", false},
      {"Delete", ("DELETE " + host).c_str(), "DeleteVirtualHostMetadata", "google.protobuf.Empty", false},
      {"RemoveRoute", ("POST " + host + ":removeRoute *").c_str(), "RemoveRouteMetadata", "VirtualHost", false},
      {"UpdateRoute", ("POST " + host + ":updateRoute *").c_str(), "UpdateRouteMetadata", "VirtualHost", true},
  });
}

}  // namespace
