// The status that a failed call carries, as a plain value, so that any error
// can answer it through ErrorValue::GRPCStatus; the codes are gRPC's.
#pragma once

#include <string>

namespace fendral::errors {

enum class StatusCode : int {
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

struct Status {
  StatusCode code = StatusCode::kOk;
  std::string message;
  // The serialised google.rpc.Status details (packed Any values), if any.
  std::string details;

  bool ok() const { return code == StatusCode::kOk; }
};

}  // namespace fendral::errors
