#include "cli/pkg/public/compute/instance/create.h"

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/disk/size.h"
#include "cli/pkg/public/compute/gpucluster/gpucluster.h"
#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/public/compute/instance/create_parse.h"
#include "cli/pkg/public/compute/instance/create_steps.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/compute/compute.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {
namespace {

constexpr const char* kCreateService = "zarvok.cloud.compute.v1.InstanceService.Create";

const resolver::Description& PlacementGroupFlags() {
  static const resolver::Description* const kDesc =
      placementgroup::PlacementGroupDescription().WithUsages("Placement group to create the instance in.");
  return *kDesc;
}

const resolver::Description& HostGroupFlags() {
  static const resolver::Description* const kDesc =
      hostgroup::Description().WithUsages("Host group to create the instance in.");
  return *kDesc;
}

const resolver::Description& GpuClusterFlags() {
  static const resolver::Description* const kDesc =
      gpucluster::Description().WithUsages("GPU cluster to create the instance in.");
  return *kDesc;
}

const resolver::Description& ServiceAccountFlags() {
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "Service account, which token can be obtained inside VM from "
      "metadata service.");
  return *kDesc;
}

void MarkFiles(pkg::cmdline::FlagSet& fs, const char* name, std::vector<std::string> extensions) {
  (void)fs.SetAnnotation(name, pkg::cmdline::kBashCompFilenameExt, std::move(extensions));
}

}  // namespace

createBootDisk::createBootDisk()
    : specHolder([this](diskspec::CreateDisk& disk, const std::shared_ptr<keyvalue::FlagSet>& fs) {
        if (coiImage) {
          disk.BindCOIFlags(common::SpecFlags(fs));
        } else {
          disk.BindFlags(common::SpecFlags(fs));
        }
      }) {}

useBootDisk::useBootDisk()
    : specHolder([](diskspec::AttachDisk& disk, const std::shared_ptr<keyvalue::FlagSet>& fs) {
        disk.BindFlags(common::SpecFlags(fs));
      }) {}

InstanceCreate::InstanceCreate()
    : CreateDisk(std::make_shared<createDisks>(
          [](diskspec::CreateDisk& d, const auto& fs) { d.BindFlags(common::SpecFlags(fs)); })),
      AttachDisk(std::make_shared<attachDisks>(
          [](diskspec::AttachDisk& d, const auto& fs) { d.BindFlags(common::SpecFlags(fs)); })),
      CreateBootDisk(std::make_shared<createBootDisk>()),
      UseBootDisk(std::make_shared<useBootDisk>()),
      AttachFilesystem(std::make_shared<attachFilesystems>(
          [](filesystem::FilesystemSpec& f, const auto& fs) { f.BindFlags(common::SpecFlags(fs)); })),
      AttachLocalDisk(std::make_shared<attachLocalDisks>(
          [](localdisk::LocalDiskSpec& l, const auto& fs) { l.BindFlags(common::SpecFlags(fs)); })),
      NetworkSetting(std::make_shared<networkSetting>()),
      NetworkInterface(std::make_shared<networkInterfaces>(
          [](networkinterfacespec::Network& n, const auto& fs) { n.BindFlags(fs); })),
      SerialSettings(std::make_shared<serialSetting>()),
      MetadataOptions(std::make_shared<metadataOptions>()) {}

void InstanceCreate::BindFlags(pkg::cmdline::FlagSet& fs) {
  flagSet = &fs;
  flags::CommandLineFlags flags(fs);
  const buildtype::Params& edition = buildtype::GetParams();
  Name.BindFlags(fs, "A name of the instance.");
  fs.String(&Description, "description", "", "", "Specifies a textual description of the instance.");
  flags::StringMapVar(fs, &Labels, "labels", {}, cmdcommon::kLabelsUsage);
  fs.String(&Zone, "zone", "", "", "The zone of the instance to create.");
  flags::StringMapVar(fs, &Metadata, "metadata", {},
                      "Metadata to be made available to the guest operating system running on the instance.\nSee "
                      "for details " +
                          edition.DocsBaseURL + "/compute/concepts/vm-metadata");
  flags::KeyValueFlagSetVar(fs, MetadataOptions, "metadata-options",
                            "Options set the access mode to instance's metadata.");
  flags::StringMapVar(fs, &MetadataFiles, "metadata-from-file", {},
                      "Same as --metadata except that the value for the entry will be read from a local file.");
  MarkFiles(fs, "metadata-from-file", {});
  fs.String(&SSHKeyFile, "ssh-key", "", "",
            "Creates user 'oru-user' and adds SSH key from specified file to authorized keys using cloud-config.\n"
            "If your need more flexibility, use cloud-config passed in 'user-data' metadata key.");
  MarkFiles(fs, "ssh-key", {"pub"});
  fs.Bool(&PublicIP, "public-ip", "", false,
          "If true, one-to-one NAT public IP will be created for the default network interface. Cannot be passed "
          "together with --network-interface");
  fs.String(&PublicAddress, "public-address", "", "",
            "If set, one-to-one NAT public IP will be created for the default network interface with the specified "
            "value. Cannot be passed together with --network-interface");
  flags::KeyValueFlagSetVar(fs, CreateDisk, "create-disk", "Creates and attaches persistent disks to the instance.");
  flags::KeyValueFlagSetVar(fs, AttachDisk, "attach-disk",
                            "Attaches persistent disks to the instances. The specified disks must already exist.");
  flags::KeyValueFlagSetVar(fs, CreateBootDisk, "create-boot-disk",
                            "Creates a new disk and uses it as a boot disk of the instance.");
  flags::KeyValueFlagSetVar(fs, UseBootDisk, "use-boot-disk",
                            "Uses an already existing disk as a boot disk of the instance.");
  flags::KeyValueFlagSetVar(fs, AttachFilesystem, "attach-filesystem",
                            "Attaches filesystems to the instances. The specified filesystems must already exist.");
  flags::KeyValueFlagSetVar(fs, AttachLocalDisk, "attach-local-disk", "Attaches local disks to the instances.");
  flags::KeyValueFlagSetVar(fs, NetworkSetting, "network-settings", "Network settings for the instance.");
  flags::KeyValueFlagSetVar(fs, NetworkInterface, "network-interface", "Adds a network interface to the instance.");
  flags::KeyValueFlagSetVar(fs, SerialSettings, "serial-port-settings", "Serial port settings for the instance.");
  flags::ByteSizeVar(flags, &Memory, "memory", 2 * disk::kGiB, "Specifies how much memory instance should have.");
  fs.Int64(&Cores, "cores", "", 2, "Specifies how many CPU cores instance should have.");
  fs.Int64(&CoreFraction, "core-fraction", "", 0, "If provided, specifies baseline performance for a core in percent.");
  fs.Int64(&GPUs, "gpus", "", 0, "Specifies how many GPUs instance should have.");
  fs.String(&PlatformID, "platform-id", "", edition.DefaultComputePlatform, "Specifies platform ID for the instance.");
  (void)fs.MarkHidden("platform-id");
  fs.String(&PlatformID, "platform", "", edition.DefaultComputePlatform, "Specifies platform for the instance.");
  fs.String(&Hostname, "hostname", "", "", "Creates instance with specified hostname.");
  fs.Bool(&Preemptible, "preemptible", "", false, "Creates preemptible instance.");
  flags::TrimmedEnumVar(flags, &MaintenancePolicy, "maintenance-policy", v1::MAINTENANCE_POLICY_UNSPECIFIED,
                        "Behaviour on maintenance events.");
  flags::DurationVar(fs, flags::MessageSlot::Of(&MaintenanceGracePeriod), "maintenance-grace-period", nullptr,
                     "Time between notification via metadata service and maintenance.");
  PlacementGroup = PlacementGroupFlags().BindFlag(flags);
  fs.Int64(&PlacementGroupPartition, "placement-group-partition", "", 0,
           "Specifies placement group partition for the instance.");
  HostGroup = HostGroupFlags().BindFlag(flags);
  fs.String(&HostID, "host-id", "", "", "Host to create the instance in.");
  GpuCluster = GpuClusterFlags().BindFlag(flags);
  serviceAccount = ServiceAccountFlags().BindFlag(flags);
  ImageFolder.BindFlags(fs, "image");
  instanceSyncer::BindFlags(fs);
}

Error InstanceCreate::Validate() const {
  const bool interfaces = !NetworkInterface->specs().empty();
  // Given at all, even as false, --public-ip is refused beside an interface.
  if (flagSet->Changed("public-ip") && interfaces) {
    return clierrors::New(
        "flag --public-ip cannot be used together with --network-interface. Use '--network-interface' option "
        "'nat-ip-version=ipv4' to get public address");
  }
  if (!PublicAddress.empty() && interfaces) {
    return clierrors::New(
        "flag --public-address cannot be used together with --network-interface. Use '--network-interface' option "
        "'nat-address=' to set public address");
  }
  return flags::MaxOneFlagChanged(*flagSet, {"create-boot-disk", "use-boot-disk"});
}

Result<encoder::Value> InstanceCreate::Run(const framework::Context& ctx, framework::Deps& deps,
                                           const framework::Args& args) {
  return RunInstanceCreate(ctx, deps, args,
                           [] { return std::pair<std::string, std::string>("ubuntu-1804-lts", "standard-images"); });
}

Result<encoder::Value> InstanceCreate::RunInstanceCreate(const framework::Context& ctx, framework::Deps& deps,
                                                         const framework::Args& args,
                                                         const bootDiskParamsFunc& boot_disk_params) {
  ORU_RETURN_IF_ERROR(Validate());
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  ORU_RETURN_IF_ERROR(Name.Parse(args));
  const std::string& folder = config.FolderID;
  const std::string& image_folder = ImageFolder.ID();
  ORU_ASSIGN_OR_RETURN(auto metadata, ParseMetadata(Metadata, MetadataFiles, SSHKeyFile));

  // Every parse appends the resolvers that fill ids into its messages.
  std::vector<resolver::ResolverPtr> resolvers;
  ORU_ASSIGN_OR_RETURN(auto boot, ParseBootDisk(*this, folder, image_folder, boot_disk_params, resolvers));
  ORU_ASSIGN_OR_RETURN(auto secondary, ParseSecondaryDisks(*this, folder, image_folder, resolvers));
  ORU_ASSIGN_OR_RETURN(auto local_disks, ParseLocalDisks(*this, folder, resolvers));
  ORU_ASSIGN_OR_RETURN(auto filesystems, ParseFilesystems(*this, folder, resolvers));
  ORU_ASSIGN_OR_RETURN(auto interfaces, ParseNetworkInterfaces(*this, folder, resolvers));

  std::optional<v1::NetworkSettings> network_settings;
  if (NetworkSetting->parsedElem != v1::NetworkSettings::TYPE_UNSPECIFIED) {
    network_settings.emplace().set_type(NetworkSetting->parsedElem);
  }
  std::optional<v1::SerialPortSettings> serial_settings;
  if (SerialSettings->parsedElem != v1::SerialPortSettings::SSH_AUTHORIZATION_UNSPECIFIED) {
    serial_settings.emplace().set_ssh_authorization(SerialSettings->parsedElem);
  }
  // The references are looked up in a round of their own, after the disks;
  // what their flags refuse is told before either round.
  std::vector<resolver::ResolverPtr> references;
  references.push_back(PlacementGroup->Resolver(config, {resolver::Optional()}));
  references.push_back(serviceAccount->Resolver(config, {resolver::Optional()}));
  references.push_back(HostGroup->Resolver(config, {resolver::Optional()}));
  references.push_back(GpuCluster->Resolver(config, {resolver::Optional()}));
  ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
  ORU_RETURN_IF_ERROR(resolver::Refusals(references));
  // The zone and the partition are the flags' own rules, told before the
  // first lookup; a placement group name stands for the group it finds.
  const std::string zone = config.ZoneWithFallbacks(Zone, deps.Log().get());
  if (zone.empty()) return clierrors::New("flag --zone is required");
  if (PlacementGroupPartition != 0 && !PlacementGroup->NamesObject()) {
    return clierrors::New(
        "flag --placement-group-partition cannot be used without --placement-group-name or --placement-group-id");
  }
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));

  if (UseBootDisk->last() != nullptr && UseBootDisk->coiImage) {
    if (Error err = ValidateCOIDisk(ctx, *sdk, boot->disk_id())) {
      return clierrors::WithMessagef(err, "disk can't be used: '{}'", fendral::errors::TextOf(err));
    }
  }

  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, references));

  if (interfaces.empty()) {
    ORU_ASSIGN_OR_RETURN(v1::NetworkInterfaceSpec spec,
                         DeduceNetworkInterface(ctx, *sdk, folder, zone, PublicAddress, PublicIP));
    interfaces.push_back(std::make_unique<v1::NetworkInterfaceSpec>(std::move(spec)));
  }
  std::vector<v1::AttachedDiskSpec*> created{boot.get()};
  for (const auto& spec : secondary) created.push_back(spec.get());
  ORU_RETURN_IF_ERROR(SetSizesOfCreatedDisks(ctx, *sdk, created));
  if (!flagSet->Changed("platform") && flagSet->Changed("gpus")) {
    PlatformID = buildtype::GetParams().DefaultComputeGPUPlatform;
  }

  v1::CreateInstanceRequest request;
  request.set_folder_id(folder);
  request.set_name(Name.Value());
  request.set_description(Description);
  request.mutable_labels()->insert(Labels.begin(), Labels.end());
  request.set_zone_id(zone);
  request.set_platform_id(PlatformID);
  v1::ResourcesSpec* resources = request.mutable_resources_spec();
  resources->set_memory(Memory);
  resources->set_cores(Cores);
  resources->set_core_fraction(CoreFraction);
  resources->set_gpus(GPUs);
  request.mutable_metadata()->insert(metadata.begin(), metadata.end());
  if (MetadataOptions->parsedElem) *request.mutable_metadata_options() = *MetadataOptions->parsedElem;
  request.set_allocated_boot_disk_spec(boot.release());
  for (auto& spec : secondary) request.mutable_secondary_disk_specs()->AddAllocated(spec.release());
  for (auto& spec : local_disks) request.mutable_local_disk_specs()->AddAllocated(spec.release());
  for (auto& spec : filesystems) request.mutable_filesystem_specs()->AddAllocated(spec.release());
  if (network_settings) *request.mutable_network_settings() = *network_settings;
  for (auto& spec : interfaces) request.mutable_network_interface_specs()->AddAllocated(spec.release());
  if (serial_settings) *request.mutable_serial_port_settings() = *serial_settings;
  request.set_hostname(Hostname);
  request.set_service_account_id(serviceAccount->ID());
  v1::PlacementPolicy* placement = request.mutable_placement_policy();
  if (!PlacementGroup->ID().empty()) {
    placement->set_placement_group_id(PlacementGroup->ID());
    placement->set_placement_group_partition(PlacementGroupPartition);
  }
  auto affinity = [placement](const char* key, const std::string& value) {
    v1::PlacementPolicy::HostAffinityRule* rule = placement->add_host_affinity_rules();
    rule->set_key(key);
    rule->set_op(v1::PlacementPolicy::HostAffinityRule::IN);
    rule->add_values(value);
  };
  if (!HostGroup->ID().empty()) affinity("oru.hostGroupId", HostGroup->ID());
  if (!HostID.empty()) affinity("oru.hostId", HostID);
  request.set_maintenance_policy(MaintenancePolicy);
  if (MaintenanceGracePeriod) *request.mutable_maintenance_grace_period() = *MaintenanceGracePeriod;
  if (Preemptible) request.mutable_scheduling_policy()->set_preemptible(true);
  if (!GpuCluster->ID().empty()) request.mutable_gpu_settings()->set_gpu_cluster_id(GpuCluster->ID());

  auto waiter = Sync(ctx, deps);
  return waiter.Wait(sdk->Compute().Instance().Create(ctx, request));
}

std::vector<resourcecmd::MethodUse> InstanceCreate::Uses() const {
  return {
      {.method = kCreateService,
       .request_fields = {"folder_id",
                          "name",
                          "description",
                          "labels",
                          "zone_id",
                          "platform_id",
                          "resources_spec.memory",
                          "resources_spec.cores",
                          "resources_spec.core_fraction",
                          "resources_spec.gpus",
                          "metadata",
                          "metadata_options",
                          "boot_disk_spec",
                          "secondary_disk_specs",
                          "local_disk_specs",
                          "filesystem_specs",
                          "network_settings.type",
                          "network_interface_specs",
                          "serial_port_settings.ssh_authorization",
                          "hostname",
                          "service_account_id",
                          "placement_policy.placement_group_id",
                          "placement_policy.placement_group_partition",
                          "placement_policy.host_affinity_rules[].key",
                          "placement_policy.host_affinity_rules[].op",
                          "placement_policy.host_affinity_rules[].values",
                          "maintenance_policy",
                          "maintenance_grace_period",
                          "scheduling_policy.preemptible",
                          "gpu_settings.gpu_cluster_id"},
       .fills = {{"metadata", "metadata"},
                 {"description", "description"},
                 {"labels", "labels"},
                 {"zone", "zone_id"},
                 {"platform", "platform_id"},
                 {"platform-id", "platform_id"},
                 {"hostname", "hostname"},
                 {"host-id", "placement_policy.host_affinity_rules[].values"},
                 {"public-address", "network_interface_specs[].primary_v4_address_spec.one_to_one_nat_spec.address"}}},
      {.method = "zarvok.cloud.vpc.v1.SubnetService.List",
       .request_fields = {"folder_id", "page_size"},
       .reply_fields = {"subnets[].id", "subnets[].zone_id"}},
      // The sizes of new disks from their sources.
      {.method = "zarvok.cloud.compute.v1.ImageService.Get",
       .request_fields = {"image_id"},
       .reply_fields = {"min_disk_size", "storage_size"}},
      {.method = "zarvok.cloud.compute.v1.SnapshotService.Get",
       .request_fields = {"snapshot_id"},
       .reply_fields = {"disk_size"}},
  };
}

framework::Command InstanceCreateCommand() {
  return framework::Command{
      .use = "create <INSTANCE-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create a virtual machine instance",
      .bind_runner = std::make_shared<InstanceCreate>(),
  };
}

}  // namespace cli::public_::compute::instance
