/*
 * Builds the words for an object's use line: NameOrID gives its name-or-id pair to OneWord, then
 * narrows `name` to the name alone.
 */
#include "cli/pkg/resourcecmd/use_words.h"

namespace cli::resourcecmd {

UseWords NameOrID(const std::string& placeholder) {
  UseWords words = OneWord("<" + placeholder + "-NAME>|<" + placeholder + "-ID>");
  words.name = "<" + placeholder + "-NAME>";
  return words;
}

UseWords OneWord(std::string one) {
  std::string many = one + " [" + one + "...]";
  // Copied here because `one` is moved from in the next statement.
  std::string name = one;
  return UseWords{.one = std::move(one), .many = std::move(many), .name = std::move(name)};
}

}  // namespace cli::resourcecmd
