// An in-process SDK connected to the test cloud, and the requests that
// reached it, for tests of generated clients and resolvers.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <google/protobuf/any.pb.h>

#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

// An SDK that reaches the cloud with a fixed IAM token; fails the test when it
// cannot be built.
std::shared_ptr<sdk::SDK> ConnectSDK(tests::testcloud::TestCloud& cloud, const std::string& iam_token = "test-iam-token");

// The request of the one call that reached `method`.
template <typename M>
M SentRequest(const tests::testcloud::TestCloud& cloud, const std::string& method) {
  auto calls = cloud.Calls(method);
  EXPECT_EQ(calls.size(), 1u) << method;
  M m;
  if (!calls.empty()) m.CopyFrom(calls[0].request());
  return m;
}

// Runs one resolver through the SDK: the id it recorded, or "error: " and
// the error's text.
std::string ResolvedId(sdk::SDK& sdk, std::unique_ptr<sdk::Resolver> resolver);

// The message packed in `any` (an operation's metadata or response); fails
// the test when it holds another type.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// The ids that a by-name resolver (in `folder`) and a by-id resolver find in
// one Resolve, as a kind's command would run them; "error: ..." when the
// Resolve fails.
using ResolverConstructor = sdk::sdkresolvers::NameResolverConstructor;
std::pair<std::string, std::string> ResolvedIds(sdk::SDK& sdk, const ResolverConstructor& by_name,
                                                const std::string& name, const std::string& folder,
                                                const ResolverConstructor& by_id, const std::string& id);

// "ok", or the text of the call's error: one value for a test to compare.
template <typename T>
std::string Outcome(const fendral::errors::Result<T>& r) {
  return r.ok() ? "ok" : fendral::errors::TextOf(r.error());
}

// A fresh test cloud and an SDK connected to it, for each test of a
// generated client.
class CloudClientsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The request of the one call that reached `method`.
  template <typename M>
  M Sent(const std::string& method) {
    return SentRequest<M>(*cloud_, method);
  }
  // Resolves `name` in the folder with a kind's by-name resolver and `id`
  // with its by-id one, in one resolve call; both must find `id`.
  using IdResolverConstructor =
      std::function<std::unique_ptr<sdk::Resolver>(std::string, sdk::sdkresolvers::ResolveOptionList)>;
  void ExpectResolved(const std::string& name, const std::string& id, const std::string& folder_id,
                      const sdk::sdkresolvers::NameResolverConstructor& by_name, const IdResolverConstructor& by_id);
  pkg::context::Context ctx_ = pkg::context::Context::Background();
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

}  // namespace oru::testing
