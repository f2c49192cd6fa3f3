// A function's code package from a local path: a file that already is a zip
// archive as it is, anything else packed into a new zip archive in memory
// (regular files deflated, directories and symbolic links kept as such, the
// Unix modes in the entries so that unzip restores them).
//
//   ORU_ASSIGN_OR_RETURN(auto package, pkgcommon::ZipPathToBytes(path, pkgcommon::kMaxInlineSize));
//   if (package.too_large) ...;
//
// The namespace is not `pkg`, which would hide the top-level ::pkg from the
// function packages around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fendral/errors/error.h"

namespace cli::public_::serverless::functions::pkgcommon {

// The largest package sent inline.
inline constexpr uint64_t kMaxInlineSize = 3670016;

struct Package {
  std::string bytes;
  // The archive would pass the limit; `bytes` is then empty and `size` the
  // number of bytes reached when packing stopped (a given zip file's size).
  bool too_large = false;
  uint64_t size = 0;
};

// The package of `path`, read or packed up to `limit` bytes: packing stops
// as soon as the archive passes the limit, and a zip file larger than it is
// refused by its size before it is read. Errors: the path's status or a
// file's read error, and "unsupported file mode %s for %s" for a named pipe,
// socket or device in the tree (also one put in a file's place before the
// file is opened, which is opened without waiting and, inside the tree,
// without following a link), reported in the order of the walk. Inside the
// tree every entry is reached from its open directory, none by its path, a
// directory opened without following a link: a file or directory found
// other than the one listed (one swapped in while the walk runs) is refused
// as "cannot pack %s: it was replaced while the package was made".
// `threads` deflate the files at the same time: 0 picks a few by the
// machine, 1 packs on the calling thread alone; the result is the same
// whatever their number.
fendral::errors::Result<Package> ZipPathToBytes(const std::string& path, uint64_t limit, size_t threads = 0);

// "drwxr-xr-x", "prw-r--r--": a file mode as `ls` would show it, with the
// type letters of the mode text the error above uses.
std::string FileModeText(uint32_t mode);

}  // namespace cli::public_::serverless::functions::pkgcommon
