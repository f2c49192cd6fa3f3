// The cloud's named environments and what is known of each: its DNS domain,
// its private-API endpoint sets and the host of its federation sign-in.
//
//   std::string domain = api::orupendpoints::WellKnownEnvironmentDomain("prod");
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/orupsdk/prefix_endpoints.h"

namespace api::orupendpoints {

struct wellKnownEndpointDescriptor {
  std::string domain;
  std::shared_ptr<orupsdk::PrefixEndpoints> unstable;  // always present
  std::shared_ptr<orupsdk::PrefixEndpoints> stable;    // null for most environments
  std::string fedHost;                                 // empty for some
};

// The domain of an environment ("prod", "internal-dev", ...), or empty for a
// name the registry does not hold (exact, case-sensitive match).
std::string WellKnownEnvironmentDomain(std::string_view environment);

// The record of an environment, or null. The registry is built on first use
// and never changes afterwards; any thread may read it.
const wellKnownEndpointDescriptor* WellKnownEndpoint(std::string_view environment);

// The environment names in registry order.
const std::vector<std::string>& WellKnownEnvironmentNames();

}  // namespace api::orupendpoints
