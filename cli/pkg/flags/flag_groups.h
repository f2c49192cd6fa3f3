// Rules over groups of flags that exclude one another, checked by commands
// after argument parsing; a broken rule is a user error naming the flags as
// the user types them ("maximum one of '--a' or '--b' should be set").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::flags {

// The names written for a message: "'--a'", "'--a' or '--b'",
// "'--a', '--b' or '--c'"; `conjunction` is "or" or "and".
std::string FormatFlagSequence(std::string_view conjunction, const std::vector<std::string>& names);

// How many of the names the user gave (a name listed twice counts twice).
// `FlagSetT` is any set with `bool Changed(name)`; unknown names count as not
// given.
template <class FlagSetT>
int CountFlagsChanged(const FlagSetT& fs, const std::vector<std::string>& names) {
  int count = 0;
  for (const auto& name : names) {
    if (fs.Changed(name)) ++count;
  }
  return count;
}

// The user error "maximum one of ... should be set" naming every listed flag.
fendral::errors::Error MaxOneFlagChangedError(const std::vector<std::string>& names);

// No error when at most one of the names was given.
template <class FlagSetT>
fendral::errors::Error MaxOneFlagChanged(const FlagSetT& fs, const std::vector<std::string>& names) {
  if (CountFlagsChanged(fs, names) <= 1) return nullptr;
  return MaxOneFlagChangedError(names);
}

}  // namespace cli::flags
