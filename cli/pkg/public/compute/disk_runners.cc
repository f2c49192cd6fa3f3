#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/disk/size.h"
#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/public/compute/imagefolder/image_folder.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/image_by_family.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_service.oru.pb.h"

namespace cli::public_::compute {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace sr = ::sdk::sdkresolvers;
using fendral::errors::Result;

// The disk placement group pair with one usage for both flags.
const resolver::Description* PlacementDescription(const std::string& usage) {
  return diskplacementgroup::Description().WithUsages(usage);
}

const resolver::Description& CreatePlacementDescription() {
  static const resolver::Description* const kDesc = PlacementDescription("Placement group to create the disk in.");
  return *kDesc;
}

const resolver::Description& RelocatePlacementDescription() {
  static const resolver::Description* const kDesc = PlacementDescription("Placement group to move the disk to.");
  return *kDesc;
}

constexpr const char* kDiskService = "zarvok.cloud.compute.v1.DiskService";

constexpr const char* kPartitionUsage =
    "Placement group partition. Used when a placement group is created with the partition strategy.";

class DiskCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "A name of the disk.");
    rows_.BindFlags(fs, fmt::format("{}.Create", kDiskService));
    fs.String(&zone_, "zone", "", "", "The zone of the disk to create.");
    fs.String(&type_, "type", "", "", "Specifies the type of the disk to create.");
    fs.Var(flags::NewByteSizeValue(0, "GB", &size_), "size", "",
           "Specifies the size of the disk in GB. You can also use M and T suffixes to specify smaller or greater "
           "size respectively.");
    fs.Var(flags::NewByteSizeValue(0, "", &block_size_), "block-size", "",
           "Specifies the block size of the disk in bytes. You can also use K and M suffixes.");
    fs.String(&image_name_, "source-image-name", "", "", "A source image used to create the disk.");
    fs.String(&image_id_, "source-image-id", "", "", "An ID of the source image used to create the disk.");
    fs.String(&image_family_, "source-image-family", "", "", "An image family that is used to create the disk.");
    fs.String(&snapshot_name_, "source-snapshot-name", "", "", "A source snapshot used to create the disk.");
    fs.String(&snapshot_id_, "source-snapshot-id", "", "", "An ID of the source snapshot used to create the disk.");
    image_folder_.BindFlags(fs, "source-image");
    placement_ = CreatePlacementDescription().BindFlag(flags);
    fs.Int64(&partition_, "disk-placement-group-partition", "", 0, kPartitionUsage);
    syncer_ = opwait::Syncer::For<v1::Disk>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));

    v1::CreateDiskRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.set_zone_id(config.ZoneWithFallbacks(zone_, deps.Log().get()));
    request.set_type_id(type_.empty() ? disk::DefaultType() : type_);
    request.set_size(size_);
    request.set_block_size(block_size_);

    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(placement_->Resolver(config, {resolver::Optional()}));
    resolvers.push_back(SetSource(config.FolderID, request));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));

    if (!placement_->ID().empty()) {
      request.mutable_disk_placement_policy()->set_placement_group_id(placement_->ID());
      request.mutable_disk_placement_policy()->set_placement_group_partition(partition_);
    }
    if (request.size() == 0) {
      if (request.source_case() == v1::CreateDiskRequest::kImageId) {
        ORU_ASSIGN_OR_RETURN(int64_t size, disk::SizeFromImage(ctx, *sdk, request.image_id()));
        request.set_size(size);
      } else if (request.source_case() == v1::CreateDiskRequest::kSnapshotId) {
        ORU_ASSIGN_OR_RETURN(int64_t size, disk::SizeFromSnapshot(ctx, *sdk, request.snapshot_id()));
        request.set_size(size);
      } else {
        request.set_size(disk::DefaultSize);
      }
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().Disk().Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = fmt::format("{}.Create", kDiskService),
                               .request_fields = {"folder_id", "name", "zone_id", "type_id", "size", "block_size",
                                                  "image_id", "snapshot_id", "disk_placement_policy.placement_group_id",
                                                  "disk_placement_policy.placement_group_partition"},
                               .typed_fields = rows_.Typed(),
                               .fills = {{"name", "name"}, {"zone", "zone_id"}, {"type", "type_id"}}};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  fendral::errors::Error Validate() const {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(
        *fs_, {"source-image-name", "source-image-id", "source-snapshot-name", "source-snapshot-id"}));
    if (flags::CountFlagsChanged(*fs_, image_folder_.Flags()) > 0) {
      auto err = flags::ExactlyOneFlagChanged(*fs_, {"source-image-name", "source-image-family"});
      if (err) {
        return framework::clierrors::AddToMessage(
            err, "in order to specify {}", flags::FormatFlagSequence("or", image_folder_.Flags()));
      }
    }
    return nullptr;
  }

  // Sets the request's source from the first source flag given; a name or a
  // family is looked up by the returned resolver.
  resolver::ResolverPtr SetSource(const std::string& folder_id, v1::CreateDiskRequest& request) {
    const std::string image_folder = image_folder_.ID().empty() ? folder_id : image_folder_.ID();
    if (fs_->Changed("source-image-name")) {
      request.set_image_id("");
      return sr::ImageResolver(image_name_, {sr::Out(request.mutable_image_id()), sr::FolderID(image_folder)});
    }
    if (fs_->Changed("source-image-id")) {
      request.set_image_id(image_id_);
      return nullptr;
    }
    if (fs_->Changed("source-image-family")) {
      request.set_image_id("");
      return sr::ImageByFamilyResolver(image_family_,
                                       {sr::Out(request.mutable_image_id()), sr::FolderID(image_folder)});
    }
    if (fs_->Changed("source-snapshot-name")) {
      request.set_snapshot_id("");
      return sr::SnapshotResolver(snapshot_name_, {sr::Out(request.mutable_snapshot_id()), sr::FolderID(folder_id)});
    }
    if (fs_->Changed("source-snapshot-id")) request.set_snapshot_id(snapshot_id_);
    return nullptr;
  }

  const pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  resourcecmd::pieces::FieldValues rows_{
      {{.flag = "description", .usage = "Specifies a textual description of the disk."},
       {.flag = "labels", .type = resourcecmd::ValueType::kStringMap, .usage = kLabelsUsage}}};
  std::string zone_;
  std::string type_;
  int64_t size_ = 0;
  int64_t block_size_ = 0;
  std::string image_name_;
  std::string image_id_;
  std::string image_family_;
  std::string snapshot_name_;
  std::string snapshot_id_;
  imagefolder::ImageFolder image_folder_;
  std::shared_ptr<resolver::Flag> placement_;
  int64_t partition_ = 0;
  opwait::Syncer syncer_;
};

// Relocate: the disk resolved alone, then the optional placement group in a
// second run; the zone is sent as given, empty included.
class DiskRelocate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    disk_ = DiskDescription().BindArg(flags);
    syncer_ = opwait::Syncer::For<v1::Disk>();
    syncer_.BindFlags(fs);
    fs.String(&zone_, "destination-zone-id", "", "", "The zone to relocate to.");
    placement_ = RelocatePlacementDescription().BindFlag(flags);
    fs.Int64(&partition_, "disk-placement-group-partition", "", 0, kPartitionUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // What the group's flags refuse is told before the disk is looked up.
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(placement_->Resolver(config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    ORU_RETURN_IF_ERROR(disk_->Resolve(ctx, deps, args));
    v1::RelocateDiskRequest request;
    request.set_disk_id(disk_->ID());
    request.set_destination_zone_id(zone_);
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    if (!placement_->ID().empty()) {
      request.mutable_disk_placement_policy()->set_placement_group_id(placement_->ID());
      request.mutable_disk_placement_policy()->set_placement_group_partition(partition_);
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().Disk().Relocate(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.Relocate", kDiskService),
             .request_fields = {"disk_id", "destination_zone_id", "disk_placement_policy.placement_group_id",
                                "disk_placement_policy.placement_group_partition"},
             .fills = {{"destination-zone-id", "destination_zone_id"}}}};
  }

 private:
  std::shared_ptr<resolver::Arg> disk_;
  std::string zone_;
  std::shared_ptr<resolver::Flag> placement_;
  int64_t partition_ = 0;
  opwait::Syncer syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> DiskCreateRunner() { return std::make_shared<DiskCreate>(); }
std::shared_ptr<framework::BindRunner> DiskRelocateRunner() { return std::make_shared<DiskRelocate>(); }

}  // namespace cli::public_::compute
