#include "pkg/cmdline/shown_line.h"

#include <deque>
#include <numeric>

#include "pkg/cmdline/command.h"

namespace pkg::cmdline {

namespace {

struct Walked {
  std::vector<LineCommand*> path;
  Args rest;                  // the words the path's names were taken out of
  std::vector<size_t> index;  // where each of them stands in the words walked
};

Walked Walk(LineCommand& at, const Args& words) {
  Walked w{{&at}, words, std::vector<size_t>(words.size())};
  std::iota(w.index.begin(), w.index.end(), 0);
  for (;;) {
    LineCommand& cur = *w.path.back();
    const FlagSet& flags = cur.Flags();
    Args plain = StripFlags(w.rest, flags);
    LineCommand* next = plain.empty() ? nullptr : cur.Child(plain[0]);
    if (next == nullptr) return w;
    const size_t pos = *PlainWordIndex(w.rest, plain[0], flags);
    w.rest.erase(w.rest.begin() + static_cast<long>(pos));
    w.index.erase(w.index.begin() + static_cast<long>(pos));
    w.path.push_back(next);
  }
}

bool IsCompletionRequest(const std::string& word) {
  return word == kShellCompRequestCmd || word == kShellCompNoDescRequestCmd;
}

// Whether a run of shorthands ("dv", "dnvalue") holds one the set does not
// know before the one that takes the rest as its value.
bool HasUnknownShorthand(std::string_view run, const FlagSet& flags) {
  for (ShorthandRun letters(run, flags); letters.Next();) {
    if (letters.flag() == nullptr) return true;
    if (letters.flag()->no_opt_def_val.empty()) return false;
  }
  return false;
}

// Whether a word before the end of the flags names no flag of the set,
// whatever its dashes: it may be a flag of a command below or of another.
bool HasUnknownFlag(const Args& words, const FlagSet& flags) {
  for (const std::string& s : words) {
    if (s == "--") return false;
    if (s.size() < 2 || s[0] != '-') continue;
    const size_t dashes = s.find_first_not_of('-');
    if (dashes == std::string::npos) continue;
    const std::string_view name = std::string_view(s).substr(dashes, s.find('=') - dashes);
    if (flags.Lookup(name) != nullptr || (name.size() == 1 && flags.ShorthandLookup(name) != nullptr)) continue;
    if (dashes != 1 || HasUnknownShorthand(std::string_view(s).substr(1), flags)) return true;
  }
  return false;
}

// Adds the secret flags of `cmd` and of every command below it, each by
// its name and by its shorthand, also where a flag of another command has
// that name.
void AddSecretFlagsOfAll(LineCommand& cmd, FlagSet& into) {
  for (const FlagPtr& f : cmd.OwnFlags()) {
    if (IsSecret(*f)) into.AddFlagOrShorthand(f);
  }
  for (LineCommand* child : cmd.Children()) AddSecretFlagsOfAll(*child, into);
}

// The flags that read words which may be meant for any command of the tree
// under `top` (a mistyped word before a group leads the line into another
// group): the secret ones of them all, then those the line may use at `cmd`.
FlagSet FlagsOfAny(LineCommand& top, LineCommand& cmd) {
  FlagSet any;
  AddSecretFlagsOfAll(top, any);
  const FlagSet& flags = cmd.Flags();
  any.AddFlagSet(flags);
  any.interspersed = flags.interspersed;
  return any;
}

}  // namespace

std::vector<LineCommand*> LinePath(LineCommand& at, const Args& words) { return Walk(at, words).path; }

Args ShownLine(LineCommand& at, const Args& words) {
  // The words read, and where each stands among `words`: a word that does
  // not change how they read is taken out, and shown as it is.
  Args line = words;
  std::vector<size_t> origin(words.size());
  std::iota(origin.begin(), origin.end(), 0);
  auto take_out = [&](size_t pos) {
    line.erase(line.begin() + static_cast<long>(pos));
    origin.erase(origin.begin() + static_cast<long>(pos));
  };
  if (at.IsRoot()) {
    Args plain = StripFlags(line, at.Flags());
    if (!plain.empty() && IsCompletionRequest(plain[0])) take_out(*PlainWordIndex(line, plain[0], at.Flags()));
  }
  Walked w = Walk(at, line);
  // A group given "--" before any other word: the words after it could
  // still name a command below it.
  while (w.path.back()->IsGroup() && StripFlags(w.rest, w.path.back()->Flags()).empty()) {
    std::optional<size_t> dash = PlainWordIndex(w.rest, "--", w.path.back()->Flags());
    if (!dash) break;
    take_out(w.index[*dash]);
    w = Walk(at, line);
  }
  LineCommand& cmd = *w.path.back();
  const FlagSet* flags = &cmd.Flags();
  FlagSet below;
  if (cmd.IsGroup() && HasUnknownFlag(line, *flags)) {
    // No command named, however many of the words before or after the group
    // are mistyped: the flags may be those of any command of the tree.
    below = FlagsOfAny(at, cmd);
    flags = &below;
  } else if (!cmd.IsGroup() && HasUnknownFlag(line, *flags)) {
    // A flag the command does not declare may be one meant for another
    // command: after the command's own flags, the secret ones of every
    // command hide their values too.
    below.AddFlagSet(*flags);
    below.interspersed = flags->interspersed;
    AddSecretFlagsOfAll(at, below);
    flags = &below;
  }
  FlagSet::WordPlaces places;
  Args shown = flags->MaskArgs(line, &places);
  const size_t depth = w.path.size() - 1;
  if (!cmd.IsGroup() && depth < places.plain.size()) {
    Args positional;
    for (size_t i = depth; i < places.plain.size(); ++i) positional.push_back(shown[places.plain[i]]);
    cmd.HidePositional(positional);
    for (size_t i = depth; i < places.plain.size() && i - depth < positional.size(); ++i) {
      shown[places.plain[i]] = positional[i - depth];
    }
  }
  Args out = words;
  for (size_t i = 0; i < line.size(); ++i) out[origin[i]] = std::move(shown[i]);
  return out;
}

// The tree of nodes as the quoting reads it.
class NodeLine : public LineCommand {
 public:
  NodeLine(Command& cmd, std::deque<NodeLine>& views) : cmd_(cmd), views_(views) {}

  const FlagSet& Flags() override {
    cmd_.MergePersistentFlags();
    return cmd_.flags();
  }
  std::vector<FlagPtr> OwnFlags() override {
    std::vector<FlagPtr> out = cmd_.pflags().Ordered();
    const std::vector<FlagPtr>& local = cmd_.flags().Ordered();
    out.insert(out.end(), local.begin(), local.end());
    return out;
  }
  LineCommand* Child(const std::string& word) override {
    Command* child = cmd_.ChildNamed(word);
    return child == nullptr ? nullptr : &views_.emplace_back(*child, views_);
  }
  std::vector<LineCommand*> Children() override {
    std::vector<LineCommand*> out;
    for (const auto& child : cmd_.Commands()) out.push_back(&views_.emplace_back(*child, views_));
    return out;
  }
  // A node with a run step skips the flags it does not know when it is a group.
  bool IsGroup() override { return cmd_.HasSubCommands() && (!cmd_.Runnable() || cmd_.skip_unknown_flags); }
  bool IsRoot() override { return !cmd_.HasParent(); }
  void HidePositional(Args& positional) override {
    if (cmd_.mask_args) cmd_.mask_args(positional);
  }

 private:
  Command& cmd_;
  std::deque<NodeLine>& views_;
};

Args Command::ShownArgs(const Args& words) {
  std::deque<NodeLine> views;
  return ShownLine(views.emplace_back(*this, views), words);
}

}  // namespace pkg::cmdline
