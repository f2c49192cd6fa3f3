// The credentials of a profile exchanged for IAM tokens end to end: the real
// binary, a profile file and the test cloud's token service.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "sdk/iamkey/key.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/secrets.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

constexpr char kGet[] = "/zarvok.cloud.operation.OperationService/Get";

class CredentialsExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    home_ = MakeTempDir();
    // A profile that reaches the test cloud; credentials come per test.
    ASSERT_EQ(Run({"config", "profile", "create", "p"}).exit_code, 0);
    ASSERT_EQ(Run({"config", "set", "endpoint", cloud_->address()}).exit_code, 0);
  }

  RunResult Run(const std::vector<std::string>& args) {
    return RunOru(args, {.env = {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}}, .home = home_});
  }

  // The account the token of the last operation call belongs to.
  std::string LastCaller() {
    auto calls = cloud_->Calls(kGet);
    if (calls.empty()) return "";
    std::string auth = calls.back().Header("authorization");
    return cloud_->Tokens().AccountOf(auth.substr(auth.find(' ') + 1)).value_or("?");
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::string home_;
};

TEST_F(CredentialsExchangeTest, OAuthTokenIsExchanged) {
  cloud_->Tokens().AddOAuthToken("oauth-1", "user1");
  ASSERT_EQ(Run({"config", "set", "token", "oauth-1"}).exit_code, 0);
  auto r = Run({"operation", "get", "op1"});
  EXPECT_NE(r.err.find("NotFound"), std::string::npos) << r.err;
  EXPECT_EQ(LastCaller(), "user1");
  // The exchange runs inside the call's authorisation step, yet sends its own
  // request id only.
  auto exchange = cloud_->Calls("/zarvok.cloud.iam.v1.IamTokenService/Create");
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].metadata.count("x-client-request-id"), 1u);
  EXPECT_NE(exchange[0].Header("x-client-request-id"), cloud_->Calls(kGet).back().Header("x-client-request-id"));

  ASSERT_EQ(Run({"config", "set", "token", "oauth-unknown"}).exit_code, 0);
  cloud_->ClearCalls();
  auto refused = Run({"operation", "get", "op1"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Unauthenticated"), std::string::npos) << refused.err;
  EXPECT_TRUE(cloud_->Calls(kGet).empty()) << "no call goes out without a token";
}

TEST_F(CredentialsExchangeTest, ServiceAccountKeySignsAJWT) {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  BIO* pub = BIO_new(BIO_s_mem());
  BIO* priv = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(pub, pkey);
  PEM_write_bio_PrivateKey(priv, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  char* data;
  std::string pub_pem(data, BIO_get_mem_data(pub, &data));
  std::string priv_pem(data, BIO_get_mem_data(priv, &data));
  BIO_free(pub);
  BIO_free(priv);
  tests::testcloud::AddPrivateKey(priv_pem);  // every later run is checked for it
  EVP_PKEY_free(pkey);
  cloud_->Tokens().AddPublicKey("key1", pub_pem, "sa1");

  sdk::iamkey::Key key;
  key.id = "key1";
  key.subject = sdk::iamkey::SubjectKind::kServiceAccount;
  key.subject_id = "sa1";
  key.public_key = pub_pem;
  key.private_key = priv_pem;
  std::string file = home_ + "/key.json";
  ASSERT_EQ(sdk::iamkey::WriteToJSONFile(file, key), nullptr);
  auto set = Run({"config", "set", "service-account-key", file});
  ASSERT_EQ(set.exit_code, 0) << set.err;

  auto r = Run({"--debug", "operation", "get", "op1"});
  EXPECT_NE(r.err.find("NotFound"), std::string::npos) << r.err;
  EXPECT_EQ(LastCaller(), "sa1");
  EXPECT_EQ(r.err.find("PRIVATE KEY"), std::string::npos) << "no key material in the debug log";
}

// Each step of getting the token is a line of the runtime's log: in the trace
// log of every run, and on standard error with --debug-grpc. The token itself
// is in neither (the run's scan looks for it).
TEST_F(CredentialsExchangeTest, TheTokenStepsAreLoggedAsTheRuntimesLines) {
  const std::vector<std::string> steps = {
      "\tgrpc\tGetting IAM Token for /zarvok.cloud.operation.OperationService/Get\n",
      "\tgrpc\tNo IAM token cached. Creating.\n",
      "\tgrpc\tinvalid IAM Token expires_at: the reply gives no expiry time\n",
      "\tgrpc\tGot IAM Token, set 'authorization' header.\n",
  };
  for (bool debug_grpc : {false, true}) {
    SCOPED_TRACE(debug_grpc ? "with --debug-grpc" : "without --debug-grpc");
    const std::string trace_log = MakeTempDir() + "/trace.log";
    std::vector<std::string> args = {"--trace-log", trace_log, "operation", "get", "op1"};
    if (debug_grpc) args.insert(args.begin(), "--debug-grpc");
    auto r = RunOru(args, {.env = cloud_->ClientEnvironment("iam-token-of-the-environment-1"), .home = home_});
    EXPECT_NE(r.err.find("NotFound"), std::string::npos) << r.err;
    const std::string log = ReadWholeFile(trace_log);
    size_t at = 0;
    for (const std::string& step : steps) {
      at = log.find(step, at);
      ASSERT_NE(at, std::string::npos) << step << " in order in:\n" << log;
      EXPECT_EQ(r.err.find(step) != std::string::npos, debug_grpc) << step << " on standard error:\n" << r.err;
    }
  }
}

// The instance's service account against a metadata service that lies. The
// tests run in a private network namespace whose loopback holds the metadata
// address, so the service can listen there. Every row ends in seconds within
// bounded memory, with the cause in the error; a profile without credentials
// meets the same service through its start-up probe.
TEST(InstanceMetadataTest, HostileServiceEndsTheRunInBounds) {
  using Answer = TestingHttpServer::Answer;
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string url = "GET http://169.254.169.254/computeMetadata/v1/instance/service-accounts/default/token";
  struct Case {
    const char* name;
    // The service's answer; none: nothing listens.
    std::optional<Answer> answer;
    int exit_code;
    std::string words;
    // A profile that names no credentials, so that the probe runs first.
    bool probe = false;
  };
  const Answer wrapping{.raw = chunked + "FFFFFFFFFFFFFFEC\r\n"};
  const Answer flooding{.raw = "HTTP/1.1 200 OK\r\n\r\n", .flood = std::string(1 << 16, 'x')};
  const Case cases[] = {
      {"a chunk size that wraps the offset", wrapping, 1, "the chunks of the response body are malformed"},
      {"a body without a length that never ends", flooding, 1, "the response body is larger than 1048576 bytes"},
      // The probe reads the token as the run would, and gives up on it.
      {"the same through the start-up probe", flooding, 1,
       "No 'token', 'federation-id', 'service-account-key' or 'instance-service-account' API credentials properties "
       "are set.",
       true},
      {"a chunk size line that is no number", Answer{.raw = chunked + "ZZ\r\n{}\r\n0\r\n\r\n"}, 1,
       "the chunks of the response body are malformed"},
      {"a lifetime past every clock",
       Answer{200, "OK", R"({"access_token":"metadata-token-1","expires_in":9223372036854775807})"}, 0,
       "metadata-token-1"},
      // Silent for 6 s, then the token: a slow service is waited for.
      {"a slow answer",
       Answer{.body = R"({"access_token":"metadata-token-1","expires_in":3600})", .delay = std::chrono::seconds(6)}, 0,
       "metadata-token-1"},
      // Silent for 11 s before the probe's token: the probe waits as the
      // token request of the run does, so a profile without credentials
      // works with that service too.
      {"a slow answer to the start-up probe",
       Answer{.body = R"({"access_token":"metadata-token-1","expires_in":3600})",
              .delay = std::chrono::seconds(11),
              .delayed = 1},
       0, "metadata-token-1", true},
      {"no service: the request is named once", std::nullopt, 1,
       url + ": cannot connect to 169.254.169.254:80: connection refused.\nAre you inside compute instance?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestingHttpServer> metadata;
    if (c.answer) {
      metadata = std::make_unique<TestingHttpServer>(
          std::map<std::string, Answer>{{"/computeMetadata/v1/instance/service-accounts/default/token", *c.answer}},
          "169.254.169.254", 80);
      ASSERT_TRUE(metadata->listening()) << "the metadata address is not on this namespace's loopback";
    }
    const std::string home = MakeTempDir();
    if (!c.probe) {
      ASSERT_EQ(RunOru({"config", "set", "instance-service-account", "true"}, {.home = home}).exit_code, 0);
    }
    auto start = std::chrono::steady_clock::now();
    auto r = RunOru({"iam", "create-token"}, {.home = home, .memory_mib = 512, .cpu_seconds = 20});
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE((c.exit_code == 0 ? r.out : r.err).find(c.words), std::string::npos) << r.out << r.err;
    if (c.exit_code != 0) {
      EXPECT_EQ(r.err.find(url), r.err.rfind(url)) << "the request is named more than once: " << r.err;
    }
  }
}

}  // namespace
}  // namespace oru::testing
