/*
 * Holds the non-template parts of the error values, chiefly the walk along Unwrap, which compares
 * objects and not texts.
 */
#include "fendral/errors/error.h"

namespace fendral::errors {

std::optional<Status> ErrorValue::GRPCStatus() const { return std::nullopt; }

Error Plain(std::string text) { return std::make_shared<PlainError>(std::move(text)); }

const Error& EndOfInput() {
  // One shared object, since Is would not match a second Plain of equal text.
  static const Error* eof = new Error(Plain("end of input"));
  return *eof;
}

bool Is(const Error& err, const Error& target) {
  for (Error cur = err; cur; cur = cur->Unwrap()) {
    if (cur == target) return true;
  }
  return false;
}

std::string TextOf(const Error& err) { return err ? err->Text() : "<nil>"; }

}  // namespace fendral::errors
