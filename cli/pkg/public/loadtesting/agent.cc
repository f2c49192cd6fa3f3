// agent create: a load-testing agent on a virtual machine made from the
// instance flags.
#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/loadtesting/commands.h"
#include "cli/pkg/public/loadtesting/internal/instance_spec.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/loadtesting/api/v1/agent_service.oru.pb.h"

namespace cli::public_::loadtesting {

namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
namespace rc = resourcecmd;
using fendral::errors::Result;

const resolver::Description& AgentServiceAccountDescription() {
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "Service account ID, which token can be obtained inside VM from metadata service.",
      "Service account name, which token can be obtained inside VM from metadata service.");
  return *kDesc;
}

class AgentCreate : public framework::BindRunner, public rc::Described {
 public:
  AgentCreate() : syncer_(opwait::Syncer::Named("zarvok.cloud.loadtesting.api.v1.agent.Agent")) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "A name of the load testing agent.");
    fs.String(&description_, "description", "", "", "A description of the load testing agent.");
    fs.String(&agent_version_, "agent-version", "", "", "A version of load testing agent to deploy.");
    flags::CommandLineFlags flags(fs);
    service_account_ = AgentServiceAccountDescription().BindFlag(flags);
    instance_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_ASSIGN_OR_RETURN(internal::ParsedInstance parsed, instance_.Parse(config.FolderID));
    const std::string zone = config.ZoneWithFallbacks(parsed.instance->zone_id(), deps.Log().get());
    if (zone.empty()) return framework::clierrors::New("flag 'zone' is required");
    parsed.instance->set_zone_id(zone);

    // A name alone is looked up in the profile's folder, after the
    // instance's lookups; neither flag is refused, both are refused by the
    // pair's resolver, and both before the instance's lookups. A flag given
    // empty is passed on as the empty id, for the service to judge.
    const std::string id_flag = AgentServiceAccountDescription().Args.Full.ID;
    const std::string name_flag = AgentServiceAccountDescription().Args.Full.Name;
    if (!fs_->Changed(id_flag) && !fs_->Changed(name_flag)) return flags::FlagMustBeChangedError(id_flag);
    std::vector<resolver::ResolverPtr> account;
    account.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(resolver::Refusals(account));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, parsed.resolvers));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, account));
    parsed.instance->set_service_account_id(service_account_->ID());

    lt::CreateAgentRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    request.set_description(description_);
    request.set_agent_version(agent_version_);
    request.set_allocated_compute_instance_params(parsed.instance.release());
    return syncer_.Sync(ctx, deps).Wait(sdk->Loadtesting().Agent().Create(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {
        {.method = "zarvok.cloud.loadtesting.api.v1.AgentService.Create",
         .request_fields = {"folder_id", "name", "description", "agent_version", "compute_instance_params.labels",
                            "compute_instance_params.zone_id", "compute_instance_params.resources_spec.memory",
                            "compute_instance_params.resources_spec.cores",
                            "compute_instance_params.resources_spec.core_fraction",
                            "compute_instance_params.resources_spec.gpus", "compute_instance_params.metadata",
                            "compute_instance_params.boot_disk_spec", "compute_instance_params.network_interface_specs",
                            "compute_instance_params.service_account_id"},
         .fills = {{"description", "description"},
                   {"agent-version", "agent_version"},
                   {"labels", "compute_instance_params.labels"},
                   {"zone", "compute_instance_params.zone_id"},
                   {"metadata", "compute_instance_params.metadata"}}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  std::string description_;
  std::string agent_version_;
  std::shared_ptr<resolver::Flag> service_account_;
  internal::ComputeInstanceSpec instance_;
  opwait::Syncer syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewAgentCreate() { return std::make_shared<AgentCreate>(); }

}  // namespace cli::public_::loadtesting
