// The access-log discard rules of a load balancer: one --discard value is a
// list of codes (HTTP codes 100..599, the classes 1XX..5XX and ALL, gRPC codes
// as GRPC_<NAME>) and the percent of matching records to drop.
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/wrapper.h"
#include "zarvok/cloud/apploadbalancer/v1/logging.pb.h"

namespace cli::public_::apploadbalancer {

struct DiscardRule {
  std::vector<std::string> codes;
  int64_t percent = 0;
};

// The rules in flag order; the first bad percent or code ends it.
fendral::errors::Result<std::vector<::zarvok::cloud::apploadbalancer::v1::LogDiscardRule>> DiscardRulesToAPI(
    const std::vector<DiscardRule>& rules);

}  // namespace cli::public_::apploadbalancer
