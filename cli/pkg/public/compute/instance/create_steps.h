// The steps of instance create that stand on their own: the metadata with the
// SSH key as cloud-config user data, the zone's only subnet when no interface
// is given, the sizes of new disks from their sources, and the check that a
// disk carries the container-optimized image.
//
//   ORU_ASSIGN_OR_RETURN(auto metadata, ParseMetadata(values, files, ssh_key_path));
//   ORU_RETURN_IF_ERROR(SetSizesOfCreatedDisks(ctx, *sdk, {request.mutable_boot_disk_spec()}));
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::instance {

// The user data that creates the user "oru-user" with `ssh_key` as its
// authorized key: the key text goes in unchanged where YAML reads it back as
// itself, else in double quotes; a key of several lines or one that is not
// UTF-8 fails ("failed to execute user-data template for --ssh-key flag").
fendral::errors::Result<std::string> ExecuteSSHKeyTemplate(const std::string& ssh_key);

// --metadata joined with --metadata-from-file (file texts with environment
// references expanded), then with `ssh_key_path` non-empty the key file's
// text as "ssh-keys" and its cloud-config as "user-data". A private key in
// the key file or under "ssh-keys" is refused: its text would be readable
// on the VM.
fendral::errors::Result<std::map<std::string, std::string>> ParseMetadata(
    const std::map<std::string, std::string>& values, const std::map<std::string, std::string>& files,
    const std::string& ssh_key_path);

// The interface in the zone's only subnet among the first 100 subnets of the
// folder, with one-to-one NAT for `public_address` (any IP version) or, with
// `public_ip`, an IPv4 one.
fendral::errors::Result<zarvok::cloud::compute::v1::NetworkInterfaceSpec> DeduceNetworkInterface(
    const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& folder_id, const std::string& zone_id,
    const std::string& public_address, bool public_ip);

// Fills the size of every new disk that has none: from its image or snapshot
// (looked up side by side), else the default size. Errors of all lookups are
// combined.
fendral::errors::Error SetSizesOfCreatedDisks(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                              const std::vector<zarvok::cloud::compute::v1::AttachedDiskSpec*>& specs);

// Whether the disk was made from an image of the container-optimized
// families; an empty id passes without a call. ErrNotCOI when it was not;
// call errors come back unchanged.
fendral::errors::Error ValidateCOIDisk(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& disk_id);

}  // namespace cli::public_::compute::instance
