// Error helpers of the SDK layer: a message wrap that keeps the cause's gRPC
// status visible, a flat multi-error, and running error-returning functions
// in parallel.
//
//   return sdkerrors::WithMessagef(err, "operation (id={}) poll fail", id);
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/error.h"
#include "fendral/errors/multi.h"
#include "pkg/grpcstatus/status.h"

namespace sdk::sdkerrors {

using fendral::errors::Error;

// "message: cause"; the cause stays reachable through Cause/Unwrap.
class ErrWithMessage : public fendral::errors::ErrorValue {
 public:
  ErrWithMessage(Error err, std::string message) : err_(std::move(err)), message_(std::move(message)) {}
  std::string Text() const override;
  bool IsCauser() const override { return true; }
  Error Cause() const override { return err_; }
  Error Unwrap() const override { return err_; }

 private:
  Error err_;
  std::string message_;
};

// The same, answering GRPCStatus with the cause's own status.
class StatusErrWithMessage : public ErrWithMessage {
 public:
  using ErrWithMessage::ErrWithMessage;
  bool HasStatusAccessor() const override { return true; }
  std::optional<pkg::grpcstatus::Status> GRPCStatus() const override;
};

// Texts of the members joined by a line end. A gathering of errors as every
// layer's is, so that a walk over gathered errors sees its members.
class MultiErr : public fendral::errors::MultiError {
 public:
  explicit MultiErr(std::vector<Error> errs) : MultiError(std::move(errs)) {}
  std::string Text() const override;
  const std::vector<Error>& Errors() const { return errors(); }
};

Error WithMessage(Error err, std::string message);
template <class... Args>
Error WithMessagef(Error err, fmt::format_string<Args...> format, Args&&... args) {
  if (!err) return nullptr;
  return WithMessage(std::move(err), fmt::format(format, std::forward<Args>(args)...));
}

// The members of a multi-error, or the error alone; nothing for no error.
std::vector<Error> Errors(const Error& err);
Error Append(Error first, Error second);

// Runs every function in a task of its own and folds their errors with Append
// in finishing order; a function that throws yields "Panic recovered: ...".
Error CombineGoroutines(std::vector<std::function<Error()>> functions);

}  // namespace sdk::sdkerrors
