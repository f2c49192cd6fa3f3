// The background update check around a command of an interactive run: the
// root's pre-run hook starts the check in a task of its own (at most 5 s),
// the post-run hook prints a notice when a newer release exists.
//
//   auto checker = std::make_shared<UpdateChecker>();
//   root.persistent_pre_run = [checker](auto& ctx, auto* cmd, auto& args) { return checker->PreRun(ctx, cmd, args); };
#pragma once

#include <chrono>
#include <memory>

#include "cli/pkg/components/update_check.h"
#include "cli/pkg/framework/command.h"

namespace cli::components {

inline constexpr auto kBackgroundCheckLimit = std::chrono::seconds(5);

// Whether the command or one of its parents skips the update check.
bool UpdateDisabled(const framework::Command& cmd);

// Whether the run asks for the check at all: interactive, and
// ORU_CLI_UPDATE_CHECK not exactly "false".
bool UpdateCheckEnabled(bool interactive);

class UpdateChecker {
 public:
  UpdateChecker();
  framework::Error PreRun(const framework::Context& ctx, framework::Command* cmd, const framework::Args& args);
  framework::Error PostRun(const framework::Context& ctx, framework::Command* cmd, const framework::Args& args);

  struct State;

 private:
  bool skip_ = false;
  std::chrono::steady_clock::time_point start_;
  // Shared with the task, which may outlive the checker.
  std::shared_ptr<State> res_;
};

}  // namespace cli::components
