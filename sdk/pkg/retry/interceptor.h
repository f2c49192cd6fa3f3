// The retry interceptor: repeats a failed unary call whose status code is
// retriable, after a growing pause, with one "idempotency-key" shared by all
// attempts of the call. It must be the outermost interceptor, so that each
// attempt passes the inner ones again (new request id, new log entries).
//
//   auto retry = retry::Interceptor({retry::WithMax(5), retry::WithCodes({kUnavailable}), retry::WithBackoff(DefaultBackoff())});
#pragma once

#include <chrono>
#include <vector>

#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/grpcclient/call.h"
#include "sdk/pkg/retry/backoff.h"

namespace sdk::retry {

struct Options {
  // Repeats after the first attempt; negative: without limit.
  int max_retry_count = 0;
  std::vector<pkg::grpcstatus::Code> retriable_codes = {pkg::grpcstatus::Code::kResourceExhausted,
                                                        pkg::grpcstatus::Code::kUnavailable};
  BackoffFunc backoff;
  // With no limit on the count: no attempt starts, and no pause runs, past
  // this long after the first attempt started (0: none).
  std::chrono::nanoseconds unlimited_for{0};
};

// An option when the interceptor is made, and equally a call option for one call.
class InterceptorOption : public grpcclient::CallOption {
 public:
  explicit InterceptorOption(std::function<void(Options&)> apply) : apply_(std::move(apply)) {}
  void Apply(Options& o) const { apply_(o); }

 private:
  std::function<void(Options&)> apply_;
};

std::shared_ptr<const InterceptorOption> WithMax(int count);
std::shared_ptr<const InterceptorOption> WithCodes(std::vector<pkg::grpcstatus::Code> codes);
std::shared_ptr<const InterceptorOption> WithBackoff(BackoffFunc backoff);
std::shared_ptr<const InterceptorOption> WithUnlimitedRetriesFor(std::chrono::nanoseconds limit);

grpcclient::UnaryInterceptor Interceptor(const std::vector<std::shared_ptr<const InterceptorOption>>& options);

// A new random version 4 UUID, 36 lower-case characters.
std::string NewUUID();

}  // namespace sdk::retry
