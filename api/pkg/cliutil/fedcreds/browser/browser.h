// Opens an address in the user's web browser: "xdg-open", or "cmd.exe /c
// start" under the Windows subsystem for Linux (`wsl`, which the caller
// finds out).
//
//   ORU_RETURN_IF_ERROR(browser::OpenURL("https://example.org/sign-in", /*wsl=*/false));
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace api::cliutil::fedcreds::browser {

// Whether the opener program of this system is on the search path.
bool OpenURLSupported(bool wsl);

// Runs the opener with the address and waits for it; a failure to start it
// or a non-zero exit status is the error.
fendral::errors::Error OpenURL(const std::string& url, bool wsl);

// Starts the program, found on PATH by the program's one lookup
// (pkg::exec::LookPath), with the arguments in a process group of its own
// and waits for it to end.
fendral::errors::Error RunCmd(const std::string& program, const std::vector<std::string>& args);

}  // namespace api::cliutil::fedcreds::browser
