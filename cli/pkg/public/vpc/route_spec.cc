/*
 * Turns key=value specs into StaticRoute messages in two stages. For a spec, BindFlags prepares an
 * element and FlagsParsed stores it in routes_; Refusal then checks the stored routes before
 * lookup, ResolveNames finds the named gateways, and getRoutes builds the messages with the
 * gateway ids.
 */
#include "cli/pkg/public/vpc/route_spec.h"

#include "cli/pkg/public/names.h"

namespace cli::public_::vpc {

using fendral::errors::Plain;

void staticRoutes::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_shared<staticRoute>();
  elem_->fs = fs;
  fs->StringVar(&elem_->destinationPrefix, "destination", "", "Destination subnet in CIDR notation.");
  fs->StringVar(&elem_->nextHopAddress, "next-hop", "", "Next hop IP address.");
  elem_->nextHopGateway = gateway_->BindFlag(*fs);
}

// The move leaves elem_ null, so BindFlags has to run again before the next spec.
void staticRoutes::FlagsParsed() { routes_.push_back(std::move(elem_)); }

Error staticRoutes::ResolveNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config) {
  std::vector<resolver::Flag*> named;
  for (const auto& route : routes_) {
    // A gateway given by id needs no lookup and is left out.
    if (route->fs->Changed("gateway-name")) named.push_back(route->nextHopGateway.get());
  }
  return ResolveSpecNames(ctx, sdk, config, named);
}

Error staticRoutes::Refusal() const {
  std::vector<resolver::Flag*> pairs;
  for (const auto& route : routes_) pairs.push_back(route->nextHopGateway.get());
  ORU_RETURN_IF_ERROR(SpecPairRefusals(pairs));
  // A trial build whose routes are dropped; kPending lets a gateway name pass before its id is
  // known.
  return getRoutes(routes_, SpecNames::kPending).error();
}

Error getNextHop(const staticRoute& spec, StaticRoute& route, SpecNames names) {
  // Counts hop kinds, not keys: next-hop with gateway-id gives 2 and is refused.
  int kinds = 0;
  if (spec.fs->Changed("next-hop")) {
    route.set_next_hop_address(spec.nextHopAddress);
    ++kinds;
  }
  if (spec.fs->Changed("gateway-id") || spec.fs->Changed("gateway-name")) {
    if (SpecPairNamesNone(*spec.nextHopGateway, names)) {
      return Plain("next hop gateway is not found");
    }
    route.set_gateway_id(spec.nextHopGateway->ID());
    ++kinds;
  }
  if (kinds == 0) return Plain("next hop type is not specified. Set one of address or gateway");
  if (kinds > 1) return Plain("too much next hop type is specified. Set one of address or gateway");
  return nullptr;
}

Result<StaticRoute> getRoute(const staticRoute& spec, SpecNames names) {
  StaticRoute route;
  ORU_RETURN_IF_ERROR(getNextHop(spec, route, names));
  // Covers a destination left out as well as one given empty.
  if (spec.destinationPrefix.empty()) {
    return Plain("for static route both destination and next-hop parameters should be filled");
  }
  route.set_destination_prefix(spec.destinationPrefix);
  return route;
}

Result<std::vector<StaticRoute>> getRoutes(const std::vector<std::shared_ptr<staticRoute>>& specs, SpecNames names) {
  std::vector<StaticRoute> routes;
  for (const auto& spec : specs) {
    ORU_ASSIGN_OR_RETURN(StaticRoute route, getRoute(*spec, names));
    routes.push_back(std::move(route));
  }
  return routes;
}

}  // namespace cli::public_::vpc
