#include "cli/pkg/public/k8s/internal/networkinterfacespec/network.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::public_::k8s::networkinterfacespec {
namespace {

// One --network-interface text: the wire spec as JSON and the number of
// lookups, or the error. Names are looked up in the end-to-end tests.
std::string Outcome(const std::string& text) {
  auto specs = std::make_shared<flags::KeyValueSpecs<Network>>([](Network& n, keyvalue::FlagSet& fs) { n.BindFlags(fs); });
  flags::KeyValueFlagSetValue value(specs);
  if (auto err = value.Set(text)) return "parse: " + fendral::errors::TextOf(err);
  auto parsed = specs->specs().back().value->Parse("folder-1");
  if (!parsed.ok()) return "error: " + fendral::errors::TextOf(parsed.error());
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(*parsed->spec, &json);
  return json + " lookups=" + std::to_string(parsed->lookups.size());
}

TEST(NetworkInterfaceSpecTest, Parse) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"subnets=[a,b],subnets=c", R"({"subnetIds":["a","b","c"]} lookups=3)"},
      {"subnets=s1,ipv4-address=auto", R"({"subnetIds":["s1"],"primaryV4AddressSpec":{}} lookups=1)"},
      {"ipv6-address=nat", R"({"primaryV6AddressSpec":{"oneToOneNatSpec":{"ipVersion":"IPV6"}}} lookups=0)"},
      {"ipv4-address=nat", R"({"primaryV4AddressSpec":{"oneToOneNatSpec":{"ipVersion":"IPV4"}}} lookups=0)"},
      {"security-group-ids=[sg-1,sg-2]", R"({"securityGroupIds":["sg-1","sg-2"]} lookups=0)"},
      {"ipv4-address=NAT", R"(error: value for "ipv4-address" must be "auto" or "nat", not "NAT")"},
      {"ipv6-address=", R"(error: value for "ipv6-address" must be "auto" or "nat", not "")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
  EXPECT_NE(Outcome("nosuch=1").find("parse: "), std::string::npos);
}

}  // namespace
}  // namespace cli::public_::k8s::networkinterfacespec
