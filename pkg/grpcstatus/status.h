// The gRPC status that a failed call carries, independent of the transport,
// and the error kind that holds one ("rpc error: code = NotFound desc = ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fendral/errors/error.h"

namespace pkg::grpcstatus {

enum class Code : int {
  kOk = 0,
  kCanceled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// The code's name as gRPC writes it: "NotFound", "InvalidArgument", ...;
// "Code(N)" for an unknown number.
std::string CodeName(Code code);

struct Status {
  Code code = Code::kOk;
  std::string message;
  // The serialised google.rpc.Status details (packed Any values), if any.
  std::string details;

  bool ok() const { return code == Code::kOk; }
};

// An error carrying a status; its text is "rpc error: code = %s desc = %s".
class StatusError : public fendral::errors::ErrorValue {
 public:
  explicit StatusError(Status status) : status_(std::move(status)) {}
  std::string Text() const override;
  bool HasStatusAccessor() const override { return true; }
  std::optional<Status> GRPCStatus() const override { return status_; }
  const Status& status() const { return status_; }

 private:
  Status status_;
};

// An error for a non-OK status; null for OK.
fendral::errors::Error Error(Status status);
fendral::errors::Error Error(Code code, std::string message);

// The status an error carries, as the gRPC runtime finds it, and whether one
// was found: no error gives no status (found); an error with a status
// accessor gives its status (found), or UNKNOWN with the error's text when the
// accessor yields none (not found); else the first error along the standard
// unwrap chain with an accessor gives a copy of its status whose message is
// the whole text of `err` (found); else UNKNOWN with the error's text.
std::pair<std::optional<Status>, bool> FromError(const fendral::errors::Error& err);

}  // namespace pkg::grpcstatus
