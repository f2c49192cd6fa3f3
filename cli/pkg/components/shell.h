// What puts the tool into the user's shell and into docker: the PATH
// snippet "path.bash.inc", the bash and zsh completion files of the
// installation, and the docker credential helper script beside the
// executable.
//
//   ORU_RETURN_IF_ERROR(components::PostUpdate(ctx, deps, *root_node));
#pragma once

#include <string>

#include "fendral/errors/error.h"
#include "pkg/cmdline/command.h"
#include "pkg/context/context.h"
#include "pkg/ioutil2/writer.h"

namespace cli::framework {
class Deps;
}

namespace cli::components {

inline constexpr const char* kCredHelperName = "docker-credential-oru";

// The snippet for a shell: the zsh form when the last element of `shell`
// (the SHELL variable; trailing slashes aside) is exactly "zsh", else the
// bash form.
std::string PathIncContent(const std::string& shell);
// The credential helper script.
std::string CredHelperContent();

// Writes "path.bash.inc" (mode 0664 less the umask) into the installation when it has none.
fendral::errors::Error FixPathInc();
fendral::errors::Error FixPathIncAt(const std::string& install_dir, const std::string& shell);

// The directory of the running executable.
fendral::errors::Result<std::string> BinPath();

// Writes the credential helper script (mode 0775 less the umask, replacing any earlier
// file) beside the executable and returns its path.
fendral::errors::Result<std::string> GenerateCredHelper();
fendral::errors::Result<std::string> GenerateCredHelperAt(const std::string& bin_dir);

// Writes the completion files of the installation (mode 0644 when new, an
// existing file's mode kept); the first time the zsh file appears a hint to
// source it goes to `err`.
fendral::errors::Error UpdateCompletion(const std::string& install_dir, pkg::cmdline::Command& root,
                                        pkg::ioutil2::Writer& err);

// The credential helper, then the completion files of the running
// executable's installation.
fendral::errors::Error PostUpdate(const pkg::context::Context& ctx, framework::Deps& deps, pkg::cmdline::Command& root);

}  // namespace cli::components
