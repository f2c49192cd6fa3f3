#include "cli/pkg/public/metadata/public_key.h"

#include <sys/stat.h>

#include <utility>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/private_key.h"

namespace cli::metadata {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// Whether the path names a regular file of its own, beside which its public
// half may lie: links followed, but not a standard stream (/dev/stdin
// redirected from a file is no name of that file).
bool NamesRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !pkg::fs::StandardStreamAt(path);
}

}  // namespace

Error RefusePrivateKey(std::string_view text, const PublicKeyInput& input) {
  if (!pkg::logutil::HoldsPrivateKey(text)) return nullptr;
  std::string given = "--" + input.flag;
  if (!input.entry.empty()) given += " entry '" + input.entry + "'";
  if (!input.path.empty()) given += " file '" + input.path + "'";
  std::string message =
      given + " holds a private key, which would be " + input.exposure + "; give its public key instead";
  // A file of one key is most often beside its public half.
  if (!input.path.empty() && input.entry.empty() && !input.path.ends_with(".pub") && NamesRegularFile(input.path)) {
    message += ", such as '" + input.path + ".pub'";
  }
  return framework::clierrors::New(std::move(message));
}

Result<Metadata> JoinInstanceMetadata(const Metadata& metadata, const Metadata& metadata_files,
                                      const MetadataFlags& flags) {
  ORU_ASSIGN_OR_RETURN(Metadata joined,
                       JoinMetadata(metadata, metadata_files, {.flag = flags.files, .fills = flags.fills}));
  constexpr const char* kSSHKeys = "ssh-keys";
  auto keys = joined.find(kSSHKeys);
  if (keys == joined.end()) return joined;
  auto file = metadata_files.find(kSSHKeys);
  const bool from_file = file != metadata_files.end();
  ORU_RETURN_IF_ERROR(RefusePrivateKey(keys->second, {.flag = from_file ? flags.files : flags.values,
                                                      .path = from_file ? file->second : "",
                                                      .entry = kSSHKeys,
                                                      .exposure = flags.exposure}));
  return joined;
}

}  // namespace cli::metadata
