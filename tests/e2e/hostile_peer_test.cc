// The cloud and the token services as peers that send what they should not:
// a token no header may carry, words that would drive the terminal, times
// past the clock, a unary answer of two messages, an operation poll answered
// with another operation. Every row ends in bounded time with the tool's own
// error, and nothing goes out that should not.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/status_server.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/iam_tokens.h"
#include "zarvok/cloud/iam/v1/iam_token_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.pb.h"

namespace oru::testing {
namespace {

using std::chrono::seconds;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace rm = ::zarvok::cloud::resourcemanager::v1;

constexpr char kTokenCreate[] = "/zarvok.cloud.iam.v1.IamTokenService/Create";
constexpr char kTokenCreateForServiceAccount[] = "/zarvok.cloud.iam.v1.IamTokenService/CreateForServiceAccount";
constexpr char kFolders[] = "zarvok.cloud.resourcemanager.v1.FolderService";
constexpr char kOAuthToken[] = "oauth-token-of-user-1";

class HostilePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    cloud_->Tokens().AddOAuthToken(kOAuthToken, "user-1");
    for (int i = 1; i <= 3; ++i) {
      auto f = std::make_unique<rm::Folder>();
      f->set_id("folder-" + std::to_string(i));
      f->set_cloud_id("cloud-1");
      f->set_name("name-" + std::to_string(i));
      cloud_->Put(kFolders, std::move(f));
    }
    ASSERT_EQ(RunOru({"config", "set", "token", kOAuthToken}, {.home = home_}).exit_code, 0);
  }

  // A run in the home whose profile exchanges the OAuth token, bounded.
  RunResult Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> full = {"--endpoint", cloud_->address(), "--cloud-id", "cloud-1"};
    full.insert(full.end(), args.begin(), args.end());
    env.emplace("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file());
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunOru(full, {.env = env, .home = home_, .memory_mib = 2048, .cpu_seconds = 20});
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard) << r.err;
    return r;
  }

  // The token service's answer: this token, expiring at that second.
  void AnswerTokens(std::string token, std::optional<int64_t> expires_at_seconds) {
    cloud_->SetHandler(kTokenCreate, [token, expires_at_seconds](const RecordedCall&, Reply& reply) {
      auto* m = static_cast<zarvok::cloud::iam::v1::CreateIamTokenResponse*>(reply.Add());
      m->set_iam_token(token);
      if (expires_at_seconds) m->mutable_expires_at()->set_seconds(*expires_at_seconds);
      return grpc::Status::OK;
    });
  }

  // Calls other than the token requests and the endpoint listing.
  size_t CallsBeyondTheToken() const {
    size_t n = 0;
    for (const auto& call : cloud_->Calls()) {
      if (call.method != kTokenCreate && call.method != kTokenCreateForServiceAccount &&
          call.method.find("ApiEndpointService") == std::string::npos) {
        ++n;
      }
    }
    return n;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string home_ = MakeTempDir();
};

// Every byte a header may not carry, from each place a token comes from:
// a plain error naming the place, and no call made with it; a token from
// the environment is refused before anything is dialled.
TEST_F(HostilePeerTest, ATokenNoHeaderMayCarryIsRefusedBeforeAnyCall) {
  const std::string in_it = "holds a character that no header may carry (at position 10)";
  const struct {
    const char* what;
    std::string token;
    std::string problem;  // after "the IAM token from <source> "
  } rows[] = {
      {"carriage return", "iam-token\rtail-1", in_it},
      {"line feed", "iam-token\ntail-1", in_it},
      {"tab", "iam-token\ttail-1", in_it},
      {"delete", "iam-token\x7ftail-1", in_it},
      {"nul", std::string("iam-token") + '\0' + "tail-1", in_it},
      {"non-ASCII", "iam-token\xc3\xa9tail-1", in_it},
      // As a copied token often has them: a header's value neither begins nor ends with one.
      {"a blank at the start", " iam-token-1",
       "holds a blank at its start, where no header may carry one (at position 1)"},
      {"a blank at the end", "iam-token-1 ",
       "holds a blank at its end, where no header may carry one (at position 12)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    cloud_->ClearCalls();
    AnswerTokens(row.token, 2000000000);
    RunResult from_service = Run({"resource-manager", "folder", "list"});
    EXPECT_EQ(from_service.exit_code, 1) << from_service.err;
    // A token is a credential: the refusal tells the byte's place, not the byte.
    EXPECT_NE(from_service.err.find("the IAM token from the IAM token service " + row.problem), std::string::npos)
        << from_service.err;
    EXPECT_EQ(CallsBeyondTheToken(), 0u);

    if (row.token.find('\0') != std::string::npos) continue;  // an environment variable cannot hold one
    cloud_->ClearCalls();
    RunResult from_env = Run({"resource-manager", "folder", "list"}, {{"ORU_IAM_TOKEN", row.token}});
    EXPECT_EQ(from_env.exit_code, 1) << from_env.err;
    EXPECT_NE(from_env.err.find("ERROR: Failed to get credentials\nthe IAM token from the ORU_IAM_TOKEN environment "
                                "variable " +
                                row.problem + "\n"),
              std::string::npos)
        << from_env.err;
    EXPECT_TRUE(cloud_->Calls().empty());
  }
  // An empty token: refused by the commands that send it and by those that
  // print it, from the exchange and from a service account (asked for with
  // the exchanged token).
  cloud_->SetHandler(kTokenCreateForServiceAccount, [](const RecordedCall&, Reply& reply) {
    reply.Add();
    return grpc::Status::OK;
  });
  const struct {
    std::vector<std::string> args;
    std::string exchanged;
  } empty_rows[] = {
      {{"resource-manager", "folder", "list"}, ""},
      {{"iam", "create-token"}, ""},
      {{"--impersonate-service-account-id", "sa-1", "iam", "create-token"}, "iam-token-1"},
      {{"--impersonate-service-account-id", "sa-1", "resource-manager", "folder", "list"}, "iam-token-1"},
  };
  for (const auto& row : empty_rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args.back());
    cloud_->ClearCalls();
    AnswerTokens(row.exchanged, 2000000000);
    RunResult empty = Run(row.args);
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("the IAM token service gave an empty IAM token"), std::string::npos) << empty.err;
    EXPECT_EQ(CallsBeyondTheToken(), 0u);
    EXPECT_EQ(cloud_->Calls(kTokenCreateForServiceAccount).size(), row.exchanged.empty() ? 0u : 1u);
  }
}

// The instance metadata service as the token's source: a token no header
// may carry, or none, is refused before any call, also by the commands that
// only print it or hand it on.
TEST_F(HostilePeerTest, AMetadataTokenNoHeaderMayCarryIsRefused) {
  using Answer = TestingHttpServer::Answer;
  const std::vector<std::string> list = {"resource-manager", "folder", "list"};
  const std::vector<std::string> print = {"iam", "create-token"};
  const std::vector<std::string> kubectl = {"managed-kubernetes", "create-token"};
  const std::vector<std::string> docker = {"container", "docker-credential", "get"};
  const std::string from = "the IAM token from the instance metadata service ";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> args;
    std::string message;
    std::string stdin_text = "";
  } cases[] = {
      {"a carriage return", R"({"access_token":"metadata-token\u000d-1","expires_in":3600})", list,
       from + "holds a character"},
      {"no token", "{}", list, "the instance metadata service gave an empty IAM token"},
      {"no token, printed", "{}", print, "the instance metadata service gave an empty IAM token"},
      {"an empty token, printed", R"({"access_token":"","expires_in":3600})", print,
       "the instance metadata service gave an empty IAM token"},
      {"a blank, printed", R"({"access_token":" ","expires_in":3600})", print,
       from + "holds a blank at its start, where no header may carry one (at position 1)"},
      {"a blank before it, for kubectl", R"({"access_token":" padded","expires_in":3600})", kubectl,
       from + "holds a blank at its start, where no header may carry one (at position 1)"},
      {"a control character, for docker", R"({"access_token":"a\u0001b","expires_in":3600})", docker,
       from + "holds a character that no header may carry (at position 2)", "registry-1.zarvok.example"},
      {"a letter beyond ASCII, printed", R"({"access_token":"\u00e9","expires_in":3600})", print,
       from + "holds a character that no header may carry (at position 1)"},
  };
  const std::string home = MakeTempDir();
  ASSERT_EQ(RunOru({"config", "set", "instance-service-account", "true"}, {.home = home}).exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearCalls();
    TestingHttpServer metadata({{"/computeMetadata/v1/instance/service-accounts/default/token",
                                 Answer{200, "OK", c.body}}},
                               "169.254.169.254", 80);
    ASSERT_TRUE(metadata.listening());
    std::vector<std::string> args = {"--endpoint", cloud_->address(), "--cloud-id", "cloud-1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunOru(
        args,
        {.stdin_text = c.stdin_text, .env = {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}}, .home = home});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(CallsBeyondTheToken(), 0u);
  }
}

// Expiry times beyond the clock either way are clamped to it: no overflow,
// and a token that lasts past the clock's end serves every page.
TEST_F(HostilePeerTest, ExpiryTimesPastTheClock) {
  struct Case {
    const char* name;
    int64_t expires_at;
    size_t token_requests;  // for a list of three pages
  } cases[] = {
      {"9999-12-31", 253402300799LL, 1},
      {"0001-01-01", -62135596800LL, 3},
      {"1677, before the clock's first second", -9300000000LL, 3},
  };
  // One folder a page.
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/List", [](const RecordedCall& call, Reply& reply) {
    const auto& request = static_cast<const rm::ListFoldersRequest&>(call.request());
    const int page = request.page_token().empty() ? 1 : std::stoi(request.page_token());
    auto* answer = static_cast<rm::ListFoldersResponse*>(reply.Add());
    auto* f = answer->add_folders();
    f->set_id("folder-" + std::to_string(page));
    f->set_cloud_id("cloud-1");
    if (page < 3) answer->set_next_page_token(std::to_string(page + 1));
    return grpc::Status::OK;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearCalls();
    AnswerTokens("iam-token-of-user-1", c.expires_at);
    RunResult r = Run({"resource-manager", "folder", "list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("folder-3"), std::string::npos) << r.out;
    EXPECT_EQ(cloud_->Calls(kTokenCreate).size(), c.token_requests);
  }
}

// The cloud's words on standard error are shown, not obeyed: a status
// message, and an operation's id and error.
TEST_F(HostilePeerTest, APeersControlCharactersAreMadeVisibleOnStandardError) {
  const std::string hostile = "bad\x1b]0;title\x07 \x1b[2J \xc2\x9b x\ry";
  const std::string shown = "bad\\x1b]0;title\\x07 \\x1b[2J \\u009b x\\x0dy";
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/List",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, hostile));
  RunResult r = Run({"resource-manager", "folder", "list"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
  for (const char* raw : {"\x1b", "\x07", "\r", "\xc2\x9b"}) EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;

  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/Update", [&](const RecordedCall&, Reply& reply) {
    auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
    op->set_id("op-\x1b[2J");
    op->set_done(true);
    op->mutable_error()->set_code(9);
    op->mutable_error()->set_message(hostile);
    return grpc::Status::OK;
  });
  RunResult update = Run({"resource-manager", "folder", "update", "folder-1", "--description", "d"});
  EXPECT_EQ(update.exit_code, 1);
  EXPECT_NE(update.err.find(shown), std::string::npos) << update.err;
  for (const char* raw : {"\x1b", "\x07", "\r", "\xc2\x9b"})
    EXPECT_EQ(update.err.find(raw), std::string::npos) << update.err;
}

// Answers no peer may give: each an error at once, naming what was wrong.
TEST_F(HostilePeerTest, AUnaryAnswerOfTwoMessages) {
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/List", [](const RecordedCall&, Reply& reply) {
    static_cast<rm::ListFoldersResponse*>(reply.Add())->add_folders()->set_id("folder-1");
    static_cast<rm::ListFoldersResponse*>(reply.Add())->add_folders()->set_id("folder-2");
    return grpc::Status::OK;
  });
  RunResult two = Run({"resource-manager", "folder", "list", "--retry", "0"});
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_NE(two.err.find("more than one"), std::string::npos) << two.err;
}

// A reply text that is not UTF-8 is refused; the message library's own
// diagnostic goes to the trace log, and standard error holds the tool's error
// alone.
TEST_F(HostilePeerTest, AReplyTextThatIsNotUTF8) {
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/List", [](const RecordedCall&, Reply& reply) {
    static_cast<rm::ListFoldersResponse*>(reply.Add())->add_folders()->set_name("name-\xff");
    return grpc::Status::OK;
  });
  const std::string trace_log = MakeTempDir() + "/trace.log";
  RunResult r = Run({"--trace-log", trace_log, "resource-manager", "folder", "list", "--retry", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("ERROR: rpc error: code = Internal desc = the reply is not a valid "
                       "zarvok.cloud.resourcemanager.v1.ListFoldersResponse message\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("UTF-8"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("libprotobuf"), std::string::npos) << r.err;
  const std::string log = ReadWholeFile(trace_log);
  EXPECT_NE(log.find("\tgrpc\tString field 'zarvok.cloud.resourcemanager.v1.Folder.name' contains invalid UTF-8 data"),
            std::string::npos)
      << log;
}

// A status code that no runtime names is reported as its number, at once:
// no retry, and nothing of the runtime's own reading of the code.
TEST_F(HostilePeerTest, AStatusCodeNoRuntimeNames) {
  for (int code : {99, 2147483647}) {
    SCOPED_TRACE(code);
    StatusServer peer(code, "odd code");
    RunResult r = RunOru(
        {"--endpoint", peer.address(), "--plaintext", "resource-manager", "folder", "list", "--cloud-id", "cloud-1"},
        {.home = home_, .memory_mib = 2048, .cpu_seconds = 20});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("ERROR: rpc error: code = Code(" + std::to_string(code) + ") desc = odd code\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(peer.calls(), 1);
  }
}

// A status text or trailers of any size up to 1 MiB: the server's code and
// text read as it sent them.
TEST_F(HostilePeerTest, ALargeStatusReadsAsSent) {
  struct Row {
    const char* name;
    size_t text;     // the status text's length
    size_t trailer;  // the length of a trailer beside it, none for 0
  };
  const std::vector<Row> rows = {
      {"a text of 100 kB", 100'000, 0},
      {"a text of 1 MiB", 1 << 20, 0},
      {"a trailer of 100 kB", 20, 100'000},
      {"a trailer of almost 1 MiB", 20, (1 << 20) - 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string(row.text - 4, 'm') + "-end";
    cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/Get", [&](const RecordedCall&, Reply& reply) {
      if (row.trailer > 0) reply.trailer.emplace("x-padding", std::string(row.trailer, 't'));
      return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, text);
    });
    RunResult r = Run({"resource-manager", "folder", "get", "folder-1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("ERROR: rpc error: code = FailedPrecondition desc = " + text + "\n", 0), 0u)
        << r.err.substr(0, 200);
  }
}

TEST_F(HostilePeerTest, AnOperationPollAnsweredWithAnotherOperation) {
  // The update's operation is not done; its poll is answered with another.
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.FolderService/Update", [](const RecordedCall&, Reply& reply) {
    static_cast<zarvok::cloud::operation::Operation*>(reply.Add())->set_id("op-1");
    return grpc::Status::OK;
  });
  cloud_->SetHandler("/zarvok.cloud.operation.OperationService/Get", [](const RecordedCall&, Reply& reply) {
    auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
    op->set_id("op-2");
    op->set_done(true);
    return grpc::Status::OK;
  });
  RunResult other = Run({"resource-manager", "folder", "update", "folder-1", "--description", "d"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_NE(other.err.find("the poll of operation op-1 was answered with operation op-2"), std::string::npos)
      << other.err;
}

}  // namespace
}  // namespace oru::testing
