// The loopback HTTP server that receives the sign-in callback: it listens on
// 127.0.0.1 (::1 when IPv4 loopback is missing) on a port the system picks
// and takes the token from the first request it gets, whatever its path and
// method; later ones get an empty answer. Any local user can reach the port,
// so one task serves every connection, at most kMaxConnections at a time,
// each with a bounded request head and a bounded time to send it.
//
//   ORU_ASSIGN_OR_RETURN(auto srv, Server::Serve(logger, "https://console.example"));
//   std::string redirect = "http://" + srv->Addr();
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "api/pkg/cliutil/fedcreds/token_cache.h"
#include "api/pkg/log/logger.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace api::cliutil::fedcreds {

// What the callback carried: the token, or the failure to take it.
struct GetTokenResult {
  Token token;
  fendral::errors::Error err;
};

class Server {
 public:
  // Connections served at once; a further one makes room by answering the
  // one that has waited longest with 503.
  static constexpr size_t kMaxConnections = 16;
  // A connection's request head, and the time it has to send it.
  static constexpr size_t kMaxRequestHead = 16 * 1024;
  static constexpr int kRequestTimeoutMs = 10000;
  // How often the serving task looks at the stop flag besides the stop pipe.
  static constexpr int kStopCheckMs = 1000;

  // Starts listening and serving in a task of its own. `auth_server_url`,
  // when not empty, is where the browser is sent after the callback.
  static fendral::errors::Result<std::unique_ptr<Server>> Serve(std::shared_ptr<api::log::Logger> logger,
                                                                std::string auth_server_url);
  ~Server();

  // The listening address, "127.0.0.1:port" or "[::1]:port".
  std::string Addr() const;
  // Blocks until the callback was handled or the context ended; true when
  // it was handled.
  bool WaitServed(const pkg::context::Context& ctx);
  // The callback's result; missing until it was handled.
  std::optional<GetTokenResult> Result() const;
  // Stops listening, closes the open connections and waits for the serving
  // task's end, or the context's: then the context's error. Each failure is
  // logged ("failed to shutdown server", "failed to close server", "context
  // is done"). Once only; later calls do nothing.
  fendral::errors::Error Shutdown(const pkg::context::Context& ctx);

 private:
  struct Connection;
  Server() = default;
  void ServeLoop();
  // Asks the serving task to end, at once through the stop pipe, else
  // within kStopCheckMs through the flag; false when the pipe failed.
  bool Stop();
  // Waits for the serving task to end.
  void Join();
  // Reads what the connection has sent; false when it is done with (its
  // answer sent, or gone).
  bool Receive(Connection& conn);
  // The answer to the request for `target` (its path and query).
  std::string Handle(const std::string& target);

  std::shared_ptr<api::log::Logger> logger_;
  std::string auth_server_url_;
  std::string host_;
  int port_ = 0;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread serving_;
  mutable std::mutex mu_;
  std::condition_variable served_cv_;
  std::optional<GetTokenResult> token_;
  // The serving task's result, once it ended: null when it was told to
  // stop, else why it stopped serving.
  std::optional<fendral::errors::Error> serve_result_;
  std::atomic<bool> stop_requested_{false};
  bool stopped_ = false;
};

// Form-style query escaping: letters, digits and "-_.~" stay, a blank
// becomes "+", every other byte "%XX".
std::string QueryEscape(std::string_view s);

// Escaping for one segment of a path: letters, digits and "-_.~" stay,
// every other byte, "/", "?", "#" and the blank too, becomes "%XX".
std::string PathSegmentEscape(std::string_view s);

}  // namespace api::cliutil::fedcreds
