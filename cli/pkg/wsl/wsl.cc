#include "cli/pkg/wsl/wsl.h"

#include <fstream>
#include <iterator>

namespace cli::wsl {

bool IsWSL() { return IsWSLAt("/proc/version"); }

bool IsWSLAt(const std::string& version_path) {
  std::ifstream in(version_path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return text.find("Microsoft") != std::string::npos || text.find("microsoft") != std::string::npos;
}

}  // namespace cli::wsl
