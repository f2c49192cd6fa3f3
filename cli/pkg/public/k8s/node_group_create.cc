// node-group create: some forty flags into one CreateNodeGroupRequest, with
// the creation defaults of a node (platform, 4 GiB, 2 cores at 100 %) unless
// a GPU is asked for.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/internal/taint/taint.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/k8s/node_group_parts.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/k8s/v1/node_group_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

// The operand is widened to 64 bits before the shift, because the result, 103079215104 bytes (96
// GiB), does not fit a 32-bit int.
constexpr int64_t kDefaultDiskSize = int64_t{96} << 30;
// Appended to the usage sentence of --template-labels, hence the leading line break.
constexpr char kTemplateLabelsRules[] =
    "\nNo more than 32 per resource. The maximum string length in characters for each value is 128. The string "
    "length in characters for each key must be 1-63. Each key must match the regular expression "
    "'[a-z][-_./\\@0-9a-z]*'.";

// Collects the flags in BindFlags and spends them in Run, while Uses describes the same request as
// data. The flags are bound to the addresses of members, so the object must stay alive and in
// place from binding to the end of Run. A request field newly set in Run should also be named in
// Uses to keep the two in step.
class NodeGroupCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Run and its helpers ask the set which flags were given, something the bound
    // values alone cannot tell when a flag repeats its default.
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "Name of the node group.");
    // Binds the flags described by the rows_ table, for this one API method. Run later copies
    // their values with rows_.Apply, so these need no member of their own.
    rows_.BindFlags(fs, Method());
    cluster_ = ClusterDescription().BindFlag(flags);
    // Two names of one field: the one given last wins.
    fs.String(&platform_, "platform-id", "", "", "Specifies platform id for instances in the node group.");
    (void)fs.MarkHidden("platform-id");
    fs.String(&platform_, "platform", "", "", "Specifies platform for instances in the node group.");
    flags::StringMapVar(fs, &metadata_, "metadata", {}, "Metadata for instances in the node group.");
    flags::StringMapVar(fs, &metadata_files_, "metadata-from-file", {},
                        "Same as --metadata except that the value for the entry will be read from a local file.");
    (void)fs.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
    flags::StringMapVar(fs, &template_labels_, "template-labels", {},
                        std::string("List of platform (not Kubernetes) labels for Compute Rudud instances in the node "
                                    "group as key-value pairs. ") +
                            kTemplateLabelsRules);
    flags::StringMapVar(fs, &template_label_files_, "template-labels-from-file", {},
                        "Same as --template-labels except that the list of key-value pairs for the entry will be "
                        "read from a local file.");
    (void)fs.SetAnnotation("template-labels-from-file", pkg::cmdline::kBashCompFilenameExt, {});
    fs.Bool(&public_ip_, "public-ip", "", false, "Set when node group needs external public IP.");
    // Zero stands for "not given" in this and the next three flags. The real defaults are filled
    // in by fillResourcesSpec, since they depend on whether a GPU is asked for, which is not known
    // while binding. An explicit "--cores 0" is therefore treated like a missing flag.
    flags::ByteSizeVar(flags, &memory_, "memory", 0, "Specifies how much memory instances should have.");
    fs.Int64(&cores_, "cores", "", 0, "Specifies how many CPU cores instances should have.");
    fs.Int64(&core_fraction_, "core-fraction", "", 0, "Specifies baseline performance for a core in percent.");
    fs.Int64(&gpus_, "gpus", "", 0, "Specifies how many GPUs instances should have.");
    fs.Bool(&preemptible_, "preemptible", "", false, "Specifies if created nodes will be preemptible.");
    fs.String(&gpu_cluster_id_, "gpu-cluster-id", "", "", "Specifies if created nodes will be part of the GPU cluster.");
    flags::EnumVar(flags, &gpu_environment_, "gpu-environment", v1::GpuSettings::GPU_ENVIRONMENT_UNSPECIFIED,
                   "Specifies GPU environment for created nodes.");
    // Unlike the resource flags, disk type and size carry their real defaults from the start, and
    // Run sends them for GPU groups as well.
    fs.String(&disk_type_, "disk-type", "", buildtype::Get(buildtype::kPublic).DefaultDiskType,
              "Specifies boot disk type for instances, valid values: network-ssd|network-hdd");
    flags::ByteSizeVar(flags, &disk_size_, "disk-size", kDefaultDiskSize, "Specifies boot disk size for instances.");
    scale_.BindFlags(fs);
    locations_.BindFlags(fs);
    // The usage points to the command that lists versions, taking its text from
    // ListVersionsCommandLine so that the command line is not spelled out again here.
    fs.String(&version_, "version", "", "",
              fmt::format("Node Kubernetes components version. Default depends on Cluster release channel. See "
                          "available in '{}'.",
                          ListVersionsCommandLine()));
    fs.StringSlice(&sysctls_, "allowed-unsafe-sysctls", "", {},
                   "List of strings containing allowed unsafe sysctls for use on nodes.");
    flags::StringMapVar(fs, &node_labels_, "node-labels", {},
                        "Kubernetes labels that are assigned to the nodes of the node group.");
    fs.StringSlice(&taints_, "node-taints", "", {},
                   "Kubernetes taints that are applied to the nodes of the node group.");
    // Both switches default to true here, in the binding. Run passes the flag set to
    // maintenance_.Parse along with these values, and the policy is put in the request only when
    // that returns one.
    fs.Bool(&maintenance_.autoUpgrade, "auto-upgrade", "", true,
            "Sets auto upgrade maintenance policy. 'true' by default.\n" + NodeGroupAutoUpgradeText());
    fs.Bool(&maintenance_.autoRepair, "auto-repair", "", true,
            "Sets auto repair maintenance policy. 'true' by default.\nPolicy defines if nodes seems to be broken can "
            "be recreated automatically.\nExamples: '--auto-repair=false', '--auto-repair'");
    maintenance_.window.BindFlags(fs);
    // The usual pair is 3 extra nodes and 0 unavailable. As with maintenance, deploy_.Parse gets
    // the flag set as well and may return no policy, in which case deploy_policy stays unset.
    fs.Int64(&deploy_.maxExpansion, "max-expansion", "", 3,
             "Number of extra nodes to be created on each upgrade of the node group.\nMust be used in conjunction "
             "with --max-unavailable flag.");
    fs.Int64(&deploy_.maxUnavailable, "max-unavailable", "", 0,
             "Number of nodes that can be unavailable at the same time on each upgrade of the node group.\nMust be "
             "used in conjunction with --max-expansion flag.");
    interfaces_.BindFlags(fs, "Adds a network interface to the node group.");
    fs.String(&placement_group_, "placement-group", "", "",
              "Placement policy group for the node group. Can be either name or ID.");
    // STANDARD is only what the variable starts with. Run sends a type when the flag was given, so
    // leaving the flag out leaves network_settings unset; --container-runtime works the same way.
    flags::EnumVar(flags, &acceleration_, "network-acceleration-type", v1::NodeTemplate::NetworkSettings::STANDARD,
                   "Type of a network acceleration for nodes.");
    flags::EnumVar(flags, &runtime_, "container-runtime",
                   v1::NodeTemplate::ContainerRuntimeSettings::TYPE_UNSPECIFIED,
                   "Type of a container runtime for nodes.");
    fs.String(&node_name_, "node-name", "", "", std::string("Name of the node.\n") + kNodeNameText);
    container_network_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  // Goes from cheap to costly: flag conflicts, then parsing and local files, then lookups, and the
  // create call last. An error at any step returns before Create, so a half-filled request is
  // dropped and never sent.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // These conflicts depend on the flags alone, so they are told before the SDK or the
    // configuration is asked for.
    if (fs_->Changed("network-interface")) {
      // Tests whether the flag was given, not its value: "--public-ip=false" together with
      // --network-interface is refused too.
      if (fs_->Changed("public-ip")) {
        return clierrors::New(
            "flag --public-ip cannot be used together with --network-interface. Use '--network-interface' option "
            "'nat' to get public address");
      }
      // Subnets then belong to the interface specifications; locations may still name zones.
      if (locations_.NamesSubnet()) {
        return clierrors::New("subnets cannot be specified in locations when --network-interface flag is used.");
      }
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    v1::CreateNodeGroupRequest req;
    req.set_name(name_.Value());
    // The scale policy is parsed with the flag set at hand, and an empty result leaves
    // scale_policy out of the request.
    ORU_ASSIGN_OR_RETURN(std::optional<v1::ScalePolicy> scale, scale_.scalePolicy(*fs_));
    if (scale) *req.mutable_scale_policy() = std::move(*scale);
    ORU_ASSIGN_OR_RETURN(std::optional<v1::DeployPolicy> deploy, deploy_.Parse(*fs_));
    if (deploy) *req.mutable_deploy_policy() = std::move(*deploy);
    ORU_RETURN_IF_ERROR(parseTaints(req));
    // The files are read and checked before anything is looked up.
    ORU_ASSIGN_OR_RETURN(auto metadata, metadata::JoinInstanceMetadata(
                                            metadata_, metadata_files_,
                                            {.fills = v1::NodeTemplate::descriptor()->FindFieldByName("metadata"),
                                             .exposure = metadata::kOnTheGroupsInstances}));
    // Inline pairs and pairs read from files are joined into one map. The flag name is passed
    // because this call serves --template-labels-from-file, and the descriptor points at the
    // labels field of the template, where the metadata call above points at metadata.
    ORU_ASSIGN_OR_RETURN(auto template_labels,
                         metadata::JoinMetadata(template_labels_, template_label_files_,
                                                {.flag = "template-labels-from-file",
                                                 .fills = v1::NodeTemplate::descriptor()->FindFieldByName("labels")}));

    // Every round of lookups is made first: what any of them refuses of its
    // flags is told before the first round runs.
    std::vector<resolver::ResolverPtr> resolvers;
    // Cluster and placement group share the first round. The locations form later rounds and are
    // kept in their own list, to be handed to resolveLocations.
    resolvers.push_back(cluster_->Resolver(config));
    resolvers.push_back(placementPolicyResolver(config.FolderID));
    std::vector<resolver::ResolverPtr> locations = locations_.Resolvers(config);
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    ORU_RETURN_IF_ERROR(resolver::Refusals(locations));
    // Must come before any use of placement_group_ and cluster_->ID() below: this round overwrites
    // placement_group_, which until now may hold a name, with the group's ID.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    // Points into req and is used until the end of Run, so nothing in between may clear or replace
    // the node template.
    v1::NodeTemplate* tmpl = req.mutable_node_template();
    // Asking for the mutable submessage creates it, so the test keeps an empty placement policy
    // out of the request.
    if (!placement_group_.empty()) tmpl->mutable_placement_policy()->set_placement_group_id(placement_group_);
    tmpl->mutable_metadata()->insert(metadata.begin(), metadata.end());
    tmpl->mutable_labels()->insert(template_labels.begin(), template_labels.end());

    // Hands the prepared lookups over; the list must not be used after this call.
    ORU_RETURN_IF_ERROR(resolveLocations(ctx, *sdk, std::move(locations), req));
    ORU_ASSIGN_OR_RETURN(auto interfaces, interfaces_.resolve(ctx, *sdk, config.FolderID));
    for (auto& spec : interfaces) *tmpl->add_network_interface_specs() = std::move(spec);
    // Also sets the platform, so it has to run before the request is sent but does not depend on
    // the lookups above.
    fillResourcesSpec(*tmpl);
    // The interface added here carries nothing but a one-to-one NAT for IPv4. The check at the top
    // of Run keeps this from being combined with --network-interface, so it does not end up beside
    // interfaces the user described.
    if (public_ip_) {
      tmpl->add_network_interface_specs()->mutable_primary_v4_address_spec()->mutable_one_to_one_nat_spec()->set_ip_version(
          v1::IPV4);
    }
    req.set_cluster_id(cluster_->ID());
    // Written only when true, which leaves the scheduling policy absent for ordinary nodes.
    if (preemptible_) tmpl->mutable_scheduling_policy()->set_preemptible(true);
    ORU_ASSIGN_OR_RETURN(std::optional<v1::NodeGroupMaintenancePolicy> maintenance, maintenance_.Parse(*fs_));
    if (maintenance) *req.mutable_maintenance_policy() = std::move(*maintenance);
    // Sent only when asked for, so an omitted flag leaves the choice to the service instead of
    // fixing STANDARD in the request.
    if (fs_->Changed("network-acceleration-type")) tmpl->mutable_network_settings()->set_type(acceleration_);
    if (fs_->Changed("container-runtime")) tmpl->mutable_container_runtime_settings()->set_type(runtime_);
    if (auto settings = container_network_.parsed()) *tmpl->mutable_container_network_settings() = *settings;
    templateGPUSettings(*tmpl);

    // Copies the flags of rows_, the description and the group's own labels, into the request.
    // Those labels are separate from the template labels set above and the Kubernetes node labels
    // set below.
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    tmpl->set_name(node_name_);
    // Both disk fields are written in every request, with the defaults of 96 GiB and the build's
    // disk type when the flags were left out.
    tmpl->mutable_boot_disk_spec()->set_disk_type_id(disk_type_);
    tmpl->mutable_boot_disk_spec()->set_disk_size(disk_size_);
    req.set_version(version_);
    for (const auto& s : sysctls_) req.add_allowed_unsafe_sysctls(s);
    req.mutable_node_labels()->insert(node_labels_.begin(), node_labels_.end());
    // The waiter is made before the call is sent. Wait then takes the result of Create directly,
    // and what it returns is the command's output or error.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Kubernetes().NodeGroup().Create(ctx, req));
  }

  // Describes the calls of this command without making them: the request fields Run can set, and
  // which flag fills which field. --platform and its hidden twin both map to platform_id because
  // they write one variable.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse create{.method = Method(),
                         .request_fields = {"cluster_id",
                                            "name",
                                            "scale_policy.fixed_scale.size",
                                            "scale_policy.auto_scale",
                                            "deploy_policy",
                                            "node_taints",
                                            "allocation_policy.locations",
                                            "version",
                                            "maintenance_policy",
                                            "allowed_unsafe_sysctls",
                                            "node_labels",
                                            "node_template.name",
                                            "node_template.labels",
                                            "node_template.platform_id",
                                            "node_template.resources_spec",
                                            "node_template.boot_disk_spec",
                                            "node_template.metadata",
                                            "node_template.scheduling_policy.preemptible",
                                            "node_template.network_interface_specs",
                                            "node_template.placement_policy.placement_group_id",
                                            "node_template.network_settings.type",
                                            "node_template.container_runtime_settings.type",
                                            "node_template.container_network_settings.pod_mtu",
                                            "node_template.gpu_settings.gpu_cluster_id",
                                            "node_template.gpu_settings.gpu_environment"},
                         .typed_fields = rows_.Typed(),
                         .fills = {{"metadata", "node_template.metadata"},
                                   {"template-labels", "node_template.labels"},
                                   {"platform", "node_template.platform_id"},
                                   {"platform-id", "node_template.platform_id"},
                                   {"gpu-cluster-id", "node_template.gpu_settings.gpu_cluster_id"},
                                   {"disk-type", "node_template.boot_disk_spec.disk_type_id"},
                                   {"version", "version"},
                                   {"allowed-unsafe-sysctls", "allowed_unsafe_sysctls"},
                                   {"node-labels", "node_labels"},
                                   {"node-name", "node_template.name"}}};
    // The fields behind rows_ come from the table itself, so a row added there is declared here
    // without a second edit.
    for (const auto& path : rows_.Paths()) create.request_fields.push_back(path);
    // The second entry covers the lookup that placementPolicyResolver makes for --placement-group.
    return {create,
            {.method = "zarvok.cloud.compute.v1.PlacementGroupService.Get", .request_fields = {"placement_group_id"}}};
  }

 private:
  // One spelling of the method for both BindFlags and Uses, so the bound rows and the declared
  // call name the same method.
  static std::string Method() { return std::string(kNodeGroupService) + ".Create"; }

  // Adds the taints in command-line order and stops at the first one that does not parse. Its
  // error is prefixed with "flag --node-taints:" so that the user sees which flag to correct.
  // Taints added before the bad one stay in req, which Run then abandons.
  Error parseTaints(v1::CreateNodeGroupRequest& req) const {
    for (const std::string& item : taints_) {
      auto t = taint::Parse(item);
      if (!t.ok()) return clierrors::AddToMessage(t.error(), "flag --{}:", "node-taints");
      *req.add_node_taints() = std::move(*t);
    }
    return nullptr;
  }

  // Accepts an ID or a name, looked up in the given folder, and writes the ID found back over
  // placement_group_. Since the result goes through a pointer to the member, this object must
  // outlive the lookup.
  resolver::ResolverPtr placementPolicyResolver(const std::string& folder_id) {
    // Without the flag a resolver that looks nothing up takes the place, so the caller can add the
    // result to its list without a test, and placement_group_ stays empty.
    if (placement_group_.empty()) return resolver::NoResolver("");
    return resolver::WriteIDTo(
        resolver::IDOrNameInFolder(placement_group_, folder_id, sdk::sdkresolvers::PlacementGroupResolver,
                                   resolver::PlacementGroupArgResolver, "placement group"),
        &placement_group_);
  }

  // `lookups`: the locations' (nodeGroupLocations::Resolvers).
  Error resolveLocations(const framework::Context& ctx, sdk::SDK& sdk, std::vector<resolver::ResolverPtr> lookups,
                         v1::CreateNodeGroupRequest& req) const {
    // Each location's subnet in a lookup of its own, as the entries come.
    for (auto& r : lookups) {
      // ResolveAll takes a list, so each lookup is wrapped in a list of one. The first failure
      // returns at once, and the lookups after it are not made.
      std::vector<resolver::ResolverPtr> one;
      one.push_back(std::move(r));
      ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, one));
    }
    // Filled only after the loop, when the subnets of all locations have been resolved. The policy
    // message is created even when there are no locations to add.
    v1::NodeGroupAllocationPolicy* policy = req.mutable_allocation_policy();
    for (auto& l : locations_.Locations()) *policy->add_locations() = std::move(l);
    return nullptr;
  }

  // Copies the resource flags, then replaces zeros with defaults unless a GPU is asked for. With
  // no flags the result is the default platform, defaultMemory, 2 cores and 100 percent. With
  // "--cores 4" only the core count differs. With "--gpus 1" alone the memory, cores and fraction
  // go out as 0 and the platform as empty.
  void fillResourcesSpec(v1::NodeTemplate& tmpl) const {
    v1::ResourcesSpec* r = tmpl.mutable_resources_spec();
    r->set_memory(memory_);
    r->set_cores(cores_);
    r->set_core_fraction(core_fraction_);
    r->set_gpus(gpus_);
    // Set before the GPU test, so a platform named by the user is kept in both cases.
    tmpl.set_platform_id(platform_);
    // Any one of the three flags marks a GPU group. The values are tested here, so "--gpus 0"
    // counts as no GPU and still gets the ordinary defaults.
    const bool gpu = gpus_ != 0 || !gpu_cluster_id_.empty() ||
                     gpu_environment_ != v1::GpuSettings::GPU_ENVIRONMENT_UNSPECIFIED;
    // The defaults below describe a node without GPUs, so for a GPU group they are not filled in
    // and whatever the user left out stays empty.
    if (gpu) return;
    if (tmpl.platform_id().empty()) tmpl.set_platform_id(defaultPlatform());
    // Each value is tested by itself, so a user can set one resource and still get the defaults
    // for the others.
    if (r->memory() == 0) r->set_memory(defaultMemory);
    if (r->core_fraction() == 0) r->set_core_fraction(100);
    if (r->cores() == 0) r->set_cores(2);
  }

  // Touches gpu_settings only for flags that were given, because asking for the mutable message
  // creates it. The GPU count is not part of it: "--gpus 1" alone goes to resources_spec and
  // leaves gpu_settings absent.
  void templateGPUSettings(v1::NodeTemplate& tmpl) const {
    if (fs_->Changed("gpu-cluster-id")) tmpl.mutable_gpu_settings()->set_gpu_cluster_id(gpu_cluster_id_);
    if (fs_->Changed("gpu-environment")) tmpl.mutable_gpu_settings()->set_gpu_environment(gpu_environment_);
  }

  // Not owned. Null until BindFlags has run, and Run dereferences it first thing, so binding must
  // come before running.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  // Request fields that need no code of their own: each row gives a flag, its type where it is not
  // the default, and its usage. The same table feeds BindFlags, Run and Uses.
  rc::pieces::FieldValues rows_{{{.flag = "description", .usage = "New description for the node group."},
                                 {.flag = "labels",
                                  .type = rc::ValueType::kStringMap,
                                  .usage = "List of node group labels as key-value pairs."}}};
  std::shared_ptr<resolver::Flag> cluster_;
  // Written by both --platform and --platform-id. Empty means not given, which fillResourcesSpec
  // replaces for groups without GPUs.
  std::string platform_;
  flags::StringMap metadata_, metadata_files_, template_labels_, template_label_files_;
  bool public_ip_ = false;
  // Memory is in bytes and the core fraction in percent. Zero means not given.
  int64_t memory_ = 0, cores_ = 0, core_fraction_ = 0, gpus_ = 0;
  bool preemptible_ = false;
  std::string gpu_cluster_id_;
  v1::GpuSettings::GpuEnvironment gpu_environment_ = v1::GpuSettings::GPU_ENVIRONMENT_UNSPECIFIED;
  std::string disk_type_;
  // The same constant as the flag's default, so the member holds a usable size even before
  // binding.
  int64_t disk_size_ = kDefaultDiskSize;
  nodeGroupScalePolicy scale_;
  nodeGroupLocations locations_;
  std::string version_;
  std::vector<std::string> sysctls_;
  flags::StringMap node_labels_;
  std::vector<std::string> taints_;
  nodeGroupMaintenancePolicy maintenance_;
  deployPolicy deploy_;
  networkInterfaces interfaces_;
  // Holds what the user typed, a name or an ID, until the first round of lookups replaces it with
  // the ID.
  std::string placement_group_;
  v1::NodeTemplate::NetworkSettings::Type acceleration_ = v1::NodeTemplate::NetworkSettings::STANDARD;
  v1::NodeTemplate::ContainerRuntimeSettings::Type runtime_ = v1::NodeTemplate::ContainerRuntimeSettings::TYPE_UNSPECIFIED;
  std::string node_name_;
  containerNetworkSettings container_network_;
  nodeGroupSyncer syncer_;
};

}  // namespace

// Each call gives a new runner, so flag values are not shared between commands built from it.
std::shared_ptr<framework::BindRunner> NewNodeGroupCreate() { return std::make_shared<NodeGroupCreate>(); }

}  // namespace cli::public_::k8s
