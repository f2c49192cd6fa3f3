/*
 * Runs the release check beside a command on a detached thread and reports the outcome once the
 * command is done. PreRun either marks the checker as skipped or creates the shared state and
 * starts the thread; PostRun reads the outcome under the state's mutex, so both must be called on
 * the same checker, PreRun first. Neither hook fails the command: a check that goes wrong leaves
 * only a debug line.
 */
#include "cli/pkg/components/update_checker.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/components/install.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/version/version.h"
#include "pkg/clock/clock.h"
#include "pkg/crypto/openssl_init.h"

namespace cli::components {

// Owned jointly by the checker and the thread, so whichever ends last frees it. `mu` guards
// `result`, which stays unset until the task is done, whether the check succeeded or failed.
struct UpdateChecker::State {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<CheckResult> result;
  // The task's own clock rather than the shared instance: the task may still
  // run while the process exits, after the program's static objects are gone.
  pkg::clock::RealClock clock;
};

// Climbs from the command through its `parent` pointers and stops at the first mark, so a marked
// group covers its whole subtree. The pointers must be set before the call.
bool UpdateDisabled(const framework::Command& cmd) {
  for (const framework::Command* c = &cmd; c; c = c->parent) {
    if (c->skip_update_check) return true;
  }
  return false;
}

bool UpdateCheckEnabled(bool interactive) {
  const char* v = std::getenv("ORU_CLI_UPDATE_CHECK");
  return interactive && !(v && std::string_view(v) == "false");
}

UpdateChecker::UpdateChecker() = default;

framework::Error UpdateChecker::PreRun(const framework::Context& ctx, framework::Command* cmd,
                                       const framework::Args&) {
  if (!cmd) return nullptr;
  framework::Deps* deps = cmd->deps;
  if (!deps || UpdateDisabled(*cmd) || deps->UserDisabledUpdate()) {
    // Nothing clears this again, so PostRun stays silent for this checker.
    skip_ = true;
    return nullptr;
  }
  // The task may outlive the run: OpenSSL must come up without its clean-up
  // at exit, so that it is not torn down under the task's feet.
  pkg::crypto::InitOpenSSL();
  res_ = std::make_shared<State>();
  start_ = std::chrono::steady_clock::now();
  // Everything the task needs from `deps` is fetched here and captured by value; the thread never
  // touches `deps` or the checker itself.
  auto logger = deps->Log();
  auto loader = std::make_shared<config::Loader>(deps->ConfigLoader());
  std::string source = deps->UpdateSource();
  version::SemVer current = version::Semantic();
  std::thread([ctx, state = res_, logger, loader, source, current] {
    auto [limited, cancel] = ctx.WithTimeout(kBackgroundCheckLimit);
    auto res = PerformCheck(limited, *logger, *loader, source, /*force=*/false, state->clock, current);
    if (!res.ok()) {
      logger->Debug(fmt::format("Version check failed with error: {}.", fendral::errors::TextOf(res.error())));
    }
    {
      std::lock_guard<std::mutex> lock(state->mu);
      // A failed check stores an empty CheckResult too. Without it the wait in PostRun would never
      // end.
      state->result = res.ok() ? res.value() : CheckResult{};
    }
    state->cv.notify_all();
    cancel();
  }).detach();
  return nullptr;
}

framework::Error UpdateChecker::PostRun(const framework::Context&, framework::Command* cmd,
                                        const framework::Args&) {
  if (!cmd || skip_ || !res_) return nullptr;
  framework::Deps* deps = cmd->deps;
  std::optional<CheckResult> result;
  {
    std::unique_lock<std::mutex> lock(res_->mu);
    // Elapsed time is compared in whole nanoseconds, so a command of exactly one second
    // (1000000000 > 999999999) already counts as long.
    if (std::chrono::steady_clock::now() - start_ > std::chrono::nanoseconds(999999999)) {
      // The predicate also covers a result stored before the wait began, whose notification has
      // already gone by.
      res_->cv.wait(lock, [&] { return res_->result.has_value(); });
    } else if (!res_->result) {
      deps->Log()->Debug("Short command, don't wait for check result.");
      return nullptr;
    }
    // Set on each path that gets here; copied so that the notice is built without the lock.
    result = res_->result;
  }
  if (!result->Outdated()) return nullptr;
  const auto& params = buildtype::GetParams();
  std::string msg;
  if (Possible()) {
    msg = fmt::format(
        "There is a new {3} version '{0}' available. Current version: '{1}'.\nSee release notes at "
        "{2}/cli/release-notes\nYou can install it by running the following command in your shell:\n\t$ {3} "
        "components update\n",
        result->NewVersion(), version::String(), params.DocsBaseURL, params.BinName);
  } else {
    msg = fmt::format(
        "There is a new {3} version '{0}' available. Current version: '{1}'.\nBut {3} seems to be installed as a "
        "standalone binary, thus self-update is not available.\nPlease reinstall {3} following the instructions on "
        "the page {2}/cli/quickstart#install\nSee release notes at {2}/cli/release-notes\n",
        result->NewVersion(), version::String(), params.DocsBaseURL, params.BinName);
  }
  deps->Stderr().Write(msg + "\n");
  return nullptr;
}

}  // namespace cli::components
