// Target groups of network load balancers, their targets given with the
// --target spec.

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/loadbalancer/holders.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::loadbalancer {

namespace {

using cmdcommon::kLabelsUsage;

// Ties the shared command shapes to the target group service and its id field. The object is
// created on the first call and kept for the life of the process, so later calls return the same
// one and references to it don't go stale.
const rc::Kind& TargetGroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &TargetGroupDescription(),
      .service = std::string(kPackage) + "TargetGroupService",
      .id_field = "target_group_id",
      .resource = std::string(kPackage) + "TargetGroup",
  };
  return *kKind;
}

// Columns for target groups. The cells return ready text, so the creation time goes through
// PrintTimestamp, and the targets are shown as a count: a group with three targets prints "3", one
// without any prints "0".
void RegisterTable() {
  encoder::MustRegisterTableEncoder<lbv1::TargetGroup>({
      {"ID", [](const lbv1::TargetGroup& g) { return g.id(); }},
      {"NAME", [](const lbv1::TargetGroup& g) { return g.name(); }},
      {"CREATED", [](const lbv1::TargetGroup& g) { return encoder::PrintTimestamp(g.created_at()); }},
      {"REGION ID", [](const lbv1::TargetGroup& g) { return g.region_id(); }},
      {"TARGET COUNT", [](const lbv1::TargetGroup& g) { return std::to_string(g.targets_size()); }},
  });
}

}  // namespace

// Registers the table, then builds the target group commands from the shared shapes. Unlike the
// load balancer commands, this tree needs no runner class of its own: differences between the
// leaves are expressed through fields and extras.
Command TargetGroupCommand() {
  RegisterTable();
  const rc::Kind& kind = TargetGroupKind();
  const rc::UseWords words = rc::NameOrID("TARGET-GROUP");
  const std::string tail = " " + words.one + " [Flags...] [Global Flags...]";
  // Result message of add-targets and remove-targets, which both name the target group as their
  // response.
  const std::string response = std::string(kPackage) + "TargetGroup";
  // Shared by create and update. The description field is written out separately in each of them
  // because its help text differs.
  const rc::Field labels{.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage};
  // TargetsExtra(true) makes --target mandatory for add-targets and remove-targets, which would
  // have nothing to do without it. Create and update pass false, so a group can be made with no
  // targets and updated without mentioning them. In update, the new name comes from --new-name and
  // is mapped to the path "name", because "name" already stands beside "id" among that command's
  // flags. RemoveTargets takes the same kind of --target value as AddTargets, so a subnet can be
  // given by id or by name in both.
  return Command{
      .use = "target-group",
      .aliases = {"tg"},
      .short_help = "Manage target groups",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified target group", rc::Get(kind)),
              rc::ListLeaf("List target groups",
                           rc::List(kind, {.items_field = "target_groups",
                                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                           .paging = rc::Paging::kOnePage})),
              rc::CreateLeaf(words, "Create a target group",
                  rc::Create(
                      kind, {.name_usage = "A name of the target group.",
                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                             .fields = {{.flag = "description", .usage = "A description of the target group."},
                                        labels,
                                        {.flag = "region-id",
                                         .usage = "A region id of the target group.",
                                         .def = config::DefaultRegion()}},
                             .extras = {TargetsExtra(false)}})),
              rc::UpdateLeaf(words, "Update the specified target group",
                  rc::InOrder(
                      rc::Update(kind, {.fields = {{.flag = "new-name", .usage = "A new name of the target group.",
                                                    .path = "name"},
                                                   {.flag = "description",
                                                    .usage =
                                                        "Specifies a textual description of the target group."},
                                                   labels},
                                        .extras = {TargetsExtra(false)}}),
                      {"id", "name", "async", "target"})),
              rc::DeleteLeaf(words, "Delete the specified target group", rc::Delete(kind)),
              Command{.use = "add-targets" + tail,
                      .aliases = {"add"},
                      .short_help = "Add targets to the specified target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(rc::Action(kind, {.method = "AddTargets",
                                                                   .response = response,
                                                                   .extras = {TargetsExtra(true)}}),
                                                 {"target"})},
              Command{.use = "remove-targets" + tail,
                      .short_help = "Remove targets from the specified target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(rc::Action(kind, {.method = "RemoveTargets",
                                                                   .response = response,
                                                                   .extras = {TargetsExtra(true)}}),
                                                 {"target"})},
              Command{.use = "list-operations" + tail,
                      .short_help = "List operations for the specified target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage)},
          },
  };
}

}  // namespace cli::public_::loadbalancer
