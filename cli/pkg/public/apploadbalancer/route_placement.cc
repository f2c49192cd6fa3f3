/*
 * Works out new route lists in memory: one function puts a route at the end, at the front or
 * beside an anchor, the other takes routes out by name. Both build a fresh vector and leave the
 * input list as it was, so an error gives the caller nothing half-changed to write back.
 */
#include "cli/pkg/public/apploadbalancer/route_placement.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/apploadbalancer/names.h"

namespace cli::public_::apploadbalancer {

namespace {

fendral::errors::Error NotFound(const std::string& route, const std::string& host) {
  return clierrors::Newf("route '{}' not found in virtual host '{}'", route, host);
}

}  // namespace

Result<std::vector<v1::Route>> PlaceRoute(const google::protobuf::RepeatedPtrField<v1::Route>& routes,
                                          const v1::Route& route, const Placement& placement,
                                          const std::string& host) {
  std::vector<v1::Route> out;
  switch (placement.where) {
    case Placement::Where::kAppend:
      out.assign(routes.begin(), routes.end());
      out.push_back(route);
      return out;
    case Placement::Where::kPrepend:
      out.push_back(route);
      out.insert(out.end(), routes.begin(), routes.end());
      return out;
    case Placement::Where::kInsert:
      break;
  }
  const bool before = !placement.before.empty();
  const std::string& anchor = before ? placement.before : placement.after;
  // If the name occurs more than once, its first route is the anchor.
  auto it = std::find_if(routes.begin(), routes.end(), [&](const v1::Route& r) { return r.name() == anchor; });
  if (it == routes.end()) return NotFound(anchor, host);
  // Copies what stands ahead of the anchor. With routes a, b, c and before = b the result is a,
  // new, b, c; with after = b it is a, b, new, c.
  out.assign(routes.begin(), it);
  if (before) {
    out.push_back(route);
    out.push_back(*it);
  } else {
    out.push_back(*it);
    out.push_back(route);
  }
  out.insert(out.end(), std::next(it), routes.end());
  return out;
}

Result<std::vector<v1::Route>> RemoveRoutes(const google::protobuf::RepeatedPtrField<v1::Route>& routes,
                                            const std::vector<std::string>& names, const std::string& host) {
  std::vector<v1::Route> out(routes.begin(), routes.end());
  for (const auto& name : names) {
    // Searches the shrinking copy, so a name given again finds its next route or fails.
    auto it = std::find_if(out.begin(), out.end(), [&](const v1::Route& r) { return r.name() == name; });
    if (it == out.end()) return NotFound(name, host);
    out.erase(it);
  }
  return out;
}

}  // namespace cli::public_::apploadbalancer
