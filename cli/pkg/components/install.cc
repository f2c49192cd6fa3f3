/*
 * Updates an installation by building a complete replacement directory beside it and swapping the
 * two with renames. The download is checked in memory, written into staging and run there; only
 * then does the old installation move into the staging tree as its backup, and staging takes over
 * the freed name. A restore makes the opposite swap and leaves the replaced installation in the
 * trash. All state lies in these directories, so the order of the moves is what keeps a failed
 * step recoverable.
 */
#include "cli/pkg/components/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/pkg/components/file_copy.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/wsl/wsl.h"
#include "fendral/errors/wrapper.h"
#include "pkg/exec/capture.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "pkg/netconn/http_client.h"

namespace cli::components {

namespace {

namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

// Marks a failure as one of the download, which PerformUpdate recognises by type.
Error DlErr(Error err) { return std::make_shared<DownloadError>(std::move(err)); }

// lstat does not follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Carries over only the logs and path.bash.inc. Other files stay in the old installation and are
// reachable afterwards only through the backup.
Result<std::string> CreateStaging(const std::string& install) {
  std::string staging = StagingDir(install);
  auto& fs = pkg::fs::OsFileSystem::Instance();
  for (const auto& dir : {staging, staging + "/bin", staging + "/.install"}) {
    ORU_RETURN_IF_ERROR(fs.MkdirAll(dir, 0755));
  }
  if (Exists(install + "/logs")) ORU_RETURN_IF_ERROR(CopyDir(install + "/logs", staging + "/logs"));
  struct stat st;
  if (::stat((install + "/path.bash.inc").c_str(), &st) == 0) {
    ORU_RETURN_IF_ERROR(CopyFile(install + "/path.bash.inc", staging + "/path.bash.inc"));
  }
  return staging;
}

Error UpdateStaging(const pkg::context::Context& ctx, const std::string& staging, const std::string& url,
                    const std::string& install, const std::string& exec_path) {
  ORU_ASSIGN_OR_RETURN(std::string bytes, DownloadUpdate(ctx, url));
  struct stat st;
  if (::stat(exec_path.c_str(), &st) != 0) return pkg::fs::MakePathError("stat", exec_path, errno);
  // The added slash keeps a sibling out: with install "/opt/zc", the path "/opt/zc2/bin/oru" does
  // not match.
  if (exec_path.rfind(install + "/", 0) != 0) {
    return fendral::errors::Newf("the program {} does not lie inside its installation {}", exec_path, install);
  }
  // For "/opt/zc" and "/opt/zc/bin/oru", substr(8) gives "bin/oru", so the target is
  // "/opt/zc-staging/bin/oru".
  std::string target = staging + "/" + exec_path.substr(install.size() + 1);
  {
    // The new program takes the permission bits of the one it replaces. It must be closed again
    // before CheckRelease, since Linux refuses to execute a file that is open for writing.
    auto file = pkg::fs::OsFileSystem::Instance().OpenFile(target, O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 0777);
    if (!file.ok()) return file.error();
    Error err = (*file)->Write(bytes);
    if (!err) err = (*file)->Sync();
    // Close runs even after a failed write; its error is reported only when writing and syncing
    // succeeded.
    Error close_err = (*file)->Close();
    ORU_RETURN_IF_ERROR(err ? err : close_err);
  }
  // A body cut short without a length, a program for another system or one
  // that is not this tool at all passes every check of the bytes: only
  // running it shows that it works.
  std::chrono::milliseconds limit = kStagedRunLimit;
  if (auto deadline = ctx.Deadline()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - pkg::context::Clock::now());
    // A deadline 3 s away gives 3 s, one 45 s away gives the 30 s limit, and one already past
    // gives 1 ms rather than a negative time.
    limit = std::clamp(left, std::chrono::milliseconds(1), limit);
  }
  return CheckRelease(target, url, limit);
}

// Frees the installation's name for the staging directory. In the copying branch the original is
// removed only after the whole copy succeeded.
Error BackupInstallation(const std::string& install, const std::string& backup) {
  Error err;
  if (wsl::IsWSL()) {
    err = CopyDir(install, backup);
    if (!err) err = RemoveAll(install);
  } else {
    err = Rename(install, backup);
  }
  if (err) return clierrors::AddToMessage(err, "error backing up the old installation");
  return nullptr;
}

Error ValidateBackup(const std::string& backup) {
  struct stat st;
  if (::stat(backup.c_str(), &st) != 0) {
    if (errno == ENOENT) return clierrors::New("there is nothing to restore to. Has something been changed?");
    return clierrors::WithMessage(clierrors::New(pkg::fs::MakePathError("stat", backup, errno)->Text()),
                                  "backup dir is malformed");
  }
  // A directory without the ".install" marker is refused as well, so RestoreAt can rely on that
  // subdirectory when it moves things into it.
  if (!S_ISDIR(st.st_mode) || !IsProperInstallDir(backup)) return clierrors::New("backup dir is malformed");
  return nullptr;
}

}  // namespace

Result<std::string> ExecPath() {
  char buf[PATH_MAX];
  // readlink does not terminate its result; the byte held back leaves room for the NUL.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) return pkg::fs::MakePathError("readlink", "/proc/self/exe", errno);
  buf[n] = '\0';
  char resolved[PATH_MAX];
  if (!::realpath(buf, resolved)) return pkg::fs::MakePathError("lstat", buf, errno);
  return std::string(resolved);
}

// "/opt/zc/bin/oru" loses two components and gives "/opt/zc".
std::string InstallDir(const std::string& exec_path) { return pkg::fs::Dir(pkg::fs::Dir(exec_path)); }
// Takes any tree with the installation's layout, also staging or a backup: applied twice, it names
// the backup within the backup.
std::string BackupDir(const std::string& dir) { return dir + "/.install/.backup"; }
std::string TrashDir(const std::string& dir) { return dir + "/.install/.trash"; }
// A sibling of the installation, because a rename cannot cross file systems.
std::string StagingDir(const std::string& install_dir) {
  return pkg::fs::Join(pkg::fs::Dir(install_dir), pkg::fs::Base(install_dir) + "-staging");
}

bool IsProperInstallDir(const std::string& dir) {
  struct stat st;
  return ::stat((dir + "/.install").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Possible() {
  auto exec = ExecPath();
  return exec.ok() && IsProperInstallDir(InstallDir(exec.value()));
}

// Looks at the 64-byte ELF header alone: 64-bit class, little-endian, current version, then type
// and machine. ET_DYN is accepted because position-independent executables carry it. A file cut
// off after the header passes, which is why CheckRelease also runs the program.
bool IsLinuxAmd64Executable(std::string_view b) {
  constexpr unsigned kEtExec = 2, kEtDyn = 3, kEmX8664 = 62;
  if (b.size() < 64 || b.substr(0, 4) != "\x7f" "ELF") return false;
  // Joins two little-endian bytes: 3E 00 at offset 18 gives 62. The casts to unsigned char stop
  // bytes from 0x80 up from being sign-extended.
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
                                     static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8; };
  bool elf64_le = b[4] == 2 && b[5] == 1 && b[6] == 1;
  unsigned type = u16(16);
  return elf64_le && (type == kEtExec || type == kEtDyn) && u16(18) == kEmX8664;
}

Result<std::string> DownloadUpdate(const pkg::context::Context& ctx, const std::string& url) {
  auto parsed = pkg::netconn::ParseURL(url);
  if (!parsed.ok()) return DlErr(fendral::errors::WithMessage(parsed.error(), "invalid update URL"));
  auto resp = pkg::netconn::HttpGet(ctx, url,
                                    {.connect_timeout = std::chrono::seconds(30),
                                     .use_env_proxy = true,
                                     .require_tls = true,
                                     .max_body = kMaxDownloadSize});
  if (!resp.ok()) return DlErr(fendral::errors::WithMessage(resp.error(), "error fetching update"));
  if (resp->status != 200) {
    return DlErr(fendral::errors::Newf("failed to fetch update: {} returned {}", url, resp->status_text));
  }
  // Never swap the installation for something that cannot run here (an
  // error page, a truncated file, another platform's build).
  if (!IsLinuxAmd64Executable(resp->body)) {
    return DlErr(fendral::errors::Newf("failed to fetch update: {} is not a linux/amd64 executable", url));
  }
  return std::move(resp->body);
}

// The printed version is not compared with anything. What counts is that the run ends without an
// error, within the time limit and 4096 bytes of output.
Error CheckRelease(const std::string& path, const std::string& url, std::chrono::milliseconds limit) {
  constexpr size_t kMaxVersionText = 4096;
  auto run = pkg::exec::Capture(path, {"version", "--semantic"}, pkg::exec::Stream::kStdout,
                                {.time = limit, .output = kMaxVersionText});
  if (run.err) {
    return DlErr(fendral::errors::Newf("the release downloaded from {} does not run here: {}", url,
                                       fendral::errors::TextOf(run.err)));
  }
  return nullptr;
}

Error Update(const pkg::context::Context& ctx, const std::string& url) {
  ORU_ASSIGN_OR_RETURN(std::string exec, ExecPath());
  return PerformUpdate(ctx, exec, url);
}

Error PerformUpdate(const pkg::context::Context& ctx, const std::string& exec_path, const std::string& url) {
  std::string install = InstallDir(exec_path);
  // Cleared first, or the trash of an earlier restore would move into the new backup along with
  // the old installation.
  RemoveAll(TrashDir(install));
  auto staging = CreateStaging(install);
  if (!staging.ok()) return clierrors::AddToMessage(staging.error(), "error creating staging area");
  const std::string& s = staging.value();
  if (Error err = UpdateStaging(ctx, s, url, install, exec_path)) {
    RemoveAll(s);
    // As finds a match anywhere in the chain; comparing it with err itself accepts only an
    // outermost DownloadError, whose text is returned without a prefix.
    if (fendral::errors::As<DownloadError>(err) == err.get()) return err;
    return clierrors::AddToMessage(err, "error creating staging area");
  }
  // The backup is placed inside staging, so the final rename brings it to its proper place under
  // the installation.
  std::string backup = BackupDir(s);
  if (Error err = RemoveAll(backup)) return fendral::errors::WithMessage(err, "error removing the old backup");
  ORU_RETURN_IF_ERROR(BackupInstallation(install, backup));
  // Works only once the backup step has vacated the name. If it fails, the old installation is
  // moved back.
  if (Error err = Rename(s, install)) {
    Rename(backup, install);
    return clierrors::AddToMessage(err, "error update installation from staging");
  }
  // The old installation brought its own backup along. Going from A to B to C, A now lies in B's
  // backup directory; dropping it keeps one generation.
  RemoveAll(BackupDir(BackupDir(install)));
  return nullptr;
}

Error Restore() {
  ORU_ASSIGN_OR_RETURN(std::string exec, ExecPath());
  return RestoreAt(exec);
}

Error RestoreAt(const std::string& exec_path) {
  std::string install = InstallDir(exec_path);
  std::string backup = BackupDir(install);
  std::string staging = StagingDir(install);
  ORU_RETURN_IF_ERROR(ValidateBackup(backup));
  if (Error err = RemoveAll(staging)) return clierrors::WithMessage(err, "error cleaning staging area");
  // The backup lies inside the installation, so it has to come out before the installation can be
  // moved into it as trash.
  if (Error err = Rename(backup, staging)) return clierrors::WithMessage(err, "error creating staging area");
  if (Error err = Rename(install, TrashDir(staging))) {
    return clierrors::WithMessage(err, "error moving the current installation to trash");
  }
  if (Error err = Rename(staging, install)) {
    // Undone in reverse: the installation returns first, because the backup's place is inside it.
    Rename(TrashDir(staging), install);
    Rename(staging, backup);
    return clierrors::WithMessage(err, "error moving staging area in place of the current installation");
  }
  return nullptr;
}

}  // namespace cli::components
