#include "cli/pkg/public/iot/internal/load_file.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/fs.h"

namespace cli::public_::iot::internal {

fendral::errors::Result<std::string> LoadFileString(const std::string& path) {
  auto text = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), path);
  if (!text.ok()) return framework::clierrors::WithMessagef(text.error(), "unable to read file '{}'", path);
  return text;
}

}  // namespace cli::public_::iot::internal
