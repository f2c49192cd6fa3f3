// The serverless function commands end to end against the test cloud, with
// the requests each sends; logs through the shared cloud-log reader.
#include <gtest/gtest.h>
#include <google/protobuf/util/time_util.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include "pkg/netconn/transfer_codings.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/nss_wrapper.h"
#include "tests/support/run_oru.h"
#include "tests/support/streaming_peer.h"
#include "tests/support/test_keys.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/https_files.h"
#include "tests/testcloud/logging_handlers.h"
#include "tests/testcloud/secrets.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"

namespace oru::testing {
namespace {

using google::protobuf::util::TimeUtil;
using tests::testcloud::LoggingHandlers;
using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace lg = ::zarvok::cloud::logging::v1;

constexpr char kFunctions[] = "zarvok.cloud.serverless.functions.v1.FunctionService";

class ServerlessFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    serverless_ = ServerlessHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    logging_ = LoggingHandlers::Install(*cloud_);
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("f1");
    folder->set_cloud_id("c1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    AddFunction("fn1", "function-a", {{"a", "1"}, {"b", "2"}});
    AddFunction("fn2", "function-b", {});
    fn::Version v1;
    v1.set_id("v1");
    v1.set_function_id("fn1");
    serverless_->functions->PutVersion(v1);
    fn::Version v2;
    v2.set_id("v2");
    v2.set_function_id("fn1");
    v2.add_tags("prod");
    serverless_->functions->PutVersion(v2);
    lg::LogEntry e;
    e.mutable_resource()->set_type("serverless.function");
    e.mutable_resource()->set_id("fn1");
    *e.mutable_timestamp() = TimeUtil::SecondsToTimestamp(1700000000);
    e.set_level(lg::LogLevel::INFO);
    e.set_message("started");
    logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), {e});
  }

  void AddFunction(const std::string& id, const std::string& name, std::map<std::string, std::string> labels,
                   const std::string& url = "") {
    auto f = std::make_unique<fn::Function>();
    f->set_http_invoke_url(url);
    f->set_id(id);
    f->set_name(name);
    f->set_folder_id("f1");
    f->set_status(fn::Function::ACTIVE);
    for (const auto& [k, v] : labels) (*f->mutable_labels())[k] = v;
    cloud_->Put(kFunctions, std::move(f));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<ServerlessHandlers> serverless_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
  std::shared_ptr<LoggingHandlers> logging_;
};

std::vector<std::string> Fn(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "function"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Writes `first` into the FIFO at `path` once a reader has it open, then
// `second` once the reader has taken the whole of the first, so that the
// two come to it in two reads, and closes it; gives up when `stop` is asked
// for first. A reader that goes away fails the writes, not the test program.
void WriteInTwo(const std::string& path, const std::string& first, const std::string& second,
                const std::stop_token& stop) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !stop.stop_requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  (void)!::write(fd, first.data(), first.size());
  int unread = 0;
  while (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 && !stop.stop_requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  (void)!::write(fd, second.data(), second.size());
  ::close(fd);
}

const char kTable[] =
    "+-----+------------+-----------+--------+\n"
    "| ID  |    NAME    | FOLDER ID | STATUS |\n"
    "+-----+------------+-----------+--------+\n"
    "| fn1 | function-a | f1        | ACTIVE |\n"
    "| fn2 | function-b | f1        | ACTIVE |\n"
    "+-----+------------+-----------+--------+\n\n";

TEST_F(ServerlessFunctionTest, EverydayVerbs) {
  RunCases(*cloud_, {
      {.name = "two functions print a table, the alias sls fn",
       .args = {"sls", "fn", "get", "fn1", "fn2"},
       .out = kTable,
       .check_calls = false},
      {.name = "one function prints as yaml",
       .args = Fn({"show", "--name", "function-b", "--folder-id", "f1"}),
       .out = "id: fn2\nfolder_id: f1\nname: function-b\nstatus: ACTIVE\n\n",
       .check_calls = false},
      {.name = "list reads one page of --limit",
       .args = Fn({"list", "--folder-id", "f1", "--limit", "5"}),
       .out = kTable,
       .calls = {{"FunctionService/List", R"({"folder_id":"f1","page_size":"5"})"}}},
      {.name = "list takes no argument", .args = Fn({"list", "x"}), .exit_code = 1, .calls = {}},
      {.name = "create",
       .args = Fn({"create", "function-c", "--folder-id", "f1", "--description", "d", "--labels", "k=v", "--async",
                   "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"FunctionService/Create",
                  R"({"folder_id":"f1","name":"function-c","description":"d","labels":{"k":"v"}})"}}},
      {.name = "update with nothing to change",
       .args = Fn({"update", "fn1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update --labels replaces the map; paths sorted",
       .args = Fn({"update", "--id", "fn1", "--labels", "a=1", "--new-name", "function-z", "--description", "",
                   "--format", "json"}),
       .out_contains = "\"name\": \"function-z\"",
       .calls = {{"FunctionService/Update",
                  R"({"function_id":"fn1","update_mask":"description,labels,name",)"
                  R"("name":"function-z","labels":{"a":"1"}})"}}},
      {.name = "add-labels without --labels",
       .args = Fn({"add-labels", "fn1"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
      {.name = "delete two: a line before each",
       .args = Fn({"delete", "fn1", "fn2", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .err_contains = "'fn1' is deleting\n'fn2' is deleting\n",
       .check_calls = false},
  });
}

TEST_F(ServerlessFunctionTest, TagsBindingsAndScaling) {
  RunCases(*cloud_, {
      {.name = "tag-history: one call, no page size",
       .args = Fn({"tag-history", "fn1", "--tag", "prod", "--format", "json"}),
       .out_contains = "\"function_version_id\": \"v2\"",
       .calls = {{"FunctionService/Get", ""},
                 {"FunctionService/ListTagHistory", R"({"function_id":"fn1","tag":"prod"})"}}},
      {.name = "allow-unauthenticated-invoke: one ADD delta for every caller",
       .args = Fn({"allow-unauthenticated-invoke", "--id", "fn1"}),
       .out = "",
       .check_calls = false},
      {.name = "the binding shows in the list",
       .args = Fn({"list-access-bindings", "--id", "fn1"}),
       .out_contains = "| serverless.functions.invoker | system       | allUsers   |",
       .calls = {{"FunctionService/ListAccessBindings", R"({"resource_id":"fn1","page_size":"1000"})"}}},
      {.name = "deny-unauthenticated-invoke: the same delta with REMOVE",
       .args = Fn({"deny-unauthenticated-invoke", "--id", "fn1", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"FunctionService/UpdateAccessBindings",
                  R"({"resource_id":"fn1","access_binding_deltas":[{"action":"REMOVE","access_binding":)"
                  R"({"role_id":"serverless.functions.invoker","subject":{"id":"allUsers","type":"system"}}}]})"}}},
      {.name = "set-scaling-policy with only --tag sends zero limits",
       .args = Fn({"set-scaling-policy", "--id", "fn1", "--tag", "prod", "--format", "json"}),
       .out_contains = "\"tag\": \"prod\"",
       .calls = {{"FunctionService/SetScalingPolicy", R"({"function_id":"fn1","tag":"prod"})"}}},
      {.name = "the policy's table",
       .args = Fn({"list-scaling-policies", "--id", "fn1", "--limit", "3"}),
       .out = "+-------------+------+----------------------+---------------------+-----------------------------+\n"
              "| FUNCTION ID | TAG  | ZONE INSTANCES LIMIT | ZONE REQUESTS LIMIT | PROVISIONED INSTANCES COUNT |\n"
              "+-------------+------+----------------------+---------------------+-----------------------------+\n"
              "| fn1         | prod |                    0 |                   0 |                           0 |\n"
              "+-------------+------+----------------------+---------------------+-----------------------------+\n\n",
       .calls = {{"FunctionService/ListScalingPolicies", R"({"function_id":"fn1","page_size":"3"})"}}},
  });
}

const char kCriteria[] = R"("log_group_id":"default-group-f1","resource_types":["serverless.function"],)"
                         R"("resource_ids":["fn1"],)";

TEST_F(ServerlessFunctionTest, Logs) {
  RunCases(*cloud_, {
      {.name = "a positional SINCE; the filter names the version of $latest",
       .args = Fn({"logs", "fn1", "2023-11-14T22:00:00Z"}),
       .out = "2023-11-14 22:13:20  INFO started\n\n",
       .calls = {{"FunctionService/Get", R"({"function_id":"fn1"})"},
                 {"FunctionService/Get", R"({"function_id":"fn1"})"},
                 {"LogGroupService/List", ""},
                 {"FunctionService/GetVersionByTag", R"({"function_id":"fn1","tag":"$latest"})"},
                 {"LogReadingService/Read",
                  std::string(R"({"criteria":{)") + kCriteria +
                      R"j("since":"2023-11-14T22:00:00Z","filter":"(source=user or source=system) and )j"
                      R"j((version_id=v2)","page_size":"1000","max_response_size":"3670016"}})j"}}},
      {.name = "--tag and --filter: the extra filter in brackets; a positional FILTER loses to the flag",
       .args = Fn({"logs", "fn1", "1h", "ignored", "--tag", "prod", "--filter", "level = ERROR", "--since",
                   "2023-11-14T22:00:00Z", "--format", "json"}),
       .out_contains = "\"message\": \"started\"",
       .calls = {{"FunctionService/Get", ""},
                 {"FunctionService/Get", ""},
                 {"LogGroupService/List", ""},
                 {"FunctionService/GetVersionByTag", R"({"function_id":"fn1","tag":"prod"})"},
                 {"LogReadingService/Read",
                  std::string(R"({"criteria":{)") + kCriteria +
                      R"j("since":"2023-11-14T22:00:00Z","filter":"(source=user or source=system) and )j"
                      R"j((version_id=v2) and (level = ERROR)","page_size":"1000","max_response_size":"3670016"}})j"}}},
      {.name = "a tag no version carries",
       .args = Fn({"logs", "fn1", "--tag", "beta"}),
       .exit_code = 1,
       .err_contains = "with tag beta",
       .check_calls = false},
  });
}

// invoke against a loopback HTTP server: the query, the headers, each body
// source, the replies; plain http elsewhere is refused before any token.
TEST_F(ServerlessFunctionTest, Invoke) {
  using Answer = oru::testing::TestingHttpServer::Answer;
  // A private key in the body, quoted back by a line of it that holds its
  // private numbers.
  const std::string key_pem = PrivateKeyPem(*NewTestKey("RSA"));
  tests::testcloud::AddPrivateKey(key_pem);
  const size_t line_at = key_pem.find('\n', key_pem.size() / 2) + 1;
  const std::string key_line = key_pem.substr(line_at, key_pem.find('\n', line_at) - line_at);
  oru::testing::TestingHttpServer server({
      {"/quoting?integration=raw", Answer{500, "Internal Server Error", "line [" + key_line + "] refused"}},
      {"/fn?integration=raw&x=1", Answer{200, "OK", "ok"}},
      {"/fn?integration=raw&tag=prod&x=1", Answer{200, "OK", "ok-prod"}},
      {"/mail?email=ann%40example.com&integration=raw", Answer{200, "OK", "mailed"}},
      {"/accepted?integration=raw", Answer{202, "Accepted", "queued"}},
      {"/empty?integration=raw", Answer{200, "OK", ""}},
      // Past the 16 MiB that bounds every other answer of the HTTP client.
      {"/large?integration=raw", Answer{200, "OK", std::string(20'000'000, 'r')}},
      {"/large-failure?integration=raw", Answer{500, "Internal Server Error", std::string(20'000'000, 'e')}},
      // Cut at its 16 MiB inside the run's token, which it repeats.
      {"/cut-failure?integration=raw",
       Answer{500, "Internal Server Error", std::string((16 << 20) - 8, 'e') + "test-iam-token"}},
      // Failed and successful replies whose bodies break off.
      {"/short-failure?integration=raw",
       Answer{.raw = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'u')}},
      {"/chunked-failure?integration=raw",
       Answer{.raw = "HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n64\r\n" +
                     std::string(40, 'g')}},
      {"/short-success?integration=raw",
       Answer{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 's')}},
  });
  ASSERT_TRUE(server.listening());
  AddFunction("fn3", "function-c", {}, server.URL() + "/fn?x=1");
  AddFunction("fn4", "function-d", {}, server.URL() + "/accepted");
  AddFunction("fn5", "function-e", {}, server.URL() + "/empty");
  AddFunction("fn6", "function-f", {}, "http://10.1.2.3/fn");
  AddFunction("fn7", "function-g", {}, server.URL() + "/large");
  AddFunction("fn8", "function-h", {}, server.URL() + "/large-failure");
  AddFunction("fn9", "function-i", {}, server.URL() + "/short-failure");
  AddFunction("fn10", "function-j", {}, server.URL() + "/chunked-failure");
  AddFunction("fn11", "function-k", {}, server.URL() + "/short-success");
  AddFunction("fn12", "function-l", {}, "http://user:Pw-Secret-99@" + server.URL().substr(7) + "/fn");
  AddFunction("fn13", "function-m", {}, server.URL() + "/cut-failure");
  // The cloud's address, read as RFC 3986 reads it: its authority ends at
  // the first "/", "?" or "#", and an "@" after that is no user's.
  AddFunction("fn14", "function-n", {}, "https://alice:Pa55w0rd@" + server.URL().substr(7) + "/p@x/");
  AddFunction("fn15", "function-o", {}, server.URL() + "/mail?email=ann@example.com");
  AddFunction("fn16", "function-p", {}, server.URL() + "/quoting");
  const std::string dir = MakeTempDir();
  const std::string file = dir + "/body.json";
  std::ofstream(file) << "{\"from\": \"file\"}";
  // A data file is read as it is, whatever its kind or size: a FIFO fed by
  // a writer that waits for the reader however long the cases before it
  // take, and stops when the test ends however it ends; and a sparse file
  // past 100 MiB.
  const std::string fifo = dir + "/body.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::jthread writer([&fifo](std::stop_token stop) {
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !stop.stop_requested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    (void)!::write(fd, "from a fifo", 11);
    ::close(fd);
  });
  // The key in a file, and through FIFOs written in two parts, the first
  // ending inside the key's first line: each read once the reader has taken
  // the first.
  const std::string key_file = dir + "/key.pem";
  std::ofstream(key_file) << key_pem;
  const size_t cut = key_pem.find("PRIV") + 2;
  const std::string key_fifo = dir + "/key.fifo";
  const std::string stdin_fifo = dir + "/stdin.fifo";
  std::vector<std::jthread> halves;
  for (const std::string& path : {key_fifo, stdin_fifo}) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    halves.emplace_back([path, key_pem, cut](std::stop_token stop) {
      WriteInTwo(path, key_pem.substr(0, cut), key_pem.substr(cut), stop);
    });
  }
  const std::string big = dir + "/big.bin";
  const size_t big_size = (size_t{100} << 20) + 1;
  std::ofstream(big).close();
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(big_size)), 0);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_text;
    int exit_code = 0;
    std::string out;
    std::string err;
    std::string request_line;  // "" when nothing may reach the server
    std::string body;
    // The header that says where the body ends: a length (the server reads
    // that many bytes) or chunks.
    std::string framing = "Content-Length: 0";
    // Texts standard error holds in this order (the reply's debug line
    // before what comes after its body).
    std::vector<std::string> err_in_order;
    // Standard input opened on this file, in place of a pipe of stdin_text.
    std::string stdin_file;
  };
  const std::string invoked = "POST /fn?integration=raw&x=1 HTTP/1.1";
  const std::string chunked = "Transfer-Encoding: chunked";
  std::vector<Case> cases = {
      {.name = "--data verbatim, with its length; the URL's own query kept, integration=raw added, sorted",
       .args = {"fn3", "-d", "abc"},
       .out = "ok\n",
       .request_line = invoked,
       .body = "abc",
       .framing = "Content-Length: 3"},
      {.name = "--data empty: length 0", .args = {"fn3", "-d", ""}, .out = "ok\n", .request_line = invoked},
      {.name = "--data-file, a regular file streamed in chunks, and a tag",
       .args = {"fn3", "--data-file", file, "--tag", "prod"},
       .out = "ok-prod\n",
       .request_line = "POST /fn?integration=raw&tag=prod&x=1 HTTP/1.1",
       .body = "{\"from\": \"file\"}",
       .framing = chunked},
      {.name = "--data @path",
       .args = {"fn3", "--data", "@" + file},
       .out = "ok\n",
       .request_line = invoked,
       .body = "{\"from\": \"file\"}",
       .framing = chunked},
      {.name = "--data @- reads standard input, in chunks",
       .args = {"fn3", "--data", "@-"},
       .stdin_text = "from stdin\n",
       .out = "ok\n",
       .request_line = invoked,
       .body = "from stdin\n",
       .framing = chunked},
      {.name = "--data-stdin, in chunks",
       .args = {"fn3", "--data-stdin"},
       .stdin_text = "piped",
       .out = "ok\n",
       .request_line = invoked,
       .body = "piped",
       .framing = chunked},
      {.name = "no data: an empty body", .args = {"fn3"}, .out = "ok\n", .request_line = invoked},
      {.name = "--data-stdin=false still counts as a second data flag",
       .args = {"fn3", "-d", "x", "--data-stdin=false"},
       .exit_code = 1,
       .err = "only one of the following flags should be set: '--data', '--data-file' or '--data-stdin'"},
      {.name = "a 202 reply is an error",
       .args = {"fn4"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 202 Accepted, queued",
       .request_line = "POST /accepted?integration=raw HTTP/1.1"},
      {.name = "an empty 200 reply prints one empty line",
       .args = {"fn5"},
       .out = "\n",
       .request_line = "POST /empty?integration=raw HTTP/1.1"},
      {.name = "a 200 reply of any size is printed whole",
       .args = {"fn7"},
       .out = std::string(20'000'000, 'r') + "\n",
       .request_line = "POST /large?integration=raw HTTP/1.1"},
      {.name = "a longer failed reply: its status and the start of its body, cut",
       .args = {"fn8"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, " + std::string(16777216, 'e') +
              " (the body is cut at 16777216 bytes)\n",
       .request_line = "POST /large-failure?integration=raw HTTP/1.1"},
      {.name = "a failed reply cut inside the run's token: the token's head hidden",
       .args = {"fn13"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, " + std::string((16 << 20) - 8, 'e') +
              "*** hidden *** (the body is cut at 16777216 bytes)\n",
       .request_line = "POST /cut-failure?integration=raw HTTP/1.1"},
      {.name = "a failed reply whose body breaks off short of its length: its status, what arrived, the break",
       .args = {"fn9"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 503 Service Unavailable, " + std::string(100, 'u') +
              " (the body broke off after 100 of 1000 bytes)\n",
       .request_line = "POST /short-failure?integration=raw HTTP/1.1"},
      {.name = "a failed reply whose chunks break off inside one",
       .args = {"fn10"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 502 Bad Gateway, first" + std::string(40, 'g') +
              " (the body broke off after 45 bytes)\n",
       .request_line = "POST /chunked-failure?integration=raw HTTP/1.1"},
      {.name = "a successful reply that breaks off: what arrived is printed, then the break",
       .args = {"fn11"},
       .exit_code = 1,
       .out = std::string(100, 's'),
       .err = "POST " + server.URL() +
              "/short-success?integration=raw: the connection closed after 100 of the 1000 bytes of the response body",
       .request_line = "POST /short-success?integration=raw HTTP/1.1"},
      {.name = "--debug: the head of a successful reply that breaks off is logged, then the break",
       .args = {"fn11", "--debug"},
       .exit_code = 1,
       .out = std::string(100, 's'),
       .request_line = "POST /short-success?integration=raw HTTP/1.1",
       .err_in_order = {"Response Function/HTTP/Invoke", "200 OK", "Content-Length: 1000",
                        "ERROR: POST " + server.URL() + "/short-success?integration=raw: the connection closed"}},
      {.name = "two data flags, before any lookup",
       .args = {"fn3", "-d", "x", "--data-stdin"},
       .exit_code = 1,
       .err = "only one of the following flags should be set: '--data', '--data-file' or '--data-stdin'"},
      {.name = "@ alone opens the empty file name",
       .args = {"fn3", "--data", "@"},
       .exit_code = 1,
       .err = "no such file or directory"},
      {.name = "plain http off loopback: refused, nothing sent",
       .args = {"fn6", "-d", "x"},
       .exit_code = 1,
       .err = "must use https"},
      {.name = "an address with a user and password: refused, named without them, nothing sent",
       .args = {"fn12"},
       .exit_code = 1,
       .err = "ERROR: the address \"" + server.URL() +
              "/fn?integration=raw\" holds a user name, which is not supported\n"},
      {.name = "a password before the host and an \"@\" in the path: refused, named without the password",
       .args = {"fn14"},
       .exit_code = 1,
       .err = "ERROR: the address \"https://" + server.URL().substr(7) +
              "/p@x/?integration=raw\" holds a user name, which is not supported\n"},
      {.name = "an \"@\" in the query is the query's",
       .args = {"fn15", "-d", "x"},
       .out = "mailed\n",
       .request_line = "POST /mail?email=ann%40example.com&integration=raw HTTP/1.1",
       .body = "x",
       .framing = "Content-Length: 1"},
      {.name = "--data-file of a FIFO, in chunks",
       .args = {"fn3", "--data-file", fifo},
       .out = "ok\n",
       .request_line = invoked,
       .body = "from a fifo",
       .framing = chunked},
      {.name = "--data-file /dev/stdin, a pipe, in chunks",
       .args = {"fn3", "--data-file", "/dev/stdin"},
       .stdin_text = "through a pipe",
       .out = "ok\n",
       .request_line = invoked,
       .body = "through a pipe",
       .framing = chunked},
      {.name = "--data-file of more than 100 MiB, streamed whole",
       .args = {"fn3", "--data-file", big},
       .out = "ok\n",
       .request_line = invoked,
       .body = std::string(big_size, '\0'),
       .framing = chunked},
  };
  // A private key in the body is a secret of the run as it is read, however
  // the body comes and wherever its reads cut it: the reply that quotes it
  // shows it hidden.
  const std::string quoted =
      "ERROR: non-OK response from function: 500 Internal Server Error, line [*** hidden ***] refused\n";
  for (const auto& [what, args, stdin_text, stdin_file] :
       std::vector<std::tuple<std::string, std::vector<std::string>, std::string, std::string>>{
           {"--data-file", {"fn16", "--data-file", key_file}, "", ""},
           {"--data @path", {"fn16", "--data", "@" + key_file}, "", ""},
           {"--data @-", {"fn16", "--data", "@-"}, key_pem, ""},
           {"--data-stdin", {"fn16", "--data-stdin"}, key_pem, ""},
           {"--data-file of a FIFO written in two parts", {"fn16", "--data-file", key_fifo}, "", ""},
           {"--data-stdin from a FIFO written in two parts", {"fn16", "--data-stdin"}, "", stdin_fifo},
       }) {
    cases.push_back({.name = "a private key sent by " + what + ", quoted by the failed reply",
                     .args = args,
                     .stdin_text = stdin_text,
                     .exit_code = 1,
                     .err = quoted,
                     .request_line = "POST /quoting?integration=raw HTTP/1.1",
                     .body = key_pem,
                     .framing = chunked,
                     .stdin_file = stdin_file});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = server.Requests().size();
    std::vector<std::string> args = Fn({"invoke"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunCase(*cloud_, {.args = args, .stdin_text = c.stdin_text, .stdin_file = c.stdin_file});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(0, 1000);
    // No message names an invoke address's password. (The trace log holds it
    // in the cloud's reply that gives the address, logged before it is read.)
    EXPECT_EQ(r.err.find("w0rd"), std::string::npos) << r.err.substr(0, 1000);
    EXPECT_EQ(r.out, c.out);
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 1000);
      // The error is all that standard error holds, however long the reply.
      EXPECT_LT(r.err.size(), c.err.size() + 1024);
    }
    for (size_t at = 0; const auto& text : c.err_in_order) {
      if ((at = r.err.find(text, at)) == std::string::npos) {
        ADD_FAILURE() << "no \"" << text << "\" in order in\n" << r.err.substr(0, 4000);
        break;
      }
    }
    const auto requests = server.Requests();
    if (c.request_line.empty()) {
      EXPECT_EQ(requests.size(), before);
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), c.request_line);
    EXPECT_EQ(server.Bodies().back(), c.body);
    const std::string head = server.Heads().back();
    EXPECT_NE(head.find("\r\n" + c.framing + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find(c.framing == chunked ? "Content-Length" : "Transfer-Encoding"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAuthorization: Bearer test-iam-token\r\n"), std::string::npos) << head;
    for (const char* h : {"X-Client-Trace-Id", "X-Client-Request-Id", "X-Trace-Id", "X-Request-Id"}) {
      EXPECT_NE(head.find(std::string("\r\n") + h + ": "), std::string::npos) << h;
    }
  }
}

// The gzip stream of `text`.
std::string Gzipped(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Letters that do not repeat as a pattern would, so that their stream is
// long.
std::string Scrambled(size_t size) {
  std::string text(size, 'a');
  uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

// The reply is read as web servers send it: interim answers passed over, a
// reply that streams while the body is sent read as it comes, an answer
// given before the body is read kept, a whole answer ending the exchange
// however much of the body is left, trailers taken for trailers, transfer
// codings decoded or refused by name and a coded stream that does not end
// taken for a body that broke off, head lines ended by a bare line feed
// read, a 101 taken for the final answer and two lengths refused.
TEST_F(ServerlessFunctionTest, InvokeReadsTheReplyAsWebServersSendIt) {
  using Answer = oru::testing::TestingHttpServer::Answer;
  using Peer = oru::testing::StreamingPeer;
  const std::string scrambled = Scrambled(120000);
  const std::string packed = Gzipped(scrambled);
  // Half the stream, in whole chunks: what it decodes to, and its length.
  const std::string half = packed.substr(0, packed.size() / 2);
  std::string half_decoded;
  {
    pkg::netconn::TransferDecoding decoding("gzip");
    ASSERT_EQ(decoding.Write(half,
                             [&](std::string_view d) {
                               half_decoded.append(d);
                               return fendral::errors::Error();
                             }),
              nullptr);
  }
  ASSERT_GT(half_decoded.size(), 0u);
  ASSERT_LT(half_decoded.size(), scrambled.size());
  // "decoded by gzip", gzip-compressed.
  const std::string gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x49\x4d\xce\x4f\x49\x4d\x51\x48\xaa\x54\x48"
                            "\xaf\xca\x2c\x00\x00\x95\xb2\x42\x3b\x0f\x00\x00\x00",
                            35);
  auto chunk = [](const std::string& data) { return fmt::format("{:x}\r\n{}\r\n", data.size(), data); };
  oru::testing::TestingHttpServer server({
      {"/hints?integration=raw",
       Answer{.raw = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
                     "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhinted!"}},
      {"/interim?integration=raw",
       Answer{.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
                     "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nran!"}},
      {"/gzip?integration=raw",
       Answer{.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk(gzipped) + "0\r\n\r\n"}},
      {"/unknown-coding?integration=raw",
       Answer{.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: x-squash, chunked\r\n\r\n" + chunk("abc") + "0\r\n\r\n"}},
      {"/bare-lf?integration=raw", Answer{.raw = "HTTP/1.1 200 OK\nContent-Length: 4\nX-Note: lf\n\nbare"}},
      {"/trailer?integration=raw", Answer{.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                 chunk("hello") + "0\r\nX-Sum: abc\r\n\r\n"}},
      {"/trailer-failure?integration=raw",
       Answer{.raw = "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk("boom") +
                     "0\r\nX-Sum: 200 OK\r\n\r\n"}},
      {"/gzip-cut?integration=raw",
       Answer{.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk(half) + "0\r\n\r\n"}},
      {"/gzip-cut-failure?integration=raw",
       Answer{.raw = "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk(half) +
                     "0\r\n\r\n"}},
      {"/switching?integration=raw",
       Answer{.raw = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x-proto\r\nConnection: Upgrade\r\n\r\nswitched"}},
      {"/two-lengths?integration=raw",
       Answer{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"}},
  });
  ASSERT_TRUE(server.listening());
  // Echoes the chunked body as the chunked reply while it reads it, each
  // piece written before the next is read: a client that sends the whole
  // body before it reads the reply fills both sides' buffers and waits for
  // ever.
  Peer echo([](int fd) {
    std::string piece;
    if (!Peer::ReadHead(fd, &piece) ||
        !Peer::WriteAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) {
      return;
    }
    // The body is all "e", so its end is the only "0\r\n\r\n" after a line end.
    std::string tail;
    char buf[65536];
    for (;;) {
      if (!Peer::WriteAll(fd, piece)) return;
      tail = (tail + piece).substr(std::max<size_t>(tail.size() + piece.size(), 7) - 7);
      if (tail.ends_with("\r\n0\r\n\r\n")) return;
      const ssize_t n = Peer::Recv(fd, buf, sizeof buf);
      if (n <= 0) return;
      piece.assign(buf, static_cast<size_t>(n));
    }
  });
  // Refuses the body once it has its head, reads none of it and closes.
  Peer refuse([](int fd) {
    if (!Peer::ReadHead(fd)) return;
    Peer::WriteAll(fd, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 13\r\nConnection: close\r\n\r\nbody too long");
  });
  // Answers whole once it has the head, then holds the connection without
  // reading the rest of the body until the run is over.
  std::atomic<bool> over = false;
  auto early = [&over](std::string answer) {
    return [&over, answer](int fd) {
      if (!Peer::ReadHead(fd) || !Peer::WriteAll(fd, answer)) return;
      const auto until = std::chrono::steady_clock::now() + oru::testing::kHangGuard;
      while (!over && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
  };
  Peer early_sized(early("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nearly-200"));
  Peer early_chunked(early("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk("early-200") + "0\r\n\r\n"));
  // Answers 500 once it has read the head, the body unread, and closes.
  tests::testcloud::HttpsFiles secure({{"/fail?integration=raw", {500, "Internal Server Error", "boom"}}});
  const std::map<std::string, std::string> roots = {
      {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", secure.RootsWith(cloud_->ca_file())}};
  AddFunction("fn27", "function-a1", {}, server.URL() + "/trailer");
  AddFunction("fn28", "function-a2", {}, server.URL() + "/trailer-failure");
  AddFunction("fn29", "function-a3", {}, early_sized.URL() + "/early");
  AddFunction("fn30", "function-a4", {}, early_chunked.URL() + "/early");
  AddFunction("fn31", "function-a5", {}, server.URL() + "/gzip-cut");
  AddFunction("fn32", "function-a6", {}, server.URL() + "/gzip-cut-failure");
  AddFunction("fn33", "function-a7", {}, server.URL() + "/switching");
  AddFunction("fn34", "function-a8", {}, server.URL() + "/two-lengths");
  AddFunction("fn35", "function-a9", {}, "https://" + secure.address() + "/fail");
  AddFunction("fn20", "function-t", {}, server.URL() + "/hints");
  AddFunction("fn21", "function-u", {}, server.URL() + "/gzip");
  AddFunction("fn26", "function-z", {}, server.URL() + "/interim");
  AddFunction("fn22", "function-v", {}, server.URL() + "/unknown-coding");
  AddFunction("fn23", "function-w", {}, server.URL() + "/bare-lf");
  AddFunction("fn24", "function-x", {}, echo.URL() + "/echo");
  AddFunction("fn25", "function-y", {}, refuse.URL() + "/refuse");
  const std::string dir = MakeTempDir();
  const std::string echoed = dir + "/echoed";
  std::ofstream(echoed) << std::string(16 << 20, 'e');
  const std::string refused = dir + "/refused";
  std::ofstream(refused) << std::string(8 << 20, 'r');
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exit_code = 0;
    std::string out;
    std::string err;
    std::map<std::string, std::string> env;
  };
  const std::string gzip_cut = "the response body ends inside its coding \"gzip\"";
  const std::vector<Case> cases = {
      {.name = "103 Early Hints, then 200: the 200's body", .args = {"fn20"}, .out = "hinted!\n"},
      {.name = "a 200's chunks with a trailer: the body", .args = {"fn27"}, .out = "hello\n"},
      {.name = "a 500's chunks with a trailer that reads like a status line: the 500 and its body",
       .args = {"fn28"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, boom\n"},
      {.name = "a whole 200 before the 16 MiB body is read, the connection held: the answer, the rest unsent",
       .args = {"fn29", "--data-file", echoed},
       .out = "early-200\n"},
      {.name = "a whole chunked 200 before the body is read, the connection held: the answer",
       .args = {"fn30", "--data-file", echoed},
       .out = "early-200\n"},
      {.name = "a 200 whose gzip stream stops in its last chunk: what it decodes to, then the break",
       .args = {"fn31"},
       .exit_code = 1,
       .out = half_decoded,
       .err = "/gzip-cut?integration=raw: " + gzip_cut},
      {.name = "a 500 whose gzip stream stops in its last chunk: quoted as broken off",
       .args = {"fn32"},
       .exit_code = 1,
       .err = fmt::format("non-OK response from function: 500 Internal Server Error, {} (the body broke off after {} "
                          "bytes: {})",
                          half_decoded, half_decoded.size(), gzip_cut)},
      {.name = "101 Switching Protocols, never asked for: the final answer",
       .args = {"fn33"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 101 Switching Protocols, switched\n"},
      {.name = "a 200 with two lengths: refused",
       .args = {"fn34"},
       .exit_code = 1,
       .err = "/two-lengths?integration=raw: the response gives two different lengths, 3 and 4 bytes"},
      {.name = "100 Continue and 102 Processing, then 200", .args = {"fn26", "-d", "x"}, .out = "ran!\n"},
      {.name = "gzip, chunked: decoded", .args = {"fn21", "-d", "x"}, .out = "decoded by gzip\n"},
      {.name = "a transfer coding the client cannot decode: refused by name",
       .args = {"fn22"},
       .exit_code = 1,
       .err = "the response's coding \"x-squash\" cannot be decoded (gzip and deflate can)"},
      {.name = "head lines ended by a bare line feed", .args = {"fn23"}, .out = "bare\n"},
      {.name = "a 16 MiB body echoed as it is read: returned whole",
       .args = {"fn24", "--data-file", echoed},
       .out = std::string(16 << 20, 'e') + "\n"},
      {.name = "413 before an 8 MiB body is read, then closed: the status and its body",
       .args = {"fn25", "--data-file", refused},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 413 Payload Too Large, body too long\n"},
      // The text goes with the head: the server has read it when it closes.
      {.name = "https: 500 once the head is read, then closed",
       .args = {"fn35", "-d", "hi"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, boom\n",
       .env = roots},
      {.name = "https: 500 once the head is read, then closed, again",
       .args = {"fn35", "-d", "hi"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, boom\n",
       .env = roots},
      {.name = "https: 500 once the head is read, then closed, a third time",
       .args = {"fn35", "-d", "hi"},
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 500 Internal Server Error, boom\n",
       .env = roots},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Fn({"invoke"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunCase(*cloud_, {.args = args, .env = c.env});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(0, 1000);
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes: " << r.out.substr(0, 100);
    if (!c.err.empty()) EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err.substr(0, 1000);
  }
  over = true;
}

// An https proxy: TLS from the client's first byte, the CONNECT read inside
// it, then the tunnel's bytes copied both ways to `target` ("127.0.0.1:P").
class TlsProxy {
 public:
  explicit TlsProxy(std::string target)
      : certs_(tests::testcloud::MakeTestCertificates()),
        target_(std::move(target)),
        peer_([this](int fd) { Serve(fd); }) {}
  ~TlsProxy() { SSL_CTX_free(ctx_); }
  int port() const { return peer_.port(); }
  const std::string& ca_pem() const { return certs_.ca_pem; }
  // The head of each CONNECT, as read over TLS.
  std::vector<std::string> Heads() {
    std::lock_guard lock(mu_);
    return heads_;
  }

 private:
  void Serve(int fd) {
    SSL* ssl = SSL_new(Context());
    SSL_set_fd(ssl, fd);
    std::string head;
    char buf[16384];
    if (SSL_accept(ssl) == 1) {
      while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
    }
    int target = -1;
    if (head.find("\r\n\r\n") != std::string::npos) {
      {
        std::lock_guard lock(mu_);
        heads_.push_back(head);
      }
      target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(std::stoi(target_.substr(target_.rfind(':') + 1))));
      const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      if (::connect(target, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          SSL_write(ssl, ok.data(), static_cast<int>(ok.size())) > 0) {
        Relay(ssl, fd, target);
      }
    }
    if (target >= 0) ::close(target);
    SSL_free(ssl);
  }
  static void Relay(SSL* ssl, int fd, int target) {
    char buf[16384];
    const auto until = std::chrono::steady_clock::now() + oru::testing::kHangGuard;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p[2] = {{.fd = fd, .events = POLLIN, .revents = 0}, {.fd = target, .events = POLLIN, .revents = 0}};
      if (SSL_pending(ssl) == 0 && ::poll(p, 2, 100) <= 0) continue;
      if (SSL_pending(ssl) > 0 || (p[0].revents & (POLLIN | POLLHUP)) != 0) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0 || ::send(target, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
      }
      if ((p[1].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::recv(target, buf, sizeof buf, 0);
        if (n <= 0 || SSL_write(ssl, buf, static_cast<int>(n)) != n) return;
      }
    }
  }
  SSL_CTX* Context() {
    std::lock_guard lock(mu_);
    if (ctx_ == nullptr) ctx_ = tests::testcloud::NewServerContext(certs_.server_cert_pem, certs_.server_key_pem);
    return ctx_;
  }

  tests::testcloud::TestCertificates certs_;
  std::string target_;
  std::mutex mu_;
  SSL_CTX* ctx_ = nullptr;
  std::vector<std::string> heads_;
  oru::testing::StreamingPeer peer_;
};

// A roots file of these certificates.
std::string RootsFile(const std::vector<std::string>& pems) {
  const std::string path = MakeTempDir() + "/roots.pem";
  std::ofstream out(path);
  for (const auto& pem : pems) out << pem << "\n";
  return path;
}

// The token goes only where TLS vouches for the host as every connection of
// the tool checks it: a host among the certificate's alternative names (its
// subject's common name counts for nothing), written with or without its
// final dot, through the roots of the one roots file; an https proxy is
// spoken to over TLS, its tunnel's request and authorisation included.
TEST_F(ServerlessFunctionTest, InvokeTrustsAServerByItsNamesAndTheToolsRoots) {
  using tests::testcloud::IssueCertificate;
  const auto root = IssueCertificate({.common_name = "root-1", .ca = true});
  const auto named = IssueCertificate({.common_name = "server-1", .alt_names = "DNS:fn.test"}, &root);
  const auto common_name_only = IssueCertificate({.common_name = "localhost"}, &root);
  const tests::testcloud::TestCertificates named_certs{root.cert_pem, named.cert_pem, named.key_pem};
  const tests::testcloud::TestCertificates cn_certs{root.cert_pem, common_name_only.cert_pem, common_name_only.key_pem};
  tests::testcloud::HttpsFiles by_name({{"/fn?integration=raw", {.body = "named"}}}, {.certificates = &named_certs});
  tests::testcloud::HttpsFiles by_cn({{"/fn?integration=raw", {.body = "by cn"}}}, {.certificates = &cn_certs});
  TlsProxy proxy(by_name.address());
  const std::string port = by_name.address().substr(by_name.address().rfind(':') + 1);
  const std::string cn_port = by_cn.address().substr(by_cn.address().rfind(':') + 1);
  AddFunction("fn40", "function-b1", {}, "https://localhost:" + cn_port + "/fn");
  AddFunction("fn41", "function-b2", {}, "https://fn.test.:" + port + "/fn");
  AddFunction("fn42", "function-b3", {}, "https://fn.test:" + port + "/fn");
  AddFunction("fn43", "function-b4", {}, "https://fn.test/fn");

  const std::string roots = RootsFile({cloud_->ca_pem(), root.cert_pem, proxy.ca_pem()});
  const std::string hosts = MakeTempDir() + "/hosts";
  std::ofstream(hosts) << "127.0.0.1 fn.test\n";
  auto names = oru::testing::PasswdHomeEnv(MakeTempDir());
  names["NSS_WRAPPER_HOSTS"] = hosts;
  // The sanitizers' run-time refuses a libc opened with its own symbols first.
  names["NSS_WRAPPER_DISABLE_DEEPBIND"] = "1";
  auto with = [&](std::map<std::string, std::string> env) {
    for (const auto& [k, v] : names) env.emplace(k, v);
    return env;
  };
  struct Case {
    std::string name;
    std::string function;
    std::map<std::string, std::string> env;
    int exit_code = 0;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {.name = "a host named only in the common name: refused before the request",
       .function = "fn40",
       .env = with({{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots}}),
       .exit_code = 1,
       .err = "cannot verify the server's TLS certificate: hostname mismatch"},
      {.name = "a host with its final dot: the name without it",
       .function = "fn41",
       .env = with({{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots}}),
       .out = "named\n"},
      {.name = "SSL_CERT_FILE vouches for nothing the roots file does not",
       .function = "fn42",
       .env = with({{"SSL_CERT_FILE", by_name.ca_file()}}),
       .exit_code = 1,
       .err = "cannot verify the server's TLS certificate: unable to get local issuer certificate"},
      {.name = "an https proxy: the tunnel asked for over TLS",
       .function = "fn43",
       .env = with({{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots},
                    {"HTTPS_PROXY", "https://u:pw@127.0.0.1:" + std::to_string(proxy.port())}}),
       .out = "named\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t served = by_name.Paths().size() + by_cn.Paths().size();
    auto r = RunCase(*cloud_, {.args = Fn({"invoke", c.function}), .env = c.env});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (!c.err.empty()) EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A refused server is never sent the request, nor its token.
    EXPECT_EQ(by_name.Paths().size() + by_cn.Paths().size(), served + (c.exit_code == 0 ? 1 : 0));
  }
  ASSERT_EQ(proxy.Heads().size(), 1u);
  EXPECT_EQ(proxy.Heads()[0].substr(0, proxy.Heads()[0].find("\r\n")), "CONNECT fn.test:443 HTTP/1.1");
  EXPECT_NE(proxy.Heads()[0].find("\r\nProxy-Authorization: Basic dTpwdw==\r\n"), std::string::npos)
      << proxy.Heads()[0];
}

// invoke follows the function's redirects: a 301, 302 or 303 as a GET
// without the body, a 307 or 308 with the body again where it can be sent
// again; the token goes only to the scheme, host and port of the invoke url,
// and a loop ends after ten redirects.
TEST_F(ServerlessFunctionTest, InvokeFollowsRedirects) {
  using Answer = oru::testing::TestingHttpServer::Answer;
  auto redirect = [](int status, const std::string& reason, const std::string& location) {
    return Answer{.raw = fmt::format("HTTP/1.1 {} {}\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                                     status, reason, location)};
  };
  oru::testing::TestingHttpServer other({{"/there", Answer{200, "OK", "elsewhere"}}}, "127.0.0.2");
  ASSERT_TRUE(other.listening());
  oru::testing::TestingHttpServer home({
      {"/moved?integration=raw", redirect(302, "Found", "/target")},
      {"/target", Answer{200, "OK", "arrived"}},
      {"/keep?integration=raw", redirect(307, "Temporary Redirect", "kept")},
      {"/kept", Answer{200, "OK", "kept"}},
      {"/away?integration=raw", redirect(302, "Found", fmt::format("http://127.0.0.2:{}/there", other.port()))},
      {"/loop?integration=raw", redirect(302, "Found", "/loop?integration=raw")},
      {"/plain", Answer{200, "OK", "in the clear"}},
      {"/sign?integration=raw", redirect(302, "Found", "/cb?email=ann@example.com")},
      {"/cb?email=ann@example.com", Answer{200, "OK", "signed"}},
      // A redirect's own body is not read, however long, or however it ends.
      {"/long-redirect?integration=raw",
       Answer{.raw = "HTTP/1.1 302 Found\r\nLocation: /target\r\nContent-Length: " + std::to_string(17 << 20) +
                     "\r\n\r\n" + std::string(17 << 20, 'r')}},
      {"/broken-redirect?integration=raw",
       Answer{.raw = "HTTP/1.1 302 Found\r\nLocation: /target\r\nContent-Length: 100\r\n\r\nab"}},
  });
  ASSERT_TRUE(home.listening());
  tests::testcloud::HttpsFiles secure(
      {{"/secure?integration=raw", {302, "Found", "", {"Location: " + home.URL() + "/plain"}}}});
  AddFunction("fn7", "function-g", {}, home.URL() + "/moved");
  AddFunction("fn8", "function-h", {}, home.URL() + "/keep");
  AddFunction("fn9", "function-i", {}, home.URL() + "/away");
  AddFunction("fn10", "function-j", {}, home.URL() + "/loop");
  AddFunction("fn11", "function-k", {}, "https://" + secure.address() + "/secure");
  AddFunction("fn12", "function-l", {}, home.URL() + "/sign");
  AddFunction("fn13", "function-m", {}, home.URL() + "/long-redirect");
  AddFunction("fn14", "function-n", {}, home.URL() + "/broken-redirect");
  // The https server is trusted as the cloud is, by the one roots file.
  const std::map<std::string, std::string> roots = {
      {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", secure.RootsWith(cloud_->ca_file())}};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_text;
    int exit_code = 0;
    std::string out;
    std::string err;
    // Each server's requests, " *" after one that carried the token; the
    // https server's by path.
    std::vector<std::string> home;
    std::vector<std::string> other;
    std::vector<std::string> secure;
  };
  std::vector<std::string> loop(11, "GET /loop?integration=raw *");
  loop[0] = "POST /loop?integration=raw *";
  const std::vector<Case> cases = {
      {.name = "302 to the same host: a GET with the token",
       .args = {"fn7", "-d", "hello"},
       .out = "arrived\n",
       .home = {"POST /moved?integration=raw *", "GET /target *"}},
      {.name = "307: the text sent again with the token",
       .args = {"fn8", "-d", "hello"},
       .out = "kept\n",
       .home = {"POST /keep?integration=raw *", "POST /kept *"}},
      {.name = "307 with standard input, which is read once: the answer",
       .args = {"fn8", "--data-stdin"},
       .stdin_text = "piped",
       .exit_code = 1,
       .err = "ERROR: non-OK response from function: 307 Temporary Redirect, \n",
       .home = {"POST /keep?integration=raw *"}},
      {.name = "302 to another host: followed without the token",
       .args = {"fn9"},
       .out = "elsewhere\n",
       .home = {"POST /away?integration=raw *"},
       .other = {"GET /there"}},
      {.name = "https to http: followed without the token",
       .args = {"fn11"},
       .out = "in the clear\n",
       .home = {"GET /plain"},
       .secure = {"/secure?integration=raw *"}},
      {.name = "an \"@\" in the Location's query is the query's",
       .args = {"fn12"},
       .out = "signed\n",
       .home = {"POST /sign?integration=raw *", "GET /cb?email=ann@example.com *"}},
      {.name = "302 whose body is longer than any bound: followed, its body unread",
       .args = {"fn13"},
       .out = "arrived\n",
       .home = {"POST /long-redirect?integration=raw *", "GET /target *"}},
      {.name = "302 whose body breaks off: followed",
       .args = {"fn14"},
       .out = "arrived\n",
       .home = {"POST /broken-redirect?integration=raw *", "GET /target *"}},
      {.name = "a loop ends after ten redirects",
       .args = {"fn10"},
       .exit_code = 1,
       .err = "gave up after 10 redirects",
       .home = loop},
  };
  auto seen = [](oru::testing::TestingHttpServer& srv, size_t from) {
    std::vector<std::string> out;
    const auto heads = srv.Heads();
    for (size_t i = from; i < heads.size(); ++i) {
      EXPECT_NE(heads[i].find("\r\nX-Client-Request-Id: "), std::string::npos) << heads[i];
      const bool token = heads[i].find("\r\nAuthorization: Bearer test-iam-token\r\n") != std::string::npos;
      out.push_back(heads[i].substr(0, heads[i].find(" HTTP/1.1")) + (token ? " *" : ""));
    }
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t home_before = home.Heads().size();
    const size_t other_before = other.Heads().size();
    const size_t secure_before = secure.Paths().size();
    std::vector<std::string> args = Fn({"invoke"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunCase(*cloud_, {.args = args, .stdin_text = c.stdin_text, .env = roots});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (!c.err.empty()) EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(seen(home, home_before), c.home);
    EXPECT_EQ(seen(other, other_before), c.other);
    std::vector<std::string> secure_seen;
    const auto paths = secure.Paths();
    const auto tokens = secure.Headers("Authorization");
    for (size_t i = secure_before; i < paths.size(); ++i) {
      secure_seen.push_back(paths[i] + (tokens[i] == "Bearer test-iam-token" ? " *" : ""));
    }
    EXPECT_EQ(secure_seen, c.secure);
    // The text goes again only with a 307's POST; a GET carries no body.
    const auto bodies = home.Bodies();
    const auto requests = home.Requests();
    for (size_t i = home_before; i < bodies.size(); ++i) {
      if (requests[i].starts_with("GET")) EXPECT_EQ(bodies[i], "") << requests[i];
      if (requests[i].starts_with("POST /kept")) EXPECT_EQ(bodies[i], "hello");
    }
  }
}

// While following, the reader asks for the selection before every read;
// the version behind the tag is asked for once in five seconds.
TEST_F(ServerlessFunctionTest, FollowAsksForTheTagOnceInFiveSeconds) {
  const std::string dir = MakeTempDir();
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "serverless", "function", "logs",
                                   "fn1",      "--follow"};
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = dir;
  auto count = [&](const std::string& method) {
    size_t n = 0;
    for (const auto& call : RecordedCalls(*cloud_)) n += call.method.find(method) != std::string::npos;
    return n;
  };
  BackgroundProcess follow(argv, env, dir + "/out", dir + "/err");
  WaitUntil([&] { return count("/Read") >= 4; });
  // A read seen by the cloud may still be on its way back: the interrupt
  // goes in the pause after it (one cut off in flight fails, as it should).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  follow.Signal(SIGINT);
  EXPECT_EQ(follow.Wait(kHangGuard), 0) << follow.Err();
  EXPECT_GE(count("/Read"), 4u);
  EXPECT_EQ(count("/GetVersionByTag"), 1u);
  // The first read's entries only set the start.
  EXPECT_EQ(follow.Out(), "");
}

}  // namespace
}  // namespace oru::testing
