#include "sdk/credentials_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"
#include "tests/support/testing_http_server.h"

namespace sdk {
namespace {

using pkg::context::Context;

// The metadata service on 127.0.0.1: every token request gets the fixed
// reply `response`, or, with an empty one, a connection held open in silence.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string response)
      : server_({{kInstanceServiceAccountTokenPath, {.raw = response, .hold = response.empty()}}}) {}
  std::string Addr() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  // The last request's head.
  std::string Request() {
    auto heads = server_.Heads();
    return heads.empty() ? "" : heads.back();
  }

 private:
  oru::testing::TestingHttpServer server_;
};

// The reply with its length, in chunks, or in chunks with a trailer.
enum class Framing { kLength, kChunks, kChunksAndTrailer };

std::string Response(const std::string& status, const std::string& body, Framing framing = Framing::kLength) {
  if (framing != Framing::kLength) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 " + status + "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n" +
           (framing == Framing::kChunksAndTrailer ? "X-T: v\r\n" : "") + "\r\n";
  }
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// The reply with a header that repeats the token.
std::string WithDebugHeader(std::string response) {
  return response.insert(response.find("\r\n") + 2, "X-Debug: issued t1.secret\r\n");
}

struct Logged {
  std::vector<std::pair<api::log::Level, std::string>> lines;
  std::string All() const {
    std::string all;
    for (const auto& [_, line] : lines) all += line + "\n";
    return all;
  }
};

// The lines as the run's hider shows them when they are written.
std::shared_ptr<instanceServiceAccountCredentials> CredsFor(const std::string& addr, Logged* logged,
                                                            MetadataHTTPClient client = {}) {
  auto creds = newInstanceServiceAccountCredentials(addr, client);
  creds->SetLog([logged](api::log::Level level, std::string_view msg) {
    logged->lines.emplace_back(level, pkg::logutil::HideSecrets(msg).value_or(std::string(msg)));
  });
  creds->SetNow([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000900)); });
  return creds;
}

// The token is a secret before the reply's head is logged: a head that
// repeats it shows it hidden.
TEST(InstanceServiceAccountTest, ReadsTheTokenAndLogsNoBody) {
  // Other keys are ignored, whatever number they hold.
  for (const std::string other : {R"("x":1)", R"("zz":1e400)"}) {
    for (Framing framing : {Framing::kLength, Framing::kChunks, Framing::kChunksAndTrailer}) {
      pkg::logutil::ForgetSecrets();
      const std::string response = WithDebugHeader(Response(
          "200 OK", R"({"access_token":"t1.secret","expires_in":3600,"token_type":"Bearer",)" + other + "}", framing));
      LoopbackServer server(response);
      Logged logged;
      auto token = CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
      ASSERT_TRUE(token.ok()) << token.error()->Text();
      EXPECT_EQ(token->iam_token, "t1.secret");
      ASSERT_TRUE(token->expires_at.has_value());
      EXPECT_EQ(token->expires_at->seconds(), 1700000000 + 3600 - 1);
      EXPECT_EQ(token->expires_at->nanos(), 0);

      EXPECT_EQ(
          server.Request().rfind("GET /computeMetadata/v1/instance/service-accounts/default/token HTTP/1.1\r\n", 0),
          0u);
      EXPECT_NE(server.Request().find("\r\nMetadata-Flavor: Google\r\n"), std::string::npos);
      ASSERT_EQ(logged.lines.size(), 2u);
      EXPECT_EQ(logged.lines[0].second, "Going to request instance SA token in metadata service:\n" + server.Request());
      EXPECT_EQ(logged.lines[1].second.rfind("Metadata service instance SA token response (without body, because "
                                             "contains sensitive token):\nHTTP/1.1 200 OK\r\n",
                                             0),
                0u);
      EXPECT_NE(logged.lines[1].second.find("\r\nX-Debug: issued *** hidden ***\r\n"), std::string::npos)
          << logged.lines[1].second;
      EXPECT_EQ(logged.All().find("t1.secret"), std::string::npos);
      pkg::logutil::ForgetSecrets();
    }
  }
}

// A lifetime beyond what a timestamp holds, either way, is cut to its range
// rather than overflowing the sum.
TEST(InstanceServiceAccountTest, ExtremeLifetimesAreClamped) {
  const struct {
    const char* expires_in;
    int64_t seconds;
  } cases[] = {
      {"9223372036854775807", 253402300799},
      {"-9223372036854775808", -62135596800},
      {"3600", 1700000000 + 3600 - 1},
  };
  for (const auto& c : cases) {
    LoopbackServer server(Response("200 OK", std::string(R"({"access_token":"t1.secret","expires_in":)") +
                                                 c.expires_in + "}"));
    Logged logged;
    auto token = CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
    ASSERT_TRUE(token.ok()) << token.error()->Text();
    ASSERT_TRUE(token->expires_at.has_value());
    EXPECT_EQ(token->expires_at->seconds(), c.seconds) << c.expires_in;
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
      {"500", Response("500 Internal Server Error", R"({"error":"boom"})"), "500 Internal Server Error"},
      {"bad json", Response("200 OK", R"({"access_token":"t1.secret","expires_in":"soon"})"),
       "body unmarshal failed: metadata reply: expires_in is a string, not an integer"},
      // The token is a secret of the run before the head is logged, whether
      // or not the rest of the reply reads.
      {"bad json, the token repeated in the head",
       WithDebugHeader(Response("200 OK", R"({"access_token":"t1.secret","expires_in":"soon"})")),
       "body unmarshal failed: metadata reply: expires_in is a string, not an integer"},
      // A failed reply's body is logged where it reads as JSON: a token it
      // gives is hidden there. One that does not read is not written, nor
      // is the rest of its reply but the status code.
      {"a token in a failed reply's body", Response("500 Internal Server Error", R"({"access_token":"t1.secret"})"),
       "500 Internal Server Error"},
      {"a token before a fault of a failed reply's body",
       WithDebugHeader(Response("500 Internal Server Error", R"({"access_token":"t1.secret",,)")), "500"},
      // ... and after what stops the JSON reader: the token is found all the same.
      {"a byte order mark before a failed reply's token",
       Response("500 Internal Server Error", "\xef\xbb\xbf{\"access_token\":\"t1.secret\"}"), "500"},
      {"a NUL before a failed reply's token",
       Response("500 Internal Server Error", std::string("{\"a\":\"b\"") + '\0' + ",\"access_token\":\"t1.secret\"}"),
       "500"},
      {"a NaN before a failed reply's token, its key escaped",
       Response("500 Internal Server Error", R"({"expires_in":NaN, "access\u005ftoken" : "t1.secret"})"), "500"},
      // A failed reply whose body does not read as JSON may carry the token
      // anywhere, where it cannot be found: only its status code is written.
      {"a token in a failed reply written as a form",
       Response("500 Internal Server Error", "access_token=t1.secret&expires_in=3600"), "500"},
      {"a token in a failed reply written as a page",
       Response("503 Service Unavailable", "<html><p>token: t1.secret</p></html>"), "503"},
      {"a token in a failed reply written as YAML", Response("500 Internal Server Error", "access_token: t1.secret\n"),
       "500"},
      {"a token in a failed reply written as a dict",
       Response("500 Internal Server Error", "{'access_token': 't1.secret'}"), "500"},
      {"a token in a failed reply's status line", Response("500 issued t1.secret", "x"), "500"},
      {"a token in a failed reply's header", WithDebugHeader(Response("500 Internal Server Error", "")), "500"},
      {"a token in a header of a reply written as a form",
       WithDebugHeader(Response("200 OK", "access_token=t1.secret")),
       "body unmarshal failed: metadata reply: not valid JSON at byte 1"},
      {"a lifetime past a double's range", Response("200 OK", R"({"access_token":"t1.secret","expires_in":1e400})"),
       "body unmarshal failed: metadata reply: expires_in is a number past a double's range, not an integer"},
      {"a NUL after the reply",
       Response("200 OK", std::string(R"({"access_token":"t1.secret","expires_in":3600})") + '\0' + "garbage"),
       "body unmarshal failed: metadata reply: not valid JSON at byte 47"},
      {"a fault before a NUL",
       Response("200 OK", std::string(R"({"access_token":"t1.secret",,"expires_in":3600})") + '\0'),
       "body unmarshal failed: metadata reply: not valid JSON at byte 29"},
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"access",
       "reponse read failed: the connection closed after 8 of the 100 bytes of the response body"},
      // A chunk size that would wrap the read offset back onto itself.
      {"wrapping chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFEC\r\nxxxxxxxx",
       "reponse read failed: the chunks of the response body are malformed"},
      {"chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n\r\n",
       "reponse read failed: the chunks of the response body are malformed"},
  };
  for (const auto& c : cases) {
    pkg::logutil::ForgetSecrets();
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
  pkg::logutil::ForgetSecrets();
  // A failed reply's body is logged where it reads as JSON; else its size.
  for (const auto& [body, head, logged_failure] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {R"({"error":"boom"})", "HTTP/1.1 500 Internal Server Error\r\n",
            "Metadata service instance SA token get failed: 500 Internal Server Error. Body:\n{\"error\":\"boom\"}"},
           {"boom",
            "status 500; the rest of the reply is not written: its body does not read as JSON and may carry the "
            "token",
            "Metadata service instance SA token get failed: 500. Body:\n(4 bytes, not written: they do not read as "
            "JSON "
            "and may carry the token)"},
       }) {
    LoopbackServer server(Response("500 Internal Server Error", body));
    Logged logged;
    (void)CredsFor(server.Addr(), &logged)->IAMToken(Context::Background());
    ASSERT_EQ(logged.lines.size(), 3u);
    EXPECT_EQ(logged.lines[1].second.rfind("Metadata service instance SA token response (without body, because "
                                           "contains sensitive token):\n" +
                                               head,
                                           0),
              0u)
        << logged.lines[1].second;
    EXPECT_EQ(logged.lines[2].first, api::log::Level::kError);
    EXPECT_EQ(logged.lines[2].second, logged_failure);
  }
}

TEST(InstanceServiceAccountTest, UnreachableOrSilentServiceEndsPromptly) {
  // Nothing listens on a port that was just closed.
  int port;
  {
    LoopbackServer closed("x");
    port = std::stoi(closed.Addr().substr(10));
  }
  Logged logged;
  const std::string addr = "127.0.0.1:" + std::to_string(port);
  auto refused = CredsFor(addr, &logged)->IAMToken(Context::Background());
  ASSERT_FALSE(refused.ok());
  // The request is named once, by the outer message.
  EXPECT_EQ(refused.error()->Text(),
            "failed to get compute instance service account token from instance metadata service: GET http://" + addr +
                kInstanceServiceAccountTokenPath + ": cannot connect to " + addr +
                ": connection refused.\nAre you inside compute instance?");

  LoopbackServer silent("");
  MetadataHTTPClient client;
  client.idle_timeout = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  auto timed_out = CredsFor(silent.Addr(), &logged, client)->IAMToken(Context::Background());
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  ASSERT_FALSE(timed_out.ok());
  EXPECT_NE(timed_out.error()->Text().find("timed out waiting for the response headers.\nAre you inside compute"),
            std::string::npos)
      << timed_out.error()->Text();

  // The caller's context bounds the request as well.
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::milliseconds(100));
  start = std::chrono::steady_clock::now();
  auto ended = CredsFor(silent.Addr(), &logged)->IAMToken(ctx);
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  ASSERT_FALSE(ended.ok());
  EXPECT_NE(ended.error()->Text().find("context deadline exceeded.\nAre you inside"), std::string::npos)
      << ended.error()->Text();
  cancel();
}

}  // namespace
}  // namespace sdk
