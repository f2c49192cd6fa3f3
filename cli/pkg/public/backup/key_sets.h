// The message key sets of the backup group: constants that cost nothing at
// start-up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::backup {

inline constexpr api::i18n::KeySet kBackupKeySet = api::i18n::NewKeySet("cmd.backup.backup");
inline constexpr api::i18n::KeySet kRootKeySet = api::i18n::NewKeySet("cmd.backup");
inline constexpr api::i18n::KeySet kPolicyKeySet = api::i18n::NewKeySet("cmd.backup.policy");
inline constexpr api::i18n::KeySet kResourceKeySet = api::i18n::NewKeySet("cmd.backup.resource");

}  // namespace cli::public_::backup
