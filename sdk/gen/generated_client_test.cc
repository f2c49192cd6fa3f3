// The generated clients and iterators of the test schemas, against the test cloud.
#include <gtest/gtest.h>

#include "pkg/grpcstatus/status.h"
#include "sdk/sdk.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/sample/v1/inventory.oru.pb.h"
#include "zarvok/cloud/sample/v1/sample.oru.pb.h"

namespace sdk::gen {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using zarvok::cloud::sample::v1::InventoryServiceClient;
using zarvok::cloud::sample::v1::ListInventoryRequest;
using zarvok::cloud::sample::v1::ListInventoryResponse;

// Drives the generated clients end to end: an SDK built with a fixed token talks to a test cloud
// whose List handler pages three items. The fixture starts the cloud and installs the handler
// before it builds the SDK, which needs the cloud's address and CA. Tests then take clients from
// ServiceClient, walk an iterator or make one call, and check both the results and the requests
// the cloud recorded.
constexpr char kList[] = "/zarvok.cloud.sample.v1.InventoryService/List";

class FixedToken : public NonExchangeableCredentials {
 public:
  fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context&) override {
    return CreateIamTokenResponse{"t1.fixed", std::nullopt};
  }
};

class GeneratedClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    // Three items, paged by offset; the page given by `fail_page` fails.
    cloud_->SetHandler(kList, [this](const RecordedCall& call, Reply& reply) {
      ListInventoryRequest req;
      req.CopyFrom(call.request());
      // The token is the decimal offset of the next item; an empty one starts at 0.
      int start = req.page_token().empty() ? 0 : std::stoi(req.page_token());
      // The match is on the offset, not on a page count: with a page size of 2, a fail_at_ of 2
      // passes the first page and fails the second.
      if (start == fail_at_) return grpc::Status(grpc::StatusCode::INTERNAL, "page failed");
      auto* out = static_cast<ListInventoryResponse*>(reply.Add());
      // With a page size of 2, start 0 gives items 0 and 1 and token "2"; start 2 gives min(3, 4)
      // = 3, so item-2 alone and no token, which ends the listing.
      int end = std::min<int>(3, start + static_cast<int>(req.page_size()));
      for (int i = start; i < end; ++i) out->add_items()->set_item_id("item-" + std::to_string(i));
      if (end < 3) out->set_next_page_token(std::to_string(end));
      return grpc::Status::OK;
    });
    auto sdk = SDK::Build(pkg::context::Context::Background(),
                          {.Credentials = std::make_shared<FixedToken>(),
                           .DialContextTimeout = oru::testing::kHangGuard,
                           .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                           .Endpoint = cloud_->address()});
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences an unset
    // sdk_.
    ASSERT_TRUE(sdk.ok());
    sdk_ = *sdk;
  }
  std::vector<int64_t> PageSizes() {
    std::vector<int64_t> sizes;
    for (const auto& c : cloud_->Calls(kList)) sizes.push_back(static_cast<const ListInventoryRequest&>(c.request()).page_size());
    return sizes;
  }
  // Declared before sdk_, so the fixture drops its SDK reference before the cloud is destroyed.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<SDK> sdk_;
  // The handler reads this at each call, so a test may set it after SetUp; -1 matches no offset.
  int fail_at_ = -1;
};

TEST_F(GeneratedClientTest, TakeAsksEachPageForWhatIsStillWanted) {
  auto client = sdk_->ServiceClient<InventoryServiceClient>();
  EXPECT_EQ(InventoryServiceClient::kServiceId, "sample");
  auto it = client.InventoryIterator(pkg::context::Context::Background(), ListInventoryRequest());
  auto first = it.Take(2);
  ASSERT_TRUE(first.ok()) << fendral::errors::TextOf(first.error());
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[1].item_id(), "item-1");
  // Only one item is left, but the iterator cannot know that: it asks for 2 again, and the short
  // result is no error.
  auto rest = it.Take(2);
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].item_id(), "item-2");
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(PageSizes(), (std::vector<int64_t>{2, 2}));
  EXPECT_EQ(it.request().page_token(), "");
}

TEST_F(GeneratedClientTest, AFailedPageDiscardsTheTake) {
  fail_at_ = 2;
  ListInventoryRequest request;
  request.set_page_size(2);
  auto it = sdk_->ServiceClient<InventoryServiceClient>().InventoryIterator(pkg::context::Context::Background(), request);
  // The first page brought two items, but the result is the error alone, and the iterator keeps
  // that error.
  auto all = it.TakeAll();
  EXPECT_EQ(fendral::errors::TextOf(all.error()), "rpc error: code = Internal desc = page failed");
  EXPECT_EQ(it.Error(), all.error());
  EXPECT_FALSE(it.Next());
}

TEST_F(GeneratedClientTest, UnaryMethodGoesThroughTheSDK) {
  auto sample = std::make_unique<zarvok::cloud::sample::v1::Sample>();
  sample->set_id("s7");
  sample->set_name("seventh");
  cloud_->Put("zarvok.cloud.sample.v1.SampleService", std::move(sample));
  zarvok::cloud::sample::v1::GetSampleRequest request;
  request.set_sample_id("s7");
  auto got = sdk_->ServiceClient<zarvok::cloud::sample::v1::SampleServiceClient>().Get(pkg::context::Context::Background(), request);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->name(), "seventh");
  // The token from FixedToken arrives behind the "Bearer " scheme.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.sample.v1.SampleService/Get")[0].Header("authorization"), "Bearer t1.fixed");
}

}  // namespace
}  // namespace sdk::gen
