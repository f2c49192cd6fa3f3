// The group-mapping subgroup of organization-manager federation: whether a
// federation maps its external groups to the organization's groups, and the
// pairs of that mapping. Every command names the federation.
#include <mutex>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/organizationmanager/group_base.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/command.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

namespace om = ::zarvok::cloud::organizationmanager::v1;
using fendral::errors::Result;
using framework::Args;
using framework::Command;
using framework::Context;
using framework::Deps;
using pkg::cmdline::FlagSet;

void RegisterGroupMappingTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    encoder::MustRegisterTableEncoder<om::GroupMapping>({
        {"ENABLED", [](const om::GroupMapping& m) { return m.enabled(); }},
    });
    encoder::MustRegisterTableEncoder<om::GroupMappingItem>({
        {"INTERNAL GROUP ID", [](const om::GroupMappingItem& i) { return i.internal_group_id(); }},
        {"EXTERNAL GROUP ID", [](const om::GroupMappingItem& i) { return i.external_group_id(); }},
    });
  });
}

std::shared_ptr<resolver::Arg> BindFederationArg(FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  return FederationDescription().BindArg(flags);
}

om::GroupMappingServiceClient Client(const OrganizationRun& run) {
  return run.sdk->ServiceClient<om::GroupMappingServiceClient>();
}

// A command on the mapping of one federation: --organization-id, then the
// federation's --id and --name; the federation is resolved in the
// organization before any call.
class FederationMappingCmd : public framework::BindRunner {
 protected:
  void BindFederation(FlagSet& fs) {
    organization_.BindFlags(fs);
    federation_ = BindFederationArg(fs);
  }
  Result<OrganizationRun> ResolveFederation(const Context& ctx, Deps& deps, const Args& args) {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(federation_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    return run;
  }
  const std::string& FederationID() const { return federation_->ID(); }

 private:
  cmdcommon::OrganizationCmd organization_;
  std::shared_ptr<resolver::Arg> federation_;
};

class GroupMappingGet : public framework::BindRunner {
 public:
  void BindFlags(FlagSet& fs) override {
    federations_.FlagArg = BindFederationArg(fs);
    organization_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, federations_.Resolver(run.config, args)));
    auto client = Client(run);
    std::vector<om::GetGroupMappingResponse> mappings;
    for (const std::string& id : federations_.IDs()) {
      om::GetGroupMappingRequest request;
      request.set_federation_id(id);
      ORU_ASSIGN_OR_RETURN(om::GetGroupMappingResponse mapping, client.Get(ctx, request));
      mappings.push_back(std::move(mapping));
    }
    if (mappings.size() == 1) return encoder::Value::Of(mappings.front());
    return encoder::Value::List(mappings);
  }

 private:
  resolver::MultipleObjectsArg federations_;
  cmdcommon::OrganizationCmd organization_;
};

class GroupMappingCreate : public FederationMappingCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindFederation(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveFederation(ctx, deps, args));
    om::CreateGroupMappingRequest request;
    request.set_federation_id(FederationID());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).Create(ctx, request));
  }

 private:
  opwait::Syncer syncer_ = opwait::Syncer::For<om::GroupMapping>();
};

class GroupMappingDelete : public FederationMappingCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindFederation(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveFederation(ctx, deps, args));
    om::DeleteGroupMappingRequest request;
    request.set_federation_id(FederationID());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).Delete(ctx, request));
  }

 private:
  opwait::EmptySyncerCmd syncer_;
};

class GroupMappingUpdate : public FederationMappingCmd, public resourcecmd::Described {
 public:
  void BindFlags(FlagSet& fs) override {
    BindFederation(fs);
    mask_ = flags::MaskFlagSet(fs);
    fs.Bool(&enabled_, "enabled", "", false, "Specified whether group mapping is enabled");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    om::UpdateGroupMappingRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveFederation(ctx, deps, args));
    request.set_federation_id(FederationID());
    request.set_enabled(enabled_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = "zarvok.cloud.organizationmanager.v1.GroupMappingService.Update",
                               .request_fields = {"federation_id", "update_mask", "enabled"}};
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static flags::MaskTable MaskTable() { return {{"enabled", "enabled"}}; }

  flags::MaskFlagSet mask_;
  bool enabled_ = false;
  opwait::Syncer syncer_ = opwait::Syncer::For<om::GroupMapping>();
};

class GroupMappingItemsList : public FederationMappingCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindFederation(fs);
    list_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveFederation(ctx, deps, args));
    om::ListGroupMappingItemsRequest request;
    request.set_federation_id(FederationID());
    ORU_ASSIGN_OR_RETURN(auto items, Client(run).GroupMappingItemsIterator(ctx, request).Take(list_.Limit));
    return encoder::Value::List(items);
  }

 private:
  listcmd::Cmd list_;
};

class GroupMappingItemsUpdate : public FederationMappingCmd {
 public:
  explicit GroupMappingItemsUpdate(om::GroupMappingItemDelta::Action action) : action_(action) {}

  void BindFlags(FlagSet& fs) override {
    BindFederation(fs);
    fs.String(&external_group_id_, "external-group-id", "", "",
              "ID of the external group id that is being added or removed from mapping items.");
    fs.String(&internal_group_id_, "internal-group-id", "", "",
              "ID of the internal group id that is being added or removed from mapping items.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveFederation(ctx, deps, args));
    om::UpdateGroupMappingItemsRequest request;
    request.set_federation_id(FederationID());
    om::GroupMappingItemDelta* delta = request.add_group_mapping_item_deltas();
    delta->mutable_item()->set_external_group_id(external_group_id_);
    delta->mutable_item()->set_internal_group_id(internal_group_id_);
    delta->set_action(action_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).UpdateItems(ctx, request));
  }

 private:
  om::GroupMappingItemDelta::Action action_;
  std::string external_group_id_;
  std::string internal_group_id_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

Command groupMappingCommand() {
  RegisterGroupMappingTables();
  const std::string one = "<FEDERATION-NAME>|<FEDERATION-ID>";
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return Command{
      .use = "group-mapping",
      .aliases = {"group-mappings"},
      .short_help = "Manage group mappings for federation",
      .sub_commands =
          {
              Command{
                  .use = "get " + one + " [" + one + "...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show group mapping information about the specified federation",
                  .bind_runner = std::make_shared<GroupMappingGet>(),
              },
              Command{
                  .use = "create " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Create a group mapping for specified federation",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingCreate>(),
              },
              Command{
                  .use = "delete " + one + " [Global Flags...]",
                  .short_help = "Delete a group mapping for specified federation",
                  // A delete names exactly the one mapping it removes: a
                  // second federation is refused, never silently skipped.
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingDelete>(),
              },
              Command{
                  .use = "update " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Update a group mapping for specified federation",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingUpdate>(),
              },
              Command{
                  .use = "list-mapping-items " + one + " [Flags...] [Global Flags...]",
                  .short_help = "List group mapping items for specified federation",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingItemsList>(),
              },
              Command{
                  .use = "add-mapping-items " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Add group mapping items to the specified federation",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingItemsUpdate>(om::GroupMappingItemDelta::ADD),
              },
              Command{
                  .use = "remove-mapping-items " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Remove group mapping items from the specified federation",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<GroupMappingItemsUpdate>(om::GroupMappingItemDelta::REMOVE),
              },
          },
  };
}

}  // namespace cli::public_::organizationmanager
