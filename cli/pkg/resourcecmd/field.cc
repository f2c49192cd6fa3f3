/*
 * Sorts a copy of a table's words, so the table keeps the order its lookup relies on for the first
 * match.
 */
#include "cli/pkg/resourcecmd/field.h"

#include <algorithm>

namespace cli::resourcecmd {

std::string WordNames(const WordTable& table) {
  std::vector<std::string> words;
  for (const auto& entry : table.words) words.push_back(entry.first);
  std::sort(words.begin(), words.end());
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
  return out;
}

}  // namespace cli::resourcecmd
