// The key management schemas beside the symmetric keys: the symmetric crypto
// service, and the asymmetric encryption and signature keys with their crypto
// services. Every file found by name on first use, the byte-counted bounds of
// the data fields, the masking of data, signatures and public keys, and one
// call of each service through its client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cctype>
#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_crypto_service.oru.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_key_service.oru.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricsignature/asymmetric_signature_crypto_service.oru.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricsignature/asymmetric_signature_key_service.oru.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_crypto_service.oru.pb.h"

namespace {

namespace kms = zarvok::cloud::kms::v1;
namespace ae = zarvok::cloud::kms::v1::asymmetricencryption;
namespace as = zarvok::cloud::kms::v1::asymmetricsignature;
using fendral::errors::TextOf;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// The marker is 14 bytes: six letters, two spaces and six asterisks. Tests compare the whole field
// with it, so a marker that kept part of the old value or appended to it would not match.
const std::string kHidden = "*** hidden ***";

// The key file, its service and its crypto service of one asymmetric kind
// ("Encryption" or "Signature"), with the crypto messages of that kind.
std::vector<oru::testing::SchemaFileRow> AsymmetricFiles(const std::string& kind,
                                                         const std::vector<std::string>& crypto_messages) {
  // Only the first letter changes case, so "Encryption" gives "encryption" for package and path
  // names, while the untouched kind still builds the message names.
  std::string lower = kind;
  // The argument goes through unsigned char because tolower is undefined for negative values other
  // than EOF, and plain char may be signed. The int it returns is then narrowed back.
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  const std::string package = "zarvok.cloud.kms.v1.asymmetric" + lower;
  // This is a path prefix and not just a directory. It ends in the start of the file name, so for
  // "Encryption" dir + "key.proto" gives
  // zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_key.proto.
  const std::string dir = "zarvok/cloud/kms/v1/asymmetric" + lower + "/asymmetric_" + lower + "_";
  // Message names grow around this stem: "List" + key + "sRequest" becomes
  // ListAsymmetricEncryptionKeysRequest, with the plural "s" supplied by the suffix.
  const std::string key = "Asymmetric" + kind + "Key";
  // Rows run from the key file to the key service, which imports it, and then the crypto service.
  // The LabelsEntry names are the nested messages protobuf generates for map fields, so they count
  // as messages even though a .proto file never spells them out. One kind adds 2 messages from the
  // key file, 13 from the key service and whatever the caller passes for the crypto service.
  return {
      {dir + "key.proto",
       package,
       {"google/protobuf/timestamp.proto"},
       {key, key + ".LabelsEntry"},
       {"Asymmetric" + kind + "Algorithm", key + ".Status"},
       {},
       "zarvok.cloud.api.kms.v1"},
      {dir + "key_service.proto",
       package,
       {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/access/access.proto",
        "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
        "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", dir + "key.proto"},
       {"Create" + key + "Request", "Create" + key + "Metadata", "Get" + key + "Request", "List" + key + "sRequest",
        "List" + key + "sResponse", "Update" + key + "Request", "Update" + key + "Metadata", "Delete" + key + "Request",
        "Delete" + key + "Metadata", "List" + key + "OperationsRequest", "List" + key + "OperationsResponse",
        "Create" + key + "Request.LabelsEntry", "Update" + key + "Request.LabelsEntry"},
       {},
       {key + "Service"},
       "zarvok.cloud.api.kms.v1"},
      {dir + "crypto_service.proto",
       package,
       {"google/api/annotations.proto", "zarvok/cloud/validation.proto", "oru/options.proto"},
       crypto_messages,
       {},
       {"Asymmetric" + kind + "CryptoService"},
       "zarvok.cloud.api.kms.v1"},
  };
}

// Row order matters beyond this function: the list of masked messages expected further down
// follows it, with symmetric crypto first, then encryption, then signature. A new row belongs in
// the matching place in both.
oru::testing::SchemaFamily Family() {
  std::vector<oru::testing::SchemaFileRow> files = {
      {"zarvok/cloud/kms/v1/symmetric_crypto_service.proto",
       "zarvok.cloud.kms.v1",
       {"google/api/annotations.proto", "zarvok/cloud/kms/v1/symmetric_key.proto", "zarvok/cloud/validation.proto",
        "oru/options.proto"},
       {"SymmetricEncryptRequest", "SymmetricEncryptResponse", "SymmetricDecryptRequest", "SymmetricDecryptResponse",
        "GenerateDataKeyRequest", "GenerateDataKeyResponse", "SymmetricReEncryptRequest", "SymmetricReEncryptResponse"},
       {},
       {"SymmetricCryptoService"}},
  };
  // The function returns its vector by value and the range-for keeps that temporary alive for the
  // whole loop, so the references stay valid while the rows are copied into files.
  for (auto& row : AsymmetricFiles("Encryption", {"AsymmetricDecryptRequest", "AsymmetricDecryptResponse",
                                                  "AsymmetricGetPublicKeyRequest", "AsymmetricGetPublicKeyResponse"})) {
    files.push_back(row);
  }
  // Signing has one request and response pair more than decryption, because a whole message and a
  // ready hash are signed by separate calls. Both kinds pass the same public-key message names;
  // the package in each row keeps them apart.
  for (auto& row : AsymmetricFiles("Signature", {"AsymmetricSignRequest", "AsymmetricSignResponse",
                                                 "AsymmetricSignHashRequest", "AsymmetricSignHashResponse",
                                                 "AsymmetricGetPublicKeyRequest", "AsymmetricGetPublicKeyResponse"})) {
    files.push_back(row);
  }
  // The totals are written by hand and have to move with the rows. Messages: 8 symmetric, 2 + 13 +
  // 4 = 19 for encryption and 2 + 13 + 6 = 21 for signature, 48 together. Enums are two per key
  // file, and services are one symmetric plus two for each asymmetric kind.
  return {
      .files = files,
      .go_package = "kms",
      .messages = 48,
      .enums = 4,
      .services = 5,
      .unary_methods = 27,
      .streaming_methods = 0,
  };
}

// First use can be observed just once in a process, so the sweep runs in the child process of a
// death test, away from descriptors that other tests have already touched. Googletest also runs
// suites whose names end in DeathTest ahead of the others.
TEST(KmsCryptoSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary again for the child instead of continuing from a
  // plain fork, so registration begins from nothing there. The flag has to be set before
  // EXPECT_EXIT reads it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Family() is evaluated inside the statement, and so in the child. The text is matched against
  // the child's stderr; 57 names are 48 messages, 4 enums and 5 services, so a changed total in
  // Family() changes this line too.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 7, names: 57, wrong: 0");
}

TEST(KmsCryptoSchemas, EnumerationsAndOperations) {
  // The numbers are compared along with the names because they are what travels on the wire:
  // renumbering a value would break stored and sent messages even if each name stayed.
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionAlgorithm"),
            "ASYMMETRIC_ENCRYPTION_ALGORITHM_UNSPECIFIED=0 RSA_2048_ENC_OAEP_SHA_256=1 RSA_3072_ENC_OAEP_SHA_256=2 "
            "RSA_4096_ENC_OAEP_SHA_256=3");
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureAlgorithm"),
            "ASYMMETRIC_SIGNATURE_ALGORITHM_UNSPECIFIED=0 RSA_2048_SIGN_PSS_SHA_256=1 RSA_2048_SIGN_PSS_SHA_384=2 "
            "RSA_2048_SIGN_PSS_SHA_512=3 RSA_3072_SIGN_PSS_SHA_256=4 RSA_3072_SIGN_PSS_SHA_384=5 "
            "RSA_3072_SIGN_PSS_SHA_512=6 RSA_4096_SIGN_PSS_SHA_256=7 RSA_4096_SIGN_PSS_SHA_384=8 "
            "RSA_4096_SIGN_PSS_SHA_512=9 ECDSA_NIST_P256_SHA_256=10 ECDSA_NIST_P384_SHA_384=11 "
            "ECDSA_NIST_P521_SHA_512=12 ECDSA_SECP256_K1_SHA_256=13");
  // Each kind declares its own Status enum nested in its key message. The two tables have to
  // agree, and the streamed name tells which one failed.
  for (const char* status : {"zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKey.Status",
                             "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKey.Status"}) {
    EXPECT_EQ(oru::testing::EnumValues(status), "STATUS_UNSPECIFIED=0 CREATING=1 ACTIVE=2 INACTIVE=3") << status;
  }
  // Five long-running methods a key service; a deleted key is the delete's
  // response, not an empty message.
  std::vector<std::string> problems;
  // Two key services with five such methods each make 10; the crypto services add none.
  EXPECT_EQ(oru::testing::LongRunningMethods(Family(), problems).size(), 10u);
  // The vector is handed to the call above, so this comparison has to come after it. Comparing
  // with an empty vector instead of testing empty() prints the entries on failure.
  EXPECT_EQ(problems, std::vector<std::string>{});
  // Lookup takes the dotted full name, package.Service.Method. The client tests below use the gRPC
  // path instead, with a leading slash and another slash before the method.
  const auto* del = pkg::protoregistry::FindMethodByName(
      "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService.Delete");
  // A fatal assertion, since the next line reads through the pointer.
  ASSERT_NE(del, nullptr);
  // The option holds the short type name without its package, so a fully qualified name would not
  // compare equal.
  EXPECT_EQ(del->options().GetExtension(zarvok::cloud::api::operation).response(), "AsymmetricSignatureKey");
  // The two public-key pairs are types of their own packages.
  EXPECT_NE(ae::AsymmetricGetPublicKeyRequest::descriptor(), as::AsymmetricGetPublicKeyRequest::descriptor());
}

// The data fields count bytes, the ids characters; only the encrypt reply
// among the replies has rules.
TEST(KmsCryptoSchemas, Rules) {
  // Fifty copies of a two-byte UTF-8 character: 50 characters but 100 bytes. An id limit of 50
  // that counted bytes would refuse this string.
  const std::string cyrillic50 = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xd0\xba";
    return s;
  }();
  // A row holds a title, a message builder, the expected violations in order and, where a fourth
  // list is given, the mask paths that restrict validation. An empty violation list means the
  // message has to pass.
  oru::testing::RunRuleCases({
      {"bounds met exactly", MakeRow<kms::SymmetricEncryptRequest>([&](auto& r) {
         // Exactly at the limit of 50 characters, although the string takes 100 bytes. version_id
         // is left unset in this row and, unlike key_id, is not reported as missing.
         r.set_key_id(cyrillic50);
         r.set_aad_context(std::string(8192, 'a'));
         r.set_plaintext(std::string(32768, 'p'));
       }),
       {}},
      {"one past each bound", MakeRow<kms::SymmetricEncryptRequest>([&](auto& r) {
         // One ASCII letter more makes 51 characters, which is what tips the id over its limit.
         r.set_key_id(cyrillic50 + "k");
         r.set_version_id(std::string(51, 'v'));
         r.set_aad_context(std::string(8193, 'a'));
         // 32769 is one past the limit of 32768. All four fields fail in this row, and each
         // violation is reported instead of stopping at the first.
         r.set_plaintext(std::string(32769, 'p'));
       }),
       {"key_id: Length must be less than or equal to 50", "version_id: Length must be less than or equal to 50",
        "aad_context: Length must be less than or equal to 8192",
        "plaintext: Length must be less than or equal to 32768"}},
      {"an empty required field is only required", MakeRow<kms::SymmetricEncryptRequest>([](auto&) {}),
       {"key_id: Field is required", "plaintext: Field is required"}},
      {"a mask naming the key leaves the data unchecked",
       MakeRow<kms::SymmetricEncryptRequest>([](auto& r) { r.set_key_id("key-1"); }),
       {},
       {"key_id"}},
      {"re-encryption reports in field order", MakeRow<kms::SymmetricReEncryptRequest>([](auto&) {}),
       {"key_id: Field is required", "source_key_id: Field is required", "ciphertext: Field is required"}},
      {"any data key algorithm passes", MakeRow<kms::GenerateDataKeyRequest>([](auto& r) {
         r.set_key_id("key-1");
         // 99 is not a declared algorithm; the cast puts the bare number in the field. The empty
         // expectation fixes that validation does not look at enum membership, so code that reads
         // the field has to cope with unknown numbers.
         r.set_data_key_spec(static_cast<kms::SymmetricAlgorithm>(99));
       }),
       {}},
      {"the encrypt reply has rules", MakeRow<kms::SymmetricEncryptResponse>([](auto&) {}),
       {"key_id: Field is required"}},
      {"an asymmetric ciphertext is bounded", MakeRow<ae::AsymmetricDecryptRequest>([](auto& r) {
         r.set_key_id("key-1");
         // The limit equals that of the symmetric plaintext, 32768, and this value is one past it.
         r.set_ciphertext(std::string(32769, 'c'));
       }),
       {"ciphertext: Length must be less than or equal to 32768"}},
      {"a hash is bounded at 4096 bytes", MakeRow<as::AsymmetricSignHashRequest>([](auto& r) {
         r.set_key_id("key-1");
         // One past 4096. The limit is much lower than the 32768 allowed for a ciphertext, so the
         // two cannot share a constant.
         r.set_hash(std::string(4097, 'h'));
       }),
       {"hash: Length must be less than or equal to 4096"}},
      {"a message to sign is required", MakeRow<as::AsymmetricSignRequest>([](auto& r) { r.set_key_id("key-1"); }),
       {"message: Field is required"}},
      {"a key update needs its mask, any status passes",
       MakeRow<as::UpdateAsymmetricSignatureKeyRequest>([](auto& r) {
         r.set_key_id("key-1");
         // Declared statuses end at 3, yet 9 brings no violation of its own: the missing mask is
         // the sole report.
         r.set_status(static_cast<as::AsymmetricSignatureKey::Status>(9));
       }),
       {"update_mask: Field is required"}},
      {"a key list page", MakeRow<ae::ListAsymmetricEncryptionKeysRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // One past the limit of 1000.
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"labels of a new key", MakeRow<ae::CreateAsymmetricEncryptionKeyRequest>([](auto& r) {
         // The entry breaks two rules: its key starts with a digit and its value has a capital. A
         // key violation is reported under labels[1abc], a value violation under plain labels.
         // Both patterns must cover the whole string, since "1abc" contains the matching "abc" and
         // "Prod" the matching "rod".
         r.set_folder_id("folder-1");
         (*r.mutable_labels())["1abc"] = "Prod";
       }),
       {"labels[1abc]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
  });
}

// Every data field becomes the same 14 bytes whatever its length; an empty
// one stays empty; ids never change. The public keys are hidden too.
TEST(KmsCryptoSchemas, DataSignaturesAndPublicKeysAreHidden) {
  // The two data fields sit at opposite ends of the length range, 1 byte and 32768 bytes, so equal
  // results show that the marker does not depend on the length.
  kms::SymmetricEncryptRequest encrypt;
  encrypt.set_key_id("key-1");
  encrypt.set_version_id("version-1");
  encrypt.set_aad_context("a");
  encrypt.set_plaintext(std::string(32768, 'p'));
  // Masking rewrites the message in place through the pointer and the old values are gone
  // afterwards, so a caller that still needs the data has to mask a copy.
  pkg::logutil::HideSensitive(&encrypt);
  EXPECT_EQ(encrypt.aad_context(), kHidden);
  EXPECT_EQ(encrypt.plaintext(), kHidden);
  EXPECT_EQ(encrypt.key_id(), "key-1");
  EXPECT_EQ(encrypt.version_id(), "version-1");

  kms::GenerateDataKeyResponse data_key;  // made with skip_plaintext
  data_key.set_data_key_ciphertext("sealed");
  pkg::logutil::HideSensitive(&data_key);
  // An empty field is not given the marker, so a masked log still shows that no plaintext was
  // returned.
  EXPECT_EQ(data_key.data_key_plaintext(), "");
  EXPECT_EQ(data_key.data_key_ciphertext(), kHidden);

  // The request carries two contexts with similar names, one for the source key and one for the
  // new key. Setting just the source one shows that each is masked on its own.
  kms::SymmetricReEncryptRequest re;
  re.set_source_aad_context("s");
  re.set_ciphertext("c");
  pkg::logutil::HideSensitive(&re);
  EXPECT_EQ(re.aad_context(), "");
  EXPECT_EQ(re.source_aad_context(), kHidden);
  EXPECT_EQ(re.ciphertext(), kHidden);

  as::AsymmetricSignHashRequest hash;
  hash.set_hash(std::string(64, 'h'));
  as::AsymmetricSignResponse signature;
  signature.set_signature("sig");
  ae::AsymmetricDecryptResponse plain;
  plain.set_plaintext("p");
  ae::AsymmetricGetPublicKeyResponse encryption_key;
  encryption_key.set_public_key("-----BEGIN PUBLIC KEY-----");
  as::AsymmetricGetPublicKeyResponse signature_key;  // empty stays empty
  // Base class pointers let one loop serve four generated types. The call is expected to return
  // true for messages that hold data; the empty public-key response is kept out of the loop for
  // that reason.
  for (auto* m : std::vector<google::protobuf::Message*>{&hash, &signature, &plain, &encryption_key}) {
    EXPECT_TRUE(pkg::logutil::HideSensitive(m)) << m->GetTypeName();
  }
  // Just the resulting field matters for the empty message, so the return value is not looked at.
  pkg::logutil::HideSensitive(&signature_key);
  EXPECT_EQ(hash.hash(), kHidden);
  EXPECT_EQ(signature.signature(), kHidden);
  EXPECT_EQ(plain.plaintext(), kHidden);
  EXPECT_EQ(encryption_key.public_key(), kHidden);
  EXPECT_EQ(signature_key.public_key(), "");

  // Of the key services only the operation lists are masked.
  EXPECT_EQ(oru::testing::MaskedMessages(Family()),
            (std::vector<std::string>{"SymmetricEncryptRequest", "SymmetricEncryptResponse", "SymmetricDecryptRequest",
                                      "SymmetricDecryptResponse", "GenerateDataKeyRequest", "GenerateDataKeyResponse",
                                      "SymmetricReEncryptRequest", "SymmetricReEncryptResponse",
                                      "ListAsymmetricEncryptionKeyOperationsResponse", "AsymmetricDecryptRequest",
                                      "AsymmetricDecryptResponse", "AsymmetricGetPublicKeyResponse",
                                      "ListAsymmetricSignatureKeyOperationsResponse", "AsymmetricSignRequest",
                                      "AsymmetricSignResponse", "AsymmetricSignHashRequest",
                                      "AsymmetricSignHashResponse", "AsymmetricGetPublicKeyResponse"}));
}

using KmsCryptoClientsTest = oru::testing::CloudClientsTest;

// Each crypto service answers under "kms-crypto" on its own method path.
TEST_F(KmsCryptoClientsTest, CryptoServices) {
  // The ids are compile-time constants, so a wrong one stops the build. The crypto clients use
  // "kms-crypto" while the key clients use "kms", which means the two groups need separate entries
  // in the endpoint list.
  static_assert(kms::SymmetricCryptoServiceClient::kServiceId == std::string_view("kms-crypto"));
  static_assert(ae::AsymmetricEncryptionCryptoServiceClient::kServiceId == std::string_view("kms-crypto"));
  static_assert(as::AsymmetricSignatureCryptoServiceClient::kServiceId == std::string_view("kms-crypto"));
  // The handler has to be in place before the call. Its key is the gRPC path: a slash, the full
  // service name, a slash and the method.
  cloud_->SetHandler("/zarvok.cloud.kms.v1.SymmetricCryptoService/Encrypt",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       // The recorded request is typed as the base message. The downcast holds
                       // because this handler is bound to the Encrypt path, whose request has this
                       // type.
                       const auto& req = static_cast<const kms::SymmetricEncryptRequest&>(call.request());
                       kms::SymmetricEncryptResponse out;
                       out.set_key_id(req.key_id());
                       out.set_version_id("version-1");
                       // Building the answer from the request lets one comparison cover both
                       // directions: "data" has to arrive for "sealed:data" to come back.
                       out.set_ciphertext("sealed:" + req.plaintext());
                       // A unary call gets exactly one reply message. CopyFrom through the base
                       // class needs both sides to be of the same message type.
                       reply.Add()->CopyFrom(out);
                       return grpc::Status::OK;
                     });
  kms::SymmetricEncryptRequest encrypt;
  encrypt.set_key_id("key-1");
  encrypt.set_plaintext("data");
  auto sealed = sdk_->ServiceClient<kms::SymmetricCryptoServiceClient>().Encrypt(ctx_, encrypt);
  ASSERT_TRUE(sealed.ok()) << TextOf(sealed.error());
  EXPECT_EQ(sealed->ciphertext(), "sealed:data");

  // Both asymmetric crypto services work with public-key messages of the same names, so the
  // package in the path is what selects this one.
  cloud_->SetHandler(
      "/zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionCryptoService/GetPublicKey",
      [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
        ae::AsymmetricGetPublicKeyResponse out;
        out.set_key_id("key-1");
        out.set_public_key("public-key-1");
        reply.Add()->CopyFrom(out);
        return grpc::Status::OK;
      });
  ae::AsymmetricGetPublicKeyRequest public_key;
  public_key.set_key_id("key-1");
  auto got = sdk_->ServiceClient<ae::AsymmetricEncryptionCryptoServiceClient>().GetPublicKey(ctx_, public_key);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->public_key(), "public-key-1");

  // The scripted failure goes through the signature client, so the same test also covers how a
  // server status reaches the caller.
  cloud_->SetHandler("/zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService/SignHash",
                     tests::testcloud::FailWith(grpc::StatusCode::FAILED_PRECONDITION, "key is inactive"));
  as::AsymmetricSignHashRequest sign;
  sign.set_key_id("key-1");
  sign.set_hash("digest");
  auto refused = sdk_->ServiceClient<as::AsymmetricSignatureCryptoServiceClient>().SignHash(ctx_, sign);
  ASSERT_FALSE(refused.ok());
  // The status code appears in its CamelCase spelling, FailedPrecondition, and not as the
  // FAILED_PRECONDITION constant; text matching on errors depends on this form.
  EXPECT_EQ(TextOf(refused.error()), "rpc error: code = FailedPrecondition desc = key is inactive");
  // The refused request was still sent and recorded, unlike the call in the next test, which fails
  // before it leaves the client.
  EXPECT_EQ(Sent<as::AsymmetricSignHashRequest>(
                "/zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService/SignHash")
                .hash(),
            "digest");
}

// Without "kms-crypto" in the endpoint list a crypto call fails before
// anything is sent, and the key service still answers.
TEST_F(KmsCryptoClientsTest, CryptoMissingFromTheEndpointList) {
  // The list is narrowed before a client is used, so the first endpoint lookup already sees it
  // without "kms-crypto".
  cloud_->SetServiceIds({"kms", "operation"});
  kms::SymmetricEncryptRequest encrypt;
  encrypt.set_key_id("key-1");
  encrypt.set_plaintext("data");
  auto missing = sdk_->ServiceClient<kms::SymmetricCryptoServiceClient>().Encrypt(ctx_, encrypt);
  // As picks the typed error out of the result and gives null when the type does not match, so the
  // assertion has to come before err is read.
  auto* err = fendral::errors::As<sdk::ServiceIsNotAvailableError>(missing.error());
  ASSERT_NE(err, nullptr) << TextOf(missing.error());
  EXPECT_EQ(err->ServiceID, "kms-crypto");
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.kms.v1.SymmetricCryptoService/Encrypt").empty());
  ae::ListAsymmetricEncryptionKeysRequest list;
  list.set_folder_id("folder-1");
  EXPECT_TRUE(sdk_->ServiceClient<ae::AsymmetricEncryptionKeyServiceClient>().List(ctx_, list).ok());
}

// Both asymmetric key services under "kms": made, read, paged through Take,
// and found by name over the whole folder and by id.
TEST_F(KmsCryptoClientsTest, AsymmetricKeys) {
  static_assert(ae::AsymmetricEncryptionKeyServiceClient::kServiceId == std::string_view("kms"));
  static_assert(as::AsymmetricSignatureKeyServiceClient::kServiceId == std::string_view("kms"));
  auto encryption = sdk_->ServiceClient<ae::AsymmetricEncryptionKeyServiceClient>();
  ae::CreateAsymmetricEncryptionKeyRequest create;
  create.set_folder_id("folder-1");
  create.set_name("inbox");
  create.set_encryption_algorithm(ae::RSA_3072_ENC_OAEP_SHA_256);
  // Create returns an operation that already carries its response here, so the key can be unpacked
  // without waiting. Response and metadata are separate payloads and have to name the same key id.
  auto created = encryption.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto key = Unpacked<ae::AsymmetricEncryptionKey>(created->response());
  EXPECT_EQ(Unpacked<ae::CreateAsymmetricEncryptionKeyMetadata>(created->metadata()).key_id(), key.id());
  ae::GetAsymmetricEncryptionKeyRequest get;
  get.set_key_id(key.id());
  // The chosen algorithm has a nonzero number, so a stored key that had lost the field would read
  // as 0 and fail here.
  EXPECT_EQ(encryption.Get(ctx_, get)->encryption_algorithm(), ae::RSA_3072_ENC_OAEP_SHA_256);

  // These keys are put straight into the test cloud, past Create, which gives them fixed ids key-0
  // to key-4 and names signer-0 to signer-4. Put takes ownership of each one.
  for (int i = 0; i < 5; ++i) {
    auto k = std::make_unique<as::AsymmetricSignatureKey>();
    k->set_id("key-" + std::to_string(i));
    k->set_name("signer-" + std::to_string(i));
    k->set_folder_id("folder-1");
    cloud_->Put("zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService", std::move(k));
  }
  as::ListAsymmetricSignatureKeysRequest list;
  list.set_folder_id("folder-1");
  // With pages of 2, taking 3 keys needs two calls: the first brings key-0 and key-1, the second
  // key-2.
  list.set_page_size(2);
  auto it = sdk_->ServiceClient<as::AsymmetricSignatureKeyServiceClient>().AsymmetricSignatureKeyIterator(ctx_, list);
  auto three = it.Take(3);
  ASSERT_TRUE(three.ok()) << TextOf(three.error());
  ASSERT_EQ(three->size(), 3u);
  EXPECT_EQ((*three)[2].id(), "key-2");
  // The calls are read before the resolver checks below, so nothing those send can enter the count
  // of two.
  const auto pages = cloud_->Calls("/zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService/List");
  ASSERT_EQ(pages.size(), 2u);
  // The second page asks only for what is still missing.
  EXPECT_EQ(static_cast<const as::ListAsymmetricSignatureKeysRequest&>(pages[1].request()).page_size(), 1);

  // The first argument is the name to find and the second the id expected for it. The id comes
  // from the key created above, so it is not written out here.
  ExpectResolved("inbox", key.id(), "folder-1", sdk::sdkresolvers::AsymmetricEncryptionKeyResolver,
                 cli::resolver::AsymmetricEncryptionKeyArgResolver);
  // signer-4 is the last of the five keys, beyond the three that Take fetched, so a search that
  // stopped early would miss it.
  ExpectResolved("signer-4", "key-4", "folder-1", sdk::sdkresolvers::AsymmetricSignatureKeyResolver,
                 cli::resolver::AsymmetricSignatureKeyArgResolver);
}

}  // namespace
