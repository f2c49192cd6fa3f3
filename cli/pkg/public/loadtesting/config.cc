// test-config create: a stored test configuration from a YAML file or
// string, sent as it is.
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/loadtesting/commands.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/loadtesting/api/v1/config_service.oru.pb.h"

namespace cli::public_::loadtesting {

namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
namespace rc = resourcecmd;
using fendral::errors::Result;

class ConfigCreate : public framework::BindRunner, public rc::Described {
 public:
  ConfigCreate() : syncer_(opwait::Syncer::Named("zarvok.cloud.loadtesting.api.v1.config.Config")) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&config_file_, "from-yaml-file", "", "", "A path to file with yaml config.");
    fs.String(&yaml_string_, "yaml-string", "", "", "String with serialized yaml config.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(std::string yaml, parseConfig());
    lt::CreateConfigRequest request;
    request.set_folder_id(config.FolderID);
    request.set_yaml_string(yaml);
    return syncer_.Sync(ctx, deps).Wait(sdk->Loadtesting().Config().Create(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.loadtesting.api.v1.ConfigService.Create",
             .request_fields = {"folder_id", "yaml_string"}}};
  }

 private:
  // The file's bytes as they are, or the string.
  Result<std::string> parseConfig() const {
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"from-yaml-file", "yaml-string"}));
    if (fs_->Changed("from-yaml-file")) {
      return metadata::LoadFlagFileText(
          {.flag = "from-yaml-file",
           .path = config_file_,
           .fills = lt::CreateConfigRequest::descriptor()->FindFieldByName("yaml_string")},
          pkg::fs::InputKind::kData);
    }
    return yaml_string_;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string config_file_;
  std::string yaml_string_;
  opwait::Syncer syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewConfigCreate() { return std::make_shared<ConfigCreate>(); }

}  // namespace cli::public_::loadtesting
