// The message key sets of the vpc group: constants that cost nothing at start-
// up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::vpc {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.vpc");
inline constexpr api::i18n::KeySet kAddressKeySet = api::i18n::NewKeySet("cmd.vpc.address");
inline constexpr api::i18n::KeySet kGatewayKeySet = api::i18n::NewKeySet("cmd.vpc.gateway");
inline constexpr api::i18n::KeySet kNetworkKeySet = api::i18n::NewKeySet("cmd.vpc.network");
inline constexpr api::i18n::KeySet kRouteTableKeySet = api::i18n::NewKeySet("cmd.vpc.route-table");
inline constexpr api::i18n::KeySet kSecurityGroupKeySet = api::i18n::NewKeySet("cmd.vpc.security-group");
inline constexpr api::i18n::KeySet kSubnetKeySet = api::i18n::NewKeySet("cmd.vpc.subnet");

}  // namespace cli::public_::vpc
