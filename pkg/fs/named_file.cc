#include "pkg/fs/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "pkg/fs/file_lock.h"
#include "pkg/fs/path_error.h"

namespace pkg::fs {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// Whether the directory of `path` lies under /proc, where the entries of
// /dev/stdout, /dev/fd/N and the like are a process's open files rather
// than names in a directory.
bool UnderProc(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(Dir(path).c_str(), real) == nullptr) return true;
  std::string_view dir = real;
  return dir == "/proc" || dir.starts_with("/proc/");
}

// The name a rename may put a new file at in place of the regular file `st`
// that `path` leads to: the end of its chain of links, when that is the
// file itself with no other name and no step of the chain is a descriptor
// path.
std::optional<std::string> ReplaceableName(const std::string& path, const struct stat& st) {
  if (st.st_nlink != 1) return std::nullopt;
  std::string name = path;
  for (int hops = 0;; ++hops) {
    if (hops == 40 || UnderProc(name)) return std::nullopt;
    struct stat link;
    if (::lstat(name.c_str(), &link) != 0) return std::nullopt;
    if (!S_ISLNK(link.st_mode)) {
      if (link.st_dev != st.st_dev || link.st_ino != st.st_ino) return std::nullopt;
      return name;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::nullopt;
    std::string target(buf, static_cast<size_t>(n));
    name = target.starts_with("/") ? target : Join(Dir(name), target);
  }
}

// A new file at `name` through a temporary file beside it, given the mode,
// owner and group of `old` when it replaces that file; none when the
// directory takes no temporary file, the ownership cannot be given or the
// rename cannot replace the name, so that the caller writes in place.
std::optional<Error> Replace(const std::string& name, const std::string& shown, std::string_view data, Mode mode,
                             const struct stat* old) {
  std::string tmp = RandomTemporaryTemplate(name);
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (old != nullptr) {
    struct stat made;
    if (::fstat(fd, &made) != 0 ||
        ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && ::fchown(fd, old->st_uid, old->st_gid) != 0)) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return std::nullopt;
    }
    mode = old->st_mode & 07777;
  }
  Error err = CommitTemporary(fd, tmp, name, data, mode, nullptr, shown);
  if (auto* failed = fendral::errors::As<PathError>(err); failed != nullptr && failed->op() == "replace") {
    return std::nullopt;
  }
  return err;
}

}  // namespace

Result<std::unique_ptr<File>> OpenNamedFile(FileSystem& fs, const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, fs.OpenFile(path, O_RDONLY | O_CLOEXEC, 0));
  ORU_ASSIGN_OR_RETURN(FileInfo info, file->Stat());
  if (info.is_dir) return MakePathError("read", path, EISDIR);
  return file;
}

Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, int64_t limit) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, OpenNamedFile(fs, path));
  ORU_ASSIGN_OR_RETURN(FileInfo info, file->Stat());
  Result<std::string> data = info.is_regular && info.size > limit
                                 ? Result<std::string>(pkg::ioutil2::LimitError(path, limit))
                                 : pkg::ioutil2::ReadAll(*file, limit, path);
  (void)file->Close();
  return data;
}

Error WriteNamedFile(const std::string& path, std::string_view data, Mode mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, data, mode);
    // A file the process may not write stays as it is, as open(2) would
    // leave it, though its directory would take a new one.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return MakePathError("open", path, errno);
    if (std::optional<std::string> name = ReplaceableName(path, st)) {
      if (std::optional<Error> done = Replace(*name, path, data, mode, &st)) return *done;
    }
    return WriteInPlace(path, data, mode);
  }
  // A new file; through a dangling link, the file the link names.
  if (errno == ENOENT) {
    if (auto name = ResolveLinks(path); name.ok() && !UnderProc(*name)) {
      if (std::optional<Error> done = Replace(*name, path, data, CreationMode(mode), nullptr)) return *done;
    }
  }
  return WriteInPlace(path, data, mode);
}

}  // namespace pkg::fs
