// A command-line tree: commands with names, aliases, persistent and local
// flags, argument rules and run steps; finding the command for a command line,
// parsing its flags and running it, and the hidden "__complete" request that
// shell completion scripts call back into.
//
//   cmdline::Command root{.use = "oru"};
//   root.AddCommand(std::make_unique<cmdline::Command>(...));
//   auto [cmd, err] = root.ExecuteC(args);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/cmdline/flag.h"

namespace pkg::cmdline {

class Command;
class NodeLine;

using Args = std::vector<std::string>;
// Checks the positional arguments.
using ArgsRule = std::function<Error(const Command& cmd, const Args& args)>;
// Runs a command (and the hooks around it).
using RunFn = std::function<Error(Command& cmd, const Args& args)>;
using HelpFn = std::function<void(Command& cmd, const Args& args)>;
// Receives text that the library writes by itself.
using OutputFn = std::function<void(std::string_view text)>;

// What the shell should do with the completions offered.
enum ShellCompDirective : int {
  kShellCompDirectiveError = 1,
  kShellCompDirectiveNoSpace = 2,
  kShellCompDirectiveNoFileComp = 4,
  kShellCompDirectiveFilterFileExt = 8,
  kShellCompDirectiveFilterDirs = 16,
  kShellCompDirectiveKeepOrder = 32,
  kShellCompDirectiveDefault = 0,
};

struct Completions {
  // Each "value" or "value\tdescription".
  std::vector<std::string> values;
  int directive = kShellCompDirectiveDefault;
};
using CompletionFn = std::function<Completions(Command& cmd, const Args& args, const std::string& to_complete)>;

// The rules of the library's argument checks, with its messages.
ArgsRule NoArgs();
ArgsRule ExactArgs(int n);
ArgsRule MinimumNArgs(int n);
ArgsRule MaximumNArgs(int n);
ArgsRule ArbitraryArgs();

inline constexpr std::string_view kShellCompRequestCmd = "__complete";
inline constexpr std::string_view kShellCompNoDescRequestCmd = "__completeNoDesc";

class Command {
 public:
  std::string use;
  std::vector<std::string> aliases;
  std::vector<std::string> suggest_for;
  std::string short_help;
  std::string long_help;
  std::string example;
  std::string deprecated;
  std::string version;
  std::string bash_completion_function;
  bool hidden = false;
  ArgsRule args;
  RunFn run;
  RunFn persistent_pre_run;
  RunFn persistent_post_run;
  // Undefined flags are skipped instead of failing the parse.
  bool skip_unknown_flags = false;
  bool disable_flag_parsing = false;
  // Completes positional arguments.
  CompletionFn valid_args_function;
  // Replaces the secret ones among the positional arguments, wherever the
  // command line is quoted.
  std::function<void(Args& positional)> mask_args;

  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Tree.
  Command* AddCommand(std::unique_ptr<Command> child);
  void RemoveCommand(Command* child);
  // Adds the children when they are first needed: a run looks into the
  // commands on its path only, however large the tree. Until then the command
  // counts as having children, so the binder must add at least one.
  void SetCommandsBinder(std::function<void(Command&)> binder) { commands_binder_ = std::move(binder); }
  const std::vector<std::unique_ptr<Command>>& Commands() const {
    BindCommands();
    return children_;
  }
  Command* Parent() const { return parent_; }
  bool HasParent() const { return parent_ != nullptr; }
  Command* Root();
  bool HasSubCommands() const { return commands_binder_ || !children_.empty(); }
  bool HasAvailableSubCommands() const;
  // Not hidden or deprecated, not the help command, and runnable or a group.
  bool IsAvailableCommand() const;
  bool Runnable() const { return static_cast<bool>(run); }

  // Names.
  std::string Name() const;
  bool HasAlias(std::string_view name) const;
  std::string CommandPath() const;
  // The parent's command path, a blank and `use`.
  std::string UseLine() const;
  // The width of the name column in lists of this command's children.
  int NamePadding() const;
  // The name as the user typed it (an alias stays an alias).
  const std::string& CalledAs() const { return called_as_; }

  // Flags.
  FlagSet& Flags() { return flags(); }
  FlagSet& PersistentFlags() { return pflags(); }
  // Binds the command's flags when any of its flag sets is first used: a run
  // touches the flags of the commands on its path only, however large the
  // tree. The binder may use the flag sets itself.
  void SetFlagBinder(std::function<void(Command&)> binder) { flag_binder_ = std::move(binder); }
  // The command's own flags (persistent and local) and those it inherits.
  FlagSet LocalFlags();
  FlagSet InheritedFlags();
  bool HasAvailableInheritedFlags();
  void RegisterFlagCompletionFunc(std::string_view flag, CompletionFn fn);
  const CompletionFn* FlagCompletionFunc(const Flag* flag) const;

  // Output.
  void SetOut(OutputFn out) { out_ = std::move(out); }
  void SetErr(OutputFn err) { err_ = std::move(err); }
  void Print(std::string_view text) const;
  void PrintErr(std::string_view text) const;

  // Help: inherited from the nearest ancestor that sets one.
  void SetHelpFunc(HelpFn fn) { help_func_ = std::move(fn); }
  HelpFn HelpFunc() const;
  // The help command that ExecuteC appends to the root's children.
  void SetHelpCommand(std::unique_ptr<Command> cmd) { help_command_ = std::move(cmd); }
  Command* HelpCommand() const { return help_command_ptr_; }

  // The command at the leading plain words of args, and the remaining words.
  std::pair<Command*, Args> Find(const Args& args);
  // Finds and runs the command for args (the command line without the
  // program name); returns the executed command and the outcome.
  std::pair<Command*, Error> ExecuteC(const Args& args);

  // Completion support (the hidden "__complete" commands).
  Completions GetCompletions(const Args& args);

  // The words after this command (the whole command line, for the root) as
  // every message and log line quotes them: the secrets hidden, see
  // shown_line.h.
  Args ShownArgs(const Args& words);

 private:
  void MergePersistentFlags();
  FlagSet ParentsPersistentFlags();
  FlagSet& flags() {
    BindFlags();
    return flags_;
  }
  FlagSet& pflags() {
    BindFlags();
    return pflags_;
  }
  void BindFlags() {
    if (!flag_binder_) return;
    auto binder = std::move(flag_binder_);
    flag_binder_ = nullptr;
    binder(*this);
  }
  // The children belong to what the command is, so const readers add them
  // too; commands are never const objects.
  void BindCommands() const {
    if (!commands_binder_) return;
    auto binder = std::move(commands_binder_);
    commands_binder_ = nullptr;
    binder(const_cast<Command&>(*this));
  }
  friend class NodeLine;

  Error Execute(const Args& args);
  // Find, and where each of the remaining words stands in args.
  struct Found {
    Command* cmd;
    Args rest;
    std::vector<size_t> origin;
  };
  Found FindWithPlaces(const Args& args);
  // Has the command's flag set quote the words it parses as the root quotes
  // `line`: they are the words of `line` that `origin` gives, or the first of
  // them, or those and more after them (shown as typed).
  void QuoteAsIn(const Args& line, std::vector<size_t> origin);
  // The child named `word` by its name or an alias; null when none.
  Command* ChildNamed(const std::string& word) const;
  Command* FindNext(const std::string& next);
  void InitDefaultHelpCmd();
  void InitCompleteCmd(const Args& args);

  // ---- Completion helpers (complete.cc) ----
  // The completions for the words after "__complete"; sets *final_cmd to the
  // command being completed and *error to a failure worth telling the user.
  Completions CollectCompletions(const Args& args, Command** final_cmd, std::string* error);
  // Adds "--help" the way a run would, when the command lacks one.
  void InitDefaultHelpFlag();
  // Writes to the command's output, standard output when none is set.
  void WriteOut(std::string_view text) const;
  // ---- End of completion helpers ----

  std::vector<std::unique_ptr<Command>> children_;
  Command* parent_ = nullptr;
  FlagSet flags_;
  FlagSet pflags_;
  std::function<void(Command&)> flag_binder_;
  mutable std::function<void(Command&)> commands_binder_;
  OutputFn out_;
  OutputFn err_;
  HelpFn help_func_;
  std::unique_ptr<Command> help_command_;
  Command* help_command_ptr_ = nullptr;
  std::map<const Flag*, CompletionFn> flag_completions_;
  std::string called_as_;
  int commands_max_name_len_ = 0;
  bool default_help_ = false;
};

// Removes the flags and their values from args, keeping the plain words.
// A flag the set does not know is taken to have a value, as Find does.
Args StripFlags(const Args& args, Command& cmd);
Args StripFlags(const Args& args, const FlagSet& flags);
// Where the first plain word equal to x stands (the word Find steps down
// by); for x "--", where the "--" that ends the flags stands. None when
// there is no such word before the end of the flags.
std::optional<size_t> PlainWordIndex(const Args& args, std::string_view x, const FlagSet& flags);

}  // namespace pkg::cmdline
