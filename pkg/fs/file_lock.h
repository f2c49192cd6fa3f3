// Runs of the tool that change one file take turns: an exclusive flock(2) on
// a lock file beside it (on the file itself where its directory takes no new
// file or its name leaves no room for the lock file's), which the kernel
// drops when the holder exits or is killed, held for the whole
// read-modify-write; a file that another program writes too is locked as
// that program locks it (see LockKind::kCreated); the new content replaces the file whole through the
// file's one temporary name, so readers see the old or the new file and a
// write that was cut off leaves only that name, which the next writer
// removes. A file that a replacement could not keep as it is in all else is
// written in place (see RewriteExisting).
//
//   ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock lock, pkg::fs::FileLock::Acquire(path));
//   auto old = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), lock.Path());
//   ORU_RETURN_IF_ERROR(lock.Replace(Changed(old)));
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/fs/fs.h"
#include "pkg/interrupt/interrupt.h"

namespace pkg::fs {

inline constexpr std::chrono::milliseconds kDefaultLockWait = std::chrono::seconds(10);

// How a lock file holds the lock.
enum class LockKind {
  // "." + name + ".lock" beside the file, held with flock(2): the tool's own
  // lock, which the kernel drops when its holder goes.
  kFlock,
  // The file's name with ".lock" appended, made exclusively and held for as
  // long as it is there: the lock of a file that another program writes
  // too, taken as that program takes it. One that is there is another
  // writer's, waited for and never removed.
  kCreated,
};

struct LockOptions {
  // How long to wait while another process holds the lock.
  std::chrono::milliseconds wait = kDefaultLockWait;
  // When not 0: the directory of the path as given (not that of a link's
  // target) is created with its missing parents and this mode.
  Mode make_dir = 0;
  // False: the file is the path as given, a symbolic link there included,
  // so that a replacement takes the place of the link instead of writing
  // through it; the lock file is beside the path.
  bool follow_links = true;
  // For a writer that writes the file whole: a missing file whose name
  // leaves no room for the lock file beside it is made (mode 0600,
  // exclusively) and locked itself (see AcquireInPlace).
  bool create = false;
  // What the file is, for the refusal of a path that holds no file to
  // rewrite (see RefuseRewritingStream): "'x' is a pipe, which holds no
  // <what> to rewrite"; for a LockKind::kCreated lock, also in the error of
  // one that another writer kept past the wait.
  std::string_view what = "file";
  LockKind kind = LockKind::kFlock;
};

// The error of a LockKind::kCreated lock file that another writer kept past
// the wait: its text names the file and the lock file, and says how to free
// the lock.
class LockHeldError : public fendral::errors::PlainError {
 public:
  using PlainError::PlainError;
};

struct ReplaceOptions {
  // Permission bits of the new file.
  Mode mode = 0600;
  // An existing file keeps everything it has but its content (see
  // RewriteExisting): its mode, owner, group, names and extended
  // attributes; a file the process may not write is refused. A device or
  // a FIFO takes the bytes in place.
  bool keep_mode = false;
  // The temporary file beside the target; empty means "." + its name + ".tmp".
  std::string temporary;
  // The bound the file is read with (see ReadWhole): data over it is refused
  // before anything is written, so that no write leaves a file that the next
  // read refuses. Every file written this way is one of the tool's own,
  // read with kSmallFileLimit.
  int64_t limit = kSmallFileLimit;
};

// An exclusive lock on one file among processes, held until the object is
// destroyed. The lock file (see LockKind; beside the file that symbolic
// links at the path end in, unless they are not followed) is removed by its
// holder just before the lock is released, and also when a SIGINT, SIGTERM
// or SIGHUP ends the process meanwhile (see pkg::interrupt::OnSignalExit),
// never one that another holder made anew under the name; a process that
// was waiting on the removed file finds, once it holds that lock, that the
// name no longer leads to it and starts again with the name, so there is
// never more than one holder.
class FileLock {
 public:
  // A path that holds no file a write could replace (a pipe, a socket, a
  // closed standard stream, a terminal, see RefuseRewritingStream) is refused first,
  // before any directory or lock file is made, and so before the caller
  // reads the file. Waits up to options.wait; past it the error (for a
  // LockKind::kCreated lock, a LockHeldError) names the file and says
  // another run holds it. A link
  // whose target's directory is missing is refused (see ResolveLinks).
  // Where the directory takes no lock file (see LocksInPlace) an existing
  // file is locked itself (AcquireInPlace), and one that cannot be opened
  // says so; a missing one gives the lock file's error, since it could not
  // be made either. So is an existing file whose name is too long to take
  // the lock file's name; a missing one is made with options.create, and
  // otherwise refused, naming `path` and saying so.
  static fendral::errors::Result<FileLock> Acquire(const std::string& path, const LockOptions& options = {});
  // The lock of the file at `path` itself, for a file whose directory takes
  // no lock file beside it: it is written in place there, so the locked file
  // stays the one at the name. Waits up to `wait`. With `create`, a missing
  // file is made first (mode 0600, exclusively, so that runs making it at
  // once all lock the one file); one this lock made that is still empty
  // when the lock goes (its write never came) is removed again.
  static fendral::errors::Result<FileLock> AcquireInPlace(const std::string& path,
                                                          std::chrono::milliseconds wait = kDefaultLockWait,
                                                          bool create = false);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // The file the lock guards: the path with symbolic links followed (unless
  // the lock was taken without following them).
  const std::string& Path() const { return path_; }
  // Replaces the file whole with data (see ReplaceUnderLock).
  fendral::errors::Error Replace(std::string_view data, const ReplaceOptions& options = {}) const;

 private:
  FileLock(int fd, std::string path, std::string lock_path, pkg::interrupt::GuardedCleanup on_signal,
           bool made = false);
  void Release();

  int fd_ = -1;
  std::string path_;
  std::string lock_path_;
  pkg::interrupt::GuardedCleanup remove_on_signal_;
  // The locked file is one that AcquireInPlace made.
  bool made_ = false;
};

// Replaces `target` whole: removes what an interrupted write left under the
// temporary name, writes data there with the options' mode, flushes it and
// renames it over the target; a signal that ends the process during the
// write removes the temporary file. The caller holds a lock that every
// writer of the target takes (a FileLock): the temporary name is shared by
// all of them. Leftover temporary files of earlier versions of the tool
// ("." + name + ".tmp-" and six characters) are removed after a successful
// write. A file that keeps what it has
// (ReplaceOptions::keep_mode) is replaced only where the new one can be it
// in all else, and written in place otherwise (see RewriteExisting); so is
// any regular file open as this run's standard input, output or error.
// Data over the options' limit is refused before any of it is written,
// naming the target and the limit; the target and its directory are left as
// they were. So is a target whose name is too long to take the temporary
// file's "." and ".tmp", naming the target, unless it is an existing file
// that keeps what it has, which is written in place then.
fendral::errors::Error ReplaceUnderLock(const std::string& target, std::string_view data,
                                        const ReplaceOptions& options = {});

// The last steps of a whole-file replacement: sets the mode of the new
// temporary file open at fd, writes data, flushes and closes it and renames
// it over target; on failure the temporary file is removed. Takes fd over.
// With `guard`, the rename is a step of it: once its cleanup is under way
// (a signal ends the process), the rename never runs. Errors name
// `shown_as` (the temporary file and, for the rename, the target when it is
// empty); a failed rename is the operation "replace".
fendral::errors::Error CommitTemporary(int fd, const std::string& tmp, const std::string& target, std::string_view data,
                                       Mode mode, const pkg::interrupt::GuardedCleanup* guard = nullptr,
                                       const std::string& shown_as = "");

// Whether the file at `path`, whose lock file beside it failed to open with
// `open_errno`, is locked itself instead (see FileLock::AcquireInPlace):
// where its directory takes no new file, as it is not the process's to
// write, is read-only or holds a process's open descriptors rather than
// files (see UnderProc: /dev/fd/1, /proc/self/fd/0), and where its name
// leaves no room for the lock file's. Every lock kept beside a file asks
// here.
bool LocksInPlace(const std::string& path, int open_errno);

// The refusal to lock the missing file at `path` whose name is too long for
// its lock file's: neither the file nor a lock file beside it can be locked
// ("cannot lock x: its name is too long for a lock file beside it, ...").
fendral::errors::Error NoLockFileRoom(const std::string& path);

// Whether `name` is one that the files kept beside another file of the same
// directory take: its lock (".<name>.lock"), its temporary file
// (".<name>.tmp") or a temporary file with a random name
// (".<name>.tmp-" and six letters or digits).
bool IsBesideName(std::string_view name);

// The mkostemp(3) template of a temporary file with a random name beside
// `target`: ".<name>.tmp-XXXXXX" in its directory.
std::string RandomTemporaryTemplate(const std::string& target);

// Replaces `target` whole, without a lock: a new temporary file beside it
// (".<name>.tmp-XXXXXX") given `mode`, then CommitTemporary; a file open as
// this run's standard stream is written in place instead, keeping its mode
// (see RewriteExisting). The directory
// must exist; a link at `target` is replaced, not followed. A failure to
// make the temporary file names `shown_as`, or the temporary file when that
// is empty.
fendral::errors::Error ReplaceThroughTemporary(const std::string& target, std::string_view data, Mode mode,
                                               const std::string& shown_as);

// The file that a chain of symbolic links at `path` ends in, which need not
// exist yet; `path` itself when it is no link. A relative link is read from
// the link's own directory. A link whose target's directory does not exist
// is an error naming the link: writing through it would need a directory
// tree made at the link's say.
fendral::errors::Result<std::string> ResolveLinks(const std::string& path);

}  // namespace pkg::fs
