// For resolver tests only (header-only, so it stays out of the library): a
// test cloud with an SDK bound to it and helpers that seed the sample
// service's store.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sdk/sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace sdk::sdkresolvers {

inline constexpr char kSampleGet[] = "/zarvok.cloud.sample.v1.SampleService/Get";
inline constexpr char kSampleList[] = "/zarvok.cloud.sample.v1.SampleService/List";

class ResolverTestCloud : public ::testing::Test {
 protected:
  class FixedToken : public NonExchangeableCredentials {
   public:
    fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context&) override {
      return CreateIamTokenResponse{"t1.fixed", std::nullopt};
    }
  };

  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    Config conf{.Credentials = std::make_shared<FixedToken>(),
                .DialContextTimeout = std::chrono::seconds(5),
                .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                .Endpoint = cloud_->address()};
    auto built = SDK::Build(pkg::context::Context::Background(), conf);
    ASSERT_TRUE(built.ok()) << fendral::errors::TextOf(built.error());
    sdk_ = *built;
  }

  void PutSample(const std::string& id, const std::string& name) {
    auto sample = std::make_unique<zarvok::cloud::sample::v1::Sample>();
    sample->set_id(id);
    sample->set_name(name);
    cloud_->Put("zarvok.cloud.sample.v1.SampleService", std::move(sample));
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<SDK> sdk_;
};

}  // namespace sdk::sdkresolvers
