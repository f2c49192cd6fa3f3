// The installation directory and its self-update: an installation is the
// directory above the executable's "bin" with a ".install" marker; an update
// builds the new release in "<dir>-staging", runs it there to see that it
// works and is the version asked for, keeps the old installation as
// ".install/.backup" and swaps the two; a restore puts the backup back once.
//
//   if (components::Possible()) {
//     ORU_RETURN_IF_ERROR(components::Update(ctx, result.UpdateURL()));
//   }
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace cli::components {

// A download is read whole into memory; a larger answer is refused.
inline constexpr size_t kMaxDownloadSize = size_t{512} << 20;
// How long the staged release may take to tell its version.
inline constexpr std::chrono::seconds kStagedRunLimit{30};

// The running executable's path with symbolic links resolved.
fendral::errors::Result<std::string> ExecPath();
// The parent of the executable's directory.
std::string InstallDir(const std::string& exec_path);
std::string BackupDir(const std::string& dir);
std::string TrashDir(const std::string& dir);
std::string StagingDir(const std::string& install_dir);

// Whether the running executable sits in an installation with ".install".
bool Possible();
bool IsProperInstallDir(const std::string& dir);

// The failure of a download; the update returns it without a prefix.
class DownloadError : public fendral::errors::ErrorValue {
 public:
  explicit DownloadError(fendral::errors::Error err) : err_(std::move(err)) {}
  std::string Text() const override { return fendral::errors::TextOf(err_); }
  fendral::errors::Error Unwrap() const override { return err_; }

 private:
  fendral::errors::Error err_;
};

// Whether the bytes start with the header of an x86-64 ELF executable.
bool IsLinuxAmd64Executable(std::string_view bytes);

// Fetches the executable at the address: https with the certificate checked
// (plain http only to a loopback host), the environment's proxy, at most
// kMaxDownloadSize bytes, and only an x86-64 ELF executable is accepted.
fendral::errors::Result<std::string> DownloadUpdate(const pkg::context::Context& ctx, const std::string& url);

// Whether the program at `path` runs here: its `version --semantic` must
// succeed; a DownloadError naming `url` otherwise. The run is bounded in
// output and by `limit` in time.
fendral::errors::Error CheckRelease(const std::string& path, const std::string& url,
                                    std::chrono::milliseconds limit = kStagedRunLimit);

// Replaces the installation of the running executable by the download: it
// is installed only when it runs, which it must do within kStagedRunLimit
// and the context's deadline.
fendral::errors::Error Update(const pkg::context::Context& ctx, const std::string& url);
// The same for the installation of the executable at exec_path.
fendral::errors::Error PerformUpdate(const pkg::context::Context& ctx, const std::string& exec_path,
                                     const std::string& url);

// Puts the previous installation back; the replaced one goes to ".install/.trash".
fendral::errors::Error Restore();
fendral::errors::Error RestoreAt(const std::string& exec_path);

}  // namespace cli::components
