// A name server on loopback for tests of targets with a name server of their
// own ("dns://127.0.0.1:port/name"): it answers A questions with 127.0.0.1,
// says nothing at all, or answers as the test makes each answer.
//
//   oru::testing::LoopbackNameServer names;  // "dns://" + names.address() + "/api-1.test:443"
#pragma once

#include <functional>
#include <set>
#include <string>
#include <thread>

namespace oru::testing {

// At a free UDP port of 127.0.0.1. By default every name asked for an IPv4
// address gets 127.0.0.1, and no name an address of any other kind; with
// `names`, only those (others are unknown to it); `silent`, it never answers;
// with `reply`, each question gets what that makes of it.
class LoopbackNameServer {
 public:
  struct Options {
    std::set<std::string> names;  // empty for every name
    bool silent = false;
    // The whole answer to a question, given the question's message up to
    // the end of its question section.
    std::function<std::string(const std::string& question)> reply;
  };
  LoopbackNameServer() : LoopbackNameServer(Options{}) {}
  explicit LoopbackNameServer(Options options);
  ~LoopbackNameServer();
  LoopbackNameServer(const LoopbackNameServer&) = delete;
  LoopbackNameServer& operator=(const LoopbackNameServer&) = delete;

  // "127.0.0.1:port".
  const std::string& address() const { return address_; }

 private:
  Options options_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::string address_;
  std::thread thread_;
};

}  // namespace oru::testing
