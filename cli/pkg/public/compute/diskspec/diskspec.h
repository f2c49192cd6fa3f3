// The key=value specifications of instance disks: a disk created with the
// instance (CreateDisk), an existing disk attached to it (AttachDisk) and a
// disk moved to another placement group on relocation (PlacementChange).
// Each declares its keys on a spec flag set and parses what the user wrote
// into the compute request message, with the name resolvers of its ids.
//
//   auto disk = std::make_unique<diskspec::CreateDisk>();
//   disk->BindFlags(common::SpecFlags(fs));
//   ... the occurrence is parsed into fs ...
//   ORU_ASSIGN_OR_RETURN(auto parsed, disk->Parse(folder_id, {diskspec::AutoDelete()}));
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/public/compute/common/spec.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::diskspec {

using AttachedDiskSpec = ::zarvok::cloud::compute::v1::AttachedDiskSpec;
using DiskPlacementPolicyChange = ::zarvok::cloud::compute::v1::DiskPlacementPolicyChange;

// A default applied to a new disk message before the keys are.
using defaultValue = std::function<void(AttachedDiskSpec&)>;

// What the caller of CreateDisk::Parse adds to the keys.
struct options {
  std::vector<defaultValue> defaults;
  std::string imageFolderID;
};
using Option = std::function<void(options&)>;

// auto_delete is true unless the spec's own auto-delete key says otherwise.
Option AutoDelete();
// Image names and families are looked up in this folder unless the spec's
// image-folder-id key names one.
Option ImageFolder(std::string folder_id);

// The keys every disk specification has: mode (hidden), device-name,
// auto-delete. A specification object binds its fields by address: keep it
// in place from BindFlags to Parse.
class commonDiskSpec {
 public:
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);

  std::string Mode;
  std::string DeviceName;
  bool AutoDelete = false;

 protected:
  // Mode, device name and, when its key was given, auto-delete.
  fendral::errors::Error Parse(AttachedDiskSpec& spec) const;

  std::shared_ptr<common::SpecFlagSet> fs_;
};

class CreateDisk : public commonDiskSpec {
 public:
  // name, type, size, block-size, the source keys, the placement keys, then
  // the common keys.
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);
  // The boot disk of a container instance: name, type, size, then the common
  // keys.
  void BindCOIFlags(std::shared_ptr<common::SpecFlagSet> fs);

  // A disk_spec message and its resolvers: the source's first, then the
  // placement group's. Errors are user errors, unprefixed.
  fendral::errors::Result<common::ParsedSpec<AttachedDiskSpec>> Parse(const std::string& folder_id,
                                                                      const std::vector<Option>& opts = {}) const;

  std::string Name;
  std::string Type;
  int64_t Size = 0;
  int64_t BlockSize = 0;
  std::string SnapshotID;
  std::string SnapshotName;
  std::string ImageID;
  std::string ImageName;
  std::string ImageFamily;
  std::string ImageFolderID;
  std::string DiskPlacementGroupID;
  std::string DiskPlacementGroupName;
  int64_t DiskPlacementGroupPartition = 0;
};

class AttachDisk : public commonDiskSpec {
 public:
  // disk-name, disk-id, then the common keys.
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);

  // A disk_id message and, for a disk named by name, its resolver.
  fendral::errors::Result<common::ParsedSpec<AttachedDiskSpec>> Parse(const std::string& folder_id) const;

  std::string DiskID;
  std::string DiskName;
};

class PlacementChange {
 public:
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);

  // The change and its resolvers: the disk's first, then the group's. With
  // both placement keys the group name wins.
  fendral::errors::Result<common::ParsedSpec<DiskPlacementPolicyChange>> Parse(const std::string& folder_id) const;

  std::string DiskID;
  std::string DiskName;
  std::string PlacementGroupID;
  std::string PlacementGroupName;
  int64_t PlacementGroupPartition = 0;

 private:
  std::shared_ptr<common::SpecFlagSet> fs_;
};

}  // namespace cli::public_::compute::diskspec
