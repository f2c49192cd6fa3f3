// The `components` group: update the installed tool to the latest release,
// undo the last update, and the hidden post-update step that a freshly
// installed executable runs.
#pragma once

#include <memory>

#include "api/pkg/i18n/key_set.h"
#include "cli/pkg/framework/command.h"

namespace cli::public_::components {

// The package's message key set; nothing reads it.
inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.components");

framework::Command CMD();

// Where a command finds its own node of the command-line tree once built.
struct NodeRef {
  pkg::cmdline::Command* node = nullptr;
};

framework::Result<encoder::Value> Update(const framework::Context& ctx, framework::Deps& deps,
                                         const framework::Args& args);
framework::Result<encoder::Value> Restore(const framework::Context& ctx, framework::Deps& deps,
                                          const framework::Args& args);
// The run function of post-update: it needs the tree's root, reached from
// the node that `self` is pointed at when the tree is built.
framework::RunFunc PostUpdate(std::shared_ptr<NodeRef> self);

}  // namespace cli::public_::components
