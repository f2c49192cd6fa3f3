/*
 * Runs the SDK end to end against a local test cloud. The fixture starts the cloud, builds an SDK
 * on the cloud's address and CA roots, and sends one sample request through the connection getter
 * of a service id. A test then checks the result or the error text, and often also the calls the
 * cloud recorded, which show what was or was not sent. Failures and empty tokens come from
 * handlers that replace one method's reply. Because the SDK lists endpoints and fetches tokens
 * only on demand, a handler has to be in place before the call that needs it.
 */
#include "sdk/sdk.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "pkg/genutil/utf8.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/hider.h"
#include "sdk/core_schemas.h"
#include "sdk/credentials_kinds.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace sdk {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
using Sample = zarvok::cloud::sample::v1::Sample;

// The full method path serves twice: to send the request and to look up the recorded calls. It
// stays the same whichever service id a test passes, since that id picks only the connection.
constexpr char kGet[] = "/zarvok.cloud.sample.v1.SampleService/Get";

// Gives its token directly, so a call needs no request to the token service. The missing expiry
// makes the SDK fall back on its own keeping time, and the counter shows how often the SDK came
// back for a token.
class FixedToken : public NonExchangeableCredentials {
 public:
  fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context&) override {
    ++calls;
    return CreateIamTokenResponse{"t1.fixed", std::nullopt};
  }
  // Atomic because the concurrency test sends calls from ten threads over one instance.
  std::atomic<int> calls{0};
};

// Holds no IAM token itself: it gives the request that the SDK sends to the token service in
// exchange for one. The default text is the token that SetUp registers with the cloud, so the
// exchange succeeds unless a test sets a handler.
class OAuth : public ExchangeableCredentials {
 public:
  explicit OAuth(std::string token = "oauth-secret") : token_(std::move(token)) {}
  fendral::errors::Result<CreateIamTokenRequest> IAMTokenRequest(const pkg::context::Context&) override {
    return CreateIamTokenRequest{.zarvok_passport_oauth_token = token_};
  }

 private:
  std::string token_;
};

class SDKTest : public ::testing::Test {
 protected:
  // Stores the object that Get asks for under the same id, "s1"; a request for another id would
  // not match it.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    cloud_->Tokens().AddOAuthToken("oauth-secret", "user1");
    auto sample = std::make_unique<Sample>();
    sample->set_id("s1");
    cloud_->Put("zarvok.cloud.sample.v1.SampleService", std::move(sample));
  }
  // Succeeds even where the test expects a failure later, because building opens no connection:
  // listing, dial and token errors show up in the first call. The dialer parameter lets a test
  // count or replace dials.
  std::shared_ptr<SDK> Make(std::shared_ptr<Credentials> creds, grpcclient::Dialer dialer = grpcclient::Dial) {
    Config conf{.Credentials = std::move(creds),
                .DialContextTimeout = oru::testing::kHangGuard,
                .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                .Endpoint = cloud_->address()};
    auto sdk = SDK::BuildWithDialer(conf, {}, std::move(dialer));
    EXPECT_TRUE(sdk.ok()) << fendral::errors::TextOf(sdk.error());
    return *sdk;
  }
  // An error from the listing, the dial, the token or the request itself comes back in the same
  // Result, so tests that care which step failed look at the text or at the cloud's recorded
  // calls.
  fendral::errors::Result<Sample> Get(SDK& sdk, const std::string& service_id) {
    zarvok::cloud::sample::v1::GetSampleRequest request;
    request.set_sample_id("s1");
    return grpcclient::Unary<Sample>(sdk.GetConn(service_id), pkg::context::Context::Background(), kGet, request, {});
  }
  std::unique_ptr<TestCloud> cloud_;
};

TEST(SDKBuildTest, RejectsMissingOrUnknownCredentials) {
  EXPECT_EQ(fendral::errors::TextOf(SDK::Build(pkg::context::Context::Background(), {}).error()),
            "credentials required");
  // Derives straight from Credentials, so it is neither of the two kinds that Build accepts.
  struct Odd : Credentials {};
  auto odd = SDK::Build(pkg::context::Context::Background(), {.Credentials = std::make_shared<Odd>()});
  // rfind with position 0 is a prefix test. The rest of the type name is left open, as a local
  // class in an unnamed namespace has no portable spelling.
  EXPECT_EQ(fendral::errors::TextOf(odd.error()).rfind("unsupported credentials type sdk::", 0), 0u)
      << fendral::errors::TextOf(odd.error());
  auto ok = SDK::Build(pkg::context::Context::Background(), {.Credentials = std::make_shared<FixedToken>()});
  ASSERT_TRUE(ok.ok());
  // conf() returns the settings with defaults filled in: an empty endpoint became
  // kDefaultEndpoint, and a timeout of 0 became 20 s.
  EXPECT_EQ((*ok)->conf().Endpoint, kDefaultEndpoint);
  EXPECT_EQ((*ok)->conf().DialContextTimeout, std::chrono::seconds(20));
  // Endpoint only reads the table and does not start a listing, so before the first call even a
  // common id is absent.
  EXPECT_FALSE((*ok)->Endpoint("compute"));
}

TEST_F(SDKTest, ConcurrentFirstCallsListOnceAndDialEachAddressOnce) {
  std::atomic<int> dials{0};
  // Counts each dial and then does the real one, so the calls still reach the cloud.
  auto sdk = Make(std::make_shared<FixedToken>(), [&](const pkg::context::Context& ctx, const std::string& a,
                                                      const std::vector<grpcclient::DialOption>& o) {
    ++dials;
    return grpcclient::Dial(ctx, a, o);
  });
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] {
      // Odd i asks for "compute" and even i for "iam", five threads each, so the listing is shared
      // across service ids and not just among callers of one id.
      if (Get(*sdk, i % 2 ? "compute" : "iam").ok()) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 10);
  EXPECT_EQ(cloud_->Calls(std::string(kEndpointListMethod)).size(), 1u);
  // The listed services live at the API endpoint's own address: one connection for all.
  EXPECT_EQ(dials, 1);
}

TEST_F(SDKTest, FailedListingIsSharedAndRepeatedByTheNextCall) {
  std::atomic<bool> fail{true};
  // The handler reads the flag at each call, so the test can turn the listing from failing to
  // working without setting a new handler.
  cloud_->SetHandler(std::string(kEndpointListMethod), [&](const RecordedCall&, Reply& reply) {
    if (fail) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "down");
    auto* out = reply.Add();
    // The reply is handed over as a generic message, so its fields are found by name through
    // reflection. Only "compute" is listed, which is what makes "dns" unavailable further down.
    auto* e = out->GetReflection()->AddMessage(out, out->GetDescriptor()->FindFieldByName("endpoints"));
    e->GetReflection()->SetString(e, e->GetDescriptor()->FindFieldByName("id"), "compute");
    e->GetReflection()->SetString(e, e->GetDescriptor()->FindFieldByName("address"), cloud_->address());
    return grpc::Status::OK;
  });
  auto sdk = Make(std::make_shared<FixedToken>());
  EXPECT_EQ(fendral::errors::TextOf(Get(*sdk, "compute").error()), "rpc error: code = Unavailable desc = down");
  fail = false;
  // The failure was not kept: this call lists again and finds the service. Had the first error
  // been stored for good, one brief outage would break the SDK for the rest of the run.
  EXPECT_TRUE(Get(*sdk, "compute").ok());
  EXPECT_EQ(cloud_->Calls(std::string(kEndpointListMethod)).size(), 2u);
  auto missing = Get(*sdk, "dns");
  // As finds the typed error, so a caller can read the service id without parsing the text.
  auto* err = fendral::errors::As<ServiceIsNotAvailableError>(missing.error());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->ServiceID, "dns");
  EXPECT_EQ(err->Text(), "Service \"dns\" is not available at Rudud API endpoint \"" + cloud_->address() +
                             "\". Available services: [compute]");
}

TEST_F(SDKTest, CallsCarryTheBearerTokenButTheListingDoesNot) {
  auto creds = std::make_shared<FixedToken>();
  auto sdk = Make(creds);
  ASSERT_TRUE(Get(*sdk, "compute").ok());
  ASSERT_TRUE(Get(*sdk, "compute").ok());
  auto gets = cloud_->Calls(kGet);
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].Header("authorization"), "Bearer t1.fixed");
  // The listing has to work before any token exists, since exchanging credentials may itself need
  // an endpoint from the list.
  EXPECT_EQ(cloud_->Calls(std::string(kEndpointListMethod))[0].Header("authorization"), "");
  // A token without expiry is kept for 60 seconds.
  EXPECT_EQ(creds->calls, 1);
}

TEST_F(SDKTest, ExchangeableCredentialsAskTheTokenServiceOnce) {
  cloud_->SetHandler(std::string(kIamTokenCreateMethod), [](const RecordedCall&, Reply& reply) {
    auto* out = reply.Add();
    out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("iam_token"), "t1.exchanged");
    auto* ts = out->GetReflection()->MutableMessage(out, out->GetDescriptor()->FindFieldByName("expires_at"));
    // An hour ahead, in seconds since the epoch, so the token is still valid at the second Get and
    // no new exchange is due.
    ts->GetReflection()->SetInt64(ts, ts->GetDescriptor()->FindFieldByName("seconds"), time(nullptr) + 3600);
    return grpc::Status::OK;
  });
  auto sdk = Make(std::make_shared<OAuth>());
  ASSERT_TRUE(Get(*sdk, "compute").ok());
  ASSERT_TRUE(Get(*sdk, "compute").ok());
  auto creates = cloud_->Calls(std::string(kIamTokenCreateMethod));
  ASSERT_EQ(creates.size(), 1u);
  // The exchange carries no bearer token, because it is the call that obtains one; the credential
  // travels in the request body instead.
  EXPECT_EQ(creates[0].Header("authorization"), "");
  EXPECT_NE(creates[0].request().DebugString().find("oauth-secret"), std::string::npos);
  EXPECT_EQ(cloud_->Calls(kGet)[1].Header("authorization"), "Bearer t1.exchanged");
}

// What a call sends in a masked field (the OAuth token of the exchange) is a
// secret of the run once it is sent, with no payload log on the connection.
TEST_F(SDKTest, WhatACallSendsMaskedIsASecretWithoutAnyLog) {
  // The list of secrets is shared by the whole process. Clearing it first proves that this test's
  // call added the token; clearing it again at the end keeps the token out of later tests.
  pkg::logutil::ForgetSecrets();
  auto sdk = Make(std::make_shared<OAuth>());
  ASSERT_TRUE(Get(*sdk, "compute").ok());
  EXPECT_EQ(pkg::logutil::HideSecrets("oauth-secret refused").value_or(""), "*** hidden *** refused");
  pkg::logutil::ForgetSecrets();
}

TEST_F(SDKTest, FailedTokenRequestFailsTheCallUnauthenticated) {
  cloud_->SetHandler(std::string(kIamTokenCreateMethod), tests::testcloud::FailWith(grpc::StatusCode::UNAVAILABLE, "iam down"));
  auto sdk = Make(std::make_shared<OAuth>());
  auto result = Get(*sdk, "compute");
  auto [status, found] = pkg::grpcstatus::FromError(result.error());
  // The code becomes Unauthenticated although the token service answered Unavailable; the original
  // status survives only as text in the message.
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kUnauthenticated);
  EXPECT_EQ(status->message, "iam token create failed: rpc error: code = Unavailable desc = iam down");
  EXPECT_TRUE(cloud_->Calls(kGet).empty());
}

// Every token the SDK holds passes one check: an empty one is refused,
// naming where it came from, whether the command prints it or sends it.
TEST_F(SDKTest, AnEmptyTokenIsRefusedNamingItsSource) {
  // Both token methods answer with success and a message that has no field set, so iam_token reads
  // as empty.
  for (std::string_view method : {kIamTokenCreateMethod, kIamTokenCreateForServiceAccountMethod}) {
    cloud_->SetHandler(std::string(method), [](const RecordedCall&, Reply& reply) {
      reply.Add();
      return grpc::Status::OK;
    });
  }
  const auto ctx = pkg::context::Context::Background();
  // The second argument is the source name that the refusal must quote.
  auto given = Make(NewIAMTokenCredentials("", "the federation sign-in"));
  // The three token requests run while this array is initialised, so the loop below only compares
  // stored results.
  const struct {
    const char* what;
    fendral::errors::Result<CreateIamTokenResponse> token;
    std::string message;
  } rows[] = {
      {"exchanged", Make(std::make_shared<OAuth>())->CreateIAMToken(ctx),
       "the IAM token service gave an empty IAM token"},
      {"given by the credentials", given->CreateIAMToken(ctx), "the federation sign-in gave an empty IAM token"},
      {"of a service account", Make(std::make_shared<FixedToken>())->CreateIAMTokenForServiceAccount(ctx, "sa-1"),
       "the IAM token service gave an empty IAM token"},
  };
  for (const auto& row : rows) {
    ASSERT_FALSE(row.token.ok()) << row.what;
    EXPECT_EQ(fendral::errors::TextOf(row.token.error()), row.message) << row.what;
  }
  // The same refusal met on the way to a request is wrapped as an Unauthenticated status, and the
  // request is not sent.
  auto call = Get(*given, "compute");
  auto [status, found] = pkg::grpcstatus::FromError(call.error());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kUnauthenticated);
  EXPECT_EQ(status->message, "iam token create failed: the federation sign-in gave an empty IAM token");
  EXPECT_TRUE(cloud_->Calls(kGet).empty());
}

// The token requests pass the text check of every request: one that is not
// UTF-8 is refused unsent, as that refusal rather than as a failed sign-in;
// the impersonation request before the endpoints are even listed.
TEST_F(SDKTest, TokenRequestsThatAreNotUTF8AreRefusedUnsent) {
  // The byte 0xff occurs in no valid UTF-8 text, so one such byte is enough to make the field
  // invalid.
  auto result = Get(*Make(std::make_shared<OAuth>("oauth-\xff")), "compute");
  auto refused = pkg::genutil::FindInvalidUTF8(result.error());
  ASSERT_NE(refused, nullptr) << fendral::errors::TextOf(result.error());
  EXPECT_EQ(refused->Text(), "request field 'zarvok_passport_oauth_token' is not valid UTF-8");
  EXPECT_TRUE(cloud_->Calls(std::string(kIamTokenCreateMethod)).empty());
  EXPECT_TRUE(cloud_->Calls(kGet).empty());

  // Drops the listing recorded by the first half, so the last check can demand that no call of any
  // method was made.
  cloud_->ClearCalls();
  auto token = Make(std::make_shared<FixedToken>())
                   ->CreateIAMTokenForServiceAccount(pkg::context::Context::Background(), "sa-\xff");
  refused = pkg::genutil::FindInvalidUTF8(token.error());
  ASSERT_NE(refused, nullptr) << fendral::errors::TextOf(token.error());
  EXPECT_EQ(refused->Text(), "request field 'service_account_id' is not valid UTF-8");
  EXPECT_TRUE(cloud_->Calls().empty());
}

TEST_F(SDKTest, InsecureSkipsVerificationWhileUntrustedRootsFailTheDial) {
  // Both dials are bounded by the hang guard only: a refused chain ends the
  // dial at once, with its own error rather than the timeout's.
  auto build = [&](bool insecure) {
    // The roots come from a second cloud, started just for its CA text, so they do not vouch for
    // the certificate of cloud_. Success with insecure set therefore shows that verification was
    // skipped.
    return *SDK::Build(pkg::context::Context::Background(),
                       {.Credentials = std::make_shared<FixedToken>(),
                        .DialContextTimeout = oru::testing::kHangGuard,
                        .TLSConfig = sdk::TLSConfig{.InsecureSkipVerify = insecure,
                                                    .RootCAs = TestCloud::Start()->ca_pem()},
                        .Endpoint = cloud_->address()});
  };
  EXPECT_TRUE(Get(*build(true), "compute").ok());
  EXPECT_EQ(fendral::errors::TextOf(Get(*build(false), "compute").error()),
            "error dialing endpoint '" + cloud_->address() +
                "': the server's certificate for 127.0.0.1 could not be verified: unable to get local issuer certificate");
}

// The way a child `oru` trusts the test cloud: the runtime's standard root
// file, read once per process (hence a process of its own).
TEST(SDKRootsTest, DefaultRootsComeFromTheRuntimesRootFile) {
  // This style starts the test binary anew for the child instead of only forking, so no root file
  // has been read there yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child and reports through its exit code: 0 when the check returned no
  // error, 1 otherwise. No RootCAs are given, so trust can come only from the environment
  // variable, which is set before the SDK is built.
  EXPECT_EXIT(
      {
        auto cloud = TestCloud::Start();
        setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud->ca_file().c_str(), 1);
        auto sdk = *SDK::Build(pkg::context::Context::Background(),
                               {.Credentials = std::make_shared<FixedToken>(), .Endpoint = cloud->address()});
        int code = sdk->CheckEndpointConnection(pkg::context::Context::Background(), "compute") ? 1 : 0;
        sdk.reset();
        cloud.reset();  // std::exit skips the destructors, and the cloud's CA file goes with the cloud
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SDKTest, ResolveGathersEveryFailure) {
  // Fails with the given text, or succeeds when the text is empty. Refusal is null, so Resolve
  // goes on to Run. Each Run overwrites err_, which allows the same object to be resolved twice
  // below; a BaseResolver that had failed would abort on a second error.
  struct Fails : Resolver {
    explicit Fails(std::string text) : text_(std::move(text)) {}
    fendral::errors::Error Err() const override { return err_; }
    std::string ID() const override { return ""; }
    fendral::errors::Error Run(const pkg::context::Context&, SDK&, const grpcclient::CallOptions&) override {
      return err_ = text_.empty() ? nullptr : fendral::errors::Plain(text_);
    }
    fendral::errors::Error Refusal() const override { return nullptr; }
    std::string text_;
    fendral::errors::Error err_;
  };
  auto sdk = Make(std::make_shared<FixedToken>());
  EXPECT_EQ(sdk->Resolve(pkg::context::Context::Background(), {}), nullptr);
  Fails ok(""), one("first failed"), two("second failed");
  EXPECT_EQ(fendral::errors::TextOf(sdk->Resolve(pkg::context::Context::Background(), {&ok, &one})), "first failed");
  auto both = fendral::errors::TextOf(sdk->Resolve(pkg::context::Context::Background(), {&one, &two}));
  // Each resolver runs in its own task, so either error may be gathered first and both orders are
  // right.
  EXPECT_TRUE(both == "first failed\nsecond failed" || both == "second failed\nfirst failed") << both;
}

TEST_F(SDKTest, ShutdownClosesTheTable) {
  auto sdk = Make(std::make_shared<FixedToken>());
  // Connects first, so that Shutdown has an open connection to close.
  ASSERT_EQ(sdk->CheckEndpointConnection(pkg::context::Context::Background(), "compute"), nullptr);
  EXPECT_EQ(sdk->Shutdown(pkg::context::Context::Background()), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(sdk->CheckEndpointConnection(pkg::context::Context::Background(), "compute")),
            "grpcclient: client connection context closed");
  // A second Shutdown is harmless and reports no error.
  EXPECT_EQ(sdk->Shutdown(pkg::context::Context::Background()), nullptr);
}

}  // namespace
}  // namespace sdk
