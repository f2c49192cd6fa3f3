/*
 * Runs the sign-in end to end against a real loopback server, with a fake clock, a recorded log
 * and no real browser. Fixture tests build Params with MakeParams, let NewCredentials make the
 * credentials and call IAMToken; an opener made by Browser then reads the address to come back to
 * out of the sign-in address and requests it over a plain socket. The server tests skip the
 * credentials and talk to Server through BrowserGet and Open. Within one fixture test the token
 * file, the clock and the log carry over from run to run, so a loop has to reset what its next
 * case depends on.
 */
#include "api/pkg/cliutil/fedcreds/credentials.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/pkg/cliutil/fedcreds/server.h"
#include "api/pkg/cliutil/fedcreds/testing_frontend.h"
#include "api/pkg/cliutil/fedcreds/testing_log.h"
#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"

namespace api::cliutil::fedcreds {
namespace {

using fendral::errors::Plain;
using fendral::errors::TextOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// This is 2027-01-15T08:00:00Z, so a callback that says 10:00:00Z that day hands over a token with
// two hours left.
const auto kNow = pkg::clock::Time(std::chrono::seconds(1800000000));

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// The loopback address the sign-in page would send the browser back to.
std::string RedirectOf(const std::string& signin_url) {
  // 12 is the length of "redirectUrl=". Everything after it is taken as the value, which holds as
  // long as this is the last parameter of the address.
  return Unescape(signin_url.substr(signin_url.find("redirectUrl=") + 12));
}

// The response of a plain request of "http://127.0.0.1:port/path", as a browser sends it.
struct BrowserResponse {
  int status = 0;
  std::string body;
};

fendral::errors::Result<BrowserResponse> BrowserGet(const std::string& url, const std::string& method = "GET") {
  std::string rest = url.substr(url.find("//") + 2);
  std::string host_port = rest.substr(0, rest.find('/'));
  std::string path = rest.size() > host_port.size() ? rest.substr(host_port.size()) : "/";
  size_t colon = host_port.rfind(':');
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(std::stoi(host_port.substr(colon + 1))));
  if (inet_pton(AF_INET, host_port.substr(0, colon).c_str(), &addr.sin_addr) != 1) return Plain("bad host " + url);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return Plain("cannot connect to " + url);
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + host_port + "\r\nConnection: close\r\n\r\n";
  std::string response;
  // MSG_NOSIGNAL makes a connection the server has closed a failed send instead of a SIGPIPE that
  // would end the test program. A short send counts as failed too: the loop below then reads
  // nothing, and the empty response is reported as an error.
  bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  char buf[512];
  for (ssize_t n; sent && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) response.append(buf, static_cast<size_t>(n));
  ::close(fd);
  // "HTTP/1.1 200 OK"
  if (response.size() < 12 || !response.starts_with("HTTP/1.")) return Plain("no HTTP response from " + url);
  size_t head_end = response.find("\r\n\r\n");
  std::string body = head_end == std::string::npos ? "" : response.substr(head_end + 4);
  // In "HTTP/1.1 303 See Other" the status is the three characters from index 9, which is why the
  // check above asks for at least 12.
  return BrowserResponse{.status = std::stoi(response.substr(9, 3)), .body = body};
}

// Permission bits alone, without the file type; -1, which equals no mode, when stat fails.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Stands for one user across several runs: the directory, key and clock stay the same while each
// NewCredentials call acts as a new run. Params and openers point into the fixture, so credentials
// made from them must not be used after the test ends.
class FedSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = oru::testing::MakeTempDir();
    core_ = std::make_shared<RecordingCore>();
  }

  // A browser that follows the sign-in back to the loopback address, asking
  // for `path` with the given query.
  OpenInBrowserFunc Browser(std::string query, std::string path = "/") {
    // The request is made inside the opener call, so callback_status_ is set before the opener
    // returns and the caller starts to wait. The path goes straight behind the redirect address,
    // which ends in the port without a slash. A failed request becomes the opener's own error.
    return [this, query, path](const std::string& url) -> fendral::errors::Error {
      ++browser_calls_;
      signin_url_ = url;
      auto cb = BrowserGet(RedirectOf(url) + path + (query.empty() ? "" : "?" + query));
      if (!cb.ok()) return cb.error();
      callback_status_ = cb->status;
      return nullptr;
    };
  }

  // Gives a non-interactive run for "fed-a" with an empty input. The key is the same 32 bytes on
  // every call, so that a later run can read the token file an earlier one wrote. Tests change
  // single members afterwards.
  Params MakeParams(OpenInBrowserFunc browser) {
    return Params{
        .logger = std::make_shared<api::log::Logger>(core_),
        .federation_id = "fed-a",
        .federation_endpoint = "auth.example",
        .token_store_path = dir_ + "/credentials/default",
        .interactive = false,
        .stdin_stream = &in_,
        .stderr_stream = &err_,
        .open_in_browser = std::move(browser),
        .clock = &clock_,
        .key = [] { return fendral::errors::Result<std::string>(std::string(32, 'k')); },
        .frontend = TestFrontend(),
    };
  }

  std::string dir_;
  std::shared_ptr<RecordingCore> core_;
  pkg::clock::FakeClock clock_{kNow};
  pkg::ioutil2::StringReader in_{""};
  pkg::ioutil2::StringWriter err_;
  int browser_calls_ = 0;
  int callback_status_ = 0;
  std::string signin_url_;
};

TEST_F(FedSignInTest, SignsInThroughLoopbackAndCachesToken) {
  // The directory is made 0775 less the umask: group-writable when the
  // user's umask asks for it.
  const mode_t old_umask = ::umask(002);
  // The umask belongs to the whole process, so it is changed around this one call, which makes the
  // directory, and put back before any assertion can leave the test. 0777 less 002 gives the 0775
  // expected below. The "%3A" in the expiry also checks that the server decodes the query.
  auto creds = NewCredentials(MakeParams(Browser("token=t1.abc&expiresAt=2027-01-15T10%3A00%3A00Z")));
  ::umask(old_umask);
  ASSERT_TRUE(creds.ok()) << TextOf(creds.error());
  EXPECT_EQ(ModeOf(dir_ + "/credentials"), 0775);
  auto token = (*creds)->IAMToken(pkg::context::Context::Background());
  ASSERT_TRUE(token.ok()) << TextOf(token.error());
  EXPECT_EQ(token->value, "t1.abc");
  EXPECT_EQ(callback_status_, 303);
  // The pause runs on the fake clock: it moves the time by three seconds without holding up the
  // test.
  EXPECT_EQ(clock_.Now(), kNow + std::chrono::seconds(3));  // the non-interactive pause
  // The address to come back to is the listening address itself.
  EXPECT_THAT(
      signin_url_,
      MatchesRegex(R"(https://auth\.example/federations/fed-a\?redirectUrl=http%3A%2F%2F127\.0\.0\.1%3A[0-9]+)"));
  EXPECT_THAT(err_.str(), HasSubstr("You are going to be authenticated via federation-id 'fed-a'."));
  EXPECT_EQ(ModeOf(dir_ + "/credentials/default"), 0600);

  // The next run finds the token in the cache: no browser.
  browser_calls_ = 0;
  // This opener would bring back no token at all, so the value below can come from the file alone.
  auto again = NewCredentials(MakeParams(Browser("")));
  ASSERT_TRUE(again.ok());
  auto cached = (*again)->IAMToken(pkg::context::Context::Background());
  ASSERT_TRUE(cached.ok());
  EXPECT_EQ(cached->value, "t1.abc");
  EXPECT_EQ(browser_calls_, 0);
}

// Pins the limit from both sides: with 60 seconds left the stored token is still used, with 59 the
// run signs in. The token file is written here directly, so that the time left is exact.
TEST_F(FedSignInTest, CachedTokenIsUsedUntilOneMinuteBeforeExpiry) {
  struct Case {
    std::chrono::seconds left;
    bool signs_in;
  };
  for (const Case& c : {Case{std::chrono::seconds(60), false}, Case{std::chrono::seconds(59), true}}) {
    CredentialsData data;
    data.federation_credentials = FederationCredentialsData{"fed-a", "auth.example", Token{"cached", kNow + c.left}};
    // The first case finds no directory yet, and the file below is written before any
    // NewCredentials call could make one.
    pkg::fs::OsFileSystem::Instance().MkdirAll(dir_ + "/credentials", 0700);
    ASSERT_EQ(WriteSecretFile(dir_ + "/credentials/default",
                              data.MarshalEncryptToken([] { return fendral::errors::Result<std::string>(std::string(32, 'k')); }).value()),
              nullptr);
    browser_calls_ = 0;
    // Signing in moves the fake clock on by its pause, so each case sets it back to keep the time
    // left exact.
    clock_.Set(kNow);
    // 10:00:00+03:00 is 07:00:00Z, an hour before kNow. The token just signed in for is returned
    // all the same: the time left decides about a stored token, not about the one this call has
    // fetched.
    auto creds = NewCredentials(MakeParams(Browser("token=fresh&expiresAt=2027-01-15T10:00:00%2B03:00")));
    ASSERT_TRUE(creds.ok());
    auto token = (*creds)->IAMToken(pkg::context::Context::Background());
    ASSERT_TRUE(token.ok()) << TextOf(token.error());
    EXPECT_EQ(token->value, c.signs_in ? "fresh" : "cached") << c.left.count();
    EXPECT_EQ(browser_calls_, c.signs_in ? 1 : 0);
  }
}

// Each callback lacks a usable token or expiry. Whatever is wrong with it, the sign-in has to fail
// with the matching error, the browser still gets its redirect, no token reaches the log and no
// token file is written.
TEST_F(FedSignInTest, BadCallbacksFailAndLeaveCacheAlone) {
  struct Case {
    const char* query;
    const char* error;
    const char* path = "/";
  };
  const Case cases[] = {
      {"expiresAt=2027-01-15T10:00:00Z", "failed to fetch token from http request"},
      {"token=t1.secret", "failed to fetch token expiration timestamp from http request"},
      {"token=t1.secret&token=t2&expiresAt=2027-01-15T10:00:00Z", "failed to fetch token from http request"},
      {"token=t1.secret&expiresAt=tomorrow", "failed to parse token expiration timestamp from: tomorrow, "},
      // A line end of the peer's starts no line of the log.
      {"token=t1.secret&expiresAt=to%0AERROR:%20forged%0D%0A", "failed to parse token expiration timestamp from: to"},
      // A browser's request for the site icon is the one request the server takes.
      {"", "failed to fetch token from http request", "/favicon.ico"},
  };
  for (const auto& c : cases) {
    // Secrets are registered for the whole process. Forgetting them first makes the check below
    // prove that this case registered its token, not an earlier one.
    pkg::logutil::ForgetSecrets();
    auto creds = NewCredentials(MakeParams(Browser(c.query, c.path)));
    ASSERT_TRUE(creds.ok());
    // The limit on the wait is there so that a callback the server fails to take ends the test
    // with an error and does not block it.
    auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
    auto token = (*creds)->IAMToken(ctx);
    cancel();
    ASSERT_FALSE(token.ok()) << c.query;
    // A token the browser handed over is a secret of the run, refused or not.
    if (std::string_view(c.query).find("t1.secret") != std::string_view::npos) {
      EXPECT_EQ(pkg::logutil::HideSecrets("got t1.secret").value_or(""), "got *** hidden ***") << c.query;
    }
    EXPECT_THAT(TextOf(token.error()), StartsWith(c.error));
    EXPECT_EQ(callback_status_, 303);
    // An empty log would pass the two checks after this one without proving anything. The log is
    // not emptied between cases, so those checks cover the lines of the earlier cases as well.
    EXPECT_NE(core_->Text(), "");
    EXPECT_THAT(core_->Text(), Not(HasSubstr("t1.secret"))) << c.query;
    for (const auto& line : core_->Lines()) EXPECT_THAT(line.message, Not(HasSubstr("\n"))) << c.query;
    EXPECT_FALSE(std::ifstream(dir_ + "/credentials/default").good());
  }
  pkg::logutil::ForgetSecrets();
}

// An expiry beyond the clock's range is kept at its nearest end: one far
// ahead keeps the token for the runs after, one far back has it signed in
// for again.
TEST_F(FedSignInTest, ExpiryBeyondTheClockIsKeptAtItsEnds) {
  struct Case {
    const char* expires;
    bool next_run_signs_in;
  };
  // With the clock ending in April 2261, the first two times become its latest instant and are
  // still far ahead of kNow; the other three become its earliest and have long passed.
  const Case cases[] = {
      {"9999-12-31T00:00:00Z", false}, {"2262-04-12T00:00:00Z", false}, {"1677-09-21T00:00:00Z", true},
      {"1600-01-01T00:00:00Z", true},  {"0001-01-01T00:00:00Z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expires);
    // Without the file of the case before, the first run has to sign in and store the expiry under
    // test.
    std::remove((dir_ + "/credentials/default").c_str());
    auto first = NewCredentials(MakeParams(Browser(std::string("token=t1.first&expiresAt=") + c.expires)));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE((*first)->IAMToken(pkg::context::Context::Background()).ok());
    // Counts from here on, so that the sign-in of the first run is left out of the check on the
    // second.
    browser_calls_ = 0;
    auto next = NewCredentials(MakeParams(Browser("token=t2.next&expiresAt=2027-01-15T10:00:00Z")));
    ASSERT_TRUE(next.ok()) << TextOf(next.error());
    auto token = (*next)->IAMToken(pkg::context::Context::Background());
    ASSERT_TRUE(token.ok()) << TextOf(token.error());
    EXPECT_EQ(token->value, c.next_run_signs_in ? "t2.next" : "t1.first");
    EXPECT_EQ(browser_calls_, c.next_run_signs_in ? 1 : 0);
  }
}

// Covers the prompt with a line to read and without one. Here "enter" holds a single line end,
// which is enough to go on, and waiting for the key takes the place of the timed pause.
TEST_F(FedSignInTest, InteractiveRunWaitsForEnter) {
  pkg::ioutil2::StringReader enter("\n");
  auto params = MakeParams(Browser("token=t1.abc&expiresAt=2027-01-15T10:00:00Z"));
  params.interactive = true;
  params.stdin_stream = &enter;
  auto creds = NewCredentials(std::move(params));
  ASSERT_TRUE(creds.ok());
  ASSERT_TRUE((*creds)->IAMToken(pkg::context::Context::Background()).ok());
  EXPECT_THAT(err_.str(), HasSubstr("Press 'enter' to continue..."));
  EXPECT_EQ(clock_.Now(), kNow);  // no pause

  auto empty = MakeParams(Browser(""));
  empty.interactive = true;
  // The token file now holds a token for "fed-a". Another id keeps that one from being used, so
  // the run gets as far as the prompt, where the empty input of the fixture makes reading fail.
  empty.federation_id = "fed-b";
  auto creds2 = NewCredentials(std::move(empty));
  auto failed = (*creds2)->IAMToken(pkg::context::Context::Background());
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(TextOf(failed.error()), StartsWith("error while waiting for user input: "));
}

// The system opener found on PATH: a fake xdg-open that follows the
// sign-in address back to the loopback server, one that fails, and none.
TEST_F(FedSignInTest, SystemOpenerFromSearchPath) {
  std::string bin = dir_ + "/bin";
  pkg::fs::OsFileSystem::Instance().MkdirAll(bin, 0755);
  // Copied into a string because setenv can invalidate what getenv returned. It is needed again
  // each time PATH is put back.
  const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Runs one sign-in with the given script as xdg-open. The directory goes in front of the old
  // PATH, so that the script wins over an installed opener and still finds bash and cat. PATH
  // stays changed until IAMToken has returned and is then put back on success and failure alike.
  auto with_opener = [&](const std::string& script) {
    std::ofstream(bin + "/xdg-open", std::ios::trunc) << script;
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    ::setenv("PATH", (bin + ":" + path_before).c_str(), 1);
    auto params = MakeParams(nullptr);
    params.open_in_browser = nullptr;
    auto creds = NewCredentials(std::move(params));
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a lambda
    // that returns a token. The next line therefore has to handle the failed case itself.
    EXPECT_TRUE(creds.ok());
    auto token = creds.ok() ? (*creds)->IAMToken(pkg::context::Context::Background())
                            : fendral::errors::Result<Token>(creds.error());
    ::setenv("PATH", path_before.c_str(), 1);
    return token;
  };
  auto token = with_opener(R"sh(#!/bin/bash
r="${1#*redirectUrl=}"
r="$(printf '%b' "${r//%/\\x}")"
hostport="${r#http://}"; path="/${hostport#*/}"; hostport="${hostport%%/*}"
exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}"
printf 'GET %s?token=t1.xdg&expiresAt=2030-01-01T00:00:00Z HTTP/1.1\r\nHost: x\r\n\r\n' "$path" >&3
cat <&3 >/dev/null
)sh");
  ASSERT_TRUE(token.ok()) << TextOf(token.error());
  EXPECT_EQ(token->value, "t1.xdg");

  ::unlink((dir_ + "/credentials/default").c_str());
  // The token file was removed just above; with it in place the run would use "t1.xdg" and never
  // start the failing opener.
  auto failed = with_opener("#!/bin/sh\nexit 3\n");
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(TextOf(failed.error()), HasSubstr("exit status 3"));

  ::unlink((bin + "/xdg-open").c_str());
  ::setenv("PATH", bin.c_str(), 1);
  auto params = MakeParams(nullptr);
  params.open_in_browser = nullptr;
  // PATH now names one directory that no longer holds an opener. NewCredentials itself reports
  // this, before any server or sign-in, so PATH can be put back right after it.
  auto none = NewCredentials(std::move(params));
  ::setenv("PATH", path_before.c_str(), 1);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(TextOf(none.error()),
            "federation id authentication is not supported on this system because the browser can not be opened");
}

// The first request is the callback, whatever its path and method; a later
// one gets an empty answer.
TEST(FedServerTest, TakesTheFirstRequestWhateverItsPathAndMethod) {
  struct Row {
    std::string method;
    std::string target;
  };
  const Row rows[] = {
      {"GET", "/?token=t1&expiresAt=2027-01-15T10:00:00.25Z"},
      {"POST", "/?token=t1&expiresAt=2027-01-15T10:00:00.25Z"},
      {"GET", "/callback/x?token=t1&expiresAt=2027-01-15T10:00:00.25Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method + " " + row.target);
    auto srv = Server::Serve(api::log::NewNop(), "https://console.example");
    ASSERT_TRUE(srv.ok());
    Server& s = *srv.value();
    EXPECT_THAT(s.Addr(), StartsWith("127.0.0.1:"));
    const std::string base = "http://" + s.Addr();
    auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
    auto first = BrowserGet(base + row.target, row.method);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->status, 303);
    // This callback is complete and valid, and still changes nothing: the first request settled
    // the result, so "t1" has to be there afterwards.
    auto second = BrowserGet(base + "/?token=t2&expiresAt=2027-01-15T10:00:00Z");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(second->body, "");
    EXPECT_TRUE(s.WaitServed(ctx));
    ASSERT_TRUE(s.Result());
    EXPECT_EQ(s.Result()->token.value, "t1");
    EXPECT_EQ(s.Shutdown(ctx), nullptr);
    cancel();
  }
}

int ThreadCount() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// A connected socket to the server that has sent `bytes`.
int Open(const Server& s, const std::string& bytes) {
  const std::string addr = s.Addr();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(addr.substr(addr.rfind(':') + 1))));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

// Any local user can reach the port: connections that send nothing, a head
// without end, a flood of requests after the callback. None of them leaves
// a task or memory behind, none holds the callback up, and shutting down
// does not wait for them.
TEST(FedServerTest, HostileLocalClientsNeitherPileUpNorHoldTheSignIn) {
  auto srv = Server::Serve(api::log::NewNop(), "https://console.example");
  ASSERT_TRUE(srv.ok());
  Server& s = *srv.value();
  const std::string base = "http://" + s.Addr();
  // Taken after Serve, so that it already counts the serving thread. Any growth by the end would
  // come from the connections.
  const int threads = ThreadCount();

  std::vector<int> idle;
  // Four times what the server keeps, half of them silent and half with a head that never ends.
  // The server has to drop the oldest ones again and again to let the callback in.
  for (size_t i = 0; i < 4 * Server::kMaxConnections; ++i) idle.push_back(Open(s, i % 2 ? "GET /a HTTP/1.1\r\n" : ""));
  // Five bytes over the limit with no end of the head, so the server has to answer without waiting
  // for more.
  int endless = Open(s, "GET /" + std::string(Server::kMaxRequestHead, 'a'));
  std::string answer(64, '\0');
  // "HTTP/1.1 431 " is 13 characters long, hence more than 12.
  ASSERT_GT(::recv(endless, answer.data(), answer.size(), 0), 12);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 431 ")) << answer;
  ::close(endless);

  auto start = std::chrono::steady_clock::now();
  auto callback = BrowserGet(base + "/?token=t1&expiresAt=2027-01-15T10:00:00Z");
  ASSERT_TRUE(callback.ok());
  EXPECT_EQ(callback->status, 303);
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  ASSERT_TRUE(s.Result());
  EXPECT_EQ(s.Result()->token.value, "t1");
  // Each probe is a full connection that gets the empty answer for late requests. The thread count
  // after the loop shows that none of them left a thread behind.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(BrowserGet(base + "/probe-" + std::to_string(i))->status, 200) << i;
  EXPECT_EQ(s.Result()->token.value, "t1");
  EXPECT_LE(ThreadCount(), threads);

  start = std::chrono::steady_clock::now();
  // The background context sets no time limit, so only the end of the serving loop can end this
  // call. The connections in `idle` are still open on this side, which shows that the loop does
  // not wait for them.
  EXPECT_EQ(s.Shutdown(pkg::context::Context::Background()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  for (int fd : idle) ::close(fd);
}

// No request is ever sent, so the context's 100 milliseconds are the only thing that can end the
// wait.
TEST(FedServerTest, WaitEndsWithTheContext) {
  auto srv = Server::Serve(api::log::NewNop(), "");
  ASSERT_TRUE(srv.ok());
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(std::chrono::milliseconds(100));
  EXPECT_FALSE((*srv)->WaitServed(ctx));
  cancel();
}

// A sign-in whose context ends before the callback: the shutdown after the
// wait says that the context ended first, and the sign-in fails with the
// context's error. The context ends once the browser has been sent to the
// sign-in page, however long the steps before that took.
TEST_F(FedSignInTest, ASignInWhoseContextEndsFirstLogsItsShutdown) {
  auto [ctx, cancel] = pkg::context::Context::Background().WithCancel();
  std::thread ender;
  auto creds = NewCredentials(MakeParams([&ender, cancel = cancel](const std::string&) {
    // A thread of its own is needed because the opener has to return before the sign-in starts to
    // wait. The 50 milliseconds give it time to get there.
    ender = std::thread([cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      cancel();
    });
    return fendral::errors::Error();
  }));
  ASSERT_TRUE(creds.ok());
  auto token = (*creds)->IAMToken(ctx);
  // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the program.
  if (ender.joinable()) ender.join();
  cancel();
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(TextOf(token.error()), "context canceled");
  std::vector<std::string> errors;
  for (const auto& line : core_->Lines()) {
    if (line.level == api::log::Level::kError) errors.push_back(line.message + " " + line.fields);
  }
  // The order matters as well: Server::Shutdown logs the first line, and the callers above it add
  // theirs as the error passes up.
  EXPECT_THAT(errors,
              ::testing::ElementsAre("context is done error=context canceled;",
                                     "error during waiting for token or server shutdown "
                                     "error=context canceled;",
                                     "failed to query for federation-id token error=context canceled;"));
}

// The id is one escaped segment of the path and the query the one
// parameter, whatever the id holds; the endpoint is read as every address
// a person gives.
TEST(FedPrepareURLTest, BuildsSignInAddress) {
  struct Row {
    std::string endpoint;
    std::string id;
    std::string want;  // the address, or "error: " and the error's text
  } rows[] = {
      {"auth.example:8443", "fed", "https://auth.example:8443/federations/fed?redirectUrl=r"},
      {"auth.example/base/", "fed", "https://auth.example/base/federations/fed?redirectUrl=r"},
      {"auth.example", "fed1?redirectUrl=https://other.example/x#",
       "https://auth.example/federations/fed1%3FredirectUrl%3Dhttps%3A%2F%2Fother.example%2Fx%23?redirectUrl=r"},
      {"auth.example", "fed 1", "https://auth.example/federations/fed%201?redirectUrl=r"},
      {"auth.example", "ab|calc.exe&x", "https://auth.example/federations/ab%7Ccalc.exe%26x?redirectUrl=r"},
      {"auth.example", "../fed", "https://auth.example/federations/..%2Ffed?redirectUrl=r"},
      {"bad host", "fed", "error: the federation endpoint \"bad host\" does not start with a valid host name"},
      {"alice:S3cretPassw0rd99@auth.example", "fed",
       "error: the address \"auth.example\" holds a user name, which is not supported"},
  };
  for (const Row& row : rows) {
    auto got = PrepareURL(row.endpoint, row.id, "r");
    // Puts address and error into one string, so that a row that fails where it should succeed
    // shows the error's text in the report.
    EXPECT_EQ(got.ok() ? *got : "error: " + TextOf(got.error()), row.want) << row.endpoint << " " << row.id;
  }
  EXPECT_EQ(PrepareURL("auth.example", "fed", "http://127.0.0.1:5/p").value(),
            "https://auth.example/federations/fed?redirectUrl=http%3A%2F%2F127.0.0.1%3A5%2Fp");
}

}  // namespace
}  // namespace api::cliutil::fedcreds
