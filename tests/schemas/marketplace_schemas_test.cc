// The marketplace schemas, the licence manager's and usage metering's: every
// name registered on first use with the files' declaration orders and
// imports, the licence instance's order and reserved number, the rules of
// the requests, and each client against the test cloud with the resolvers
// of instances and locks.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/instance_service.oru.pb.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/lock_service.oru.pb.h"
#include "zarvok/cloud/marketplace/v1/metering/image_product_usage_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace lm = zarvok::cloud::marketplace::licensemanager::v1;
namespace metering = zarvok::cloud::marketplace::v1::metering;
using fendral::errors::TextOf;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::ResolvedId;
using oru::testing::Unpacked;

// The first two are dotted package names for the schema tables. kLockService is a gRPC path prefix
// with its slashes, so appending "List" gives the full path under which a call is recorded.
constexpr char kLicences[] = "zarvok.cloud.marketplace.licensemanager.v1";
constexpr char kMetering[] = "zarvok.cloud.marketplace.v1.metering";
constexpr char kLockService[] = "/zarvok.cloud.marketplace.licensemanager.v1.LockService/";

// LicenceFile("lock.proto") gives "zarvok/cloud/marketplace/licensemanager/v1/lock.proto", the
// form that both a row's own path and its imports take.
std::string LicenceFile(const std::string& name) { return "zarvok/cloud/marketplace/licensemanager/v1/" + name; }

// Expected contents of the five licence files. The 16 messages are one each for instance, lock and
// template, 3 for the instance service and 10 for the lock service. The totals and the sweep's
// summary below must change together with the rows.
oru::testing::SchemaFamily Licences() {
  const std::string timestamp = "google/protobuf/timestamp.proto", validation = "zarvok/cloud/validation.proto";
  return {
      .files =
          {
              {LicenceFile("instance.proto"), kLicences, {LicenceFile("lock.proto"), LicenceFile("template.proto"), timestamp},
               {"Instance"}, {"Instance.State"}, {}},
              {LicenceFile("lock.proto"), kLicences, {timestamp}, {"Lock"}, {"Lock.State"}, {}},
              {LicenceFile("template.proto"), kLicences, {timestamp}, {"Template"}, {"Template.State"}, {}},
              {LicenceFile("instance_service.proto"),
               kLicences,
               {"google/api/annotations.proto", LicenceFile("instance.proto"), validation},
               {"GetInstanceRequest", "ListInstancesRequest", "ListInstancesResponse"},
               {},
               {"InstanceService"}},
              {LicenceFile("lock_service.proto"),
               kLicences,
               {"google/api/annotations.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/operation/operation.proto", LicenceFile("lock.proto"), validation},
               {"GetLockRequest", "CreateLockRequest", "EnsureLockRequest", "CreateLockMetadata", "EnsureLockMetadata",
                "DeleteLockRequest", "DeleteLockMetadata", "GetLockByInstanceAndResourceRequest", "ListLocksRequest",
                "ListLocksResponse"},
               {},
               {"LockService"}},
          },
      .go_package = "licensemanager",
      .java_package = "zarvok.cloud.api.marketplace.licensemanager.v1",
      .messages = 16,
      .enums = 3,
      .services = 2,
      .unary_methods = 8,
      .streaming_methods = 0,
  };
}

// Expected contents of the two metering files: 3 messages for usage records and 2 for the service.
// The shared path in `usage` serves both as the first row's own path and as an import of the
// second, so the two cannot drift apart.
oru::testing::SchemaFamily Metering() {
  const std::string usage = "zarvok/cloud/marketplace/v1/metering/usage_record.proto";
  return {
      .files =
          {
              {usage, kMetering, {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"UsageRecord", "AcceptedUsageRecord", "RejectedUsageRecord"}, {"RejectedUsageRecord.Reason"}, {}},
              {"zarvok/cloud/marketplace/v1/metering/image_product_usage_service.proto",
               kMetering,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto", usage},
               {"WriteImageProductUsageRequest", "WriteImageProductUsageResponse"},
               {},
               {"ImageProductUsageService"}},
          },
      .go_package = "metering",
      .java_package = "zarvok.cloud.api.marketplace.v1.metering",
      .messages = 5,
      .enums = 1,
      .services = 1,
      .unary_methods = 1,
      .streaming_methods = 0,
  };
}

// Counts 16 messages, 3 enums and 2 services as 21 names. The sweep runs in a child process
// because the rest of this program uses the generated licence classes, whose descriptors could
// otherwise be registered already.
TEST(MarketplaceSchemasDeathTest, EveryLicenceNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Licences()), ::testing::ExitedWithCode(0),
              "files: 5, names: 21, wrong: 0");
}

// Nothing in the program uses the metering schema: it is found by name.
TEST(MarketplaceSchemasDeathTest, EveryMeteringNameRegistersOnFirstLookup) {
  // The re-executed child starts with its own registry state. The flag lasts for one test only, so
  // the setting in the test above does not carry over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Metering()), ::testing::ExitedWithCode(0),
              "files: 2, names: 7, wrong: 0");
}

// Fixes what stored and transmitted data depend on: field numbers, the reserved number and the
// numeric values of chosen states.
TEST(MarketplaceSchemas, InstanceOrderAndStates) {
  // The description is number 14 but stands sixth; 6 is reserved.
  EXPECT_EQ(FieldNumbers(lm::Instance::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 14, 7, 8, 9, 10, 11, 12, 13}));
  // Reserving 6 makes protoc reject a new field with that number, so the gap in the list above
  // cannot be filled by accident.
  EXPECT_TRUE(lm::Instance::descriptor()->IsReservedNumber(6));
  EXPECT_EQ(lm::Instance::State_descriptor()->value_count(), 7);
  EXPECT_EQ(lm::Lock::State_descriptor()->FindValueByName("LOCKED")->number(), 2);
  EXPECT_EQ(lm::Template::State_descriptor()->FindValueByName("DELETED")->number(), 4);
  EXPECT_EQ(metering::RejectedUsageRecord::Reason_descriptor()->FindValueByName("INVALID_ID")->number(), 7);
  // An undeclared state survives the wire.
  lm::Lock lock;
  // The value 9 is not declared in Lock.State. The enum is open, so parsing keeps the number in
  // the field; a closed enum would move it to the unknown fields and state() would return the
  // default. Code that switches on a state must therefore expect values it does not know.
  lock.set_state(static_cast<lm::Lock::State>(9));
  lm::Lock back;
  ASSERT_TRUE(back.ParseFromString(lock.SerializeAsString()));
  EXPECT_EQ(back.state(), 9);
  for (const gp::Descriptor* d : {lm::Instance::descriptor(), lm::ListLocksResponse::descriptor(),
                                  metering::WriteImageProductUsageRequest::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

// Runs requests through the validation rules and lists the violations each must produce; an empty
// list means that the request passes. Rows at a limit are paired with rows just past it, so an
// off-by-one in a rule is noticed.
TEST(MarketplaceSchemas, Rules) {
  std::string tokens;
  // One hundred two-byte UTF-8 characters make 200 bytes. The first row expects no page_token
  // violation, so a length rule that counted bytes against a limit of 100 would fail it.
  for (int i = 0; i < 100; ++i) tokens += "\xD0\xB6";
  // Appends a record that satisfies the rules and returns it, so that a row can spoil single
  // fields and know that nothing else is wrong. The uuid is exactly 36 characters long, the
  // longest allowed.
  auto record = [](metering::WriteImageProductUsageRequest& r) {
    auto* u = r.add_usage_records();
    u->set_uuid("00000000-0000-4000-8000-000000000001");
    u->set_sku_id("sku-1");
    u->set_quantity(1);
    u->mutable_timestamp()->set_seconds(1700000000);
    return u;
  };
  // Builds a row with the given number of valid records, which leaves the count as the only thing
  // that can be violated. Both names are captured by value, so the inner callable stays usable
  // after this lambda has returned and its parameter is gone.
  auto usage = [&](int records) {
    return MakeRow<metering::WriteImageProductUsageRequest>([records, record](auto& r) {
      r.set_product_id("product-1");
      for (int i = 0; i < records; ++i) record(r);
    });
  };
  oru::testing::RunRuleCases({
      {"locks page by 0 to 1000", MakeRow<lm::ListLocksRequest>([&](auto& r) {
         r.set_resource_id("resource-1");
         r.set_folder_id("folder-1");
         // Just below the range of 0 to 1000; the next row uses 1001, just above it.
         r.set_page_size(-1);
         r.set_page_token(tokens);  // 100 characters of two bytes
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"a lock list names its resource and folder", MakeRow<lm::ListLocksRequest>([](auto& r) {
         r.set_page_size(1001);
         // One character past the limit of 100, so the violation comes from the length alone.
         r.set_order_by(std::string(101, 'o'));
       }),
       {"resource_id: Field is required", "folder_id: Field is required",
        "page_size: Value must be in the range of 0 to 1000", "order_by: Length must be less than or equal to 100"}},
      {"an ensure names both ends", MakeRow<lm::EnsureLockRequest>([](auto&) {}),
       {"instance_id: Field is required", "resource_id: Field is required"}},
      {"an instance list's filter", MakeRow<lm::ListInstancesRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // Again one past the limit, here 1000. The folder is filled in so that no required-field
         // violation joins the expected one.
         r.set_filter(std::string(1001, 'f'));
       }),
       {"filter: Length must be less than or equal to 1000"}},
      {"25 records", usage(25), {}},
      {"26 records: one violation, the records still checked", usage(26),
       {"usage_records: Number of elements must be in the range of 1 to 25"}},
      {"no record", usage(0), {"usage_records: Number of elements must be in the range of 1 to 25"}},
      {"a record's rules", MakeRow<metering::WriteImageProductUsageRequest>([&](auto& r) {
         // The first record breaks three rules at once and the violations carry its index,
         // usage_records[0]. The second record, with 36 letters for a uuid, adds none, which shows
         // that the rule checks the length and not the format.
         auto* u = record(r);
         u->set_quantity(0);
         u->clear_timestamp();
         u->set_uuid(std::string(37, 'u'));
         record(r)->set_uuid(std::string(36, 'u'));  // any 36 characters
       }),
       {"product_id: Field is required", "usage_records[0].uuid: Length must be less than or equal to 36",
        "usage_records[0].quantity: Value must be greater than 0", "usage_records[0].timestamp: Field is required"}},
  });
}

using MarketplaceClientsTest = oru::testing::CloudClientsTest;

// Checked at compile time. Comparing with a string_view compares the characters, where two plain
// character pointers would compare addresses. All three clients share one service id.
static_assert(lm::InstanceServiceClient::kServiceId == std::string_view("marketplace"));
static_assert(lm::LockServiceClient::kServiceId == std::string_view("marketplace"));
static_assert(metering::ImageProductUsageServiceClient::kServiceId == std::string_view("marketplace"));

// Walks one story in order, and later steps depend on earlier ones: the stored instances are
// listed and fetched, a lock is created on one of them, ensured, looked up and listed, and the
// first lock is deleted last because the steps before it still use its id.
TEST_F(MarketplaceClientsTest, InstancesAndLocks) {
  for (const char* id : {"instance-1", "instance-2", "instance-3"}) {
    auto instance = std::make_unique<lm::Instance>();
    instance->set_id(id);
    instance->set_folder_id("folder-1");
    instance->set_state(lm::Instance::ACTIVE);
    instance->mutable_license_template()->set_period("P1M");
    cloud_->Put("zarvok.cloud.marketplace.licensemanager.v1.InstanceService", std::move(instance));
  }
  auto instances = sdk_->ServiceClient<lm::InstanceServiceClient>();
  lm::ListInstancesRequest list;
  list.set_folder_id("folder-1");
  // With three instances stored, pages of two need two List calls: the first brings two items, the
  // second the remaining one. The call count below proves that the iterator follows the page
  // token.
  list.set_page_size(2);
  auto listed = instances.InstanceIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 3u);
  // Counted before the resolver runs, so that any call of its own cannot disturb the number.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.marketplace.licensemanager.v1.InstanceService/List").size(), 2u);
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::LicenseManagerInstanceArgResolver("instance-2")), "instance-2");
  lm::GetInstanceRequest get;
  get.set_instance_id("instance-1");
  auto got = instances.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  // The period was set on the nested template before storing, so this shows that nested messages
  // come back too.
  EXPECT_EQ(got->license_template().period(), "P1M");

  auto locks = sdk_->ServiceClient<lm::LockServiceClient>();
  lm::CreateLockRequest create;
  create.set_instance_id("instance-1");
  create.set_resource_id("resource-1");
  auto created = locks.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // The call returns an operation whose response and metadata are packed messages, so each is
  // unpacked to its own type. This copy's id is the reference for the rest of the test.
  const auto lock = Unpacked<lm::Lock>(created->response());
  EXPECT_EQ(lock.state(), lm::Lock::LOCKED);
  EXPECT_EQ(Unpacked<lm::CreateLockMetadata>(created->metadata()).lock_id(), lock.id());
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::LicenseManagerLockArgResolver(lock.id())), lock.id());

  // Ensuring the same binding finds the lock; another makes a new one.
  lm::EnsureLockRequest ensure;
  ensure.set_instance_id("instance-1");
  ensure.set_resource_id("resource-1");
  auto same = locks.Ensure(ctx_, ensure);
  ASSERT_TRUE(same.ok()) << TextOf(same.error());
  // An equal id shows that Ensure returned the existing lock instead of creating a duplicate, and
  // the metadata must name that same lock.
  EXPECT_EQ(Unpacked<lm::Lock>(same->response()).id(), lock.id());
  EXPECT_EQ(Unpacked<lm::EnsureLockMetadata>(same->metadata()).lock_id(), lock.id());
  // Only the instance changes while the resource stays resource-1. A different id therefore shows
  // that a lock is identified by the pair and not by the resource alone.
  ensure.set_instance_id("instance-2");
  auto other = locks.Ensure(ctx_, ensure);
  ASSERT_TRUE(other.ok()) << TextOf(other.error());
  const auto second = Unpacked<lm::Lock>(other->response());
  EXPECT_NE(second.id(), lock.id());
  EXPECT_EQ(second.state(), lm::Lock::LOCKED);

  lm::GetLockByInstanceAndResourceRequest by_pair;
  by_pair.set_instance_id("instance-2");
  // Both locks now hold resource-1, so the instance has to decide which one is found.
  by_pair.set_resource_id("resource-1");
  auto found = locks.GetByInstanceAndResource(ctx_, by_pair);
  ASSERT_TRUE(found.ok()) << TextOf(found.error());
  EXPECT_EQ(found->id(), second.id());
  // No lock was made for instance-2 with resource-2. The lookup must fail instead of returning an
  // empty lock; which error it gives is not checked.
  by_pair.set_resource_id("resource-2");
  EXPECT_FALSE(locks.GetByInstanceAndResource(ctx_, by_pair).ok());

  lm::ListLocksRequest list_locks;
  list_locks.set_resource_id("resource-1");
  list_locks.set_folder_id("folder-1");
  // Two locks match, but Take(1) must stop after one. The request left page_size unset, yet the
  // recorded call carries 1: the iterator asks for no more than the caller still wants.
  auto all = locks.LockIterator(ctx_, list_locks).Take(1);
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  EXPECT_EQ(all->size(), 1u);
  EXPECT_EQ(Sent<lm::ListLocksRequest>(std::string(kLockService) + "List").page_size(), 1);

  lm::DeleteLockRequest del;
  del.set_lock_id(lock.id());
  auto deleted = locks.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  // A deletion has no object to return, so the response is an Empty message and the lock's id is
  // found only in the metadata.
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  EXPECT_EQ(Unpacked<lm::DeleteLockMetadata>(deleted->metadata()).lock_id(), lock.id());
}

// The service's verdict on usage records is its own; this test hands it.
TEST_F(MarketplaceClientsTest, UsageWritten) {
  const std::string write = "/zarvok.cloud.marketplace.v1.metering.ImageProductUsageService/Write";
  // The handler must be in place before the call. It answers with one accepted and one rejected
  // record whatever was sent, so the test covers how the request and the answer travel, not how
  // usage is judged.
  cloud_->SetHandler(write, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    metering::WriteImageProductUsageResponse answer;
    answer.add_accepted()->set_uuid("record-1");
    auto* rejected = answer.add_rejected();
    rejected->set_uuid("record-2");
    rejected->set_reason(metering::RejectedUsageRecord::DUPLICATE);
    reply.Add()->CopyFrom(answer);
    return grpc::Status::OK;
  });
  metering::WriteImageProductUsageRequest request;
  request.set_product_id("product-1");
  request.set_validate_only(true);
  // Only the uuid is set, although the rules above demand a positive quantity and a timestamp. The
  // call still succeeds, so the client does not apply those rules before sending.
  request.add_usage_records()->set_uuid("record-1");
  auto written = sdk_->ServiceClient<metering::ImageProductUsageServiceClient>().Write(ctx_, request);
  ASSERT_TRUE(written.ok()) << TextOf(written.error());
  EXPECT_EQ(written->accepted(0).uuid(), "record-1");
  EXPECT_EQ(written->rejected(0).reason(), metering::RejectedUsageRecord::DUPLICATE);
  // Reads the flag from the recorded request, because the answer would look the same if the client
  // had dropped it.
  EXPECT_TRUE(Sent<metering::WriteImageProductUsageRequest>(write).validate_only());
}

}  // namespace
