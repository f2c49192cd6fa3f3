// The files a user names on a command line, read and written as the path
// says: a symbolic link is followed, and a pipe, a FIFO, a device or a
// descriptor path (/dev/stdin, /dev/stdout, a shell's <(...) or >(...)) is
// read or written as it is. The tool's own files (the profiles file, caches,
// locks) go through FileLock and ReadFile instead, which take regular files
// only.
//
//   ORU_ASSIGN_OR_RETURN(std::string spec, pkg::fs::ReadNamedFile(fs, path, pkg::fs::kInputFileLimit));
//   ORU_RETURN_IF_ERROR(pkg::fs::WriteNamedFile(path, key_json, 0600));
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/fs/fs.h"

namespace pkg::fs {

// Opens the path for reading as given, for a reader that streams: a FIFO
// waits for its writer as any reader of it does. A directory is refused
// ("cannot read x: is a directory"); other failures give the system's reason
// ("cannot open x: no such file or directory").
fendral::errors::Result<std::unique_ptr<File>> OpenNamedFile(FileSystem& fs, const std::string& path);

// All of what the path gives, opened as OpenNamedFile does, up to `limit`
// bytes: more is refused, naming the path and the limit ("cannot read x: it
// is larger than the limit of 100 MiB"), a regular file before any of it is
// read.
fendral::errors::Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, int64_t limit);

// Writes data as the whole content of what the path names, links followed.
// A FIFO, a device or a descriptor path takes the bytes in place. A regular
// file is replaced through a temporary file beside it and a rename, so that
// it holds the old or the new content and never a part: an existing file
// keeps its permission bits, and its owner and group where the process may
// set them; a new one gets `mode` less the umask. Where the directory takes
// no temporary file or the rename cannot replace the file (a file with
// several names, one that is not the process's own to give back), the file
// is written in place (see WriteInPlace: a full disk leaves it as it was).
// Errors name the path as given.
fendral::errors::Error WriteNamedFile(const std::string& path, std::string_view data, Mode mode);

}  // namespace pkg::fs
