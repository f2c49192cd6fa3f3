/*
 * Drives the federated branch of SDKCredentials through its two kinds of failure. Token store
 * problems must surface while the credentials are built, and a browser problem must surface later,
 * from IAMToken. The fixture supplies the choice, a scripted standard input and a captured error
 * stream; each test supplies the store path and the browser function.
 */
#include "cli/pkg/framework/sdk_credentials.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "api/pkg/grpc/util/status.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/ioutil2/writer.h"
#include "tests/support/run_oru.h"

namespace cli::framework {
namespace {

// The federated sign-in reports its failures in the command line's kinds:
// cache and directory failures as user errors, browser-step failures as
// INTERNAL call errors.
class FederationSignInErrorsTest : public ::testing::Test {
 protected:
  // The choice points at the fixture's streams, which live longer than credentials made inside a
  // test body.
  config::CredentialsChoice Choice(std::string store_path, config::OpenInBrowserFunc browser) {
    config::CredentialsChoice choice;
    choice.Kind = config::CredentialsKind::kFederation;
    choice.Federation = config::FederationCredentials{
        .FederationID = "fed-1",
        .FederationEndpoint = "sign-in.example",
        .TokenStorePath = std::move(store_path),
        .Interactive = true,
        .Stdin = &in_,
        .Stderr = &err_,
        .OpenInBrowser = std::move(browser),
    };
    return choice;
  }

  // One line end is enough to answer the "Press 'enter'" prompt.
  pkg::ioutil2::StringReader in_{"\n"};
  pkg::ioutil2::StringWriter err_;
};

TEST_F(FederationSignInErrorsTest, CacheFailuresAreUserErrors) {
  const std::string dir = oru::testing::MakeTempDir();
  ASSERT_EQ(::mkdir((dir + "/default").c_str(), 0700), 0);  // the cache file is a directory
  // Nothing can be created below /dev/null because it is no directory, and a directory in place of
  // the cache file opens the way to a read failure. Neither case depends on file permissions, so
  // both also fail for root.
  struct Case {
    const char* name;
    std::string store_path;
    std::string message_start;
  } cases[] = {
      {"no directory for the cache", "/dev/null/credentials/default",
       "Failed to create folder to store federation credentials: "},
      {"a cache that cannot be read", dir + "/default", "iam token file '" + dir + "/default' read fail: "},
  };
  for (const auto& c : cases) {
    // This browser function reports success, so an error can come from the token store alone.
    auto creds = SDKCredentials(Choice(c.store_path, [](const std::string&) { return fendral::errors::Error(); }),
                                api::log::NewNop());
    ASSERT_FALSE(creds.ok()) << c.name;
    EXPECT_TRUE(clierrors::IsClientSideError(creds.error())) << c.name;
    auto messages = clierrors::ExtractMessages(creds.error());
    // A single message means the cause is folded into the user's text, not listed beside it.
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_TRUE(messages[0].starts_with(c.message_start)) << c.name << ": " << messages[0];
  }
}

TEST_F(FederationSignInErrorsTest, PromptThenBrowserFailureIsAnInternalCallError) {
  const std::string dir = oru::testing::MakeTempDir();
  auto creds = SDKCredentials(
      Choice(dir + "/default", [](const std::string&) { return fendral::errors::Plain("no browser here"); }),
      api::log::NewNop());
  ASSERT_TRUE(creds.ok()) << fendral::errors::TextOf(creds.error());
  // The SDK takes such credentials' tokens as they are, so the adapter must show this interface to
  // be asked for one.
  auto* federation = dynamic_cast<sdk::NonExchangeableCredentials*>(creds->get());
  ASSERT_NE(federation, nullptr);
  auto token = federation->IAMToken(pkg::context::Context::Background());
  ASSERT_FALSE(token.ok());
  // The prompt has to be written before the browser function runs, even though that function then
  // fails.
  EXPECT_NE(err_.str().find("Press 'enter' to continue..."), std::string::npos) << err_.str();
  EXPECT_TRUE(clierrors::IsRPCError(token.error()));
  auto [status, found] = api::grpc::util::StatusFromError(token.error());
  ASSERT_TRUE(found);
  EXPECT_EQ(status.code, pkg::grpcstatus::Code::kInternal);
  EXPECT_EQ(status.message, "no browser here");
}

}  // namespace
}  // namespace cli::framework
