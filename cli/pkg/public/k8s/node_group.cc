// The `node-group` tree: the verbs on node groups as rows over the node-group
// kind, with the editors of labels, node labels and node-template metadata,
// and the table of node groups.
#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/k8s/v1/node_group.pb.h"

namespace cli::public_::k8s {

namespace {

// Columns appear in the order listed. Most cells are message getters; CREATED AT hands back a
// pointer into the message itself, so it is good only as long as that node group lives, and SIZE
// is worked out by NodeGroupSize.
void RegisterNodeGroupsTable() {
  encoder::MustRegisterTableEncoder<v1::NodeGroup>({
      {"ID", &v1::NodeGroup::id},
      {"CLUSTER ID", &v1::NodeGroup::cluster_id},
      {"NAME", &v1::NodeGroup::name},
      {"INSTANCE GROUP ID", &v1::NodeGroup::instance_group_id},
      {"CREATED AT", encoder::AsTimestamp<v1::NodeGroup>([](const v1::NodeGroup& g) { return &g.created_at(); })},
      {"STATUS", [](const v1::NodeGroup& g) { return g.status(); }},
      {"SIZE", NodeGroupSize},
  });
}

}  // namespace

// Builds the parent command. Its subcommands come from a function, so the table registrations and
// the runners inside it are made only when that function is called, not when this command is
// returned.
Command NodeGroupCommand() {
  return Command{
      .use = "node-group",
      .aliases = {"node-groups"},
      .short_help = "Manage node groups.",
      .make_sub_commands =
          [] {
            // Both tables are needed by this tree: list and get show node groups, while list-nodes
            // shows the nodes of one group.
            RegisterNodeGroupsTable();
            RegisterNodesTable();
            const rc::Kind& kind = NodeGroupKind();
            const rc::UseWords words = rc::NameOrID("NODE-GROUP");
            // Makes the row of a verb that works on one node group. The lambda holds words by
            // reference, so it must be used only while this function runs, as it is below; the
            // Command it returns holds its own strings.
            auto on_one = [&words](const std::string& verb, std::string short_help,
                                 std::shared_ptr<framework::BindRunner> runner, const std::string& rest = "") {
              // The usage has no space of its own after the rest part, so a non-empty rest must
              // end with one. With an empty rest, "update" is followed by the node-group word and
              // then directly by the flags. At most one positional argument is accepted; giving
              // none passes this check and is left to the runner.
              return Command{
                  .use = fmt::format("{} {} {}[Flags...] [Global Flags...]", verb, words.one, rest),
                  .short_help = std::move(short_help),
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::move(runner),
              };
            };
            // The metadata edited here sits in the group's node_template message and not on the
            // node group itself, hence the prefix. Both metadata verbs share it and differ only in
            // the boolean, true to add and false to remove.
            const rc::MetadataSpec metadata{.prefix = "node_template"};
            // Adding takes pairs and removing takes keys alone. Each text is shared by the
            // group-label and node-label verbs, and ends with the space that on_one relies on.
            const std::string add = "--labels KEY=VALUE[,KEY=VALUE...] ";
            const std::string remove = "--labels KEY,[KEY...] ";
            // The label editors are the same for group labels and Kubernetes node labels; the
            // "node_labels" argument picks the other field. Leaving it out would make a node-label
            // verb edit the group's own labels.
            return std::vector<Command>{
                Command{
                    .use = "get " + words.many + " [Global Flags...]",
                    .short_help = "Get information about a node group.",
                    .bind_runner = rc::Get(kind),
                },
                rc::ListLeaf("List node groups available in a folder.",
                             rc::List(kind, {.items_field = "node_groups",
                                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                             .paging = rc::Paging::kOnePage})),
                rc::CreateLeaf(words, "Create a node group.", NewNodeGroupCreate()),
                on_one("update", "Modify configuration or attributes of a node group.", NewNodeGroupUpdate()),
                on_one("add-metadata", "Add or update metadata of the node template of the specified node group.",
                       rc::Metadata(kind, true, metadata)),
                on_one("remove-metadata", "Remove keys from metadata of the node template of the specified node group.",
                       rc::Metadata(kind, false, metadata)),
                on_one("add-labels", "Add labels to the specified node group.", rc::Labels(kind, true), add),
                on_one("remove-labels", "Remove labels from the specified node group.", rc::Labels(kind, false),
                       remove),
                on_one("add-node-labels", "Add NODE labels to the specified node group.",
                       rc::Labels(kind, true, "node_labels"), add),
                on_one("remove-node-labels", "Remove NODE labels from the specified node group.",
                       rc::Labels(kind, false, "node_labels"), remove),
                rc::DeleteLeaf(words, "Delete a node group.", rc::Delete(kind)),
                on_one("list-operations", "List operations for the specified node group.",
                       rc::ListOperations(kind, "", rc::Paging::kOnePage)),
                on_one("list-nodes", "List nodes for the specified node group.",
                       rc::ListItems(kind, {.method = "ListNodes", .items_field = "nodes",
                                            .paging = rc::Paging::kOnePage})),
            };
          },
  };
}

}  // namespace cli::public_::k8s
