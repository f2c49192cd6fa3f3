#include "pkg/netconn/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "pkg/fs/fs.h"
#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"
#include "tests/support/streaming_peer.h"
#include "tests/support/testing_http_server.h"

namespace pkg::netconn {
namespace {

using fendral::errors::TextOf;
using oru::testing::TestingHttpServer;
using ::testing::HasSubstr;

TEST(HttpClientTest, ParsesAddresses) {
  auto u = ParseURL("https://Example.org/a/b?c=d#frag").value();
  EXPECT_EQ(u.scheme, "https");
  EXPECT_EQ(u.host, "Example.org");
  EXPECT_EQ(u.port, 443);
  EXPECT_EQ(u.request_uri, "/a/b?c=d");
  auto v = ParseURL("http://[::1]:8080").value();
  EXPECT_EQ(v.host, "::1");
  EXPECT_EQ(v.port, 8080);
  EXPECT_EQ(v.request_uri, "/");
  // A port is read as a number, however many digits it has.
  EXPECT_EQ(ParseURL("http://127.0.0.1:018081/").value().port, 18081);
  EXPECT_EQ(ParseURL("http://127.0.0.1:08081/").value().port, 8081);
  for (const char* bad : {"example.org/x", "ftp://x/", "http://", "http://h:99999/", "http://h:x/", "http://a b/"}) {
    EXPECT_FALSE(ParseURL(bad).ok()) << bad;
  }
  // An address with user information is refused without naming it: the
  // user information ends at the last "@", whatever it holds.
  const std::pair<const char*, const char*> with_user[] = {
      {"https://user:pw@h/x?q=1", "the address \"https://h/x?q=1\" holds a user name, which is not supported"},
      {"https://u:p@w@h/x?q=1", "the address \"https://h/x?q=1\" holds a user name, which is not supported"},
      {"https://alice:Pa55#w0rd/Xyz@127.0.0.1:1/?integration=raw",
       "the address \"https://127.0.0.1:1/?integration=raw\" holds a user name, which is not supported"},
      {"https://alice:Pa55?w0rd@127.0.0.1:1",
       "the address \"https://127.0.0.1:1\" holds a user name, which is not supported"},
      // Any refusal names the address without it.
      {"ftp://alice:Pa55w0rd-1@h/", "the address \"ftp://h/\" is neither http nor https"},
      {"alice:Pa55w0rd-1@h/x", "the address \"h/x\" does not start with http:// or https://"},
  };
  for (const auto& [address, refusal] : with_user) {
    auto refused = ParseURL(address);
    ASSERT_FALSE(refused.ok()) << address;
    EXPECT_EQ(TextOf(refused.error()), refusal);
  }
}

TEST(HttpClientTest, GetsFromLoopbackAndBoundsTheBody) {
  TestingHttpServer srv({{"/big", {200, "OK", std::string(1000, 'x')}}});
  auto ctx = pkg::context::Context::Background();
  auto ok = HttpGet(ctx, srv.URL() + "/big", {});
  ASSERT_TRUE(ok.ok()) << TextOf(ok.error());
  EXPECT_EQ(ok->body.size(), 1000u);
  EXPECT_EQ(ok->status_text, "200 OK");
  auto bounded = HttpGet(ctx, srv.URL() + "/big", {.max_body = 999});
  ASSERT_FALSE(bounded.ok());
  EXPECT_THAT(TextOf(bounded.error()), HasSubstr("larger than 999 bytes"));
}

// A peer's reply is bounded whatever it claims: every size, the head, each
// chunk line and the time. Each row ends within a second or two, with the
// cause in the error, and a reply that is well formed gives its body.
TEST(HttpClientTest, HostileRepliesAreRefusedInBoundedTime) {
  using Answer = TestingHttpServer::Answer;
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    Answer answer;
    // The body, or the words of the error when not empty.
    std::string body;
    std::string error;
    size_t max_body = 1000;
  };
  const Case cases[] = {
      {"chunks with extensions and upper-case sizes",
       {.raw = chunked + "4;x=1\r\nabcd\r\nA \r\n0123456789\r\n0\r\n\r\n"},
       "abcd0123456789"},
      {"chunks up to the limit", {.raw = chunked + "3\r\nabc\r\n1\r\nd\r\n0\r\n\r\n"}, "abcd", "", 4},
      {"one chunk byte past the limit", {.raw = chunked + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"}, "",
       "the response body is larger than 4 bytes", 4},
      {"a chunk size that wraps the offset", {.raw = chunked + "FFFFFFFFFFFFFFEC\r\n"}, "",
       "the chunks of the response body are malformed"},
      {"a wrapping chunk size, then a flood",
       {.raw = chunked + "FFFFFFFFFFFFFFEC\r\n", .flood = std::string(65536, 'x')},
       "",
       "the chunks of the response body are malformed"},
      {"a size of many digits", {.raw = chunked + std::string(40, 'f') + "\r\n"}, "",
       "the chunks of the response body are malformed"},
      {"a chunk size line that is no number", {.raw = chunked + "ZZ\r\nabc\r\n0\r\n\r\n"}, "",
       "the chunks of the response body are malformed"},
      {"an empty chunk size line", {.raw = chunked + "\r\n"}, "",
       "the chunks of the response body are malformed"},
      {"a chunk size line without end", {.raw = chunked, .flood = std::string(65536, '1')}, "",
       "the chunks of the response body are malformed"},
      {"chunk data without its line end", {.raw = chunked + "3\r\nabcXY0\r\n\r\n"}, "",
       "the chunks of the response body are malformed"},
      {"small chunks without end", {.raw = chunked, .flood = "1\r\nx\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"chunks cut off", {.raw = chunked + "5\r\nab"}, "",
       "the connection closed before the last chunk of the response body"},
      {"a length past the limit", {.raw = ok + "Content-Length: 1001\r\n\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"a length of twenty digits", {.raw = ok + "Content-Length: 18446744073709551617\r\n\r\n"}, "",
       "the response body is larger than 1000 bytes"},
      {"a length that is no number", {.raw = ok + "Content-Length: -1\r\n\r\n"}, "",
       "the response headers are malformed"},
      {"two different lengths", {.raw = ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"}, "",
       "the response gives two different lengths, 3 and 4 bytes"},
      {"a body shorter than its length", {.raw = ok + "Content-Length: 10\r\n\r\nabc"}, "",
       "the connection closed after 3 of the 10 bytes of the response body"},
      {"a body without a length that does not end", {.raw = ok + "\r\n", .flood = std::string(65536, 'x')}, "",
       "the response body is larger than 1000 bytes"},
      {"headers that do not end", {.raw = ok, .flood = "X-Filler: " + std::string(1000, 'x') + "\r\n"}, "",
       "the response headers are longer than 65536 bytes"},
      // longer than the longest line libcurl holds (100 KiB)
      {"one header line longer than a head", {.raw = ok + "X-Long: " + std::string(128 * 1024, 'x') + "\r\n\r\n"},
       "", "the response headers are longer than 65536 bytes"},
      {"a status that is no number", {.raw = "HTTP/1.1 2x0 OK\r\n\r\n"}, "",
       "the response does not start with an HTTP/1.x status line"},
      {"interim heads without end",
       {.raw = "HTTP/1.1 100 Continue\r\n\r\n", .flood = "HTTP/1.1 102 Processing\r\nX-Filler: xxxxxxxx\r\n\r\n"}, "",
       "the response headers are longer than 65536 bytes"},
      {"no answer at all", {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", .hold = true}, "",
       "timed out waiting for the response headers"},
      {"a body that never comes", {.raw = ok + "Content-Length: 5\r\n\r\nab", .hold = true}, "",
       "timed out reading the response body"},
  };
  pkg::logutil::RegisterSecret("Sekret-Value-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestingHttpServer srv({{"/x", c.answer}});
    auto start = std::chrono::steady_clock::now();
    auto r = HttpGet(pkg::context::Context::Background(), srv.URL() + "/x",
                     {.request_timeout = std::chrono::milliseconds(500), .max_body = c.max_body});
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << TextOf(r.error());
      EXPECT_EQ(r->body, c.body);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(TextOf(r.error()), "GET " + srv.URL() + "/x: " + c.error);
    }
  }
  pkg::logutil::ForgetSecrets();
}

// A body sink takes the body of the answers whose status it asks for as the
// body arrives, past max_body in every framing; the body of any other answer
// stays bounded, and an error of the sink ends the reading.
TEST(HttpClientTest, ABodySinkTakesTheBodyWhole) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  std::string chunks = ok + "Transfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 4; ++i) chunks += "400\r\n" + std::string(1024, 'c') + "\r\n";
  chunks += "0\r\n\r\n";
  TestingHttpServer srv({{"/chunked", {.raw = chunks}},
                         {"/length", {200, "OK", std::string(4096, 'l')}},
                         {"/close", {.raw = ok + "\r\n" + std::string(4096, 'z')}},
                         {"/failed", {500, "Boom", std::string(4096, 'f')}}});
  const auto ctx = pkg::context::Context::Background();
  std::string taken;
  fendral::errors::Error sink_error;
  const HttpOptions options{.max_body = 1000, .body_sink = [&](int status) -> BodySink {
                              if (status != 200) return nullptr;
                              return [&](std::string_view piece) {
                                taken.append(piece);
                                return sink_error;
                              };
                            }};
  for (const auto& [path, body] : {std::pair<std::string, std::string>{"/chunked", std::string(4096, 'c')},
                                   {"/length", std::string(4096, 'l')},
                                   {"/close", std::string(4096, 'z')}}) {
    SCOPED_TRACE(path);
    taken.clear();
    auto r = HttpGet(ctx, srv.URL() + path, options);
    ASSERT_TRUE(r.ok()) << TextOf(r.error());
    EXPECT_EQ(taken, body);
    EXPECT_EQ(r->body, "");
  }
  taken.clear();
  auto failed = HttpGet(ctx, srv.URL() + "/failed", options);
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(TextOf(failed.error()), HasSubstr("larger than 1000 bytes"));
  EXPECT_EQ(taken, "");

  sink_error = fendral::errors::Plain("the output is full");
  auto stopped = HttpGet(ctx, srv.URL() + "/length", options);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(TextOf(stopped.error()), "GET " + srv.URL() + "/length: the output is full");
}

// Exchange keeps the head of an answer whose body fails, and reads no body
// where the caller says so.
TEST(HttpClientTest, ExchangeReportsTheBodyApart) {
  TestingHttpServer srv({{"/short", {.raw = "HTTP/1.1 500 Boom\r\nContent-Length: 9\r\n\r\nabc"}},
                         {"/held", {.raw = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", .hold = true}}});
  const auto ctx = pkg::context::Context::Background();
  URL short_url{.scheme = "http", .host = "127.0.0.1", .port = srv.port(), .request_uri = "/short"};
  auto r = Exchange(ctx, short_url, {}, {.request_timeout = oru::testing::kHangGuard});
  ASSERT_TRUE(r.ok()) << TextOf(r.error());
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->status_text, "500 Boom");
  EXPECT_EQ(r->head, "HTTP/1.1 500 Boom\r\nContent-Length: 9\r\n\r\n");
  EXPECT_EQ(TextOf(r->body_error), "the connection closed after 3 of the 9 bytes of the response body");
  EXPECT_EQ(r->body, "");

  URL held{.scheme = "http", .host = "127.0.0.1", .port = srv.port(), .request_uri = "/held"};
  auto start = std::chrono::steady_clock::now();
  auto skipped = Exchange(ctx, held, {}, {.read_body = [](int status) { return status != 404; }});
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  ASSERT_TRUE(skipped.ok()) << TextOf(skipped.error());
  EXPECT_EQ(skipped->status, 404);
  EXPECT_EQ(skipped->body_error, nullptr);
}

// A body of a known length goes with its Content-Length, and one of an
// unknown length in chunks. A source that gives fewer or more bytes than
// its length ends the exchange before the request is whole: the server
// never has all the announced bytes.
TEST(HttpClientTest, SendsABodyWithItsLengthOrInChunks) {
  TestingHttpServer srv({{"/in", {200, "OK", "taken"}}});
  auto source = [](std::string data) {
    auto offset = std::make_shared<size_t>(0);
    return [data, offset](std::span<char> buf) -> fendral::errors::Result<size_t> {
      const size_t n = std::min(buf.size(), data.size() - *offset);
      std::copy_n(data.data() + *offset, n, buf.data());
      *offset += n;
      return n;
    };
  };
  struct Case {
    const char* name;
    HttpRequest request;
    std::string framing;  // the header that says how the body ends
    std::string body;     // what the server read
    std::string error;    // after "POST <url>: "
  };
  const Case cases[] = {
      {"a text: its length", TextBody("POST", "abc"), "Content-Length: 3", "abc", ""},
      {"an empty text: length 0", TextBody("POST", ""), "Content-Length: 0", "", ""},
      {"no body: length 0", {.method = "POST"}, "Content-Length: 0", "", ""},
      {"a stream: chunks",
       {.method = "POST", .body = source("streamed")},
       "Transfer-Encoding: chunked",
       "streamed",
       ""},
      {"a source shorter than its length",
       {.method = "POST", .body = source("dat"), .length = 4},
       "Content-Length: 4",
       "dat",
       "the request body ended after 3 of its 4 bytes"},
      {"a source longer than its length: its last piece never sent",
       {.method = "POST", .body = source("data"), .length = 2},
       "Content-Length: 2",
       "",
       "the request body has more than its 2 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = srv.Heads().size();
    auto r = HttpDo(pkg::context::Context::Background(), srv.URL() + "/in", c.request,
                    {.request_timeout = oru::testing::kHangGuard});
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << TextOf(r.error());
      EXPECT_EQ(r->body, "taken");
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(TextOf(r.error()), "POST " + srv.URL() + "/in: " + c.error);
    }
    // The server records a request whose sender went away once it sees the end.
    oru::testing::WaitUntil([&] { return srv.Heads().size() != before; }, std::chrono::milliseconds(10));
    ASSERT_EQ(srv.Heads().size(), before + 1);
    const std::string head = srv.Heads().back();
    EXPECT_THAT(head, HasSubstr("\r\n" + c.framing + "\r\n"));
    EXPECT_EQ(head.find(c.framing.starts_with("Content-Length") ? "Transfer-Encoding" : "Content-Length"),
              std::string::npos)
        << head;
    EXPECT_EQ(srv.Bodies().back(), c.body);
  }
}

// Where the caller asks, a body past max_body is cut: its first bytes are
// kept, however it is framed, and the rest is not waited for, even from a
// peer that announces far more and then goes silent.
TEST(HttpClientTest, CutsALongBodyWhereAsked) {
  using Answer = TestingHttpServer::Answer;
  std::string chunks = "HTTP/1.1 500 Boom\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 4; ++i) chunks += "400\r\n" + std::string(1024, 'c') + "\r\n";
  chunks += "0\r\n\r\n";
  TestingHttpServer srv({
      {"/length", {500, "Boom", std::string(4096, 'l')}},
      {"/chunked", {.raw = chunks}},
      {"/close", {.raw = "HTTP/1.1 500 Boom\r\n\r\n" + std::string(4096, 'z')}},
      {"/exact", {500, "Boom", std::string(1000, 'x')}},
      {"/secret", {500, "Boom", std::string(990, 's') + " Sekret-Value-1"}},
      {"/announced",
       Answer{.raw = "HTTP/1.1 500 Boom\r\nContent-Length: 1000000000\r\n\r\n" + std::string(2000, 'a'), .hold = true}},
  });
  struct Case {
    const char* path;
    std::string body;
    bool cut;
  };
  const Case cases[] = {
      {"/length", std::string(1000, 'l'), true},    {"/chunked", std::string(1000, 'c'), true},
      {"/close", std::string(1000, 'z'), true},     {"/exact", std::string(1000, 'x'), false},
      {"/announced", std::string(1000, 'a'), true},
      // cut inside a secret of the run, hidden from where it begins
      {"/secret", std::string(990, 's') + " *** hidden ***", true},
  };
  pkg::logutil::RegisterSecret("Sekret-Value-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    auto r = HttpGet(pkg::context::Context::Background(), srv.URL() + c.path,
                     {.request_timeout = 2 * oru::testing::kHangGuard, .max_body = 1000, .cut_long_body = true});
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    ASSERT_TRUE(r.ok()) << TextOf(r.error());
    EXPECT_EQ(r->status_text, "500 Boom");
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->body_cut, c.cut);
  }
  pkg::logutil::ForgetSecrets();
}

// Where the caller asks, a body that breaks off is kept as far as it
// arrived, beside the answer's status: why it ended, whether the connection
// closed early, the length the head announced. A body that went to a sink
// still fails the request.
TEST(HttpClientTest, KeepsABrokenBodyWhereAsked) {
  const std::string failed = "HTTP/1.1 503 Service Unavailable\r\n";
  const std::string chunked = failed + "Transfer-Encoding: chunked\r\n\r\n";
  TestingHttpServer srv({
      {"/short", {.raw = failed + "Content-Length: 1000\r\n\r\n" + std::string(100, 'u')}},
      {"/mid-chunk", {.raw = chunked + "3\r\nabc\r\n64\r\n" + std::string(40, 'c')}},
      {"/bad-chunk", {.raw = chunked + "3\r\nabc\r\nZZ\r\n"}},
      {"/reset", {.raw = failed + "Content-Length: 1000\r\n\r\n" + std::string(100, 'r'), .reset = true}},
      {"/held", {.raw = failed + "Content-Length: 10\r\n\r\nab", .hold = true}},
      {"/whole", {503, "Service Unavailable", "whole"}},
  });
  struct Case {
    const char* path;
    std::string body;
    std::string error;  // empty for a body read whole
    bool closed = false;
    std::optional<uint64_t> length;
  };
  const Case cases[] = {
      {"/short", std::string(100, 'u'), "the connection closed after 100 of the 1000 bytes of the response body", true,
       1000},
      {"/mid-chunk", "abc" + std::string(40, 'c'), "the connection closed before the last chunk of the response body",
       true},
      {"/bad-chunk", "abc", "the chunks of the response body are malformed"},
      {"/reset", std::string(100, 'r'),
       "cannot read from 127.0.0.1:" + std::to_string(srv.port()) + ": connection reset by peer", false, 1000},
      {"/held", "ab", "timed out reading the response body", false, 10},
      {"/whole", "whole", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = HttpGet(pkg::context::Context::Background(), srv.URL() + c.path,
                     {.request_timeout = std::chrono::milliseconds(500), .keep_broken_body = true});
    ASSERT_TRUE(r.ok()) << TextOf(r.error());
    EXPECT_EQ(r->status_text, "503 Service Unavailable");
    EXPECT_EQ(r->body, c.body);
    EXPECT_EQ(r->body_error ? TextOf(r->body_error) : "", c.error);
    ASSERT_EQ(r->broken_off.has_value(), !c.error.empty());
    if (r->broken_off) {
      EXPECT_EQ(r->broken_off->closed, c.closed);
      EXPECT_EQ(r->broken_off->length, c.length);
    }
  }
  std::string taken;
  auto sunk = HttpGet(pkg::context::Context::Background(), srv.URL() + "/short",
                      {.keep_broken_body = true, .body_sink = [&](int) -> BodySink {
                         return [&](std::string_view piece) -> fendral::errors::Error {
                           taken.append(piece);
                           return nullptr;
                         };
                       }});
  ASSERT_FALSE(sunk.ok());
  EXPECT_EQ(TextOf(sunk.error()),
            "GET " + srv.URL() + "/short: the connection closed after 100 of the 1000 bytes of the response body");
  EXPECT_EQ(taken, std::string(100, 'u'));
}

// The head of the answer that is the result is shown as it arrives, before
// any of its body and however the body then ends; a redirect that is
// followed is not shown, one that is not is the result.
TEST(HttpClientTest, ShowsTheResultsHeadBeforeItsBody) {
  TestingHttpServer srv({
      {"/moved", {.raw = "HTTP/1.1 302 Found\r\nLocation: /short\r\nContent-Length: 0\r\n\r\n"}},
      {"/short", {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 's')}},
      {"/whole", {200, "OK", "whole"}},
      {"/failed", {500, "Boom", "no"}},
  });
  std::vector<std::string> events;
  const auto sink = [&](int status) -> BodySink {
    if (status != 200) return nullptr;
    return [&](std::string_view piece) -> fendral::errors::Error {
      if (events.empty() || !events.back().starts_with("body ")) events.push_back("body ");
      events.back().append(piece);
      return nullptr;
    };
  };
  const auto shown = [&](const HttpResponse& head) {
    events.push_back("head " + head.status_text + " [" + head.header + "]");
  };
  struct Case {
    const char* path;
    int max_redirects;
    std::vector<std::string> events;
    bool ok;
  };
  const std::string short_head = "head 200 OK [Content-Length: 1000\r\n]";
  const Case cases[] = {
      {"/whole", 0, {"head 200 OK [Content-Length: 5\r\nConnection: close\r\n]", "body whole"}, true},
      {"/short", 0, {short_head, "body " + std::string(100, 's')}, false},
      {"/moved", 1, {short_head, "body " + std::string(100, 's')}, false},
      {"/moved", 0, {"head 302 Found [Location: /short\r\nContent-Length: 0\r\n]"}, true},
      {"/failed", 0, {"head 500 Boom [Content-Length: 2\r\nConnection: close\r\n]"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " following " + std::to_string(c.max_redirects));
    events.clear();
    auto r = HttpGet(pkg::context::Context::Background(), srv.URL() + c.path,
                     {.max_redirects = c.max_redirects, .body_sink = sink, .on_head = shown});
    EXPECT_EQ(r.ok(), c.ok) << (r.ok() ? "" : TextOf(r.error()));
    EXPECT_EQ(events, c.events);
  }
}

// An https request goes through the environment's proxy by the one proxy
// rule, with the proxy's user and password as Basic authorisation: the
// upper-case NO_PROXY is the one read, and a lower-case no_proxy beside it
// that names the host has no say. A proxy whose answer never ends is
// bounded as any head is. The environment is read once per process, so the
// requests run in a process of their own started afresh, the only one to
// see these variables: it prints the errors and the proxy's heads and ends 0.
void TunnelThroughTheEnvironmentsProxy() {
  TestingHttpServer proxy({
      {"service.test:443", {407, "Proxy Authentication Required", ""}},
      {"flood.test:443", {.raw = "HTTP/1.1 200 OK\r\n", .flood = "X-Filler: " + std::string(1000, 'x') + "\r\n"}},
  });
  ::setenv("HTTPS_PROXY", ("http://u:p@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  ::setenv("NO_PROXY", "elsewhere.test", 1);
  ::setenv("no_proxy", "service.test,flood.test", 1);
  std::string out;
  for (const char* url : {"https://service.test/x", "https://flood.test/x"}) {
    auto r = HttpGet(pkg::context::Context::Background(), url,
                     {.request_timeout = oru::testing::kHangGuard, .use_env_proxy = true});
    out += "error: " + (r.ok() ? std::string("none") : TextOf(r.error())) + "\n";
  }
  for (const auto& head : proxy.Heads()) out += "head: " + head;
  std::fprintf(stderr, "%s", out.c_str());
  std::_Exit(0);
}

TEST(HttpClientTest, TunnelsThroughTheEnvironmentsProxy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TunnelThroughTheEnvironmentsProxy(), ::testing::ExitedWithCode(0),
              ::testing::Eq("error: GET https://service.test/x: failed to do connect handshake, response: \"HTTP/1.1 "
                            "407 Proxy Authentication Required\\r\\nContent-Length: 0\\r\\nConnection: "
                            "close\\r\\n\\r\\n\"\n"
                            "error: GET https://flood.test/x: reading server HTTP response: the response headers are "
                            "longer than 65536 bytes\n"
                            "head: CONNECT service.test:443 HTTP/1.1\r\nHost: service.test:443\r\n"
                            "Proxy-Authorization: Basic dTpw\r\n\r\n"
                            "head: CONNECT flood.test:443 HTTP/1.1\r\nHost: flood.test:443\r\n"
                            "Proxy-Authorization: Basic dTpw\r\n\r\n"));
}

TEST(HttpClientTest, RefusesPlainHttpOffLoopbackWhenTLSIsRequired) {
  auto r = HttpGet(pkg::context::Context::Background(), "http://updates.example.org/x", {.require_tls = true});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(TextOf(r.error()), HasSubstr("refusing plain http"));
  EXPECT_TRUE(IsLoopbackHost("127.0.0.2"));
  EXPECT_TRUE(IsLoopbackHost("localhost"));
  EXPECT_FALSE(IsLoopbackHost("128.0.0.1"));
}

// Redirects where the caller asks for them: relative Locations read against
// the address that answered, 301/302/303 turned into a GET without a body,
// 307/308 sent again when the body can be rewound and otherwise the answer,
// the credentials left off from the first step elsewhere on, a loop ended.
TEST(HttpClientTest, FollowsRedirectsWhereAsked) {
  using Answer = TestingHttpServer::Answer;
  auto redirect = [](int status, const std::string& location) {
    return Answer{.raw = fmt::format("HTTP/1.1 {} Moved\r\n{}Content-Length: 0\r\nConnection: close\r\n\r\n", status,
                                     location.empty() ? "" : "Location: " + location + "\r\n")};
  };
  const int home_port = oru::testing::FreePort();
  ASSERT_NE(home_port, 0);
  const std::string home = fmt::format("http://127.0.0.1:{}", home_port);
  TestingHttpServer other_srv({{"/back", redirect(302, home + "/echo")}}, "127.0.0.2");
  ASSERT_TRUE(other_srv.listening());
  TestingHttpServer home_srv({{"/a/x", redirect(302, "b/../c?q=1")},
                              {"/a/c?q=1", {200, "OK", "c"}},
                              {"/query", redirect(303, "?page=2#top")},
                              {"/query?page=2", {200, "OK", "page 2"}},
                              {"/keep", redirect(307, "/echo")},
                              {"/echo", {200, "OK", "echo"}},
                              {"/away", redirect(301, fmt::format("//127.0.0.2:{}/back", other_srv.port()))},
                              {"/nowhere", redirect(302, "")},
                              {"/loop", redirect(308, "/loop")},
                              {"/ftp", redirect(302, "ftp://files.test/x")},
                              {"/mail", redirect(302, home + "/echo?email=ann@example.com")},
                              {"/echo?email=ann@example.com", {200, "OK", "mail"}}},
                             "127.0.0.1", home_port);
  ASSERT_TRUE(home_srv.listening());
  struct Case {
    const char* name;
    std::string path;
    int max_redirects = 10;
    bool rewindable = true;
    // The answer's status and body, or the error's text after "POST <home>".
    int status = 200;
    std::string body;
    std::string error;
    // Each server's request lines, " *" after one that carried the credentials.
    std::vector<std::string> home;
    std::vector<std::string> other;
  };
  const Case cases[] = {
      {.name = "not asked for: the redirect is the answer",
       .path = "/a/x",
       .max_redirects = 0,
       .status = 302,
       .home = {"POST /a/x *"}},
      {.name = "a relative path with dot segments",
       .path = "/a/x",
       .body = "c",
       .home = {"POST /a/x *", "GET /a/c?q=1 *"}},
      {.name = "a query alone, the fragment dropped",
       .path = "/query",
       .body = "page 2",
       .home = {"POST /query *", "GET /query?page=2 *"}},
      {.name = "307 sends the rewound body again",
       .path = "/keep",
       .body = "echo",
       .home = {"POST /keep *", "POST /echo *"}},
      {.name = "307 with a body read only once is the answer",
       .path = "/keep",
       .rewindable = false,
       .status = 307,
       .home = {"POST /keep *"}},
      {.name = "another host, and back: no credentials from there on",
       .path = "/away",
       .body = "echo",
       .home = {"POST /away *", "GET /echo"},
       .other = {"GET /back"}},
      {.name = "an \"@\" in the Location's query is the query's",
       .path = "/mail",
       .body = "mail",
       .home = {"POST /mail *", "GET /echo?email=ann@example.com *"}},
      {.name = "no Location: the answer", .path = "/nowhere", .status = 302, .home = {"POST /nowhere *"}},
      {.name = "a loop ends after the limit",
       .path = "/loop",
       .max_redirects = 3,
       .error = "/loop: gave up after 3 redirects",
       .home = {"POST /loop *", "POST /loop *", "POST /loop *", "POST /loop *"}},
      {.name = "a Location of another scheme",
       .path = "/ftp",
       .error = "/ftp: cannot follow the redirect: the address \"ftp://files.test/x\" is neither http nor https",
       .home = {"POST /ftp *"}},
  };
  // The requests a server saw from `from` on, marked as above; every one
  // kept the headers that are no credentials.
  auto seen = [](TestingHttpServer& srv, size_t from) {
    std::vector<std::string> out;
    const auto heads = srv.Heads();
    for (size_t i = from; i < heads.size(); ++i) {
      const std::string& head = heads[i];
      EXPECT_THAT(head, HasSubstr("\r\nX-Trace: t1\r\n"));
      const bool token = head.find("\r\nAuthorization: ") != std::string::npos;
      EXPECT_EQ(token, head.find("\r\nCookie: ") != std::string::npos) << head;
      out.push_back(head.substr(0, head.find(" HTTP/1.1")) + (token ? " *" : ""));
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t home_before = home_srv.Heads().size();
    const size_t other_before = other_srv.Heads().size();
    auto text = std::make_shared<size_t>(0);
    HttpRequest request{.method = "POST",
                        .headers = {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"X-Trace", "t1"}},
                        .body = [text](std::span<char> buf) -> fendral::errors::Result<size_t> {
                          const std::string data = "data";
                          const size_t n = std::min(buf.size(), data.size() - *text);
                          std::copy_n(data.data() + *text, n, buf.data());
                          *text += n;
                          return n;
                        }};
    if (c.rewindable) request.rewind = [text] { *text = 0; };
    auto r = HttpDo(pkg::context::Context::Background(), home + c.path, request,
                    {.request_timeout = oru::testing::kHangGuard, .max_redirects = c.max_redirects});
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << TextOf(r.error());
      EXPECT_EQ(r->status, c.status);
      EXPECT_EQ(r->body, c.body);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(TextOf(r.error()), "POST " + home + c.error);
    }
    EXPECT_EQ(seen(home_srv, home_before), c.home);
    EXPECT_EQ(seen(other_srv, other_before), c.other);
    // A body goes only with a POST, and whole each time.
    const auto bodies = home_srv.Bodies();
    for (size_t i = home_before; i < bodies.size(); ++i) {
      EXPECT_EQ(bodies[i], home_srv.Requests()[i].starts_with("POST") ? "data" : "");
    }
  }
}

TEST(HttpClientTest, CredentialsStayWithTheirOrigin) {
  const URL base = ParseURL("https://api.test:8443/a").value();
  EXPECT_TRUE(SameOrigin(base, ParseURL("https://API.test:8443/b?c").value()));
  for (const char* elsewhere :
       {"http://api.test:8443/a", "https://api.test/a", "https://sub.api.test:8443/a", "https://other.test:8443/a"}) {
    EXPECT_FALSE(SameOrigin(base, ParseURL(elsewhere).value())) << elsewhere;
  }
}

// A TLS server on loopback with a self-signed certificate for "localhost":
// the name among its alternative names, or in its common name alone.
class TlsServer {
 public:
  explicit TlsServer(bool alt_name = true) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert_, name);
    if (alt_name) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:localhost");
      X509_add_ext(cert_, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert_, key_, EVP_sha256());
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TlsServer() {
    ::close(lfd_);
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  int port() const { return port_; }
  // Writes the certificate as a PEM file, to serve as the trusted roots.
  std::string WriteCert(const std::string& dir) {
    std::string path = dir + "/root.pem";
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert_);
    std::fclose(f);
    return path;
  }
  // Serves one connection while the client fetches the host's address:
  // `answer`, then the TLS session closed, or with `cut` the connection
  // closed under it.
  fendral::errors::Result<HttpResponse> Fetch(const std::string& host,
                                              std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                                              bool cut = false) {
    std::thread server([this, &answer, cut] {
      // A client that fails before it connects leaves the wait to the guard.
      pollfd p{.fd = lfd_, .events = POLLIN, .revents = 0};
      if (::poll(&p, 1, oru::testing::kHangGuardPollMs) != 1) return;
      int c = ::accept(lfd_, nullptr, nullptr);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        // Read the request first: closing over unread data resets the
        // connection under the client's feet.
        std::string head;
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          head.append(buf, static_cast<size_t>(n));
        }
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        if (!cut) SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(c);
    });
    auto r = HttpGet(pkg::context::Context::Background(), fmt::format("https://{}:{}/", host, port_),
                     {.require_tls = true});
    server.join();
    return r;
  }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  int lfd_ = -1;
  int port_ = 0;
};

// The roots are those of the tool's one rule (a roots file here), and the
// host must be among the certificate's alternative names.
TEST(HttpClientTest, ChecksTheCertificateAndItsHostName) {
  TlsServer srv;
  auto untrusted = srv.Fetch("localhost");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_THAT(TextOf(untrusted.error()), HasSubstr("certificate"));

  std::string dir = oru::testing::MakeTempDir();
  TlsServer common_name_only(false);
  ::setenv("SSL_CERT_FILE", srv.WriteCert(dir).c_str(), 1);
  auto by_cert_file = srv.Fetch("localhost");
  ::unsetenv("SSL_CERT_FILE");
  ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", srv.WriteCert(dir).c_str(), 1);
  auto trusted = srv.Fetch("localhost");
  auto wrong_name = srv.Fetch("127.0.0.1");
  ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", common_name_only.WriteCert(dir).c_str(), 1);
  auto by_common_name = common_name_only.Fetch("localhost");
  ::unsetenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH");
  ASSERT_TRUE(trusted.ok()) << TextOf(trusted.error());
  EXPECT_EQ(trusted->body, "ok");
  ASSERT_FALSE(wrong_name.ok());
  EXPECT_THAT(TextOf(wrong_name.error()), HasSubstr("certificate"));
  ASSERT_FALSE(by_cert_file.ok());
  EXPECT_THAT(TextOf(by_cert_file.error()), HasSubstr("self-signed certificate"));
  ASSERT_FALSE(by_common_name.ok());
  EXPECT_THAT(TextOf(by_common_name.error()),
              HasSubstr("cannot verify the server's TLS certificate: hostname mismatch"));
}

// A TLS exchange writes its session's secrets nowhere, not even where
// SSLKEYLOGFILE asks: in a process of its own, whose first exchange sees the
// variable. It prints what became of the file and ends 0.
void FetchWithAKeyLogFileAsked() {
  TlsServer srv;
  const std::string dir = oru::testing::MakeTempDir();
  ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", srv.WriteCert(dir).c_str(), 1);
  ::setenv("SSLKEYLOGFILE", (dir + "/keys").c_str(), 1);
  auto r = srv.Fetch("localhost");
  std::fprintf(stderr, "body: %s\nkey log: %s\n", r.ok() ? r->body.c_str() : TextOf(r.error()).c_str(),
               ::access((dir + "/keys").c_str(), F_OK) == 0 ? "written" : "none");
  std::_Exit(0);
}

TEST(HttpClientTest, WritesNoTLSSecretsWhereTheEnvironmentAsks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FetchWithAKeyLogFileAsked(), ::testing::ExitedWithCode(0), ::testing::Eq("body: ok\nkey log: none\n"));
}

// Every way an exchange fails that a peer can bring about reads in the
// tool's own words, with the address where the connection is named: a peer
// that closes or resets mid-head or mid-body, malformed chunks, a body its
// coding does not describe, a refused dial, a TLS handshake with a peer
// that speaks none or says nothing, a TLS connection cut under the body.
TEST(HttpClientTest, FailuresReadInTheToolsOwnWords) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  auto chunk = [](const std::string& data) { return fmt::format("{:x}\r\n{}\r\n", data.size(), data); };
  // "decoded by gzip", gzip-compressed.
  const std::string gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x49\x4d\xce\x4f\x49\x4d\x51\x48\xaa\x54\x48"
                            "\xaf\xca\x2c\x00\x00\x95\xb2\x42\x3b\x0f\x00\x00\x00",
                            35);
  TestingHttpServer srv({
      {"/mid-head", {.raw = ok + "Content-Le"}},
      {"/reset-mid-head", {.raw = ok + "Content-Le", .reset = true}},
      {"/mid-body", {.raw = ok + "Content-Length: 10\r\n\r\nabc"}},
      {"/mid-chunks", {.raw = ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk("abc") + "64\r\nab"}},
      {"/bad-chunk", {.raw = ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk("abc") + "ZZ\r\n"}},
      {"/not-gzip",
       {.raw = ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunk("plain text, no gzip") + "0\r\n\r\n"}},
      {"/gzip-then-more",
       {.raw = ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunk(gzipped + "trailing") + "0\r\n\r\n"}},
      {"/many-codings",
       {.raw = ok + "Transfer-Encoding: gzip, gzip, gzip, gzip, gzip, gzip, chunked\r\n\r\n" + chunk("x") +
               "0\r\n\r\n"}},
  });
  ASSERT_TRUE(srv.listening());
  oru::testing::StreamingPeer plain([](int fd) {
    char hello[512];
    if (oru::testing::StreamingPeer::Recv(fd, hello, sizeof hello) > 0) {
      oru::testing::StreamingPeer::WriteAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    }
  });
  // A peer that takes the ClientHello and says nothing until the client goes.
  oru::testing::StreamingPeer mute([](int fd) {
    char hello[512];
    while (oru::testing::StreamingPeer::Recv(fd, hello, sizeof hello) > 0) {
    }
  });
  const int closed_port = oru::testing::FreePort();
  ASSERT_NE(closed_port, 0);
  const std::string peer = "127.0.0.1:" + std::to_string(srv.port());
  struct Case {
    std::string url;
    std::string error;
    std::chrono::milliseconds connect_timeout{10000};
  };
  const Case cases[] = {
      {srv.URL() + "/mid-head", "the connection closed before the response headers ended"},
      {srv.URL() + "/reset-mid-head", "cannot read from " + peer + ": connection reset by peer"},
      {srv.URL() + "/mid-body", "the connection closed after 3 of the 10 bytes of the response body"},
      {srv.URL() + "/mid-chunks", "the connection closed before the last chunk of the response body"},
      {srv.URL() + "/bad-chunk", "the chunks of the response body are malformed"},
      {srv.URL() + "/not-gzip", "the response body cannot be decoded from its coding \"gzip\""},
      {srv.URL() + "/gzip-then-more", "the response body cannot be decoded from its coding \"gzip\""},
      {srv.URL() + "/many-codings", "the response names more codings than the 5 that are decoded"},
      {fmt::format("http://127.0.0.1:{}/", closed_port),
       fmt::format("cannot connect to 127.0.0.1:{}: connection refused", closed_port)},
      // A ClientHello answered by a plain HTTP server.
      {"https://127.0.0.1:" + std::to_string(plain.port()) + "/", "TLS handshake failed"},
      // The connection's bound runs out after the dial went through.
      {"https://127.0.0.1:" + std::to_string(mute.port()) + "/", "timed out during the TLS handshake",
       std::chrono::milliseconds(300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = HttpGet(pkg::context::Context::Background(), c.url,
                     {.connect_timeout = c.connect_timeout, .request_timeout = oru::testing::kHangGuard});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(TextOf(r.error()), "GET " + c.url + ": " + c.error);
  }

  TlsServer tls;
  std::string dir = oru::testing::MakeTempDir();
  ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", tls.WriteCert(dir).c_str(), 1);
  auto cut = tls.Fetch("localhost", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", true);
  ::unsetenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH");
  ASSERT_FALSE(cut.ok());
  // Cut without closing the TLS session: read as the connection's end, as
  // the tool's own TLS connections read it.
  EXPECT_EQ(TextOf(cut.error()),
            fmt::format("GET https://localhost:{}/: the connection closed after 2 of the 10 bytes of the response body",
                        tls.port()));
}

}  // namespace
}  // namespace pkg::netconn
