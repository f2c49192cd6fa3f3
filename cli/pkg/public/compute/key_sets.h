// The message key sets of the compute group and of the subgroups and commands
// it builds itself: constants that cost nothing at start-up; nothing reads
// them.
#pragma once

#include "api/pkg/i18n/key_set.h"

namespace cli::public_::compute {

inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.compute");
// The subgroups and commands whose packages make no set of their own:
// "cmd.compute." and the command word.
inline constexpr api::i18n::KeySet kInstanceKeySet = api::i18n::NewKeySet("cmd.compute.instance");
inline constexpr api::i18n::KeySet kDiskKeySet = api::i18n::NewKeySet("cmd.compute.disk");
inline constexpr api::i18n::KeySet kDiskTypeKeySet = api::i18n::NewKeySet("cmd.compute.disk-type");
inline constexpr api::i18n::KeySet kImageKeySet = api::i18n::NewKeySet("cmd.compute.image");
inline constexpr api::i18n::KeySet kSnapshotKeySet = api::i18n::NewKeySet("cmd.compute.snapshot");
inline constexpr api::i18n::KeySet kZoneKeySet = api::i18n::NewKeySet("cmd.compute.zone");
inline constexpr api::i18n::KeySet kSerialPortKeySet = api::i18n::NewKeySet("cmd.compute.connect-to-serial-port");
inline constexpr api::i18n::KeySet kSSHKeySet = api::i18n::NewKeySet("cmd.compute.ssh");

}  // namespace cli::public_::compute
