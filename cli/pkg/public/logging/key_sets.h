// The message key sets of the logging group: constants that cost nothing at
// start-up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::logging {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.logging");
inline constexpr api::i18n::KeySet kExportKeySet = api::i18n::NewKeySet("cmd.logging.export");
inline constexpr api::i18n::KeySet kGroupKeySet = api::i18n::NewKeySet("cmd.logging.group");
inline constexpr api::i18n::KeySet kIngestKeySet = api::i18n::NewKeySet("cmd.logging.ingest");
inline constexpr api::i18n::KeySet kReadKeySet = api::i18n::NewKeySet("cmd.logging.read");
inline constexpr api::i18n::KeySet kSinkKeySet = api::i18n::NewKeySet("cmd.logging.sink");

}  // namespace cli::public_::logging
