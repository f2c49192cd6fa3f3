// Texts made of a valid one by a fixed seed's damage, for the tests that
// prove a reader refuses or reads every one of them and never throws or
// hangs: bytes flipped, dropped, doubled, and chosen bytes put in.
//
//   for (const std::string& text : DamagedTexts(source, 42, {.count = 40, .inserted = "\0\"{"})) Read(text);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oru::testing {

struct Damage {
  int count = 40;             // how many texts
  int most = 4;               // the most damages each text takes, one at least
  std::string_view inserted;  // the bytes put in, one at a time
};

// `damage.count` texts, each `source` damaged in place, the same for the
// same seed on every run.
std::vector<std::string> DamagedTexts(const std::string& source, uint32_t seed, const Damage& damage);

}  // namespace oru::testing
