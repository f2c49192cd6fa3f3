// The message key sets of the dns group: constants that cost nothing at start-
// up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::dns {

inline constexpr api::i18n::KeySet kBindFileKeySet = api::i18n::NewKeySet("cmd.dns.bind-file");
inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.dns");
inline constexpr api::i18n::KeySet kZoneKeySet = api::i18n::NewKeySet("cmd.dns.zone");

}  // namespace cli::public_::dns
