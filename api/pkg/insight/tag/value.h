// Tag values: one typed value (a string, a number, a time, a duration, an
// error or a JSON object) and whether it may be propagated, and the visitor
// that reads a tag back in its own type.
//
//   tag::Visit(kErrorKey, tag::Error(err), extractor);
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "api/pkg/insight/tag/key.h"
#include "fendral/errors/error.h"

namespace api::insight::tag {

enum class Kind : int {
  kString = 0,
  kBool = 1,
  kInt = 2,
  kInt32 = 3,
  kUint32 = 4,
  kInt64 = 5,
  kUint64 = 6,
  kFloat32 = 7,
  kFloat64 = 8,
  kTime = 9,
  kDuration = 10,
  kError = 11,
  kObject = 12,
};

using TimePoint = std::chrono::system_clock::time_point;
using Nanoseconds = std::chrono::nanoseconds;
using ObjectPtr = std::shared_ptr<const nlohmann::ordered_json>;

// Numbers, booleans and the bits of floats are kept in `numeric_val`,
// strings in `string_val`, the rest in `interface_val`. Values are made by
// the functions below; only primitive values, times and durations may be
// propagated.
struct Value {
  Kind field_type = Kind::kString;
  int64_t numeric_val = 0;
  std::string string_val;
  std::variant<std::monostate, TimePoint, Nanoseconds, fendral::errors::Error, ObjectPtr> interface_val;
  bool propagate = false;
};

Value String(std::string v, bool propagate = false);
Value Bool(bool v, bool propagate = false);
Value Int(int64_t v, bool propagate = false);
Value Int32(int32_t v, bool propagate = false);
Value Uint32(uint32_t v, bool propagate = false);
Value Int64(int64_t v, bool propagate = false);
Value Uint64(uint64_t v, bool propagate = false);
Value Float32(float v, bool propagate = false);
Value Float64(double v, bool propagate = false);
Value Time(TimePoint v, bool propagate = false);
Value Duration(Nanoseconds v, bool propagate = false);
Value Error(fendral::errors::Error v);
Value Object(nlohmann::ordered_json v);

// Reads tags in their own types; each operation gets the key, the value and
// the propagate flag.
class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void VisitBool(const Key& key, bool v, bool propagate) = 0;
  virtual void VisitDuration(const Key& key, Nanoseconds v, bool propagate) = 0;
  virtual void VisitError(const Key& key, const fendral::errors::Error& v, bool propagate) = 0;
  virtual void VisitFloat32(const Key& key, float v, bool propagate) = 0;
  virtual void VisitFloat64(const Key& key, double v, bool propagate) = 0;
  virtual void VisitInt(const Key& key, int64_t v, bool propagate) = 0;
  virtual void VisitInt32(const Key& key, int32_t v, bool propagate) = 0;
  virtual void VisitInt64(const Key& key, int64_t v, bool propagate) = 0;
  virtual void VisitObject(const Key& key, const nlohmann::ordered_json& v, bool propagate) = 0;
  virtual void VisitString(const Key& key, std::string_view v, bool propagate) = 0;
  virtual void VisitTime(const Key& key, TimePoint v, bool propagate) = 0;
  virtual void VisitUint32(const Key& key, uint32_t v, bool propagate) = 0;
  virtual void VisitUint64(const Key& key, uint64_t v, bool propagate) = 0;
};

// Calls the visitor's operation of the value's kind. A time or duration tag
// that holds something else ends the program (a programming error); an
// error tag without an error is visited as no error, an object tag without
// an object as JSON null.
void Visit(const Key& key, const Value& value, Visitor& visitor);

// The errors of values that cannot be tags; nothing checks for them yet.
const fendral::errors::Error& InvalidValueError();
const fendral::errors::Error& NotPropagatableError();

}  // namespace api::insight::tag
