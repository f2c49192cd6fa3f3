#include "cli/pkg/public/iam/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/ioutil2/writer.h"

namespace cli::public_::iam {

namespace {

namespace clierrors = framework::clierrors;

// A failure to write `path`, the file the user asked for.
fendral::errors::Error WriteFail(const std::string& path, fendral::errors::Error cause) {
  return clierrors::WithMessage(std::move(cause), fmt::format("file '{}' write fail", path));
}

// The failure of `op` on `path`.
fendral::errors::Error WriteFail(const std::string& path, const std::string& op, int err) {
  return WriteFail(path, pkg::fs::MakePathError(op, path, err));
}

}  // namespace

fendral::errors::Result<std::unique_ptr<KeyFileOutput>> KeyFileOutput::Open(const std::string& path) {
  // The process's own standard output or error is written through its
  // descriptor (a copy of it), in order with what the run prints there; one
  // that takes no bytes is refused before the key exists.
  if (std::optional<int> stream = pkg::fs::StandardStreamAt(path)) {
    if (fendral::errors::Error err = pkg::fs::CheckStandardStream(*stream, path)) return WriteFail(path, err);
    const int fd = ::fcntl(*stream, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return WriteFail(path, "open", errno);
    return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, fd));
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return WriteFail(path, "open", EISDIR);
    if (!S_ISREG(st.st_mode)) {
      int fd;
      do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return WriteFail(path, "open", errno);
      return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, fd));
    }
    // A regular file is checked, and replaced whole only once the key exists.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return WriteFail(path, "open", errno);
    return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, -1));
  }
  if (errno != ENOENT) return WriteFail(path, "open", errno);
  // A new file, through a dangling link the file that the link names: made
  // now, empty, and written by Write.
  auto target = pkg::fs::ResolveLinks(path);
  if (!target.ok()) return WriteFail(path, target.error());
  std::unique_ptr<KeyFileOutput> out(new KeyFileOutput(path, -1));
  // Registered before the file exists, so that a signal at any point from
  // here on leaves none behind.
  out->remove_on_signal_ = pkg::interrupt::GuardedCleanup([made = out->made_] { RemoveUnwritten(*made); });
  int open_errno = 0;
  out->remove_on_signal_.Step([&] {
    const int fd = ::open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      open_errno = errno;
      return;
    }
    struct stat made;
    if (::fstat(fd, &made) == 0) *out->made_ = {.name = *target, .dev = made.st_dev, .ino = made.st_ino};
    ::close(fd);
  });
  if (open_errno != 0) return WriteFail(path, "open", open_errno);
  return out;
}

void KeyFileOutput::RemoveUnwritten(const Made& made) {
  if (made.name.empty() || made.written) return;
  struct stat st;
  if (::lstat(made.name.c_str(), &st) == 0 && st.st_dev == made.dev && st.st_ino == made.ino) {
    (void)::unlink(made.name.c_str());
  }
}

KeyFileOutput::~KeyFileOutput() {
  // Dropping the cleanup waits for one under way, which ends the process.
  remove_on_signal_.Reset();
  if (fd_ >= 0) ::close(fd_);
  RemoveUnwritten(*made_);
}

fendral::errors::Error KeyFileOutput::Write(const sdk::iamkey::Key& key) {
  if (fd_ < 0) {
    fendral::errors::Error err;
    remove_on_signal_.Step([&] {
      err = sdk::iamkey::WriteToJSONFile(path_, key);
      made_->written = !err;
    });
    return err;
  }
  auto json = sdk::iamkey::MarshalJSON(key);
  if (!json.ok()) return clierrors::WithMessage(json.error(), "key marshal fail");
  // A reader that goes away fails the write, which then names the key to
  // delete, rather than ending the run by SIGPIPE.
  pkg::ioutil2::NoPipeSignal no_pipe_signal;
  fendral::errors::Error err = pkg::ioutil2::FdWriter(fd_, path_).Write(*json);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (!err && closed != 0) err = pkg::fs::MakePathError("close", path_, errno);
  if (err) return WriteFail(path_, err);
  return nullptr;
}

}  // namespace cli::public_::iam
