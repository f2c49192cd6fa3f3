// A name server on loopback for tests of targets with a name server of their
// own ("dns://127.0.0.1:port/name"): it answers A questions with 127.0.0.1,
// says nothing at all, or answers as the test makes each answer, over UDP
// and over TCP at the same port.
//
//   oru::testing::LoopbackNameServer names;  // "dns://" + names.address() + "/api-1.test:443"
#pragma once

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace oru::testing {

// At a port of 127.0.0.1 free for UDP and TCP. By default every name asked
// for an IPv4 address gets 127.0.0.1, and no name an address of any other
// kind; with `names`, only those (others are unknown to it); `silent`, it
// never answers; with `reply`, each question gets what that makes of it,
// over TCP too unless `tcp_reply` makes that. Without `tcp`, nothing
// listens on its TCP port.
class LoopbackNameServer {
 public:
  struct Options {
    std::set<std::string> names;  // empty for every name
    bool silent = false;
    // The whole answer to a question, given the question's message up to
    // the end of its question section.
    std::function<std::string(const std::string& question)> reply;
    std::function<std::string(const std::string& question)> tcp_reply;
    bool tcp = true;
  };
  LoopbackNameServer() : LoopbackNameServer(Options{}) {}
  explicit LoopbackNameServer(Options options);
  ~LoopbackNameServer();
  LoopbackNameServer(const LoopbackNameServer&) = delete;
  LoopbackNameServer& operator=(const LoopbackNameServer&) = delete;

  // "127.0.0.1:port".
  const std::string& address() const { return address_; }

 private:
  // The answer to the query of `size` bytes at `query`; nothing for none.
  std::string Answer(const unsigned char* query, size_t size, bool over_tcp) const;
  // Answers each query of one TCP connection, until it ends or the server
  // stops.
  void Serve(int connection) const;

  Options options_;
  int fd_ = -1;
  int tcp_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::string address_;
  std::thread thread_;
  // One for each TCP connection, which it serves.
  std::vector<std::thread> connections_;
};

}  // namespace oru::testing
