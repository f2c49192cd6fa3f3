#include "cli/pkg/public/iam/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"

namespace cli::public_::iam {

namespace {

namespace clierrors = framework::clierrors;

// The failure of `op` on `path`, the file the user asked for.
fendral::errors::Error WriteFail(const std::string& path, const std::string& op, int err) {
  return clierrors::WithMessage(pkg::fs::MakePathError(op, path, err), fmt::format("file '{}' write fail", path));
}

}  // namespace

fendral::errors::Result<std::unique_ptr<KeyFileOutput>> KeyFileOutput::Open(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Checked, not opened: a FIFO would wait here for its reader.
    if (S_ISDIR(st.st_mode)) return WriteFail(path, "open", EISDIR);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return WriteFail(path, "open", errno);
    return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, ""));
  }
  if (errno != ENOENT) return WriteFail(path, "open", errno);
  // A new file, through a dangling link the file that the link names: made
  // now, empty, and written by Write.
  auto target = pkg::fs::ResolveLinks(path);
  if (!target.ok()) return clierrors::WithMessage(target.error(), fmt::format("file '{}' write fail", path));
  int fd = ::open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return WriteFail(path, "open", errno);
  ::close(fd);
  return std::unique_ptr<KeyFileOutput>(new KeyFileOutput(path, *target));
}

KeyFileOutput::~KeyFileOutput() {
  if (!created_.empty() && !written_) ::unlink(created_.c_str());
}

fendral::errors::Error KeyFileOutput::Write(const sdk::iamkey::Key& key) {
  ORU_RETURN_IF_ERROR(sdk::iamkey::WriteToJSONFile(path_, key));
  written_ = true;
  return nullptr;
}

}  // namespace cli::public_::iam
