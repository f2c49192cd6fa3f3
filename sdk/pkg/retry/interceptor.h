// The retry interceptor: repeats a failed unary call whose status code is
// retriable, after a growing pause, with one "idempotency-key" shared by all
// attempts of the call (none when no repeat is allowed). It must be the outermost interceptor, so that each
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
  int64_t max_retry_count = 0;
  std::vector<pkg::grpcstatus::Code> retriable_codes = {pkg::grpcstatus::Code::kResourceExhausted,
                                                        pkg::grpcstatus::Code::kUnavailable};
  BackoffFunc backoff;
  // The call with all its attempts and pauses ends this long after its
  // first attempt started, whatever the count (0: no such limit); time an
  // attempt spends waiting for a person (pkg::context::PersonWait, such as
  // a sign-in in the browser) does not count. An attempt still waiting then
  // is cut short, and the call fails with DEADLINE_EXCEEDED "no answer from
  // the server within <limit>, retries included"; a pause that would reach
  // past it is not made, and the last attempt's error is the call's.
  std::chrono::nanoseconds time_limit{0};
};

// An option when the interceptor is made, and equally a call option for one call.
class InterceptorOption : public grpcclient::CallOption {
 public:
  explicit InterceptorOption(std::function<void(Options&)> apply) : apply_(std::move(apply)) {}
  void Apply(Options& o) const { apply_(o); }

 private:
  std::function<void(Options&)> apply_;
};

std::shared_ptr<const InterceptorOption> WithMax(int64_t count);
std::shared_ptr<const InterceptorOption> WithCodes(std::vector<pkg::grpcstatus::Code> codes);
std::shared_ptr<const InterceptorOption> WithBackoff(BackoffFunc backoff);
std::shared_ptr<const InterceptorOption> WithTimeLimit(std::chrono::nanoseconds limit);

grpcclient::UnaryInterceptor Interceptor(const std::vector<std::shared_ptr<const InterceptorOption>>& options);

// A new random version 4 UUID, 36 lower-case characters.
std::string NewUUID();

}  // namespace sdk::retry
