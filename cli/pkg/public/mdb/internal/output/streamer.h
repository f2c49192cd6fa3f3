// A server-streamed log of a managed-database service as the command's
// streamed result: one background task reads the stream and hands each
// record to the command's thread, one at a time; it stops after a limit,
// and reopens the stream from the last record's position after a short
// pause when the connection breaks in a way worth retrying.
//
//   auto streamer = output::NewStreamer(ctx, deps, handler, limit);
//   return encoder::Value::Streamed(streamer);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <google/protobuf/message.h>

#include "cli/pkg/encoder/value.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace api::log {
class Logger;
}
namespace cli::framework {
class Deps;
}

namespace cli::public_::mdb::output {

using fendral::errors::Error;
using fendral::errors::Result;

// The client side of one opened stream. Dropping it ends the call.
class RecordStream {
 public:
  virtual ~RecordStream() = default;
  // Receives the next record; fendral::errors::EndOfInput() at the normal end.
  virtual Error Recv(google::protobuf::Message* record) = 0;
};

// What a log command gives the streamer. Its operations run on the
// streamer's task only.
class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // A new, empty message of the stream's record type.
  virtual std::unique_ptr<google::protobuf::Message> ConstructMessage() = 0;
  // The value to print for a received record, and the position that resumes
  // after it.
  virtual std::pair<encoder::Value, std::string> OnReceivedMessage(std::shared_ptr<google::protobuf::Message> record) = 0;
  // Opens the stream; a non-empty position resumes after the record it came with.
  virtual Result<std::unique_ptr<RecordStream>> OpenStream(const pkg::context::Context& ctx,
                                                           const std::string& position) = 0;
};

// The pause before a reopen: waits `d` unless the context ends first, and
// answers false then. Tests put a fake clock behind it.
using Pause = std::function<bool(const pkg::context::Context& ctx, std::chrono::nanoseconds d)>;

// The reconnect rule: an error whose gRPC status is DEADLINE_EXCEEDED,
// ABORTED, INTERNAL or UNAVAILABLE, while fewer than 2 attempts have failed
// (over the streamer's life, counting those that handed on no record).
bool CanRetryStreamError(const api::log::Logger& log, int64_t failed_attempts, const Error& err);

// The streamed result. Next hands over the values in arrival order; the last
// one may be an error (the end of the stream arrives as EndOfInput). When the
// streamer is dropped (the consumer stopped early, or the command ended), the
// call in flight is cancelled and the task is joined: nothing stays blocked.
class Streamer : public encoder::Stream {
 public:
  // `limit` 0 or below: no limit.
  Streamer(const pkg::context::Context& ctx, std::shared_ptr<api::log::Logger> log,
           std::shared_ptr<StreamHandler> handler, int64_t limit, Pause pause);
  ~Streamer() override;
  Streamer(const Streamer&) = delete;
  Streamer& operator=(const Streamer&) = delete;

  bool Next(encoder::Value* value, Error* err) override;

 private:
  void Run();
  // Waits until the consumer took the value; false when it went away.
  bool HandOn(encoder::Value value);
  void Finish(Error err);

  pkg::context::Context ctx_;
  pkg::context::CancelFunc cancel_;
  std::shared_ptr<api::log::Logger> log_;
  std::shared_ptr<StreamHandler> handler_;
  const int64_t limit_;
  Pause pause_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<encoder::Value> slot_;
  Error final_;
  bool ended_ = false;     // the task handed on its last value
  bool consumer_gone_ = false;
  std::thread task_;
};

// Starts the streamer's task at once; `deps` serves for its logger. Every
// error travels through the stream.
std::shared_ptr<Streamer> NewStreamer(const pkg::context::Context& ctx, framework::Deps& deps,
                                      std::shared_ptr<StreamHandler> handler, int64_t limit, Pause pause = nullptr);

}  // namespace cli::public_::mdb::output
