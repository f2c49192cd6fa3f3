#include "sdk/credentials_instance.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace sdk {
namespace {

using pkg::context::Context;

// A one-connection-at-a-time HTTP server on 127.0.0.1 that answers every
// request with a fixed response, or, with an empty response, accepts and
// stays silent until stopped.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string response) : response_(std::move(response)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    thread_.join();
  }
  std::string Addr() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Request() const {
    std::lock_guard lock(mu_);
    return request_;
  }

 private:
  void Serve() {
    while (!stop_) {
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mu_);
        request_ = request;
      }
      if (response_.empty()) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } else {
        ::send(fd, response_.data(), response_.size(), MSG_NOSIGNAL);
      }
      ::close(fd);
    }
  }

  std::string response_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::string request_;
  std::thread thread_;
};

std::string Response(const std::string& status, const std::string& body, bool chunked = false) {
  if (chunked) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 " + status + "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n";
  }
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

struct Logged {
  std::vector<std::pair<api::log::Level, std::string>> lines;
  std::string All() const {
    std::string all;
    for (const auto& [_, line] : lines) all += line + "\n";
    return all;
  }
};

std::shared_ptr<instanceServiceAccountCredentials> CredsFor(const std::string& addr, Logged* logged,
                                                            MetadataHTTPClient client = {}) {
  auto creds = newInstanceServiceAccountCredentials(addr, client);
  creds->SetLog([logged](api::log::Level level, std::string_view msg) { logged->lines.emplace_back(level, msg); });
  creds->SetNow([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000900)); });
  return creds;
}

TEST(InstanceServiceAccountTest, ReadsTheTokenAndLogsNoBody) {
  for (bool chunked : {false, true}) {
    LoopbackServer server(
        Response("200 OK", R"({"access_token":"t1.secret","expires_in":3600,"token_type":"Bearer","x":1})", chunked));
    Logged logged;
    auto token = CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
    ASSERT_TRUE(token.ok()) << token.error()->Text();
    EXPECT_EQ(token->iam_token, "t1.secret");
    ASSERT_TRUE(token->expires_at.has_value());
    EXPECT_EQ(token->expires_at->seconds(), 1700000000 + 3600 - 1);
    EXPECT_EQ(token->expires_at->nanos(), 0);

    EXPECT_EQ(server.Request().rfind("GET /computeMetadata/v1/instance/service-accounts/default/token HTTP/1.1\r\n", 0),
              0u);
    EXPECT_NE(server.Request().find("\r\nMetadata-Flavor: Google\r\n"), std::string::npos);
    ASSERT_EQ(logged.lines.size(), 2u);
    EXPECT_EQ(logged.lines[0].second, "Going to request instance SA token in metadata service:\n" + server.Request());
    EXPECT_EQ(logged.lines[1].second.rfind("Metadata service instance SA token response (without body, because "
                                           "contains sensitive token):\nHTTP/1.1 200 OK\r\n",
                                           0),
              0u);
    EXPECT_EQ(logged.All().find("t1.secret"), std::string::npos);
  }
}

TEST(InstanceServiceAccountTest, FailuresNameTheRequest) {
  struct Case {
    const char* name;
    std::string response;
    std::string cause;
  } cases[] = {
      {"404", Response("404 Not Found", "nope"),
       "404 Not Found.\nIs this compute instance running using Service Account? That is, "
       "Instance.service_account_id should not be empty."},
      {"500", Response("500 Internal Server Error", "boom"), "500 Internal Server Error"},
      {"bad json", Response("200 OK", R"({"access_token":"t1.secret","expires_in":"soon"})"),
       "body unmarshal failed: metadata reply: expires_in is a string, want an integer"},
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"access", "reponse read failed: connection closed before the end of the response body"},
  };
  for (const auto& c : cases) {
    LoopbackServer server(c.response);
    Logged logged;
    auto token = CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
    ASSERT_FALSE(token.ok()) << c.name;
    EXPECT_EQ(token.error()->Text(),
              "failed to get compute instance service account token from instance metadata service: GET http://" +
                  server.Addr() + kInstanceServiceAccountTokenPath + ": " + c.cause)
        << c.name;
    EXPECT_EQ(logged.All().find("t1.secret"), std::string::npos) << c.name;
  }
  LoopbackServer server(Response("500 Internal Server Error", "boom"));
  Logged logged;
  (void)CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
  ASSERT_EQ(logged.lines.size(), 3u);
  EXPECT_EQ(logged.lines[2].first, api::log::Level::kError);
  EXPECT_EQ(logged.lines[2].second,
            "Metadata service instance SA token get failed: 500 Internal Server Error. Body:\nboom");
}

TEST(InstanceServiceAccountTest, UnreachableOrSilentServiceEndsPromptly) {
  // Nothing listens on a port that was just closed.
  int port;
  {
    LoopbackServer closed("x");
    port = std::stoi(closed.Addr().substr(10));
  }
  Logged logged;
  auto refused = CredsFor("127.0.0.1:" + std::to_string(port), &logged)->IAMToken(Context::Background());
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error()->Text().find(": cannot connect to 127.0.0.1:" + std::to_string(port) +
                                         ": connection refused.\nAre you inside compute instance?"),
            std::string::npos)
      << refused.error()->Text();

  LoopbackServer silent("");
  MetadataHTTPClient client;
  client.request_timeout = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  auto timed_out = CredsFor(silent.Addr(), &logged, client)->IAMToken(Context::Background());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(timed_out.ok());
  EXPECT_NE(timed_out.error()->Text().find("timed out waiting for the response headers.\nAre you inside compute"),
            std::string::npos)
      << timed_out.error()->Text();

  // The caller's context bounds the request as well.
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::milliseconds(100));
  start = std::chrono::steady_clock::now();
  auto ended = CredsFor(silent.Addr(), &logged)->IAMToken(ctx);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(ended.ok());
  EXPECT_NE(ended.error()->Text().find("context deadline exceeded.\nAre you inside"), std::string::npos)
      << ended.error()->Text();
  cancel();
}

}  // namespace
}  // namespace sdk
