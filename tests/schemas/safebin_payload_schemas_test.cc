// The safebin payloads: the payload request's rules, the entry changes still
// checked one by one past their count bound, the masking of every entry
// value, and the payload client under its own endpoint id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "zarvok/cloud/safebin/v1/payload_service.oru.pb.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"

namespace {

namespace sb = zarvok::cloud::safebin::v1;
using fendral::errors::TextOf;
using oru::testing::MakeRow;

// Follows secret payloads from the rule check of a request, through the masking of a message, to a
// call through the SDK client. The first two tests work on messages in memory; the third uses the
// test cloud, where the handler's answer must reach the caller unmasked. This marker is what the
// masking test expects in place of a value that is not empty.
const std::string kHidden = "*** hidden ***";

TEST(SafebinPayloadRules, RequestsAndEntryChanges) {
  std::string cyrillic50;
  // Each pair of bytes is one character, so the finished string has 50 characters in 100 bytes. It
  // passes a limit of 50 because the rule counts characters and not bytes.
  for (int i = 0; i < 50; ++i) cyrillic50 += "\xd0\xb6";
  oru::testing::RunRuleCases({
      {"fifty characters of two bytes each", MakeRow<sb::GetPayloadRequest>([&](auto& r) {
         r.set_secret_id(cyrillic50);
       }),
       {}},
      {"one character too many, and an empty secret", MakeRow<sb::GetPayloadRequest>([&](auto& r) {
         r.set_version_id(cyrillic50 + "v");
       }),
       {"secret_id: Field is required", "version_id: Length must be less than or equal to 50"}},
      {"a mask naming only the version", MakeRow<sb::GetPayloadRequest>([](auto&) {}), {}, {"version_id"}},
      {"past the count bound every entry is still checked", MakeRow<sb::CreateSecretRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // Entries 0 to 31 are valid and just fill the bound of 32. The entry added after them has
         // index 32, no key and a text one character over 65536, so the three indexed errors are
         // all its own. An empty key breaks two rules at once, the required one and the pattern.
         for (int i = 0; i < 32; ++i) r.add_version_payload_entries()->set_key("key-" + std::to_string(i));
         r.add_version_payload_entries()->set_text_value(std::string(65537, 'v'));
       }),
       {"version_payload_entries: Number of elements must be less than or equal to 32",
        "version_payload_entries[32].key: Field is required",
        "version_payload_entries[32].key: Field does not match the pattern /[-_./\\\\@0-9a-zA-Z]+/",
        "version_payload_entries[32].text_value: Length must be less than or equal to 65536"}},
  });
}

// Each entry's value is hidden in place, the member it was set through
// kept; keys, the version and empty values stay as they were.
TEST(SafebinPayloadMasks, EveryEntryValue) {
  sb::Payload payload;
  payload.set_version_id("version-1");
  auto* text = payload.add_entries();
  text->set_key("a");
  text->set_text_value("x");
  auto* empty = payload.add_entries();
  empty->set_key("b");
  empty->set_text_value("");
  auto* binary = payload.add_entries();
  binary->set_key("c");
  binary->set_binary_value(std::string(32768, '\x01'));
  auto* none = payload.add_entries();
  none->set_key("d");
  auto* empty_binary = payload.add_entries();
  empty_binary->set_binary_value("");
  // True reports that something was hidden, in contrast to the request at the end of this test.
  // The marker replaces 32768 bytes as readily as one character.
  EXPECT_TRUE(pkg::logutil::HideSensitive(&payload));
  EXPECT_EQ(payload.entries(0).text_value(), kHidden);
  EXPECT_EQ(payload.entries(1).value_case(), sb::Payload::Entry::kTextValue);
  EXPECT_EQ(payload.entries(1).text_value(), "");
  EXPECT_EQ(payload.entries(2).value_case(), sb::Payload::Entry::kBinaryValue);
  EXPECT_EQ(payload.entries(2).binary_value(), kHidden);
  EXPECT_EQ(payload.entries(3).value_case(), sb::Payload::Entry::VALUE_NOT_SET);
  EXPECT_EQ(payload.entries(4).value_case(), sb::Payload::Entry::kBinaryValue);
  EXPECT_EQ(payload.entries(4).binary_value(), "");
  EXPECT_EQ(payload.entries(2).key(), "c");
  EXPECT_EQ(payload.version_id(), "version-1");
  // The request names a secret and nothing more.
  sb::GetPayloadRequest get;
  get.set_secret_id("secret-1");
  EXPECT_FALSE(pkg::logutil::HideSensitive(&get));
}

using SafebinPayloadClientsTest = oru::testing::CloudClientsTest;

TEST_F(SafebinPayloadClientsTest, GetUnderItsOwnEndpoint) {
  static_assert(sb::PayloadServiceClient::kServiceId == std::string_view("safebin-payload"));
  cloud_->SetHandler("/zarvok.cloud.safebin.v1.PayloadService/Get",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       const auto& req = static_cast<const sb::GetPayloadRequest&>(call.request());
                       sb::Payload out;
                       // The request below leaves the version empty, so the answer carries
                       // version-current.
                       out.set_version_id(req.version_id().empty() ? "version-current" : req.version_id());
                       auto* e = out.add_entries();
                       e->set_key("password");
                       e->set_text_value("value-1");
                       reply.Add()->CopyFrom(out);
                       return grpc::Status::OK;
                     });
  sb::GetPayloadRequest get;
  get.set_secret_id("secret-1");
  auto got = sdk_->ServiceClient<sb::PayloadServiceClient>().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->version_id(), "version-current");
  ASSERT_EQ(got->entries_size(), 1);
  // What the caller receives keeps its value; only the log is masked.
  EXPECT_EQ(got->entries(0).text_value(), "value-1");

  // The new list lacks safebin-payload. A second SDK is connected after the change, so endpoints
  // that sdk_ may already have looked up play no part.
  cloud_->SetServiceIds({"safebin", "operation"});
  auto fresh = oru::testing::ConnectSDK(*cloud_);
  auto missing = fresh->ServiceClient<sb::PayloadServiceClient>().Get(ctx_, get);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(TextOf(missing.error()).find("safebin-payload"), std::string::npos) << TextOf(missing.error());
  // The one call is the successful one from above. The second Get failed before it reached the
  // service.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.safebin.v1.PayloadService/Get").size(), 1u);
}

}  // namespace
