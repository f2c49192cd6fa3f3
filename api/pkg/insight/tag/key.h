// Tag keys: the names of the typed tags a context may carry. Keys are made
// from fixed names, as constants, so a bad name fails the build:
//
//   inline constexpr api::insight::tag::Key kErrorKey = api::insight::tag::NewMustKey("error");
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace api::insight::tag {

inline constexpr size_t kMaxKeyLength = 255;

class Key {
 public:
  constexpr std::string_view Name() const { return name_; }
  std::string String() const { return std::string(name_); }

  friend constexpr bool operator==(const Key&, const Key&) = default;
  friend constexpr auto operator<=>(const Key&, const Key&) = default;

 private:
  friend constexpr Key NewMustKey(std::string_view name);
  constexpr explicit Key(std::string_view name) : name_(name) {}

  std::string_view name_;
};

// The rule of key names: an ASCII letter or "_" first, then letters, digits,
// "_" and "."; no "__" or "_." at the start, no ".." and no "." at the end.
constexpr bool IsValidTagKeyName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0]) && name[0] != '_') return false;
  if (name[0] == '_' && name.size() > 1 && (name[1] == '_' || name[1] == '.')) return false;
  for (size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.') return false;
    if (c == '.' && name[i - 1] == '.') return false;
  }
  return name.back() != '.';
}

namespace internal {
// Ends the program: a key name that breaks the rule is a programming error.
[[noreturn]] void InvalidKeyName(std::string_view name);
}  // namespace internal

// The key called `name`, which must outlive it. A name of more than
// kMaxKeyLength bytes or against the rule ends the program (or, for a
// constant, fails the build).
constexpr Key NewMustKey(std::string_view name) {
  if (name.size() > kMaxKeyLength || !IsValidTagKeyName(name)) internal::InvalidKeyName(name);
  return Key(name);
}

// Keys of the tag package itself.
inline constexpr Key kFakeKeyInternal = NewMustKey("_fake_key_internal");
inline constexpr Key kErrorKey = NewMustKey("error");

}  // namespace api::insight::tag
