// The three kinds of error that reach the user: a user error (final texts,
// one message a line), a call error (any other error a command returned) and
// an operation error (an operation that ended with an error, with its id);
// plus what the error report reads from them.
//
//   return clierrors::WithMessagef(err, "failed to read key file {}", pkg::strutil::Quote(path));
// Call these qualified: for an Error argument, argument-dependent lookup
// also finds the same-named functions of fendral/errors.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/error.h"
#include "fendral/errors/format.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::framework::clierrors {

using fendral::errors::Error;

// A user error of the one message.
Error New(std::string message);
// A user error of `message` followed by the messages of `err`: all of a user
// error's messages, or the one message of any other error (its status
// description when it carries a status, else its text). A missing error adds
// nothing; the result is never null. Text that `err` refused for not being
// UTF-8 (pkg::genutil::InvalidUTF8Error) stays reachable through the result,
// so that the run names where that text was given.
Error WithMessage(const Error& err, std::string message);

// WithMessage, except that an operation error (by its own type) follows as
// its whole text, which ends in "; operation-id: " and its id, rather than
// as its status description.
Error WithOperationMessage(const Error& err, std::string message);

template <class... Args>
Error WithMessagef(const Error& err, fmt::format_string<Args...> format, Args&&... args) {
  return clierrors::WithMessage(err, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
Error Newf(fmt::format_string<Args...> format, Args&&... args) {
  return clierrors::WithMessage(nullptr, fmt::format(format, std::forward<Args>(args)...));
}

// A user error of the one message that quotes input and says where
// (pkg::strutil::QuotesInput), so that a secret is hidden exactly there.
//   return clierrors::Quotingf("invalid key-value pair '{}'", pkg::strutil::Input(field));
Error NewQuoting(std::vector<pkg::strutil::TextPiece> pieces);

template <class... Args>
Error Quotingf(pkg::strutil::QuotingFormat<std::type_identity_t<Args>...> format, const Args&... args) {
  return clierrors::NewQuoting(pkg::strutil::QuotingPieces<Args...>(format, args...));
}

// A user error whose first message is `prefix`, a blank and the first of the
// error's messages; the further messages follow unchanged.
Error AddToMessageText(const Error& err, const std::string& prefix);

template <class... Args>
Error AddToMessage(const Error& err, fmt::format_string<Args...> format, Args&&... args) {
  return AddToMessageText(err, fmt::format(format, std::forward<Args>(args)...));
}

// A call error around err, whatever its kind.
Error WrapRPCError(Error err);
// An operation error: err's text, "; operation-id: " and the id.
Error WithOperationID(Error err, std::string operation_id);

// Kind tests look at the error's own type only.
bool IsClientSideError(const Error& err);
bool IsRPCError(const Error& err);

// Calls the visitor with the error, then with each cause while the visitor
// returns true and the current error names one; gives the error it stopped at.
Error Visit(const Error& err, const std::function<bool(const Error&)>& visitor);

// The id of the first operation error along the causes; empty when none.
std::string OperationID(const Error& err);

// The lines the error report prints after "ERROR: ".
std::vector<std::string> ExtractMessages(const Error& err);

// Whether the report shows request and trace ids: only for a call error
// whose status is none of INVALID_ARGUMENT, ALREADY_EXISTS and
// FAILED_PRECONDITION (no status at all included).
bool NeedTraceIDs(const Error& err);
// NeedTraceIDs, or the error is the dial error of a lazy connection.
bool NeedTraceLog(const Error& err);

// The base of the lazy connection's dial error; NeedTraceLog recognises an
// error of this kind by its own type.
class DialErrorMarker : public fendral::errors::ErrorValue {};

}  // namespace cli::framework::clierrors
