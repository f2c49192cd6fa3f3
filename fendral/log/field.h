// Structured log fields: a key and a typed value. The loggers of api/pkg/log
// take lists of them (under the names api::log::Field, api::log::String, ...),
// and wrapped errors of fendral/errors carry them too.
//
//   log->Debug("Starting CLI", {api::log::String("version", v), api::log::Err(err)});
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "fendral/errors/error.h"

namespace fendral::log {

enum class FieldType : uint8_t {
  kSkip,  // writes nothing
  kString,
  kInt64,
  kUint64,
  kFloat64,
  kBool,
  kDuration,  // `integer` holds nanoseconds
  kTime,      // `integer` holds nanoseconds since the Unix epoch
  kError,     // the error's text; a missing error makes a kSkip field
  kJson,      // any JSON value, written compactly with its keys in their order
  kRawJson,   // `string` holds compact JSON text, written as it is
};

struct Field {
  std::string key;
  FieldType type = FieldType::kSkip;
  int64_t integer = 0;  // kInt64, kBool (0/1), kDuration, kTime
  uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  fendral::errors::Error error;
  std::shared_ptr<const nlohmann::ordered_json> json;
};

using Fields = std::vector<Field>;
using TimePoint = std::chrono::system_clock::time_point;

inline Field Skip() { return Field{}; }

inline Field String(std::string key, std::string value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kString;
  f.string = std::move(value);
  return f;
}

inline Field Int64(std::string key, int64_t value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kInt64;
  f.integer = value;
  return f;
}

inline Field Int(std::string key, int64_t value) { return Int64(std::move(key), value); }

inline Field Uint64(std::string key, uint64_t value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kUint64;
  f.unsigned_integer = value;
  return f;
}

inline Field Float64(std::string key, double value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kFloat64;
  f.floating = value;
  return f;
}

inline Field Bool(std::string key, bool value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kBool;
  f.integer = value ? 1 : 0;
  return f;
}

inline Field Duration(std::string key, std::chrono::nanoseconds value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kDuration;
  f.integer = value.count();
  return f;
}

inline Field Time(std::string key, TimePoint value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kTime;
  f.integer = std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch()).count();
  return f;
}

// An error under `key`; a missing error gives a field that writes nothing.
inline Field NamedError(std::string key, fendral::errors::Error err) {
  if (!err) return Skip();
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kError;
  f.error = std::move(err);
  return f;
}

// An error under the key "error".
inline Field Err(fendral::errors::Error err) { return NamedError("error", std::move(err)); }

// Any JSON value (objects, lists, numbers...), written compactly; an object's
// keys in the order they were added (a plain nlohmann::json comes sorted).
Field Json(std::string key, nlohmann::ordered_json value);
// JSON text that is already compact and valid (the caller vouches for it),
// written without being parsed again: for large values logged often.
Field RawJson(std::string key, std::string text);
// A list of strings, written as a JSON array.
Field Strings(std::string key, const std::vector<std::string>& values);

}  // namespace fendral::log
