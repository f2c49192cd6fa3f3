// update: one Update of the instance whose mask names what the flags change.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/public/compute/instance/settings.h"
#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

using framework::clierrors::New;

// The paths of the flags that are not rows.
const flags::MaskTable& OtherMaskTable() {
  // Built once on first use and never freed, so the reference stays valid until the process ends.
  // Flags that are two names or two sources of one field share a path, as platform and platform-id
  // do. The resource flags and metadata-options are absent because Mask adds their paths itself.
  static const flags::MaskTable* const kTable = new flags::MaskTable{
      {"metadata", "metadata"},
      {"metadata-from-file", "metadata"},
      {"platform-id", "platform_id"},
      {"platform", "platform_id"},
      {"placement-group-name", "placement_policy.placement_group_id"},
      {"placement-group-id", "placement_policy.placement_group_id"},
      {"placement-group-partition", "placement_policy.placement_group_partition"},
      {"host-group-id", "placement_policy.host_affinity_rules"},
      {"host-group-name", "placement_policy.host_affinity_rules"},
      {"host-id", "placement_policy.host_affinity_rules"},
      {"no-host-affinity-rules", "placement_policy.host_affinity_rules"},
      {"service-account-name", "service_account_id"},
      {"service-account-id", "service_account_id"},
      {"network-settings", "network_settings"},
      {"serial-port-settings", "serial_port_settings"},
      {"preemptible", "scheduling_policy.preemptible"},
      {"maintenance-policy", "maintenance_policy"},
      {"maintenance-grace-period", "maintenance_grace_period"},
  };
  return *kTable;
}

const resolver::Description& PlacementGroupPair() {
  // An empty value has a meaning for this pair: it takes the instance out of its group. Run's own
  // check refuses it only together with a nonzero partition.
  static const resolver::Description* const kDesc = placementgroup::PlacementGroupDescription().WithUsages(
      "Placement group to add the instance to (use an empty string to "
      "remove the instance from placement "
      "group).");
  return *kDesc;
}

const resolver::Description& HostGroupPair() {
  // Here an empty value is refused by HostAffinityRefusal; clearing the rules has its own flag.
  static const resolver::Description* const kDesc = hostgroup::Description().WithUsages(
      "Host group to place the instance to (to clear affinity rules use "
      "--no-host-affinity-rules).");
  return *kDesc;
}

const resolver::Description& ServiceAccountPair() {
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "Service account, which token can be obtained inside VM from "
      "metadata service.");
  return *kDesc;
}

// Asks whether a flag was given, not whether its value differs from the default, so --gpus 0
// counts as a change.
bool AnyChanged(const pkg::cmdline::FlagSet& fs, auto names) {
  for (std::string_view name : names) {
    if (fs.Changed(name)) return true;
  }
  return false;
}

// Builds one Update request from the flags given. Run computes the mask first, makes the checks
// that need no lookup, resolves names to IDs, fills the request and waits for the result. Many
// fields are filled whether or not their flag was given, because the mask tells the service which
// of them to apply; a new flag therefore needs a mask path as well as a field.
class InstanceUpdate : public framework::BindRunner, public rc::Described, public instanceCmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithSync::BindFlags(fs);
    // Kept because Run must later ask which flags were given; the flag set is not owned and has to
    // outlive this object.
    fs_ = &fs;
    mask_ = flags::MaskFlagSet(fs, {"no-host-affinity-rules"});
    flags::CommandLineFlags flags(fs);
    rows_.BindFlags(fs, Method());
    flags::StringMapVar(fs, &metadata_, "metadata", {},
                        fmt::format("Metadata to be made available to the guest operating system running on the "
                                    "instance.\nSee for details {}/compute/concepts/vm-metadata",
                                    buildtype::GetParams().DocsBaseURL));
    flags::KeyValueFlagSetVar(fs, metadata_options_, "metadata-options",
                              "Options set the access mode to instance's metadata.");
    flags::StringMapVar(fs, &metadata_files_, "metadata-from-file", {},
                        "Same as --metadata except that the value for the entry will be read from a local file.");
    (void)fs.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
    // The zero defaults of the resource flags are never taken as a request for zero; ResourcesSpec
    // copies a value only if its flag was given.
    flags::ByteSizeVar(flags, &memory_, "memory", 0, "Specifies how much memory instance should have.");
    fs.Int64(&cores_, "cores", "", 0, "Specifies how many CPU cores instance should have.");
    fs.Int64(&core_fraction_, "core-fraction", "", 0,
             "If provided, specifies baseline performance for a core in percent.");
    fs.Int64(&gpus_, "gpus", "", 0, "Specifies how many GPUs instance should have.");
    // Two names of one field: the one given last wins.
    fs.String(&platform_id_, "platform-id", "", "", "Specifies platform ID for the instance.");
    (void)fs.MarkHidden("platform-id");
    fs.String(&platform_id_, "platform", "", "", "Specifies platform for the instance.");
    flags::KeyValueFlagSetVar(fs, network_, "network-settings", "Network settings for the instance.");
    flags::KeyValueFlagSetVar(fs, serial_, "serial-port-settings", "Serial port settings for the instance.");
    fs.Bool(&preemptible_, "preemptible", "", false, "Specifies whether instance preemptible or not");
    flags::EnumVar(flags, &maintenance_policy_, "maintenance-policy", v1::MAINTENANCE_POLICY_UNSPECIFIED,
                   "Behaviour on maintenance events.");
    flags::DurationVar(fs, flags::MessageSlot::Of(&grace_period_), "maintenance-grace-period", nullptr,
                       "Time between notification via metadata service and maintenance.");
    placement_group_ = PlacementGroupPair().BindFlag(flags);
    fs.Int64(&partition_, "placement-group-partition", "", 0, "Specifies placement group partition for the instance.");
    host_group_ = HostGroupPair().BindFlag(flags);
    fs.String(&host_id_, "host-id", "", "",
              "Host to place the instance to (to remove all affinity rules use --no-host-affinity-rules).");
    fs.Bool(&no_host_rules_, "no-host-affinity-rules", "", false, "Clear host affinity rules");
    service_account_ = ServiceAccountPair().BindFlag(flags);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateInstanceRequest request;
    // Comes first so that a command with nothing to change fails before the SDK or the config is
    // asked for.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), Mask(request));
    // Joined before any lookup, so a failure here ends the command early; the result goes into the
    // request further down.
    ORU_ASSIGN_OR_RETURN(auto joined,
                         metadata::JoinInstanceMetadata(
                             metadata_, metadata_files_,
                             {.fills = v1::UpdateInstanceRequest::descriptor()->FindFieldByName("metadata")}));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(Resolver(config, args));
    // The placement group, host group and service account may be left out, hence Optional; the
    // instance resolver above gets no such option.
    resolvers.push_back(placement_group_->Resolver(config, {resolver::Optional()}));
    resolvers.push_back(host_group_->Resolver(config, {resolver::Optional()}));
    resolvers.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    // What the flags alone tell is told before the instance and the objects
    // named beside it are looked up or read: a name given stands for the
    // object its lookup finds.
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    // A partition means something only within a named group: --placement-group-partition 2 alone
    // is refused here, while 0 passes as no partition.
    if (partition_ != 0 && !placement_group_->NamesObject()) {
      return New("empty placement-group-id or placement-group-name cannot be used with --placement-group-partition");
    }
    ORU_RETURN_IF_ERROR(HostAffinityRefusal());
    // The ID() calls below, including the one in ResourcesSpec, depend on this having succeeded.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    ORU_RETURN_IF_ERROR(ResourcesSpec(ctx, *sdk, request));
    // Calling the mutable accessor would itself create the submessage, so it stays behind the
    // check and an unused flag leaves the field absent.
    if (fs_->Changed("network-settings")) request.mutable_network_settings()->set_type(network_->parsedElem);
    if (fs_->Changed("serial-port-settings")) {
      request.mutable_serial_port_settings()->set_ssh_authorization(serial_->parsedElem);
    }
    // The second test keeps an empty optional from being dereferenced.
    if (fs_->Changed("metadata-options") && metadata_options_->parsedElem) {
      *request.mutable_metadata_options() = *metadata_options_->parsedElem;
    }
    // Set without looking at the flags. With --new-name web alone, an empty group ID and partition
    // 0 travel too, but the mask holds only "name", so the placement is left as it is.
    v1::PlacementPolicy* placement = request.mutable_placement_policy();
    HostAffinityRules(placement);
    placement->set_placement_group_id(placement_group_->ID());
    placement->set_placement_group_partition(partition_);
    auto waiter = Sync(ctx, deps);
    request.set_instance_id(ID());
    // Writes the values of the flags declared in rows_; an error returns before the Update is
    // sent.
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.mutable_metadata()->insert(joined.begin(), joined.end());
    request.set_platform_id(platform_id_);
    request.set_service_account_id(service_account_->ID());
    // False is sent both when the flag is absent and for --preemptible=false; only the path in the
    // mask tells the two apart.
    request.mutable_scheduling_policy()->set_preemptible(preemptible_);
    request.set_maintenance_policy(maintenance_policy_);
    // Guarded because an empty duration message would read as a grace period of zero, not as none.
    if (grace_period_) *request.mutable_maintenance_grace_period() = *grace_period_;
    return waiter.Wait(sdk->Compute().Instance().Update(ctx, request));
  }

  // Declares the calls Run can make: the Update and the Get that ResourcesSpec sends when only
  // some resources are given. Fields newly set in Run have to be added to the list by hand unless
  // they come from rows_.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse update{
        .method = Method(),
        .request_fields = {"instance_id", "update_mask", "metadata", "platform_id", "resources_spec.memory",
                           "resources_spec.cores", "resources_spec.core_fraction", "resources_spec.gpus",
                           "service_account_id", "network_settings.type", "serial_port_settings.ssh_authorization",
                           "metadata_options", "placement_policy.placement_group_id",
                           "placement_policy.placement_group_partition", "placement_policy.host_affinity_rules",
                           "scheduling_policy.preemptible", "maintenance_policy", "maintenance_grace_period"},
        .typed_fields = rows_.Typed(),
        .fills = {{"metadata", "metadata"},
                  {"platform", "platform_id"},
                  {"platform-id", "platform_id"},
                  {"host-id", "placement_policy.host_affinity_rules[].values"}}};
    for (const auto& path : rows_.Paths()) update.request_fields.push_back(path);
    // Takes the pairs from the same table that Mask uses, so the two cannot drift apart.
    for (const auto& [flag, path] : UpdateMaskTable()) update.mask.emplace_back(flag, path);
    // resources_spec and the metadata options are in no table, since Mask adds them itself, so
    // they are added here separately as well.
    update.mask.emplace_back("cores", "resources_spec");
    for (const char* option : {"aws_v1_http_endpoint", "aws_v1_http_token", "gce_http_endpoint", "gce_http_token"}) {
      update.mask.emplace_back("metadata-options", fmt::format("metadata_options.{}", option));
    }
    return {
        update,
        {.method = fmt::format("{}.Get", kService), .request_fields = {"instance_id"}, .reply_fields = {"resources"}}};
  }

 private:
  static std::string Method() { return fmt::format("{}.Update", kService); }

  // Merges into a copy, so the shared static table is not altered.
  flags::MaskTable UpdateMaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table.insert(OtherMaskTable().begin(), OtherMaskTable().end());
    return table;
  }

  // Uses the same list of flags as ResourcesSpec, so the mask names resources_spec exactly when
  // the message carries it.
  bool ResourcesChanged() const { return AnyChanged(*fs_, resourcesSpecFlags); }
  bool MetadataOptionsChanged() const { return AnyChanged(*fs_, metadataOptionsSpecFlags); }

  // The sorted table paths, then resources_spec, then the metadata options
  // set, never re-sorted; none is "no fields to update".
  Result<google::protobuf::FieldMask> Mask(const v1::UpdateInstanceRequest& request) const {
    google::protobuf::FieldMask mask;
    // With --cores 4 alone the table flags yield the "no fields" error. It is forgiven because a
    // resource flag was given, and the mask starts empty and gains resources_spec below. Other
    // errors are returned whatever flags were given.
    auto from_flags = mask_.UpdateMaskFromFlags(UpdateMaskTable(), request);
    if (from_flags.ok()) {
      mask = *from_flags;
    } else if (!fendral::errors::Is(from_flags.error(), flags::ErrNoFieldsToUpdate()) ||
               !(ResourcesChanged() || MetadataOptionsChanged())) {
      return from_flags.error();
    }
    // One path covers the whole message, which is why ResourcesSpec must supply all four values
    // and not just the changed ones.
    if (ResourcesChanged()) mask.add_paths("resources_spec");
    if (MetadataOptionsChanged()) {
      for (const auto& path : metadata_options_->UpdateMask()) mask.add_paths(path);
    }
    // Options that are all unspecified name no path, and an empty mask would
    // name every field of the instance.
    if (mask.paths().empty()) return flags::ErrNoFieldsToUpdate();
    return mask;
  }

  // All four given: sent as they are; some: the instance's own resources with
  // the given ones replaced.
  Error ResourcesSpec(const framework::Context& ctx, sdk::SDK& sdk, v1::UpdateInstanceRequest& request) const {
    // Returns before the mutable accessor, so the request has no resources message when no
    // resource flag was given.
    if (!ResourcesChanged()) return nullptr;
    v1::ResourcesSpec* spec = request.mutable_resources_spec();
    bool all = true;
    for (std::string_view name : resourcesSpecFlags) all = all && fs_->Changed(name);
    if (!all) {
      // The fields not given must keep their present values, so they are read from the instance
      // first. This needs the resolved ID.
      v1::GetInstanceRequest get;
      get.set_instance_id(ID());
      ORU_ASSIGN_OR_RETURN(v1::Instance instance, sdk.Compute().Instance().Get(ctx, get));
      // Going on without the resources would send zeros for every value the user left out.
      if (!instance.has_resources()) return New("nil resources description");
      spec->set_memory(instance.resources().memory());
      spec->set_cores(instance.resources().cores());
      spec->set_core_fraction(instance.resources().core_fraction());
      spec->set_gpus(instance.resources().gpus());
    }
    // Overlays the given values: an instance with 2 cores and 1 GPU updated with --cores 4 is sent
    // 4 cores and 1 GPU. Testing Changed and not the value lets --gpus 0 through as a real zero.
    if (fs_->Changed("memory")) spec->set_memory(memory_);
    if (fs_->Changed("cores")) spec->set_cores(cores_);
    if (fs_->Changed("core-fraction")) spec->set_core_fraction(core_fraction_);
    if (fs_->Changed("gpus")) spec->set_gpus(gpus_);
    return nullptr;
  }

  // True even for an empty value, which is how HostAffinityRefusal can tell an empty name from a
  // flag that was not given.
  bool HostGroupGiven() const { return fs_->Changed("host-group-id") || fs_->Changed("host-group-name"); }

  // The rules' own checks, before the host group is looked up: a group and
  // a host given must name one, and no rule goes with
  // --no-host-affinity-rules (given at all, even as false).
  Error HostAffinityRefusal() const {
    // Empty values are reported before the conflict with --no-host-affinity-rules, so a command
    // with both mistakes shows this message first.
    if (HostGroupGiven() && !host_group_->NamesObject()) return New("empty host-group-id or host-group-name");
    if (fs_->Changed("host-id") && host_id_.empty()) return New("empty host-id");
    if (fs_->Changed("no-host-affinity-rules") && (HostGroupGiven() || fs_->Changed("host-id"))) {
      return New("--host-group-id, --host-group-name, --host-id are incompatible with --no-host-affinity-rules");
    }
    return nullptr;
  }

  // The host group's rule, then the host's, once the group is looked up.
  void HostAffinityRules(v1::PlacementPolicy* placement) const {
    using Rule = v1::PlacementPolicy::HostAffinityRule;
    // Appends a rule with a single value; a host group and a host given together make two rules,
    // not one rule with two values.
    auto add = [&](const char* key, const std::string& value) {
      Rule* rule = placement->add_host_affinity_rules();
      rule->set_key(key);
      rule->set_op(Rule::IN);
      rule->add_values(value);
    };
    // With neither flag the list stays empty. Together with the mask path that
    // --no-host-affinity-rules maps to, the empty list is what clears the rules.
    if (HostGroupGiven()) add("oru.hostGroupId", host_group_->ID());
    if (fs_->Changed("host-id")) add("oru.hostId", host_id_);
  }

  // Null until BindFlags has run; the Changed checks dereference it, so binding must come before
  // Run.
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::MaskFlagSet mask_;
  // A row added here gets its flag, mask path, request field and entry in Uses from the calls on
  // rows_, with no further code.
  rc::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "A new name of the instance.", .path = "name"},
       {.flag = "description", .usage = "Specifies a textual description of the instance."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = cmdcommon::kLabelsUsage}}};
  std::map<std::string, std::string> metadata_;
  std::map<std::string, std::string> metadata_files_;
  int64_t memory_ = 0;
  int64_t cores_ = 0;
  int64_t core_fraction_ = 0;
  int64_t gpus_ = 0;
  std::string platform_id_;
  std::shared_ptr<resolver::Flag> placement_group_;
  int64_t partition_ = 0;
  std::shared_ptr<resolver::Flag> host_group_;
  std::string host_id_;
  bool no_host_rules_ = false;
  // Created with the object so that BindFlags can share it with the flag set; Run then reads the
  // parsed value from the same instance.
  std::shared_ptr<networkSetting> network_ = std::make_shared<networkSetting>();
  std::shared_ptr<serialSetting> serial_ = std::make_shared<serialSetting>();
  bool preemptible_ = false;
  std::shared_ptr<resolver::Flag> service_account_;
  std::shared_ptr<metadataOptions> metadata_options_ = std::make_shared<metadataOptions>();
  v1::MaintenancePolicy maintenance_policy_ = v1::MAINTENANCE_POLICY_UNSPECIFIED;
  // Optional so that a period that was not given differs from one of zero.
  std::optional<google::protobuf::Duration> grace_period_;
};

}  // namespace

// The runner holds the flag values as members, so binding and running must use this one shared
// object.
Command UpdateCommand() {
  return Command{
      .use = "update <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Update the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceUpdate>(),
  };
}

}  // namespace cli::public_::compute::instance
