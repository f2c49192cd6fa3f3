// Public SSH keys as the user gives them: a private key given in their place
// is refused before anything is sent, wherever a public key is wanted (a key
// file or value to authorise, and the "ssh-keys" entry of a virtual
// machine's metadata, lines of a login, a colon and an authorized_keys line).
//
//   ORU_RETURN_IF_ERROR(RefusePrivateKey(text, {.flag = "ssh-key", .path = path, .exposure = kOnTheInstance}));
//   ORU_ASSIGN_OR_RETURN(auto md, JoinInstanceMetadata(values, files, {.exposure = kOnTheGroupsInstances}));
#pragma once

#include <string>
#include <string_view>

#include "cli/pkg/public/metadata/metadata.h"
#include "fendral/errors/error.h"

namespace cli::metadata {

inline constexpr const char* kOnTheInstance = "readable on the instance";
inline constexpr const char* kOnTheGroupsInstances = "readable on the group's instances";

// Where a public key was wanted, and what a private one given there would
// become.
struct PublicKeyInput {
  std::string flag;      // without its dashes
  std::string path;      // the file the text was read from; empty for a value
  std::string entry;     // the metadata key the text stands under; empty for none
  std::string exposure;  // such as kOnTheInstance
};

// Nothing, or, where the text holds a private key (pkg::logutil::
// HoldsPrivateKey), the user error "--<flag>[ entry '<entry>'][ file
// '<path>'] holds a private key, which would be <exposure>; give its public
// key instead", followed for a regular file of its own (not a stream such as
// /dev/stdin) by ", such as '<path>.pub'". The text itself is never shown.
fendral::errors::Error RefusePrivateKey(std::string_view text, const PublicKeyInput& input);

// The flags a virtual machine's metadata comes from, and the request field
// it fills (which tells whether a file's text may be a secret).
struct MetadataFlags {
  const google::protobuf::FieldDescriptor* fills = nullptr;
  std::string values = "metadata";
  std::string files = "metadata-from-file";
  std::string exposure = kOnTheInstance;
};

// JoinMetadata for the metadata of virtual machines, the files read as
// `flags.files` gives them: its "ssh-keys" entry
// holding a private key is refused (RefusePrivateKey), naming the flag it
// came from.
fendral::errors::Result<Metadata> JoinInstanceMetadata(const Metadata& metadata, const Metadata& metadata_files,
                                                       const MetadataFlags& flags);

}  // namespace cli::metadata
