// The certificate manager and audit trail schemas: every file found by name
// on first use with its gaps and orders, the rules that differ from the
// common ones (the names that may be empty, the private key's bounds, the
// trail's oneofs and enumerations), the masking of imported keys and of a
// certificate's content, and the clients against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/audittrails/v1/trail_service.oru.pb.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_content_service.oru.pb.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace cm = zarvok::cloud::certificatemanager::v1;
namespace at = zarvok::cloud::audittrails::v1;
using fendral::errors::TextOf;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

const std::string kHidden = "*** hidden ***";
const std::string ann = "google/api/annotations.proto", mask = "google/protobuf/field_mask.proto",
                  ts = "google/protobuf/timestamp.proto", access = "zarvok/cloud/access/access.proto",
                  opt = "zarvok/cloud/api/operation.proto", tools = "zarvok/cloud/api/tools/options.proto",
                  op = "zarvok/cloud/operation/operation.proto", val = "zarvok/cloud/validation.proto",
                  own = "oru/options.proto";

oru::testing::SchemaFamily CertificateFamily() {
  const std::string pkg = "zarvok.cloud.certificatemanager.v1";
  const std::string cert = "zarvok/cloud/certificatemanager/v1/certificate.proto";
  return {
      .files =
          {
              {cert,
               pkg,
               {ts},
               {"Certificate", "Challenge", "Version", "Certificate.LabelsEntry", "Challenge.DnsRecord",
                "Challenge.HttpFile"},
               {"CertificateType", "ChallengeType", "Certificate.Status", "Challenge.Status"},
               {}},
              {"zarvok/cloud/certificatemanager/v1/certificate_content_service.proto",
               pkg,
               {ann, own},
               {"GetCertificateContentResponse", "GetCertificateContentRequest"},
               {"PrivateKeyFormat"},
               {"CertificateContentService"}},
              {"zarvok/cloud/certificatemanager/v1/certificate_service.proto",
               pkg,
               {ann, mask, opt, tools, op, val, cert, access, own},
               {"GetCertificateRequest", "ListCertificatesRequest", "ListCertificatesResponse", "ListVersionsRequest",
                "ListVersionsResponse", "CreateCertificateRequest", "CreateCertificateMetadata",
                "UpdateCertificateRequest", "UpdateCertificateMetadata", "DeleteCertificateRequest",
                "DeleteCertificateMetadata", "RequestNewCertificateRequest", "RequestNewCertificateMetadata",
                "ListCertificateOperationsRequest", "ListCertificateOperationsResponse",
                "CreateCertificateRequest.LabelsEntry", "UpdateCertificateRequest.LabelsEntry",
                "RequestNewCertificateRequest.LabelsEntry"},
               {"CertificateView"},
               {"CertificateService"}},
          },
      .go_package = "certificatemanager",
      .messages = 26,
      .enums = 6,
      .services = 2,
      .unary_methods = 12,
      .streaming_methods = 0,
  };
}

oru::testing::SchemaFamily TrailFamily() {
  const std::string pkg = "zarvok.cloud.audittrails.v1";
  const std::string trail = "zarvok/cloud/audittrails/v1/trail.proto";
  return {
      .files =
          {
              {trail,
               pkg,
               {ts, val},
               {"Trail", "Trail.LabelsEntry", "Trail.Destination", "Trail.ObjectStorage", "Trail.CloudLogging",
                "Trail.DataStream", "Trail.Filter", "Trail.PathFilter", "Trail.PathFilterElement",
                "Trail.PathFilterElementAny", "Trail.PathFilterElementSome", "Trail.Resource", "Trail.EventFilter",
                "Trail.EventFilterElement", "Trail.EventFilterElementCategory"},
               {"Trail.Status", "Trail.EventCategoryFilter", "Trail.EventAccessTypeFilter"},
               {}},
              {"zarvok/cloud/audittrails/v1/trail_service.proto",
               pkg,
               {ann, mask, access, opt, tools, op, val, trail},
               {"GetTrailRequest", "ListTrailsRequest", "ListTrailsResponse", "CreateTrailRequest",
                "UpdateTrailRequest", "DeleteTrailRequest", "CreateTrailMetadata", "UpdateTrailMetadata",
                "DeleteTrailMetadata", "ListTrailOperationsRequest", "ListTrailOperationsResponse",
                "CreateTrailRequest.LabelsEntry", "UpdateTrailRequest.LabelsEntry"},
               {},
               {"TrailService"}},
          },
      .go_package = "audittrails",
      .messages = 28,
      .enums = 3,
      .services = 1,
      .unary_methods = 9,
      .streaming_methods = 0,
  };
}

TEST(CertificateTrailSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(CertificateFamily()), ::testing::ExitedWithCode(0),
              "files: 3, names: 34, wrong: 0");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(TrailFamily()), ::testing::ExitedWithCode(0),
              "files: 2, names: 32, wrong: 0");
}

TEST(CertificateTrailSchemas, GapsOneofsAndOptions) {
  EXPECT_EQ(oru::testing::FieldNumbers(cm::ListCertificatesRequest::descriptor()), (std::vector<int>{1, 2, 3, 6}));
  EXPECT_EQ(oru::testing::FieldNumbers(cm::GetCertificateContentResponse::descriptor()), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(oru::testing::FieldNumbers(at::Trail::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}));
  EXPECT_EQ(oru::testing::FieldNumbers(at::Trail::Destination::descriptor()), (std::vector<int>{1, 3, 4}));
  struct Oneof {
    const gp::Descriptor* message;
    std::string name;
    std::vector<std::string> members;
    bool exactly_one;
  };
  for (const Oneof& o : std::vector<Oneof>{
           {cm::Challenge::descriptor(), "challenge", {"dns_challenge", "http_challenge"}, false},
           {at::Trail::Destination::descriptor(), "destination", {"object_storage", "cloud_logging", "data_stream"},
            true},
           {at::Trail::CloudLogging::descriptor(), "destination", {"log_group_id"}, false},
           {at::Trail::PathFilterElement::descriptor(), "element", {"any_filter", "some_filter"}, true},
       }) {
    EXPECT_EQ(oru::testing::OneofMembers(o.message, o.name), o.members) << o.message->full_name();
    EXPECT_EQ(o.message->FindOneofByName(o.name)->options().GetExtension(zarvok::cloud::exactly_one), o.exactly_one)
        << o.message->full_name();
  }
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.certificatemanager.v1.Certificate.Status"),
            "STATUS_UNSPECIFIED=0 VALIDATING=1 INVALID=2 ISSUED=3 REVOKED=4 RENEWING=5 RENEWAL_FAILED=6");
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.certificatemanager.v1.Challenge.Status"),
            "STATUS_UNSPECIFIED=0 PENDING=1 PROCESSING=2 VALID=3 INVALID=4");
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.certificatemanager.v1.CertificateView"), "BASIC=0 FULL=1");
  EXPECT_TRUE(cm::CertificateView_descriptor()
                  ->options()
                  .GetExtension(zarvok::cloud::api::tools::enumeration)
                  .lint_skip()
                  .unspecified_value());
  // A status number the schema does not know stays as it came.
  cm::Certificate c;
  c.set_status(static_cast<cm::Certificate::Status>(7));
  EXPECT_EQ(c.status(), 7);

  for (const auto& family : {CertificateFamily(), TrailFamily()}) {
    std::vector<std::string> problems;
    oru::testing::LongRunningMethods(family, problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
  }
  // A deleted certificate is its delete's response; a deleted trail is gone.
  for (const auto& [method, response] : std::vector<std::pair<std::string, std::string>>{
           {"zarvok.cloud.certificatemanager.v1.CertificateService.Delete", "Certificate"},
           {"zarvok.cloud.audittrails.v1.TrailService.Delete", "google.protobuf.Empty"}}) {
    const auto* m = pkg::protoregistry::FindMethodByName(method);
    ASSERT_NE(m, nullptr) << method;
    EXPECT_EQ(m->options().GetExtension(zarvok::cloud::api::operation).response(), response) << method;
  }
}

TEST(CertificateRules, NamesAndPrivateKeys) {
  const std::string name_message = "name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  auto named = [](const std::string& name) {
    return MakeRow<cm::UpdateCertificateRequest>([=](auto& r) {
      r.set_certificate_id("certificate-1");
      r.set_name(name);
    });
  };
  std::string cyrillic50;
  for (int i = 0; i < 50; ++i) cyrillic50 += "\xd0\xb4";
  oru::testing::RunRuleCases({
      {"an empty name", named(""), {}},
      {"one letter", named("a"), {}},
      {"63 characters", named("a" + std::string(61, '-') + "9"), {}},
      {"64 characters", named(std::string(64, 'a')), {name_message}},
      {"a final hyphen", named("web-"), {name_message}},
      {"a leading digit", named("1web"), {name_message}},
      {"an upper-case letter", named("Web"), {name_message}},
      {"an import needs its private key", MakeRow<cm::CreateCertificateRequest>([&](auto& r) {
         r.set_folder_id(cyrillic50);
       }),
       {"private_key: Field is required", "private_key: Length must be in the range of 1 to 524288"}},
      {"an overlong key on import", MakeRow<cm::CreateCertificateRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_private_key(std::string(524289, 'k'));
       }),
       {"private_key: Length must be in the range of 1 to 524288"}},
      {"an update may leave the key out", named("web"), {}},
      {"a private key in the chain", MakeRow<cm::UpdateCertificateRequest>([](auto& r) {
         r.set_certificate_id("certificate-1");
         r.set_chain("-----BEGIN CERTIFICATE-----\nMIIBcert\n-----END CERTIFICATE-----\n"
                     "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEkey\n-----END EC PRIVATE KEY-----\n");
       }),
       {"chain: holds a private key, which would be sent as a certificate; give the certificate alone"}},
      {"an overlong key on update", MakeRow<cm::UpdateCertificateRequest>([](auto& r) {
         r.set_certificate_id("certificate-1");
         r.set_private_key(std::string(524289, 'k'));
       }),
       {"private_key: Length must be less than or equal to 524288"}},
      {"a mask naming the page size alone", MakeRow<cm::ListCertificatesRequest>([](auto& r) {
         r.set_page_size(1001);
         r.set_page_token(std::string(101, 't'));
       }),
       {"page_size: Value must be less than or equal to 1000"},
       {"page_size"}},
      {"the content service has no rules", MakeRow<cm::GetCertificateContentRequest>([](auto&) {}), {}},
  });
}

// A trail that every rule accepts.
at::Trail ValidTrail() {
  at::Trail t;
  t.set_folder_id("folder-1");
  t.mutable_created_at()->set_seconds(1);
  t.mutable_updated_at()->set_seconds(1);
  t.mutable_destination()->mutable_object_storage()->set_bucket_id("bucket-1");
  t.set_status(at::Trail::ACTIVE);
  auto* root = t.mutable_filter()->mutable_path_filter()->mutable_root()->mutable_any_filter()->mutable_resource();
  root->set_id("cloud-1");
  root->set_type("resource-manager.cloud");
  t.mutable_filter()->mutable_event_filter();
  t.set_cloud_id("cloud-1");
  return t;
}

TEST(TrailRules, OneofsEnumerationsAndNestedFilters) {
  auto trail = [](std::function<void(at::Trail&)> change) {
    return [change] {
      auto t = std::make_unique<at::Trail>(ValidTrail());
      change(*t);
      return std::unique_ptr<gp::Message>(std::move(t));
    };
  };
  oru::testing::RunRuleCases({
      {"the valid trail", trail([](auto&) {}), {}},
      {"an empty destination", trail([](auto& t) { t.mutable_destination()->Clear(); }),
       {"destination.destination: One of the options must be selected"}},
      {"a log group may be absent", trail([](auto& t) { t.mutable_destination()->mutable_cloud_logging(); }), {}},
      {"a long log group", trail([](auto& t) {
         t.mutable_destination()->mutable_cloud_logging()->set_log_group_id(std::string(65, 'g'));
       }),
       {"destination.cloud_logging.log_group_id: Length must be less than or equal to 64"}},
      {"a short bucket", trail([](auto& t) { t.mutable_destination()->mutable_object_storage()->set_bucket_id("b1"); }),
       {"destination.object_storage.bucket_id: Length must be in the range of 3 to 63"}},
      {"an empty bucket", trail([](auto& t) { t.mutable_destination()->mutable_object_storage()->set_bucket_id(""); }),
       {"destination.object_storage.bucket_id: Length must be in the range of 3 to 63"}},
      {"status 4", trail([](auto& t) { t.set_status(static_cast<at::Trail::Status>(4)); }),
       {"status: Invalid enum value"}},
      {"status -1", trail([](auto& t) { t.set_status(static_cast<at::Trail::Status>(-1)); }),
       {"status: Invalid enum value"}},
      {"status 0", trail([](auto& t) { t.set_status(at::Trail::STATUS_UNSPECIFIED); }), {"status: Field is required"}},
      {"a root without a member",
       trail([](auto& t) { t.mutable_filter()->mutable_path_filter()->mutable_root()->Clear(); }),
       {"filter.path_filter.root.element: One of the options must be selected"}},
      {"a some-element without children and with a bare resource", trail([](auto& t) {
         t.mutable_filter()->mutable_path_filter()->mutable_root()->mutable_some_filter()->mutable_resource();
       }),
       {"filter.path_filter.root.some_filter.resource.id: Field is required",
        "filter.path_filter.root.some_filter.resource.type: Field is required",
        "filter.path_filter.root.some_filter.filters: Number of elements must be greater than 0"}},
      {"an event filter element without categories or path", trail([](auto& t) {
         t.mutable_filter()->mutable_event_filter()->add_filters()->set_service("storage");
       }),
       {"filter.event_filter.filters[0].categories: Number of elements must be greater than 0",
        "filter.event_filter.filters[0].path_filter: Field is required"}},
      {"category planes and types", trail([](auto& t) {
         auto* e = t.mutable_filter()->mutable_event_filter()->add_filters();
         e->set_service("storage");
         *e->mutable_path_filter() = t.filter().path_filter();
         e->add_categories()->set_plane(static_cast<at::Trail::EventCategoryFilter>(3));
       }),
       {"filter.event_filter.filters[0].categories[0].plane: Invalid enum value",
        "filter.event_filter.filters[0].categories[0].type: Field is required"}},
      {"a trail's own ids and times", MakeRow<at::Trail>([](auto&) {}),
       {"folder_id: Field is required", "created_at: Field is required", "updated_at: Field is required",
        "destination: Field is required", "status: Field is required", "filter: Field is required",
        "cloud_id: Field is required"}},
      {"a new trail needs its service account", MakeRow<at::CreateTrailRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         *r.mutable_destination() = ValidTrail().destination();
         *r.mutable_filter() = ValidTrail().filter();
       }),
       {"service_account_id: Field is required"}},
      {"an update without destination, filter or account", MakeRow<at::UpdateTrailRequest>([](auto& r) {
         r.set_trail_id("trail-1");
       }),
       {}},
      {"an update with an empty destination", MakeRow<at::UpdateTrailRequest>([](auto& r) {
         r.set_trail_id("trail-1");
         r.mutable_destination();
       }),
       {"destination.destination: One of the options must be selected"}},
  });
}

// CRC-32C (Castagnoli), bit by bit.
std::string Crc32c(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
  }
  char out[9];
  std::snprintf(out, sizeof out, "%08X", ~crc);
  return out;
}

TEST(CertificateMasks, KeysAndContent) {
  const std::string first = "-----BEGIN CERTIFICATE-----\n" + std::string(1000, 'A') + "\n-----END CERTIFICATE-----\n";
  const std::string second = "-----BEGIN CERTIFICATE-----\n" + std::string(1000, 'B') + "\n-----END CERTIFICATE-----\n";
  cm::GetCertificateContentResponse content;
  content.set_certificate_id("certificate-1");
  content.add_certificate_chain(first);
  content.add_certificate_chain(second);
  content.add_certificate_chain("short-cert");
  content.add_certificate_chain("");
  content.set_private_key(std::string(3000, 'k'));
  EXPECT_TRUE(pkg::logutil::HideSensitive(&content));
  EXPECT_EQ(content.certificate_chain(0), "*** Hidden. (CRC-32c: " + Crc32c(first) + ") ***");
  EXPECT_EQ(content.certificate_chain(1), "*** Hidden. (CRC-32c: " + Crc32c(second) + ") ***");
  EXPECT_NE(content.certificate_chain(0), content.certificate_chain(1));
  EXPECT_EQ(content.certificate_chain(2), kHidden);
  EXPECT_EQ(content.certificate_chain(3), "");
  EXPECT_EQ(content.private_key(), kHidden);
  EXPECT_EQ(content.certificate_id(), "certificate-1");

  cm::CreateCertificateRequest create;
  create.set_certificate(first);
  create.set_chain(second);
  create.set_private_key("k");
  cm::UpdateCertificateRequest update;
  update.set_certificate(first);
  for (auto* m : std::vector<gp::Message*>{&create, &update}) pkg::logutil::HideSensitive(m);
  EXPECT_EQ(create.certificate(), kHidden);
  EXPECT_EQ(create.private_key(), kHidden);
  EXPECT_EQ(create.chain(), second);
  EXPECT_EQ(update.certificate(), kHidden);
  EXPECT_EQ(update.private_key(), "");

  // Of the trail schemas only the operation list is masked.
  EXPECT_EQ(oru::testing::MaskedMessages(TrailFamily()), (std::vector<std::string>{"ListTrailOperationsResponse"}));
  EXPECT_EQ(oru::testing::MaskedMessages(CertificateFamily()),
            (std::vector<std::string>{"GetCertificateContentResponse", "CreateCertificateRequest",
                                      "UpdateCertificateRequest", "ListCertificateOperationsResponse"}));
}

using CertificateTrailClientsTest = oru::testing::CloudClientsTest;

TEST_F(CertificateTrailClientsTest, Certificates) {
  static_assert(cm::CertificateServiceClient::kServiceId == std::string_view("certificate-manager"));
  static_assert(cm::CertificateContentServiceClient::kServiceId == std::string_view("certificate-manager-data"));
  auto certificates = sdk_->ServiceClient<cm::CertificateServiceClient>();
  cm::CreateCertificateRequest create;
  create.set_folder_id("folder-1");
  create.set_name("web");
  create.set_chain("chain-pem");
  create.set_private_key("key-pem");
  auto created = certificates.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto made = Unpacked<cm::Certificate>(created->response());
  EXPECT_EQ(Unpacked<cm::CreateCertificateMetadata>(created->metadata()).certificate_id(), made.id());
  // The test cloud kept the key as it was sent.
  EXPECT_EQ(Sent<cm::CreateCertificateRequest>("/zarvok.cloud.certificatemanager.v1.CertificateService/Create")
                .private_key(),
            "key-pem");
  cm::GetCertificateRequest get;
  get.set_certificate_id(made.id());
  get.set_view(cm::FULL);
  EXPECT_EQ(certificates.Get(ctx_, get)->name(), "web");

  for (int i = 0; i < 4; ++i) {
    auto c = std::make_unique<cm::Certificate>();
    c->set_id("certificate-" + std::to_string(i));
    c->set_name("cert-" + std::to_string(i));
    c->set_folder_id("folder-2");
    cloud_->Put("zarvok.cloud.certificatemanager.v1.CertificateService", std::move(c));
  }
  cm::ListCertificatesRequest list;
  list.set_folder_id("folder-2");
  auto it = certificates.CertificateIterator(ctx_, list);
  auto two = it.Take(2);
  ASSERT_TRUE(two.ok()) << TextOf(two.error());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ(Sent<cm::ListCertificatesRequest>("/zarvok.cloud.certificatemanager.v1.CertificateService/List")
                .page_size(),
            2);

  cloud_->SetHandler("/zarvok.cloud.certificatemanager.v1.CertificateContentService/Get",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       const auto& req = static_cast<const cm::GetCertificateContentRequest&>(call.request());
                       cm::GetCertificateContentResponse out;
                       out.set_certificate_id(req.certificate_id());
                       out.add_certificate_chain("leaf-pem");
                       out.add_certificate_chain("root-pem");
                       out.set_private_key(req.private_key_format() == cm::PKCS8 ? "pkcs8-pem" : "pkcs1-pem");
                       reply.Add()->CopyFrom(out);
                       return grpc::Status::OK;
                     });
  cm::GetCertificateContentRequest content;
  content.set_certificate_id(made.id());
  content.set_private_key_format(cm::PKCS8);
  auto got = sdk_->ServiceClient<cm::CertificateContentServiceClient>().Get(ctx_, content);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->certificate_chain_size(), 2);
  EXPECT_EQ(got->private_key(), "pkcs8-pem");

  ExpectResolved("cert-3", "certificate-3", "folder-2", sdk::sdkresolvers::CertificateResolver,
                 cli::resolver::CertificateArgResolver);
}

TEST_F(CertificateTrailClientsTest, Trails) {
  static_assert(at::TrailServiceClient::kServiceId == std::string_view("audittrails"));
  auto trails = sdk_->ServiceClient<at::TrailServiceClient>();
  at::CreateTrailRequest create;
  create.set_folder_id("folder-1");
  create.set_name("audit");
  create.set_service_account_id("account-1");
  *create.mutable_destination() = ValidTrail().destination();
  *create.mutable_filter() = ValidTrail().filter();
  auto created = trails.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto made = Unpacked<at::Trail>(created->response());
  EXPECT_EQ(made.destination().object_storage().bucket_id(), "bucket-1");
  ExpectResolved("audit", made.id(), "folder-1", sdk::sdkresolvers::TrailResolver, cli::resolver::TrailArgResolver);
  // The name is looked up through the list's filter.
  const auto lists = cloud_->Calls("/zarvok.cloud.audittrails.v1.TrailService/List");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(static_cast<const at::ListTrailsRequest&>(lists[0].request()).filter(), "name = \"audit\"");

  at::DeleteTrailRequest del;
  del.set_trail_id(made.id());
  auto deleted = trails.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_EQ(Unpacked<at::DeleteTrailMetadata>(deleted->metadata()).trail_id(), made.id());
  EXPECT_TRUE(deleted->response().Is<gp::Empty>());
  at::GetTrailRequest get;
  get.set_trail_id(made.id());
  EXPECT_FALSE(trails.Get(ctx_, get).ok());
}

}  // namespace
