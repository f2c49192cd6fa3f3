// The error library of the lower layers: errors that carry a message and
// structured log fields around a cause, walks along cause chains, gathering
// several errors into one, and an exception caught from a task turned into an
// error.
//
//   return fendral::errors::WithMessage(err, "failed to open log sink", {fendral::log::String("path", p)});
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fendral/log/field.h"
#include "fendral/errors/error.h"
#include "fendral/errors/format.h"

namespace fendral::errors {

// The three parts of an error that carries fields.
struct Unwrapped {
  Error cause;
  std::string message;
  fendral::log::Fields fields;
};

// An error of this library: a cause, a message (may be empty) and fields.
// Logging flattens these fields into the entry (see the log core).
class ErrorWithFields : public ErrorValue {
 public:
  virtual Unwrapped UnwrapFields() const = 0;
};

// Without fields: a plain error with the message; with fields: WrapFields of it.
Error New(std::string message, fendral::log::Fields fields = {});

// A plain error with the formatted text.
template <class... Args>
Error Newf(fmt::format_string<Args...> format, Args&&... args) {
  return Plain(fmt::format(format, std::forward<Args>(args)...));
}

// Null for a missing error; else the error wrapped with message and fields.
Error WithMessage(Error err, std::string message, fendral::log::Fields fields = {});
// The error wrapped with an empty message and the fields.
Error WrapFields(Error err, fendral::log::Fields fields);

// Calls the visitor with the error and then along the chain: the cause of a
// causer (even a missing one), else the standard unwrap (a missing result
// ends the walk). Stops when the visitor returns false; gives the error where
// the walk stopped.
Error Visit(const Error& err, const std::function<bool(const Error&)>& visitor);

// While `pred` holds and the error is an ErrorWithFields, steps to its cause,
// joining messages with ": " (outer first) and gathering fields (inner first).
// Gives the innermost error reached, the message and the fields.
Unwrapped UnwrapWhile(const Error& err, const std::function<bool(const Error&)>& pred);
Unwrapped UnwrapAll(const Error& err);

// An error for a caught exception: null for no exception; else the message
// "panic" around the exception's error (a thrown Error itself, a thrown
// string's text, or what()), with a "stacktrace" field.
Error FromRecovered(std::exception_ptr recovered);
// FromRecovered of the exception when there is one, else err.
Error RecoveredOrErr(std::exception_ptr recovered, Error err);

// Runs the functions concurrently (see RunConcurrently) and combines their
// errors with Append in the order the functions finished. An exception
// leaving a function becomes its "panic" error.
Error CombineGoroutines(std::vector<std::function<Error()>> functions);

// How many of the functions given to RunConcurrently run at the same time.
inline constexpr size_t kMaxConcurrentTasks = 16;

// Runs the functions concurrently, at most kMaxConcurrentTasks at a time,
// started in the order given, and waits for all of them. Gives their errors
// in the order the functions finished; an exception becomes on_exception's
// error. When no thread can be started, the functions run one after another
// on the caller's thread.
std::vector<Error> RunConcurrently(std::vector<std::function<Error()>> functions,
                                   const std::function<Error(std::exception_ptr)>& on_exception);

}  // namespace fendral::errors
