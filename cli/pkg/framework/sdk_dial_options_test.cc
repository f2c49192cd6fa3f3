/*
 * Runs calls through the tool's interceptor chain against an in-process test cloud and checks what
 * reached the server, what the caller got and what was logged. Most tests script the server with
 * FailFirst or SetHandler, call Get, which builds an SDK with the options of SDKDialOptions, and
 * then read the recorded calls or the log text. The sign-in test builds its own SDK with a
 * one-second bound. Handlers, recorded calls and counters live in the fixture, so a test with
 * several rounds has to reset them itself.
 */
#include "cli/pkg/framework/sdk_dial_options.h"

#include <gtest/gtest.h>

#include <regex>

#include <thread>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logcore/logcore.h"
#include "cli/pkg/framework/request_id.h"
#include "cli/pkg/framework/sdk_credentials.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/own_words.h"
#include "pkg/netconn/http_client.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/pkg/retry/interceptor.h"
#include "sdk/sdk.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace cli::framework {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using Sample = zarvok::cloud::sample::v1::Sample;

constexpr char kGet[] = "/zarvok.cloud.sample.v1.SampleService/Get";

// A ready token without an expiry: the SDK sends it as the bearer token with no exchange call, so
// the recorded calls are those of the test alone.
class FixedToken : public sdk::NonExchangeableCredentials {
 public:
  fendral::errors::Result<sdk::CreateIamTokenResponse> IAMToken(const pkg::context::Context&) override {
    return sdk::CreateIamTokenResponse{"t1.fixed", std::nullopt};
  }
};

// Makes the SDK exchange an OAuth token first, which puts a call to IamTokenService/Create inside
// the chain of the outer call. The token must be the one SetUp registers.
class OAuth : public sdk::ExchangeableCredentials {
 public:
  fendral::errors::Result<sdk::CreateIamTokenRequest> IAMTokenRequest(const pkg::context::Context&) override {
    return sdk::CreateIamTokenRequest{.zarvok_passport_oauth_token = "oauth-secret-1"};
  }
};

class CallChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    cloud_->Tokens().AddOAuthToken("oauth-secret-1", "user1");
    auto sample = std::make_unique<Sample>();
    sample->set_id("s1");
    sample->set_name("first");
    cloud_->Put("zarvok.cloud.sample.v1.SampleService", std::move(sample));
    log_ = std::make_shared<pkg::ioutil2::StringWriter>();
    // Debug level, written to a string, so the tests can search the payload entries.
    logger_ = std::make_shared<api::log::Logger>(api::log::NewIOCore(
        api::log::Level::kDebug, api::log::NewConsoleEncoder(api::log::logcore::DefaultEncoderConfig()), log_));
  }
  // The request id middleware is switched on here, and sdk_ is replaced only when the build
  // succeeds.
  fendral::errors::Error BuildSDK(int retries, std::shared_ptr<sdk::Credentials> creds) {
    auto sdk = sdk::SDK::Build(pkg::context::Context::Background(),
                               {.Credentials = creds,
                                .DialContextTimeout = oru::testing::kHangGuard,
                                .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                                .Endpoint = cloud_->address()},
                               SDKDialOptions(logger_, true, retries));
    if (!sdk.ok()) return sdk.error();
    sdk_ = *sdk;
    return nullptr;
  }
  // Builds a new SDK on each use, so a token obtained by an earlier Get is not carried over and a
  // second Get with OAuth exchanges again.
  fendral::errors::Result<Sample> Get(int retries, pkg::context::Context ctx = pkg::context::Context::Background(),
                                     std::shared_ptr<sdk::Credentials> creds = std::make_shared<FixedToken>()) {
    ORU_RETURN_IF_ERROR(BuildSDK(retries, std::move(creds)));
    zarvok::cloud::sample::v1::GetSampleRequest request;
    request.set_sample_id("s1");
    return sdk::grpcclient::Unary<Sample>(sdk_->GetConn("compute"), ctx, kGet, request, {});
  }
  // Fails the first `failures` calls of Get with `code`, then answers from the store.
  void FailFirst(int failures, grpc::StatusCode code) {
    // The count is kept in seen_, not in the handler, so a test that calls this twice must set
    // seen_ back to 0. With failures = 2, calls 1 and 2 fail with the ids "srv-1" and "srv-2", and
    // call 3 succeeds.
    cloud_->SetHandler(kGet, [this, failures, code](const RecordedCall&, Reply& reply) {
      if (++seen_ <= failures) {
        reply.header.emplace("x-request-id", "srv-" + std::to_string(seen_));
        return grpc::Status(code, "try again");
      }
      reply.Add()->CopyFrom(Sample());
      return grpc::Status::OK;
    });
  }
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<pkg::ioutil2::StringWriter> log_;
  std::shared_ptr<api::log::Logger> logger_;
  std::shared_ptr<sdk::SDK> sdk_;
  int seen_ = 0;
};

TEST_F(CallChainTest, RetriesShareOneIdempotencyKeyWithNewRequestIDs) {
  FailFirst(2, grpc::StatusCode::UNAVAILABLE);
  ASSERT_TRUE(Get(5).ok());
  auto calls = cloud_->Calls(kGet);
  // Two failures and the success that follows them; the limit of 5 retries is not reached.
  ASSERT_EQ(calls.size(), 3u);
  std::set<std::string> request_ids;
  for (const auto& c : calls) {
    // One key for all attempts lets a server recognise a retry as the same operation. 36 is the
    // length of a UUID in text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(c.Header("idempotency-key"), calls[0].Header("idempotency-key"));
    EXPECT_EQ(c.Header("idempotency-key").size(), 36u);
    EXPECT_EQ(c.Header("authorization"), "Bearer t1.fixed");
    request_ids.insert(c.Header("x-client-request-id"));
  }
  // A set drops duplicates, so 3 entries from 3 calls prove that no attempt reused an id.
  EXPECT_EQ(request_ids.size(), 3u);
}

TEST_F(CallChainTest, ATokenRequestInsideACallHasAKeyOfItsOwn) {
  // The token request and the call it authorises each fail their first
  // attempt, so both are retried.
  const std::string create = "/zarvok.cloud.iam.v1.IamTokenService/Create";
  int token_attempts = 0;
  // The observer overrides the status of the first exchange only. It stays registered for the
  // second half of the test, which therefore sets the counter itself.
  cloud_->AddObserver(create, [&](const RecordedCall&, Reply&, grpc::Status& status) {
    if (++token_attempts == 1) status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "try again");
  });
  FailFirst(1, grpc::StatusCode::UNAVAILABLE);
  ASSERT_TRUE(Get(5, pkg::context::Context::Background(), std::make_shared<OAuth>()).ok());
  auto token_calls = cloud_->Calls(create);
  auto calls = cloud_->Calls(kGet);
  ASSERT_EQ(token_calls.size(), 2u);
  ASSERT_EQ(calls.size(), 2u);
  const std::string token_key = token_calls[0].Header("idempotency-key");
  const std::string call_key = calls[0].Header("idempotency-key");
  EXPECT_EQ(token_key.size(), 36u);
  EXPECT_EQ(call_key.size(), 36u);
  EXPECT_NE(token_key, call_key) << "the token request is a call of its own";
  EXPECT_EQ(token_calls[1].Header("idempotency-key"), token_key) << "its retry keeps its key";
  EXPECT_EQ(calls[1].Header("idempotency-key"), call_key);

  // A key that the caller chose serves its call alone.
  cloud_->ClearCalls();
  // FailFirst must fail the first call once more, so its count starts over.
  seen_ = 0;
  // Starting from 1, the next exchange counts as 2 and is left to succeed, which is why exactly
  // one token call is expected below.
  token_attempts = 1;
  FailFirst(1, grpc::StatusCode::UNAVAILABLE);
  // The key travels in the outgoing metadata of the context, from which the nested token exchange
  // also starts. The checks below make sure it does not leak into that exchange.
  auto chosen = pkg::context::Context::Background().WithOutgoingMetadata("idempotency-key", "key-1");
  ASSERT_TRUE(Get(5, chosen, std::make_shared<OAuth>()).ok());
  ASSERT_EQ(cloud_->Calls(create).size(), 1u);
  EXPECT_NE(cloud_->Calls(create)[0].Header("idempotency-key"), "key-1");
  for (const auto& c : cloud_->Calls(kGet)) EXPECT_EQ(c.Header("idempotency-key"), "key-1");
}

TEST_F(CallChainTest, ExhaustedRetriesReportTheLastAttemptsIDs) {
  // More failures than the call can use up, so the retry limit ends it: 2 retries after the first
  // attempt make 3 calls.
  FailFirst(100, grpc::StatusCode::UNAVAILABLE);
  auto result = Get(2);
  auto calls = cloud_->Calls(kGet);
  ASSERT_EQ(calls.size(), 3u);
  auto info = ServerErrorInfoFromError(result.error());
  EXPECT_EQ(info.ClientRequestID, calls.back().Header("x-client-request-id"));
  // The third attempt's id. An id from "srv-1" or "srv-2" would mean that the error of an earlier
  // attempt was reported.
  EXPECT_EQ(info.ServerRequestID, "srv-3");
  // The status must still be readable through the wrapper that adds the request ids.
  EXPECT_EQ(pkg::grpcstatus::FromError(result.error()).first->code, pkg::grpcstatus::Code::kUnavailable);
}

TEST_F(CallChainTest, NoRetryWithZeroAndNoRetryOfOtherCodes) {
  struct Row {
    int retries;
    grpc::StatusCode code;
    size_t attempts;
  };
  // Zero retries give one attempt even for a retryable code, and RESOURCE_EXHAUSTED is not among
  // the retried codes. DEADLINE_EXCEEDED is, so its one failure is followed by a second attempt
  // that succeeds.
  for (const Row& row : {Row{0, grpc::StatusCode::UNAVAILABLE, 1}, Row{5, grpc::StatusCode::RESOURCE_EXHAUSTED, 1},
                         Row{5, grpc::StatusCode::DEADLINE_EXCEEDED, 2}}) {
    cloud_->ClearCalls();
    seen_ = 0;
    FailFirst(1, row.code);
    (void)Get(row.retries);
    auto calls = cloud_->Calls(kGet);
    EXPECT_EQ(calls.size(), row.attempts) << row.retries << " " << row.code;
    // Without retries there is nothing to recognise as a repeat, and no key is sent.
    EXPECT_EQ(calls[0].Header("idempotency-key").empty(), row.retries == 0);
  }
}

// The redirect address of a sign-in address ("...?redirectUrl=http%3A%2F%2F...").
std::string RedirectOf(const std::string& signin_url) {
  // 12 is the length of "redirectUrl=". The parameter must be present and come last, since
  // everything after it is taken as its value.
  const std::string escaped = signin_url.substr(signin_url.find("redirectUrl=") + 12);
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    // Both hex digits must lie inside the string. For "%3A" at the end, i + 2 is the last index
    // and still passes; the digits give 58, a colon, and i skips them.
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      out += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

// The bound on a call and its retries is for the server's answers: a
// federated sign-in inside the call, whose user takes longer in the browser
// than the bound, does not use it up, nor that of a call made beside it that
// waits for the same token; a server that stalls after the sign-in is still
// cut off at the bound.
TEST_F(CallChainTest, ASignInInsideACallDoesNotUseUpItsBound) {
  using std::chrono::milliseconds;
  // Wide enough for a dial and a call under the sanitizer build.
  const milliseconds bound(1000), user(1600);
  struct Row {
    const char* name;
    int calls;
    bool stalls;
  };
  // The sign-in takes 1600 ms against a bound of 1000 ms, so even the plain first row fails if
  // that time is counted. The rows with two calls cover the one that merely waits for the other's
  // token.
  for (const Row& row : {Row{"the server answers", 1, false}, Row{"the server stalls after the sign-in", 1, true},
                         Row{"two calls wait for one sign-in", 2, false},
                         Row{"two calls wait for one sign-in and the server stalls", 2, true}}) {
    SCOPED_TRACE(row.name);
    cloud_->ClearCalls();
    // A stall of 4000 ms is well past the bound, so the answer cannot arrive before the call is
    // cut off.
    cloud_->SetHandler(kGet, tests::testcloud::Delayed(row.stalls ? milliseconds(4000) : milliseconds(0),
                                                       [](const RecordedCall&, Reply& reply) {
                                                         reply.Add()->CopyFrom(Sample());
                                                         return grpc::Status::OK;
                                                       }));
    pkg::ioutil2::StringReader enter("\n");
    pkg::ioutil2::StringWriter notice;
    std::thread browser;
    int opened = 0;
    config::CredentialsChoice choice;
    choice.Kind = config::CredentialsKind::kFederation;
    choice.Federation = config::FederationCredentials{
        .FederationID = "federation-1",
        .FederationEndpoint = "sign-in.example",
        .TokenStorePath = oru::testing::MakeTempDir() + "/credentials/default",
        .Interactive = true,
        .Stdin = &enter,
        .Stderr = &notice,
        // The user signs in and the browser comes back a while later.
        .OpenInBrowser =
            [&browser, &opened, user](const std::string& url) {
              ++opened;
              // The wait runs on its own thread because the opener has to return before the
              // sign-in can listen for the redirect. The address is decoded before the thread
              // starts, so the thread does not refer to url.
              browser = std::thread([redirect = RedirectOf(url), user] {
                std::this_thread::sleep_for(user);
                (void)pkg::netconn::HttpGet(pkg::context::Context::Background(),
                                            redirect + "?token=t1.signed-in&expiresAt=2099-01-01T00:00:00Z", {});
              });
              return fendral::errors::Error();
            },
    };
    auto creds = SDKCredentials(choice, api::log::NewNop());
    ASSERT_TRUE(creds.ok()) << fendral::errors::TextOf(creds.error());
    using pkg::grpcstatus::Code;
    // Only the retry interceptor is installed, with the short bound in place of the usual two
    // minutes.
    auto built = sdk::SDK::Build(pkg::context::Context::Background(),
                                 {.Credentials = *creds,
                                  .DialContextTimeout = oru::testing::kHangGuard,
                                  .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                                  .Endpoint = cloud_->address()},
                                 {sdk::grpcclient::WithUnaryInterceptor(sdk::retry::Interceptor({
                                     sdk::retry::WithMax(5),
                                     sdk::retry::WithCodes({Code::kUnavailable, Code::kDeadlineExceeded}),
                                     sdk::retry::WithBackoff(sdk::retry::DefaultBackoff()),
                                     sdk::retry::WithTimeLimit(bound),
                                 }))});
    ASSERT_TRUE(built.ok());
    zarvok::cloud::sample::v1::GetSampleRequest request;
    request.set_sample_id("s1");
    const auto start = std::chrono::steady_clock::now();
    // The placeholder error makes a slot that no thread filled fail the checks. Each thread writes
    // its own element and the vector never grows, so no lock is needed.
    std::vector<fendral::errors::Result<Sample>> got(row.calls, fendral::errors::Plain("not made"));
    std::vector<std::thread> calls;
    for (int i = 0; i < row.calls; ++i) {
      calls.emplace_back([&, i] {
        got[i] = sdk::grpcclient::Unary<Sample>((*built)->GetConn("compute"), pkg::context::Context::Background(), kGet,
                                                request, {});
      });
    }
    // The results and the opened counter are read after these joins, when no call can still be
    // changing them.
    for (auto& call : calls) call.join();
    const auto took = std::chrono::steady_clock::now() - start;
    // A thread that is still joinable when destroyed ends the process. It is not joinable if the
    // sign-in never opened the browser.
    if (browser.joinable()) browser.join();
    EXPECT_EQ(opened, 1);
    // One recorded call for each caller: a call cut off at the bound has no time left for a retry.
    ASSERT_EQ(cloud_->Calls(kGet).size(), static_cast<size_t>(row.calls));
    for (const auto& one : got) {
      if (!row.stalls) {
        ASSERT_TRUE(one.ok()) << fendral::errors::TextOf(one.error());
      } else {
        ASSERT_FALSE(one.ok());
        // The text shows the configured bound, 1000 ms, as 1s, and not the longer time the caller
        // waited in all.
        EXPECT_EQ(fendral::errors::TextOf(one.error()),
                  "rpc error: code = DeadlineExceeded desc = no answer from the server within 1s, retries included");
      }
    }
    for (const auto& c : cloud_->Calls(kGet)) EXPECT_EQ(c.Header("authorization"), "Bearer t1.signed-in");
    if (row.stalls) EXPECT_LT(took, oru::testing::kHangGuard);
    // Proves that the calls really sat through the sign-in. A stalled row takes about 1600 + 1000
    // = 2600 ms.
    EXPECT_GE(took, user);
  }
}

TEST_F(CallChainTest, PayloadLogShowsRequestAndResponseWithoutSecrets) {
  ASSERT_TRUE(Get(5).ok());
  std::string log = log_->str();
  EXPECT_NE(log.find("Request  SampleService/Get"), std::string::npos) << log;
  EXPECT_NE(log.find("Response SampleService/Get"), std::string::npos);
  EXPECT_NE(log.find(R"("payload":{"sample_id":"s1"})"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("name":"first")"), std::string::npos);
  EXPECT_NE(log.find("x-client-request-id"), std::string::npos);
  // The bearer token goes out with the call but must not appear anywhere in the log.
  EXPECT_EQ(log.find("t1.fixed"), std::string::npos);
}

// The method a call names and the fields of the messages it logs are the
// tool's own words in every line that writes them.
TEST_F(CallChainTest, TheCallsNamesAreTheToolsOwnWords) {
  // The set of own words is shared by the process, so it is emptied first, or words noted by an
  // earlier test could make this one pass. It is emptied again at the end for the tests that
  // follow.
  pkg::logutil::ForgetOwnWords();
  ASSERT_TRUE(Get(5).ok());
  const std::string log = log_->str();
  // Both pieces are cut short at each end, so they match inside a longer word: "ample_i" lies
  // within "sample_id". The check must recognise a part of an own word, not just the whole.
  for (std::string_view piece : {"ample.v1.SampleService/Ge", "ample_i"}) {
    const size_t at = log.find(piece);
    ASSERT_NE(at, std::string::npos) << piece << "\n" << log;
    EXPECT_TRUE(pkg::logutil::InsideOwnWord(log, at, at + piece.size())) << piece;
  }
  pkg::logutil::ForgetOwnWords();
}

TEST_F(CallChainTest, TokenExchangeIsLoggedMasked) {
  cloud_->SetHandler(std::string("/zarvok.cloud.iam.v1.IamTokenService/Create"), [](const RecordedCall&, Reply& reply) {
    auto* out = reply.Add();
    // The reply is a generic message here, so the field is set by name through reflection.
    out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("iam_token"), "t1.secretpart.signature");
    return grpc::Status::OK;
  });
  ASSERT_TRUE(Get(5, pkg::context::Context::Background(), std::make_shared<OAuth>()).ok());
  std::string log = log_->str();
  EXPECT_NE(log.find("Request  IamTokenService/Create"), std::string::npos) << log;
  EXPECT_EQ(log.find("oauth-secret-1"), std::string::npos) << log;
  // Neither side of the exchange may leak: the OAuth token belongs to the request, the signature
  // part of the IAM token to the response.
  EXPECT_EQ(log.find("signature"), std::string::npos) << log;
}

TEST_F(CallChainTest, StreamsCarryARequestIDButNoRetryKey) {
  ASSERT_EQ(BuildSDK(5, std::make_shared<FixedToken>()), nullptr);
  FailFirst(1, grpc::StatusCode::NOT_FOUND);
  auto conn = sdk_->GetConn("compute")(pkg::context::Context::Background());
  ASSERT_TRUE(conn.ok());
  // Opens the stream on the connection directly, so it passes through the stream chain, which has
  // no retry interceptor. One call without an idempotency key is the result, although the SDK was
  // built with 5 retries.
  auto stream = (*conn)->NewStream(pkg::context::Context::Background(), {.server_streams = true}, kGet, {});
  ASSERT_TRUE(stream.ok());
  zarvok::cloud::sample::v1::GetSampleRequest request;
  ASSERT_EQ((*stream)->SendMsg(request), nullptr);
  ASSERT_EQ((*stream)->CloseSend(), nullptr);
  Sample reply;
  // The server's failure arrives with the receive, after the stream was opened without error, so
  // the id checked below comes from the stream wrapper.
  auto err = (*stream)->RecvMsg(&reply);
  auto calls = cloud_->Calls(kGet);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Header("idempotency-key"), "");
  EXPECT_EQ(calls[0].Header("authorization"), "Bearer t1.fixed");
  EXPECT_EQ(ServerErrorInfoFromError(err).ClientRequestID, calls[0].Header("x-client-request-id"));
  EXPECT_NE(log_->str().find(R"("status_code":"NOT_FOUND")"), std::string::npos) << log_->str();
}

TEST_F(CallChainTest, FailedCallLogsItsStatusCode) {
  // NOT_FOUND is not a retried code, so the call ends after one attempt despite the 5 retries
  // allowed.
  FailFirst(100, grpc::StatusCode::NOT_FOUND);
  (void)Get(5);
  EXPECT_NE(log_->str().find(R"("status_code":"NOT_FOUND")"), std::string::npos) << log_->str();
}

// The entry keeps the record's key order and the payload its schema order,
// not the alphabetical one.
TEST_F(CallChainTest, PayloadEntriesKeepTheirKeyOrder) {
  int calls = 0;
  cloud_->SetHandler(kGet, [&calls](const RecordedCall&, Reply& reply) {
    reply.header.emplace("x-request-id", "srv-1");
    reply.trailer.emplace("x-trace", "tr-1");
    // The first call succeeds and later ones fail, which puts one entry of each shape into the
    // same log. The header and trailer are set before this line so that both shapes carry them.
    if (++calls > 1) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such sample");
    auto* out = reply.Add();
    Sample sample;
    sample.set_id("s1");
    sample.set_name("first");
    sample.set_colour(zarvok::cloud::sample::v1::RED);
    out->CopyFrom(sample);
    return grpc::Status::OK;
  });
  // No retries, so each Get is exactly one call and the handler's count matches the order of the
  // calls.
  ASSERT_TRUE(Get(0).ok());
  (void)Get(0);
  std::string log = log_->str();
  // The header holds what the cloud sends besides the test's own key.
  std::regex success(R"(\{"response": \{"method":"/zarvok\.cloud\.sample\.v1\.SampleService/Get",)"
                     R"("header":\{"x-request-id":\["srv-1"\][^}]*\},"trailer":\{"x-trace":\["tr-1"\]\},)"
                     R"("payload":\{"id":"s1","name":"first","colour":"RED"\}\}\})");
  // A failed call still logs an empty payload, followed by the status name and the error with its
  // number; 5 is NOT_FOUND in gRPC.
  std::regex failure(R"(\{"response": \{"method":"/zarvok\.cloud\.sample\.v1\.SampleService/Get",)"
                     R"("header":\{"x-request-id":\["srv-1"\][^}]*\},"trailer":\{"x-trace":\["tr-1"\]\},"payload":\{\},)"
                     R"("status_code":"NOT_FOUND","error":\{"code":5,"message":"no such sample"\}\}\})");
  EXPECT_TRUE(std::regex_search(log, success)) << log;
  EXPECT_TRUE(std::regex_search(log, failure)) << log;
}

}  // namespace
}  // namespace cli::framework
