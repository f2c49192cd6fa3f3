// The group subgroup of organization-manager: groups of subjects inside one
// organization, their members and access bindings.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/command.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/organizationmanager/v1/group.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using framework::Command;
using ::zarvok::cloud::organizationmanager::v1::Group;
using ::zarvok::cloud::organizationmanager::v1::GroupMember;
namespace rc = resourcecmd;

constexpr char kDescriptionUsage[] = "Specifies a textual description of the group.";

const rc::Kind& GroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &GroupDescription(),
      .service = "zarvok.cloud.organizationmanager.v1.GroupService",
      .id_field = "group_id",
      .resource = "zarvok.cloud.organizationmanager.v1.Group",
      .in_organization = true,
  };
  return *kKind;
}

void RegisterGroupTables() {
  encoder::MustRegisterTableEncoder<Group>({
      {"ID", [](const Group& g) { return g.id(); }},
      {"NAME", [](const Group& g) { return g.name(); }},
  });
  encoder::MustRegisterTableEncoder<GroupMember>({
      {"SUBJECT TYPE", [](const GroupMember& m) { return m.subject_type(); }},
      {"SUBJECT ID", [](const GroupMember& m) { return m.subject_id(); }},
  });
}

// add-members and remove-members: one member delta of the action.
std::shared_ptr<framework::BindRunner> MembersUpdate(const char* action) {
  return rc::InOrder(
             rc::Action(GroupKind(),
                        {.method = "UpdateMembers",
                         .fields = {{.flag = "subject-id",
                                     .usage = "ID of the subject that is being added or removed from a group."}},
                         .element = "member_deltas",
                         .fixed = {{"action", action}}}),
             {"id", "name", "organization-id", "async"});
}

}  // namespace

const resolver::Description& GroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("group"),
      .NameDescription = "group name.",
      .IDDescription = "group id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInOrganizationResolver(name, config.OrganizationID,
                                                        sdk::sdkresolvers::OrganizationGroupResolver,
                                                        {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::OrganizationGroupArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command groupCommand() {
  RegisterGroupTables();
  const rc::UseWords words = rc::NameOrID("GROUP");
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return Command{
      .use = "group",
      .aliases = {"groups"},
      .short_help = "Manage groups in organizations",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified group", rc::Get(GroupKind())),
              rc::ListLeaf("List groups",
                           rc::List(GroupKind(), {.items_field = "groups",
                                                  .scope = {rc::ScopeSource::kOrganization, "organization_id"}})),
              rc::CreateLeaf(words, "Create a group",
                             rc::InOrder(rc::Create(GroupKind(),
                                                    {.name_usage = "Name of the group.",
                                                     .scope = {rc::ScopeSource::kOrganization, "organization_id"},
                                                     .fields = {{.flag = "description", .usage = kDescriptionUsage}}}),
                                         {rc::kOtherFlags, "organization-id", "async"})),
              rc::UpdateLeaf(
                  words, "Update the specified group",
                  rc::Update(GroupKind(),
                             {.fields = {{.flag = "new-name", .usage = "A new name of the group.", .path = "name"},
                                         {.flag = "description", .usage = kDescriptionUsage}}})),
              rc::DeleteLeaf(words, "Delete the specified group", rc::Delete(GroupKind())),
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified group",
                  .args = at_most_one(),
                  .bind_runner = rc::InOrder(rc::ListOperations(GroupKind()), {rc::kOtherFlags, "organization-id"}),
              },
          },
          rc::AccessBindingCommands(GroupKind(), {.object = words.one,
                                                  .texts = rc::UsualAccessTexts("group"),
                                                  .list_order = {rc::kOtherFlags, "organization-id"},
                                                  .set_order = {rc::kOtherFlags, "organization-id"}}),
          {
              Command{
                  .use = "list-members " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List members of the specified group",
                  .args = at_most_one(),
                  .bind_runner = rc::InOrder(
                      rc::ListItems(GroupKind(), {.method = "ListMembers", .items_field = "members"}), {"limit"}),
              },
              Command{
                  .use = "add-members " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Add members to the specified group",
                  .args = at_most_one(),
                  .bind_runner = MembersUpdate("ADD"),
              },
              Command{
                  .use = "remove-members " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Remove members from the specified group",
                  .args = at_most_one(),
                  .bind_runner = MembersUpdate("REMOVE"),
              },
          },
      }),
  };
}

}  // namespace cli::public_::organizationmanager
