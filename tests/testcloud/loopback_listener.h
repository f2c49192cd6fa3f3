// A listening TCP socket on 127.0.0.1 at a free port, for the test peers
// that serve one connection after another from a thread of their own.
#pragma once

#include <string>

namespace tests::testcloud {

struct LoopbackListener {
  int fd = -1;
  std::string address;  // "127.0.0.1:PORT"
};

// Aborts when no socket can be had: the tests cannot run without one.
LoopbackListener ListenOnLoopback();

// Waits for a connection on `listen_fd` or a byte on `wake_fd`: the
// accepted socket, or -1 with the byte read into `*wake` (0 when none came).
int AcceptOrWake(int listen_fd, int wake_fd, char* wake);

}  // namespace tests::testcloud
