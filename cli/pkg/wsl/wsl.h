// Whether the program runs under the Windows subsystem for Linux, judged by
// the kernel's version text.
#pragma once

#include <string>

namespace cli::wsl {

// True when "/proc/version" can be read and names Microsoft.
bool IsWSL();

// The same test on another version file.
bool IsWSLAt(const std::string& version_path);

}  // namespace cli::wsl
