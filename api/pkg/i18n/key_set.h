// Named sets of message keys. A package makes its sets as constants, so they
// cost nothing at start-up; nothing in the tool reads them yet.
//
//   inline constexpr api::i18n::KeySet kKeySet = api::i18n::NewKeySet("cmd.config");
#pragma once

#include <string_view>

namespace api::i18n {

class KeySet {
 public:
  constexpr std::string_view Name() const { return name_; }

 private:
  friend constexpr KeySet NewKeySet(std::string_view name);
  constexpr explicit KeySet(std::string_view name) : name_(name) {}

  std::string_view name_;
};

// The key set called `name`; the name must outlive the set (sets are made
// from fixed names).
constexpr KeySet NewKeySet(std::string_view name) { return KeySet(name); }

}  // namespace api::i18n
