// The rules and masks of the load balancer schemas where they differ from
// the common ones: the listener's name pattern that refuses the empty name
// beside the requests' that accept it, backend names of three characters and
// more, the payload, trusted CA and target oneofs (with the set option masked
// out), the discard rules' ranges, the label class with its escaped "@", the
// network package's patterns, sizes and enumerations in v1 and v1alpha; and
// the trusted CA text masked wherever a message carries it.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host_service.pb.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer_service.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group_service.pb.h"
#include "zarvok/cloud/loadbalancer/v1alpha/network_load_balancer_service.pb.h"

namespace {

namespace alb = zarvok::cloud::apploadbalancer::v1;
namespace nlb = zarvok::cloud::loadbalancer::v1;
namespace alpha = zarvok::cloud::loadbalancer::v1alpha;
using oru::testing::MakeRow;

// The text the masking puts in place of a sensitive value.
constexpr char kHidden[] = "*** hidden ***";
// The violation for a oneof with no option set, or with none that the mask lets count.
constexpr char kOneOf[] = "One of the options must be selected";

// Builds the violation for a pattern rule. The pattern has to be spelled exactly as in the schema,
// as it is part of the compared text.
std::string Pattern(const std::string& p) { return "Field does not match the pattern /" + p + "/"; }

// The target group id is filled in so that the name is the only thing a row can get wrong.
alb::StreamBackend StreamBackend(const std::string& name) {
  alb::StreamBackend b;
  b.set_name(name);
  b.mutable_target_groups()->add_target_group_ids("target-group-1");
  return b;
}

// Each row holds a title, a message, the violations expected from it and, in some rows, a list of
// field names as the mask. An empty list of violations means the message must pass.
TEST(AppLoadBalancerRules, WhereTheseSchemasDiffer) {
  // One first character, 1 to 61 in the middle and one last make 3 to 63 characters, so "ab" fails
  // and "abc" passes.
  const std::string backend_name = Pattern("[a-z][-a-z0-9]{1,61}[a-z0-9]");
  // Fills in the fields the request requires and then runs fill, so a row shows only the violation
  // it is about and can still overwrite the defaults. The inner lambda holds its own copy of fill
  // and does not depend on when MakeRow calls it.
  auto balancer = [](std::function<void(alb::CreateLoadBalancerRequest&)> fill) {
    return MakeRow<alb::CreateLoadBalancerRequest>([fill](auto& r) {
      r.set_folder_id("folder-1");
      r.set_region_id("region-1");
      r.set_network_id("network-1");
      fill(r);
    });
  };
  auto stream = [](const std::string& name) {
    return MakeRow<alb::StreamBackend>([name](auto& b) { b = StreamBackend(name); });
  };
  // In the first rows the optional group makes the difference. A listener's pattern needs at least
  // one letter, so an empty name breaks both the required rule and the pattern, while the
  // request's pattern wraps everything in a further optional group and accepts it. Its longest
  // name is 1 + 61 + 1 = 63 characters, which is why 64 are tried.
  oru::testing::RunRuleCases({
      {"a listener's name is required and its pattern refuses the empty name",
       MakeRow<alb::ListenerSpec>([](auto&) {}),
       {"name: Field is required", "name: " + Pattern("[a-z]([-a-z0-9]{0,61}[a-z0-9])?")},
       {"name"}},
      {"a request's name may be empty", balancer([](auto&) {}), {}},
      {"but not of 64 characters", balancer([](auto& r) { r.set_name(std::string(64, 'a')); }),
       {"name: " + Pattern("([a-z]([-a-z0-9]{0,61}[a-z0-9])?)?")}},
      {"a backend name of one character", stream("a"), {"name: " + backend_name}},
      {"of two", stream("ab"), {"name: " + backend_name}},
      {"of three", stream("abc"), {}},
      {"an empty one has no required rule on a stream backend", stream(""), {"name: " + backend_name}},
      {"but has on an HTTP backend", MakeRow<alb::HttpBackend>([](auto& b) {
         // The target group is set so that only the missing name is reported.
         b.mutable_target_groups()->add_target_group_ids("target-group-1");
       }),
       {"name: Field is required", "name: " + backend_name}},
      {"a payload with no option, and one with an empty text",
       MakeRow<alb::HealthCheck::StreamHealthCheck>([](auto& c) {
         // Touching send creates a payload with no option chosen, which breaks the oneof rule.
         // Setting the text of receive, even to an empty string, chooses the option, so there the
         // length rule of the text speaks instead.
         c.mutable_send();
         c.mutable_receive()->set_text("");
       }),
       {"send.payload: " + std::string(kOneOf), "receive.text: Length must be greater than 0"}},
      {"a trusted CA given neither way", MakeRow<alb::BackendTls>([](auto& t) { t.mutable_validation_context(); }),
       {"validation_context.trusted_ca: " + std::string(kOneOf)}},
      {"a trusted CA whose set option is masked out",
       MakeRow<alb::ValidationContext>([](auto& v) { v.set_trusted_ca_bytes("certificate"); }),
       {"trusted_ca: " + std::string(kOneOf)},
       {"trusted_ca_id"}},
      {"an empty trusted CA id is given",
       MakeRow<alb::ValidationContext>([](auto& v) { v.set_trusted_ca_id(""); }), {}},
      {"a target without an address", MakeRow<alb::Target>([](auto& t) { t.set_subnet_id("subnet-1"); }),
       {"address_type: " + std::string(kOneOf)}},
      {"a mask that names no address option skips the check",
       MakeRow<alb::Target>([](auto& t) { t.set_subnet_id("subnet-1"); }), {}, {"subnet_id"}},
      {"a target state's target by the same rule", MakeRow<alb::GetTargetStatesResponse>([](auto& r) {
         // The target is created empty inside a state, so the violation's path shows that the
         // check goes down through the list and the nested message.
         r.add_target_states()->mutable_target();
       }),
       {"target_states[0].target.address_type: " + std::string(kOneOf)}},
      {"discard codes 99 and 600 fail, 100 and 599 pass; a negative percent fails", balancer([](auto& r) {
         // A valid rule comes first so that the faulty one stands at index 1 and the path has to
         // carry the right index.
         r.mutable_log_options()->add_discard_rules()->add_http_codes(200);
         auto* rule = r.mutable_log_options()->add_discard_rules();
         // The codes land at indexes 0 to 3. The range includes both its ends, so only 99 at index
         // 0 and 600 at index 3 are reported.
         for (int code : {99, 100, 599, 600}) rule->add_http_codes(code);
         rule->mutable_discard_percent()->set_value(-1);
       }),
       {"log_options.discard_rules[1].http_codes[0]: Value must be in the range of 100 to 599",
        "log_options.discard_rules[1].http_codes[3]: Value must be in the range of 100 to 599",
        "log_options.discard_rules[1].discard_percent: Value must be in the range of 0 to 100"}},
      {"the label class holds the at sign and no backslash", MakeRow<alb::UpdateHttpRouterRequest>([](auto& r) {
         // The key passes because the class contains the at sign. The value is a, one backslash,
         // b, and fails: the backslash in the pattern only escapes the at sign and is not itself a
         // member of the class.
         r.set_http_router_id("router-1");
         (*r.mutable_labels())["owner@team"] = "a\\b";
       }),
       {"labels: " + Pattern("[-_./\\@0-9a-z]*")}},
      {"a port of the second listener's endpoint", balancer([](auto& r) {
         for (const char* name : {"http-1", "http-2"}) {
           auto* spec = r.add_listener_specs();
           spec->set_name(name);
           spec->mutable_http();
           auto* endpoint = spec->add_endpoint_specs();
           endpoint->add_address_specs()->mutable_external_ipv4_address_spec();
           // The size already counts the listener just added: it is 1 in the first pass, giving
           // port 80, and 2 in the second, giving port 0, which is below the range.
           endpoint->add_ports(r.listener_specs_size() == 1 ? 80 : 0);
         }
       }),
       {"listener_specs[1].endpoint_specs[0].ports[0]: Value must be in the range of 1 to 65535"}},
      {"a mask naming only another listener kind", MakeRow<alb::Listener>([](auto& l) {
         // The listener has its http option set, but the mask names only tls, so http does not
         // count and the oneof is reported as unset. This differs from the address row above,
         // where a mask that names no option at all skips the check.
         l.set_name("http-1");
         l.mutable_http();
       }),
       {"listener: " + std::string(kOneOf)},
       {"tls"}},
      {"an access rule without its action", MakeRow<alb::RouteOptions>([](auto& o) {
         // Setting any to false still chooses that option of the principal, so the missing action
         // is the only violation.
         o.mutable_rbac()->add_principals()->add_and_principals()->set_any(false);
       }),
       {"rbac.action: Field is required"}},
      {"an action above the last", MakeRow<alb::RBAC>([](auto& r) {
         // The generated enum has no constant for 3, hence the cast. The field keeps the number,
         // and it is the rule that refuses it. The empty remote_ip counts as a chosen option.
         r.set_action(static_cast<alb::RBAC::Action>(3));
         r.add_principals()->add_and_principals()->set_remote_ip("");
       }),
       {"action: Invalid enum value"}},
      {"two equal locations without zones", MakeRow<alb::AllocationPolicy>([](auto& p) {
         // Two untouched locations are equal, so the list breaks the uniqueness rule in addition
         // to the required rule of each element.
         p.add_locations();
         p.add_locations();
       }),
       {"locations[0].zone_id: Field is required", "locations[1].zone_id: Field is required",
        "locations: Elements must be unique"}},
      {"a direct response's status", MakeRow<alb::HttpRoute>([](auto& r) {
         // 99 is one below the lowest status allowed.
         r.mutable_direct_response()->set_status(99);
       }),
       {"direct_response.status: Value must be in the range of 100 to 599"}},
  });
}

// Runs the same kind of rows on the network package, first for v1 and then for v1alpha, whose
// rules are stricter about the region and the sizes.
TEST(NetworkLoadBalancerRules, WhereTheseSchemasDiffer) {
  // The empty alternative before the bar accepts an empty name; otherwise 3 to 63 characters are
  // needed. The pattern must cover the whole text, or the empty alternative would match anywhere
  // and "ab" could not fail.
  const std::string name = Pattern("|[a-z][-a-z0-9]{1,61}[a-z0-9]");
  // The region is left out on purpose: the row with an empty fill expects no violation, which
  // shows that v1 does not require it.
  auto v1 = [](std::function<void(nlb::CreateNetworkLoadBalancerRequest&)> fill) {
    return MakeRow<nlb::CreateNetworkLoadBalancerRequest>([fill](auto& r) {
      r.set_folder_id("folder-1");
      r.set_type(nlb::NetworkLoadBalancer::EXTERNAL);
      fill(r);
    });
  };
  // Here the region belongs to the defaults, since v1alpha requires it; fill runs last, so a row
  // can clear it again.
  auto v1alpha = [](std::function<void(alpha::CreateNetworkLoadBalancerRequest&)> fill) {
    return MakeRow<alpha::CreateNetworkLoadBalancerRequest>([fill](auto& r) {
      r.set_folder_id("folder-1");
      r.set_region_id("region-1");
      r.set_type(alpha::NetworkLoadBalancer::EXTERNAL);
      fill(r);
    });
  };
  // In the first row the thresholds are 0 and so fall below the range that starts at 2. The empty
  // name gives only the required violation, because the pattern accepts it; the same holds for the
  // empty listener name further down. In the label row a key's violation carries the key in its
  // path, labels[Env], while a value's has labels alone.
  oru::testing::RunRuleCases({
      {"a health check with nothing set", MakeRow<nlb::HealthCheck>([](auto&) {}),
       {"name: Field is required", "unhealthy_threshold: Value must be in the range of 2 to 10",
        "healthy_threshold: Value must be in the range of 2 to 10", "options: " + std::string(kOneOf)}},
      {"the name pattern; an option's own rule", MakeRow<nlb::HealthCheck>([](auto& c) {
         c.set_name("ab");
         // 2 and 10 are the two ends of the range, and both pass. Choosing tcp_options satisfies
         // the oneof, which leaves its port, still 0, to fail by its own rule.
         c.set_unhealthy_threshold(2);
         c.set_healthy_threshold(10);
         c.mutable_tcp_options();
       }),
       {"name: " + name, "tcp_options.port: Value must be in the range of 1 to 65535"}},
      {"the label key and value patterns", v1([](auto& r) { (*r.mutable_labels())["Env"] = "Prod"; }),
       {"labels[Env]: " + Pattern("[a-z][-_0-9a-z]*"), "labels: " + Pattern("[-_0-9a-z]*")}},
      {"the empty name passes the request, and the region is not required", v1([](auto&) {}), {}},
      {"a type above the last", v1([](auto& r) { r.set_type(static_cast<nlb::NetworkLoadBalancer::Type>(3)); }),
       {"type: Invalid enum value"}},
      {"exactly one health check", v1([](auto& r) { r.add_attached_target_groups()->set_target_group_id("tg-1"); }),
       {"attached_target_groups[0].health_checks: Number of elements must be equal to 1"}},
      {"an empty listener name gives one violation",
       MakeRow<nlb::RemoveNetworkLoadBalancerListenerRequest>([](auto& r) { r.set_network_load_balancer_id("nlb-1"); }),
       {"listener_name: Field is required"}},
      {"v1alpha: the region is required, INTERNAL is no type",
       v1alpha([](auto& r) {
         // This undoes the default set before fill. Type 2 is refused here, though v1 has it:
         // there the first number above the last is 3.
         r.clear_region_id();
         r.set_type(static_cast<alpha::NetworkLoadBalancer::Type>(2));
       }),
       {"region_id: Field is required", "type: Invalid enum value"}},
      {"v1alpha: at most ten listeners and one target group", v1alpha([](auto& r) {
         // Eleven listeners are one more than the limit. Each gets a port and a protocol so that
         // the count is the only thing wrong with the list itself.
         for (int i = 0; i < 11; ++i) {
           r.add_listener_specs()->set_port(80);
           r.mutable_listener_specs(i)->set_protocol(alpha::Listener::TCP);
         }
         // Replaces the valid protocol of the first listener after the loop, so an element's
         // violation is reported beside the one for the list's size.
         r.mutable_listener_specs(0)->set_protocol(static_cast<alpha::Listener::Protocol>(2));
         // Each group is complete, with its own id, one health check, thresholds in range and an
         // option with a port, so only the number of groups is at fault.
         for (int i = 0; i < 2; ++i) {
           auto* g = r.add_attached_target_groups();
           g->set_target_group_id("tg-" + std::to_string(i));
           g->add_health_checks()->set_name("check-1");
           g->mutable_health_checks(0)->set_unhealthy_threshold(2);
           g->mutable_health_checks(0)->set_healthy_threshold(2);
           g->mutable_health_checks(0)->mutable_http_options()->set_port(80);
         }
       }),
       {"listener_specs: Number of elements must be less than or equal to 10",
        "listener_specs[0].protocol: Invalid enum value",
        "attached_target_groups: Number of elements must be less than or equal to 1"}},
      {"v1alpha: a listener is removed by address, protocol and port",
       MakeRow<alpha::RemoveNetworkLoadBalancerListenerRequest>([](auto&) {}),
       {"network_load_balancer_id: Field is required", "address: Field is required", "protocol: Field is required",
        "port: Value must be in the range of 1 to 65535"}},
  });
}

// A backend group that carries the CA text in a backend's TLS and in a TLS
// health check, an id in another backend, and an empty text in a third.
alb::BackendGroup GroupWithCertificates() {
  alb::BackendGroup group;
  group.set_id("backend-group-1");
  auto* first = group.mutable_http()->add_backends();
  first->set_name("backend-1");
  first->mutable_tls()->mutable_validation_context()->set_trusted_ca_bytes("-----BEGIN CERTIFICATE-----");
  first->add_healthchecks()->mutable_tls()->mutable_validation_context()->set_trusted_ca_bytes("certificate 2");
  // The backends' order matters to the tests, which address them by index: 0 has the two texts, 1
  // the id, 2 the empty text.
  group.mutable_http()->add_backends()->mutable_tls()->mutable_validation_context()->set_trusted_ca_id("cert-1");
  // Setting an empty text still chooses the option, so the field is present though it holds
  // nothing.
  group.mutable_http()->add_backends()->mutable_tls()->mutable_validation_context()->set_trusted_ca_bytes("");
  return group;
}

// HideSensitive changes the message in place, so the checks read the same object again, and each
// case gets a message of its own.
TEST(AppLoadBalancerMasks, TheTrustedCaTextWhereverItStands) {
  alb::ListBackendGroupsResponse listed;
  *listed.add_backend_groups() = GroupWithCertificates();
  EXPECT_TRUE(pkg::logutil::HideSensitive(&listed));
  const auto& backends = listed.backend_groups(0).http().backends();
  EXPECT_EQ(backends[0].tls().validation_context().trusted_ca_bytes(), kHidden);
  EXPECT_EQ(backends[0].healthchecks(0).tls().validation_context().trusted_ca_bytes(), kHidden);
  // The id sits in the same oneof as the text but stays readable: masking goes by field, not by
  // the message around it.
  EXPECT_EQ(backends[1].tls().validation_context().trusted_ca_id(), "cert-1");
  // An empty text is neither cleared nor replaced by the hidden mark, so it can still be told from
  // a text that was masked.
  EXPECT_TRUE(backends[2].tls().validation_context().has_trusted_ca_bytes());
  EXPECT_EQ(backends[2].tls().validation_context().trusted_ca_bytes(), "");
  EXPECT_EQ(backends[0].name(), "backend-1");

  // The text is reached by another path here: directly from a request, through a stream backend
  // and not an HTTP one.
  alb::AddBackendRequest add;
  add.mutable_stream()->mutable_tls()->mutable_validation_context()->set_trusted_ca_bytes("certificate 3");
  pkg::logutil::HideSensitive(&add);
  EXPECT_EQ(add.stream().tls().validation_context().trusted_ca_bytes(), kHidden);

  // An operation list masks each operation's packed messages.
  alb::ListBackendGroupOperationsResponse operations;
  operations.add_operations()->mutable_response()->PackFrom(GroupWithCertificates());
  // The second operation has no response, so the masking also has to get past an operation with
  // nothing packed in it.
  operations.add_operations()->set_id("op-2");
  EXPECT_TRUE(pkg::logutil::HideSensitive(&operations));
  alb::BackendGroup packed;
  // The response holds serialized bytes, so the mask must have been written back into them.
  // Unpacking a copy shows what a reader of the operation would get.
  ASSERT_TRUE(operations.operations(0).response().UnpackTo(&packed));
  EXPECT_EQ(packed.http().backends(0).tls().validation_context().trusted_ca_bytes(), kHidden);
  EXPECT_EQ(packed.http().backends(1).tls().validation_context().trusted_ca_id(), "cert-1");

  // HasSensitive answers from the descriptor alone, without a message. None of these types can
  // reach a sensitive field.
  for (const google::protobuf::Descriptor* d :
       {alb::LoadBalancer::descriptor(), alb::HttpRouter::descriptor(), alb::ListHttpRoutersResponse::descriptor(),
        alb::CreateVirtualHostRequest::descriptor(), alb::TargetGroup::descriptor(),
        nlb::NetworkLoadBalancer::descriptor(), nlb::TargetGroup::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
  // Operation lists count as sensitive even for kinds that are not, such as the target groups
  // above: an operation packs messages of a type the descriptor does not show, so it has to be
  // looked into at run time.
  for (const google::protobuf::Descriptor* d :
       {alb::ListLoadBalancerOperationsResponse::descriptor(), alb::ListHttpRouterOperationsResponse::descriptor(),
        alb::ListTargetGroupOperationsResponse::descriptor(),
        nlb::ListNetworkLoadBalancerOperationsResponse::descriptor(),
        nlb::ListTargetGroupOperationsResponse::descriptor()}) {
    EXPECT_TRUE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

// Field 2 of the validation context is the CA text; the packed type is found
// through the name index in a fresh process.
TEST(AppLoadBalancerMasksDeathTest, AnOperationPackingATrustedCa) {
  // In this style the child runs the test binary anew instead of only forking, so it does not
  // inherit what earlier tests have already loaded or looked up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, which must exit with code 0 and write "masked: yes" to its
  // standard error. The type is given as a string, so this call does not itself refer to the
  // generated class.
  EXPECT_EXIT(oru::testing::MaskPackedSecretAndExit("zarvok.cloud.apploadbalancer.v1.ValidationContext", 2,
                                                    "-----BEGIN CERTIFICATE-----"),
              ::testing::ExitedWithCode(0), "masked: yes");
}

}  // namespace
