#include "cli/pkg/public/serverless/network/network.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/functions/v1/network_service.oru.pb.h"

namespace cli::public_::serverless::network {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace rc = resourcecmd;
using fendral::errors::Result;

// Whether a global flag (bound on the root, not in a command's own set)
// stands on this run's command line.
bool GlobalFlagGiven(const framework::Deps& deps, const std::string& name) {
  for (const auto& arg : deps.Args()) {
    if (arg == "--") return false;
    if (arg == "--" + name || arg.rfind("--" + name + "=", 0) == 0) return true;
  }
  return false;
}

const rc::Kind& NetworkKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &NetworkDescription(),
      .service = "zarvok.cloud.serverless.functions.v1.NetworkService",
      .id_field = "network_id",
      .resource = "zarvok.cloud.serverless.functions.v1.UsedNetwork",
  };
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<fn::UsedNetwork>({
      {"NETWORK ID", [](const fn::UsedNetwork& n) { return n.network_id(); }},
      {"FOLDER ID", [](const fn::UsedNetwork& n) { return n.folder_id(); }},
      {"CLOUD ID", [](const fn::UsedNetwork& n) { return n.cloud_id(); }},
      {"CONNECTIONS", [](const fn::UsedNetwork& n) { return std::to_string(n.connections_count()); }},
      {"STATUS", [](const fn::UsedNetwork& n) { return n.status(); }},
  });
  using Resource = fn::ListConnectedResourcesResponse::ConnectedResource;
  encoder::MustRegisterTableEncoder<Resource>({
      {"NETWORK ID", [](const Resource& r) { return r.network_id(); }},
      {"RESOURCE ID", [](const Resource& r) { return r.resource_id(); }},
      {"RESOURCE Type", [](const Resource& r) { return r.resource_type(); }},
      {"SUBRESOURCE ID", [](const Resource& r) { return r.subresource_id(); }},
      {"SUBRESOURCE TYPE", [](const Resource& r) { return r.subresource_type(); }},
      {"RES FOLDER ID", [](const Resource& r) { return r.resource_folder_id(); }},
      {"RES CLOUD ID", [](const Resource& r) { return r.resource_cloud_id(); }},
  });
}

class ListUsed : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    limit_.BindFlags(fs);
  }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    fn::ListUsedNetworksRequest request;
    if (!config.FolderID.empty() && !GlobalFlagGiven(deps, "cloud-id")) {
      request.set_folder_id(config.FolderID);
    } else if (config.CloudID.empty()) {
      return framework::clierrors::New("at least one of cloud ID or folder ID should be set");
    } else {
      request.set_cloud_id(config.CloudID);
    }
    request.set_page_size(limit_.Limit);
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->Serverless().Functions().Network().ListUsed(ctx, request));
    return encoder::Value::List(std::vector<fn::UsedNetwork>(reply.networks().begin(), reply.networks().end()));
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.NetworkService.ListUsed",
             .request_fields = {"folder_id", "cloud_id", "page_size"},
             .reply_fields = {"networks"},
             .listed = "networks"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  listcmd::LimitFlag limit_;
};

class ListConnections : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    network_ = NetworkDescription().BindFlag(flags);
    limit_.BindFlags(fs);
  }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    int given = 0;
    given += fs_->Changed("network-id") + fs_->Changed("network-name");
    given += GlobalFlagGiven(deps, "folder-id") + GlobalFlagGiven(deps, "cloud-id");
    if (given > 1 || (given == 0 && config.FolderID.empty() && config.CloudID.empty())) {
      return framework::clierrors::New(
          "either one of the following flags should be set: '--network-id', '--network-name', '--folder-id' or "
          "'--cloud-id'");
    }
    fn::ListConnectedResourcesRequest request;
    if (fs_->Changed("network-id") || fs_->Changed("network-name")) {
      ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, network_->Resolver(config)));
      request.set_network_id(network_->ID());
    } else if (!config.FolderID.empty() && !GlobalFlagGiven(deps, "cloud-id")) {
      request.set_folder_id(config.FolderID);
    } else {
      request.set_cloud_id(config.CloudID);
    }
    request.set_page_size(limit_.Limit);
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->Serverless().Functions().Network().ListConnectedResources(ctx, request));
    using Resource = fn::ListConnectedResourcesResponse::ConnectedResource;
    return encoder::Value::List(std::vector<Resource>(reply.resources().begin(), reply.resources().end()));
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.NetworkService.ListConnectedResources",
             .request_fields = {"network_id", "folder_id", "cloud_id", "page_size"},
             .reply_fields = {"resources"},
             .listed = "resources"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> network_;
  listcmd::LimitFlag limit_;
};

// The cleanup time the service reports; nothing is awaited.
class TriggerCleanup : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { object_.BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, object_.Resolver(config, args)));
    fn::TriggerUsedNetworkCleanupRequest request;
    request.set_network_id(object_.ID());
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->Serverless().Functions().Network().TriggerUsedCleanup(ctx, request));
    return encoder::Value::Of(reply);
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.NetworkService.TriggerUsedCleanup",
             .request_fields = {"network_id"}}};
  }

 private:
  rc::pieces::ObjectArg object_{NetworkKind()};
};

}  // namespace

const resolver::Description& NetworkDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "network", "Network name.", "Network id.", sdk::sdkresolvers::NetworkResolver,
          resolver::SlsNetworkArgResolver));
  return *kDesc;
}

framework::Command Command() {
  RegisterTables();
  const rc::UseWords words = rc::NameOrID("NETWORK");
  return framework::Command{
      .use = "network",
      .aliases = {"networks"},
      .short_help = "Manage networks used in serverless resources",
      .sub_commands =
          {
              framework::Command{
                  .use = "get-used " + words.many + " [Flags...] [Global Flags...]",
                  .aliases = {"get"},
                  .short_help = "Show information about the specified network used in serverless resources",
                  .bind_runner = rc::Get(NetworkKind(), "GetUsed"),
              },
              framework::Command{
                  .use = "list-used [Flags...] [Global Flags...]",
                  .aliases = {"list"},
                  .short_help = "List networks used in serverless resources in specified scope",
                  .args = pkg::cmdline::MaximumNArgs(0),
                  .bind_runner = std::make_shared<ListUsed>(),
              },
              framework::Command{
                  .use = "list-connections [Flags...] [Global Flags...]",
                  .aliases = {"connections"},
                  .short_help = "List serverless resources connected to any network from specified scope (network, "
                                "folder or cloud)",
                  .args = pkg::cmdline::MaximumNArgs(0),
                  .bind_runner = std::make_shared<ListConnections>(),
              },
              framework::Command{
                  .use = "trigger-used-cleanup " + words.one + " [Flags...] [Global Flags...]",
                  .aliases = {"trigger-cleanup", "cleanup"},
                  .short_help = "Force obsolete used network to start cleanup process as soon as possible",
                  .bind_runner = std::make_shared<TriggerCleanup>(),
              },
          },
  };
}

}  // namespace cli::public_::serverless::network
