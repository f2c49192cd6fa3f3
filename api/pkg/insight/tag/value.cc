/*
 * Packs a value of any tag kind into one struct and unpacks it again for a visitor. The factory
 * functions choose the kind and the field that holds the payload; Visit switches on the kind and
 * undoes the same conversion, so a change to how a kind is stored must be made on both sides.
 * Integers, booleans and float bits share one signed 64-bit field, while times, durations, errors
 * and objects go into the variant.
 */
#include "api/pkg/insight/tag/value.h"

#include <bit>

#include <nlohmann/json.hpp>

#include "pkg/fatal/fatal.h"

namespace api::insight::tag {

namespace {

Value Numeric(Kind kind, int64_t v, bool propagate) {
  return Value{.field_type = kind, .numeric_val = v, .propagate = propagate};
}

// Looks the variant up by type and ends the program, naming the key, if it holds another one. The
// reference points into `value` and is valid only as long as that is.
template <class T>
const T& Held(const Key& key, const Value& value, const char* what) {
  const T* held = std::get_if<T>(&value.interface_val);
  if (held == nullptr) pkg::fatal::Abort("tag " + key.String() + ": the stored value of a " + what + " tag has another type");
  return *held;
}

}  // namespace

Value String(std::string v, bool propagate) {
  return Value{.field_type = Kind::kString, .string_val = std::move(v), .propagate = propagate};
}
Value Bool(bool v, bool propagate) { return Numeric(Kind::kBool, v ? 1 : 0, propagate); }
Value Int(int64_t v, bool propagate) { return Numeric(Kind::kInt, v, propagate); }
Value Int32(int32_t v, bool propagate) { return Numeric(Kind::kInt32, v, propagate); }
Value Uint32(uint32_t v, bool propagate) { return Numeric(Kind::kUint32, v, propagate); }
Value Int64(int64_t v, bool propagate) { return Numeric(Kind::kInt64, v, propagate); }
// The bits are kept, not the number: 18446744073709551615 is stored as -1, and Visit casts it
// back.
Value Uint64(uint64_t v, bool propagate) { return Numeric(Kind::kUint64, std::bit_cast<int64_t>(v), propagate); }
// Goes through uint32_t because bit_cast needs equal sizes. The bits then widen without a sign:
// 1.0f is stored as 0x3F800000, or 1065353216.
Value Float32(float v, bool propagate) { return Numeric(Kind::kFloat32, std::bit_cast<uint32_t>(v), propagate); }
Value Float64(double v, bool propagate) { return Numeric(Kind::kFloat64, std::bit_cast<int64_t>(v), propagate); }
Value Time(TimePoint v, bool propagate) {
  return Value{.field_type = Kind::kTime, .interface_val = v, .propagate = propagate};
}
Value Duration(Nanoseconds v, bool propagate) {
  return Value{.field_type = Kind::kDuration, .interface_val = v, .propagate = propagate};
}
Value Error(fendral::errors::Error v) { return Value{.field_type = Kind::kError, .interface_val = std::move(v)}; }
// The JSON moves behind a shared pointer to const, so copies of the Value share one document.
Value Object(nlohmann::ordered_json v) {
  return Value{.field_type = Kind::kObject,
               .interface_val = ObjectPtr(std::make_shared<const nlohmann::ordered_json>(std::move(v)))};
}

void Visit(const Key& key, const Value& value, Visitor& visitor) {
  const int64_t n = value.numeric_val;
  const bool p = value.propagate;
  switch (value.field_type) {
    case Kind::kString:
      visitor.VisitString(key, value.string_val, p);
      return;
    case Kind::kBool:
      visitor.VisitBool(key, n != 0, p);
      return;
    case Kind::kInt:
      visitor.VisitInt(key, n, p);
      return;
    case Kind::kInt32:
      visitor.VisitInt32(key, static_cast<int32_t>(n), p);
      return;
    case Kind::kUint32:
      visitor.VisitUint32(key, static_cast<uint32_t>(n), p);
      return;
    case Kind::kInt64:
      visitor.VisitInt64(key, n, p);
      return;
    case Kind::kUint64:
      visitor.VisitUint64(key, std::bit_cast<uint64_t>(n), p);
      return;
    case Kind::kFloat32:
      // The cast to 32 bits drops the upper half, which is zero for a value made by Float32.
      visitor.VisitFloat32(key, std::bit_cast<float>(static_cast<uint32_t>(n)), p);
      return;
    case Kind::kFloat64:
      visitor.VisitFloat64(key, std::bit_cast<double>(n), p);
      return;
    case Kind::kTime:
      visitor.VisitTime(key, Held<TimePoint>(key, value, "time"), p);
      return;
    case Kind::kDuration:
      visitor.VisitDuration(key, Held<Nanoseconds>(key, value, "duration"), p);
      return;
    case Kind::kError: {
      const auto* err = std::get_if<fendral::errors::Error>(&value.interface_val);
      visitor.VisitError(key, err ? *err : fendral::errors::Error(), p);
      return;
    }
    case Kind::kObject: {
      // Made on first use and never freed, so the reference given to a visitor stays valid even
      // during static destruction.
      static const auto* const kNull = new nlohmann::ordered_json();
      const auto* object = std::get_if<ObjectPtr>(&value.interface_val);
      // Two checks: the variant may hold another type, or an ObjectPtr that is null.
      visitor.VisitObject(key, object && *object ? **object : *kNull, p);
      return;
    }
  }
  // Reached only when the kind is none of the enumerators, such as a cast integer, since each case
  // returns.
  pkg::fatal::Abort("tag " + key.String() + ": tag kind " + std::to_string(static_cast<int>(value.field_type)) +
                    " is not one of the tag kinds");
}

const fendral::errors::Error& InvalidValueError() {
  static const auto* const err =
      new fendral::errors::Error(fendral::errors::Plain("invalid value: max length must be 255 UTF-8 characters"));
  return *err;
}

const fendral::errors::Error& NotPropagatableError() {
  static const auto* const err = new fendral::errors::Error(
      fendral::errors::Plain("invalid value: only primitive values, times and durations can be propagated"));
  return *err;
}

}  // namespace api::insight::tag
