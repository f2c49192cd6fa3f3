// Static routes on the command line: one key=value spec per --route
// occurrence ("destination=10.0.0.0/8,next-hop=172.16.1.5"), its next hop an
// address or a gateway named by gateway-id or gateway-name.
//
//   auto routes = std::make_shared<staticRoutes>(NextHopGatewayDescription());
//   flags::KeyValueFlagSetVar(fs, routes, "route", "A list of static routes in a table.");
//   ...  ORU_RETURN_IF_ERROR(routes->ResolveNames(ctx, *sdk, config));
//        ORU_ASSIGN_OR_RETURN(auto built, getRoutes(routes->routes()));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/vpc/spec_names.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/vpc/v1/route_table.pb.h"

namespace cli::public_::vpc {

using StaticRoute = ::zarvok::cloud::vpc::v1::StaticRoute;

// One route as typed; `fs` answers which keys the spec named.
struct staticRoute {
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string destinationPrefix;
  std::string nextHopAddress;
  std::shared_ptr<resolver::Flag> nextHopGateway;
};

// The callback behind the repeatable --route flag; the gateway description
// names the keys gateway-id and gateway-name and looks the name up.
class staticRoutes : public flags::KeyValueCallback {
 public:
  explicit staticRoutes(const resolver::Description& gateway) : gateway_(&gateway) {}

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // What the routes tell before anything is looked up: both gateway keys
  // of a route, then the routes' own rules in order (a gateway name standing
  // for the one it finds).
  fendral::errors::Error Refusal() const;

  const std::vector<std::shared_ptr<staticRoute>>& routes() const { return routes_; }

  // Looks up the gateways the routes name by gateway-name, in one step; with
  // both gateway keys of a route given, the pair's "only one of" error.
  fendral::errors::Error ResolveNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config);

 private:
  const resolver::Description* gateway_;
  std::shared_ptr<staticRoute> elem_;
  std::vector<std::shared_ptr<staticRoute>> routes_;
};

// The next hop of one route into `route`: an address (next-hop) or a gateway.
// `names`: whether the gateway names are looked up yet.
fendral::errors::Error getNextHop(const staticRoute& spec, StaticRoute& route,
                                  SpecNames names = SpecNames::kLookedUp);
// One route: its next hop first, then its destination.
fendral::errors::Result<StaticRoute> getRoute(const staticRoute& spec, SpecNames names = SpecNames::kLookedUp);
// Every route in order; the first error ends it.
fendral::errors::Result<std::vector<StaticRoute>> getRoutes(const std::vector<std::shared_ptr<staticRoute>>& specs,
                                                            SpecNames names = SpecNames::kLookedUp);

}  // namespace cli::public_::vpc
