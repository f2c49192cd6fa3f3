#include "cli/pkg/public/metadata/metadata.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/metadata/envsubst.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"

namespace cli::metadata {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

Error ReadError(const Error& cause, const std::string& path) {
  return cli::framework::clierrors::WithMessage(cause, "unable to read file '" + path + "'");
}

Result<std::string> ReadFile(const std::string& path, pkg::fs::InputKind kind) {
  return pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, kind);
}

}  // namespace

Result<std::string> LoadFileString(const std::string& path, pkg::fs::InputKind kind) {
  auto data = ReadFile(path, kind);
  if (!data.ok()) return ReadError(data.error(), path);
  return data;
}

Result<std::string> LoadFileStringEnvSubs(const std::string& path) {
  auto data = ReadFile(path, pkg::fs::InputKind::kData);
  if (!data.ok()) return ReadError(data.error(), path);
  auto text = SubstituteEnv(*data, ProcessEnv());
  if (!text.ok()) return ReadError(text.error(), path);
  return text;
}

Result<Metadata> JoinMetadata(const Metadata& metadata, const Metadata& metadata_files) {
  Metadata result = metadata;
  for (const auto& [key, path] : metadata_files) {
    ORU_ASSIGN_OR_RETURN(result[key], LoadFileStringEnvSubs(path));
  }
  return result;
}

}  // namespace cli::metadata
