// The symmetric-key schemas of the key management service: both files found
// by name on first use, the enumeration tables and lint options, the rules
// that differ from the common ones, the masking of the operation list, and
// the client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_key_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace kms = zarvok::cloud::kms::v1;
using oru::testing::MakeRow;

// The trailing dot lets names be appended directly. The package value in Family() has no dot, so
// the two are not interchangeable.
const std::string kPackage = "zarvok.cloud.kms.v1.";

oru::testing::SchemaFamily Family() {
  const std::string dir = "zarvok/cloud/kms/v1/";
  const std::string package = "zarvok.cloud.kms.v1";
  // Messages are 3 in the key file and 23 in the service file, 26 together, counting the
  // LabelsEntry types generated for map fields. The totals are kept by hand, so a new message or
  // method has to be added to its row and to the count.
  return {
      .files =
          {
              {dir + "symmetric_key.proto",
               package,
               {"google/protobuf/timestamp.proto", "google/protobuf/duration.proto"},
               {"SymmetricKey", "SymmetricKeyVersion", "SymmetricKey.LabelsEntry"},
               {"SymmetricAlgorithm", "SymmetricKey.Status", "SymmetricKeyVersion.Status"},
               {}},
              {dir + "symmetric_key_service.proto",
               package,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
                "google/protobuf/duration.proto", "zarvok/cloud/access/access.proto",
                "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
                "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", dir + "symmetric_key.proto"},
               {"CreateSymmetricKeyRequest", "CreateSymmetricKeyMetadata", "GetSymmetricKeyRequest",
                "ListSymmetricKeysRequest", "ListSymmetricKeysResponse", "ListSymmetricKeyVersionsRequest",
                "ListSymmetricKeyVersionsResponse", "UpdateSymmetricKeyRequest", "UpdateSymmetricKeyMetadata",
                "DeleteSymmetricKeyRequest", "DeleteSymmetricKeyMetadata", "SetPrimarySymmetricKeyVersionRequest",
                "SetPrimarySymmetricKeyVersionMetadata", "RotateSymmetricKeyRequest", "RotateSymmetricKeyMetadata",
                "ScheduleSymmetricKeyVersionDestructionRequest", "ScheduleSymmetricKeyVersionDestructionMetadata",
                "CancelSymmetricKeyVersionDestructionRequest", "CancelSymmetricKeyVersionDestructionMetadata",
                "ListSymmetricKeyOperationsRequest", "ListSymmetricKeyOperationsResponse",
                "CreateSymmetricKeyRequest.LabelsEntry", "UpdateSymmetricKeyRequest.LabelsEntry"},
               {},
               {"SymmetricKeyService"}},
          },
      .go_package = "kms",
      .messages = 26,
      .enums = 3,
      .services = 1,
      .unary_methods = 14,
      .streaming_methods = 0,
  };
}

TEST(KmsSymmetricKeySchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The child process is started afresh from the binary, so lookups made by other tests cannot
  // have registered these files already. This has to precede EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 30 names are 26 messages, 3 enums and 1 service.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 2, names: 30, wrong: 0");
}

TEST(KmsSymmetricKeySchemas, EnumerationsAndMethodOptions) {
  EXPECT_EQ(oru::testing::EnumValues(kPackage + "SymmetricAlgorithm"),
            "SYMMETRIC_ALGORITHM_UNSPECIFIED=0 AES_128=1 AES_192=2 AES_256=3 AES_256_HSM=4");
  EXPECT_EQ(oru::testing::EnumValues(kPackage + "SymmetricKey.Status"),
            "STATUS_UNSPECIFIED=0 CREATING=1 ACTIVE=2 INACTIVE=3");
  // ACTIVE is 1 for a version but 2 for a key, so the two Status enums must not be cast into each
  // other.
  EXPECT_EQ(oru::testing::EnumValues(kPackage + "SymmetricKeyVersion.Status"),
            "STATUS_UNSPECIFIED=0 ACTIVE=1 SCHEDULED_FOR_DESTRUCTION=2 DESTROYED=3");
  // A number with no declared value gives an empty name instead of an error, so code that prints
  // an algorithm may print nothing.
  EXPECT_EQ(kms::SymmetricAlgorithm_Name(static_cast<kms::SymmetricAlgorithm>(9)), "");

  // The 14 names are compared in declaration order, so moving a method in the schema shows up here
  // as well as adding one.
  EXPECT_EQ(oru::testing::MethodNames(kPackage + "SymmetricKeyService"),
            (std::vector<std::string>{"Create", "Get", "List", "ListVersions", "Update", "Delete", "SetPrimaryVersion",
                                      "ScheduleVersionDestruction", "CancelVersionDestruction", "Rotate",
                                      "ListOperations", "ListAccessBindings", "SetAccessBindings",
                                      "UpdateAccessBindings"}));
  std::vector<std::string> query_skipped, verb_skipped;
  const gp::ServiceDescriptor* s = reg::FindServiceByName(kPackage + "SymmetricKeyService");
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < s->method_count(); ++i) {
    // GetExtension returns the default message when a method does not set the option, so both
    // flags read as false and no presence test is needed.
    const auto& skip = s->method(i)->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip();
    if (skip.http_query_parameters()) query_skipped.push_back(s->method(i)->name());
    if (skip.http_verb()) verb_skipped.push_back(s->method(i)->name());
  }
  std::vector<std::string> problems;
  // Leaving out Get and the four List methods from the 14 gives the 9 long-running ones.
  EXPECT_EQ(oru::testing::LongRunningMethods(Family(), problems).size(), 9u);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(query_skipped,
            (std::vector<std::string>{"SetPrimaryVersion", "ScheduleVersionDestruction", "CancelVersionDestruction"}));
  EXPECT_EQ(verb_skipped, (std::vector<std::string>{"UpdateAccessBindings"}));
  // Scheduling a destruction acts on one version, so the operation's response is the version and
  // not the key that holds it.
  EXPECT_EQ(s->FindMethodByName("ScheduleVersionDestruction")
                ->options()
                .GetExtension(zarvok::cloud::api::operation)
                .response(),
            "SymmetricKeyVersion");
}

TEST(KmsSymmetricKeySchemas, Rules) {
  // The label key used below is "1" plus 63 of these letters, 64 characters in all: one past the
  // limit of 63 and with a wrong first character.
  const std::string key64(64, 'k');
  oru::testing::RunRuleCases({
      {"an update without its mask", MakeRow<kms::UpdateSymmetricKeyRequest>([](auto& r) { r.set_key_id("key-1"); }),
       {"update_mask: Field is required"}},
      {"a mask without paths is a mask", MakeRow<kms::UpdateSymmetricKeyRequest>([](auto& r) {
         r.set_key_id("key-1");
         // Calling the mutable accessor is enough to make the submessage present, and the required
         // rule asks for presence, not for paths.
         r.mutable_update_mask();
       }),
       {}},
      {"label keys and values", MakeRow<kms::CreateSymmetricKeyRequest>([&](auto& r) {
         // Two bad entries give five violations. The empty key fails its pattern and its
         // 64-character value fails the length limit; the long key fails both key rules and "Prod"
         // fails the value pattern. Key violations are listed under labels[key], but an empty key
         // leaves plain labels, the same path that values use.
         r.set_folder_id("folder-1");
         (*r.mutable_labels())["1" + key64.substr(1)] = "Prod";
         (*r.mutable_labels())[""] = std::string(64, 'v');
       }),
       {"labels: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Length must be less than or equal to 63",
        "labels[1" + key64.substr(1) + "]: Length must be less than or equal to 63",
        "labels[1" + key64.substr(1) + "]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"a mask naming only the name", MakeRow<kms::UpdateSymmetricKeyRequest>([](auto& r) {
         // key_id is unset too, yet it is not reported, because the mask in the fourth list limits
         // validation to name.
         r.set_name(std::string(101, 'n'));
       }),
       {"name: Length must be less than or equal to 100"}, {"name"}},
      {"page sizes at and past the bound", MakeRow<kms::ListSymmetricKeysRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // One past the limit of 1000.
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
  });
}

TEST(KmsSymmetricKeySchemas, OnlyTheOperationListIsMasked) {
  // Of the 26 messages just one needs masking; a new sensitive field elsewhere in the family would
  // have to be added here.
  EXPECT_EQ(oru::testing::MaskedMessages(Family()), (std::vector<std::string>{"ListSymmetricKeyOperationsResponse"}));
}

using KmsClientsTest = oru::testing::CloudClientsTest;

// A key made and read through the client, and a folder's keys paged by token.
TEST_F(KmsClientsTest, SymmetricKeys) {
  static_assert(kms::SymmetricKeyServiceClient::kServiceId == std::string_view("kms"));
  auto keys = sdk_->ServiceClient<kms::SymmetricKeyServiceClient>();
  kms::CreateSymmetricKeyRequest create;
  create.set_folder_id("folder-1");
  create.set_name("secrets");
  create.set_default_algorithm(kms::AES_256);
  auto created = keys.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  kms::SymmetricKey key;
  // UnpackTo returns false when the payload is of another type, so this also fixes what type the
  // operation's response has.
  ASSERT_TRUE(created->response().UnpackTo(&key));
  EXPECT_EQ(key.status(), kms::SymmetricKey::ACTIVE);
  kms::GetSymmetricKeyRequest get;
  get.set_key_id(key.id());
  // AES_256 is 3 and not the zero default, so a lost field could not pass for it.
  EXPECT_EQ(keys.Get(ctx_, get)->default_algorithm(), kms::AES_256);

  for (int i = 0; i < 4; ++i) {
    auto k = std::make_unique<kms::SymmetricKey>();
    k->set_id("key-" + std::to_string(i));
    // Odd numbers land in folder-1, so key-1 and key-3 join the key created above and the folder
    // holds three. key-0 and key-2 are there to be filtered out.
    k->set_folder_id(i % 2 ? "folder-1" : "folder-2");
    cloud_->Put("zarvok.cloud.kms.v1.SymmetricKeyService", std::move(k));
  }
  kms::ListSymmetricKeysRequest list;
  list.set_folder_id("folder-1");
  // Three keys in pages of 2 take two calls: the created key and key-1, then key-3.
  list.set_page_size(2);
  auto it = keys.SymmetricKeyIterator(ctx_, list);
  auto all = it.TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[2].id(), "key-3");
  auto calls = cloud_->Calls("/zarvok.cloud.kms.v1.SymmetricKeyService/List");
  ASSERT_EQ(calls.size(), 2u);
  // The second request carries the token from the first reply. The test cloud's token is "2",
  // equal to the number of keys already handed out.
  EXPECT_EQ(static_cast<const kms::ListSymmetricKeysRequest&>(calls[1].request()).page_token(), "2");
}

}  // namespace
