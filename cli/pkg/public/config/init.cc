#include "cli/pkg/public/config/init.h"

#include <unistd.h>

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/config/credentials.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/config/profiles.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/sdk_credentials.h"
#include "cli/pkg/framework/sdk_dial_options.h"
#include "cli/pkg/interactive/interactive.h"
#include "cli/pkg/public/config/internal/initutil/initutil.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/named_file.h"
#include "pkg/protojson/utf8.h"
#include "sdk/credentials_kinds.h"
#include "sdk/gen/apiendpoint/apiendpoint.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/endpoint/api_endpoint_service.oru.pb.h"

namespace cli::public_::config {

namespace {

namespace cfg = cli::config;
using fendral::errors::Error;
using fendral::errors::Result;
using initutil::Folder;

constexpr const char* kFederationRequired =
    "Federation ID required. Pass it using --federation-id flag. See {}/cli/quickstart for details.";

class ORUInit : public framework::BindRunner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& flags) override {
    fs_ = &flags;
    const auto& params = buildtype::GetParams();
    oauth_token_url_ = params.InitOAuthTokenURL;
    endpoint_required_ = params.PublicAPIEndpoint.empty();
    docs_base_url_ = params.DocsBaseURL;
    flags.String(&endpoint_, "endpoint", "", "", "Set the Rudud API endpoint (host:port).");
    flags.String(&federation_id_, "federation-id", "", "",
                 std::string("Set the Federation ID to use for authentication.") +
                     (FederationIDRequired() ? "Required." : ""));
    flags.String(&federation_endpoint_, "federation-endpoint", "", "",
                 "Set the Federation endpoint to use for authentication.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    deps_ = &deps;
    in_ = pkg::fs::StandardInput();
    out_ = std::make_unique<pkg::ioutil2::FdWriter>(STDOUT_FILENO, pkg::ioutil2::kStdoutName);
    prompts_ = std::make_unique<interactive::Interactive>(*in_, *out_);
    ui_ = std::make_unique<initutil::UI>(*prompts_);
    cloud_id_ = GlobalFlag("cloud-id");
    folder_id_ = GlobalFlag("folder-id");
    folder_name_ = GlobalFlag("folder-name");
    ORU_RETURN_IF_ERROR(CheckFlagTexts());
    ORU_RETURN_IF_ERROR(ValidateFlags());
    loader_ = std::make_unique<cfg::Loader>(MakeLoader());
    // Every way through the questions saves the file: one that holds none to
    // rewrite is refused before the first of them.
    ORU_RETURN_IF_ERROR(loader_->CheckProfilesRewritable());
    ORU_ASSIGN_OR_RETURN(profiles_, loader_->LoadProfilesFromConfigPath());
    ORU_ASSIGN_OR_RETURN(auto probe, BuildSDK(std::make_shared<sdk::NoCredentials>(), EndpointAddress()));
    Error err = CheckEndpoints(ctx, *probe);
    (void)probe->Shutdown(ctx);
    ORU_RETURN_IF_ERROR(err);
    if (Error e = prompts_->Println("Welcome! This command will take you through the configuration process.")) {
      return framework::clierrors::WithMessage(e, "welcome print");
    }
    ORU_ASSIGN_OR_RETURN(initutil::Action action, ui_->SelectInitAction(profiles_));
    Error result = RunAction(ctx, action);
    if (sdk_) (void)sdk_->Shutdown(ctx);
    if (result) return result;
    return encoder::Value();
  }

 private:
  bool FederationIDRequired() const { return oauth_token_url_.empty(); }

  // The flag's text when the user gave it on the command line.
  std::optional<std::string> GetFlag(const std::string& name) const {
    const auto* f = fs_->Lookup(name);
    if (!f || !f->changed) return std::nullopt;
    return f->value->String();
  }

  // The global flags are read from the command line the run was given.
  std::optional<std::string> GlobalFlag(const std::string& name) const {
    pkg::cmdline::FlagSet probe("init");
    probe.skip_unknown_flags = true;
    std::string value;
    probe.String(&value, name, "", "", "");
    if (probe.Parse(deps_->Args()) || !probe.Changed(name)) return std::nullopt;
    return value;
  }

  // What the flags give goes into the profile and the requests, which hold
  // only UTF-8 text: a value that is not is refused before the first
  // question, while the profiles file is still as it was.
  Error CheckFlagTexts() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> given;
    for (const auto& flag : fs_->Ordered()) given.emplace_back(flag->name, GetFlag(flag->name));
    given.insert(given.end(), {{"cloud-id", cloud_id_}, {"folder-id", folder_id_}, {"folder-name", folder_name_}});
    for (const auto& [name, value] : given) {
      if (value && !pkg::protojson::ValidUTF8(*value)) {
        return framework::clierrors::New(pkg::cmdline::NotUTF8ValueText(name));
      }
    }
    return nullptr;
  }

  Error ValidateFlags() {
    if (auto fe = GetFlag("federation-endpoint")) return cfg::ValidateFederationEndpoint(*fe);
    auto ep = GetFlag("endpoint");
    if (endpoint_required_ && (!ep || ep->empty())) {
      return framework::clierrors::New(
          "--endpoint flag required. Get endpoint value at CLI quickstart web documentation section.");
    }
    return nullptr;
  }

  // The run's loader (its logger, and its opener, which gives again a
  // profiles file that is a stream and was read already), with the
  // --config path as its home.
  cfg::Loader MakeLoader() {
    cfg::Loader loader = deps_->ConfigLoader();
    if (auto path = GlobalFlag("config")) {
      std::string p = *path;
      cfg::HomeDir([p](const std::string&) -> Result<std::string> { return p; })(loader);
    }
    return loader;
  }

  std::string EndpointAddress() const {
    if (auto ep = GetFlag("endpoint")) return *ep;
    if (auto conf = profiles_.Conf(profiles_.Current); conf && !conf->Endpoint.empty()) return conf->Endpoint;
    return buildtype::GetParams().PublicAPIEndpoint;
  }

  Result<std::shared_ptr<sdk::SDK>> BuildSDK(std::shared_ptr<sdk::Credentials> creds, const std::string& endpoint) {
    framework::DepsDetails d = deps_->Details();
    sdk::Config conf;
    conf.Credentials = std::move(creds);
    conf.DialContextTimeout = d.DialContextTimeout;
    if (!d.Plaintext) conf.TLSConfig = sdk::TLSConfig{.InsecureSkipVerify = d.InsecureSkipVerify};
    conf.Endpoint = endpoint;
    conf.Plaintext = d.Plaintext;
    return sdk::SDK::Build(pkg::context::Context::Background(), conf,
                           framework::SDKDialOptions(deps_->Log(), d.EnableRequestID, d.GRPCMaxRetryCount));
  }

  Error CheckEndpoints(const framework::Context& ctx, sdk::SDK& s) {
    ::zarvok::cloud::endpoint::ListApiEndpointsRequest request;
    auto list = s.ApiEndpoint().ApiEndpoint().List(ctx, request);
    if (!list.ok()) return framework::clierrors::WithMessage(list.error(), "Failed to get the list of endpoints");
    std::map<std::string, std::string> endpoints;
    for (const auto& e : list->endpoints()) endpoints[e.id()] = e.address();
    for (const char* id : {"iam", "resource-manager"}) {
      if (!endpoints.count(id)) return framework::clierrors::Newf("Required endpoint '{}' not present in endpoints list.", id);
      if (Error err = s.CheckEndpointConnection(ctx, id)) {
        return framework::clierrors::WithMessagef(err, "Required endpoint '{}' is unavailable.", id);
      }
    }
    return nullptr;
  }

  // Writes the profile being set up, made current, into the profiles file
  // as it is at the write: the prompts may take long, and what other runs
  // changed in the meantime stays.
  Error Save() {
    return loader_->UpdateProfiles([&](cfg::Profiles& now) {
      now.Current = profiles_.Current;
      now.All[profiles_.Current] = profiles_.All[profiles_.Current];
      return Error();
    });
  }

  Error RunAction(const framework::Context& ctx, initutil::Action action) {
    if (action.Type == initutil::ActionType::kCreate && action.ProfileName.empty()) {
      if (FederationIDRequired() && federation_id_.empty()) {
        return framework::clierrors::Newf(kFederationRequired, docs_base_url_);
      }
      ORU_ASSIGN_OR_RETURN(action.ProfileName, ui_->InputProfileName());
      if (profiles_.Contains(action.ProfileName)) {
        return framework::clierrors::Newf("Unable to create profile '{}', it already exists.", action.ProfileName);
      }
    }
    if (action.Type == initutil::ActionType::kCreate) profiles_.Create(action.ProfileName);
    return InitProfile(ctx, action.ProfileName);
  }

  Error InitProfile(const framework::Context& ctx, const std::string& name) {
    ORU_RETURN_IF_ERROR(cfg::ValidateProfileName(name));
    profiles_.Current = name;
    auto old = profiles_.Conf(name);
    if (old && old->ServiceAccountKey) {
      return framework::clierrors::Newf(
          "Profile '{}' has 'service-account-key' property.\nInteractive initialization is not supported for service "
          "account key authentication.\nPlease set required config properties manually via 'oru config set'.\nRead "
          "'oru config --help' for details of non-interactive profile initialization.",
          name);
    }
    std::string old_token = old ? old->Token : "";
    auto conf = profiles_.Create(name);
    if (Error err = Save()) return framework::clierrors::WithMessage(err, "save created profile");
    if (auto fe = GetFlag("federation-endpoint")) conf->FederationEndpoint = *fe;
    if (auto ep = GetFlag("endpoint")) conf->Endpoint = *ep;
    if (!federation_id_.empty()) {
      conf->FederationID = federation_id_;
    } else if (FederationIDRequired()) {
      return framework::clierrors::Newf(kFederationRequired, docs_base_url_);
    } else {
      ORU_ASSIGN_OR_RETURN(conf->Token, ui_->InputToken(oauth_token_url_, old_token));
    }
    ORU_RETURN_IF_ERROR(Save());

    ORU_ASSIGN_OR_RETURN(std::string config_path, loader_->ConfigPath());
    ORU_ASSIGN_OR_RETURN(std::string token_path, cfg::GetCredentialsFilePath(config_path, name));
    cfg::CredentialsDeps cdeps;
    cdeps.CredentialsFilePath = token_path;
    cdeps.Interactive = true;
    cdeps.Logger = deps_->Log();
    cdeps.Stdin = &deps_->Stdin();
    cdeps.Stdout = &deps_->Stdout();
    cdeps.Stderr = &deps_->Stderr();
    cfg::Config effective = *conf;
    cfg::PopulateDefaultValues(effective);
    ORU_ASSIGN_OR_RETURN(cfg::CredentialsChoice choice, effective.Credentials(deps_->Log(), cdeps));
    ORU_ASSIGN_OR_RETURN(auto creds, framework::SDKCredentials(choice, deps_->Log()));
    ORU_ASSIGN_OR_RETURN(sdk_, BuildSDK(creds, EndpointAddress()));

    auto folder = ResolveCloudAndFolder(ctx);
    if (!folder.ok()) {
      if (fendral::errors::Is(folder.error(), initutil::ErrCloudNotAvailable())) return nullptr;
      return folder.error();
    }
    conf->CloudID = folder->cloud_id();
    conf->FolderID = folder->id();
    ORU_RETURN_IF_ERROR(Save());
    ORU_RETURN_IF_ERROR(SelectZoneIfUserWantsTo(ctx, *conf));
    return Save();
  }

  Result<Folder> ResolveCloudAndFolder(const framework::Context& ctx) {
    if (folder_id_) {
      ORU_ASSIGN_OR_RETURN(Folder folder, initutil::GetFolder(ctx, *sdk_, *folder_id_));
      if (cloud_id_ && *cloud_id_ != folder.cloud_id()) {
        return framework::clierrors::Newf("Rudud '{}' doesn't have folder '{}'", *cloud_id_, *folder_id_);
      }
      return folder;
    }
    std::string cloud_id;
    if (cloud_id_) {
      cloud_id = *cloud_id_;
    } else {
      ORU_ASSIGN_OR_RETURN(auto clouds, initutil::ListClouds(ctx, *sdk_));
      ORU_ASSIGN_OR_RETURN(auto cloud, ui_->SelectAndAcknowledgeCloud(clouds));
      cloud_id = cloud.id();
    }
    if (folder_name_) return GetFolderByName(ctx, cloud_id, *folder_name_);
    return SelectFolder(ctx, cloud_id);
  }

  // The folder of that name in the cloud, through the folder name resolver.
  Result<Folder> GetFolderByName(const framework::Context& ctx, const std::string& cloud_id, const std::string& name) {
    std::string id;
    auto resolver = sdk::sdkresolvers::FolderResolver(name, {sdk::sdkresolvers::CloudID(cloud_id),
                                                             sdk::sdkresolvers::Out(&id)});
    ORU_RETURN_IF_ERROR(sdk_->Resolve(ctx, {resolver.get()}));
    return initutil::GetFolder(ctx, *sdk_, id);
  }

  Result<Folder> SelectFolder(const framework::Context& ctx, const std::string& cloud_id) {
    Result<Folder> chosen = fendral::errors::Plain("");
    auto folders = initutil::ListFolders(ctx, *sdk_, cloud_id);
    if (!folders.ok() && fendral::errors::Is(folders.error(), initutil::ErrPermissionDeniedFolderList())) {
      auto id = ui_->QueryFolderID();
      if (id.ok()) {
        chosen = initutil::GetFolder(ctx, *sdk_, *id);
        if (!chosen.ok()) return chosen.error();
      } else {
        chosen = id.error();
      }
    } else if (!folders.ok()) {
      return folders.error();
    } else {
      chosen = ui_->SelectFolder(*folders);
    }
    if (!chosen.ok()) {
      bool none = fendral::errors::Is(chosen.error(), initutil::ErrNoFolder());
      if (!none && !fendral::errors::Is(chosen.error(), initutil::ErrCreateFolder())) return chosen.error();
      if (none) (void)prompts_->Println("You have no available folders. You will be guided through creating one.");
      ORU_ASSIGN_OR_RETURN(std::string name, prompts_->InputString("Please enter a folder name: "));
      chosen = initutil::CreateFolder(ctx, *sdk_, cloud_id, name);
      if (!chosen.ok()) return chosen.error();
    }
    ui_->AcknowledgeFolder(*chosen);
    return chosen;
  }

  Error SelectZoneIfUserWantsTo(const framework::Context& ctx, cfg::Config& conf) {
    ORU_ASSIGN_OR_RETURN(bool yes, prompts_->InputYesOrNo("Do you want to configure a default Compute zone? ",
                                                          interactive::Default::kYes));
    if (!yes) return nullptr;
    ORU_ASSIGN_OR_RETURN(auto zones, initutil::ListZones(ctx, *sdk_));
    ORU_ASSIGN_OR_RETURN(auto zone, ui_->SelectZone(zones));
    if (!zone) return nullptr;
    conf.ComputeDefaultZone = zone->id();
    (void)prompts_->Print(fmt::format("Your profile default Compute zone has been set to '{}'.\n", zone->id()));
    return nullptr;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  framework::Deps* deps_ = nullptr;
  std::string oauth_token_url_;
  bool endpoint_required_ = false;
  std::string docs_base_url_;
  std::string endpoint_;
  std::string federation_id_;
  std::string federation_endpoint_;
  // The global flags that steer the cloud and folder choice, when given.
  std::optional<std::string> cloud_id_;
  std::optional<std::string> folder_id_;
  std::optional<std::string> folder_name_;
  std::shared_ptr<pkg::ioutil2::Reader> in_;
  std::unique_ptr<pkg::ioutil2::Writer> out_;
  std::unique_ptr<interactive::Interactive> prompts_;
  std::unique_ptr<initutil::UI> ui_;
  std::unique_ptr<cfg::Loader> loader_;
  cfg::Profiles profiles_;
  std::shared_ptr<sdk::SDK> sdk_;
};

}  // namespace

framework::Command InitCommand() {
  return framework::Command{
      .use = "init",
      .short_help = "CLI initialization",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<ORUInit>(),
  };
}

}  // namespace cli::public_::config
