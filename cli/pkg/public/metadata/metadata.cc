#include "cli/pkg/public/metadata/metadata.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/metadata/envsubst.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/logutil/hider.h"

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

Result<std::string> LoadFlagFileText(const cmdcommon::FlagFile& file, pkg::fs::InputKind kind) {
  const std::string path(file.path);
  ORU_ASSIGN_OR_RETURN(std::string data, LoadFileString(path, kind));
  ORU_RETURN_IF_ERROR(cmdcommon::CheckFlagFileText(file, data));
  return data;
}

Result<std::string> LoadFileStringEnvSubs(const cmdcommon::FlagFile& file) {
  ORU_ASSIGN_OR_RETURN(std::string data, LoadFlagFileText(file, pkg::fs::InputKind::kData));
  std::vector<std::string> values;
  auto text = SubstituteEnv(data, ProcessEnv(), &values);
  // Where the text fills a field that may hold a secret, each value put in
  // it is one of its own: a peer may quote it alone.
  if (pkg::logutil::BindsSecret(file.fills)) {
    for (const std::string& value : values) pkg::logutil::RegisterSecret(value);
  }
  // The text sent is the file's with the values put in: one not UTF-8 is
  // named with the file it went into.
  if (!text.ok() && fendral::errors::As<ValueNotUTF8Error>(text.error()) != nullptr) {
    return cli::framework::clierrors::New(cmdcommon::FlagFileName(file) + ": " + text.error()->Text());
  }
  if (!text.ok()) return ReadError(text.error(), std::string(file.path));
  return text;
}

Result<Metadata> JoinMetadata(const Metadata& metadata, const Metadata& metadata_files,
                              const cmdcommon::FlagFile& files) {
  Metadata result = metadata;
  for (const auto& [key, path] : metadata_files) {
    ORU_ASSIGN_OR_RETURN(result[key],
                         LoadFileStringEnvSubs({.flag = files.flag, .path = path, .fills = files.fills, .entry = key}));
  }
  return result;
}

}  // namespace cli::metadata
