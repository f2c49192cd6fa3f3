#include "cli/pkg/public/vpc/route_spec.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::public_::vpc {
namespace {

// The key pair only: names are looked up in the end-to-end tests.
const resolver::Description& Gateway() {
  static const resolver::Description kGateway{.Args = resolver::SimpleArgNames("gateway"),
                                              .NameDescription = "Name of the gateway to use as next hop.",
                                              .IDDescription = "ID of the gateway to use as next hop."};
  return kGateway;
}

// Each text is one --route; the routes as JSON, one per line, or the error.
std::string Outcome(const std::vector<std::string>& texts) {
  auto routes = std::make_shared<staticRoutes>(Gateway());
  flags::KeyValueFlagSetValue value(routes);
  for (const auto& text : texts) {
    if (auto err = value.Set(text)) return "parse: " + fendral::errors::TextOf(err);
  }
  auto built = getRoutes(routes->routes());
  if (!built.ok()) return "error: " + fendral::errors::TextOf(built.error());
  std::string out;
  for (const auto& route : *built) {
    std::string json;
    (void)google::protobuf::util::MessageToJsonString(route, &json);
    out += (out.empty() ? "" : "\n") + json;
  }
  return out;
}

TEST(RouteSpecTest, Routes) {
  struct Case {
    std::vector<std::string> routes;
    const char* want;
  } cases[] = {
      {{}, ""},
      // Texts go unchanged: no address syntax is checked here.
      {{"destination=10.0.0.0/8,next-hop=172.16.1.5", "destination=not-a-cidr,gateway-id=gw-1"},
       "{\"destinationPrefix\":\"10.0.0.0/8\",\"nextHopAddress\":\"172.16.1.5\"}\n"
       "{\"destinationPrefix\":\"not-a-cidr\",\"gatewayId\":\"gw-1\"}"},
      // An empty next-hop still counts as the address kind.
      {{"destination=10.0.0.0/8,next-hop="}, "{\"destinationPrefix\":\"10.0.0.0/8\",\"nextHopAddress\":\"\"}"},
      {{"destination=10.0.0.0/8"}, "error: next hop type is not specified. Set one of address or gateway"},
      {{"destination=10.0.0.0/8,next-hop=192.0.2.1,gateway-id=gw-1"},
       "error: too much next hop type is specified. Set one of address or gateway"},
      // The gateway id is checked before the kinds are counted.
      {{"destination=10.0.0.0/8,next-hop=192.0.2.1,gateway-id="}, "error: next hop gateway is not found"},
      // A name nobody looked up leaves the id empty.
      {{"destination=10.0.0.0/8,gateway-name=egress"}, "error: next hop gateway is not found"},
      // The next hop comes before the destination.
      {{"next-hop=192.0.2.1"}, "error: for static route both destination and next-hop parameters should be filled"},
      {{"destination=,gateway-id=gw-1"},
       "error: for static route both destination and next-hop parameters should be filled"},
      {{"gateway-id="}, "error: next hop gateway is not found"},
      // The first bad route ends it.
      {{"destination=10.0.0.0/8,next-hop=192.0.2.1", "destination=10.1.0.0/16"},
       "error: next hop type is not specified. Set one of address or gateway"},
      {{"destination=10.0.0.0/8,via=192.0.2.1"}, "parse: unknown property 'via'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.routes), c.want) << ::testing::PrintToString(c.routes);
}

}  // namespace
}  // namespace cli::public_::vpc
