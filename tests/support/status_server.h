// A loopback gRPC server without TLS that answers every call, whatever its
// method, at once with one fixed status: any number as its code, such as
// one no runtime names. It is written on the runtime's core, whose status
// is a plain number, so the server itself reads no code as an enumeration.
//
//   StatusServer peer(99, "no such code");
//   RunOru({"--endpoint", peer.address(), "--plaintext", ...});
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct grpc_completion_queue;
struct grpc_server;

namespace oru::testing {

class StatusServer {
 public:
  StatusServer(int code, std::string message);
  ~StatusServer();
  StatusServer(const StatusServer&) = delete;
  StatusServer& operator=(const StatusServer&) = delete;

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  // The calls answered so far.
  int calls() const { return calls_; }

 private:
  void Serve();

  const int code_;
  const std::string message_;
  std::string address_;
  std::atomic<int> calls_{0};
  grpc_completion_queue* queue_ = nullptr;
  grpc_server* server_ = nullptr;
  std::thread thread_;
};

}  // namespace oru::testing
