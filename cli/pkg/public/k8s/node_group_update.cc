// node-group update: the paths of the flags given, and a node template built
// only from the parts those flags touch; no creation default applies.
#include <fmt/format.h>

#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/k8s/node_group_parts.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "zarvok/cloud/k8s/v1/node_group_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

const std::vector<std::string> bootDiskSpecFlags = {"disk-type", "disk-size"};
const std::vector<std::string> resourcesSpecFlags = {"memory", "cores", "core-fraction", "gpus"};
const std::vector<std::string> schedulingPolicyFlags = {"preemptible"};
const std::vector<std::string> nodeTemplateFlags = {"platform-id",        "platform",        "metadata",
                                                    "node-name",          "metadata-from-file", "network-interface",
                                                    "template-labels",    "template-labels-from-file"};

// The paths of the flags that are not rows.
const flags::MaskTable& OtherMaskTable() {
  static const auto* const kTable = new flags::MaskTable{
      {"template-labels", "node_template.labels"},
      {"template-labels-from-file", "node_template.labels"},
      {"metadata", "node_template.metadata"},
      {"metadata-from-file", "node_template.metadata"},
      {"platform-id", "node_template.platform_id"},
      {"platform", "node_template.platform_id"},
      {"memory", "node_template.resources_spec.memory"},
      {"cores", "node_template.resources_spec.cores"},
      {"core-fraction", "node_template.resources_spec.core_fraction"},
      {"gpus", "node_template.resources_spec.gpus"},
      {"disk-type", "node_template.boot_disk_spec.disk_type_id"},
      {"disk-size", "node_template.boot_disk_spec.disk_size"},
      {"preemptible", "node_template.scheduling_policy.preemptible"},
      {"network-interface", "node_template.network_interface_specs"},
      {"location", "allocation_policy.locations"},
      {"node-name", "node_template.name"},
      {"fixed-size", "scale_policy"},
      {"auto-scale", "scale_policy"},
      {"version", "version"},
      {"latest-revision", "version"},
      {"auto-upgrade", "maintenance_policy.auto_upgrade"},
      {"auto-repair", "maintenance_policy.auto_repair"},
      {"anytime-maintenance-window", "maintenance_policy.maintenance_window"},
      {"daily-maintenance-window", "maintenance_policy.maintenance_window"},
      {"weekly-maintenance-window", "maintenance_policy.maintenance_window"},
      {"max-expansion", "deploy_policy.max_expansion"},
      {"max-unavailable", "deploy_policy.max_unavailable"},
      {"network-acceleration-type", "node_template.network_settings"},
      {"container-runtime", "node_template.container_runtime_settings"},
  };
  return *kTable;
}

class NodeGroupUpdate : public framework::BindRunner,
                        public rc::Described,
                        public nodeGroupArgCMD,
                        public nodeGroupSyncer {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // --latest-revision=false asks for no new revision and adds no mask path;
    // the rule beside --version counts it.
    mask_ = flags::MaskFlagSet(fs, {"latest-revision"});
    flags::CommandLineFlags flags(fs);
    nodeGroupArgCMD::BindFlags(fs);
    nodeGroupSyncer::BindFlags(fs);
    rows_.BindFlags(fs, Method());
    flags::StringMapVar(fs, &metadata_, "metadata", {}, "Metadata for instances in the node group.");
    flags::StringMapVar(fs, &metadata_files_, "metadata-from-file", {},
                        "Same as --metadata except that the value for the entry will be read from a local file.");
    (void)fs.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
    flags::StringMapVar(
        fs, &template_labels_, "template-labels", {},
        "New list of platform (not Kubernetes) labels for Compute Rudud instances in the node group as key-value "
        "pairs. Existing list of labels will be completely overwritten.\nNo more than 32 per resource. The maximum "
        "string length in characters for each value is 128. The string length in characters for each key must be "
        "1-63. Each key must match the regular expression '[a-z][-_./\\@0-9a-z]*'.");
    flags::StringMapVar(fs, &template_label_files_, "template-labels-from-file", {},
                        "Same as --template-labels except that the list of key-value pairs for the entry will be "
                        "read from a local file.");
    (void)fs.SetAnnotation("template-labels-from-file", pkg::cmdline::kBashCompFilenameExt, {});
    fs.String(&platform_, "platform-id", "", "", "Specifies platform id for instances in the node group.");
    (void)fs.MarkHidden("platform-id");
    fs.String(&platform_, "platform", "", "", "Specifies platform for instances in the node group.");
    flags::ByteSizeVar(flags, &memory_, "memory", 0, "Specifies how much memory instances should have.");
    fs.Int64(&cores_, "cores", "", 0, "Specifies how many CPU cores instances should have.");
    fs.Int64(&core_fraction_, "core-fraction", "", 0, "Specifies baseline performance for a core in percent.");
    fs.Int64(&gpus_, "gpus", "", 0, "Specifies how many GPUs instances should have.");
    fs.String(&disk_type_, "disk-type", "", "", "Specifies the type of the disk to create.");
    flags::ByteSizeVar(flags, &disk_size_, "disk-size", 0, "Specifies the size of the disk.");
    fs.Bool(&preemptible_, "preemptible", "", false, "Specifies if created nodes will be preemptible.");
    scale_.BindFlags(fs);
    locations_.BindFlags(fs);
    fs.String(&version_, "version", "", "",
              fmt::format("Node Kubernetes components version. See available in '{}'.", ListVersionsCommandLine()));
    fs.Bool(&latest_revision_, "latest-revision", "", false,
            "Update nodes to latest available revision of current version. "
            "NodeGroup.version_info.new_revision_available should be true.");
    fs.Bool(&maintenance_.autoUpgrade, "auto-upgrade", "", false,
            "Sets auto upgrade maintenance policy.\n" + NodeGroupAutoUpgradeText());
    fs.Bool(&maintenance_.autoRepair, "auto-repair", "", false,
            "Sets auto repair maintenance policy.\nPolicy defines if nodes seems to be broken can be recreated "
            "automatically.\nExamples: '--auto-repair=false', '--auto-repair'");
    maintenance_.window.BindFlags(fs);
    fs.Int64(&deploy_.maxExpansion, "max-expansion", "", 0,
             "Number of extra nodes to be created on each update of the node group.\nMust be used in conjunction "
             "with --max-unavailable flag.");
    fs.Int64(&deploy_.maxUnavailable, "max-unavailable", "", 0,
             "Number of nodes that can be unavailable at the same time on each update of the node group.\nMust be "
             "used in conjunction with --max-expansion flag.");
    interfaces_.BindFlags(fs, "Update network interfaces for the node group.");
    fs.String(&node_name_, "node-name", "", "", std::string("Update name of the node.\n") + kNodeNameText);
    flags::EnumVar(flags, &acceleration_, "network-acceleration-type", v1::NodeTemplate::NetworkSettings::STANDARD,
                   "Type of a network acceleration for nodes.");
    flags::EnumVar(flags, &runtime_, "container-runtime",
                   v1::NodeTemplate::ContainerRuntimeSettings::TYPE_UNSPECIFIED,
                   "Type of a container runtime settings for nodes.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"version", "latest-revision"}));
    v1::UpdateNodeGroupRequest req;
    ORU_ASSIGN_OR_RETURN(*req.mutable_update_mask(),
                         mask_.UpdateMaskFromFlags(UpdateMaskTable(), v1::UpdateNodeGroupRequest::descriptor()));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // The values, files and flag rules are read and checked before anything
    // is looked up.
    ORU_ASSIGN_OR_RETURN(std::optional<v1::ScalePolicy> scale, scale_.scalePolicy(*fs_));
    ORU_ASSIGN_OR_RETURN(std::optional<v1::NodeGroupMaintenancePolicy> maintenance, maintenance_.Parse(*fs_));
    ORU_ASSIGN_OR_RETURN(std::optional<v1::DeployPolicy> deploy, deploy_.Parse(*fs_));
    ORU_ASSIGN_OR_RETURN(auto metadata, metadata::JoinInstanceMetadata(
                                            metadata_, metadata_files_,
                                            {.fills = v1::NodeTemplate::descriptor()->FindFieldByName("metadata"),
                                             .exposure = metadata::kOnTheGroupsInstances}));
    ORU_ASSIGN_OR_RETURN(auto template_labels,
                         metadata::JoinMetadata(template_labels_, template_label_files_,
                                                {.flag = "template-labels-from-file",
                                                 .fills = v1::NodeTemplate::descriptor()->FindFieldByName("labels")}));
    // Every round of lookups is made first: what any of them refuses of its
    // flags is told before the first round runs.
    std::vector<resolver::ResolverPtr> group;
    group.push_back(Resolver(config, args));
    std::vector<resolver::ResolverPtr> locations = locations_.Resolvers(config);
    ORU_RETURN_IF_ERROR(resolver::Refusals(group));
    ORU_RETURN_IF_ERROR(resolver::Refusals(locations));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, group));
    ORU_ASSIGN_OR_RETURN(auto interfaces, interfaces_.resolve(ctx, *sdk, config.FolderID));

    req.set_node_group_id(ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    if (auto tmpl = nodeTemplate(metadata, template_labels, std::move(interfaces))) {
      *req.mutable_node_template() = std::move(*tmpl);
    }
    ORU_RETURN_IF_ERROR(resolveLocations(ctx, *sdk, locations, req));
    if (scale) *req.mutable_scale_policy() = std::move(*scale);
    if (fs_->Changed("version")) req.mutable_version()->set_version(version_);
    if (fs_->Changed("latest-revision") && latest_revision_) req.mutable_version()->set_latest_revision(true);
    if (maintenance) *req.mutable_maintenance_policy() = std::move(*maintenance);
    if (deploy) *req.mutable_deploy_policy() = std::move(*deploy);
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(sdk->Kubernetes().NodeGroup().Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method(),
        .request_fields = {"node_group_id", "update_mask", "node_template.labels", "node_template.metadata",
                           "node_template.platform_id", "node_template.boot_disk_spec", "node_template.resources_spec",
                           "node_template.scheduling_policy.preemptible", "node_template.network_interface_specs",
                           "node_template.network_settings.type", "node_template.container_runtime_settings.type",
                           "node_template.name", "allocation_policy.locations", "scale_policy", "version.version",
                           "version.latest_revision", "maintenance_policy", "deploy_policy"},
        .typed_fields = rows_.Typed(),
        .fills = {{"metadata", "node_template.metadata"},
                  {"template-labels", "node_template.labels"},
                  {"platform", "node_template.platform_id"},
                  {"platform-id", "node_template.platform_id"},
                  {"disk-type", "node_template.boot_disk_spec.disk_type_id"},
                  {"version", "version.version"},
                  {"node-name", "node_template.name"}}};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : UpdateMaskTable()) use.mask.emplace_back(flag, path.empty() ? flag : path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kNodeGroupService) + ".Update"; }

  flags::MaskTable UpdateMaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table.insert(OtherMaskTable().begin(), OtherMaskTable().end());
    return table;
  }

  bool Any(const std::vector<std::string>& names) const { return flags::CountFlagsChanged(*fs_, names) > 0; }

  // Only the parts the given flags touch; no default of creation applies.
  std::optional<v1::NodeTemplate> nodeTemplate(const metadata::Metadata& metadata,
                                               const metadata::Metadata& template_labels,
                                               std::vector<v1::NetworkInterfaceSpec> interfaces) const {
    v1::NodeTemplate t;
    bool parts = false;
    if (Any(bootDiskSpecFlags)) {
      t.mutable_boot_disk_spec()->set_disk_type_id(disk_type_);
      t.mutable_boot_disk_spec()->set_disk_size(disk_size_);
      parts = true;
    }
    if (Any(resourcesSpecFlags)) {
      v1::ResourcesSpec* r = t.mutable_resources_spec();
      r->set_memory(memory_);
      r->set_cores(cores_);
      r->set_core_fraction(core_fraction_);
      r->set_gpus(gpus_);
      parts = true;
    }
    if (Any(schedulingPolicyFlags)) {
      t.mutable_scheduling_policy()->set_preemptible(preemptible_);
      parts = true;
    }
    if (fs_->Changed("network-acceleration-type")) {
      t.mutable_network_settings()->set_type(acceleration_);
      parts = true;
    }
    if (fs_->Changed("container-runtime")) {
      t.mutable_container_runtime_settings()->set_type(runtime_);
      parts = true;
    }
    if (!parts && !Any(nodeTemplateFlags)) return std::nullopt;
    t.mutable_labels()->insert(template_labels.begin(), template_labels.end());
    t.mutable_metadata()->insert(metadata.begin(), metadata.end());
    t.set_platform_id(platform_);
    for (auto& spec : interfaces) *t.add_network_interface_specs() = std::move(spec);
    t.set_name(node_name_);
    return t;
  }

  // `lookups`: the locations' (nodeGroupLocations::Resolvers).
  Error resolveLocations(const framework::Context& ctx, sdk::SDK& sdk,
                         const std::vector<resolver::ResolverPtr>& lookups, v1::UpdateNodeGroupRequest& req) const {
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
    if (locations_.empty()) return nullptr;
    for (auto& l : locations_.Locations()) *req.mutable_allocation_policy()->add_locations() = std::move(l);
    return nullptr;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::MaskFlagSet mask_;
  rc::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "New name of the node group.", .path = "name"},
       {.flag = "description", .usage = "New description for the node group."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = "List of node group labels as key-value pairs."},
       {.flag = "node-labels",
        .type = rc::ValueType::kStringMap,
        .usage = "List of node group NODE labels as key-value pairs."}}};
  std::string platform_;
  flags::StringMap metadata_, metadata_files_, template_labels_, template_label_files_;
  int64_t memory_ = 0, cores_ = 0, core_fraction_ = 0, gpus_ = 0;
  std::string disk_type_;
  int64_t disk_size_ = 0;
  bool preemptible_ = false;
  nodeGroupScalePolicy scale_;
  nodeGroupLocations locations_;
  std::string version_;
  bool latest_revision_ = false;
  nodeGroupMaintenancePolicy maintenance_;
  deployPolicy deploy_;
  networkInterfaces interfaces_;
  std::string node_name_;
  v1::NodeTemplate::NetworkSettings::Type acceleration_ = v1::NodeTemplate::NetworkSettings::STANDARD;
  v1::NodeTemplate::ContainerRuntimeSettings::Type runtime_ = v1::NodeTemplate::ContainerRuntimeSettings::TYPE_UNSPECIFIED;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewNodeGroupUpdate() { return std::make_shared<NodeGroupUpdate>(); }

}  // namespace cli::public_::k8s
