// The declarative command model: every command and group is a `Command`
// record, usually one nested literal per group, converted once per run into
// the command-line tree and executed with the run's dependencies.
//
//   Command{.use = "get <ID>", .short_help = "Show a folder", .args = cmdline::ExactArgs(1),
//           .bind_runner = std::make_shared<FolderGet>()}
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/encoder/value.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/command.h"
#include "pkg/context/context.h"

namespace cli::framework {

class Deps;
struct Command;

using Context = pkg::context::Context;
using Args = std::vector<std::string>;
using fendral::errors::Error;
using fendral::errors::Result;

// What a command object implements: it binds its flags into its own fields,
// then runs with the run's context, dependencies and positional arguments.
class BindRunner {
 public:
  virtual ~BindRunner() = default;
  virtual void BindFlags(pkg::cmdline::FlagSet& flags) = 0;
  virtual Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) = 0;
};

using RunFunc = std::function<Result<encoder::Value>(const Context& ctx, Deps& deps, const Args& args)>;
using FlagBinder = std::function<void(pkg::cmdline::FlagSet& flags)>;
using FlagCompletionRegistrar = std::function<void(pkg::cmdline::Command& node, Deps& deps)>;
// Replaces the secret ones among a command's positional arguments by
// "*** hidden ***" (wherever the command line is quoted).
using ArgsMasker = std::function<void(Args& positional)>;
// A hook around the run function; `cmd` is the executing command, null for
// a node that has none (the help command).
using RunHook = std::function<Error(const Context& ctx, Command* cmd, const Args& args)>;

// One command or group.
//   use: the use line; its first word is the name, the rest placeholders.
//   aliases: other names the command is found by.
//   short_help, long_help, example: the help texts (long falls back to short).
//   args: the rule for positional arguments; missing accepts everything.
//   sub_commands: the children in listing order.
//   make_sub_commands: makes the children when first needed instead; a group's
//     constructor sets it so that a run pays only for the groups on its path
//     (and help, completion and command-tree for all). Exclusive with
//     sub_commands; it must make at least one released child.
//   bind_runner: the command object; exclusive with flag_binder and run.
//   run: a plain run function.
//   unreleased: left out of the tree entirely. hidden: callable, never listed.
//   skip_update_check: no update check for this command and those below.
//   flag_binder: binds flags into the node's persistent set (inherited below).
//   register_flag_completion: registers flag value completions.
//   mask_args: hides secret positional arguments wherever the command line is quoted.
//   suggest_for, bash_completion_function, version: root-level extras.
//   persistent_pre_run, persistent_post_run: hooks for this command and below.
//   deps: the run's dependencies; set on the root, copied down by the conversion.
//   parent, node: set by the conversion.
struct Command {
  std::string use;
  std::vector<std::string> aliases;
  std::string short_help;
  std::string long_help;
  std::string example;
  pkg::cmdline::ArgsRule args;
  std::vector<Command> sub_commands;
  std::function<std::vector<Command>()> make_sub_commands;
  std::shared_ptr<BindRunner> bind_runner;
  RunFunc run;
  bool unreleased = false;
  bool hidden = false;
  bool skip_update_check = false;
  FlagBinder flag_binder;
  FlagCompletionRegistrar register_flag_completion;
  ArgsMasker mask_args;
  std::vector<std::string> suggest_for;
  std::string bash_completion_function;
  RunHook persistent_pre_run;
  RunHook persistent_post_run;
  Deps* deps = nullptr;
  std::string version;
  Command* parent = nullptr;
  pkg::cmdline::Command* node = nullptr;
  // Owns the built tree; set on the converted root only.
  std::shared_ptr<pkg::cmdline::Command> owned_node;

  // `use` up to the first blank.
  std::string Name() const;
  bool HasParent() const { return parent != nullptr; }
  // The children, made first when `make_sub_commands` is set.
  std::vector<Command>& SubCommands();
  // Whether the command has children, made or still to be made.
  bool IsGroup() const { return !sub_commands.empty() || make_sub_commands; }
  // The command at the path: the first name is this command's, each next one
  // a child's (aliases and the unreleased mark are not considered).
  Command* Find(const std::vector<std::string>& names);
  // The released child that `word` names by its name or an alias, as the
  // command line finds it; null when none does.
  Command* ReleasedChild(const std::string& word);
  // The node of this command, built on first call; the nodes of its released
  // children are built when the command-line tree first looks at them.
  pkg::cmdline::Command* Node(const Context& ctx);
  pkg::cmdline::FlagSet& FlagSet() { return node->Flags(); }
  // Executes the command line (without the program name) against the tree;
  // returns the executed node and the error.
  std::pair<pkg::cmdline::Command*, Error> ExecuteC(const Context& ctx, const Args& args);

 private:
  std::unique_ptr<pkg::cmdline::Command> BuildNode(const Context& ctx);
};

// Encodes a result in the format ("text" looks up the registered text
// encoder and falls back to YAML for a single value).
Result<std::string> Encode(const std::string& format, const encoder::Value& value);

}  // namespace cli::framework
