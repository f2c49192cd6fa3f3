// The references of cluster create and update: networks, subnets, service
// accounts and the secrets' encryption key, each a flag pair with the usages
// these commands give it.
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::k8s {

// --service-account-id/-name.
const resolver::Description& ClusterServiceAccount();
// --node-service-account-id/-name.
const resolver::Description& NodeServiceAccount();
// --kms-key-id/-name.
const resolver::Description& KMSKey();

}  // namespace cli::public_::k8s
