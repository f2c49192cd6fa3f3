// The hidden `completion` command: bash and zsh completion scripts for the
// tree the user can call.
#pragma once

#include <string>

#include "cli/pkg/framework/command.h"

namespace cli::public_::completion {

class Completion : public framework::BindRunner {
 public:
  explicit Completion(framework::Command* root) : root_cmd_(root) {}
  void BindFlags(pkg::cmdline::FlagSet& flags) override;
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override;

 private:
  framework::Command* root_cmd_;
  bool disable_description_ = false;
};

// The zsh script: the first-generation bash script wrapped in an adapter.
std::string GenZshCompletion(pkg::cmdline::Command& root);

}  // namespace cli::public_::completion
