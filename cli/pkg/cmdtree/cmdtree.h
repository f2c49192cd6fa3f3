// The hidden `command-tree` command: the whole tree of commands and flags as
// YAML, short (names and flag types) or full (with descriptions and usage).
#pragma once

#include "api/pkg/yamlutil/node.h"
#include "cli/pkg/framework/command.h"

namespace cli::cmdtree {

class CmdTree : public framework::BindRunner {
 public:
  explicit CmdTree(framework::Command* root) : root_cmd_(root) {}
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override;

 private:
  framework::Command* root_cmd_;
  bool full_ = false;
};

// The key of a command: its name and aliases joined by "|".
std::string CmdName(const pkg::cmdline::Command& node);
// The tree below the node, nested: each child keyed by CmdName with its own
// tree as the value, then each own flag keyed "--name" with its type (a
// key=value flag with a map of its keys instead).
api::yamlutil::Node Short(pkg::cmdline::Command& node);
// As Short, with use lines, descriptions, help and flag usages.
api::yamlutil::Node Full(pkg::cmdline::Command& node);

}  // namespace cli::cmdtree
