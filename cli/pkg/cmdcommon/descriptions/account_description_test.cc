/*
 * Resolves accounts against a test cloud, through an SDK connected to it, and checks that the id
 * and the name of an account lead to the same id. Each test first puts its account into the cloud,
 * then resolves both texts with one description. The service account test also looks at the
 * recorded List calls, and the user account test supplies its own answer to the login lookup.
 */
#include "cli/pkg/cmdcommon/descriptions/account_description.h"

#include <gtest/gtest.h>

#include "tests/support/cloud_sdk.h"
#include "tests/support/resolve_arg.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/iam/v1/service_account_service.pb.h"
#include "zarvok/cloud/iam/v1/user_account.pb.h"
#include "zarvok/cloud/iam/v1/zarvok_passport_user_account_service.pb.h"

namespace cli::cmdcommon::descriptions {
namespace {

// Each test gets a fresh cloud and connection, so accounts and recorded calls do not carry over
// from one test to another.
class AccountDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    sdk_ = oru::testing::ConnectSDK(*cloud_);
    // A fatal failure in SetUp keeps the test body from running with a null SDK.
    ASSERT_NE(sdk_, nullptr);
  }

  // Resolves a positional value of the kind: its id or its name.
  std::string ResolvePositional(const resolver::Description& desc, const std::string& text,
                                const config::Config& config, std::string* id) {
    // Gives the error text, which the tests expect to be empty, and writes the id found to `id`.
    return oru::testing::ResolvePositional(*sdk_, desc, text, config, id);
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  // Declared after the cloud, so the fixture lets go of the SDK before the cloud it is connected
  // to is destroyed.
  std::shared_ptr<sdk::SDK> sdk_;
};

TEST_F(AccountDescriptionTest, ServiceAccountByIdOrNameInFolder) {
  auto account = std::make_unique<::zarvok::cloud::iam::v1::ServiceAccount>();
  account->set_id("sa-1");
  account->set_name("robot");
  cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(account));
  auto config = config::NewConfig();
  // The name is looked up within this folder; the List requests below must carry it.
  config.FolderID = "folder-1";
  std::string id;
  for (const std::string text : {"robot", "sa-1"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(ResolvePositional(ServiceAccountDescription(), text, config, &id), "");
    EXPECT_EQ(id, "sa-1");
  }
  for (const auto& call : cloud_->Calls("/zarvok.cloud.iam.v1.ServiceAccountService/List")) {
    // A cast to a reference throws on a request of another type, so a wrong message cannot pass
    // unnoticed.
    EXPECT_EQ(dynamic_cast<const ::zarvok::cloud::iam::v1::ListServiceAccountsRequest&>(call.request()).folder_id(),
              "folder-1");
  }
  EXPECT_EQ(ServiceAccountDescription().Args.Full.ID, "service-account-id");
  EXPECT_EQ(ServiceAccountDescription().Args.Full.Name, "service-account-name");
}

TEST_F(AccountDescriptionTest, UserAccountByIdOrLogin) {
  auto account = std::make_unique<::zarvok::cloud::iam::v1::UserAccount>();
  // The stored account has no login; the handler below ties "jane" to the same id.
  account->set_id("user-1");
  cloud_->Put("zarvok.cloud.iam.v1.UserAccountService", std::move(account));
  cloud_->SetHandler("/zarvok.cloud.iam.v1.ZarvokPassportUserAccountService/GetByLogin",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       const auto& request =
                           dynamic_cast<const ::zarvok::cloud::iam::v1::GetUserAccountByLoginRequest&>(call.request());
                       // Any other login is not found, "user-1" included, so that text can resolve
                       // through the lookup by id alone.
                       if (request.login() != "jane") return grpc::Status(grpc::StatusCode::NOT_FOUND, "no login");
                       ::zarvok::cloud::iam::v1::UserAccount found;
                       found.set_id("user-1");
                       reply.Add()->CopyFrom(found);
                       return grpc::Status::OK;
                     });
  std::string id;
  // No scope is needed for either lookup.
  for (const std::string text : {"jane", "user-1"}) {
    SCOPED_TRACE(text);
    // A new config with no folder set is enough, unlike in the service account test.
    ASSERT_EQ(ResolvePositional(UserAccountDescription(), text, config::NewConfig(), &id), "");
    EXPECT_EQ(id, "user-1");
  }
  // The two-item lists in the description are the id and then the name, so the login has to come
  // second.
  EXPECT_EQ(UserAccountDescription().Args.Short.Name, "login");
  EXPECT_EQ(UserAccountDescription().Args.Full.Name, "user-zarvok-login");
}

}  // namespace
}  // namespace cli::cmdcommon::descriptions
