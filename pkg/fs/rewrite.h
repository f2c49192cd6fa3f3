// Rewriting an existing file whole so that it keeps everything it has but
// its content: through a temporary file and a rename where the new file can
// be the old one in all else, in place where it cannot.
//
//   struct stat st;  // of the existing regular file at `target`
//   ORU_RETURN_IF_ERROR(pkg::fs::RewriteExisting(path, target, st, data, make_temporary));
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/interrupt/interrupt.h"

namespace pkg::fs {

// A temporary file made beside the file it is to replace, open for writing.
struct Temporary {
  int fd = -1;
  std::string path;
};

// Makes the temporary file; none where the directory takes no new file (or
// it cannot be made for another reason), so that the file is written in
// place.
using MakeTemporary = std::function<std::optional<Temporary>()>;

// Whether the open file at descriptor fd is the file `st` describes (the
// same device and inode).
bool OpenAt(int fd, const struct stat& st);

// Whether the file `st` describes (its device and inode) is open at this
// run's standard input, output or error: a rename over it would leave the
// stream with the old file, unlinked, and what the run prints there lost.
bool OpenAsStandardStream(const struct stat& st);

// Writes data as the whole content of the regular file `target`, the end of
// the links of `path` (which may be `target` itself), that `old` describes.
// A file the process may not write is refused as open(2) refuses it
// ("cannot open x: permission denied"). The file is replaced through a
// temporary file and a rename only where the new file is the old one in
// everything but its content: the file has one name, and no descriptor of
// this run's standard streams is one more (see OpenAsStandardStream); the
// temporary file takes its owner, group and mode and has the same extended
// attributes (an access control list is one); and the rename can take the
// name (a mount point, such as a file bound into a container, cannot be
// renamed over). Otherwise the file is written in place through `path` (see
// WriteInPlace), keeping its inode and so all of these; this run's standard
// output and error open on it then stand at its new end, so that what the
// run prints later follows the new content. With `guard`, the rename is a
// step of it (see CommitTemporary). Errors of the temporary file name
// `shown_as`, or the temporary file when that is empty; the others name
// `path`.
fendral::errors::Error RewriteExisting(const std::string& path, const std::string& target, const struct stat& old,
                                       std::string_view data, const MakeTemporary& make_temporary,
                                       const pkg::interrupt::GuardedCleanup* guard = nullptr,
                                       const std::string& shown_as = "");

}  // namespace pkg::fs
