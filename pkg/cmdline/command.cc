/*
 * Builds and searches the command tree, works out which flags are a command's own and which are
 * inherited, and runs the command a line names. ExecuteC starts at the root, adds the help and
 * completion commands, lets FindWithPlaces step down child by child, and hands the remaining words
 * to Execute, which parses flags, checks arguments and calls the hooks and the run step. The
 * search needs the flags merged at each level, because they decide whether a word is a subcommand
 * or a flag's value. Output, help and flag completions are looked up from a command towards the
 * root, the nearest setting winning.
 */
#include "pkg/cmdline/command.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "pkg/logutil/own_words.h"
#include "pkg/strutil/quote.h"

namespace pkg::cmdline {

using fendral::errors::Plain;

ArgsRule NoArgs() {
  return [](const Command& cmd, const Args& args) -> Error {
    if (!args.empty()) {
      return Plain(fmt::format("unknown command {} for {}", pkg::strutil::Quote(args[0]),
                               pkg::strutil::Quote(cmd.CommandPath())));
    }
    return nullptr;
  };
}

ArgsRule ExactArgs(int n) {
  return [n](const Command&, const Args& args) -> Error {
    // The cast keeps the comparison signed; against an unsigned size, a negative n would turn into
    // a huge number.
    if (static_cast<int>(args.size()) != n) {
      return Plain(fmt::format("accepts {} arg(s), received {}", n, args.size()));
    }
    return nullptr;
  };
}

ArgsRule MinimumNArgs(int n) {
  return [n](const Command&, const Args& args) -> Error {
    if (static_cast<int>(args.size()) < n) {
      return Plain(fmt::format("requires at least {} arg(s), only received {}", n, args.size()));
    }
    return nullptr;
  };
}

ArgsRule MaximumNArgs(int n) {
  return [n](const Command&, const Args& args) -> Error {
    if (static_cast<int>(args.size()) > n) {
      return Plain(fmt::format("accepts at most {} arg(s), received {}", n, args.size()));
    }
    return nullptr;
  };
}

ArgsRule ArbitraryArgs() {
  return [](const Command&, const Args&) -> Error { return nullptr; };
}

Command* Command::AddCommand(std::unique_ptr<Command> child) {
  // Lets a pending binder add its children before this one. BindCommands clears the binder before
  // calling it, so a binder that itself calls AddCommand does not recurse.
  BindCommands();
  child->parent_ = this;
  commands_max_name_len_ = std::max(commands_max_name_len_, static_cast<int>(child->Name().size()));
  children_.push_back(std::move(child));
  // The child lives on the heap, so this pointer stays valid when the vector grows, until the
  // child is removed.
  return children_.back().get();
}

void Command::RemoveCommand(Command* child) {
  BindCommands();
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  // Detached first: unless it is the help command, which goes back to being
  // held aside, erasing it destroys the child.
  child->parent_ = nullptr;
  if (child == help_command_ptr_) {
    help_command_ = std::move(*it);
  }
  children_.erase(it);
  // The removed child may have had the longest name, so the maximum is taken afresh from those
  // left.
  commands_max_name_len_ = 0;
  for (const auto& c : children_) {
    commands_max_name_len_ = std::max(commands_max_name_len_, static_cast<int>(c->Name().size()));
  }
}

bool Command::HasAvailableSubCommands() const {
  for (const auto& c : Commands()) {
    if (c->IsAvailableCommand()) return true;
  }
  return false;
}

// Calls HasAvailableSubCommands, which calls back here for each child, so a group without a run
// step counts as available once some command below it can be run and the groups between are
// neither hidden nor deprecated.
bool Command::IsAvailableCommand() const {
  if (!deprecated.empty() || hidden) return false;
  if (parent_ && parent_->help_command_ptr_ == this) return false;
  return Runnable() || HasAvailableSubCommands();
}

Command* Command::Root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

std::string Command::Name() const {
  auto blank = use.find(' ');
  return blank == std::string::npos ? use : use.substr(0, blank);
}

bool Command::HasAlias(std::string_view name) const {
  return std::find(aliases.begin(), aliases.end(), name) != aliases.end();
}

std::string Command::CommandPath() const {
  if (parent_) return parent_->CommandPath() + " " + Name();
  return Name();
}

std::string Command::UseLine() const {
  if (parent_) return parent_->CommandPath() + " " + use;
  return use;
}

// With "managed-sample" (14 characters) as the longest sibling name the width is 14; with "create"
// (6) it stays at the minimum of 11.
int Command::NamePadding() const {
  constexpr int kMinNamePadding = 11;
  if (!parent_ || parent_->commands_max_name_len_ == 0) return kMinNamePadding;
  return std::max(kMinNamePadding, parent_->commands_max_name_len_);
}

FlagSet Command::ParentsPersistentFlags() {
  FlagSet set;
  for (Command* p = parent_; p; p = p->parent_) set.AddFlagSet(p->pflags());
  return set;
}

// Runs many times for one command (search, LocalFlags, parsing), so adding flags that are already
// there has to be harmless.
void Command::MergePersistentFlags() {
  flags().AddFlagSet(pflags());
  flags().AddFlagSet(ParentsPersistentFlags());
}

FlagSet Command::LocalFlags() {
  MergePersistentFlags();
  FlagSet parents = ParentsPersistentFlags();
  FlagSet local;
  // Compares the flag objects, not just their names: after the merge an inherited flag is the same
  // object in both sets and is left out, while a command's own flag that reuses an ancestor's name
  // is a different object and counts as local.
  auto add = [&](const FlagPtr& f) {
    if (!local.Lookup(f->name) && parents.LookupShared(f->name) != f) local.AddFlag(f);
  };
  for (const auto& f : flags().Ordered()) add(f);
  for (const auto& f : pflags().Ordered()) add(f);
  return local;
}

FlagSet Command::InheritedFlags() {
  FlagSet local = LocalFlags();
  FlagSet inherited;
  FlagSet parents = ParentsPersistentFlags();
  for (const auto& f : parents.Ordered()) {
    if (!inherited.Lookup(f->name) && !local.Lookup(f->name)) inherited.AddFlag(f);
  }
  return inherited;
}

bool Command::HasAvailableInheritedFlags() { return InheritedFlags().HasAvailableFlags(); }

// Searches without merging first, so an ancestor's flag is found only if a merge has already
// happened. The function is stored under the flag's address, and a second registration for the
// same flag replaces the first.
void Command::RegisterFlagCompletionFunc(std::string_view flag, CompletionFn fn) {
  Flag* f = flags().Lookup(flag);
  if (!f) f = pflags().Lookup(flag);
  if (!f) {
    std::fprintf(stderr, "oru: cannot register a completion for flag --%.*s, which the command %s does not have\n",
                 static_cast<int>(flag.size()), flag.data(), Name().c_str());
    std::abort();
  }
  flag_completions_[f] = std::move(fn);
}

// The walk upwards is needed because an inherited flag has its function registered on the ancestor
// that defined it. The result points into that command's map.
const CompletionFn* Command::FlagCompletionFunc(const Flag* flag) const {
  for (const Command* c = this; c; c = c->parent_) {
    auto it = c->flag_completions_.find(flag);
    if (it != c->flag_completions_.end()) return &it->second;
  }
  return nullptr;
}

// With no writer set on the path the text goes to standard error, unlike WriteOut, which falls
// back to standard output.
void Command::Print(std::string_view text) const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->out_) return c->out_(text);
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void Command::PrintErr(std::string_view text) const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->err_) return c->err_(text);
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

HelpFn Command::HelpFunc() const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->help_func_) return c->help_func_;
  }
  return [](Command& cmd, const Args&) { cmd.Print(cmd.long_help.empty() ? cmd.short_help : cmd.long_help); };
}

namespace {

bool HasNoOptDefVal(std::string_view name, const FlagSet& fs) {
  Flag* f = fs.Lookup(name);
  return f && !f->no_opt_def_val.empty();
}

bool ShortHasNoOptDefVal(std::string_view name, const FlagSet& fs) {
  if (name.empty()) return false;
  Flag* f = fs.ShorthandLookup(name.substr(0, 1));
  return f && !f->no_opt_def_val.empty();
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Tells whether the next word belongs to this flag. "--out=x" carries its value already, and a
// group such as "-abc" is not taken to use the next word. An unknown "--out" or "-o" is assumed to
// take one. Callers must deal with "--" first, or it would be looked up as a flag with an empty
// name.
bool TakesValue(const std::string& s, const FlagSet& flags) {
  if (s.find('=') != std::string::npos) return false;
  if (StartsWith(s, "--")) return !HasNoOptDefVal(std::string_view(s).substr(2), flags);
  return StartsWith(s, "-") && s.size() == 2 && !ShortHasNoOptDefVal(std::string_view(s).substr(1), flags);
}

}  // namespace

Args StripFlags(const Args& in, Command& cmd) { return StripFlags(in, cmd.Flags()); }

Args StripFlags(const Args& in, const FlagSet& flags) {
  if (in.empty()) return in;
  Args commands;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string& s = in[i];
    if (s == "--") break;
    if (StartsWith(s, "-") && TakesValue(s, flags)) {
      // "--flag value": the value goes too; at the end of the line this stops.
      if (in.size() - i - 1 <= 1) break;
      ++i;
      continue;
    }
    if (!s.empty() && !StartsWith(s, "-")) commands.push_back(s);
  }
  return commands;
}

// Skips flag values by the same test as StripFlags, so both agree on which word is plain. In
// {"--out", "create", "create"}, where --out takes a value, the answer for "create" is 2, not 1.
std::optional<size_t> PlainWordIndex(const Args& args, std::string_view x, const FlagSet& flags) {
  for (size_t pos = 0; pos < args.size(); ++pos) {
    const std::string& s = args[pos];
    if (s == "--") return x == "--" ? std::optional<size_t>(pos) : std::nullopt;
    if (StartsWith(s, "-") && TakesValue(s, flags)) {
      ++pos;
      continue;
    }
    if (!StartsWith(s, "-") && s == x) return pos;
  }
  return std::nullopt;
}

Command* Command::ChildNamed(const std::string& word) const {
  for (const auto& c : Commands()) {
    if (c->Name() == word || c->HasAlias(word)) return c.get();
  }
  return nullptr;
}

// Records the word as typed, which is how the completion command later tells its no-description
// alias from its name.
Command* Command::FindNext(const std::string& next) {
  Command* c = ChildNamed(next);
  if (c) c->called_as_ = next;
  return c;
}

std::pair<Command*, Args> Command::Find(const Args& args) {
  Found found = FindWithPlaces(args);
  return {found.cmd, std::move(found.rest)};
}

// Keeps rest and origin in step, erasing the same position from both. For {"managed-sample",
// "create", "--retained-copies", "many"} the first step leaves origin {1, 2, 3} and the second {2,
// 3}, so rest[0] is still known to be word 2 of the line.
Command::Found Command::FindWithPlaces(const Args& args) {
  Found found{this, args, std::vector<size_t>(args.size())};
  std::iota(found.origin.begin(), found.origin.end(), 0);
  while (true) {
    Command* c = found.cmd;
    // Must come before StripFlags: without the inherited flags, an ancestor's switch would pass
    // for an unknown flag and swallow the subcommand after it.
    c->MergePersistentFlags();
    Args words = StripFlags(found.rest, *c);
    if (words.empty()) break;
    Command* next = c->FindNext(words[0]);
    if (!next) break;
    if (std::optional<size_t> pos = PlainWordIndex(found.rest, words[0], c->flags())) {
      found.rest.erase(found.rest.begin() + static_cast<long>(*pos));
      found.origin.erase(found.origin.begin() + static_cast<long>(*pos));
    }
    found.cmd = next;
  }
  return found;
}

void Command::QuoteAsIn(const Args& line, std::vector<size_t> origin) {
  Command* root = Root();
  // The line and origin are copied in, since the function outlives this call; root is a plain
  // pointer, so the tree must still exist when words are quoted. ShownArgs runs only when a quote
  // is asked for.
  flags().shown_words = [root, line, origin = std::move(origin)](const Args& words) {
    const Args shown = root->ShownArgs(line);
    Args out = words;
    // Stops at the first word that differs from the line or lies past origin; from there on the
    // words stay as given. The bounds are tested before origin[i] is read.
    for (size_t i = 0; i < out.size() && i < origin.size() && out[i] == line[origin[i]]; ++i) {
      out[i] = shown[origin[i]];
    }
    return out;
  };
}

void Command::InitDefaultHelpCmd() {
  // The move below empties help_command_, so a second run returns here instead of adding the help
  // command twice.
  if (!HasSubCommands() || !help_command_) return;
  help_command_ptr_ = help_command_.get();
  AddCommand(std::move(help_command_));
}

Error Command::Execute(const Args& args) {
  if (!deprecated.empty()) {
    PrintErr(fmt::format("command {} is deprecated: {}\n", pkg::strutil::Quote(Name()), deprecated));
  }
  InitDefaultHelpFlag();
  if (!disable_flag_parsing) {
    std::string notices;
    flags().skip_unknown_flags = skip_unknown_flags;
    flags().deprecation_output = &notices;
    Error err = flags().Parse(args);
    // Reset before the error check, because the flag set outlives the local string it points to.
    flags().deprecation_output = nullptr;
    if (err) return err;
    // Notices are the tool's words, never part of the command's output.
    if (!notices.empty()) PrintErr(notices);
  }
  // Tested before the argument rule, so "--help" works even with a wrong number of arguments.
  // ExecuteC turns this error into the help text and reports success.
  if (Flag* help = flags().Lookup("help"); help && help->value->String() == "true") return pkg::cmdline::HelpRequested();
  if (!version.empty()) {
    if (Flag* v = flags().Lookup("version"); v && v->value->String() == "true") {
      Print(version);
      return nullptr;
    }
  }
  if (!Runnable()) return pkg::cmdline::HelpRequested();
  Args positional = disable_flag_parsing ? args : flags().Args();
  if (this->args) {
    if (Error err = this->args(*this, positional)) return err;
  }
  // Only the nearest hook runs, looking from this command up, so a command's own hook replaces its
  // ancestors'. It is given the command being executed, not the one that defined the hook.
  for (Command* p = this; p; p = p->parent_) {
    if (p->persistent_pre_run) {
      if (Error err = p->persistent_pre_run(*this, positional)) return err;
      break;
    }
  }
  // An error here returns at once, so the post-run hook follows a successful run only.
  if (Error err = run(*this, positional)) return err;
  for (Command* p = this; p; p = p->parent_) {
    if (p->persistent_post_run) {
      if (Error err = p->persistent_post_run(*this, positional)) return err;
      break;
    }
  }
  return nullptr;
}

namespace {

// The words of a command the run executes: the names of the command and of
// those above it, and of its flags, held until the hider asks for them.
class CommandWords : public pkg::logutil::OwnWords {
 public:
  CommandWords(std::vector<std::string> names, std::vector<FlagPtr> flags)
      : names_(std::move(names)), flags_(std::move(flags)) {}
  void Each(const std::function<void(std::string_view)>& each) const override {
    for (const std::string& name : names_) each(name);
    for (const FlagPtr& flag : flags_) each(flag->name);
  }

 private:
  std::vector<std::string> names_;
  std::vector<FlagPtr> flags_;
};

// Tells the hider the words of the command found for the run's command
// line (pkg/logutil/own_words.h): whatever the run writes names them as the
// tool's own.
void TellOwnWords(Command& cmd) {
  std::vector<std::string> names;
  for (const Command* c = &cmd; c; c = c->Parent()) {
    names.push_back(c->Name());
    names.insert(names.end(), c->aliases.begin(), c->aliases.end());
  }
  // Flags() includes the inherited flags here because the search has already merged them into the
  // found command.
  pkg::logutil::TellOwnWords(std::make_shared<CommandWords>(std::move(names), cmd.Flags().Ordered()));
}

}  // namespace

std::pair<Command*, Error> Command::ExecuteC(const Args& args) {
  // A call on a child restarts at the root, so args are read as the whole command line and not as
  // words after that child.
  if (parent_) return Root()->ExecuteC(args);
  InitDefaultHelpCmd();
  InitCompleteCmd(args);
  auto [cmd, rest, origin] = FindWithPlaces(args);
  // The root is not reached through FindNext, so its called name is filled in here.
  if (cmd->called_as_.empty()) cmd->called_as_ = cmd->Name();
  TellOwnWords(*cmd);
  // Both this and TellOwnWords come before Execute, so that a message about a failed parse already
  // quotes the words properly.
  cmd->QuoteAsIn(args, std::move(origin));
  Error err = cmd->Execute(rest);
  if (err && fendral::errors::Is(err, pkg::cmdline::HelpRequested())) {
    // The help function gets the full command line, not the words left after the search.
    cmd->HelpFunc()(*cmd, args);
    return {cmd, nullptr};
  }
  return {cmd, err};
}

}  // namespace pkg::cmdline
