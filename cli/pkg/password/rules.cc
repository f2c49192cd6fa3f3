#include "cli/pkg/password/rules.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace cli::password {
namespace {

struct Range {
  int first;
  int last;
};

using Group = std::vector<Range>;

// Lower case, upper case, digits and special characters, in this order.
const std::array<Group, 4>& CheckingGroups() {
  static const auto* groups = new std::array<Group, 4>{
      Group{{97, 122}},
      Group{{65, 90}},
      Group{{48, 57}},
      Group{{32, 47}, {58, 64}, {91, 96}, {123, 127}},
  };
  return *groups;
}

// The same groups with fewer special characters: no blank, quotes, square
// brackets or reverse solidus.
const std::array<Group, 4>& GeneratingGroups() {
  static const auto* groups = new std::array<Group, 4>{
      Group{{97, 122}},
      Group{{65, 90}},
      Group{{48, 57}},
      Group{{33, 33}, {35, 38}, {40, 47}, {58, 64}, {94, 96}, {123, 127}},
  };
  return *groups;
}

constexpr size_t kMinLength = 14;
constexpr int kMinGroups = 3;

uint64_t SecureRandom() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::fprintf(stderr, "Error on crypto rand reader\n");
    std::abort();
  }
  uint64_t value = 0;
  for (unsigned char b : bytes) value = (value << 8) | b;
  return value;
}

// A uniform integer in [0, n). Draws at or above the largest multiple of n
// that 2^64 holds are drawn again, so the modulo has no bias.
uint64_t Uniform(const std::function<uint64_t()>& random, uint64_t n) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const uint64_t excess = (max % n + 1) % n;  // 2^64 mod n
  while (true) {
    uint64_t v = random();
    if (v <= max - excess) return v % n;
  }
}

}  // namespace

bool ValidatePassword(std::string_view password) {
  if (password.size() < kMinLength) return false;
  std::array<bool, 4> met{};
  for (unsigned char c : password) {
    // Every accepted character is ASCII; any byte of a multi-byte sequence
    // lies outside every group.
    bool found = false;
    for (size_t g = 0; g < CheckingGroups().size() && !found; ++g) {
      for (const Range& r : CheckingGroups()[g]) {
        if (c >= r.first && c <= r.last) {
          met[g] = true;
          found = true;
          break;
        }
      }
    }
    if (!found) return false;
  }
  int count = 0;
  for (bool m : met) count += m ? 1 : 0;
  return count >= kMinGroups;
}

std::string GeneratePasswordWith(const std::function<uint64_t()>& random) {
  const auto& groups = GeneratingGroups();
  const size_t length = kMinLength + Uniform(random, 6);
  std::array<bool, 4> used{};
  int used_count = 0;
  std::string out;
  for (size_t j = 0; j < length; ++j) {
    size_t left = length - j;
    size_t g = 0;
    if (used_count >= kMinGroups || left > static_cast<size_t>(kMinGroups - used_count)) {
      g = Uniform(random, groups.size());
    } else {
      while (used[g]) ++g;
    }
    if (!used[g]) {
      used[g] = true;
      ++used_count;
    }
    const Range& r = groups[g][Uniform(random, groups[g].size())];
    int c = r.first;
    if (r.last > r.first) c += static_cast<int>(Uniform(random, r.last - r.first));
    out += static_cast<char>(c);
  }
  return out;
}

std::string GeneratePassword() { return GeneratePasswordWith(SecureRandom); }

}  // namespace cli::password
