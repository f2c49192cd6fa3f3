/*
 * Creates the directory or accepts the one already there, then puts both through the same checks
 * of type, owner and mode.
 */
#include "pkg/fs/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pkg/fs/path_error.h"

namespace pkg::fs {

fendral::errors::Error MakePrivateDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return MakePathError("mkdir", path, errno);
  struct stat st;
  // lstat does not follow a link at the path's end; with stat, the link test below could not
  // succeed.
  if (::lstat(path.c_str(), &st) != 0) return MakePathError("lstat", path, errno);
  if (S_ISLNK(st.st_mode)) return MakePathError("use", path, "it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return MakePathError("use", path, "it is not a directory");
  if (st.st_uid != ::geteuid()) return MakePathError("use", path, "it belongs to another user");
  // Mode 0750 is refused: 0750 & 077 is 050.
  if ((st.st_mode & 077) != 0) return MakePathError("use", path, "other users have access to it");
  return nullptr;
}

}  // namespace pkg::fs
