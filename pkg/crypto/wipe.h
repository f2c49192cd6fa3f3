// Secrets overwritten before their memory goes back to the allocator: key
// material, private key text and passphrases.
//
//   std::string secret = Derive(...);
//   pkg::crypto::WipeOnExit wipe(&secret);  // wiped on every return path
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace pkg::crypto {

// Overwrites every byte the string holds, its spare capacity included, and
// leaves it empty. A string that is to hold a secret must not grow past its
// capacity meanwhile: a reallocation frees the old buffer as it is.
void Wipe(std::string& s);

// Wipes the strings it is given when it goes; they must outlive it.
template <size_t N>
class WipeOnExit {
 public:
  template <class... S>
  explicit WipeOnExit(S*... targets) : targets_{targets...} {}
  ~WipeOnExit() {
    for (std::string* s : targets_) Wipe(*s);
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::array<std::string*, N> targets_;
};
template <class... S>
WipeOnExit(S*...) -> WipeOnExit<sizeof...(S)>;

}  // namespace pkg::crypto
