// Rules over groups of flags that exclude one another, checked by commands
// after argument parsing; a broken rule is a user error naming the flags as
// the user types them ("maximum one of '--a' or '--b' should be set").
// `FlagSetT` is any set with `bool Changed(name)`: the command-line flag set,
// a key=value spec's property set, a MaskFlagSet or cli::flags::FlagSet. A
// flag counts as given whatever its value: a switch given as false too.
#pragma once

#include <functional>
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

// The names that were given, in the order listed.
template <class FlagSetT>
std::vector<std::string> Changed(const FlagSetT& fs, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (fs.Changed(name)) out.push_back(name);
  }
  return out;
}

// "nothing is set", "only 'a' is set", "'--a' and '--b' are set".
std::string FormatFlagsSet(const std::vector<std::string>& changed);

// "flag 'name' should be set" unless it was given.
fendral::errors::Error FlagMustBeChangedError(const std::string& name);
template <class FlagSetT>
fendral::errors::Error FlagMustBeChanged(const FlagSetT& fs, const std::string& name) {
  if (fs.Changed(name)) return nullptr;
  return FlagMustBeChangedError(name);
}

// "exactly one of ... should be set, but ..." unless exactly one was given.
fendral::errors::Error ExactlyOneFlagChangedError(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& changed);
template <class FlagSetT>
fendral::errors::Error ExactlyOneFlagChanged(const FlagSetT& fs, const std::vector<std::string>& names) {
  if (CountFlagsChanged(fs, names) == 1) return nullptr;
  return ExactlyOneFlagChangedError(names, Changed(fs, names));
}

// "all of ... should be set, but ..." unless every one was given.
fendral::errors::Error AllFlagsChangedError(const std::vector<std::string>& names,
                                            const std::vector<std::string>& changed);
template <class FlagSetT>
fendral::errors::Error AllFlagsChanged(const FlagSetT& fs, const std::vector<std::string>& names) {
  if (CountFlagsChanged(fs, names) == static_cast<int>(names.size())) return nullptr;
  return AllFlagsChangedError(names, Changed(fs, names));
}

// "'--a' or '--b' should be set with '--c'": the first of `dependents` that
// was given while none of `builders` was (the flags that build what the
// dependents shape); no error otherwise.
fendral::errors::Error NeededWithError(const std::vector<std::string>& builders, const std::string& dependent);
template <class FlagSetT>
fendral::errors::Error NeededWith(const FlagSetT& fs, const std::vector<std::string>& builders,
                                  const std::vector<std::string>& dependents) {
  if (CountFlagsChanged(fs, builders) > 0) return nullptr;
  for (const auto& name : dependents) {
    if (fs.Changed(name)) return NeededWithError(builders, name);
  }
  return nullptr;
}

// Group rules. A group is touched when any of its flags was given, and
// satisfied when touched and, with `all`, every flag of it was given. Empty
// groups are skipped; with no non-empty group the rules pass.
using FlagGroups = std::vector<std::vector<std::string>>;
using ChangedFunc = std::function<bool(const std::string&)>;

// Passes when exactly one group is touched and it is satisfied; else
// "exactly one of the following conditions must be met: ...".
fendral::errors::Error ExactlyOneGroupChangedOf(const ChangedFunc& changed, bool all, const FlagGroups& groups);
// Passes when at most one group is touched; else
// "max one of the following conditions must be met: ...".
fendral::errors::Error MaxOneGroupChangedOf(const ChangedFunc& changed, bool all, const FlagGroups& groups);

template <class FlagSetT>
fendral::errors::Error ExactlyOneGroupChanged(const FlagSetT& fs, bool all, const FlagGroups& groups) {
  return ExactlyOneGroupChangedOf([&fs](const std::string& n) { return fs.Changed(n); }, all, groups);
}
template <class FlagSetT>
fendral::errors::Error MaxOneGroupChanged(const FlagSetT& fs, bool all, const FlagGroups& groups) {
  return MaxOneGroupChangedOf([&fs](const std::string& n) { return fs.Changed(n); }, all, groups);
}

}  // namespace cli::flags
