#include "pkg/fs/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/fs/rewrite.h"

namespace pkg::fs {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// "." + name + suffix beside the file; a name that starts with "." already
// gets no second one.
std::string Beside(const std::string& target, std::string_view suffix) {
  std::string base = Base(target);
  return Join(Dir(target), (base.starts_with(".") ? "" : ".") + base + std::string(suffix));
}

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTemporarySuffix = ".tmp";
// Before the six random letters or digits of a temporary file of its own.
constexpr std::string_view kRandomTemporaryInfix = ".tmp-";
constexpr size_t kRandomLength = 6;

// Whether `name` ends in kRandomTemporaryInfix and six letters or digits.
bool EndsAsRandomTemporary(std::string_view name) {
  if (name.size() < kRandomTemporaryInfix.size() + kRandomLength) return false;
  const std::string_view random = name.substr(name.size() - kRandomLength);
  if (name.substr(name.size() - kRandomLength - kRandomTemporaryInfix.size(), kRandomTemporaryInfix.size()) !=
      kRandomTemporaryInfix) {
    return false;
  }
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Whether `name` is a temporary file that earlier versions made for the
// file `base`: "." + base + ".tmp-" and six letters or digits.
bool IsLegacyTemporary(std::string_view name, const std::string& base) {
  return name.size() == 1 + base.size() + kRandomTemporaryInfix.size() + kRandomLength && name.starts_with(".") &&
         name.substr(1, base.size()) == base && EndsAsRandomTemporary(name);
}

void RemoveLegacyTemporaries(const std::string& target) {
  auto entries = OsFileSystem::Instance().ReadDir(Dir(target));
  if (!entries.ok()) return;
  const std::string base = Base(target);
  for (const auto& entry : *entries) {
    if (entry.is_regular && IsLegacyTemporary(entry.name, base)) (void)::unlink(Join(Dir(target), entry.name).c_str());
  }
}

// Whether fd is still the file at path: a lock file that someone removed
// and another run made anew would let two holders in.
bool SameFile(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

using Clock = std::chrono::steady_clock;

// The pauses between the tries of a lock that another holder has: short at
// first, then growing to a bound.
class Pauses {
 public:
  void Next() {
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(20));
  }

 private:
  std::chrono::milliseconds pause_{1};
};

// Takes the exclusive lock of the file open at fd, polled rather than
// blocking so that the wait has a bound: past `deadline` the error names
// `target` and says another run holds the lock, as `held` tells.
Error TakeLock(int fd, const std::string& shown, Clock::time_point deadline, std::chrono::milliseconds wait,
               const std::string& target, const std::string& held) {
  Pauses pauses;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return MakePathError("lock", shown, errno);
    if (Clock::now() >= deadline) {
      return fendral::errors::Plain(
          fmt::format("timed out after {} s waiting for another run to finish changing '{}' ({})",
                      std::chrono::duration_cast<std::chrono::duration<double>>(wait).count(), target, held));
    }
    pauses.Next();
  }
  return nullptr;
}

}  // namespace

bool LocksInPlace(const std::string& path, int open_errno) {
  if (open_errno == EACCES || open_errno == EPERM || open_errno == EROFS || open_errno == ENAMETOOLONG) return true;
  // A lock file that is there is another run's, wherever it stands.
  return open_errno != EEXIST && UnderProc(path);
}

Error NoLockFileRoom(const std::string& path) {
  return MakePathError("lock", path,
                       "its name is too long for a lock file beside it, and there is no file yet to lock itself");
}

Result<std::string> ResolveLinks(const std::string& path) {
  std::string target = path;
  bool linked = false;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
    if (n < 0) break;
    std::string link(buf, static_cast<size_t>(n));
    target = link.starts_with("/") ? link : Join(Dir(target), link);
    linked = true;
  }
  if (linked) {
    struct stat st;
    if (::stat(Dir(target).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return fendral::errors::Plain(fmt::format(
          "'{}' is a symbolic link to '{}', whose directory does not exist", path, target));
    }
  }
  return target;
}

Result<FileLock> FileLock::Acquire(const std::string& path, const LockOptions& options) {
  ORU_RETURN_IF_ERROR(RefuseRewritingStream(path, options.what));
  if (options.make_dir != 0) ORU_RETURN_IF_ERROR(OsFileSystem::Instance().MkdirAll(Dir(path), options.make_dir));
  std::string target = path;
  if (options.follow_links) {
    ORU_ASSIGN_OR_RETURN(target, ResolveLinks(path));
  }
  const bool created = options.kind == LockKind::kCreated;
  const std::string lock_path = created ? target + std::string(kLockSuffix) : Beside(target, kLockSuffix);
  // Registered before the lock file can exist, so that a signal ending the
  // process at any point from here on leaves none behind. The cleanup looks
  // at the descriptor open at that moment and removes the file only when that
  // descriptor holds the lock (a lock it already holds is granted again; a
  // created lock file is open only once this run made it, and no one else
  // locks it) and still is the file at the name: never a lock that another
  // run holds.
  auto open_fd = std::make_shared<int>(-1);
  pkg::interrupt::GuardedCleanup remove_on_signal([open_fd, lock_path] {
    const int fd = *open_fd;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, lock_path)) (void)::unlink(lock_path.c_str());
  });
  auto close_fd = [&](int fd) {
    remove_on_signal.Step([&] {
      *open_fd = -1;
      ::close(fd);
    });
  };
  const auto deadline = Clock::now() + options.wait;
  // A created lock file is this run's from the moment it is made; one that
  // is there is another writer's.
  const int flags = O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (created ? O_EXCL : 0);
  Pauses pauses;
  while (true) {
    int fd = -1;
    int open_errno = 0;
    remove_on_signal.Step([&] {
      fd = ::open(lock_path.c_str(), flags, 0600);
      open_errno = errno;
      *open_fd = fd;
    });
    if (fd < 0) {
      if (open_errno == EINTR) continue;
      if (created && open_errno == EEXIST) {
        if (Clock::now() >= deadline) {
          return Error(std::make_shared<LockHeldError>(
              fmt::format("{} '{}' is locked by another writer: lock file '{}' exists; remove it if no other "
                          "command is changing the {}",
                          options.what, path, lock_path, options.what)));
        }
        pauses.Next();
        continue;
      }
      // No lock file beside it: an existing file is locked itself.
      if (LocksInPlace(target, open_errno)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto in_place = AcquireInPlace(target, std::max(left, std::chrono::milliseconds(0)),
                                       options.create && open_errno == ENAMETOOLONG);
        const auto* failed = in_place.ok() ? nullptr : fendral::errors::As<PathError>(in_place.error());
        if (failed == nullptr || failed->op() != "open") return in_place;
        // The file's own name is too long, or it is missing: nothing at the
        // name could be locked, and no lock file stands beside it.
        if (open_errno == ENAMETOOLONG) {
          if (failed->errnum() != ENOENT) return MakePathError("open", path, failed->errnum());
          return NoLockFileRoom(path);
        }
        // An existing file that cannot be opened says so itself.
        if (failed->errnum() != ENOENT) return in_place;
      }
      return MakePathError("open", lock_path, open_errno);
    }
    if (created) return FileLock(fd, target, lock_path, std::move(remove_on_signal));
    if (Error err =
            TakeLock(fd, lock_path, deadline, options.wait, target, "it holds the lock file '" + lock_path + "'")) {
      close_fd(fd);
      return err;
    }
    if (SameFile(fd, lock_path)) return FileLock(fd, target, lock_path, std::move(remove_on_signal));
    close_fd(fd);
  }
}

Result<FileLock> FileLock::AcquireInPlace(const std::string& path, std::chrono::milliseconds wait, bool create) {
  const auto deadline = Clock::now() + wait;
  // The file this call made, by device and inode.
  std::optional<std::pair<dev_t, ino_t>> made;
  while (true) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Missing: made exclusively, so that of runs making it at once one makes
    // it and all lock it; a name another run made meanwhile is opened again.
    if (fd < 0 && errno == ENOENT && create) {
      const int new_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (new_fd >= 0) {
        struct stat st;
        // The umask may have narrowed the mode.
        if (::fchmod(new_fd, 0600) == 0 && ::fstat(new_fd, &st) == 0) made.emplace(st.st_dev, st.st_ino);
        ::close(new_fd);
        continue;
      }
      if (errno != EEXIST) return MakePathError("open", path, errno);
      // A name that is there yet opens as missing: a link to nothing.
      struct stat link;
      if ((::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) || Clock::now() >= deadline) {
        return MakePathError("open", path, ENOENT);
      }
      continue;
    }
    if (fd < 0) return MakePathError("open", path, errno);
    if (Error err = TakeLock(fd, path, deadline, wait, path, "it holds a lock on the file")) {
      ::close(fd);
      return err;
    }
    // A run that replaced the file meanwhile made a new one under the name:
    // that one is locked instead.
    if (SameFile(fd, path)) {
      struct stat st;
      const bool is_made = made && ::fstat(fd, &st) == 0 && made->first == st.st_dev && made->second == st.st_ino;
      return FileLock(fd, path, "", pkg::interrupt::GuardedCleanup(), is_made);
    }
    ::close(fd);
  }
}

FileLock::FileLock(int fd, std::string path, std::string lock_path, pkg::interrupt::GuardedCleanup on_signal,
                   bool made)
    : fd_(fd),
      path_(std::move(path)),
      lock_path_(std::move(lock_path)),
      remove_on_signal_(std::move(on_signal)),
      made_(made) {}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      lock_path_(std::move(other.lock_path_)),
      remove_on_signal_(std::move(other.remove_on_signal_)),
      made_(other.made_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    lock_path_ = std::move(other.lock_path_);
    remove_on_signal_ = std::move(other.remove_on_signal_);
    made_ = other.made_;
    other.fd_ = -1;
  }
  return *this;
}

// The name goes while the lock is held, so no other process can hold the
// file it names; closing the descriptor then releases the lock. The signal
// cleanup goes first: dropping it waits for one under way, which ends the
// process.
void FileLock::Release() {
  if (fd_ < 0) return;
  remove_on_signal_.Reset();
  if (!lock_path_.empty() && SameFile(fd_, lock_path_)) (void)::unlink(lock_path_.c_str());
  // A file made for a write that never came goes as it came.
  struct stat st;
  if (made_ && SameFile(fd_, path_) && ::fstat(fd_, &st) == 0 && st.st_size == 0) (void)::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

FileLock::~FileLock() { Release(); }

Error FileLock::Replace(std::string_view data, const ReplaceOptions& options) const {
  return ReplaceUnderLock(path_, data, options);
}

namespace {

// A new temporary file at `tmp` with `mode`, made anew so that neither the
// mode of what a killed writer left there nor a link planted under the name
// carries over.
Result<int> OpenTemporary(const std::string& tmp, Mode mode, const pkg::interrupt::GuardedCleanup& guard) {
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return MakePathError("remove", tmp, errno);
  int fd = -1;
  int open_errno = 0;
  do {
    guard.Step([&] {
      fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      open_errno = errno;
    });
  } while (fd < 0 && open_errno == EINTR);
  if (fd < 0) return MakePathError("open", tmp, open_errno);
  return fd;
}

// Whether `target` is a regular file open as this run's standard stream,
// which RewriteExisting writes in place even where the file need not keep
// the rest: a rename would take it from under the stream. A link at the
// target is what a rename replaces, leaving the file it leads to alone.
bool StreamedFile(const std::string& target, struct stat* st) {
  return ::lstat(target.c_str(), st) == 0 && S_ISREG(st->st_mode) && OpenAsStandardStream(*st);
}

}  // namespace

Error ReplaceUnderLock(const std::string& target, std::string_view data, const ReplaceOptions& options) {
  if (static_cast<int64_t>(data.size()) > options.limit) {
    return MakePathError("write", target,
                         "it would be larger than the limit of " + pkg::ioutil2::SizeText(options.limit) +
                             " that it is read with; the file is left as it was");
  }
  const std::string tmp = options.temporary.empty() ? Beside(target, kTemporarySuffix) : options.temporary;
  // The name is this writer's while it holds the lock; past the rename it
  // is gone, and the cleanup finds nothing.
  pkg::interrupt::GuardedCleanup remove_on_signal([tmp] { (void)::unlink(tmp.c_str()); });
  struct stat st;
  const bool existing = options.keep_mode ? ::stat(target.c_str(), &st) == 0 : StreamedFile(target, &st);
  if (existing) {
    // A device or a FIFO takes the bytes; a rename would put a file in its
    // place.
    if (!S_ISREG(st.st_mode)) return WriteInPlace(target, data, options.mode);
    auto make_temporary = [&]() -> std::optional<Temporary> {
      auto fd = OpenTemporary(tmp, st.st_mode & 07777, remove_on_signal);
      if (!fd.ok()) return std::nullopt;
      return Temporary{*fd, tmp};
    };
    ORU_RETURN_IF_ERROR(RewriteExisting(target, target, st, data, make_temporary, &remove_on_signal));
  } else {
    auto fd = OpenTemporary(tmp, options.mode, remove_on_signal);
    if (!fd.ok()) {
      // A name that leaves no room for the temporary file's prefix and
      // suffix is told as such, naming the file rather than the temporary
      // name it could not have.
      const auto* failed = fendral::errors::As<PathError>(fd.error());
      if (failed == nullptr || failed->errnum() != ENAMETOOLONG || !options.temporary.empty()) return fd.error();
      return MakePathError("write", target,
                           "its name is too long for a temporary file beside it; the file is left as it was");
    }
    ORU_RETURN_IF_ERROR(CommitTemporary(*fd, tmp, target, data, options.mode, &remove_on_signal));
  }
  RemoveLegacyTemporaries(target);
  return nullptr;
}

bool IsBesideName(std::string_view name) {
  return name.starts_with(".") &&
         (name.ends_with(kLockSuffix) || name.ends_with(kTemporarySuffix) || EndsAsRandomTemporary(name));
}

std::string RandomTemporaryTemplate(const std::string& target) {
  return Join(Dir(target), "." + Base(target) + std::string(kRandomTemporaryInfix) + std::string(kRandomLength, 'X'));
}

Error ReplaceThroughTemporary(const std::string& target, std::string_view data, Mode mode,
                              const std::string& shown_as) {
  if (struct stat st; StreamedFile(target, &st)) {
    return RewriteExisting(
        target, target, st, data, [] { return std::optional<Temporary>(); }, nullptr, shown_as);
  }
  std::string tmp = RandomTemporaryTemplate(target);
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return MakePathError("open", shown_as.empty() ? tmp : shown_as, errno);
  return CommitTemporary(fd, tmp, target, data, mode);
}

Error CommitTemporary(int fd, const std::string& tmp, const std::string& target, std::string_view data, Mode mode,
                      const pkg::interrupt::GuardedCleanup* guard, const std::string& shown_as) {
  auto fail = [&](Error err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  const std::string& shown = shown_as.empty() ? tmp : shown_as;
  // The umask may have narrowed the mode open(2) was given.
  if (::fchmod(fd, mode) != 0) return fail(MakePathError("chmod", shown, errno));
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(MakePathError("write", shown, errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd) != 0) return fail(MakePathError("sync", shown, errno));
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(MakePathError("close", shown, errno));
  int rename_errno = 0;
  auto rename = [&] { rename_errno = ::rename(tmp.c_str(), target.c_str()) == 0 ? 0 : errno; };
  if (guard != nullptr) {
    guard->Step(rename);
  } else {
    rename();
  }
  if (rename_errno != 0) return fail(MakePathError("replace", shown_as.empty() ? target : shown_as, rename_errno));
  // Makes the rename itself durable.
  if (int dfd = ::open(Dir(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return nullptr;
}

}  // namespace pkg::fs
