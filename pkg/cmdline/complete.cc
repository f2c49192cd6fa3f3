// The hidden "__complete" request command and the completion algorithm behind
// it: which command the words name, whether a flag's value, a flag's name, a
// subcommand or an argument is being typed, and what to offer for it.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/bash_completion_v2.h"
#include "pkg/cmdline/command.h"
#include "pkg/fs/fs.h"
#include "pkg/logutil/hider.h"

namespace pkg::cmdline {

namespace {

constexpr int kShellCompDirectiveMaxValue = 64;

bool HasPrefix(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A list of words in brackets, blank-separated: "[a b c]".
std::string ListText(const Args& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += args[i];
  }
  return out + "]";
}

std::string TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return "";
  size_t end = s.find_last_not_of(kSpace);
  return std::string(s.substr(begin, end - begin + 1));
}

// The names of the directive's bits, as the request's closing note shows them.
std::string DirectiveText(int directive) {
  if (directive >= kShellCompDirectiveMaxValue) {
    return fmt::format("unknown directive {}", directive);
  }
  static constexpr std::pair<int, const char*> kNames[] = {
      {kShellCompDirectiveError, "error"},
      {kShellCompDirectiveNoSpace, "no space after the word"},
      {kShellCompDirectiveNoFileComp, "no file names"},
      {kShellCompDirectiveFilterFileExt, "files with these extensions"},
      {kShellCompDirectiveFilterDirs, "directories only"},
      {kShellCompDirectiveKeepOrder, "in the order given"},
  };
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if ((directive & bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "default" : out;
}

// Appends the line to the completion debug file, made readable by its owner
// alone when it is new; a file that cannot be opened or written, or that is
// no regular file, is left be: a completion never waits on it.
void AppendToDebugFile(const char* path, std::string_view line) {
  (void)pkg::fs::AppendToFile(pkg::fs::OsFileSystem::Instance(), path, line, 0600);
}

// A completion problem goes to standard error (which the scripts drop) and to
// the debug file that the program's completion debug variable names, if any,
// which gets it through the one hider, as standard error does.
void CompError(const Command& cmd, const std::string& message) {
  std::string text = "[Error] " + message + "\n";
  const Command* root = &cmd;
  while (root->Parent() != nullptr) root = root->Parent();
  if (const char* path = std::getenv(internal::CompletionDebugFileVar(root->Name()).c_str()); path && *path) {
    const std::optional<std::string> hidden = pkg::logutil::HideText(text);
    AppendToDebugFile(path, hidden ? *hidden : text);
  }
  cmd.PrintErr(text);
}

// Whether the text looks like a complete flag ("--x..." or "-x...").
bool IsFlagArg(std::string_view arg) {
  return (arg.size() >= 3 && arg[1] == '-') || (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-');
}

// A flag of the command by its name or, for one letter, its shorthand.
Flag* FindFlag(Command& cmd, std::string name) {
  FlagSet& flags = cmd.Flags();
  if (name.size() == 1) {
    if (Flag* f = flags.ShorthandLookup(name)) {
      name = f->name;
    } else if (Flag* inherited = internal::InheritedFlagsOf(cmd).ShorthandLookup(name)) {
      name = inherited->name;
    } else {
      return nullptr;
    }
  }
  if (Flag* f = flags.Lookup(name)) return f;
  return cmd.PersistentFlags().Lookup(name);
}

bool NonCompletableFlag(const Flag& flag) { return flag.hidden || !flag.deprecated.empty(); }

// "--name\tusage" and "-s\tusage" when they start with to_complete.
std::vector<std::string> FlagNameCompletions(const Flag& flag, const std::string& to_complete) {
  std::vector<std::string> out;
  if (NonCompletableFlag(flag)) return out;
  std::string long_name = "--" + flag.name;
  if (HasPrefix(long_name, to_complete)) out.push_back(long_name + "\t" + flag.usage);
  std::string short_name = "-" + flag.shorthand;
  if (!flag.shorthand.empty() && HasPrefix(short_name, to_complete)) out.push_back(short_name + "\t" + flag.usage);
  return out;
}

std::vector<std::string> RequiredFlagCompletions(Command& cmd, const std::string& to_complete) {
  std::vector<std::string> out;
  auto visit = [&](const FlagPtr& f) {
    if (f->annotations.count(std::string(kBashCompOneRequiredFlag)) && !f->changed) {
      for (auto& c : FlagNameCompletions(*f, to_complete)) out.push_back(std::move(c));
    }
  };
  FlagSet inherited = internal::InheritedFlagsOf(cmd);
  FlagSet local = cmd.LocalFlags();
  for (const auto& f : inherited.Ordered()) visit(f);
  for (const auto& f : local.Ordered()) visit(f);
  return out;
}

// What the word being completed says about flags.
struct FlagCompletionCheck {
  Flag* flag = nullptr;  // the flag whose value is typed, if any
  Args args;             // the words before it, without a dangling flag name
  std::string to_complete;
  std::string error;  // a flag that the command does not know
};

// The shorthand of a run ("dP", "Pvalue", "dP=value") that is given a value,
// read letter by letter as the parser reads the run: the first that takes
// one, the rest of the word (one "=" before it dropped) or, at the end of
// the word, the next word (no `value`). A letter the command does not know
// takes one only before "=" or at the end. `end`: where the letter ends in
// the letters.
struct GivenShorthand {
  std::string letter;
  size_t end;
  std::optional<std::string> value;
};
std::optional<GivenShorthand> ShorthandGivenAValue(std::string_view letters, const FlagSet& flags) {
  for (ShorthandRun run(letters, flags); run.Next();) {
    const size_t end = static_cast<size_t>(run.letter().data() - letters.data()) + 1;
    const bool before_equals = end < letters.size() && letters[end] == '=';
    const Flag* flag = run.flag();
    if (!before_equals && (flag == nullptr ? run.More() : !flag->no_opt_def_val.empty())) continue;
    GivenShorthand given{std::string(run.letter()), end, std::nullopt};
    if (run.More()) {
      std::string_view rest = run.TakeRest();
      if (rest.starts_with('=')) rest.remove_prefix(1);
      given.value = std::string(rest);
    }
    return given;
  }
  return std::nullopt;
}

FlagCompletionCheck CheckFlagCompletion(Command& cmd, const Args& args, const std::string& last_arg) {
  FlagCompletionCheck check{nullptr, args, last_arg, ""};
  if (cmd.disable_flag_parsing) return check;

  std::string flag_name;
  // The word that names the flag, and where the name ends in it.
  size_t named_in = args.size();
  size_t name_end = 0;
  bool with_equal = false;
  if (!last_arg.empty() && last_arg[0] == '-') {
    size_t eq = last_arg.find('=');
    if (eq == std::string::npos) return check;  // a flag name being typed
    // "--name=value" or "-abc=value".
    if (HasPrefix(std::string_view(last_arg).substr(0, eq), "--")) {
      flag_name = last_arg.substr(2, eq - 2);
      name_end = eq;
      check.to_complete = last_arg.substr(eq + 1);
    } else {
      std::optional<GivenShorthand> given = ShorthandGivenAValue(std::string_view(last_arg).substr(1), cmd.Flags());
      if (!given || !given->value) return check;
      flag_name = given->letter;
      name_end = 1 + given->end;
      check.to_complete = *given->value;
    }
    with_equal = true;
  }
  if (flag_name.empty() && !args.empty()) {
    const std::string& prev = args.back();
    if (IsFlagArg(prev) && prev.find('=') == std::string::npos) {
      if (HasPrefix(prev, "--")) {
        flag_name = prev.substr(2);
        name_end = prev.size();
      } else if (std::optional<GivenShorthand> given =
                     ShorthandGivenAValue(std::string_view(prev).substr(1), cmd.Flags());
                 given && !given->value) {
        flag_name = given->letter;
        name_end = 1 + given->end;
      }
      if (!flag_name.empty()) {
        // Dropped so that the value still being typed cannot fail the parse.
        named_in = args.size() - 1;
        check.args.pop_back();
      }
    }
  }
  if (flag_name.empty()) return check;

  Flag* flag = FindFlag(cmd, flag_name);
  if (!flag) {
    // Named as the word is shown: a word shown hidden up to the name's end
    // may be another flag's value.
    Args line = args;
    line.push_back(last_arg);
    const bool shown = cmd.Flags().ShownWordAt(line, named_in).compare(0, name_end, line[named_in], 0, name_end) == 0;
    return FlagCompletionCheck{
        nullptr, args, last_arg,
        fmt::format("the command {} has no flag {}", cmd.Name(), shown ? "--" + flag_name : std::string(kHiddenValue))};
  }
  if (!with_equal && !flag->no_opt_def_val.empty()) {
    // A switch takes no separate value: the word is an argument after all.
    check.args = args;
    flag = nullptr;
  }
  check.flag = flag;
  return check;
}

// Whether the library's default argument check fails: a root with
// subcommands takes no plain words.
bool LegacyArgsFail(Command& cmd, const Args& args) {
  if (cmd.args || cmd.HasParent()) return false;
  bool has_subcommands = false;
  for (const auto& c : cmd.Commands()) {
    if (c->Name() != kShellCompRequestCmd) has_subcommands = true;
  }
  return has_subcommands && !StripFlags(args, cmd).empty();
}

bool HelpOrVersionFlagPresent(Command& cmd) {
  for (const char* name : {"version", "help"}) {
    Flag* f = cmd.Flags().Lookup(name);
    if (f && f->changed && f->annotations.count(std::string(kFlagSetByLibraryAnnotation))) return true;
  }
  return false;
}

}  // namespace

namespace internal {

FlagSet InheritedFlagsOf(Command& cmd) {
  FlagSet local = cmd.LocalFlags();
  FlagSet inherited;
  for (Command* p = cmd.Parent(); p; p = p->Parent()) {
    for (const auto& f : p->PersistentFlags().Ordered()) {
      if (!inherited.Lookup(f->name) && !local.Lookup(f->name)) inherited.AddFlag(f);
    }
  }
  return inherited;
}

}  // namespace internal

void Command::InitDefaultHelpFlag() {
  MergePersistentFlags();
  if (flags().Lookup("help")) return;
  std::string usage = "help for " + (Name().empty() ? std::string("this command") : Name());
  Flag* f = flags().Bool(&default_help_, "help", flags().ShorthandLookup("h") ? "" : "h", false, usage);
  f->annotations[std::string(kFlagSetByLibraryAnnotation)] = {"true"};
}

void Command::WriteOut(std::string_view text) const {
  for (const Command* c = this; c; c = c->parent_) {
    if (c->out_) return c->out_(text);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

Completions Command::CollectCompletions(const Args& in, Command** final_out, std::string* error) {
  const Completions kNone{{}, kShellCompDirectiveDefault};
  Args all = in.empty() ? Args{""} : in;
  // The last word is the one being typed; it is not an argument yet.
  std::string to_complete = all.back();
  Args trimmed(all.begin(), all.end() - 1);

  *final_out = this;
  auto [final_cmd, final_args, origin] = Root()->FindWithPlaces(trimmed);
  // The words are quoted as the whole line shows them, the word being typed
  // included.
  origin.push_back(trimmed.size());
  final_cmd->QuoteAsIn(all, std::move(origin));
  if (LegacyArgsFail(*final_cmd, final_args)) {
    *error = "no command takes the arguments " + ListText(final_cmd->Flags().Shown(final_args));
    return kNone;
  }
  *final_out = final_cmd;
  Command& cmd = *final_cmd;
  if (!cmd.disable_flag_parsing) cmd.InitDefaultHelpFlag();

  FlagCompletionCheck check = CheckFlagCompletion(cmd, final_args, to_complete);
  final_args = check.args;
  to_complete = check.to_complete;
  Flag* flag = check.flag;

  // Parse the flags as a run would, deprecation notices dropped. A "--"
  // appended at the end counts as an argument only when flags can no longer
  // appear (after an earlier "--", or past the first argument without
  // interspersed flags); then no flag completion is done.
  std::string notices;
  auto parse = [&](const Args& words) -> Error {
    if (cmd.disable_flag_parsing) return nullptr;
    cmd.MergePersistentFlags();
    cmd.flags().skip_unknown_flags = cmd.skip_unknown_flags;
    cmd.flags().deprecation_output = &notices;
    Error err = cmd.flags().Parse(words);
    cmd.flags().deprecation_output = nullptr;
    return err;
  };
  Args with_dash = final_args;
  with_dash.push_back("--");
  (void)parse(with_dash);
  size_t dash_arg_count = cmd.flags().Args().size();
  if (Error err = parse(final_args)) {
    *error = fmt::format("cannot parse the flags in {}: {}", ListText(cmd.Flags().Shown(final_args)), err->Text());
    return kNone;
  }
  bool flag_completion = dash_arg_count <= cmd.flags().Args().size();
  if (!check.error.empty() && flag_completion) {
    *error = check.error;
    return kNone;
  }
  if (HelpOrVersionFlagPresent(cmd)) return Completions{{}, kShellCompDirectiveNoFileComp};
  if (!cmd.disable_flag_parsing) final_args = cmd.flags().Args();

  if (flag && flag_completion) {
    if (auto it = flag->annotations.find(std::string(kBashCompFilenameExt));
        it != flag->annotations.end() && !it->second.empty()) {
      return Completions{it->second, kShellCompDirectiveFilterFileExt};
    }
    if (auto it = flag->annotations.find(std::string(kBashCompSubdirsInDir)); it != flag->annotations.end()) {
      if (it->second.size() == 1) return Completions{it->second, kShellCompDirectiveFilterDirs};
      return Completions{{}, kShellCompDirectiveFilterDirs};
    }
  }

  Completions result;
  if (!flag && !to_complete.empty() && to_complete[0] == '-' && !Contains(to_complete, "=") && flag_completion) {
    // A flag name: the required ones first, otherwise all that may still be
    // given (not given yet, or lists that can repeat).
    result.values = RequiredFlagCompletions(cmd, to_complete);
    if (result.values.empty()) {
      auto visit = [&](const FlagPtr& f) {
        std::string type = f->value->Type();
        if (!f->changed || Contains(type, "Slice") || Contains(type, "Array")) {
          for (auto& c : FlagNameCompletions(*f, to_complete)) result.values.push_back(std::move(c));
        }
      };
      FlagSet inherited = internal::InheritedFlagsOf(cmd);
      FlagSet local = cmd.LocalFlags();
      for (const auto& f : inherited.Ordered()) visit(f);
      for (const auto& f : local.Ordered()) visit(f);
    }
    result.directive = kShellCompDirectiveNoFileComp;
    if (result.values.size() == 1 && !result.values[0].empty() && result.values[0].back() == '=') {
      result.directive = kShellCompDirectiveNoSpace;
    }
    // Without flag parsing the command may know more flags than the library:
    // its own completion function still runs.
    if (!cmd.disable_flag_parsing) return result;
  } else {
    result.directive = kShellCompDirectiveDefault;
    if (!flag) {
      // A local, non-persistent flag on the line ends subcommand completion.
      bool local_flag_given = false;
      const FlagSet& own = cmd.PersistentFlags();
      FlagSet local = cmd.LocalFlags();
      for (const auto& f : local.Ordered()) {
        if (!own.Lookup(f->name) && f->changed) local_flag_given = true;
      }
      if (final_args.empty() && !local_flag_given) {
        for (const auto& sub : cmd.Commands()) {
          if (!sub->IsAvailableCommand() && sub.get() != cmd.help_command_ptr_) continue;
          if (HasPrefix(sub->Name(), to_complete)) result.values.push_back(sub->Name() + "\t" + sub->short_help);
          result.directive = kShellCompDirectiveNoFileComp;
        }
      }
      for (auto& c : RequiredFlagCompletions(cmd, to_complete)) result.values.push_back(std::move(c));
    }
  }

  const CompletionFn* fn = nullptr;
  if (flag && flag_completion) {
    fn = cmd.FlagCompletionFunc(flag);
  } else if (cmd.valid_args_function) {
    fn = &cmd.valid_args_function;
  }
  if (fn) {
    Completions more = (*fn)(cmd, final_args, to_complete);
    for (auto& c : more.values) result.values.push_back(std::move(c));
    result.directive = more.directive;
  }
  return result;
}

Completions Command::GetCompletions(const Args& args) {
  Command* final_cmd = nullptr;
  std::string error;
  return CollectCompletions(args, &final_cmd, &error);
}

void Command::InitCompleteCmd(const Args& args) {
  // A request command left from an earlier run of this tree goes first.
  for (const auto& c : Commands()) {
    if (c->Name() == kShellCompRequestCmd) {
      RemoveCommand(c.get());
      break;
    }
  }
  auto cmd = std::make_unique<Command>();
  cmd->use = std::string(kShellCompRequestCmd) + " [command-line]";
  cmd->aliases = {std::string(kShellCompNoDescRequestCmd)};
  cmd->hidden = true;
  cmd->disable_flag_parsing = true;
  cmd->args = MinimumNArgs(1);
  cmd->short_help = "Print the completions of a partial command line";
  cmd->long_help = std::string(kShellCompRequestCmd) +
                   " prints the candidates for the last word of the given command line, one a line,\n"
                   "and then how the shell should treat them. The completion scripts call it as the user types.";
  cmd->run = [](Command& self, const Args& words) -> Error {
    Command* final_cmd = nullptr;
    std::string error;
    Completions comps = self.CollectCompletions(words, &final_cmd, &error);
    // Reported, then the (possibly empty) list and directive still follow.
    if (!error.empty()) CompError(self, error);
    bool no_desc = self.CalledAs() == kShellCompNoDescRequestCmd;
    std::string out;
    for (std::string comp : comps.values) {
      if (no_desc) comp = comp.substr(0, comp.find('\t'));
      // Only the first line: the scripts read one completion per line.
      comp = TrimSpace(comp.substr(0, comp.find('\n')));
      out += comp + "\n";
    }
    out += fmt::format(":{}\n", comps.directive);
    final_cmd->WriteOut(out);
    final_cmd->PrintErr("completion directive: " + DirectiveText(comps.directive) + "\n");
    return nullptr;
  };
  Command* added = AddCommand(std::move(cmd));
  // Kept only when this line calls it, so that no other run sees it.
  if (Find(args).first != added) RemoveCommand(added);
}

}  // namespace pkg::cmdline
