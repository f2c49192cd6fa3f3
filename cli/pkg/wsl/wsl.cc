/*
 * Searches the version text for the word with a capital or a small first letter; a failed read
 * gives false, not an error.
 */
#include "cli/pkg/wsl/wsl.h"

#include "pkg/fs/fs.h"

namespace cli::wsl {

bool IsWSL() { return IsWSLAt("/proc/version"); }

bool IsWSLAt(const std::string& version_path) {
  auto text = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), version_path, pkg::fs::kSmallFileLimit);
  if (!text.ok()) return false;
  return text->find("Microsoft") != std::string::npos || text->find("microsoft") != std::string::npos;
}

}  // namespace cli::wsl
