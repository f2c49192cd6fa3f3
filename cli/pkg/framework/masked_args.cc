#include "cli/pkg/framework/masked_args.h"

#include <deque>

namespace cli::framework {

namespace {

void BindFlagsOf(Command& cmd, pkg::cmdline::FlagSet& fs) {
  if (cmd.bind_runner) {
    cmd.bind_runner->BindFlags(fs);
  } else if (cmd.flag_binder) {
    cmd.flag_binder(fs);
  }
}

// Every command binds into its own set, as the tree does; a flag of a
// deeper command shadows an ancestor's of the same name.
pkg::cmdline::FlagSet Merged(const std::deque<pkg::cmdline::FlagSet>& sets) {
  pkg::cmdline::FlagSet all;
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) all.AddFlagSet(*it);
  return all;
}

// Binds the flags of the commands on the path into `sets`, one set per
// command, and returns the command the path ends at; the path is found as
// the executor finds it, and its names are added to `names` when given.
// (A deque: binders may keep the address of the set they bound into.)
Command* Walk(Command& root, const Args& args, std::deque<pkg::cmdline::FlagSet>& sets, Args* names = nullptr) {
  sets.emplace_back();
  BindFlagsOf(root, sets.back());
  Command* cmd = &root;
  if (names != nullptr) names->push_back(root.Name());
  Args rest = args;
  for (;;) {
    pkg::cmdline::FlagSet flags = Merged(sets);
    Args words = pkg::cmdline::StripFlags(rest, flags);
    Command* next = words.empty() ? nullptr : cmd->ReleasedChild(words[0]);
    if (!next) return cmd;
    rest = pkg::cmdline::ArgsMinusFirstX(rest, words[0], flags);
    cmd = next;
    if (names != nullptr) names->push_back(cmd->Name());
    sets.emplace_back();
    BindFlagsOf(*cmd, sets.back());
  }
}

}  // namespace

Args CommandPath(Command& root, const Args& args) {
  std::deque<pkg::cmdline::FlagSet> sets;
  Args names;
  Walk(root, args, sets, &names);
  return names;
}

Args MaskedCommandLine(Command& root, const Args& args) {
  std::deque<pkg::cmdline::FlagSet> sets;
  Command* cmd = Walk(root, args, sets);
  std::vector<size_t> plain;
  Args out = Merged(sets).MaskArgs(args, &plain);
  size_t depth = sets.size() - 1;
  if (cmd->mask_args && depth < plain.size()) {
    Args positional;
    for (size_t i = depth; i < plain.size(); ++i) positional.push_back(out[plain[i]]);
    cmd->mask_args(positional);
    for (size_t i = depth; i < plain.size() && i - depth < positional.size(); ++i) out[plain[i]] = positional[i - depth];
  }
  return out;
}

}  // namespace cli::framework
