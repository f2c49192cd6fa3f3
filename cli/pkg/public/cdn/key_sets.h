// The message key sets of the cdn group: constants that cost nothing at start-
// up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::cdn {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.cdn");
inline constexpr api::i18n::KeySet kOriginKeySet = api::i18n::NewKeySet("cmd.cdn.origin");
inline constexpr api::i18n::KeySet kOriginGroupKeySet = api::i18n::NewKeySet("cmd.cdn.origin-group");
inline constexpr api::i18n::KeySet kProviderKeySet = api::i18n::NewKeySet("cmd.cdn.provider");
inline constexpr api::i18n::KeySet kCacheKeySet = api::i18n::NewKeySet("cmd.cdn.cache");
inline constexpr api::i18n::KeySet kResourceKeySet = api::i18n::NewKeySet("cmd.cdn.resource");

}  // namespace cli::public_::cdn
