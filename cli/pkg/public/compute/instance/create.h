// `compute instance create` and `create-with-container`: one command line
// becomes one CreateInstanceRequest. The key=value flags collect one
// specification per use; the run parses them into request messages with the
// resolvers of their names, resolves in two concurrent rounds, picks the
// zone, fills in what the user left out (boot disk, interface, disk sizes,
// GPU platform) and waits for the operation.
//
//   framework::Command cmd = InstanceCreateCommand();   // the group's row
#pragma once

#include <google/protobuf/duration.pb.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/compute/diskspec/diskspec.h"
#include "cli/pkg/public/compute/filesystem/filesystem_spec.h"
#include "cli/pkg/public/compute/imagefolder/image_folder.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/settings.h"
#include "cli/pkg/public/compute/localdisk/local_disk_spec.h"
#include "cli/pkg/public/compute/networkinterfacespec/network.h"
#include "cli/pkg/resourcecmd/described.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::instance {

// The family of the default boot image and the folder that holds it.
using bootDiskParamsFunc = std::function<std::pair<std::string, std::string>()>;

// The callback of a key=value flag that keeps one specification per use, in
// command-line order; `bind` declares a fresh specification's keys.
template <class Spec>
class specHolder : public flags::KeyValueCallback {
 public:
  using Binder = std::function<void(Spec&, const std::shared_ptr<keyvalue::FlagSet>&)>;
  explicit specHolder(Binder bind) : bind_(std::move(bind)) {}

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    elem_ = std::make_unique<Spec>();
    bind_(*elem_, fs);
  }
  void FlagsParsed() override { specs_.push_back(std::move(elem_)); }

  const std::vector<std::unique_ptr<Spec>>& specs() const { return specs_; }
  // The last use, for the flags of which one use counts; null when unused.
  const Spec* last() const { return specs_.empty() ? nullptr : specs_.back().get(); }

 private:
  Binder bind_;
  std::unique_ptr<Spec> elem_;
  std::vector<std::unique_ptr<Spec>> specs_;
};

using createDisks = specHolder<diskspec::CreateDisk>;
using attachDisks = specHolder<diskspec::AttachDisk>;
using attachFilesystems = specHolder<filesystem::FilesystemSpec>;
using attachLocalDisks = specHolder<localdisk::LocalDiskSpec>;
using networkInterfaces = specHolder<networkinterfacespec::Network>;

// --create-boot-disk; with coiImage only the keys of a container image's disk.
class createBootDisk : public specHolder<diskspec::CreateDisk> {
 public:
  createBootDisk();
  bool coiImage = false;
};

// --use-boot-disk; with coiImage the disk must carry the container image.
class useBootDisk : public specHolder<diskspec::AttachDisk> {
 public:
  useBootDisk();
  bool coiImage = false;
};

class InstanceCreate : public framework::BindRunner, public resourcecmd::Described, public instanceSyncer {
 public:
  InstanceCreate();

  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  // The flag combinations checked before anything else.
  fendral::errors::Error Validate() const;
  framework::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                        const framework::Args& args) override;
  // The whole create with the default boot image of `boot_disk_params`.
  framework::Result<encoder::Value> RunInstanceCreate(const framework::Context& ctx, framework::Deps& deps,
                                                      const framework::Args& args,
                                                      const bootDiskParamsFunc& boot_disk_params);
  std::vector<resourcecmd::MethodUse> Uses() const override;

  argname::ArgName Name;
  std::string Description;
  std::map<std::string, std::string> Labels;
  std::string Zone;
  // create-with-container adds its workload here before the run.
  std::map<std::string, std::string> Metadata;
  std::map<std::string, std::string> MetadataFiles;
  std::string SSHKeyFile;
  std::shared_ptr<createDisks> CreateDisk;
  std::shared_ptr<attachDisks> AttachDisk;
  std::shared_ptr<createBootDisk> CreateBootDisk;
  std::shared_ptr<useBootDisk> UseBootDisk;
  std::shared_ptr<attachFilesystems> AttachFilesystem;
  std::shared_ptr<attachLocalDisks> AttachLocalDisk;
  std::shared_ptr<networkSetting> NetworkSetting;
  std::shared_ptr<networkInterfaces> NetworkInterface;
  bool PublicIP = false;
  std::string PublicAddress;
  std::shared_ptr<serialSetting> SerialSettings;
  imagefolder::ImageFolder ImageFolder;
  int64_t Memory = 0;
  int64_t Cores = 0;
  int64_t CoreFraction = 0;
  int64_t GPUs = 0;
  std::string PlatformID;
  std::string Hostname;
  bool Preemptible = false;
  std::shared_ptr<resolver::Flag> PlacementGroup;
  int64_t PlacementGroupPartition = 0;
  std::shared_ptr<resolver::Flag> HostGroup;
  std::string HostID;
  std::shared_ptr<resolver::Flag> GpuCluster;
  std::shared_ptr<metadataOptions> MetadataOptions;
  ::zarvok::cloud::compute::v1::MaintenancePolicy MaintenancePolicy{};
  std::optional<google::protobuf::Duration> MaintenanceGracePeriod;

 protected:
  const pkg::cmdline::FlagSet* flagSet = nullptr;

 private:
  std::shared_ptr<resolver::Flag> serviceAccount;
};

// The tree rows of the group.
framework::Command InstanceCreateCommand();
framework::Command InstanceCreateWithContainerCommand();

}  // namespace cli::public_::compute::instance
