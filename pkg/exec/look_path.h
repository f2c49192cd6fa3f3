// The program's one search-path lookup for the external tools it runs.
// Empty and relative entries of the search path are skipped, so a program
// planted in the working directory is never found by a bare name.
//
//   ORU_ASSIGN_OR_RETURN(std::string ssh, pkg::exec::LookPath("ssh"));
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::exec {

// The absolute path of the executable regular file `file` in the
// colon-separated `search_path`. A name that holds "/" is not searched: it
// is given back as it stands when it names an executable regular file (a
// relative one is then found from the working directory). Not found: `cannot find program "<file>" on the
// search path`.
fendral::errors::Result<std::string> LookPath(std::string_view file, std::string_view search_path);
// LookPath in the process's PATH.
fendral::errors::Result<std::string> LookPath(std::string_view file);

}  // namespace pkg::exec
