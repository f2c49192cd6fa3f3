/*
 * Writes the tool's shell integration to disk. The functions that write files take the target
 * directory as an argument, and the thin callers around them work that directory out from the
 * running executable's path. PostUpdate runs the credential helper first and the completion files
 * second, stopping at the first error, so a failed helper leaves the completion files untouched.
 * The PATH snippet is not part of that chain and has its own entry point, FixPathInc.
 */
#include "cli/pkg/components/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "cli/pkg/components/install.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/completion/completion.h"
#include "fendral/errors/wrapper.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"

namespace cli::components {

namespace {

namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

// The shell snippet and docker's credential helper, each less the umask;
// the completion files get their own mode.
constexpr pkg::fs::Mode kSnippetMode = 0664;
constexpr pkg::fs::Mode kScriptMode = 0775;
constexpr pkg::fs::Mode kCompletionMode = 0644;

Result<std::string> ExecInstallDir() {
  ORU_ASSIGN_OR_RETURN(std::string exec, ExecPath());
  return InstallDir(exec);
}

}  // namespace

// The two forms differ only in how a sourced file finds its own path: a prompt expansion in zsh,
// BASH_SOURCE in bash. The directory is worked out each time the snippet is sourced, so the text
// holds no installation path.
std::string PathIncContent(const std::string& shell) {
  // The last element of the path, trailing slashes aside: "/bin/zsh/" names zsh.
  std::string_view trimmed = shell;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  // The loop stops at one character, so "/" stays "/" and falls to the bash form.
  std::string first = pkg::fs::Base(trimmed) == "zsh"
                          ? R"sh(oru_dir="$(cd "$(dirname "${(%):-%N}")" && pwd)")sh"
                          : R"sh(oru_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)")sh";
  return first + "\n" + R"sh(bin_path="${oru_dir}/bin")sh" + "\n" + R"sh(export PATH="${bin_path}:${PATH}")sh" + "\n";
}

// The quotes around "${ORU}" and "$@" keep a path with spaces, and each of docker's arguments, a
// single word.
std::string CredHelperContent() {
  return "#!/bin/bash\n"
         "\n"
         "# Path to oru executable (by default from the same directory)\n"
         "ORU=${ORU:=\"$(dirname \"$0\")/oru\"}\n"
         "\n"
         "# fallback to oru from $PATH if not set explicitly and doesn't exist in the same directory\n"
         "if ! [ -e \"$ORU\" ]; then\n"
         "    ORU=\"oru\"\n"
         "fi\n"
         "\n"
         "\"${ORU}\" --no-user-output container docker-credential \"$@\"";
}

Error FixPathInc() {
  ORU_ASSIGN_OR_RETURN(std::string install, ExecInstallDir());
  const char* shell = std::getenv("SHELL");
  // An unset SHELL becomes "", since a std::string must not be built from a null pointer; the
  // snippet then takes the bash form.
  return FixPathIncAt(install, shell ? shell : "");
}

Error FixPathIncAt(const std::string& install_dir, const std::string& shell) {
  std::string path = install_dir + "/path.bash.inc";
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link counts as present and is left
  // alone.
  if (::lstat(path.c_str(), &st) == 0) return nullptr;
  auto file = pkg::fs::OsFileSystem::Instance().OpenFile(path, O_WRONLY | O_CREAT | O_EXCL, kSnippetMode);
  // O_EXCL makes the open fail when another process created the file after the lstat; that counts
  // as done, so two runs at once both succeed.
  if (!file.ok()) return pkg::fs::IsExist(file.error()) ? nullptr : file.error();
  Error err = (*file)->Write(PathIncContent(shell));
  Error close_err = (*file)->Close();
  // The file is closed even after a failed write, and the write's error, being the earlier one, is
  // the one reported.
  return err ? err : close_err;
}

Result<std::string> BinPath() {
  ORU_ASSIGN_OR_RETURN(std::string exec, ExecPath());
  return pkg::fs::Dir(exec);
}

Result<std::string> GenerateCredHelper() {
  ORU_ASSIGN_OR_RETURN(std::string dir, BinPath());
  return GenerateCredHelperAt(dir);
}

Result<std::string> GenerateCredHelperAt(const std::string& bin_dir) {
  std::string path = pkg::fs::Join(bin_dir, kCredHelperName);
  // Replaced whole, runnable whatever an earlier file's mode was.
  if (Error err = config::WriteFileWithMode(path, CredHelperContent(), pkg::fs::CreationMode(kScriptMode))) {
    // The cause is folded into the message as text; callers get a new error, not the one from the
    // write.
    return fendral::errors::Newf("unable to write to file: {}", fendral::errors::TextOf(err));
  }
  return path;
}

Error UpdateCompletion(const std::string& install_dir, pkg::cmdline::Command& root, pkg::ioutil2::Writer& err) {
  // Replaced whole; a new file gets the completion files' mode, as far as
  // the umask lets it, an existing one keeps its own.
  const pkg::fs::Mode mode = pkg::fs::CreationMode(kCompletionMode);
  ORU_RETURN_IF_ERROR(
      config::WriteReplacingFile(install_dir + "/completion.bash.inc", pkg::cmdline::GenBashCompletionLegacy(root), mode));
  std::string zsh = install_dir + "/completion.zsh.inc";
  struct stat st;
  // Has to be asked before the write, which creates the file; asked afterwards, it would suppress
  // the hint every time.
  bool existed = ::lstat(zsh.c_str(), &st) == 0;
  ORU_RETURN_IF_ERROR(config::WriteReplacingFile(zsh, public_::completion::GenZshCompletion(root), mode));
  if (!existed) {
    err.Write(fmt::format("Now we have zsh completion. Type \"echo 'source {}' >>  ~/.zshrc\" to install it", zsh));
  }
  return nullptr;
}

// The helper goes beside the executable and the completion files go into the installation
// directory, so the two places are resolved separately. The messages added here tell the caller
// which of the two steps failed.
Error PostUpdate(const pkg::context::Context& ctx, framework::Deps& deps, pkg::cmdline::Command& root) {
  if (auto helper = GenerateCredHelper(); !helper.ok()) {
    return clierrors::WithMessage(helper.error(), "unable to create credential helper");
  }
  ORU_ASSIGN_OR_RETURN(std::string install, ExecInstallDir());
  if (Error err = UpdateCompletion(install, root, deps.Stderr())) {
    return clierrors::WithMessage(err, "unable to update completion");
  }
  return nullptr;
}

}  // namespace cli::components
