// The node-group subgroup: add, delete and update.
#include <algorithm>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/opensearch/cluster_write.h"
#include "cli/pkg/resolver/opensearch_node_group.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/sdkresolvers/base_resolver.h"

namespace cli::public_::mdb::opensearch {

namespace {

using framework::clierrors::New;
using resolver::OpensearchNodeGroupKind;

// The cluster by --cluster-id / --cluster-name, and --async.
class NodeGroupCmd : public framework::BindRunner, public rc::Described {
 protected:
  void BindClusterAndAsync(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    cluster_ = ClusterDescription().BindFlag(flags);
    syncer_.BindFlags(fs);
  }
  Error Start(const framework::Context& ctx, framework::Deps& deps) {
    return rc::pieces::Start(ctx, deps, sdk_, config_);
  }
  // The cluster, then the node group named by --node-group-name, in two
  // resolutions: the group's lookup needs the cluster's id.
  Result<OpensearchNodeGroupKind> FindGroup(const framework::Context& ctx) {
    std::vector<resolver::ResolverPtr> cluster;
    cluster.push_back(cluster_->Resolver(config_));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk_, cluster));
    auto group = resolver::OpenSearchNodeGroupArgResolver(node_group_, {sdk::sdkresolvers::ClusterID(cluster_->ID())});
    auto* found = group.get();
    std::vector<resolver::ResolverPtr> groups;
    groups.push_back(std::move(group));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk_, groups));
    return found->Kind();
  }
  Result<encoder::Value> Send(const framework::Context& ctx, framework::Deps& deps, const std::string& method,
                              const gp::Message& request) {
    rc::pieces::Call call(ClusterMethod(method));
    call.request().CopyFrom(request);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> cluster_;
  opwait::EmptySyncerCmd syncer_;
  std::string node_group_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

const rc::MethodUse GroupGet() {
  return {.method = ClusterMethod("Get"),
          .request_fields = {"cluster_id"},
          .reply_fields = {"config.opensearch.node_groups", "config.dashboards.node_groups"}};
}

class NodeGroupAdd : public NodeGroupCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    opensearch_ = std::make_shared<NodeGroupSpecs>(true);
    flags::KeyValueFlagSetVar(fs, opensearch_, "opensearch-node-group",
                              "Individual configurations for OpenSearch node groups.");
    dashboards_ = std::make_shared<NodeGroupSpecs>(false);
    flags::KeyValueFlagSetVar(fs, dashboards_, "dashboards-node-group",
                              "Individual configurations for Dashboards node groups.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    NodeGroups groups;
    ORU_RETURN_IF_ERROR(opensearch_->Make(config_.FolderID, false, &groups));
    ORU_RETURN_IF_ERROR(dashboards_->Make(config_.FolderID, false, &groups));
    const size_t count = groups.opensearch.size() + groups.dashboards.size();
    if (count == 0) return New("specify either OpenSearch or Dashboards node group");
    if (count > 1) return New("only one OpenSearch or Dashboards node group can be added at the same time");
    std::vector<resolver::ResolverPtr> resolvers = std::move(groups.resolvers);
    resolvers.push_back(cluster_->Resolver(config_));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk_, resolvers));
    groups.Fill();
    if (!groups.opensearch.empty()) {
      os::AddOpenSearchNodeGroupRequest request;
      request.set_cluster_id(cluster_->ID());
      *request.mutable_node_group_spec() = groups.opensearch.front();
      return Send(ctx, deps, "AddOpenSearchNodeGroup", request);
    }
    os::AddDashboardsNodeGroupRequest request;
    request.set_cluster_id(cluster_->ID());
    *request.mutable_node_group_spec() = groups.dashboards.front();
    return Send(ctx, deps, "AddDashboardsNodeGroup", request);
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<std::string> os_fields = {"cluster_id"}, dash_fields = {"cluster_id"};
    for (auto& f : NodeGroupSpecFields(true)) os_fields.push_back(f);
    for (auto& f : NodeGroupSpecFields(false)) dash_fields.push_back(f);
    return {{.method = ClusterMethod("AddOpenSearchNodeGroup"), .request_fields = os_fields},
            {.method = ClusterMethod("AddDashboardsNodeGroup"), .request_fields = dash_fields}};
  }

 private:
  std::shared_ptr<NodeGroupSpecs> opensearch_, dashboards_;
};

class NodeGroupDelete : public NodeGroupCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    fs.String(&node_group_, "node-group-name", "", "", "Name of the node group to be deleted.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    ORU_ASSIGN_OR_RETURN(OpensearchNodeGroupKind kind, FindGroup(ctx));
    if (kind == OpensearchNodeGroupKind::kDashboards) {
      os::DeleteDashboardsNodeGroupRequest request;
      request.set_cluster_id(cluster_->ID());
      request.set_name(node_group_);
      return Send(ctx, deps, "DeleteDashboardsNodeGroup", request);
    }
    os::DeleteOpenSearchNodeGroupRequest request;
    request.set_cluster_id(cluster_->ID());
    request.set_name(node_group_);
    return Send(ctx, deps, "DeleteOpenSearchNodeGroup", request);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {GroupGet(),
            {.method = ClusterMethod("DeleteOpenSearchNodeGroup"),
             .request_fields = {"cluster_id", "name"},
             .fills = {{"node-group-name", "name"}}},
            {.method = ClusterMethod("DeleteDashboardsNodeGroup"),
             .request_fields = {"cluster_id", "name"},
             .fills = {{"node-group-name", "name"}}}};
  }
};

// The mask paths of node-group update, relative to its node_group_spec.
const std::map<std::string, std::string>& GroupMask(bool opensearch) {
  static const auto* const kOpenSearch = new std::map<std::string, std::string>{
      {"resource-preset-id", "resources.resource_preset_id"},
      {"disk-size", "resources.disk_size"},
      {"hosts-count", "hosts_count"},
      {"roles", "roles"}};
  static const auto* const kDashboards = new std::map<std::string, std::string>{
      {"resource-preset-id", "resources.resource_preset_id"},
      {"disk-size", "resources.disk_size"},
      {"hosts-count", "hosts_count"}};
  return opensearch ? *kOpenSearch : *kDashboards;
}

class NodeGroupUpdate : public NodeGroupCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    fs.String(&node_group_, "node-group-name", "", "", "Name of the node group to be updated.");
    fs.String(&preset_, "resource-preset-id", "", "", "ID of the resource preset to use for the hosts in the node group.");
    fs.Int64(&disk_size_, "disk-size", "", 16000000000, "Disk size to attach to the selected resource preset.");
    fs.Int64(&hosts_, "hosts-count", "", 1, "Number of hosts to be present within the node group.");
    fs.String(&roles_, "roles", "", "",
              "Roles to be given to the hosts in a OpenSearch node group. Supported values: 'manager', 'data', "
              "'data+manager' (or 'manager+data')");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // The roles are told before the cluster and the group are looked up;
    // what the group's kind rules, and a mask with nothing in it, wait for
    // it.
    std::vector<os::OpenSearch::GroupRole> role_list;
    if (Changed(*fs_, {"roles"})) {
      ORU_ASSIGN_OR_RETURN(role_list, Roles(roles_));
    }
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    ORU_ASSIGN_OR_RETURN(OpensearchNodeGroupKind kind, FindGroup(ctx));
    const bool opensearch = kind != OpensearchNodeGroupKind::kDashboards;
    os::Resources resources;
    const bool with_resources = Changed(*fs_, {"resource-preset-id", "disk-size"});
    if (Changed(*fs_, {"resource-preset-id"})) resources.set_resource_preset_id(preset_);
    if (Changed(*fs_, {"disk-size"})) resources.set_disk_size(disk_size_);
    const bool hosts = Changed(*fs_, {"hosts-count"});
    const bool roles = Changed(*fs_, {"roles"});
    if (!opensearch && roles) return New("cannot update roles for Dashboards node groups");
    gp::FieldMask mask;
    for (const auto& [flag, path] : GroupMask(opensearch)) {
      if (fs_->Changed(flag)) mask.add_paths(path);
    }
    if (mask.paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    std::sort(mask.mutable_paths()->begin(), mask.mutable_paths()->end());
    if (opensearch) {
      os::UpdateOpenSearchNodeGroupRequest request;
      auto* spec = request.mutable_node_group_spec();
      if (with_resources) *spec->mutable_resources() = resources;
      if (hosts) spec->set_hosts_count(hosts_);
      for (auto role : role_list) spec->add_roles(role);
      request.set_cluster_id(cluster_->ID());
      request.set_name(node_group_);
      *request.mutable_update_mask() = mask;
      return Send(ctx, deps, "UpdateOpenSearchNodeGroup", request);
    }
    os::UpdateDashboardsNodeGroupRequest request;
    auto* spec = request.mutable_node_group_spec();
    if (with_resources) *spec->mutable_resources() = resources;
    if (hosts) spec->set_hosts_count(hosts_);
    request.set_cluster_id(cluster_->ID());
    request.set_name(node_group_);
    *request.mutable_update_mask() = mask;
    return Send(ctx, deps, "UpdateDashboardsNodeGroup", request);
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<rc::MethodUse> uses = {GroupGet()};
    for (const bool opensearch : {true, false}) {
      rc::MethodUse use{.method = ClusterMethod(opensearch ? "UpdateOpenSearchNodeGroup" : "UpdateDashboardsNodeGroup"),
                        .request_fields = {"cluster_id", "name", "update_mask"},
                        .fills = {{"node-group-name", "name"},
                                  {"resource-preset-id", "node_group_spec.resources.resource_preset_id"}},
                        .mask_of = "node_group_spec"};
      for (const auto& [flag, path] : GroupMask(opensearch)) {
        use.request_fields.push_back("node_group_spec." + path);
        use.mask.emplace_back(flag, path);
      }
      uses.push_back(std::move(use));
    }
    return uses;
  }

 private:
  std::string preset_;
  int64_t disk_size_ = 0;
  int64_t hosts_ = 1;
  std::string roles_;
};

}  // namespace

framework::Command NodeGroupCMD() {
  return framework::Command{
      .use = "node-group",
      .aliases = {"node-groups"},
      .short_help = "Node groups of a managed OpenSearch cluster.",
      .sub_commands = {
          framework::Command{.use = "add [Flags...] [Global Flags...]",
                             .short_help = "Add a node group to a managed OpenSearch cluster.",
                             .args = pkg::cmdline::NoArgs(),
                             .bind_runner = std::make_shared<NodeGroupAdd>()},
          framework::Command{.use = "delete [Flags...] [Global Flags...]",
                             .short_help = "Delete a node group of a managed OpenSearch cluster.",
                             .args = pkg::cmdline::NoArgs(),
                             .bind_runner = std::make_shared<NodeGroupDelete>()},
          framework::Command{.use = "update [Flags...] [Global Flags...]",
                             .short_help = "Update a node group of a managed OpenSearch cluster.",
                             .args = pkg::cmdline::NoArgs(),
                             .bind_runner = std::make_shared<NodeGroupUpdate>()},
      }};
}

}  // namespace cli::public_::mdb::opensearch
