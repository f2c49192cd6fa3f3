#include "cli/pkg/public/iam/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"

namespace cli::public_::iam {

namespace {

namespace clierrors = framework::clierrors;

// The failure of `op` on `path`, the file the user asked for.
fendral::errors::Error WriteFail(const std::string& path, const std::string& op, int err) {
  return clierrors::WithMessage(pkg::fs::MakePathError(op, path, err), fmt::format("file '{}' write fail", path));
}

// A file can be made in the directory of `path` (the writer's temporary file
// goes there). A failure names `path`, the file the user asked for, not the
// probe's own name.
fendral::errors::Error ProbeDirectory(const std::string& path) {
  std::string tmpl = pkg::fs::Join(pkg::fs::Dir(path), "." + pkg::fs::Base(path) + ".probe-XXXXXX");
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return WriteFail(path, "open", errno);
  ::close(fd);
  ::unlink(tmpl.c_str());
  return nullptr;
}

}  // namespace

fendral::errors::Result<std::unique_ptr<KeyFileOutput>> KeyFileOutput::Open(const std::string& path) {
  ORU_RETURN_IF_ERROR(ProbeDirectory(path));
  // O_NONBLOCK: a FIFO at the path must not hang the command.
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  bool created = true;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Only checked here: the file keeps its content until Write renames the
    // new one over it, so a failed create leaves it as it was.
    created = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    // A link: the writer replaces it rather than writing through it.
    if (errno != ELOOP) return WriteFail(path, "open", errno);
  } else if (created && ::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return WriteFail(path, "chmod", err);
  }
  return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, fd, created));
}

KeyFileOutput::~KeyFileOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !written_) ::unlink(path_.c_str());
}

fendral::errors::Error KeyFileOutput::Write(const sdk::iamkey::Key& key) {
  ORU_RETURN_IF_ERROR(sdk::iamkey::WriteToJSONFile(path_, key));
  written_ = true;
  return nullptr;
}

}  // namespace cli::public_::iam
