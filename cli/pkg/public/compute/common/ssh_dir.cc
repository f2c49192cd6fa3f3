#include "cli/pkg/public/compute/common/ssh_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace cli::public_::compute::common {

fendral::errors::Error MakeSSHDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return nullptr;
  return fendral::errors::Plain(fmt::format("mkdir {}: {}", dir, std::strerror(errno)));
}

}  // namespace cli::public_::compute::common
