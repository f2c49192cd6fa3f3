// The message key sets of the dataproc group: constants that cost nothing at
// start-up; nothing reads them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::dataproc {

inline constexpr api::i18n::KeySet kClusterKeySet = api::i18n::NewKeySet("cmd.dataproc.cluster");
inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.dataproc");
inline constexpr api::i18n::KeySet kJobKeySet = api::i18n::NewKeySet("cmd.dataproc.job");
inline constexpr api::i18n::KeySet kResourcePresetKeySet = api::i18n::NewKeySet("cmd.dataproc.resource-preset");
inline constexpr api::i18n::KeySet kSubclusterKeySet = api::i18n::NewKeySet("cmd.dataproc.subcluster");

}  // namespace cli::public_::dataproc
