// The group-mapping subgroup of organization-manager federation: whether a
// federation maps its external groups to the organization's groups, and the
// pairs of that mapping. Every command names the federation.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/command.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping_service.pb.h"

namespace cli::public_::organizationmanager {

namespace {

namespace om = ::zarvok::cloud::organizationmanager::v1;
using framework::Command;
namespace rc = resourcecmd;

void RegisterGroupMappingTables() {
  encoder::MustRegisterTableEncoder<om::GroupMapping>({
      {"ENABLED", [](const om::GroupMapping& m) { return m.enabled(); }},
  });
  encoder::MustRegisterTableEncoder<om::GroupMappingItem>({
      {"INTERNAL GROUP ID", [](const om::GroupMappingItem& i) { return i.internal_group_id(); }},
      {"EXTERNAL GROUP ID", [](const om::GroupMappingItem& i) { return i.external_group_id(); }},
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
      .in_organization = true,
  };
  return *kKind;
}

// The group mapping's commands but get take --organization-id before the
// federation's flags.
std::shared_ptr<framework::BindRunner> OrganizationFirst(std::shared_ptr<framework::BindRunner> runner) {
  return rc::InOrder(std::move(runner), {"organization-id"});
}

// add-mapping-items and remove-mapping-items: one item delta of the action.
std::shared_ptr<framework::BindRunner> ItemsUpdate(const char* action) {
  return OrganizationFirst(rc::Action(
      GroupMappingKind(),
      {.method = "UpdateItems",
       .fields = {{.flag = "external-group-id",
                   .usage = "ID of the external group id that is being added or removed from mapping items.",
                   .path = "item.external_group_id"},
                  {.flag = "internal-group-id",
                   .usage = "ID of the internal group id that is being added or removed from mapping items.",
                   .path = "item.internal_group_id"}},
       .element = "group_mapping_item_deltas",
       .fixed = {{"action", action}}}));
}

}  // namespace

Command groupMappingCommand() {
  RegisterGroupMappingTables();
  const rc::UseWords words = rc::NameOrID("FEDERATION");
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return Command{
      .use = "group-mapping",
      .aliases = {"group-mappings"},
      .short_help = "Manage group mappings for federation",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show group mapping information about the specified federation",
                          rc::Get(GroupMappingKind())),
              Command{
                  .use = "create " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Create a group mapping for specified federation",
                  .args = at_most_one(),
                  .bind_runner = OrganizationFirst(
                      rc::Action(GroupMappingKind(), {.method = "Create",
                                                      .response = "zarvok.cloud.organizationmanager.v1.GroupMapping"})),
              },
              Command{
                  .use = "delete " + words.one + " [Global Flags...]",
                  .short_help = "Delete a group mapping for specified federation",
                  // A delete names exactly the one mapping it removes: a
                  // second federation is refused, never silently skipped.
                  .args = at_most_one(),
                  .bind_runner = OrganizationFirst(rc::Action(GroupMappingKind(), {.method = "Delete"})),
              },
              rc::UpdateLeaf(words, "Update a group mapping for specified federation",
                             OrganizationFirst(rc::Update(GroupMappingKind(),
                                                          {.fields = {{.flag = "enabled",
                                                                       .type = rc::ValueType::kBool,
                                                                       .usage = "Specified whether group mapping is "
                                                                                "enabled"}}}))),
              Command{
                  .use = "list-mapping-items " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List group mapping items for specified federation",
                  .args = at_most_one(),
                  .bind_runner = OrganizationFirst(
                      rc::ListItems(GroupMappingKind(), {.method = "ListItems", .items_field = "group_mapping_items"})),
              },
              Command{
                  .use = "add-mapping-items " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Add group mapping items to the specified federation",
                  .args = at_most_one(),
                  .bind_runner = ItemsUpdate("ADD"),
              },
              Command{
                  .use = "remove-mapping-items " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Remove group mapping items from the specified federation",
                  .args = at_most_one(),
                  .bind_runner = ItemsUpdate("REMOVE"),
              },
          },
  };
}

}  // namespace cli::public_::organizationmanager
