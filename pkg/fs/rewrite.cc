#include "pkg/fs/rewrite.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"

namespace pkg::fs {
namespace {

using fendral::errors::Error;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// What `call` fills into a buffer of the size it asks for first (the
// list or the value of extended attributes); none when it fails.
template <typename Call>
std::optional<std::string> Sized(const Call& call) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string buf(static_cast<size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : call(buf.data(), buf.size());
    // Grown between the two calls: asked again.
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(got));
    return buf;
  }
  return std::nullopt;
}

// The extended attributes the process sees on a file, names with values,
// sorted; none when they cannot be read (a file system without them has
// none).
template <typename List, typename Get>
std::optional<Attributes> AttributesOf(const List& list, const Get& get) {
  std::optional<std::string> names = Sized(list);
  if (!names) {
    if (errno == ENOTSUP) return Attributes{};
    return std::nullopt;
  }
  Attributes out;
  for (size_t start = 0; start < names->size();) {
    const size_t end = names->find('\0', start);
    const std::string name = names->substr(start, end - start);
    start = end == std::string::npos ? names->size() : end + 1;
    if (name.empty()) continue;
    std::optional<std::string> value = Sized([&](char* buf, size_t size) { return get(name.c_str(), buf, size); });
    if (!value) return std::nullopt;
    out.emplace_back(name, std::move(*value));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the new file open at fd can take the place of `old` at `target`
// and be it in everything but content: given old's owner, group and mode,
// it has the same extended attributes (what the directory gives a new file,
// such as a default access control list or a security label, included).
bool CanStandFor(int fd, const std::string& target, const struct stat& old) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // Before the attributes are compared: the mode is part of an access
  // control list.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  auto had = AttributesOf([&](char* buf, size_t size) { return ::llistxattr(target.c_str(), buf, size); },
                          [&](const char* name, char* buf, size_t size) {
                            return ::lgetxattr(target.c_str(), name, buf, size);
                          });
  auto has = AttributesOf([&](char* buf, size_t size) { return ::flistxattr(fd, buf, size); },
                          [&](const char* name, char* buf, size_t size) { return ::fgetxattr(fd, name, buf, size); });
  return had && has && *had == *has;
}

// Moves this run's standard output and error that are open on the file
// `st` describes to its end: written in place from its start, it holds the
// new content, and what the run prints afterwards follows that content
// rather than overwriting it (a stream opened with O_APPEND goes there
// anyway).
void MoveStreamsToEnd(const struct stat& st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (OpenAt(fd, st)) (void)::lseek(fd, 0, SEEK_END);
  }
}

}  // namespace

bool OpenAt(int fd, const struct stat& st) {
  struct stat open;
  return ::fstat(fd, &open) == 0 && open.st_dev == st.st_dev && open.st_ino == st.st_ino;
}

bool OpenAsStandardStream(const struct stat& st) {
  return OpenAt(STDIN_FILENO, st) || OpenAt(STDOUT_FILENO, st) || OpenAt(STDERR_FILENO, st);
}

Error RewriteExisting(const std::string& path, const std::string& target, const struct stat& old,
                      std::string_view data, const MakeTemporary& make_temporary,
                      const pkg::interrupt::GuardedCleanup* guard, const std::string& shown_as) {
  // A file the process may not write stays as it is, though its directory
  // would take a new one.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return MakePathError("open", path, errno);
  const Mode mode = old.st_mode & 07777;
  // A rename would leave any other name with the old content; a standard
  // stream of this run open on the file is one more name of it, which would
  // go on writing to the old file, unlinked.
  const bool streamed = OpenAsStandardStream(old);
  if (old.st_nlink == 1 && !streamed) {
    if (std::optional<Temporary> tmp = make_temporary()) {
      if (!CanStandFor(tmp->fd, target, old)) {
        ::close(tmp->fd);
        ::unlink(tmp->path.c_str());
      } else {
        Error err = CommitTemporary(tmp->fd, tmp->path, target, data, mode, guard, shown_as);
        // The rename refused: the temporary file is gone, the file as it was.
        const auto* failed = fendral::errors::As<PathError>(err);
        if (failed == nullptr || failed->op() != "replace") return err;
      }
    }
  }
  ORU_RETURN_IF_ERROR(WriteInPlace(path, data, mode));
  if (streamed) MoveStreamsToEnd(old);
  return nullptr;
}

}  // namespace pkg::fs
