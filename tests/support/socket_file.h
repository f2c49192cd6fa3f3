// A listening Unix socket at a path of the test's choosing: what a file the
// tool reads or rewrites may turn out to be.
//
//   SocketFile socket(dir + "/config.json");
//   ASSERT_TRUE(socket.ok());
#pragma once

#include <string>

namespace oru::testing {

class SocketFile {
 public:
  // Binds a socket at `path` (a name of up to 107 bytes) and listens on it.
  explicit SocketFile(const std::string& path);
  ~SocketFile();
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;

  // Whether the socket is there.
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace oru::testing
