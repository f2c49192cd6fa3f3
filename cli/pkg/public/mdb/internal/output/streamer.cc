/*
 * Passes a server stream's records from a background thread to the consumer through a single slot.
 * Run opens and reads the stream; HandOn fills the slot and blocks until Next empties it, so at
 * most one value waits. Finish stores the final error and marks the end, after which Next gives a
 * non-null error once and then returns false. mu_ guards the slot, the final error and both end
 * flags, and cv_ wakes either side.
 */
#include "cli/pkg/public/mdb/internal/output/streamer.h"

#include "api/pkg/log/field.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/grpcstatus/status.h"

namespace cli::public_::mdb::output {

namespace {

using Code = pkg::grpcstatus::Code;

constexpr std::chrono::seconds kReconnectPause{1};
constexpr int64_t kMaxFailedAttempts = 2;

}  // namespace

bool CanRetryStreamError(const api::log::Logger& log, int64_t failed_attempts, const Error& err) {
  auto [status, found] = pkg::grpcstatus::FromError(err);
  if (!found || !status) return false;
  switch (status->code) {
    case Code::kDeadlineExceeded:
    case Code::kAborted:
    case Code::kInternal:
    case Code::kUnavailable:
      break;
    default:
      return false;
  }
  if (failed_attempts >= kMaxFailedAttempts) return false;
  log.Debug("Performing seamless reconnect");
  return true;
}

Streamer::Streamer(const pkg::context::Context& ctx, std::shared_ptr<api::log::Logger> log,
                   std::shared_ptr<StreamHandler> handler, int64_t limit, Pause pause)
    : log_(std::move(log)), handler_(std::move(handler)), limit_(limit), pause_(std::move(pause)) {
  std::tie(ctx_, cancel_) = ctx.WithCancel();
  if (!pause_) pause_ = [](const pkg::context::Context& c, std::chrono::nanoseconds d) { return c.Sleep(d); };
  // Started last, as Run uses the members set above at once.
  task_ = std::thread([this] { Run(); });
}

Streamer::~Streamer() {
  {
    std::lock_guard lock(mu_);
    // The flag frees a task waiting in HandOn, the cancel one that is in a receive or a pause;
    // both come before the join, which would otherwise wait on.
    consumer_gone_ = true;
  }
  cv_.notify_all();
  cancel_();
  task_.join();
}

bool Streamer::Next(encoder::Value* value, Error* err) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return slot_.has_value() || ended_; });
  *err = nullptr;
  if (slot_) {
    *value = std::move(*slot_);
    slot_.reset();
    cv_.notify_all();
    return true;
  }
  if (final_) {
    *err = std::move(final_);
    final_ = nullptr;
    return true;
  }
  return false;
}

bool Streamer::HandOn(encoder::Value value) {
  std::unique_lock lock(mu_);
  if (consumer_gone_) return false;
  slot_ = std::move(value);
  cv_.notify_all();
  cv_.wait(lock, [&] { return !slot_.has_value() || consumer_gone_; });
  return !consumer_gone_;
}

void Streamer::Finish(Error err) {
  {
    std::lock_guard lock(mu_);
    final_ = std::move(err);
    ended_ = true;
  }
  cv_.notify_all();
}

void Streamer::Run() {
  std::string position;
  int64_t handed_on = 0;
  int64_t failed_attempts = 0;
  while (true) {
    auto stream = handler_->OpenStream(ctx_, position);
    if (!stream.ok()) return Finish(stream.error());
    bool delivered = false;
    Error err;
    while (true) {
      std::shared_ptr<google::protobuf::Message> record = handler_->ConstructMessage();
      err = (*stream)->Recv(record.get());
      if (err) break;
      auto [value, next] = handler_->OnReceivedMessage(std::move(record));
      if (!HandOn(std::move(value))) return Finish(nullptr);
      delivered = true;
      // A null error makes Next return false, so a reached limit looks different from the stream's
      // own end, which arrives as EndOfInput.
      if (limit_ > 0 && ++handed_on >= limit_) return Finish(nullptr);
      // Moved on only once the consumer has the value, so a reopen resumes after the last record
      // handed on.
      position = std::move(next);
    }
    stream->reset();
    if (fendral::errors::Is(err, fendral::errors::EndOfInput())) {
      log_->Debug("Stream is over");
      return Finish(err);
    }
    log_->Warn("Received error while reading message from stream", {api::log::Err(err)});
    // A break after at least one record costs no attempt, so a stream that keeps delivering may
    // reconnect any number of times; the second attempt without a record ends it.
    if (!delivered) ++failed_attempts;
    if (!CanRetryStreamError(*log_, failed_attempts, err)) return Finish(err);
    if (!pause_(ctx_, kReconnectPause)) return Finish(ctx_.Err());
  }
}

std::shared_ptr<Streamer> NewStreamer(const pkg::context::Context& ctx, framework::Deps& deps,
                                      std::shared_ptr<StreamHandler> handler, int64_t limit, Pause pause) {
  return std::make_shared<Streamer>(ctx, deps.Log(), std::move(handler), limit, std::move(pause));
}

}  // namespace cli::public_::mdb::output
