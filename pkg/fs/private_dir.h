// A directory of the process's user alone, for files that runs keep from one
// to the next where no home is there to hold them.
//
//   if (!pkg::fs::MakePrivateDir(dir)) use(dir);
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace pkg::fs {

// Creates `path` with mode 0700 when it is missing; what is there must be a
// directory, not a symbolic link, owned by the process's effective user and
// giving no access to anyone else. The error names the path and what is
// wrong; nothing there is changed.
fendral::errors::Error MakePrivateDir(const std::string& path);

}  // namespace pkg::fs
