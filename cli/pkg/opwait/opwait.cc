#include "cli/pkg/opwait/opwait.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/progress.h"
#include "pkg/interrupt/interrupt.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/operation/operation.h"
#include "sdk/sdk.h"

namespace cli::opwait {

namespace {

// The progress display of one wait, run by a task of its own. Cancelling the
// progress context finishes the line at once, on the cancelling task, so
// whatever that task writes next starts on a line of its own.
class ProgressTask {
 public:
  ProgressTask(framework::Deps& deps, pkg::context::Context progress_ctx, std::chrono::milliseconds tick)
      : progress_ctx_(std::move(progress_ctx)) {
    auto start = std::chrono::system_clock::now();
    progress_ = NewProgress(deps.Interactive(), start, deps.Stderr());
    last_ = start;
    thread_ = std::thread([this, tick] {
      std::unique_lock lock(mu_);
      while (true) {
        cv_.wait_for(lock, tick, [&] { return stopped_ || finished_; });
        if (finished_) return;
        if (stopped_ || progress_ctx_.Done()) {
          progress_->Finish(last_, stopped_ && done_);
          finished_ = true;
          return;
        }
        last_ = std::chrono::system_clock::now();
        progress_->Tick(last_);
      }
    });
    cancelled_ = progress_ctx_.OnCancel([this] {
      {
        std::lock_guard lock(mu_);
        if (finished_ || stopped_) return;
        progress_->Finish(last_, false);
        finished_ = true;
      }
      cv_.notify_all();
    });
  }

  // Ends the display (the last line complete) and waits for the task.
  void Stop(bool done) {
    cancelled_.Reset();
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      stopped_ = true;
      done_ = done;
    }
    cv_.notify_all();
    thread_.join();
  }

  ~ProgressTask() { Stop(false); }

 private:
  pkg::context::Context progress_ctx_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  bool done_ = false;
  bool finished_ = false;
  std::unique_ptr<Progress> progress_;
  std::chrono::system_clock::time_point last_;
  std::thread thread_;
  pkg::context::CancelRegistration cancelled_;
};

}  // namespace

void BindSyncer(pkg::cmdline::FlagSet& flags, Syncer* syncer) {
  flags.Bool(syncer->async_flag(), "async", "", false,
             "Display information about the operation in progress, without waiting for the operation to complete.");
}

OperationWaiter Syncer::Sync(const pkg::context::Context& ctx, framework::Deps& deps, std::vector<Option> options) {
  OperationWaiter waiter(*this, ctx, deps);
  for (auto& option : options) option(waiter);
  return waiter;
}

Syncer Syncer::Named(std::string full_name) {
  Syncer s;
  if (full_name.empty()) return s;
  s.expected_resp_ = [name = std::move(full_name)]() -> const google::protobuf::Descriptor* {
    const google::protobuf::Descriptor* d = pkg::protoregistry::FindMessageTypeByName(name);
    if (d == nullptr) {
      std::fprintf(stderr, "operation wait: no message type %s\n", name.c_str());
      std::abort();
    }
    return d;
  };
  return s;
}

OperationWaiter EmptySyncerCmd::Sync(const pkg::context::Context& ctx, framework::Deps& deps,
                                     std::vector<Option> options) {
  return syncer_.Sync(ctx, deps, std::move(options));
}

Option WithProgressContext(pkg::context::Context ctx) {
  return [ctx](OperationWaiter& w) { w.set_progress_context(ctx); };
}

OperationWaiter::OperationWaiter(const Syncer& syncer, pkg::context::Context ctx, framework::Deps& deps)
    : syncer_(syncer), ctx_(std::move(ctx)), deps_(deps), progress_ctx_(pkg::context::Context::Background()) {}

Result<encoder::Value> OperationWaiter::Wait(Result<OperationMessage> started) {
  if (!started.ok()) return started.error();
  if (syncer_.Async()) return encoder::Value::Of(*started);
  auto [ctx, cancel] = ctx_.WithCancel();
  pkg::interrupt::CancelOnInterrupt(cancel, {SIGINT});
  auto result = GetResponse(ctx, *started);
  if (result.ok()) return result;
  if (ctx.Done()) return encoder::Value::Of(*started);
  return result.error();
}

Result<encoder::Value> OperationWaiter::GetResponse(const pkg::context::Context& ctx, const OperationMessage& op) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * s, deps_.SDK(ctx));
  sdk::operation::Operation handle(sdk::operation::NewOperationServiceClient(s->GetConn("operation")), op);
  std::unique_ptr<ProgressTask> progress;
  if (deps_.Details().UserOutput) progress = std::make_unique<ProgressTask>(deps_, progress_ctx_, tick_);
  auto stop = [&] {
    if (progress) progress->Stop(handle.Done());
  };
  if (Error err = handle.WaitInterval(ctx, poll_interval_)) {
    stop();
    return framework::clierrors::WithOperationID(err, handle.Id());
  }
  stop();
  auto response = handle.Response();
  if (!response.ok()) return framework::clierrors::WithMessage(response.error(), "unable to unmarshal response");
  std::shared_ptr<const google::protobuf::Message> message = std::move(*response);
  if (const auto* expected = syncer_.expected()) {
    if (!message) return framework::clierrors::New("operation response is missing");
    if (message->GetDescriptor()->full_name() != expected->full_name()) {
      return framework::clierrors::Newf("unexpected response type: {}, but {} expected",
                                        message->GetDescriptor()->full_name(), expected->full_name());
    }
  }
  if (!message || message->GetDescriptor()->full_name() == "google.protobuf.Empty") return encoder::Value();
  return encoder::Value::Of(message);
}

}  // namespace cli::opwait
