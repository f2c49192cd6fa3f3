// Waiting for the long-running operation a command started: with --async the
// operation itself is the result; otherwise the operation is polled until
// done with progress on standard error, and its response is the result. An
// interrupt stops the wait and yields the operation as the call returned it.
//
//   ORU_ASSIGN_OR_RETURN(auto result, syncer_.Sync(ctx, deps).Wait(client.Create(ctx, request)));
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "cli/pkg/encoder/value.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "pkg/context/context.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::framework {
class Deps;
}

namespace cli::opwait {

using fendral::errors::Error;
using fendral::errors::Result;
using OperationMessage = ::zarvok::cloud::operation::Operation;

class OperationWaiter;
using Option = std::function<void(OperationWaiter&)>;

class Syncer {
 public:
  Syncer() = default;
  // `expected` is the response type the command expects; null accepts any.
  explicit Syncer(const google::protobuf::Descriptor* expected)
      : expected_resp_([expected] { return expected; }) {}
  // Expects an M; the type is looked up only when a wait needs it, so that
  // building the command tree registers no schema.
  template <class M>
  static Syncer For() {
    Syncer s;
    s.expected_resp_ = [] { return M::descriptor(); };
    return s;
  }
  // Expects the message of that full name ("" accepts any), looked up when a
  // wait needs it.
  static Syncer Named(std::string full_name);
  OperationWaiter Sync(const pkg::context::Context& ctx, framework::Deps& deps, std::vector<Option> options = {});
  // Binds --async (BindSyncer).
  void BindFlags(pkg::cmdline::FlagSet& flags);
  bool Async() const { return async_; }
  bool* async_flag() { return &async_; }
  const google::protobuf::Descriptor* expected() const { return expected_resp_ ? expected_resp_() : nullptr; }

 private:
  std::function<const google::protobuf::Descriptor*()> expected_resp_;
  bool async_ = false;
};

// Binds --async and returns the syncer holding it (the syncer must outlive
// the flag set's parse).
void BindSyncer(pkg::cmdline::FlagSet& flags, Syncer* syncer);
inline void Syncer::BindFlags(pkg::cmdline::FlagSet& flags) { BindSyncer(flags, this); }

// For commands whose response is not compared with a type.
class EmptySyncerCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& flags) { BindSyncer(flags, &syncer_); }
  OperationWaiter Sync(const pkg::context::Context& ctx, framework::Deps& deps, std::vector<Option> options = {});
  bool Async() const { return syncer_.Async(); }

 private:
  Syncer syncer_;
};

class OperationWaiter {
 public:
  OperationWaiter(const Syncer& syncer, pkg::context::Context ctx, framework::Deps& deps);

  // Takes the two results of the call that started the operation.
  Result<encoder::Value> Wait(Result<OperationMessage> started);
  // The waiting proper: poll, show progress, unpack and check the response.
  Result<encoder::Value> GetResponse(const pkg::context::Context& ctx, const OperationMessage& op);

  void set_progress_context(pkg::context::Context ctx) { progress_ctx_ = std::move(ctx); }
  // Tests shorten the ticks and the polling.
  void set_tick(std::chrono::milliseconds tick) { tick_ = tick; }
  void set_poll_interval(std::chrono::nanoseconds d) { poll_interval_ = d; }

 private:
  const Syncer& syncer_;
  pkg::context::Context ctx_;
  framework::Deps& deps_;
  pkg::context::Context progress_ctx_;
  std::chrono::milliseconds tick_{500};
  std::chrono::nanoseconds poll_interval_{std::chrono::seconds(1)};
};

Option WithProgressContext(pkg::context::Context ctx);

}  // namespace cli::opwait
