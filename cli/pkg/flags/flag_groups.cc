/*
 * Words the errors for flags that depend on one another and checks rules over groups of flags. The
 * plain error builders only compose text, so their callers decide whether a rule is broken. The
 * two group checks share CountGroupChanged, which asks a callback about each flag, and they return
 * null when the rule holds.
 */
#include "cli/pkg/flags/flag_groups.h"

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {

// With "or", the names a, b and c give '--a', '--b' or '--c'. A single name has no conjunction,
// and an empty list gives empty text.
std::string FormatFlagSequence(std::string_view conjunction, const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (i + 1 == names.size()) {
        out += " ";
        out += conjunction;
        out += " ";
      } else {
        out += ", ";
      }
    }
    out += "'--" + names[i] + "'";
  }
  return out;
}

fendral::errors::Error MaxOneFlagChangedError(const std::vector<std::string>& names) {
  return cli::framework::clierrors::New("maximum one of " + FormatFlagSequence("or", names) + " should be set");
}

}  // namespace cli::flags

namespace cli::flags {

namespace clierrors = cli::framework::clierrors;
using fendral::errors::Error;

namespace {

// A group is touched once any of its flags has changed; whether it is also satisfied depends on
// `all`. Satisfied can therefore never exceed touched.
struct GroupCount {
  int touched = 0;
  int satisfied = 0;
  std::vector<std::string> conditions;
};

GroupCount CountGroupChanged(const ChangedFunc& changed, bool all, const FlagGroups& groups) {
  GroupCount out;
  for (const auto& group : groups) {
    // An empty group could never be met, so it adds no condition to the message.
    if (group.empty()) continue;
    size_t k = 0;
    for (const auto& name : group) {
      if (changed(name)) ++k;
    }
    std::string lead = group.size() == 1 ? "" : all ? "all of " : "any of ";
    out.conditions.push_back(lead + FormatFlagSequence("and", group) + " should be set");
    if (k > 0) {
      ++out.touched;
      // With `all`, changing only a in the group {a, b} makes it touched but not satisfied.
      // Without `all`, one changed flag is enough for both.
      if (!all || k == group.size()) ++out.satisfied;
    }
  }
  return out;
}

// The lead text and the conditions, or the one condition alone.
Error GroupError(const std::string& lead, const std::vector<std::string>& conditions) {
  // "One of the following" makes no sense for a single condition, so the lead is dropped.
  if (conditions.size() == 1) return clierrors::New(conditions[0]);
  std::string joined;
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i) joined += ", ";
    joined += conditions[i];
  }
  return clierrors::New(lead + ": " + joined);
}

}  // namespace

std::string FormatFlagsSet(const std::vector<std::string>& changed) {
  if (changed.empty()) return "nothing is set";
  if (changed.size() == 1) return "only '" + changed[0] + "' is set";
  return FormatFlagSequence("and", changed) + " are set";
}

Error FlagMustBeChangedError(const std::string& name) { return clierrors::New("flag '" + name + "' should be set"); }

Error ExactlyOneFlagChangedError(const std::vector<std::string>& names, const std::vector<std::string>& changed) {
  return clierrors::New("exactly one of " + FormatFlagSequence("or", names) + " should be set, but " +
                        FormatFlagsSet(changed));
}

Error AllFlagsChangedError(const std::vector<std::string>& names, const std::vector<std::string>& changed) {
  return clierrors::New("all of " + FormatFlagSequence("and", names) + " should be set, but " +
                        FormatFlagsSet(changed));
}

Error NeededWithError(const std::vector<std::string>& builders, const std::string& dependent) {
  return clierrors::New(FormatFlagSequence("or", builders) + " should be set with '--" + dependent + "'");
}

Error ExactlyOneGroupChangedOf(const ChangedFunc& changed, bool all, const FlagGroups& groups) {
  GroupCount c = CountGroupChanged(changed, all, groups);
  // Counting touched groups also catches stray flags: with `all` and the groups {a, b} and {c},
  // changing a and c satisfies only {c} but touches both, which is an error. If there are no
  // non-empty groups, the check passes.
  if (c.conditions.empty() || (c.touched == 1 && c.satisfied == 1)) return nullptr;
  return GroupError("exactly one of the following conditions must be met", c.conditions);
}

Error MaxOneGroupChangedOf(const ChangedFunc& changed, bool all, const FlagGroups& groups) {
  GroupCount c = CountGroupChanged(changed, all, groups);
  // A half-filled group passes here if it is the only one touched: a alone from {a, b} gives
  // touched 1 and satisfied 0. ExactlyOneGroupChangedOf rejects that same input when `all` is set.
  if (c.conditions.empty() || (c.touched <= 1 && c.satisfied <= 1)) return nullptr;
  return GroupError("max one of the following conditions must be met", c.conditions);
}

}  // namespace cli::flags
