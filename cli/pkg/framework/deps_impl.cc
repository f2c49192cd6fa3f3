#include "cli/pkg/framework/deps_impl.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "api/pkg/cliutil/terminal/terminal.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/config/profiles.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/sdk_credentials.h"
#include "cli/pkg/framework/sdk_dial_options.h"
#include "cli/pkg/mdserver/folder_id.h"
#include "pkg/clock/clock.h"
#include "sdk/credentials_kinds.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::framework {

namespace {

class DepsImpl : public Deps {
 public:
  DepsImpl(const std::shared_ptr<GlobalParams>& params, const RunEnvironment& env,
           std::shared_ptr<api::log::Logger> log, std::shared_ptr<MetadataChecker> checker,
           const std::string& trace_id)
      : params_(params), env_(env), log_(std::move(log)), checker_(std::move(checker)), trace_id_(trace_id) {
    flag_profile_ = params->FlagProfile;
    update_source_ = params->UpdateSource.empty() ? buildtype::GetParams().UpdateSourceBaseURL : params->UpdateSource;
    const char* force = std::getenv("ORU_TEST_FORCE_INTERACTIVE");
    interactive_ = (force && *force) || (api::cliutil::terminal::IsTerminal(env.StderrFd) &&
                                         api::cliutil::terminal::IsTerminal(env.StdoutFd));
    InitConfig();
  }

  std::string ActiveProfileName() const override { return active_profile_; }

  Result<config::Config> Config(const pkg::context::Context& ctx) override {
    ORU_RETURN_IF_ERROR(Settle(ctx));
    config::Config copy = config_;
    copy.FolderID = folder_->id;
    return copy;
  }

  config::Loader ConfigLoader() const override { return config::NewLoader(ConfigLoaderOptions()); }

  bool Debug() const override { return params_->Debug; }

  std::string OutputFormat() const override { return config_.OutputFormat; }

  DepsDetails Details() const override {
    DepsDetails d;
    d.HasTLSConfig = !params_->Plaintext;
    d.InsecureSkipVerify = params_->Insecure;
    d.DialContextTimeout = std::chrono::seconds(params_->GRPCMaxRetryCount != 0 ? 120 : 10);
    d.EnableRequestID = true;
    d.Plaintext = params_->Plaintext;
    d.GRPCMaxRetryCount = params_->GRPCMaxRetryCount;
    d.UserOutput = !params_->NoUserOutput;
    return d;
  }

  // The profile's format; the settings are not copied for every record of a
  // streamed result.
  Result<std::string> Encode(const pkg::context::Context& ctx, const encoder::Value& value) override {
    ORU_RETURN_IF_ERROR(Settle(ctx));
    return framework::Encode(config_.OutputFormat, value);
  }

  bool Interactive() const override { return interactive_; }
  const std::shared_ptr<api::log::Logger>& Log() const override { return log_; }

  Result<sdk::SDK*> SDK(const pkg::context::Context&) override {
    std::call_once(*sdk_once_, [this] { BuildSDK(); });
    if (sdk_error_) return sdk_error_;
    return sdk_.get();
  }

  Error Shutdown(const pkg::context::Context& ctx) override {
    if (!sdk_) return nullptr;
    return sdk_->Shutdown(ctx);
  }
  pkg::ioutil2::Writer& Stderr() override { return *env_.Stderr; }
  pkg::ioutil2::Reader& Stdin() override { return *env_.Stdin; }
  pkg::ioutil2::Writer& Stdout() override { return *env_.Stdout; }
  std::string TraceID() const override { return trace_id_; }
  std::string TraceLogPath() const override { return params_->TraceLogPath; }
  std::string UpdateSource() const override { return update_source_; }
  bool UserDisabledUpdate() const override { return params_->UserDisabledUpdate; }
  std::string UserSetProfile() const override { return flag_profile_; }

  std::shared_ptr<Deps> WithProfile(const std::string& profile) override {
    auto copy = std::make_shared<DepsImpl>(*this);
    copy->flag_profile_ = profile;
    copy->InitConfig();
    copy->sdk_once_ = std::make_shared<std::once_flag>();
    copy->sdk_ = nullptr;
    copy->sdk_error_ = nullptr;
    copy->folder_ = std::make_shared<FolderIDOnce>();
    return copy;
  }

  const std::vector<std::string>& Args() const override { return env_.Args; }

  void ForgetGlobalFlag(const std::string& name) override {
    pkg::cmdline::FlagSet* set = params_->Flags.flags();
    pkg::cmdline::Flag* flag = set ? set->Lookup(name) : nullptr;
    if (!flag || !flag->changed) return;
    (void)flag->value->Set(flag->def_value);
    flag->changed = false;
    InitConfig();
    sdk_once_ = std::make_shared<std::once_flag>();
    sdk_ = nullptr;
    sdk_error_ = nullptr;
    folder_ = std::make_shared<FolderIDOnce>();
  }

 private:
  // The profile of the run: the stored profile with the edition's defaults,
  // overridden by the environment and the global flags given, validated. The
  // active name is kept whatever the outcome.
  std::vector<config::Option> ConfigLoaderOptions() const {
    return {
        config::Profile(flag_profile_),
        config::Flags(params_->Flags),
        config::Logger(log_),
        config::File(params_->ConfigPath),
        config::UseEnv(params_->UseEnv),
        config::Open(params_->ConfigOpen),
    };
  }

  void InitConfig() {
    config::LoadResult loaded = config::Load(ConfigLoaderOptions());
    active_profile_ = loaded.profile;
    config_ = std::move(loaded.config);
    config_error_ = loaded.error;
  }

  // The run's folder id: a name given on the command line beats any id; a
  // name from the profile is used only when no id is set. A name is looked up
  // with one folder List in the profile's cloud. With neither, the instance
  // metadata service may know the folder of the machine the run is on.
  // The profile's error, or the error of the folder lookup its first
  // reading makes; only the call that ran the lookup sees the latter.
  Error Settle(const pkg::context::Context& ctx) {
    if (config_error_) return config_error_;
    Error err;
    std::call_once(folder_->once, [&] {
      auto id = ResolveFolderID(ctx);
      if (id.ok()) {
        folder_->id = *id;
      } else {
        err = id.error();
      }
    });
    return err;
  }

  Result<std::string> ResolveFolderID(const pkg::context::Context& ctx) {
    config::Config given;
    ORU_RETURN_IF_ERROR(params_->Flags.Apply(given));
    // Given empty, the name still clears the id, as "--folder-id=" does.
    std::string folder_id = params_->Flags.Given("folder-name") ? "" : config_.FolderID;
    if (!folder_id.empty()) return folder_id;
    if (config_.FolderName.empty()) return FolderIDFromMetadata(ctx);
    ORU_ASSIGN_OR_RETURN(sdk::SDK * s, SDK(ctx));
    std::string id;
    auto resolver = sdk::sdkresolvers::FolderResolver(
        config_.FolderName, {sdk::sdkresolvers::CloudID(config_.CloudID), sdk::sdkresolvers::Out(&id)});
    ORU_RETURN_IF_ERROR(s->Resolve(ctx, {resolver.get()}));
    return id;
  }

  // A failure is only a warning: the run goes on without a folder id.
  std::string FolderIDFromMetadata(const pkg::context::Context& ctx) {
    log_->Debug("folder-id is not specified. Try getting it in the metadata service");
    auto id = FolderID(ctx);
    if (id.ok()) return *id;
    // The warning is followed by an empty line.
    (void)pkg::ioutil2::Warn(
        *env_.Stderr,
        fmt::format("There is no folder-id provided in config or flags, and failed to get it from Instance Metadata "
                    "Service.\n"
                    "    Fail details: {}\n"
                    "    Command will be executed, like there is no folder-id provided. If it's required, provide it "
                    "by '--folder-id' in flag, or in config by 'oru config set folder-id'\n",
                    fendral::errors::TextOf(id.error())));
    return "";
  }

  Result<std::string> FolderID(const pkg::context::Context& ctx) {
    return mdserver::FolderIDRequest(ctx, *checker_, *log_, mdserver::kMetadataServiceAddress,
                                     pkg::clock::RealClock::Instance());
  }

  // Builds the SDK from the profile; the error is kept for SDK(). It is built
  // on first use: the build makes no call, so a run that needs no service
  // (help, version, config) does not pay for starting the gRPC runtime.
  void BuildSDK() {
    auto built = MakeSDK();
    if (built.ok()) {
      sdk_ = *built;
      sdk_error_ = nullptr;
    } else {
      sdk_ = nullptr;
      sdk_error_ = built.error();
    }
  }

  Result<std::shared_ptr<sdk::SDK>> MakeSDK() {
    if (config_error_) return clierrors::WithMessage(config_error_, "Failed to get config");
    auto config_path = ConfigLoader().ConfigPath();
    if (!config_path.ok()) return clierrors::WithMessage(config_path.error(), "Failed to load config path");
    config::CredentialsDeps cdeps;
    // Only federated credentials use the token cache: a profile name that
    // cannot make its path fails them alone.
    auto store_path = config::GetCredentialsFilePath(*config_path, ActiveProfileName());
    if (store_path.ok()) {
      cdeps.CredentialsFilePath = *store_path;
    } else {
      cdeps.CredentialsFilePathError = store_path.error();
    }
    cdeps.Interactive = interactive_ && !config_.FedAuthBrowserSkip;
    cdeps.Logger = log_;
    cdeps.Stdin = env_.Stdin.get();
    cdeps.Stdout = env_.Stdout.get();
    cdeps.Stderr = env_.Stderr.get();
    auto choice = config_.Credentials(log_, cdeps);
    if (!choice.ok()) return clierrors::WithMessage(choice.error(), "Failed to get credentials");
    auto creds = SDKCredentials(*choice, log_);
    if (!creds.ok()) return clierrors::WithMessage(creds.error(), "Failed to get credentials");
    auto ctx = pkg::context::Context::Background();
    ORU_ASSIGN_OR_RETURN(auto built, Build(ctx, *creds));
    if (config_.ImpersonateServiceAccountID.empty()) return built;
    auto token = built->CreateIAMTokenForServiceAccount(ctx, config_.ImpersonateServiceAccountID);
    if (!token.ok()) return clierrors::WithMessage(token.error(), "Failed to get iam-token for service account");
    return Build(ctx, sdk::NewIAMTokenCredentials(token->iam_token, "the IAM token service"));
  }

  Result<std::shared_ptr<sdk::SDK>> Build(const pkg::context::Context& ctx, std::shared_ptr<sdk::Credentials> creds) {
    DepsDetails details = Details();
    sdk::Config conf;
    conf.Credentials = std::move(creds);
    conf.DialContextTimeout = details.DialContextTimeout;
    if (!details.Plaintext) conf.TLSConfig = sdk::TLSConfig{.InsecureSkipVerify = details.InsecureSkipVerify};
    conf.Endpoint = config_.Endpoint;
    conf.Plaintext = details.Plaintext;
    return sdk::SDK::Build(ctx, conf, SDKDialOptions(log_, details.EnableRequestID, details.GRPCMaxRetryCount));
  }

  std::shared_ptr<GlobalParams> params_;
  RunEnvironment env_;
  std::shared_ptr<api::log::Logger> log_;
  std::shared_ptr<MetadataChecker> checker_;
  std::string trace_id_;
  std::string flag_profile_;
  std::string active_profile_;
  std::string update_source_;
  bool interactive_ = false;
  config::Config config_;
  Error config_error_;
  std::shared_ptr<std::once_flag> sdk_once_ = std::make_shared<std::once_flag>();
  std::shared_ptr<sdk::SDK> sdk_;
  Error sdk_error_;
  // Resolved once per Deps; empty after a failed resolution.
  struct FolderIDOnce {
    std::once_flag once;
    std::string id;
  };
  std::shared_ptr<FolderIDOnce> folder_ = std::make_shared<FolderIDOnce>();
};

}  // namespace

namespace {
constexpr char kShadowsGlobal[] = "oru-shadows-global-flag";
}  // namespace

void ShadowGlobalFlag(pkg::cmdline::FlagSet& flags, const std::string& name) {
  if (pkg::cmdline::Flag* flag = flags.Lookup(name)) flag->annotations[kShadowsGlobal] = {"true"};
}

bool ShadowsGlobalFlag(const pkg::cmdline::Flag& flag) { return flag.annotations.count(kShadowsGlobal) > 0; }

Result<std::string> TokenStorePath(const Deps& deps) {
  ORU_ASSIGN_OR_RETURN(std::string path, deps.ConfigLoader().ConfigPath());
  return config::GetCredentialsFilePath(path, deps.ActiveProfileName());
}

std::shared_ptr<Deps> NewDeps(const std::shared_ptr<GlobalParams>& params, const RunEnvironment& env,
                              std::shared_ptr<api::log::Logger> log, std::shared_ptr<MetadataChecker> checker,
                              const std::string& trace_id) {
  return std::make_shared<DepsImpl>(params, env, std::move(log), std::move(checker), trace_id);
}

}  // namespace cli::framework
