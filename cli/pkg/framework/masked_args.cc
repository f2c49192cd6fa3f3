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

}  // namespace

Args MaskedCommandLine(Command& root, const Args& args) {
  // Every command binds into its own set, as the tree does; a flag of a
  // deeper command shadows an ancestor's of the same name.
  // (A deque: binders may keep the address of the set they bound into.)
  std::deque<pkg::cmdline::FlagSet> sets(1);
  BindFlagsOf(root, sets.back());
  auto merged = [&sets] {
    pkg::cmdline::FlagSet all;
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) all.AddFlagSet(*it);
    return all;
  };
  // The path is found as the executor finds it.
  Command* cmd = &root;
  Args rest = args;
  for (;;) {
    pkg::cmdline::FlagSet flags = merged();
    Args words = pkg::cmdline::StripFlags(rest, flags);
    Command* next = words.empty() ? nullptr : cmd->ReleasedChild(words[0]);
    if (!next) break;
    rest = pkg::cmdline::ArgsMinusFirstX(rest, words[0], flags);
    cmd = next;
    sets.emplace_back();
    BindFlagsOf(*cmd, sets.back());
  }
  std::vector<size_t> plain;
  Args out = merged().MaskArgs(args, &plain);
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
