#include "cli/pkg/framework/command.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "api/pkg/log/field.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/dependency/dependency.h"
#include "cli/pkg/encoder/encoder.h"
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/flags/string_slice.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/framework/help.h"
#include "fendral/errors/wrapper.h"
#include "pkg/fatal/fatal.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/quoting_error.h"
#include "sdk/sdk.h"

namespace cli::framework {

namespace {

// Hands a command object the run's configuration and SDK.
class DepsProvider : public dependency::Provider {
 public:
  DepsProvider(const Context& ctx, Deps& deps) : ctx_(ctx), deps_(deps) {}
  Result<config::Config> Config() override { return deps_.Config(ctx_); }
  Result<sdk::SDK*> SDK() override { return deps_.SDK(ctx_); }

 private:
  Context ctx_;
  Deps& deps_;
};

pkg::cmdline::ArgsRule ValidateArgs(pkg::cmdline::ArgsRule rule) {
  if (!rule) return pkg::cmdline::ArbitraryArgs();
  return [rule](const pkg::cmdline::Command& node, const Args& args) -> Error {
    Error err = rule(node, args);
    if (!err) return nullptr;
    return clierrors::New(fmt::format(
        "{}\n\nUsage: {}\nFor detailed information on this command and its flags, run: {} --help", err->Text(),
        node.UseLine(), node.CommandPath()));
  };
}

// Every persistent list flag names its type "value[,value]" in help.
void SetStringSliceValue(pkg::cmdline::Command& node) {
  for (const auto& f : node.PersistentFlags().Ordered()) {
    auto type = f->value->Type();
    if (type == "stringSlice" || type == "stringArray") f->value = flags::WrapStringSlice(f->value);
  }
}

std::string UnknownSubCommandText(Command& cmd, const std::string& called, const Args& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) joined += (i ? " " : "") + args[i];
  std::string out = fmt::format("Unknown command '{}' for '{}'\n", joined, called);
  out += fmt::format("\nAvailable commands for '{}':\n", called);
  for (const auto& child : cmd.SubCommands()) {
    if (child.hidden || child.unreleased) continue;
    out += "    " + child.Name();
    for (const auto& alias : child.aliases) out += "|" + alias;
    out += "\n";
  }
  out += fmt::format("\nSee '{} --help' for help and examples.", called);
  return out;
}

std::string WrongSubCommandText(Command& cmd, const std::string& called) {
  bool groups = false, commands = false;
  for (const auto& child : cmd.SubCommands()) {
    (child.IsGroup() ? groups : commands) = true;
  }
  std::string kinds;
  if (groups) kinds = "group";
  if (commands) kinds += kinds.empty() ? "command" : "|command";
  return fmt::format(
      "command name argument expected\nUsage:\n  {} <{}> [optional flags]\n\nFor detailed information on this "
      "command and its flags, run:\n  {} --help\n",
      called, kinds, called);
}

// The name of a group as the user called it: the program name and the
// leading plain words of the command line, as many as the path is deep.
std::string CalledName(pkg::cmdline::Command& node, const Args& process_args) {
  Args words = node.Flags().PlainWords(process_args);
  int depth = 0;
  for (auto* p = node.Parent(); p; p = p->Parent()) ++depth;
  std::string name = buildtype::GetParams().BinName;
  for (int i = 0; i < depth && i < static_cast<int>(words.size()); ++i) name += " " + words[i];
  return name;
}

// The value with the sensitive fields of its messages masked, as the payload
// log masks them; nothing when it has none.
std::optional<encoder::Value> MaskedForLog(const encoder::Value& value) {
  if (auto rewrite = value.pre_encode()) {
    // What is printed is known only once the format is: mask the rewritten value.
    encoder::Value masked = value;
    masked.WithPreEncode([rewrite](const std::string& format) {
      auto [f, v] = rewrite(format);
      auto m = MaskedForLog(v);
      return std::pair<std::string, encoder::Value>(f, m ? std::move(*m) : std::move(v));
    });
    return masked;
  }
  // Only messages that masking changes are copied; when none is, the
  // output itself goes to the trace log.
  auto changes = [](const encoder::MessagePtr& m) { return m && pkg::logutil::HidingChanges(*m); };
  auto masked = [](const encoder::MessagePtr& m) {
    return encoder::MessagePtr(pkg::logutil::HideSensitiveValues(m.get()));
  };
  if (value.kind() == encoder::Value::Kind::kMessage && changes(value.message())) {
    return encoder::Value::Of(masked(value.message()));
  }
  // A list of several types is looked at message by message.
  if (value.kind() == encoder::Value::Kind::kMessageList &&
      (value.element() == nullptr || pkg::logutil::MayHaveSensitive(value.element()))) {
    std::vector<encoder::MessagePtr> items;
    items.reserve(value.messages().size());
    bool changed = false;
    for (const auto& m : value.messages()) {
      const bool hide = changes(m);
      changed = changed || hide;
      items.push_back(hide ? masked(m) : m);
    }
    if (!changed) return std::nullopt;
    if (value.element() == nullptr) return encoder::Value::Mixed(std::move(items));
    return encoder::Value::List(value.element(), std::move(items));
  }
  return std::nullopt;
}

Error AsCommandError(Error err) {
  if (clierrors::IsClientSideError(err)) return err;
  return clierrors::WrapRPCError(err);
}

// Prints one result. `in_stream`: the value is one of a command's results
// that arrive one by one.
Error OutputRun(const Context& ctx, Deps& deps, const encoder::Value& value, bool in_stream = false) {
  auto bytes = deps.Encode(ctx, value);
  if (!bytes.ok()) {
    return fendral::errors::WithMessage(bytes.error(), "result encode failed",
                                        {api::log::String("type", encoder::ShownTypeName(value.type()))});
  }
  // Standard output gets the result as asked for; the trace log gets its
  // masked rendering, or nothing of a secret.
  std::optional<std::string> logged;
  if (value.secret()) {
    logged = std::string(pkg::cmdline::kHiddenValue);
  } else if (auto masked = MaskedForLog(value)) {
    auto masked_bytes = deps.Encode(ctx, *masked);
    logged = masked_bytes.ok() ? *masked_bytes : std::string(pkg::cmdline::kHiddenValue);
  }
  // One write per value, its line end included: a streamed result reaches
  // the reader record by record.
  std::string& out = *bytes;
  if (value.need_newline()) {
    out += '\n';
    if (logged) *logged += '\n';
  }
  // In yaml every record of a stream is a document of its own: records
  // printed one after another would otherwise read as one mapping.
  if (in_stream && !value.raw() && deps.OutputFormat() == encoder::kFormatYAML) {
    out.insert(0, "---\n");
    if (logged) logged->insert(0, "---\n");
  }
  // A rendering that masking left as it was is the output itself.
  if (logged && *logged == out) logged.reset();
  // A document as the cloud sent it, and bytes printed as they are in every
  // format (a secret's value, a decrypted text), go out as received, made
  // visible on a terminal whether or not the log hides them.
  const bool received =
      value.raw() || (deps.OutputFormat() == encoder::kFormatText && encoder::IsReceivedDocument(value));
  if (Error err = received ? encoder::WriteReceived(deps.Stdout(), out, logged)
                  : logged ? pkg::ioutil2::WriteSecret(deps.Stdout(), out, *logged)
                           : deps.Stdout().Write(out)) {
    // A note makes the report a user error, whose lines carry no log fields.
    if (!value.lost_output_note().empty()) {
      return clierrors::WithMessage(fendral::errors::WithMessage(err, "output write failed"), value.lost_output_note());
    }
    return fendral::errors::WithMessage(err, "output write failed",
                                        {api::log::String("type", encoder::ShownTypeName(value.type()))});
  }
  return nullptr;
}

// A request or a file of the tool's own refused for a string that is not
// UTF-8 is told by the flag or argument the string came from (a field holds
// a flag's value, a part of it, or a text made around it); without one, by
// where the string was going. Any other error is returned unchanged.
Error NameInvalidText(pkg::cmdline::Command& node, const Args& args, Error err) {
  const auto bad = pkg::genutil::FindInvalidUTF8(err);
  if (!bad) return err;
  auto holds = [bad](const std::string& given) {
    return !pkg::protojson::ValidUTF8(given) &&
           (given.find(bad->value()) != std::string::npos || bad->value().find(given) != std::string::npos);
  };
  for (const auto& flag : node.Flags().Ordered()) {
    if (flag->changed && holds(flag->value->String())) {
      return clierrors::New(pkg::cmdline::NotUTF8ValueText(flag->name));
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (holds(args[i])) return clierrors::New(fmt::format("argument {} is not valid UTF-8", i + 1));
  }
  return clierrors::New(bad->Text());
}

// What an error quotes of input bound for a secret (a field the logs mask,
// or a message holding one) is hidden wherever it is shown, as the reader
// that quoted it marked it. A command given a secret flag may besides read
// the secret when it runs (a payload's entries, the settings of --set) into
// places its readers do not tell: every piece of input such an error quotes
// is hidden there, its words kept. Flags of the commands above it (the
// global --token) are read by others.
Error HideSecretInput(const pkg::cmdline::FlagSet& local, Error err) {
  const auto& flags = local.Ordered();
  if (std::none_of(flags.begin(), flags.end(),
                   [](const auto& f) { return f->changed && pkg::cmdline::IsSecret(*f); })) {
    return err;
  }
  return pkg::strutil::ErrorShowing(err, [](std::string_view) { return std::string(pkg::cmdline::kHiddenValue); });
}

pkg::cmdline::RunFn ConvertRunHook(const Context& ctx, const RunHook& hook, Command* declaring) {
  if (!hook) return nullptr;
  return [ctx, hook, declaring](pkg::cmdline::Command& node, const Args& args) -> Error {
    std::vector<std::string> path;
    for (auto* p = &node; p; p = p->Parent()) path.insert(path.begin(), p->Name());
    return hook(ctx, declaring->Find(path), args);
  };
}

}  // namespace

std::string Command::Name() const {
  auto blank = use.find(' ');
  return blank == std::string::npos ? use : use.substr(0, blank);
}

std::vector<Command>& Command::SubCommands() {
  if (make_sub_commands) {
    if (!sub_commands.empty()) pkg::fatal::Abort("make_sub_commands cannot be set alongside sub_commands");
    auto make = std::move(make_sub_commands);
    make_sub_commands = nullptr;
    sub_commands = make();
  }
  return sub_commands;
}

Command* Command::ReleasedChild(const std::string& word) {
  for (auto& child : SubCommands()) {
    if (child.unreleased) continue;
    if (child.Name() == word || std::find(child.aliases.begin(), child.aliases.end(), word) != child.aliases.end()) {
      return &child;
    }
  }
  return nullptr;
}

Command* Command::Find(const std::vector<std::string>& names) {
  if (names.empty() || names[0] != Name()) return nullptr;
  Command* cur = this;
  for (size_t i = 1; i < names.size(); ++i) {
    Command* next = nullptr;
    for (auto& child : cur->SubCommands()) {
      if (child.Name() == names[i]) {
        next = &child;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return cur;
}

pkg::cmdline::Command* Command::Node(const Context& ctx) {
  if (node) return node;
  owned_node = BuildNode(ctx);
  return node;
}

std::unique_ptr<pkg::cmdline::Command> Command::BuildNode(const Context& ctx) {
  if (!deps) pkg::fatal::Abort("deps is not set");
  auto built = std::make_unique<pkg::cmdline::Command>();
  pkg::cmdline::Command& n = *built;
  n.use = use;
  n.short_help = short_help;
  n.aliases = aliases;
  n.suggest_for = suggest_for;
  n.long_help = long_help;
  n.example = example;
  n.hidden = hidden;
  n.bash_completion_function = bash_completion_function;
  n.version = version;
  n.args = ValidateArgs(args);
  n.mask_args = mask_args;
  Deps* d = deps;
  n.SetOut([d](std::string_view text) { d->Stdout().Write(text); });
  n.SetErr([d](std::string_view text) { d->Stderr().Write(text); });
  n.persistent_pre_run = ConvertRunHook(ctx, persistent_pre_run, this);
  n.persistent_post_run = ConvertRunHook(ctx, persistent_post_run, this);

  if (bind_runner) {
    if (flag_binder || run) pkg::fatal::Abort("BindRunner cannot be set alongside FlagBinder or Run");
    auto runner = bind_runner;
    flag_binder = [runner](pkg::cmdline::FlagSet& fs) { BindFlagsOf(runner, fs); };
    run = [runner](const Context& c, Deps& deps, const Args& a) -> Result<encoder::Value> {
      DepsProvider provider(c, deps);
      ORU_RETURN_IF_ERROR(dependency::Inject(*runner, provider));
      return runner->Run(c, deps, a);
    };
  }
  if (run) {
    RunFunc fn = run;
    n.run = [ctx, fn, d](pkg::cmdline::Command& node, const Args& a) -> Error {
      node.SetOut([d](std::string_view text) { d->Stderr().Write(text); });
      node.SetErr([d](std::string_view text) { d->Stderr().Write(text); });
      const pkg::cmdline::FlagSet local = node.LocalFlags();
      for (const auto& flag : local.Ordered()) {
        if (ShadowsGlobalFlag(*flag)) d->ForgetGlobalFlag(flag->name);
      }
      auto failed = [&](Error err) { return AsCommandError(HideSecretInput(local, NameInvalidText(node, a, err))); };
      // What the values tell by themselves and together is told before the
      // command reads or sends anything.
      if (Error err = node.PersistentFlags().RunChecks()) return failed(err);
      auto result = fn(ctx, *d, a);
      if (!result.ok()) return failed(result.error());
      const encoder::Value& value = *result;
      if (auto stream = value.stream()) {
        encoder::Value item;
        Error err;
        while (stream->Next(&item, &err)) {
          if (err) {
            if (fendral::errors::Is(err, fendral::errors::EndOfInput())) return nullptr;
            return failed(err);
          }
          ORU_RETURN_IF_ERROR(OutputRun(ctx, *d, item, /*in_stream=*/true));
        }
        return nullptr;
      }
      if (value.empty()) return nullptr;
      return OutputRun(ctx, *d, value);
    };
  } else {
    n.skip_unknown_flags = true;
    Command* self = this;
    n.run = [self, d](pkg::cmdline::Command& node, const Args& a) -> Error {
      node.SetOut([d](std::string_view text) { d->Stdout().Write(text); });
      node.SetErr([d](std::string_view text) { d->Stdout().Write(text); });
      std::string called = CalledName(node, d->Args());
      if (!a.empty()) return clierrors::New(UnknownSubCommandText(*self, called, a));
      return clierrors::New(WrongSubCommandText(*self, called));
    };
  }
  // Flags are bound when the command's flag sets are first used (a run binds
  // those of the commands on its path only).
  if (flag_binder || register_flag_completion) {
    n.SetFlagBinder([binder = flag_binder, completion = register_flag_completion, d](pkg::cmdline::Command& node) {
      if (binder) binder(node.PersistentFlags());
      if (completion) completion(node, *d);
      SetStringSliceValue(node);
    });
  }
  node = built.get();
  bool released = make_sub_commands != nullptr;
  for (auto& child : sub_commands) {
    child.parent = this;
    released = released || !child.unreleased;
  }
  if (released) {
    n.SetCommandsBinder([this, ctx](pkg::cmdline::Command& self) {
      for (auto& child : SubCommands()) {
        child.parent = this;
        if (child.unreleased) continue;
        child.deps = deps;
        self.AddCommand(child.BuildNode(ctx));
      }
    });
  }
  return built;
}

}  // namespace cli::framework

namespace cli::framework {

std::pair<pkg::cmdline::Command*, Error> Command::ExecuteC(const Context& ctx, const Args& args) {
  pkg::cmdline::Command* root = Node(ctx);
  auto help = std::make_shared<Help>(root, *deps);
  root->SetHelpFunc([help](pkg::cmdline::Command& n, const Args& a) { help->HelpFunc(n, a); });
  root->SetHelpCommand(MakeHelpCommand(root, help));
  auto [node, err] = root->ExecuteC(args);
  if (const auto* missing = fendral::errors::As<sdk::ServiceIsNotAvailableError>(err)) {
    if (deps->Log()) deps->Log()->Error(err->Text());
    err = clierrors::WrapRPCError(clierrors::Newf(
        "Service '{}' required for this command group, but it is not available in your Rudud region.",
        missing->ServiceID));
  }
  return {node, err};
}

Result<std::string> Encode(const std::string& format, const encoder::Value& in) {
  if (in.raw()) return in.bytes();
  std::string fmt = format;
  encoder::Value value = in;
  if (value.pre_encode()) {
    auto [f, v] = value.pre_encode()(fmt);
    fmt = f;
    value = std::move(v);
    if (value.raw()) return value.bytes();
  }
  if (fmt != "text") return encoder::Encode(fmt, value);
  auto enc = encoder::GetEncoder("text", value);
  if (enc.ok()) return (*enc)->Encode(value);
  // A list of one type without a table is an error; a list of several types
  // (objects beside an interrupted wait's operation) has no table to show and
  // prints as YAML, as one message does.
  bool mixed = value.type() == encoder::kMixedListType;
  bool is_list = (value.kind() == encoder::Value::Kind::kMessageList && !mixed) ||
                 (value.kind() == encoder::Value::Kind::kPlain && value.json().is_array());
  if (encoder::IsNotFound(enc.error()) && !is_list) return encoder::Encode("yaml", value);
  return enc.error();
}

}  // namespace cli::framework
