/*
 * Checks the lookup of an image by family against a test cloud that answers the calls and records
 * them. Run builds a fresh resolver each time and leaves it in the fixture, so a test can compare
 * the returned error, the recorded one, the id and the out target.
 */
#include "sdk/sdkresolvers/image_by_family.h"

#include <gtest/gtest.h>

#include "sdk/sdkresolvers/resolver_test_cloud.h"
#include "zarvok/cloud/compute/v1/image.pb.h"
#include "zarvok/cloud/compute/v1/image_service.pb.h"

namespace sdk::sdkresolvers {
namespace {

using fendral::errors::TextOf;
using zarvok::cloud::compute::v1::GetImageLatestByFamilyRequest;
using zarvok::cloud::compute::v1::Image;

constexpr char kLatest[] = "/zarvok.cloud.compute.v1.ImageService/GetLatestByFamily";

class ImageByFamilyTest : public ResolverTestCloud {
 protected:
  // The out target is added here, so a test passes only the scope. A resolver is run once, hence
  // the new one for each call.
  Error Run(ResolveOptionList opts) {
    opts.push_back(Out(&out_));
    resolver_ = ImageByFamilyResolver("base-os", std::move(opts));
    return resolver_->Run(pkg::context::Context::Background(), *sdk_, {});
  }
  std::string out_;
  std::unique_ptr<sdk::Resolver> resolver_;
};

TEST_F(ImageByFamilyTest, TheNewestImageOfTheFamilyInTheFolder) {
  cloud_->SetHandler(kLatest, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    dynamic_cast<Image*>(reply.Add())->set_id("image-7");
    return grpc::Status::OK;
  });
  ASSERT_EQ(Run({FolderID("folder-1")}), nullptr);
  EXPECT_EQ(resolver_->ID(), "image-7");
  EXPECT_EQ(out_, "image-7");
  auto calls = cloud_->Calls(kLatest);
  ASSERT_EQ(calls.size(), 1u);
  const auto& request = dynamic_cast<const GetImageLatestByFamilyRequest&>(calls[0].request());
  EXPECT_EQ(request.folder_id(), "folder-1");
  EXPECT_EQ(request.family(), "base-os");
}

TEST_F(ImageByFamilyTest, Failures) {
  // No folder: a not-found error before any call.
  Error err = Run({});
  // "image from family" is the kind word the resolver gives its base.
  EXPECT_EQ(TextOf(err), "can't resolve image from family without folder id specified");
  EXPECT_TRUE(IsErrNotFound(err));
  EXPECT_TRUE(cloud_->Calls(kLatest).empty());

  // A failed call keeps its cause behind the family.
  cloud_->SetHandler(kLatest, tests::testcloud::FailWith(grpc::StatusCode::NOT_FOUND, "no such family"));
  err = Run({FolderID("folder-1")});
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(TextOf(err).rfind("failed to find image with family \"base-os\": ", 0), 0u) << TextOf(err);
  EXPECT_NE(TextOf(err).find("no such family"), std::string::npos) << TextOf(err);
  EXPECT_EQ(TextOf(resolver_->Err()), TextOf(err));
  EXPECT_EQ(resolver_->ID(), "");
}

}  // namespace
}  // namespace sdk::sdkresolvers
