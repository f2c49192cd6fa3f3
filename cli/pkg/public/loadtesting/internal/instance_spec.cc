#include "cli/pkg/public/loadtesting/internal/instance_spec.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/public/compute/common/spec.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::loadtesting::internal {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace sr = sdk::sdkresolvers;
using fendral::errors::Result;

constexpr int64_t kGiB = int64_t{1} << 30;
constexpr int64_t kDefaultDiskSize = 15 * kGiB;

const std::string& defaultDiskType() {
  static const auto* const kType = new std::string(buildtype::Get("public").DefaultDiskType);
  return *kType;
}

}  // namespace

void bootDisk::BindFlags(std::shared_ptr<keyvalue::FlagSet> set) {
  fs = std::move(set);
  const buildtype::Params edition = buildtype::Get("public");
  fs->StringVar(&Name, "name", "", "Specifies the name of the disk.");
  fs->StringVar(&DeviceName, "device-name", "",
                "Specifies a unique serial number of your choice that is reflected into the /dev/disk/by-id/ tree of a "
                "Linux operating system running within the agent comput instance.");
  fs->BoolVar(&AutoDelete, "auto-delete", true,
              "Specifies if this persistent disk will be automatically deleted when the agent is deleted.");
  fs->StringVar(&Type, "type", "",
                fmt::format("The type of the disk. To get a list of available disk types, run '{} compute disk-type "
                            "list'. The default disk type is {}.",
                            edition.BinName, defaultDiskType()));
  flags::ByteSizeVar(*fs, &Size, "size", kDefaultDiskSize,
                     fmt::format("The size of the disk in GB. You can also use M and T suffixes to specify smaller or "
                                 "greater size respectively. If not specified, default disk size {} is used.",
                                 flags::FormatByteSize(kDefaultDiskSize)));
  flags::StrictByteSizeVar(*fs, &BlockSize, "block-size", 0,
                           "Specifies the block size of the disk in bytes. You can also use K and M suffixes.");
  fs->StringVar(&DiskPlacementGroupID, "disk-placement-group-id", "", "An ID of the placement group to create the disk in");
  fs->StringVar(&DiskPlacementGroupName, "disk-placement-group-name", "", "A placement group to create the disk in");
  fs->Int64Var(&DiskPlacementGroupPartition, "disk-placement-group-partition", 0,
               "A placement group partition to create the disk in. Used when a placement group is created with the "
               "partition strategy.");
}

void bootDisk::Parse(const std::string& folder_id, v1::AttachedDiskSpec& spec,
                     std::vector<resolver::ResolverPtr>& resolvers) const {
  spec.set_mode(v1::AttachedDiskSpec::READ_WRITE);
  spec.set_device_name(DeviceName);
  spec.set_auto_delete(fs->Changed("auto-delete") ? AutoDelete : true);
  auto* disk = spec.mutable_disk_spec();
  disk->set_size(Size);
  disk->set_name(Name);
  disk->set_type_id(fs->Changed("type") ? Type : defaultDiskType());
  disk->set_block_size(BlockSize);
  // An id wins over a name; the partition goes only with a group.
  if (fs->Changed("disk-placement-group-id")) {
    auto* policy = disk->mutable_disk_placement_policy();
    policy->set_placement_group_id(DiskPlacementGroupID);
    policy->set_placement_group_partition(DiskPlacementGroupPartition);
  } else if (fs->Changed("disk-placement-group-name")) {
    auto* policy = disk->mutable_disk_placement_policy();
    policy->set_placement_group_partition(DiskPlacementGroupPartition);
    resolvers.push_back(resolver::SpecNameInFolder(sr::DiskPlacementGroupResolver, DiskPlacementGroupName, folder_id,
                                                   policy->mutable_placement_group_id()));
  }
}

void createBootDisk::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_shared<bootDisk>();
  elem_->BindFlags(fs);
}

void networkInterfaces::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_unique<compute::networkinterfacespec::Network>();
  elem_->BindFlags(fs, /*with_address=*/false);
}

void ComputeInstanceSpec::BindFlags(pkg::cmdline::FlagSet& fs) {
  const buildtype::Params edition = buildtype::Get("public");
  flags::CommandLineFlags flags(fs);
  flags::StringMapVar(fs, &labels_, "labels", {}, cmdcommon::kLabelsUsage);
  fs.String(&zone_, "zone", "", "", "The zone of the instance to create.");
  flags::StringMapVar(fs, &metadata_, "metadata", {},
                      "Metadata to be made available to the guest operating system running on the instance.\nSee "
                      "for details " +
                          edition.DocsBaseURL + "/compute/concepts/vm-metadata");
  flags::StringMapVar(fs, &metadataFiles_, "metadata-from-file", {},
                      "Same as --metadata except that the value for the entry will be read from a local file.");
  (void)fs.SetAnnotation("metadata-from-file", pkg::cmdline::kBashCompFilenameExt, {});
  flags::KeyValueFlagSetVar(fs, bootDisk_, "boot-disk",
                            "Specification of a new disk that will be used as a boot disk of the instance.");
  flags::KeyValueFlagSetVar(fs, networkInterface_, networkInterfaceFlag, "Adds a network interface to the instance.");
  flags::ByteSizeVar(flags, &memory_, "memory", 2 * kGiB, "Specifies how much memory instance should have.");
  fs.Int64(&cores_, "cores", "", 2, "Specifies how many CPU cores instance should have.");
  fs.Int64(&coreFraction_, "core-fraction", "", 0, "If provided, specifies baseline performance for a core in percent.");
}

Result<ParsedInstance> ComputeInstanceSpec::Parse(const std::string& folder_id) const {
  ORU_ASSIGN_OR_RETURN(
      metadata::Metadata metadata,
      metadata::JoinInstanceMetadata(metadata_, metadataFiles_,
                                     {.fills = CreateComputeInstance::descriptor()->FindFieldByName("metadata")}));
  ParsedInstance out{.instance = std::make_unique<CreateComputeInstance>()};
  CreateComputeInstance& instance = *out.instance;
  bootDisk_->Disk().Parse(folder_id, *instance.mutable_boot_disk_spec(), out.resolvers);
  for (const auto& network : networkInterface_->interfaces()) {
    auto parsed = network->Parse(folder_id);
    if (!parsed.ok()) return compute::common::SpecFlagError(networkInterfaceFlag, parsed.error());
    instance.mutable_network_interface_specs()->AddAllocated(parsed->spec.release());
    for (auto& r : parsed->resolvers) out.resolvers.push_back(std::move(r));
  }
  auto* resources = instance.mutable_resources_spec();
  resources->set_memory(memory_);
  resources->set_cores(cores_);
  resources->set_core_fraction(coreFraction_);
  resources->set_gpus(0);
  instance.mutable_labels()->insert(labels_.begin(), labels_.end());
  instance.set_zone_id(zone_);
  instance.mutable_metadata()->insert(metadata.begin(), metadata.end());
  return out;
}

}  // namespace cli::public_::loadtesting::internal
