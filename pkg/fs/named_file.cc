#include "pkg/fs/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "pkg/fs/file_lock.h"
#include "pkg/fs/path_error.h"
#include "pkg/fs/rewrite.h"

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

// A temporary file with a random name beside `name`; none where the
// directory takes none.
std::optional<Temporary> RandomTemporary(const std::string& name) {
  std::string tmp = RandomTemporaryTemplate(name);
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Temporary{fd, tmp};
}

// The new file at `name` through a temporary file beside it; none when the
// directory takes no temporary file or the rename cannot make the name, so
// that the caller writes in place.
std::optional<Error> Create(const std::string& name, const std::string& shown, std::string_view data, Mode mode) {
  std::optional<Temporary> tmp = RandomTemporary(name);
  if (!tmp) return std::nullopt;
  Error err = CommitTemporary(tmp->fd, tmp->path, name, data, mode, nullptr, shown);
  if (auto* failed = fendral::errors::As<PathError>(err); failed != nullptr && failed->op() == "replace") {
    return std::nullopt;
  }
  return err;
}

// Whether the open file at descriptor fd is the file `st` describes.
bool OpenAt(int fd, const struct stat& st) {
  struct stat open;
  return ::fstat(fd, &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino;
}

bool OpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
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
                                 : pkg::ioutil2::ReadAll(*file, limit, path, info.is_regular ? info.size : 0);
  (void)file->Close();
  return data;
}

std::optional<int> StandardStreamAt(const std::string& path) {
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"/dev/stdout", STDOUT_FILENO}, {"/dev/fd/1", STDOUT_FILENO}, {"/proc/self/fd/1", STDOUT_FILENO},
      {"/dev/stderr", STDERR_FILENO}, {"/dev/fd/2", STDERR_FILENO}, {"/proc/self/fd/2", STDERR_FILENO},
  };
  for (const auto& [name, fd] : kNames) {
    if (path == name) return fd;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (OpenForWriting(fd) && OpenAt(fd, st)) return fd;
  }
  return std::nullopt;
}

Error CheckStandardStream(int fd, const std::string& path) {
  if (OpenForWriting(fd)) return nullptr;
  return MakePathError(
      "write", path,
      std::string(fd == STDERR_FILENO ? "standard error" : "standard output") + " is closed or not open for writing");
}

Error WriteNamedFile(const std::string& path, std::string_view data, Mode mode) {
  // Opened anew, the file would be written from its start, over what the
  // process printed there.
  if (std::optional<int> stream = StandardStreamAt(path)) {
    ORU_RETURN_IF_ERROR(CheckStandardStream(*stream, path));
    return pkg::ioutil2::FdWriter(*stream, path).Write(data);
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, data, mode);
    std::optional<std::string> name = ReplaceableName(path, st);
    const MakeTemporary make_temporary = [&]() -> std::optional<Temporary> {
      return name ? RandomTemporary(*name) : std::nullopt;
    };
    return RewriteExisting(path, name.value_or(path), st, data, make_temporary, nullptr, path);
  }
  // A new file; through a dangling link, the file the link names.
  if (errno == ENOENT) {
    if (auto name = ResolveLinks(path); name.ok() && !UnderProc(*name)) {
      if (std::optional<Error> done = Create(*name, path, data, CreationMode(mode))) return *done;
    }
  }
  return WriteInPlace(path, data, mode);
}

}  // namespace pkg::fs
