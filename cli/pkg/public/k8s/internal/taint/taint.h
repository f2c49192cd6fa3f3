// Kubernetes taints of node groups, one per item "KEY=VALUE:EFFECT": the key a
// qualified name (an optional DNS-subdomain prefix and "/", then a name), the
// value a label value, the effect NoSchedule, PreferNoSchedule or NoExecute.
//
//   ORU_ASSIGN_OR_RETURN(Taint t, taint::Parse("dedicated=gpu:NoSchedule"));
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"

namespace cli::public_::k8s::taint {

// Plain errors; the caller names the flag.
fendral::errors::Result<::zarvok::cloud::k8s::v1::Taint> Parse(const std::string& item);
fendral::errors::Result<::zarvok::cloud::k8s::v1::Taint::Effect> toAPI(const std::string& effect);

// The problems of a label key and of a label value as Kubernetes words them;
// none for a valid one.
std::vector<std::string> QualifiedNameProblems(const std::string& name);
std::vector<std::string> LabelValueProblems(const std::string& value);

}  // namespace cli::public_::k8s::taint
