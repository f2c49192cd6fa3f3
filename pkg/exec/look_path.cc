/*
 * Finds a program by trying its name under the absolute directories of a search path in order and
 * returning the first match. A name with a slash skips the search and is just checked.
 */
#include "pkg/exec/look_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

namespace pkg::exec {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to an executable passes; S_ISREG keeps out directories, whose
  // execute bit means search permission.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

fendral::errors::Result<std::string> LookPath(std::string_view file, std::string_view search_path) {
  if (file.find('/') != std::string_view::npos) {
    std::string path(file);
    if (!IsExecutableFile(path)) return fendral::errors::Plain(fmt::format("cannot run \"{}\": not an executable file", file));
    return path;
  }
  if (!file.empty()) {
    size_t start = 0;
    // The last entry has no colon after it, so end becomes size() and start size() + 1, which ends
    // the loop: for "/a:/b", start goes 0, 3, 6.
    while (start <= search_path.size()) {
      size_t end = search_path.find(':', start);
      if (end == std::string_view::npos) end = search_path.size();
      std::string_view dir = search_path.substr(start, end - start);
      start = end + 1;
      // An empty or relative entry means the working directory, or a place
      // under it: never searched.
      if (!dir.starts_with("/")) continue;
      std::string candidate = std::string(dir) + (dir.ends_with("/") ? "" : "/") + std::string(file);
      if (IsExecutableFile(candidate)) return candidate;
    }
  }
  return fendral::errors::Plain(fmt::format("cannot find program \"{}\" on the search path", file));
}

fendral::errors::Result<std::string> LookPath(std::string_view file) {
  const char* path = std::getenv("PATH");
  return LookPath(file, path == nullptr ? "" : path);
}

}  // namespace pkg::exec
