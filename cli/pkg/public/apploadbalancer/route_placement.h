// Where a new route goes in a virtual host's route list: last, first, or
// next to an anchor route found by its exact name.
//
//   ORU_ASSIGN_OR_RETURN(auto routes, PlaceRoute(host.routes(), route, Placement::Before("b"), host.name()));
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/wrapper.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host.pb.h"

namespace cli::public_::apploadbalancer {

struct Placement {
  enum class Where { kAppend, kPrepend, kInsert };
  Where where = Where::kAppend;
  // For kInsert: the anchor is `before` when it is not empty, else `after`.
  std::string before;
  std::string after;
};

// The new list; an anchor that names no route is the user error
// "route '<anchor>' not found in virtual host '<host>'".
fendral::errors::Result<std::vector<::zarvok::cloud::apploadbalancer::v1::Route>> PlaceRoute(
    const google::protobuf::RepeatedPtrField<::zarvok::cloud::apploadbalancer::v1::Route>& routes,
    const ::zarvok::cloud::apploadbalancer::v1::Route& route, const Placement& placement, const std::string& host);

// The list without the first route of each name, names taken in order (a
// name given twice must be there twice).
fendral::errors::Result<std::vector<::zarvok::cloud::apploadbalancer::v1::Route>> RemoveRoutes(
    const google::protobuf::RepeatedPtrField<::zarvok::cloud::apploadbalancer::v1::Route>& routes,
    const std::vector<std::string>& names, const std::string& host);

}  // namespace cli::public_::apploadbalancer
