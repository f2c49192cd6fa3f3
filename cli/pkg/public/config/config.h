// The `config` group: reads and edits the profiles file without any call to
// the cloud. `list`, `get`, `set` and `unset` work on the properties of one
// profile; the `profile` subgroup creates, lists, shows, activates and
// deletes profiles.
#pragma once

#include "api/pkg/i18n/key_set.h"
#include "cli/pkg/framework/command.h"

namespace cli::public_::config {

// The package's message key sets; nothing reads them.
inline constexpr api::i18n::KeySet kProfileKeySet = api::i18n::NewKeySet("cmd.config.profile");
inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.config");
inline constexpr api::i18n::KeySet kInitKeySet = api::i18n::NewKeySet("cmd.init");

framework::Command CMD();

// The run functions of the property commands.
fendral::errors::Result<encoder::Value> List(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args);
fendral::errors::Result<encoder::Value> Get(const framework::Context& ctx, framework::Deps& deps,
                                            const framework::Args& args);
fendral::errors::Result<encoder::Value> Set(const framework::Context& ctx, framework::Deps& deps,
                                            const framework::Args& args);
// Set with the empty value.
fendral::errors::Result<encoder::Value> Unset(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args);

}  // namespace cli::public_::config
