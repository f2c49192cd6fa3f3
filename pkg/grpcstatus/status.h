// The gRPC status that a failed call carries, independent of the transport,
// and the error kind that holds one ("rpc error: code = NotFound desc = ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fendral/errors/error.h"
#include "fendral/errors/status.h"

namespace pkg::grpcstatus {

// The status types live with the error base, which answers them.
using Code = fendral::errors::StatusCode;
using Status = fendral::errors::Status;

// The code's name as gRPC writes it: "NotFound", "InvalidArgument", ...;
// "Code(N)" for an unknown number.
std::string CodeName(Code code);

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
