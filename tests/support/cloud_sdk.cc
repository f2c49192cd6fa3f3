/*
 * Connects an in-process SDK to a test cloud and runs resolvers through it. CloudClientsTest
 * starts a cloud for each test and connects with ConnectSDK before the test body uses either. The
 * free resolve helpers turn errors into text for the test to compare, while ExpectResolved does
 * the comparing itself.
 */
#include "tests/support/cloud_sdk.h"

#include "sdk/credentials_kinds.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "tests/support/hang_guard.h"

namespace oru::testing {

std::shared_ptr<sdk::SDK> ConnectSDK(tests::testcloud::TestCloud& cloud, const std::string& iam_token) {
  auto built = sdk::SDK::Build(pkg::context::Context::Background(),
                               {.Credentials = sdk::NewIAMTokenCredentials(iam_token),
                                .DialContextTimeout = kHangGuard,
                                .TLSConfig = sdk::TLSConfig{.RootCAs = cloud.ca_pem()},
                                .Endpoint = cloud.address()});
  EXPECT_TRUE(built.ok()) << fendral::errors::TextOf(built.error());
  // The expectation above does not end the test, so a caller can receive null and has to check it,
  // as SetUp does.
  return built.ok() ? *built : nullptr;
}

std::string ResolvedId(sdk::SDK& sdk, std::unique_ptr<sdk::Resolver> resolver) {
  auto err = sdk.Resolve(pkg::context::Context::Background(), {resolver.get()});
  // The id is read only after a Resolve without error.
  return err ? "error: " + fendral::errors::TextOf(err) : resolver->ID();
}

std::pair<std::string, std::string> ResolvedIds(sdk::SDK& sdk, const ResolverConstructor& by_name,
                                                const std::string& name, const std::string& folder,
                                                const ResolverConstructor& by_id, const std::string& id) {
  std::string named, identified;
  // The resolvers write through these pointers, so the strings must outlive the Resolve call.
  auto name_resolver = by_name(name, {sdk::sdkresolvers::FolderID(folder), sdk::sdkresolvers::Out(&named)});
  auto id_resolver = by_id(id, {sdk::sdkresolvers::Out(&identified)});
  if (auto err = sdk.Resolve(pkg::context::Context::Background(), {name_resolver.get(), id_resolver.get()})) {
    // One failure discards both results: the first string carries the error and the second is
    // empty, even if the other resolver found its id.
    return {"error: " + fendral::errors::TextOf(err), ""};
  }
  return {named, identified};
}

void CloudClientsTest::SetUp() {
  // The generated clients against the store's own answers.
  cloud_ = tests::testcloud::TestCloud::StartPlain();
  sdk_ = ConnectSDK(*cloud_);
  // A fatal failure in SetUp keeps the test body from running with a null SDK.
  ASSERT_NE(sdk_, nullptr);
}

void CloudClientsTest::ExpectResolved(const std::string& name, const std::string& id, const std::string& folder_id,
                                      const sdk::sdkresolvers::NameResolverConstructor& by_name,
                                      const IdResolverConstructor& by_id) {
  // Both start empty, so a resolver that writes nothing fails the comparison with a non-empty
  // `id`.
  std::string named, identified;
  auto n = by_name(name, {sdk::sdkresolvers::FolderID(folder_id), sdk::sdkresolvers::Out(&named)});
  auto i = by_id(id, {sdk::sdkresolvers::Out(&identified)});
  auto err = sdk_->Resolve(ctx_, {n.get(), i.get()});
  EXPECT_FALSE(err) << name << ": " << fendral::errors::TextOf(err);
  EXPECT_EQ(named, id) << name;
  EXPECT_EQ(identified, id) << name;
}

}  // namespace oru::testing
