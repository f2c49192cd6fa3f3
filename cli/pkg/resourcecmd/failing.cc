// Failing: a command's failures behind one first line of its own.
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/wrappers.h"

namespace cli::resourcecmd {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// Marks an error that FailingCmd::Run hands on without adding its message. Run recognises it by
// its dynamic type alone; the text is the wrapped error's own, so a marker that gets printed reads
// like the error inside it.
class PassedOnError : public fendral::errors::ErrorValue {
 public:
  explicit PassedOnError(Error err) : err_(std::move(err)) {}
  std::string Text() const override { return fendral::errors::TextOf(err_); }
  bool IsCauser() const override { return true; }
  Error Cause() const override { return err_; }

 private:
  Error err_;
};

// Every failure of the runner behind the command's own first line.
class FailingCmd : public framework::BindRunner, public Described {
 public:
  FailingCmd(std::shared_ptr<framework::BindRunner> runner, std::string message)
      : runner_(std::move(runner)), message_(std::move(message)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { runner_->BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    auto result = runner_->Run(ctx, deps, args);
    if (result.ok()) return result;
    const Error& err = result.error();
    // Only the outermost error is tested, so a marker that has since been wrapped in another error
    // gets message_ like the rest. Returning the cause drops the marker: with one Failing inside
    // another, the inner one hands on the bare error and the outer one still adds its own message.
    if (dynamic_cast<const PassedOnError*>(err.get()) != nullptr) return err->Cause();
    return framework::clierrors::WithOperationMessage(err, message_);
  }

  std::vector<MethodUse> Uses() const override {
    // The wrapper is Described even when its runner is not; such a runner gives an empty list.
    const auto* described = dynamic_cast<const Described*>(runner_.get());
    return described == nullptr ? std::vector<MethodUse>{} : described->Uses();
  }

 private:
  std::shared_ptr<framework::BindRunner> runner_;
  std::string message_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> Failing(std::shared_ptr<framework::BindRunner> runner, std::string message) {
  return std::make_shared<FailingCmd>(std::move(runner), std::move(message));
}

Error PassedOn(Error err) { return std::make_shared<PassedOnError>(std::move(err)); }

}  // namespace cli::resourcecmd
