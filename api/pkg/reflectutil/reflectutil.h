// Small value utilities: a deep copy of a value and a null test for anything
// pointer-like (raw and smart pointers, functions).
//
//   Edition copy = api::reflectutil::Clone(kPublicEdition);
//   if (api::reflectutil::IsNil(msg)) return;
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace api::reflectutil {

// A deep copy of the value. Value types (strings, containers, protobuf
// messages, plain records of those) copy deeply by construction; types that
// share state through pointers must not be given here.
template <class T>
  requires std::is_copy_constructible_v<T>
T Clone(const T& value) {
  return T(value);
}

namespace internal {
template <class T>
concept ComparableToNull = requires(const T& v) {
  { v == nullptr } -> std::convertible_to<bool>;
};
}  // namespace internal

// True for a null pointer of any kind (raw, `std::unique_ptr`,
// `std::shared_ptr`, `std::function`) and for `nullptr` itself. Asking about
// a type that cannot be null does not compile.
inline constexpr bool IsNil(std::nullptr_t) { return true; }

template <class T>
  requires internal::ComparableToNull<T>
bool IsNil(const T& value) {
  return value == nullptr;
}

}  // namespace api::reflectutil
