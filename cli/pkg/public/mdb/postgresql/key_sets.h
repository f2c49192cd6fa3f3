// The message key sets of the managed PostgreSQL group: constants that cost
// nothing at start-up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::mdb::postgresql {

inline constexpr api::i18n::KeySet kBackupKeySet = api::i18n::NewKeySet("cmd.managed-postgresql.backup");
inline constexpr api::i18n::KeySet kClusterKeySet = api::i18n::NewKeySet("cmd.managed-postgresql.cluster");
inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.managed-postgresql");
inline constexpr api::i18n::KeySet kDatabaseKeySet = api::i18n::NewKeySet("cmd.managed-postgresql.database");
inline constexpr api::i18n::KeySet kHostsKeySet = api::i18n::NewKeySet("cmd.managed-postgresql.hosts");
inline constexpr api::i18n::KeySet kResourcePresetKeySet =
    api::i18n::NewKeySet("cmd.managed-postgresql.resource-preset");
inline constexpr api::i18n::KeySet kUserKeySet = api::i18n::NewKeySet("cmd.managed-postgresql.user");

}  // namespace cli::public_::mdb::postgresql
