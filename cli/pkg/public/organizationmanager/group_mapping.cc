// The group-mapping subgroup of organization-manager federation: whether a
// federation maps its external groups to the organization's groups, and the
// pairs of that mapping. Every command names the federation.
#include <mutex>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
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
namespace rc = resourcecmd;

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

constexpr char kService[] = "zarvok.cloud.organizationmanager.v1.GroupMappingService";

// A federation's mapping, named by the federation. Its commands take
// --organization-id before the federation's --id and --name.
const rc::Kind& GroupMappingKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &FederationDescription(),
      .service = kService,
      .id_field = "federation_id",
      .resource = "zarvok.cloud.organizationmanager.v1.GroupMapping",
      .organization = rc::OrganizationAt::kBeforeObject,
  };
  return *kKind;
}

// add-mapping-items and remove-mapping-items: one item delta built from the
// two group flags and the command's action.
class GroupMappingItemsUpdate : public framework::BindRunner, public rc::Described {
 public:
  explicit GroupMappingItemsUpdate(om::GroupMappingItemDelta::Action action) : action_(action) {}

  void BindFlags(FlagSet& fs) override {
    organization_.BindFlags(fs);
    flags::CommandLineFlags flags(fs);
    federation_ = FederationDescription().BindArg(flags);
    fs.String(&external_group_id_, "external-group-id", "", "",
              "ID of the external group id that is being added or removed from mapping items.");
    fs.String(&internal_group_id_, "internal-group-id", "", "",
              "ID of the internal group id that is being added or removed from mapping items.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(federation_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    om::UpdateGroupMappingItemsRequest request;
    request.set_federation_id(federation_->ID());
    om::GroupMappingItemDelta* delta = request.add_group_mapping_item_deltas();
    delta->mutable_item()->set_external_group_id(external_group_id_);
    delta->mutable_item()->set_internal_group_id(internal_group_id_);
    delta->set_action(action_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ServiceClient<om::GroupMappingServiceClient>().UpdateItems(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".UpdateItems",
             .request_fields = {"federation_id", "group_mapping_item_deltas"}}};
  }

 private:
  om::GroupMappingItemDelta::Action action_;
  cmdcommon::OrganizationCmd organization_;
  std::shared_ptr<resolver::Arg> federation_;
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
                  .bind_runner = rc::Get(rc::At(GroupMappingKind(), rc::OrganizationAt::kAfterObject)),
              },
              Command{
                  .use = "create " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Create a group mapping for specified federation",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(GroupMappingKind(),
                                           {.method = "Create",
                                            .response = "zarvok.cloud.organizationmanager.v1.GroupMapping"}),
              },
              Command{
                  .use = "delete " + one + " [Global Flags...]",
                  .short_help = "Delete a group mapping for specified federation",
                  // A delete names exactly the one mapping it removes: a
                  // second federation is refused, never silently skipped.
                  .args = at_most_one(),
                  .bind_runner = rc::Action(GroupMappingKind(), {.method = "Delete"}),
              },
              Command{
                  .use = "update " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Update a group mapping for specified federation",
                  .args = at_most_one(),
                  .bind_runner = rc::Update(GroupMappingKind(),
                                           {.fields = {{.flag = "enabled",
                                                        .type = rc::FieldType::kBool,
                                                        .usage = "Specified whether group mapping is enabled"}}}),
              },
              Command{
                  .use = "list-mapping-items " + one + " [Flags...] [Global Flags...]",
                  .short_help = "List group mapping items for specified federation",
                  .args = at_most_one(),
                  .bind_runner = rc::ListItems(GroupMappingKind(),
                                              {.method = "ListItems", .items_field = "group_mapping_items"}),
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
