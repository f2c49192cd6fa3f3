/*
 * Turns the key=value text of an instance disk into a compute request message plus the resolvers
 * that will fill in ids given by name. BindFlags ties keys to the fields of a specification object
 * and keeps the flag set; Parse later asks that set which keys were written, so the two must run
 * in that order on the same object. Parse does no lookups itself: for a name it leaves the id
 * empty and adds a resolver holding a pointer into the message. The message lives on the heap, so
 * those pointers survive the move of the result to the caller.
 */
#include "cli/pkg/public/compute/diskspec/diskspec.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/disk/size.h"
#include "cli/pkg/resolver/combinators.h"
#include "sdk/sdkresolvers/image_by_family.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::diskspec {

namespace {

namespace clierrors = framework::clierrors;
namespace sr = sdk::sdkresolvers;
using common::ParsedSpec;
using fendral::errors::Error;
using fendral::errors::Result;

constexpr const char* kSizeUsage =
    "The size of the disk in GB. You can also use M and T suffixes to specify smaller or greater size respectively. "
    "If not specified, inferred size is used. If the disk is created from a snapshot, disk size of the snapshot is "
    "used. If the disk is created from an image, size of the image is used.If no source is specified, default disk "
    "size is used.";
// Unlike kSizeUsage, this text says nothing about units or suffixes; the flag itself is bound
// through the same ByteSizeVar.
constexpr const char* kCOISizeUsage =
    "The size of the disk. If not specified, inferred size is used. If the disk is created from a snapshot, disk "
    "size of the snapshot is used. If the disk is created from an image, size of the image is used.If no source is "
    "specified, default disk size is used.";
constexpr const char* kPartitionUsage =
    "A placement group partition to create the disk in. Used when a placement group is created with the partition "
    "strategy.";

// Built on each call because the binary name and default type come from functions, not constants.
// Parse fills in the same disk::DefaultType(), so the help and the request agree.
std::string TypeUsage() {
  return fmt::format("The type of the disk. To get a list of available disk types, run '{} compute disk-type list'. "
                     "The default disk type is {}.",
                     buildtype::GetParams().BinName, disk::DefaultType());
}

}  // namespace

// Works in two stages: the option only queues a setter, and CreateDisk::Parse runs the queue on
// the new message before it reads the keys. That order is what lets auto-delete=false win.
Option AutoDelete() {
  return [](options& o) { o.defaults.push_back([](AttachedDiskSpec& spec) { spec.set_auto_delete(true); }); };
}

// The folder is captured by value, so the option can outlive the caller's string. Given twice, the
// last folder stands; an empty one counts as none in the lookup chain of CreateDisk::Parse.
Option ImageFolder(std::string folder_id) {
  return [folder_id = std::move(folder_id)](options& o) { o.imageFolderID = folder_id; };
}

// Keeps a share of the flag set, because Parse needs Changed() to tell a key that was written from
// one left at its default.
void commonDiskSpec::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs_ = std::move(fs);
  fs_->StringVar(&Mode, "mode", "rw",
                 "Specifies the mode of the disk. Supported option is 'rw' for read-write. If omitted, 'rw' is used as "
                 "a default.");
  common::MustMarkHidden(*fs_, "mode");
  fs_->StringVar(&DeviceName, "device-name", "",
                 "Specifies a unique serial number of your choice that is reflected into the /dev/disk/by-id/ tree of "
                 "a Linux operating system running within the instance.");
  fs_->BoolVar(&AutoDelete, "auto-delete", false,
               "Specifies if this persistent disk will be automatically deleted when the instance is deleted.");
}

// An absent mode passes because the bound default is "rw", while "mode=" gives an empty string and
// is refused. Derived classes call this with the message already created, and CreateDisk also with
// its defaults already applied.
Error commonDiskSpec::Parse(AttachedDiskSpec& spec) const {
  if (Mode != "rw") return clierrors::Newf("value for 'mode' should be 'rw', not '{}'", Mode);
  spec.set_mode(AttachedDiskSpec::READ_WRITE);
  spec.set_device_name(DeviceName);
  // Only a given key overrides a default set by an option.
  if (fs_->Changed("auto-delete")) spec.set_auto_delete(AutoDelete);
  return nullptr;
}

// The order of the declarations is the order in which the keys are listed, and a test pins it. The
// common keys come last because that call moves fs away; nothing may use fs after it.
void CreateDisk::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs->StringVar(&Name, "name", "", "Specifies the name of the disk.");
  fs->StringVar(&Type, "type", "", TypeUsage());
  // A bare number counts in GB, with 1024-based units: size=20 stores 21474836480 bytes.
  flags::ByteSizeVar(*fs, &Size, "size", 0, kSizeUsage);
  flags::StrictByteSizeVar(*fs, &BlockSize, "block-size", 0,
                           "Specifies the block size of the disk in bytes. You can also use K and M suffixes.");
  fs->StringVar(&SnapshotName, "snapshot-name", "", "A source snapshot used to create the disk.");
  fs->StringVar(&SnapshotID, "snapshot-id", "", "An ID of the source snapshot used to create the disk.");
  fs->StringVar(&ImageName, "image-name", "", "A source image used to create the disk.");
  fs->StringVar(&ImageID, "image-id", "", "An ID of the source image used to create the disk.");
  fs->StringVar(&ImageFamily, "image-family", "", "An image family that is used to create the disk.");
  fs->StringVar(&ImageFolderID, "image-folder-id", "",
                "The folder ID that is used to resolve references for image-name or image-family.");
  fs->StringVar(&DiskPlacementGroupID, "disk-placement-group-id", "", "An ID of the placement group to create the disk in");
  fs->StringVar(&DiskPlacementGroupName, "disk-placement-group-name", "", "A placement group to create the disk in");
  fs->Int64Var(&DiskPlacementGroupPartition, "disk-placement-group-partition", 0, kPartitionUsage);
  commonDiskSpec::BindFlags(std::move(fs));
}

// Declares a subset of the keys, yet the same Parse serves both forms. Keys that were not declared
// count as not written, so the source and placement branches are skipped.
void CreateDisk::BindCOIFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs->StringVar(&Name, "name", "", "Specifies the name of the disk.");
  fs->StringVar(&Type, "type", "", TypeUsage());
  flags::ByteSizeVar(*fs, &Size, "size", 0, kCOISizeUsage);
  commonDiskSpec::BindFlags(std::move(fs));
}

Result<ParsedSpec<AttachedDiskSpec>> CreateDisk::Parse(const std::string& folder_id,
                                                       const std::vector<Option>& opts) const {
  // The check counts written keys, not values: "snapshot-id=,image-id=image-9" is refused although
  // the first is empty. It also means the order of the source branches below cannot hide a second
  // source.
  ORU_RETURN_IF_ERROR(
      flags::MaxOneFlagChanged(*fs_, {"snapshot-name", "snapshot-id", "image-name", "image-id", "image-family"}));
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"disk-placement-group-id", "disk-placement-group-name"}));

  ParsedSpec<AttachedDiskSpec> out{.spec = std::make_unique<AttachedDiskSpec>()};
  AttachedDiskSpec& spec = *out.spec;
  AttachedDiskSpec::DiskSpec& disk = *spec.mutable_disk_spec();
  // Lowest in precedence: an option's default may replace it, and a written type key replaces
  // both, even with an empty value.
  disk.set_type_id(disk::DefaultType());

  // All options are gathered before any default runs, and the defaults run before the common keys
  // are parsed. Swapping the last two steps would let an option overwrite what the user wrote.
  options o;
  for (const Option& opt : opts) opt(o);
  for (const defaultValue& def : o.defaults) def(spec);

  ORU_RETURN_IF_ERROR(commonDiskSpec::Parse(spec));
  disk.set_name(Name);
  if (fs_->Changed("type")) disk.set_type_id(Type);
  disk.set_size(Size);
  disk.set_block_size(BlockSize);

  // The first non-empty folder wins: the key, then the option, then the caller's folder. With key
  // folder-2 and option folder-3 the result is folder-2; without the key, folder-3; with an empty
  // option as well, folder_id. Only image names and families use it.
  std::string image_folder = !ImageFolderID.empty() ? ImageFolderID : !o.imageFolderID.empty() ? o.imageFolderID : folder_id;
  if (fs_->Changed("snapshot-id")) {
    disk.set_snapshot_id(SnapshotID);
  } else if (fs_->Changed("snapshot-name")) {
    // The id stays empty until the resolver writes it through the pointer taken below, so nothing
    // may clear or replace this field in between.
    disk.set_snapshot_id("");
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::SnapshotResolver, SnapshotName, folder_id, disk.mutable_snapshot_id()));
  } else if (fs_->Changed("image-id")) {
    disk.set_image_id(ImageID);
  } else if (fs_->Changed("image-name")) {
    disk.set_image_id("");
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::ImageResolver, ImageName, image_folder, disk.mutable_image_id()));
  } else if (fs_->Changed("image-family")) {
    // A family ends up in the same image_id field as a name; only the resolver differs, finding
    // the image by its family.
    disk.set_image_id("");
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::ImageByFamilyResolver, ImageFamily, image_folder, disk.mutable_image_id()));
  }

  // Mutable access creates the policy message, so it is touched only when a group key was written.
  // A partition key on its own thus leaves the policy out of the request.
  if (fs_->Changed("disk-placement-group-id")) {
    auto* policy = disk.mutable_disk_placement_policy();
    policy->set_placement_group_id(DiskPlacementGroupID);
    policy->set_placement_group_partition(DiskPlacementGroupPartition);
  } else if (fs_->Changed("disk-placement-group-name")) {
    auto* policy = disk.mutable_disk_placement_policy();
    policy->set_placement_group_partition(DiskPlacementGroupPartition);
    out.resolvers.push_back(resolver::SpecNameInFolder(sr::DiskPlacementGroupResolver, DiskPlacementGroupName,
                                                       folder_id, policy->mutable_placement_group_id()));
  }
  return out;
}

void AttachDisk::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs->StringVar(&DiskName, "disk-name", "", "The disk to attach to the instance.");
  fs->StringVar(&DiskID, "disk-id", "", "An ID of the disk to attach to the instance.");
  commonDiskSpec::BindFlags(std::move(fs));
}

Result<ParsedSpec<AttachedDiskSpec>> AttachDisk::Parse(const std::string& folder_id) const {
  // Because exactly one key is certain after this check, the plain else further down can rely on
  // disk-name having been written.
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"disk-name", "disk-id"}));
  ParsedSpec<AttachedDiskSpec> out{.spec = std::make_unique<AttachedDiskSpec>()};
  ORU_RETURN_IF_ERROR(commonDiskSpec::Parse(*out.spec));
  if (fs_->Changed("disk-id")) {
    out.spec->set_disk_id(DiskID);
  } else {
    out.spec->set_disk_id("");
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::DiskResolver, DiskName, folder_id, out.spec->mutable_disk_id()));
  }
  return out;
}

void PlacementChange::BindFlags(std::shared_ptr<common::SpecFlagSet> fs) {
  fs_ = std::move(fs);
  fs_->StringVar(&DiskName, "disk-name", "", "The disk which placement policy is to be changes.");
  fs_->StringVar(&DiskID, "disk-id", "", "An ID of the disk which placement policy is to be changes.");
  fs_->StringVar(&PlacementGroupID, "disk-placement-group-id", "", "Placement group to move the disk to.");
  fs_->StringVar(&PlacementGroupName, "disk-placement-group-name", "", "Placement group to move the disk to.");
  fs_->Int64Var(&PlacementGroupPartition, "disk-placement-group-partition", 0,
                "Placement group partition. Used when a placement group is created with the partition strategy.");
}

// Takes the disk by id or by name, then adds a policy only if a group key was written. For
// "disk-id=disk-9,disk-placement-group-partition=3" the change carries the disk id alone.
Result<ParsedSpec<DiskPlacementPolicyChange>> PlacementChange::Parse(const std::string& folder_id) const {
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"disk-name", "disk-id"}));
  ParsedSpec<DiskPlacementPolicyChange> out{.spec = std::make_unique<DiskPlacementPolicyChange>()};
  DiskPlacementPolicyChange& change = *out.spec;
  if (fs_->Changed("disk-id")) {
    change.set_disk_id(DiskID);
  } else {
    out.resolvers.push_back(
        resolver::SpecNameInFolder(sr::DiskResolver, DiskName, folder_id, change.mutable_disk_id()));
  }
  if (fs_->Changed("disk-placement-group-id")) {
    auto* policy = change.mutable_disk_placement_policy();
    policy->set_placement_group_id(PlacementGroupID);
    policy->set_placement_group_partition(PlacementGroupPartition);
  }
  // Nothing excludes the id and the name from each other here: the name wins.
  if (fs_->Changed("disk-placement-group-name")) {
    auto* policy = change.mutable_disk_placement_policy();
    // Drops an id the previous branch may have set. It also wipes the partition, which is why that
    // is set again, and it has to come before the pointer to the group id is handed to the
    // resolver.
    policy->Clear();
    policy->set_placement_group_partition(PlacementGroupPartition);
    out.resolvers.push_back(resolver::SpecNameInFolder(sr::DiskPlacementGroupResolver, PlacementGroupName, folder_id,
                                                       policy->mutable_placement_group_id()));
  }
  return out;
}

}  // namespace cli::public_::compute::diskspec
