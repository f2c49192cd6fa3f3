// Errors are values: an `Error` is a shared, immutable error object or null for
// success, and `Result<T>` holds either a value or an error.
//
//   Result<int> ParsePort(std::string_view s);
//   ORU_ASSIGN_OR_RETURN(int port, ParsePort(text));
//   ORU_RETURN_IF_ERROR(WriteFile(path, data));
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fendral/errors/status.h"

namespace fendral::errors {

class ErrorValue;
// Null means "no error".
using Error = std::shared_ptr<const ErrorValue>;

// The base of every error kind. Error kinds describe how they chain:
// a "causer" names its cause (possibly null), a wrapper offers the standard
// single unwrap, and a status carrier answers GRPCStatus.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  // The error's text.
  virtual std::string Text() const = 0;
  // Whether the error names a cause (even a null one), and that cause.
  virtual bool IsCauser() const { return false; }
  virtual Error Cause() const { return nullptr; }
  // The standard single unwrap; null ends the chain.
  virtual Error Unwrap() const { return nullptr; }
  // Whether the error has a status accessor, and what it yields (nullopt when
  // the accessor yields no status).
  virtual bool HasStatusAccessor() const { return false; }
  virtual std::optional<Status> GRPCStatus() const;
};

// A plain error with a fixed text.
class PlainError : public ErrorValue {
 public:
  explicit PlainError(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }

 private:
  std::string text_;
};

// A plain error with the given text.
Error Plain(std::string text);

// The end-of-input sentinel (compare with Is).
const Error& EndOfInput();

// Whether `target` is `err` or stands on its standard unwrap chain (identity).
bool Is(const Error& err, const Error& target);

// The first error of kind T on the standard unwrap chain, or null.
template <class T>
const T* As(const Error& err) {
  for (Error cur = err; cur; cur = cur->Unwrap()) {
    if (auto* p = dynamic_cast<const T*>(cur.get())) return p;
  }
  return nullptr;
}

// The error's text, or "<nil>" for no error.
std::string TextOf(const Error& err);

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error)) {}  // NOLINT
  template <class U>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, Error>) &&
             (!std::is_same_v<std::decay_t<U>, T>)
  Result(U&& v) : value_(T(std::forward<U>(v))) {}  // NOLINT

  bool ok() const { return !error_; }
  const Error& error() const { return error_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }

 private:
  std::optional<T> value_;
  Error error_;
};

inline const Error& ErrorOf(const Error& e) { return e; }
template <class T>
const Error& ErrorOf(const Result<T>& r) {
  return r.error();
}

}  // namespace fendral::errors

#define ORU_CONCAT_INNER(a, b) a##b
#define ORU_CONCAT(a, b) ORU_CONCAT_INNER(a, b)

// Returns the error of an Error or Result expression when there is one.
#define ORU_RETURN_IF_ERROR(expr)                                        \
  do {                                                                   \
    if (::fendral::errors::Error oru_e_ = ::fendral::errors::ErrorOf(expr)) return oru_e_; \
  } while (0)

// Evaluates a Result expression; returns its error or assigns its value.
#define ORU_ASSIGN_OR_RETURN(lhs, expr) ORU_ASSIGN_OR_RETURN_IMPL(ORU_CONCAT(oru_r_, __LINE__), lhs, expr)
#define ORU_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return tmp.error();              \
  lhs = std::move(tmp).value()
