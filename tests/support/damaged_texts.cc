#include "tests/support/damaged_texts.h"

#include <random>

namespace oru::testing {

std::vector<std::string> DamagedTexts(const std::string& source, uint32_t seed, const Damage& damage) {
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (int round = 0; round < damage.count; ++round) {
    std::string text = source;
    const int damages = 1 + static_cast<int>(random() % damage.most);
    for (int d = 0; d < damages && !text.empty(); ++d) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
          break;
        case 1:
          text.erase(at, 1 + random() % 3);
          break;
        case 2:
          text.insert(at, text.substr(at, 1 + random() % 8));
          break;
        default:
          text.insert(at, 1, damage.inserted[random() % damage.inserted.size()]);
          break;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace oru::testing
