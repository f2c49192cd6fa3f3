#include "cli/pkg/framework/global_params.h"

#include <cstdio>
#include <cstdlib>

#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/deps.h"

namespace cli::framework {

using pkg::cmdline::FlagSet;

void GlobalParams::BindGlobalFlags(FlagSet& flags) {
  flags.String(&FlagProfile, "profile", "", FlagProfile, "Set the custom configuration file.");
  flags.String(&ConfigPath, "config", "", ConfigPath, "Set the path to the configuration file.");
  flags.Bool(&Debug, "debug", "", Debug, "Debug logging.");
  flags.Bool(&DebugGRPC, "debug-grpc", "", false,
             "Debug gRPC logging. Very verbose, used for debugging connection problems.");
  flags.Bool(&NoUserOutput, "no-user-output", "", false, "Disable printing user intended output to stderr.");
  flags.Bool(&Insecure, "insecure", "", false, "\xD0\x90llow connections to endpoints with untrusted certs.");
  flags.Bool(&Plaintext, "plaintext", "", false, "Disable TLS for connections to the endpoint.");
  flags.String(&UpdateSource, "update-source", "", "", "Set the custom endpoint for the update manager.");
  flags.Bool(&UserDisabledUpdate, "disable-update", "", false, "Disable updates.");
  flags.Int64(&GRPCMaxRetryCount, "retry", "", 5,
              "Enable gRPC retries. By default, retries are enabled with maximum 5 attempts.\n"
              "Pass 0 to disable retries. Pass any negative value for infinite retries.\n"
              "Even infinite retries are capped with 2 minutes timeout.");
  flags.String(&TraceLogPath, "trace-log", "", "", "Path to trace log file");
  flags.Bool(&UseEnv, "we-calmly-pledge-this-is-our-dev-hook-ok", "", false, "");
  for (const char* name : {"config", "insecure", "plaintext", "update-source", "disable-update", "trace-log"}) {
    if (auto err = flags.MarkHidden(name)) {
      std::fprintf(stderr, "%s\n", err->Text().c_str());
      std::abort();
    }
  }
  (void)flags.MarkHidden("we-calmly-pledge-this-is-our-dev-hook-ok");
  Flags = config::BindGlobalFlags(flags);
  flags.Bool(&help_, "help", "h", false, "Display help for the command.");
}

fendral::errors::Result<std::vector<std::string>> GlobalParams::ParseGlobalFlags(const std::vector<std::string>& args) {
  preparse_ = std::make_shared<FlagSet>("deps");
  preparse_->skip_unknown_flags = true;
  BindGlobalFlags(*preparse_);
  ORU_RETURN_IF_ERROR(preparse_->Parse(args));
  FixFolderNameCompletion(*preparse_, args);
  return preparse_->Args();
}

fendral::errors::Result<std::shared_ptr<GlobalParams>> NewGlobalParams(const std::vector<std::string>& args) {
  auto params = std::make_shared<GlobalParams>();
  ORU_ASSIGN_OR_RETURN(params->ArgsWithoutFlags, params->ParseGlobalFlags(args));
  return params;
}

void BindGlobalFlags(FlagSet& flags) {
  // The root's copies are only looked up through the flag set.
  auto* unread = new GlobalParams();
  unread->BindGlobalFlags(flags);
}

void FixFolderNameCompletion(FlagSet& flags, const std::vector<std::string>& args) {
  if (args.size() < 2 || args[0].rfind("__complete", 0) != 0) return;
  pkg::cmdline::Flag* flag = flags.Lookup("folder-name");
  if (!flag) {
    std::fprintf(stderr, "expect folder-name flag\n");
    std::abort();
  }
  if (!flag->changed) return;
  std::string value = flag->value->String();
  const std::string& last = args.back();
  bool typing = last == "--folder-name=" + value ||
                (args.size() >= 3 && args[args.size() - 2] == "--folder-name" && last == value);
  if (!typing) return;
  (void)flag->value->Set("");
  flag->changed = false;
}

void RegisterFlagCompletion(pkg::cmdline::Command& node, Deps& deps) {
  using pkg::cmdline::Completions;
  node.RegisterFlagCompletionFunc("config", [](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
    return Completions{{}, pkg::cmdline::kShellCompDirectiveDefault};
  });
  node.RegisterFlagCompletionFunc("format", [](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
    Completions c;
    for (const auto& f : config::AvailableOutputFormats()) c.values.push_back(f);
    return c;
  });
  // Profiles, clouds and folders need the profiles file and the SDK; until a
  // source answers they offer nothing.
  for (const char* name : {"profile", "cloud-id", "folder-id", "folder-name"}) {
    node.RegisterFlagCompletionFunc(name, [](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
      return Completions{{}, pkg::cmdline::kShellCompDirectiveError};
    });
  }
  (void)deps;
}

}  // namespace cli::framework
