/*
 * Builds the disk, filesystem and network interface messages of a create request from the
 * specifications the flags collected. An id that needs a lookup is written into its message later,
 * by a resolver appended to the caller's `resolvers`. The messages must therefore stay alive until
 * the resolvers have run, and after a failed parse the list must be dropped, since messages it
 * refers to may already be destroyed. Only the boot disk has a fallback, the default image from
 * `params`.
 */
#include "cli/pkg/public/compute/instance/create_parse.h"

#include "cli/pkg/public/compute/disk/size.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "sdk/sdkresolvers/image_by_family.h"

namespace cli::public_::compute::instance {
namespace {

namespace sr = ::sdk::sdkresolvers;

// Points the disk at the newest image of the default family; the resolver
// fills the id in.
void UseDefaultImage(v1::AttachedDiskSpec& spec, const bootDiskParamsFunc& params,
                     std::vector<resolver::ResolverPtr>& resolvers) {
  // `params` is called only here, so a boot disk with a source of its own never asks for the
  // default family.
  auto [family, folder] = params();
  // Taking the mutable pointer already selects image_id in the source oneof, while the id is still
  // empty. Choosing another source before the resolver has run would invalidate the string it
  // writes to.
  std::string* image_id = spec.mutable_disk_spec()->mutable_image_id();
  resolvers.push_back(sr::ImageByFamilyResolver(family, {sr::Out(image_id), sr::FolderID(folder)}));
}

}  // namespace

Result<std::unique_ptr<v1::AttachedDiskSpec>> ParseBootDisk(const InstanceCreate& cmd, const std::string& folder_id,
                                                            const std::string& image_folder_id,
                                                            const bootDiskParamsFunc& params,
                                                            std::vector<resolver::ResolverPtr>& resolvers) {
  // The order of the tests makes --create-boot-disk win over --use-boot-disk; of several uses of
  // one flag the last counts.
  if (const diskspec::CreateDisk* create = cmd.CreateBootDisk->last()) {
    ORU_ASSIGN_OR_RETURN(
        auto spec,
        TakeParsed(create->Parse(folder_id, {diskspec::AutoDelete(), diskspec::ImageFolder(image_folder_id)}),
                   "create-boot-disk", resolvers));
    // A new disk that names an image or snapshot passes through untouched.
    if (spec->has_disk_spec() && spec->disk_spec().source_case() == v1::AttachedDiskSpec::DiskSpec::SOURCE_NOT_SET) {
      UseDefaultImage(*spec, params, resolvers);
    }
    return spec;
  }
  if (const diskspec::AttachDisk* use = cmd.UseBootDisk->last()) {
    return TakeParsed(use->Parse(folder_id), "use-boot-disk", resolvers);
  }
  return BootDiskSpecByParams(params, resolvers);
}

// The size stays 0, which SetSizesOfCreatedDisks takes as unset and fills from the image, so that
// step needs the image id resolved first.
std::unique_ptr<v1::AttachedDiskSpec> BootDiskSpecByParams(const bootDiskParamsFunc& params,
                                                           std::vector<resolver::ResolverPtr>& resolvers) {
  auto spec = std::make_unique<v1::AttachedDiskSpec>();
  spec->set_mode(v1::AttachedDiskSpec::READ_WRITE);
  spec->set_auto_delete(true);
  spec->mutable_disk_spec()->set_type_id(disk::DefaultType());
  UseDefaultImage(*spec, params, resolvers);
  return spec;
}

Result<DiskSpecs> ParseSecondaryDisks(const InstanceCreate& cmd, const std::string& folder_id,
                                      const std::string& image_folder_id,
                                      std::vector<resolver::ResolverPtr>& resolvers) {
  DiskSpecs out;
  // Unlike the boot disk, a disk without a source gets no default image here.
  for (const auto& create : cmd.CreateDisk->specs()) {
    ORU_ASSIGN_OR_RETURN(auto spec, TakeParsed(create->Parse(folder_id, {diskspec::ImageFolder(image_folder_id)}),
                                               "create-disk", resolvers));
    out.push_back(std::move(spec));
  }
  // Two --create-disk and one --attach-disk give create, create, attach, even when the attach came
  // first on the command line.
  ORU_ASSIGN_OR_RETURN(auto attached, ParseSpecs(cmd.AttachDisk->specs(), "attach-disk", folder_id, resolvers));
  for (auto& spec : attached) out.push_back(std::move(spec));
  return out;
}

Result<std::vector<std::unique_ptr<v1::AttachedLocalDiskSpec>>> ParseLocalDisks(
    const InstanceCreate& cmd, const std::string& folder_id, std::vector<resolver::ResolverPtr>& resolvers) {
  return ParseSpecs(cmd.AttachLocalDisk->specs(), "attach-local-disk", folder_id, resolvers);
}

Result<std::vector<std::unique_ptr<v1::AttachedFilesystemSpec>>> ParseFilesystems(
    const InstanceCreate& cmd, const std::string& folder_id, std::vector<resolver::ResolverPtr>& resolvers) {
  return ParseSpecs(cmd.AttachFilesystem->specs(), "attach-filesystem", folder_id, resolvers);
}

// An empty list is the case DeduceNetworkInterface covers.
Result<std::vector<std::unique_ptr<v1::NetworkInterfaceSpec>>> ParseNetworkInterfaces(
    const InstanceCreate& cmd, const std::string& folder_id, std::vector<resolver::ResolverPtr>& resolvers) {
  return ParseSpecs(cmd.NetworkInterface->specs(), "network-interface", folder_id, resolvers);
}

}  // namespace cli::public_::compute::instance
