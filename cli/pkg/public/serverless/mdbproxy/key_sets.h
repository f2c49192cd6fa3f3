// The message key sets of the database proxy subgroup: constants that cost
// nothing at start-up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::serverless::mdbproxy {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.serverless.mdbproxy");
inline constexpr api::i18n::KeySet kCreateKeySet = api::i18n::NewKeySet("cmd.serverless.mdbproxy.create");

}  // namespace cli::public_::serverless::mdbproxy
