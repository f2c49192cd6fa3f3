// The network load balancer specs: each value's rules and message.
#include "cli/pkg/public/loadbalancer/internal/specs.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

namespace cli::public_::loadbalancer::internal {
namespace {

// Prints a message for comparison with the expected text. Field names keep their .proto spelling,
// such as "target_group_id", where the default would be lowerCamelCase. Protobuf JSON writes
// 64-bit integers as strings, hence "port":"80" in the cases, and leaves out plain fields at their
// default, so an unset target port doesn't appear.
std::string Json(const google::protobuf::Message& m) {
  std::string json;
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  (void)google::protobuf::util::MessageToJsonString(m, &json, options);
  return json;
}

// One value parsed into a fresh spec object, then turned into its message.
template <class Spec>
std::string Outcome(const std::string& text) {
  // A new set and spec for every call, so keys given in one case can't count as given in the next.
  auto fs = std::make_shared<keyvalue::FlagSet>();
  Spec spec;
  spec.BindFlags(fs);
  // Text that the key=value set itself rejects gets the prefix "parse: ", which keeps it apart
  // from the "error: " of a rule in the spec's own Parse.
  if (auto err = fs->Parse(text)) return "parse: " + fendral::errors::TextOf(err);
  // Target::Parse takes three arguments and the others none. With if constexpr in a template the
  // branch not taken isn't instantiated; a plain if would fail to compile for each type.
  if constexpr (std::is_same_v<Spec, Target>) {
    std::string slot;
    std::vector<resolver::ResolverPtr> resolvers;
    auto m = spec.Parse("folder-1", &slot, &resolvers);
    if (!m.ok()) return "error: " + fendral::errors::TextOf(m.error());
    // The resolvers are not run here. The suffix " +lookup" just shows that at least one was
    // queued, so the test needs no folder or service.
    return Json(*m) + (resolvers.empty() ? "" : " +lookup");
  } else {
    auto m = spec.Parse();
    if (!m.ok()) return "error: " + fendral::errors::TextOf(m.error());
    return Json(*m);
  }
}

// Covers the choice between external and internal address, the defaults for protocol and IP
// version, and the order of the checks. Several cases have more than one thing missing, so moving
// a check in ListenerSpec::Parse changes which error they get.
TEST(NetworkLoadBalancerSpecsTest, Listener) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"name=l,port=80,external-ip-version=ipv6",
       R"({"name":"l","port":"80","protocol":"TCP","external_address_spec":{"ip_version":"IPV6"}})"},
      {"name=l,port=80,external-address=",
       R"({"name":"l","port":"80","protocol":"TCP","external_address_spec":{"ip_version":"IPV4"}})"},
      {"name=l,port=80", "error: 'external-address' or 'external-ip-version' or 'internal-subnet-id' must be set"},
      {"name=l,port=80,internal-address=10.0.0.1",
       "error: 'external-address' or 'external-ip-version' or 'internal-subnet-id' must be set"},
      {"name=l,port=80,protocol=UDP,external-address=", "error: value for 'protocol' must be 'tcp' or 'udp', not 'UDP'"},
      // The protocol is checked before the name.
      {"port=80,protocol=sctp", "error: value for 'protocol' must be 'tcp' or 'udp', not 'sctp'"},
      {"port=80", "error: flag 'name' should be set"},
      {"name=l", "error: flag 'port' should be set"},
      {"name=l,port=1,external-address=a,internal-subnet-id=s",
       "error: exactly one of 'external-address' and 'internal-subnet-id' must be set"},
      {"name=l,port=1,external-ip-version=ipv4,internal-address=a",
       "error: exactly one of 'external-ip-version' and 'internal-address' must be set"},
      {"name=l,port=1,internal-subnet-id=s,internal-ip-version=v6",
       "error: value for 'external ip version' must be 'ipv4' or 'ipv6', not 'v6'"},
      {"name=l,port=1,target-port=8080,protocol=udp,internal-subnet-id=s,internal-address=10.0.0.1",
       R"({"name":"l","port":"1","protocol":"UDP","target_port":"8080","internal_address_spec":)"
       R"({"address":"10.0.0.1","subnet_id":"s","ip_version":"IPV4"}})"},
  };
  // The input text is added to the failure message, since the cases share this line and would
  // otherwise be hard to tell apart.
  for (const auto& c : cases) EXPECT_EQ(Outcome<ListenerSpec>(c.text), c.want) << c.text;
}

// The first case pins the defaults of the health check: it gives no interval, timeout or
// thresholds and expects 2s, 1s, 2 and 2. The second turns 1500ms into "1.500s" and shows that an
// HTTP path beside a TCP port is dropped. The last two cover neither port and both ports.
TEST(NetworkLoadBalancerSpecsTest, AttachedTargetGroup) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"target-group-id=t,healthcheck-http-port=80",
       R"({"target_group_id":"t","health_checks":[{"interval":"2s","timeout":"1s","unhealthy_threshold":"2",)"
       R"("healthy_threshold":"2","http_options":{"port":"80"}}]})"},
      {"target-group-id=t,healthcheck-tcp-port=22,healthcheck-http-path=/x,healthcheck-interval=1500ms,healthcheck-name=h",
       R"({"target_group_id":"t","health_checks":[{"name":"h","interval":"1.500s","timeout":"1s",)"
       R"("unhealthy_threshold":"2","healthy_threshold":"2","tcp_options":{"port":"22"}}]})"},
      {"healthcheck-tcp-port=22", "error: flag 'target-group-id' should be set"},
      {"target-group-id=t", "error: exactly one of \"healthcheck-tcp-port\" or \"healthcheck-http-port\" should be set"},
      {"target-group-id=t,healthcheck-tcp-port=1,healthcheck-http-port=2",
       "error: exactly one of \"healthcheck-tcp-port\" or \"healthcheck-http-port\" should be set"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome<AttachedTargetGroup>(c.text), c.want) << c.text;
}

TEST(NetworkLoadBalancerSpecsTest, Target) {
  EXPECT_EQ(Outcome<Target>("subnet-id=s,address=10.0.0.1"), R"({"subnet_id":"s","address":"10.0.0.1"})");
  // A subnet given by name leaves subnet_id out of the message and queues a lookup instead.
  EXPECT_EQ(Outcome<Target>("subnet-name=front,address=10.0.0.1"), R"({"address":"10.0.0.1"} +lookup)");
  // With neither subnet key the target passes, without a subnet and without a lookup.
  EXPECT_EQ(Outcome<Target>("address=10.0.0.1"), R"({"address":"10.0.0.1"})");
  EXPECT_EQ(Outcome<Target>("subnet-id=s,subnet-name=n"),
            "error: maximum one of \"subnet-id\" or \"subnet-name\" should be set");
}

}  // namespace
}  // namespace cli::public_::loadbalancer::internal
