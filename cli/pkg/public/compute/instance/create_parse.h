// Turning the key=value specifications of instance create into request
// messages: each parse returns its messages and appends the resolvers that
// fill their ids; a failure names its flag ("flag --create-disk: ...").
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/pkg/public/compute/common/spec.h"
#include "cli/pkg/public/compute/instance/create.h"

namespace cli::public_::compute::instance {

using DiskSpecs = std::vector<std::unique_ptr<::zarvok::cloud::compute::v1::AttachedDiskSpec>>;

// Takes one parsed specification's resolvers; prefixes its error with the flag.
template <class M>
fendral::errors::Result<std::unique_ptr<M>> TakeParsed(fendral::errors::Result<common::ParsedSpec<M>> parsed,
                                                       const char* flag,
                                                       std::vector<resolver::ResolverPtr>& resolvers) {
  if (!parsed.ok()) return common::SpecFlagError(flag, parsed.error());
  for (auto& r : parsed->resolvers) resolvers.push_back(std::move(r));
  return std::move(parsed->spec);
}

// The messages of every use of one flag, in command-line order.
template <class Spec, class P = std::remove_cvref_t<decltype(std::declval<const Spec&>().Parse(std::string()).value())>,
          class M = typename decltype(P::spec)::element_type>
fendral::errors::Result<std::vector<std::unique_ptr<M>>> ParseSpecs(const std::vector<std::unique_ptr<Spec>>& specs,
                                                                    const char* flag, const std::string& folder_id,
                                                                    std::vector<resolver::ResolverPtr>& resolvers) {
  std::vector<std::unique_ptr<M>> out;
  for (const auto& spec : specs) {
    ORU_ASSIGN_OR_RETURN(auto message, TakeParsed(spec->Parse(folder_id), flag, resolvers));
    out.push_back(std::move(message));
  }
  return out;
}

// The boot disk: --create-boot-disk (completed with the default image when
// it has no source), --use-boot-disk, or the default disk.
fendral::errors::Result<std::unique_ptr<::zarvok::cloud::compute::v1::AttachedDiskSpec>> ParseBootDisk(
    const InstanceCreate& cmd, const std::string& folder_id, const std::string& image_folder_id,
    const bootDiskParamsFunc& params, std::vector<resolver::ResolverPtr>& resolvers);

// The boot disk of a create without boot flags: a new READ_WRITE disk of the
// default type, deleted with the instance, from the newest image of the
// family that `params` names, in the folder it names.
std::unique_ptr<::zarvok::cloud::compute::v1::AttachedDiskSpec> BootDiskSpecByParams(
    const bootDiskParamsFunc& params, std::vector<resolver::ResolverPtr>& resolvers);

// The --create-disk disks, then the --attach-disk ones.
fendral::errors::Result<DiskSpecs> ParseSecondaryDisks(const InstanceCreate& cmd, const std::string& folder_id,
                                                       const std::string& image_folder_id,
                                                       std::vector<resolver::ResolverPtr>& resolvers);

fendral::errors::Result<std::vector<std::unique_ptr<::zarvok::cloud::compute::v1::AttachedLocalDiskSpec>>>
ParseLocalDisks(const InstanceCreate& cmd, const std::string& folder_id, std::vector<resolver::ResolverPtr>& resolvers);
fendral::errors::Result<std::vector<std::unique_ptr<::zarvok::cloud::compute::v1::AttachedFilesystemSpec>>>
ParseFilesystems(const InstanceCreate& cmd, const std::string& folder_id,
                 std::vector<resolver::ResolverPtr>& resolvers);
// Nothing when no --network-interface was given.
fendral::errors::Result<std::vector<std::unique_ptr<::zarvok::cloud::compute::v1::NetworkInterfaceSpec>>>
ParseNetworkInterfaces(const InstanceCreate& cmd, const std::string& folder_id,
                       std::vector<resolver::ResolverPtr>& resolvers);

}  // namespace cli::public_::compute::instance
