// The schemas of folders, clouds, service accounts, authorized keys, API keys
// and access keys: every name registered, the rules where they differ from
// the common ones, the log masks, and one call of every service through its
// generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "pkg/protoregistry/registry.h"
#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/logutil/hide_message.h"
#include "sdk/sdk.h"
#include "tests/testcloud/iam_handlers.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/iam/v1/api_key_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/awscompatibility/access_key_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/key_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/service_account_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace iam = zarvok::cloud::iam::v1;
namespace aws = zarvok::cloud::iam::v1::awscompatibility;
namespace rm = zarvok::cloud::resourcemanager::v1;
using pkg::genutil::Mask;
using pkg::genutil::MaskedField;
using pkg::genutil::Violations;

TEST(IamSchemas, EveryNameIsRegistered) {
  std::vector<std::string> messages;
  auto add = [&](const std::string& package, std::vector<const char*> names) {
    for (const char* n : names) messages.push_back(package + "." + n);
  };
  add("zarvok.cloud.resourcemanager.v1",
      {"Folder", "GetFolderRequest", "ListFoldersRequest", "ListFoldersResponse", "CreateFolderRequest",
       "CreateFolderMetadata", "UpdateFolderRequest", "UpdateFolderMetadata", "DeleteFolderRequest",
       "DeleteFolderMetadata", "ListFolderOperationsRequest", "ListFolderOperationsResponse", "Rudud",
       "GetCloudRequest", "ListCloudsRequest", "ListCloudsResponse", "CreateCloudRequest", "CreateCloudMetadata",
       "ListCloudOperationsRequest", "ListCloudOperationsResponse", "UpdateCloudRequest", "UpdateCloudMetadata",
       "DeleteCloudRequest", "DeleteCloudMetadata"});
  add("zarvok.cloud.iam.v1",
      {"ServiceAccount", "GetServiceAccountRequest", "ListServiceAccountsRequest", "ListServiceAccountsResponse",
       "CreateServiceAccountRequest", "CreateServiceAccountMetadata", "UpdateServiceAccountRequest",
       "UpdateServiceAccountMetadata", "DeleteServiceAccountRequest", "DeleteServiceAccountMetadata",
       "ListServiceAccountOperationsRequest", "ListServiceAccountOperationsResponse", "Key", "GetKeyRequest",
       "ListKeysRequest", "ListKeysResponse", "CreateKeyRequest", "CreateKeyResponse", "UpdateKeyRequest",
       "UpdateKeyMetadata", "DeleteKeyRequest", "DeleteKeyMetadata", "ListKeyOperationsRequest",
       "ListKeyOperationsResponse", "ApiKey", "GetApiKeyRequest", "ListApiKeysRequest", "ListApiKeysResponse",
       "CreateApiKeyRequest", "CreateApiKeyResponse", "UpdateApiKeyRequest", "UpdateApiKeyMetadata",
       "DeleteApiKeyRequest", "DeleteApiKeyMetadata", "ListApiKeyOperationsRequest",
       "ListApiKeyOperationsResponse"});
  add("zarvok.cloud.iam.v1.awscompatibility",
      {"AccessKey", "GetAccessKeyRequest", "ListAccessKeysRequest", "ListAccessKeysResponse",
       "CreateAccessKeyRequest", "CreateAccessKeyResponse", "UpdateAccessKeyRequest", "UpdateAccessKeyMetadata",
       "DeleteAccessKeyRequest", "DeleteAccessKeyMetadata", "ListAccessKeyOperationsRequest",
       "ListAccessKeyOperationsResponse"});
  for (const std::string& name : messages) {
    EXPECT_NE(reg::FindMessageTypeByName(name), nullptr) << name;
    EXPECT_NE(reg::Prototype(name), nullptr) << name;
  }
  for (const char* name : {"zarvok.cloud.resourcemanager.v1.Folder.Status", "zarvok.cloud.iam.v1.Key.Algorithm",
                           "zarvok.cloud.iam.v1.KeyFormat"}) {
    EXPECT_NE(reg::FindEnumTypeByName(name), nullptr) << name;
  }
  const std::vector<std::pair<std::string, int>> services = {
      {"zarvok.cloud.resourcemanager.v1.FolderService", 9},
      {"zarvok.cloud.resourcemanager.v1.CloudService", 9},
      {"zarvok.cloud.iam.v1.ServiceAccountService", 9},
      {"zarvok.cloud.iam.v1.KeyService", 6},
      {"zarvok.cloud.iam.v1.ApiKeyService", 6},
      {"zarvok.cloud.iam.v1.awscompatibility.AccessKeyService", 6},
  };
  for (const auto& [name, methods] : services) {
    const auto* s = reg::FindServiceByName(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->method_count(), methods) << name;
  }
}

// The gaps in the wire numbers and the options of the methods that differ.
TEST(IamSchemas, WireNumbersAndMethodOptions) {
  EXPECT_EQ(rm::Rudud::descriptor()->FindFieldByNumber(5), nullptr);
  EXPECT_EQ(rm::Rudud::descriptor()->FindFieldByName("organization_id")->number(), 6);
  EXPECT_EQ(iam::Key::descriptor()->FindFieldByNumber(8), nullptr);
  EXPECT_EQ(iam::Key::descriptor()->FindFieldByName("last_used_at")->number(), 9);
  EXPECT_EQ(iam::Key::descriptor()->FindOneofByName("subject")->field_count(), 2);
  EXPECT_EQ(iam::KeyFormat_descriptor()->value(0)->name(), "PEM_FILE");
  EXPECT_TRUE(iam::KeyFormat_descriptor()->options().GetExtension(zarvok::cloud::api::tools::enumeration)
                  .lint_skip().unspecified_value());
  const auto* access_key = aws::AccessKey::descriptor();
  EXPECT_EQ(access_key->FindFieldByNumber(6), nullptr);
  EXPECT_TRUE(access_key->IsReservedNumber(6));
  EXPECT_EQ(access_key->FindFieldByName("last_used_at")->number(), 7);
  aws::AccessKey k;
  k.mutable_last_used_at()->set_seconds(1);
  EXPECT_EQ(static_cast<unsigned char>(k.SerializeAsString()[0]), (7 << 3) | 2);

  auto method = [](const std::string& path) {
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  const auto* update_ab = method("/zarvok.cloud.resourcemanager.v1.CloudService/UpdateAccessBindings");
  EXPECT_EQ(update_ab->options().GetExtension(google::api::http).post(),
            "/resource-manager/v1/clouds/{resource_id}:updateAccessBindings");
  EXPECT_TRUE(update_ab->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb());
  EXPECT_EQ(update_ab->options().GetExtension(zarvok::cloud::api::operation).response(),
            "access.AccessBindingsOperationResult");
  const auto* delete_folder = method("/zarvok.cloud.resourcemanager.v1.FolderService/Delete");
  EXPECT_EQ(delete_folder->options().GetExtension(google::api::http).delete_(),
            "/resource-manager/v1/folders/{folder_id}");
  EXPECT_EQ(delete_folder->options().GetExtension(zarvok::cloud::api::operation).metadata(), "DeleteFolderMetadata");
  const auto* create_key = method("/zarvok.cloud.iam.v1.KeyService/Create");
  EXPECT_EQ(create_key->output_type(), iam::CreateKeyResponse::descriptor());
  EXPECT_FALSE(create_key->options().HasExtension(zarvok::cloud::api::operation));
  EXPECT_EQ(method("/zarvok.cloud.iam.v1.awscompatibility.AccessKeyService/ListOperations")
                ->options()
                .GetExtension(google::api::http)
                .get(),
            "/iam/aws-compatibility/v1/accessKeys/{access_key_id}/operations");
  EXPECT_EQ(method("/zarvok.cloud.iam.v1.ServiceAccountService/Update")
                ->options()
                .GetExtension(google::api::http)
                .patch(),
            "/iam/v1/serviceAccounts/{service_account_id}");
}

// "path: message" for every violation, in order.
std::vector<std::string> Found(const google::protobuf::Message& m, const std::vector<std::string>& mask = {}) {
  Violations v;
  pkg::genutil::Validate(m, MaskedField::Root(mask.empty() ? nullptr : Mask::FromPaths(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

std::string Letters(int n) { return std::string(n, 'a'); }

std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";  // two bytes each
  return s;
}

template <typename M>
std::unique_ptr<google::protobuf::Message> Make(std::function<void(M&)> fill) {
  auto m = std::make_unique<M>();
  fill(*m);
  return m;
}

struct Case {
  const char* what;
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

const std::string kCreateName = "name: Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
const std::string kUpdateCloudName = "name: Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
const std::string kKeyPattern = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
const std::string kValuePattern = "Field does not match the pattern /[-_0-9a-z]*/";
const std::string kBelow1000 = "page_size: Value must be less than or equal to 1000";
const std::string kRange1000 = "page_size: Value must be in the range of 0 to 1000";

TEST(IamSchemas, NamesLabelsAndPageSizes) {
  auto folder = [](std::string name) {
    return [name] {
      return Make<rm::CreateFolderRequest>([&](auto& r) {
        r.set_cloud_id("c");
        r.set_name(name);
      });
    };
  };
  auto cloud_update = [](std::string name) {
    return [name] {
      return Make<rm::UpdateCloudRequest>([&](auto& r) {
        r.set_cloud_id("c");
        r.set_name(name);
      });
    };
  };
  auto page = [](int64_t size) {
    return [size](auto& r) { r.set_page_size(size); };
  };
  const std::vector<Case> cases = {
      {"empty create name: required only", folder(""), {"name: Field is required"}},
      {"two letters", folder("ab"), {kCreateName}},
      {"ends in a hyphen", folder("abc-"), {kCreateName}},
      {"capital letter", folder("aBc"), {kCreateName}},
      {"letters, hyphen, digits pass", folder("abc-12"), {}},
      {"63 letters pass", folder(Letters(63)), {}},
      {"64 letters fail", folder(Letters(64)), {kCreateName}},
      {"empty update name fails the cloud's update pattern", cloud_update(""), {kUpdateCloudName}},
      {"one letter passes it", cloud_update("a"), {}},
      {"a mask of description skips id, name and labels",
       [] { return Make<rm::UpdateCloudRequest>([](auto& r) { (*r.mutable_labels())["1"] = "A"; }); },
       {},
       {"description"}},
      {"service account update takes name as required",
       [] { return Make<iam::UpdateServiceAccountRequest>([](auto& r) { r.set_service_account_id("s"); }); },
       {"name: Field is required"}},
      {"but not under a mask of description",
       [] { return Make<iam::UpdateServiceAccountRequest>([](auto& r) { r.set_service_account_id("s"); }); },
       {},
       {"description"}},
      {"labels: size once, then each entry's key and value",
       [] {
         return Make<iam::CreateServiceAccountRequest>([](auto& r) {
           r.set_folder_id("f");
           r.set_name("sa1");
           for (int i = 0; i < 64; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
           (*r.mutable_labels())["1x"] = "Up";
         });
       },
       {"labels: Number of elements must be less than or equal to 64", "labels[1x]: " + kKeyPattern,
        "labels: " + kValuePattern}},
      {"empty key: both key rules at plain labels; long key only its length",
       [] {
         return Make<rm::CreateCloudRequest>([](auto& r) {
           r.set_organization_id("o");
           r.set_name("cloud");
           (*r.mutable_labels())[""] = "";
           (*r.mutable_labels())[Letters(64)] = "";
         });
       },
       {"labels: Length must be in the range of 1 to 63", "labels: " + kKeyPattern,
        "labels[" + Letters(64) + "]: Length must be in the range of 1 to 63"}},
      {"list clouds: no organization needed, 51 characters too many",
       [] { return Make<rm::ListCloudsRequest>([](auto& r) { r.set_organization_id(Letters(51)); }); },
       {"organization_id: Length must be less than or equal to 50"}},
      {"folders need their cloud; long filter",
       [] { return Make<rm::ListFoldersRequest>([](auto& r) { r.set_filter(Letters(1001)); }); },
       {"cloud_id: Field is required", "filter: Length must be less than or equal to 1000"}},
      {"list folders: negative page size passes, 1001 fails",
       [] {
         return Make<rm::ListFoldersRequest>([](auto& r) {
           r.set_cloud_id("c");
           r.set_page_size(-5);
         });
       },
       {}},
      {"list clouds 1001", [=] { return Make<rm::ListCloudsRequest>(page(1001)); }, {kBelow1000}},
      {"list keys -1 passes", [=] { return Make<iam::ListKeysRequest>(page(-1)); }, {}},
      {"list access keys -1 passes", [=] { return Make<aws::ListAccessKeysRequest>(page(-1)); }, {}},
      {"list access keys 1001", [=] { return Make<aws::ListAccessKeysRequest>(page(1001)); }, {kBelow1000}},
      {"list api keys -1: a range", [=] { return Make<iam::ListApiKeysRequest>(page(-1)); }, {kRange1000}},
      {"list api keys 1001", [=] { return Make<iam::ListApiKeysRequest>(page(1001)); }, {kRange1000}},
      {"list api keys 1000 passes", [=] { return Make<iam::ListApiKeysRequest>(page(1000)); }, {}},
      {"key operations -1",
       [] {
         return Make<iam::ListKeyOperationsRequest>([](auto& r) {
           r.set_key_id("k");
           r.set_page_size(-1);
         });
       },
       {kRange1000}},
      {"access key operations 1001",
       [] {
         return Make<aws::ListAccessKeyOperationsRequest>([](auto& r) {
           r.set_access_key_id("k");
           r.set_page_size(1001);
         });
       },
       {kRange1000}},
      {"service account operations -1 passes",
       [] {
         return Make<iam::ListServiceAccountOperationsRequest>([](auto& r) {
           r.set_service_account_id("s");
           r.set_page_size(-1);
         });
       },
       {}},
      {"empty key id: required only", [] { return std::make_unique<iam::DeleteKeyRequest>(); },
       {"key_id: Field is required"}},
      {"51 two-byte characters: length only",
       [] { return Make<aws::DeleteAccessKeyRequest>([](auto& r) { r.set_access_key_id(Cyrillic(51)); }); },
       {"access_key_id: Length must be less than or equal to 50"}},
      {"50 two-byte characters pass",
       [] { return Make<iam::GetApiKeyRequest>([](auto& r) { r.set_api_key_id(Cyrillic(50)); }); },
       {}},
      {"create key: empty account and any algorithm number pass",
       [] {
         return Make<iam::CreateKeyRequest>([](auto& r) { r.set_key_algorithm(static_cast<iam::Key::Algorithm>(7)); });
       },
       {}},
      {"description of 257 characters",
       [] {
         return Make<iam::UpdateApiKeyRequest>([](auto& r) {
           r.set_api_key_id("k");
           r.set_description(Letters(257));
         });
       },
       {"description: Length must be less than or equal to 256"}},
      {"description of 256 characters passes",
       [] { return Make<aws::CreateAccessKeyRequest>([](auto& r) { r.set_description(Cyrillic(256)); }); },
       {}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Found(*m, c.mask), c.want) << c.what;
  }
}

TEST(IamSchemas, LogMasks) {
  iam::CreateKeyResponse created;
  created.mutable_key()->set_id("k1");
  created.mutable_key()->set_public_key("-----BEGIN PUBLIC KEY-----");
  created.set_private_key("-----BEGIN PRIVATE KEY-----");
  EXPECT_TRUE(pkg::logutil::HideSensitive(&created));
  EXPECT_EQ(created.key().public_key(), "");
  EXPECT_EQ(created.key().id(), "k1");
  EXPECT_EQ(created.private_key(), "*** hidden ***");
  iam::CreateKeyResponse empty_secret;
  pkg::logutil::HideSensitive(&empty_secret);
  EXPECT_FALSE(empty_secret.has_key());
  EXPECT_EQ(empty_secret.private_key(), "");

  iam::ListKeysResponse keys;
  keys.add_keys()->set_public_key("pem1");
  keys.add_keys()->set_service_account_id("sa");
  keys.set_next_page_token("t");
  pkg::logutil::HideSensitive(&keys);
  EXPECT_EQ(keys.keys(0).public_key(), "");
  EXPECT_EQ(keys.keys(1).service_account_id(), "sa");
  EXPECT_EQ(keys.next_page_token(), "t");

  iam::CreateApiKeyResponse api_key;
  api_key.mutable_api_key()->set_id("a1");
  api_key.set_secret("api-secret-1");
  pkg::logutil::HideSensitive(&api_key);
  EXPECT_EQ(api_key.secret(), "*** hidden ***");
  EXPECT_EQ(api_key.api_key().id(), "a1");
  aws::CreateAccessKeyResponse access_key;
  access_key.mutable_access_key()->set_key_id("key-id-1");
  access_key.set_secret("access-secret-1");
  pkg::logutil::HideSensitive(&access_key);
  EXPECT_EQ(access_key.secret(), "*** hidden ***");
  EXPECT_EQ(access_key.access_key().key_id(), "key-id-1");
  aws::CreateAccessKeyResponse no_secret;
  pkg::logutil::HideSensitive(&no_secret);
  EXPECT_EQ(no_secret.secret(), "");

  // Every operations list masks the keys its operations carry.
  zarvok::cloud::operation::Operation op;
  op.mutable_metadata()->PackFrom(iam::UpdateKeyMetadata());
  iam::Key key;
  key.set_public_key("pem");
  op.mutable_response()->PackFrom(key);
  auto check = [&](google::protobuf::Message* list, const char* what) {
    const auto* f = list->GetDescriptor()->FindFieldByName("operations");
    list->GetReflection()->AddMessage(list, f)->CopyFrom(op);
    EXPECT_TRUE(pkg::logutil::HideSensitive(list)) << what;
    const auto& masked =
        static_cast<const zarvok::cloud::operation::Operation&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0));
    iam::Key inner;
    ASSERT_TRUE(masked.response().UnpackTo(&inner)) << what;
    EXPECT_EQ(inner.public_key(), "") << what;
  };
  rm::ListFolderOperationsResponse a;
  rm::ListCloudOperationsResponse b;
  iam::ListServiceAccountOperationsResponse c;
  iam::ListKeyOperationsResponse d;
  iam::ListApiKeyOperationsResponse e;
  aws::ListAccessKeyOperationsResponse f;
  for (auto [list, what] : std::vector<std::pair<google::protobuf::Message*, const char*>>{
           {&a, "folders"}, {&b, "clouds"}, {&c, "service accounts"}, {&d, "keys"}, {&e, "api keys"},
           {&f, "access keys"}}) {
    check(list, what);
  }

  rm::Folder folder;
  folder.set_name("f");
  EXPECT_FALSE(pkg::logutil::HideSensitive(&folder));
  iam::ServiceAccount account;
  EXPECT_FALSE(pkg::logutil::HideSensitive(&account));
}

class IamClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    tests::testcloud::InstallIamHandlers(*cloud_);
    sdk_ = oru::testing::ConnectSDK(*cloud_, cloud_->Tokens().IssueFor("sa-self"));
    ASSERT_NE(sdk_, nullptr);
  }
  template <typename M>
  M Sent(const std::string& method) {
    return oru::testing::SentRequest<M>(*cloud_, method);
  }
  pkg::context::Context ctx_ = pkg::context::Context::Background();
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

TEST_F(IamClientsTest, ResourceManagerServices) {
  static_assert(rm::FolderServiceClient::kServiceId == std::string_view("resource-manager"));
  static_assert(rm::CloudServiceClient::kServiceId == std::string_view("resource-manager"));
  auto cloud = std::make_unique<rm::Rudud>();
  cloud->set_id("c1");
  cloud->set_name("main");
  cloud->set_organization_id("o1");
  cloud_->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(cloud));
  rm::ListCloudsRequest list_clouds;
  list_clouds.set_filter("name = \"main\"");
  auto clouds = sdk_->ServiceClient<rm::CloudServiceClient>().CloudIterator(ctx_, list_clouds).Take(5);
  ASSERT_TRUE(clouds.ok()) << fendral::errors::TextOf(clouds.error());
  ASSERT_EQ(clouds->size(), 1u);
  EXPECT_EQ((*clouds)[0].organization_id(), "o1");
  EXPECT_EQ(Sent<rm::ListCloudsRequest>("/zarvok.cloud.resourcemanager.v1.CloudService/List").page_size(), 5);

  auto folders = sdk_->ServiceClient<rm::FolderServiceClient>();
  rm::CreateFolderRequest create;
  create.set_cloud_id("c1");
  create.set_name("dev");
  auto op = folders.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  rm::Folder folder;
  ASSERT_TRUE(op->response().UnpackTo(&folder));
  rm::GetFolderRequest get;
  get.set_folder_id(folder.id());
  auto got = folders.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->cloud_id(), "c1");
}

TEST_F(IamClientsTest, ServiceAccountsAndTheirSecrets) {
  static_assert(iam::ServiceAccountServiceClient::kServiceId == std::string_view("iam"));
  static_assert(aws::AccessKeyServiceClient::kServiceId == std::string_view("iam"));
  iam::CreateServiceAccountRequest create_sa;
  create_sa.set_folder_id("f1");
  create_sa.set_name("robot");
  auto op = sdk_->ServiceClient<iam::ServiceAccountServiceClient>().Create(ctx_, create_sa);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  iam::ServiceAccount sa;
  ASSERT_TRUE(op->response().UnpackTo(&sa));
  EXPECT_EQ(sa.name(), "robot");

  // A key pair whose private half matches the public one, which the token
  // service now accepts for the account.
  auto keys = sdk_->ServiceClient<iam::KeyServiceClient>();
  iam::CreateKeyRequest create_key;
  create_key.set_service_account_id(sa.id());
  create_key.set_description("ci");
  auto key = keys.Create(ctx_, create_key);
  ASSERT_TRUE(key.ok()) << fendral::errors::TextOf(key.error());
  EXPECT_EQ(key->key().service_account_id(), sa.id());
  EXPECT_EQ(key->key().key_algorithm(), iam::Key::RSA_2048);
  BIO* bio = BIO_new_mem_buf(key->private_key().data(), static_cast<int>(key->private_key().size()));
  EVP_PKEY* priv = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(priv, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(out, priv);
  char* data = nullptr;
  std::string derived(data, BIO_get_mem_data(out, &data));
  BIO_free(out);
  EVP_PKEY_free(priv);
  EXPECT_EQ(derived, key->key().public_key());
  iam::GetKeyRequest get_key;
  get_key.set_key_id(key->key().id());
  auto got_key = keys.Get(ctx_, get_key);
  ASSERT_TRUE(got_key.ok()) << fendral::errors::TextOf(got_key.error());
  EXPECT_EQ(got_key->description(), "ci");

  // Secrets of API keys and access keys; an empty account is the caller's.
  auto api_key = sdk_->ServiceClient<iam::ApiKeyServiceClient>().Create(ctx_, iam::CreateApiKeyRequest());
  ASSERT_TRUE(api_key.ok()) << fendral::errors::TextOf(api_key.error());
  EXPECT_FALSE(api_key->secret().empty());
  EXPECT_EQ(api_key->api_key().service_account_id(), "sa-self");
  auto api_keys =
      sdk_->ServiceClient<iam::ApiKeyServiceClient>().ApiKeyIterator(ctx_, iam::ListApiKeysRequest()).TakeAll();
  ASSERT_TRUE(api_keys.ok()) << fendral::errors::TextOf(api_keys.error());
  EXPECT_EQ(api_keys->size(), 1u);
  EXPECT_EQ(Sent<iam::ListApiKeysRequest>("/zarvok.cloud.iam.v1.ApiKeyService/List").page_size(), 1000);

  aws::CreateAccessKeyRequest create_access;
  create_access.set_service_account_id(sa.id());
  auto access = sdk_->ServiceClient<aws::AccessKeyServiceClient>().Create(ctx_, create_access);
  ASSERT_TRUE(access.ok()) << fendral::errors::TextOf(access.error());
  EXPECT_FALSE(access->secret().empty());
  EXPECT_FALSE(access->access_key().key_id().empty());
  EXPECT_NE(access->access_key().key_id(), access->access_key().id());
  aws::DeleteAccessKeyRequest remove;
  remove.set_access_key_id(access->access_key().id());
  EXPECT_TRUE(sdk_->ServiceClient<aws::AccessKeyServiceClient>().Delete(ctx_, remove).ok());
}

}  // namespace
