// Copies of files and directory trees for the installation directory: the
// permission bits travel with the bytes, and the copy is flushed to disk.
//
//   ORU_RETURN_IF_ERROR(CopyFile(install + "/path.bash.inc", staging + "/path.bash.inc"));
#pragma once

#include <string>

#include "fendral/errors/error.h"

namespace cli::components {

// Copies a regular file over a regular file or a missing one; copying a
// file onto itself (same device and inode) does nothing.
fendral::errors::Error CopyFile(const std::string& src, const std::string& dst);
// Opens src, creates or truncates dst with src's permission bits, copies
// the bytes and flushes dst.
fendral::errors::Error CopyFileContents(const std::string& src, const std::string& dst);

// Removes dst with everything below it, then copies the tree at src there.
fendral::errors::Error CopyDir(const std::string& src, const std::string& dst);

// rename(2) and a recursive removal (a missing path is no error), with
// errors that name the operation and the paths.
fendral::errors::Error Rename(const std::string& from, const std::string& to);
fendral::errors::Error RemoveAll(const std::string& path);

}  // namespace cli::components
