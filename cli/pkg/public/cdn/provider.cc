// The `provider` subgroup of `cdn`: the CDN provider of the profile's folder.
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/cdn/cdn.h"
#include "zarvok/cloud/cdn/v1/provider_service.oru.pb.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::cdn::v1::ProviderServiceClient;
namespace rc = resourcecmd;

constexpr const char* kService = "zarvok.cloud.cdn.v1.ProviderService";

// The reply itself, its providers cut to --limit.
class ProviderListActivated : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ::zarvok::cloud::cdn::v1::ListActivatedProvidersRequest req;
    req.set_folder_id(run.config.FolderID);
    ORU_ASSIGN_OR_RETURN(auto reply, run.sdk->CDN().Provider().ListActivated(ctx, req));
    KeepFirst(reply.mutable_providers(), limit_.Limit);
    return encoder::Value::Of(reply);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".ListActivated",
             .request_fields = {"folder_id"},
             .reply_fields = {"providers"}}};
  }

 private:
  listcmd::LimitFlag limit_;
};

class ProviderActivate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&type_, "type", "", "", "Provider type.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    auto waiter = syncer_.Sync(ctx, deps);
    ::zarvok::cloud::cdn::v1::ActivateProviderRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_provider_type(type_);
    return waiter.Wait(run.sdk->CDN().Provider().Activate(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".Activate", .request_fields = {"folder_id", "provider_type"}}};
  }

 private:
  std::string type_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

Command ProviderCommand() {
  return Command{
      .use = "provider",
      .short_help = "Manage CDN providers",
      .sub_commands =
          {
              Command{
                  .use = "list-activated [Global Flags...]",
                  .short_help = "List activated CDN providers",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ProviderListActivated>(),
              },
              Command{
                  .use = "activate [Flags...] [Global Flags...]",
                  .short_help = "Activate CDN provider",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ProviderActivate>(),
              },
          },
  };
}

}  // namespace cli::public_::cdn
