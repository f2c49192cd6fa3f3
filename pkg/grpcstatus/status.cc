/*
 * Wraps a non-OK status in an error value whose text names the code, and gets a status back out of
 * an error or of a cause it wraps.
 */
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
  // The code's number is the index, so the names must keep the enum's order: 5 gives "NotFound",
  // while 17 is past the end and gives "Code(17)".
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

std::pair<std::optional<Status>, bool> FromError(const fendral::errors::Error& err) {
  if (!err) return {std::nullopt, true};
  if (err->HasStatusAccessor()) {
    if (auto st = err->GRPCStatus()) return {std::move(st), true};
    return {Status{Code::kUnknown, err->Text(), {}}, false};
  }
  // The walk starts below `err`, whose own accessor was ruled out above.
  for (auto cur = err->Unwrap(); cur; cur = cur->Unwrap()) {
    if (!cur->HasStatusAccessor()) continue;
    auto st = cur->GRPCStatus();
    // An accessor that yields nothing ends the search here; causes deeper in the chain are not
    // tried.
    if (!st) return {Status{Code::kUnknown, err->Text(), {}}, false};
    st->message = err->Text();
    return {std::move(st), true};
  }
  return {Status{Code::kUnknown, err->Text(), {}}, false};
}

}  // namespace pkg::grpcstatus
