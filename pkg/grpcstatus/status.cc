#include "pkg/grpcstatus/status.h"

#include <array>
#include <memory>

#include <fmt/format.h>

namespace pkg::grpcstatus {

std::string CodeName(Code code) {
  static constexpr std::array<std::string_view, 17> kNames = {
      "OK",           "Canceled",         "Unknown",          "InvalidArgument", "DeadlineExceeded", "NotFound",
      "AlreadyExists", "PermissionDenied", "ResourceExhausted", "FailedPrecondition", "Aborted",     "OutOfRange",
      "Unimplemented", "Internal",         "Unavailable",      "DataLoss",        "Unauthenticated"};
  int n = static_cast<int>(code);
  if (n >= 0 && n < static_cast<int>(kNames.size())) return std::string(kNames[n]);
  return fmt::format("Code({})", n);
}

std::string StatusError::Text() const {
  return fmt::format("rpc error: code = {} desc = {}", CodeName(status_.code), status_.message);
}

fendral::errors::Error Error(Status status) {
  if (status.ok()) return nullptr;
  return std::make_shared<StatusError>(std::move(status));
}

fendral::errors::Error Error(Code code, std::string message) {
  return Error(Status{code, std::move(message), {}});
}

}  // namespace pkg::grpcstatus
