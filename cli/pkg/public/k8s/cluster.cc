// The `cluster` tree: the verbs on clusters as rows over the cluster kind,
// and the tables of clusters, of a cluster's node groups and of nodes.
#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/k8s/v1/cluster.pb.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"

namespace cli::public_::k8s {

namespace {

std::string ExternalEndpoints(const v1::Cluster& c) {
  const auto& e = c.master().endpoints();
  std::string out = e.external_v4_endpoint();
  if (!e.external_v6_endpoint().empty()) out += (out.empty() ? "" : "\n") + e.external_v6_endpoint();
  return out;
}

void RegisterClustersTable() {
  encoder::MustRegisterTableEncoder<v1::Cluster>({
      {"ID", &v1::Cluster::id},
      {"NAME", &v1::Cluster::name},
      {"CREATED AT", encoder::AsTimestamp<v1::Cluster>([](const v1::Cluster& c) { return &c.created_at(); })},
      {"HEALTH", [](const v1::Cluster& c) { return c.health(); }},
      {"STATUS", [](const v1::Cluster& c) { return c.status(); }},
      {"EXTERNAL ENDPOINT", ExternalEndpoints},
      {"INTERNAL ENDPOINT", [](const v1::Cluster& c) { return c.master().endpoints().internal_v4_endpoint(); }},
  });
}

// "hdd" and "ssd" for the network disks, any other type as it is.
std::string ShortDiskType(const std::string& type) {
  if (type == "network-hdd") return "hdd";
  if (type == "network-ssd" || type == "network-nvme") return "ssd";
  return type;
}

// The node groups of one cluster, in a table of their own.
encoder::TextEncoderRegistry::TableMaker NodeGroupsInClusterTable() {
  return [] {
    return std::make_pair(
        v1::NodeGroup::descriptor(),
        encoder::ToCellPrinters<v1::NodeGroup>({
            {"ID", &v1::NodeGroup::id},
            {"NAME", &v1::NodeGroup::name},
            {"INSTANCE GROUP ID", &v1::NodeGroup::instance_group_id},
            {"CREATED AT",
             encoder::AsTimestamp<v1::NodeGroup>([](const v1::NodeGroup& g) { return &g.created_at(); })},
            {"STATUS", [](const v1::NodeGroup& g) { return g.status(); }},
            {"SIZE", NodeGroupSize},
        }));
  };
}

}  // namespace

std::string NodeGroupSize(const v1::NodeGroup& group) {
  if (!group.has_scale_policy()) return "";
  if (group.scale_policy().has_fixed_scale()) return std::to_string(group.scale_policy().fixed_scale().size());
  return "auto";
}

void RegisterNodesTable() {
  encoder::MustRegisterTableEncoder<v1::Node>({
      {"CLOUD INSTANCE",
       [](const v1::Node& n) {
         if (!n.has_cloud_status()) return std::string();
         const auto& s = n.cloud_status();
         return fmt::format("{} {} {}", s.id(), s.status(), s.status_message());
       }},
      {"KUBERNETES NODE", [](const v1::Node& n) { return n.kubernetes_status().id(); }},
      {"RESOURCES",
       [](const v1::Node& n) {
         if (!n.spec().has_resources()) return std::string();
         const auto& r = n.spec().resources();
         return fmt::format("{} {}% core(s), {} of memory", r.cores(), r.core_fraction(),
                            encoder::PrintHumanReadableSize(r.memory()));
       }},
      {"DISK",
       [](const v1::Node& n) {
         if (!n.spec().has_disk()) return std::string();
         const auto& d = n.spec().disk();
         return fmt::format("{} {}", encoder::PrintHumanReadableSize(d.disk_size()), ShortDiskType(d.disk_type_id()));
       }},
      {"STATUS", [](const v1::Node& n) { return n.status(); }},
  });
}

Command ClusterCommand() {
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage Kubernetes clusters.",
      .make_sub_commands =
          [] {
            RegisterClustersTable();
            RegisterNodesTable();
            const rc::Kind& kind = ClusterKind();
            const rc::UseWords words = rc::NameOrID("CLUSTER");
            auto on_one = [&words](const std::string& verb, std::string short_help,
                                 std::shared_ptr<framework::BindRunner> runner, const std::string& rest) {
              return Command{
                  .use = fmt::format("{} {} {}[Global Flags...]", verb, words.one, rest),
                  .short_help = std::move(short_help),
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::move(runner),
              };
            };
            auto items = [&kind](const char* method, const char* field) {
              return rc::ListItems(kind, {.method = method, .items_field = field, .paging = rc::Paging::kOnePage});
            };
            return std::vector<Command>{
                on_one("get-credentials", "Create or update kubeconfig for the specified Kubernetes cluster.",
                       NewGetCredentials(), ""),
                Command{
                    .use = "get " + words.many + " [Global Flags...]",
                    .short_help = "Get information about a Kubernetes cluster.",
                    .bind_runner = rc::Get(kind),
                },
                rc::ListLeaf("List Kubernetes clusters available in a folder.",
                             rc::List(kind, {.items_field = "clusters",
                                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                             .paging = rc::Paging::kOnePage})),
                rc::CreateLeaf(words, "Create a Kubernetes cluster.", NewClusterCreate()),
                on_one("update", "Modify configuration or attributes of a Kubernetes cluster.", NewClusterUpdate(),
                       "[Flags...] "),
                on_one("add-labels", "Add labels to the specified Kubernetes cluster.", rc::Labels(kind, true),
                       "--labels KEY=VALUE[,KEY=VALUE...] [Flags...] "),
                on_one("remove-labels", "Remove labels from the specified Kubernetes cluster.",
                       rc::Labels(kind, false), "--labels KEY,[KEY...] [Flags...] "),
                rc::DeleteLeaf(words, "Delete a Kubernetes cluster.", rc::Delete(kind)),
                on_one("stop", "Stop a Kubernetes cluster and all its node groups.",
                       rc::Action(kind, {.method = "Stop", .response = kClusterMessage}), ""),
                on_one("start", "Start a Kubernetes cluster and all its node groups.",
                       rc::Action(kind, {.method = "Start", .response = kClusterMessage}), ""),
                on_one("list-node-groups", "List Kubernetes cluster node groups.",
                       rc::OwnTable(items("ListNodeGroups", "node_groups"), NodeGroupsInClusterTable()),
                       "[Flags...] "),
                on_one("list-operations", "List operations for the specified Kubernetes cluster.",
                       rc::ListOperations(kind, "", rc::Paging::kOnePage), "[Flags...] "),
                on_one("list-nodes", "List nodes in all node groups of the specified Kubernetes cluster.",
                       items("ListNodes", "nodes"), "[Flags...] "),
            };
          },
  };
}

}  // namespace cli::public_::k8s
