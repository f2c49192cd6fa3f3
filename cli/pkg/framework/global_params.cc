#include "cli/pkg/framework/global_params.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/pkg/config/config.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/strutil/quote.h"
#include "sdk/gen/resourcemanager/resourcemanager.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/resourcemanager/v1/cloud_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace cli::framework {

namespace rm = ::zarvok::cloud::resourcemanager::v1;
using Context = pkg::context::Context;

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

fendral::errors::Result<std::vector<std::string>> GlobalParams::ParseGlobalFlags(
    const std::vector<std::string>& args, const pkg::cmdline::ShownWords& shown) {
  preparse_ = std::make_shared<FlagSet>("deps");
  preparse_->skip_unknown_flags = true;
  preparse_->shown_words = shown;
  BindGlobalFlags(*preparse_);
  ORU_RETURN_IF_ERROR(preparse_->Parse(args));
  if (shown) {
    // Read as the whole line shows it only where a word may be shown hidden.
    std::optional<std::vector<std::string>> line;
    for (const auto& taken : preparse_->TakenValues()) {
      if (!preparse_->MayShowOtherwise(args, taken.word)) continue;
      if (!line) line = shown(args);
      if ((*line)[taken.word] != args[taken.word]) HiddenValues.push_back(taken.value);
    }
  }
  FixFolderNameCompletion(*preparse_, args);
  return preparse_->Args();
}

fendral::errors::Result<std::shared_ptr<GlobalParams>> NewGlobalParams(const std::vector<std::string>& args,
                                                                       const pkg::cmdline::ShownWords& shown) {
  auto params = std::make_shared<GlobalParams>();
  ORU_ASSIGN_OR_RETURN(params->ArgsWithoutFlags, params->ParseGlobalFlags(args, shown));
  return params;
}

void BindGlobalFlags(FlagSet& flags) {
  // The root's copies are only looked up through the flag set, whose flags
  // own them.
  auto unread = std::make_shared<GlobalParams>();
  size_t first = flags.Ordered().size();
  unread->BindGlobalFlags(flags);
  pkg::cmdline::ShareOwnership(flags, first, unread);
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

namespace {

using pkg::cmdline::Completions;

// "key: \"value\" " for each non-empty value, in order.
std::string Describe(const std::vector<std::pair<const char*, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!value.empty()) out += std::string(key) + ": " + pkg::strutil::Quote(value) + " ";
  }
  return out;
}

Completions Failed() { return Completions{{}, pkg::cmdline::kShellCompDirectiveError}; }

Completions ProfileCompletions(Deps& deps) {
  auto profiles = deps.ConfigLoader().LoadProfilesFromConfigPath();
  if (!profiles.ok()) return Failed();
  Completions c;
  for (const auto& name : profiles->List()) {
    std::string desc = name == deps.ActiveProfileName() ? "ACTIVE " : "";
    if (auto conf = profiles->Conf(name)) {
      desc += Describe({{"cloud-id", conf->CloudID},
                        {"federation-id", conf->FederationID},
                        {"folder-id", conf->FolderID},
                        {"folder-name", conf->FolderName},
                        {"endpoint", conf->Endpoint}});
    }
    c.values.push_back(name + "\t" + desc);
  }
  return c;
}

Completions CloudCompletions(const Context& ctx, Deps& deps) {
  auto s = deps.SDK(ctx);
  if (!s.ok()) return Failed();
  auto resp = (*s)->ResourceManager().Rudud().List(ctx, rm::ListCloudsRequest());
  if (!resp.ok()) return Failed();
  Completions c;
  for (const auto& cloud : resp->clouds()) {
    c.values.push_back(cloud.id() + "\t" +
                       Describe({{"name", cloud.name()}, {"organization-id", cloud.organization_id()}}));
  }
  return c;
}

Completions FolderCompletions(const Context& ctx, Deps& deps, bool by_name) {
  auto s = deps.SDK(ctx);
  auto conf = deps.Config(ctx);
  if (!s.ok() || !conf.ok()) return Failed();
  rm::ListFoldersRequest request;
  request.set_cloud_id(conf->CloudID);
  auto resp = (*s)->ResourceManager().Folder().List(ctx, request);
  if (!resp.ok()) return Failed();
  Completions c;
  for (const auto& f : resp->folders()) {
    if (by_name) {
      c.values.push_back(f.name() + "\t" + Describe({{"id", f.id()}, {"cloud-id", f.cloud_id()}}));
    } else {
      c.values.push_back(f.id() + "\t" + Describe({{"name", f.name()}, {"cloud-id", f.cloud_id()}}));
    }
  }
  return c;
}

}  // namespace

void RegisterFlagCompletion(pkg::cmdline::Command& node, Deps& deps) {
  Deps* d = &deps;
  const Context ctx = Context::Background();
  node.RegisterFlagCompletionFunc("config", [](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
    return Completions{{}, pkg::cmdline::kShellCompDirectiveDefault};
  });
  node.RegisterFlagCompletionFunc("profile", [d](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
    return ProfileCompletions(*d);
  });
  node.RegisterFlagCompletionFunc("cloud-id", [d, ctx](pkg::cmdline::Command&, const pkg::cmdline::Args&,
                                                       const std::string&) { return CloudCompletions(ctx, *d); });
  node.RegisterFlagCompletionFunc("folder-id", [d, ctx](pkg::cmdline::Command&, const pkg::cmdline::Args&,
                                                        const std::string&) { return FolderCompletions(ctx, *d, false); });
  node.RegisterFlagCompletionFunc("folder-name", [d, ctx](pkg::cmdline::Command& cmd, const pkg::cmdline::Args& args,
                                                          const std::string& to_complete) {
    if (d->Log()) {
      d->Log()->Debug("Completing",
                      {api::log::String("flag", "folder-name"), api::log::Strings("args", cmd.ShownArgs(args)),
                       api::log::String("to_complete", to_complete)});
    }
    return FolderCompletions(ctx, *d, true);
  });
  node.RegisterFlagCompletionFunc("format", [](pkg::cmdline::Command&, const pkg::cmdline::Args&, const std::string&) {
    Completions c;
    for (const auto& f : config::AvailableOutputFormats()) c.values.push_back(f);
    return c;
  });
}

}  // namespace cli::framework
