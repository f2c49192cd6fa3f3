// What a run writes piece by piece, end to end: a function's reply read as
// its pieces arrive reaches the trace log with the run's token, or a run of
// a private key's characters, hidden where a piece boundary cuts it (the
// scan of every run fails the test where the token shows), and an error
// after a reply broken off mid-line begins on a line of its own on a
// terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/byte_spellings.h"
#include "tests/support/cli_cases.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_oru.h"
#include "tests/support/streaming_peer.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace fn = ::zarvok::cloud::serverless::functions::v1;

// The request's head as a function reads it; empty when the client went
// away first.
std::string ReadRequestHead(int fd) {
  std::string head;
  char chunk[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = StreamingPeer::Recv(fd, chunk, sizeof chunk);
    if (n <= 0) return "";
    head.append(chunk, static_cast<size_t>(n));
  }
  return head;
}

// The bearer token of a request's head.
std::string BearerOf(const std::string& head) {
  const std::string lead = "\r\nAuthorization: Bearer ";
  const size_t at = head.find(lead);
  if (at == std::string::npos) return "";
  const size_t begin = at + lead.size();
  return head.substr(begin, head.find("\r\n", begin) - begin);
}

class StreamSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    serverless_ = tests::testcloud::ServerlessHandlers::Install(*cloud_);
  }

  void AddFunction(const std::string& id, const std::string& url) {
    auto f = std::make_unique<fn::Function>();
    f->set_id(id);
    f->set_name("function-" + id);
    f->set_folder_id("folder-1");
    f->set_status(fn::Function::ACTIVE);
    f->set_http_invoke_url(url);
    cloud_->Put("zarvok.cloud.serverless.functions.v1.FunctionService", std::move(f));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::ServerlessHandlers> serverless_;
};

// A function that echoes the request's token in its reply, the token cut
// between two pieces of the body: standard output gets it as received, the
// trace log's copy hidden whole.
TEST_F(StreamSecretsTest, ATokenCutBetweenTwoPiecesOfAReplyIsHiddenInTheTraceLog) {
  StreamingPeer echo([](int fd) {
    const std::string token = BearerOf(ReadRequestHead(fd));
    const std::string body = "echo tok=" + token + " rest";
    const size_t cut = 9 + std::min<size_t>(12, token.size());
    if (!StreamingPeer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                         "\r\nConnection: close\r\n\r\n" + body.substr(0, cut))) {
      return;
    }
    // The first piece is read on its own before the rest arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StreamingPeer::WriteAll(fd, body.substr(cut));
  });
  AddFunction("fn1", echo.URL() + "/echo");
  const std::string home = MakeTempDir();
  const std::string token = cloud_->ClientEnvironment().at("ORU_IAM_TOKEN");
  auto r = RunCase(*cloud_, {.args = {"serverless", "function", "invoke", "fn1"}, .home = home});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "echo tok=" + token + " rest\n");
  const std::string logs = home + "/.config/zarvok-cloud/logs";
  ASSERT_TRUE(std::filesystem::is_directory(logs));
  const auto names = DirEntries(logs);
  ASSERT_EQ(names.size(), 1u);
  const std::string log = ReadWholeFile(logs + "/" + names[0]);
  EXPECT_NE(log.find("out> echo tok=*** hidden *** rest\n"), std::string::npos) << log;
}

// A function's reply that quotes the private key sent to it, a run of its
// bytes cut between two pieces of the body a few characters in: standard
// output gets the reply as received, the trace log's copy the run hidden
// whole, as in a reply of one piece.
TEST_F(StreamSecretsTest, AKeysRunCutBetweenTwoPiecesOfAReplyIsHiddenWholeInTheTraceLog) {
  const StreamedKey key = NewStreamedKey();
  struct Row {
    std::string name;
    std::string run;
    size_t cut;
  };
  std::vector<Row> rows;
  for (const auto& [spelling, run] : key.runs) {
    for (size_t cut : {1, 8, 15, 17}) rows.push_back({spelling + " cut " + std::to_string(cut), run, cut});
  }
  // The row a request is for, by its path: "/echo/<row>".
  StreamingPeer echo([&rows](int fd) {
    const std::string head = ReadRequestHead(fd);
    const size_t at = head.find("/echo/");
    if (at == std::string::npos) return;
    const Row& row = rows[std::stoul(head.substr(at + 6))];
    const std::string body = "key [" + row.run + "] rest";
    const size_t cut = 5 + row.cut;
    if (!StreamingPeer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                         "\r\nConnection: close\r\n\r\n" + body.substr(0, cut))) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StreamingPeer::WriteAll(fd, body.substr(cut));
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string id = "fn-key-" + std::to_string(i);
    AddFunction(id, echo.URL() + "/echo/" + std::to_string(i));
    const std::string home = MakeTempDir();
    auto r = RunCase(*cloud_, {.args = {"serverless", "function", "invoke", id, "--data", key.pem}, .home = home});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "key [" + rows[i].run + "] rest\n");
    const std::string logs = home + "/.config/zarvok-cloud/logs";
    const auto names = DirEntries(logs);
    ASSERT_EQ(names.size(), 1u);
    const std::string log = ReadWholeFile(logs + "/" + names[0]);
    EXPECT_NE(log.find("out> key [*** hidden ***] rest\n"), std::string::npos) << log;
  }
}

// A reply broken off mid-line: on a terminal that both streams share, the
// error begins on a line of its own; on a pipe of its own, standard error
// holds the report alone.
TEST_F(StreamSecretsTest, AnErrorAfterAReplyBrokenOffMidLineBeginsOnItsOwnLine) {
  StreamingPeer broken([](int fd) {
    if (ReadRequestHead(fd).empty()) return;
    StreamingPeer::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart \x1b[31m e\xe2\x80");
  });
  AddFunction("fn2", broken.URL() + "/broken");
  std::vector<std::string> args = {"--endpoint", cloud_->address(), "serverless", "function", "invoke", "fn2"};
  PtyRun run(args, {.env = cloud_->ClientEnvironment()}, true);
  RunResult shown = run.Wait();
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_NE(shown.out.find("part \\x1b[31m e\\xe2\\x80\r\nERROR: POST " + broken.URL() + "/broken"), std::string::npos)
      << shown.out;
  auto piped = RunCase(*cloud_, {.args = {"serverless", "function", "invoke", "fn2"}, .exit_code = 1});
  EXPECT_EQ(piped.out, "part \x1b[31m e\xe2\x80");
  EXPECT_TRUE(piped.err.starts_with("ERROR: POST ")) << piped.err;
}

}  // namespace
}  // namespace oru::testing
