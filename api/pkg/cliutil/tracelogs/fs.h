// The file system that trace-log files live on: any pkg::fs file system,
// reached through a forwarding wrapper so tests can change single operations.
//
//   params.fs = std::make_shared<Fs>();  // the operating system's
#pragma once

#include "pkg/fs/fs.h"

namespace api::cliutil::tracelogs {

class Fs : public pkg::fs::ForwardingFileSystem {
 public:
  // `base` must outlive this object.
  explicit Fs(pkg::fs::FileSystem& base = pkg::fs::OsFileSystem::Instance()) : ForwardingFileSystem(base) {}
};

}  // namespace api::cliutil::tracelogs
