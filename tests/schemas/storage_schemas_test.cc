// The object-storage bucket schemas: every name registered on first use with
// the files' declaration orders, number gaps and imports, the method options,
// the bucket rules, the masking of a bucket's certificate and private key,
// and every method through the generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pkg/logutil/hide.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/storage_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/storage/v1/bucket_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace st = zarvok::cloud::storage::v1;
using oru::testing::MakeRow;

// The trailing dot lets a message or enum name be appended directly to give the full name the
// registry looks up, as in zarvok.cloud.storage.v1.ACL.Grant.
constexpr char kPackage[] = "zarvok.cloud.storage.v1.";

// Full names below the package, nested ones too, in declaration order.
void Names(const gp::Descriptor* m, const std::string& prefix, std::vector<std::string>& messages,
           std::vector<std::string>& enums) {
  // The prefix is empty for a top-level message and ends in a dot for a nested one. RuleFilter is
  // reached with "LifecycleRule.", and its own child And with "LifecycleRule.RuleFilter.", which
  // gives "LifecycleRule.RuleFilter.And".
  const std::string name = prefix + m->name();
  messages.push_back(name);
  // A message's own enums go in before those of its nested messages, so
  // ObjectLock.ObjectLockStatus comes ahead of ObjectLock.DefaultRetention.Mode. The expected
  // lists follow this order and must be kept in it.
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(name + "." + m->enum_type(i)->name());
  for (int i = 0; i < m->nested_type_count(); ++i) Names(m->nested_type(i), name + ".", messages, enums);
}

// Looks every name up, then both files, and exits 0 when all is as declared.
[[noreturn]] void SweepAndExit() {
  // found goes up once per message name looked up, whether or not the lookup succeeds, so it tells
  // how long the tables are. bad counts the failures, and several can come from one file.
  int bad = 0, found = 0;
  // Failures are printed and counted instead of ending the sweep, so one run shows every mismatch.
  // gtest assertions would not help here, since the outcome reaches the parent process as an exit
  // code and stderr text.
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "missing or wrong: %s\n", what.c_str());
    ++bad;
  };
  // This has to run before any registry lookup. The lookups below register the file, and after
  // them a non-null answer would no longer tell start-up registration from first use.
  if (gp::DescriptorPool::generated_pool()->FindFileByName("zarvok/cloud/storage/v1/bucket.proto") != nullptr) {
    fail("bucket.proto registered at start-up");
  }
  // What one .proto file should declare. The vectors are compared whole with the walked
  // descriptors, so a missing, extra or reordered name counts as a mismatch.
  struct File {
    const char* name;
    std::vector<std::string> messages;  // nested ones after their parent
    std::vector<std::string> enums;
    std::vector<std::string> imports;
  };
  // The two message lists hold 30 and 17 names, which makes the 47 that the death test expects in
  // the summary line. A message added to a schema has to be added here in its declared place and
  // to that number.
  const File files[] = {
      {"zarvok/cloud/storage/v1/bucket.proto",
       {"Bucket", "Tag", "ACL", "ACL.Grant", "AnonymousAccessFlags", "CorsRule", "WebsiteSettings",
        "WebsiteSettings.Scheme", "WebsiteSettings.Condition", "WebsiteSettings.Redirect",
        "WebsiteSettings.RoutingRule", "LifecycleRule", "LifecycleRule.AfterDays",
        "LifecycleRule.NoncurrentDeleteMarkers", "LifecycleRule.NoncurrentExpiration",
        "LifecycleRule.NoncurrentTransition", "LifecycleRule.Transition", "LifecycleRule.Expiration",
        "LifecycleRule.RuleFilter", "LifecycleRule.RuleFilter.And", "Counters", "OptionalSizeByClass",
        "SizeByClass", "CountersByClass", "BucketStats", "HTTPSConfig", "ObjectLock",
        "ObjectLock.DefaultRetention", "Encryption", "Encryption.EncryptionRule"},
       {"ACL.Grant.Permission", "ACL.Grant.GrantType", "CorsRule.Method", "WebsiteSettings.Protocol",
        "HTTPSConfig.SourceType", "ObjectLock.ObjectLockStatus", "ObjectLock.DefaultRetention.Mode", "Versioning"},
       {"google/protobuf/struct.proto", "google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto",
        "zarvok/cloud/validation.proto"}},
      {"zarvok/cloud/storage/v1/bucket_service.proto",
       {"GetBucketRequest", "ListBucketsRequest", "ListBucketsResponse", "CreateBucketRequest",
        "CreateBucketMetadata", "UpdateBucketRequest", "UpdateBucketMetadata", "DeleteBucketRequest",
        "DeleteBucketMetadata", "GetBucketStatsRequest", "GetBucketHTTPSConfigRequest",
        "SelfManagedHTTPSConfigParams", "CertificateManagerHTTPSConfigParams", "SetBucketHTTPSConfigRequest",
        "SetBucketHTTPSConfigMetadata", "DeleteBucketHTTPSConfigRequest", "DeleteBucketHTTPSConfigMetadata"},
       {"GetBucketRequest.View"},
       // The last one carries the program's own mask option.
       {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/struct.proto",
        "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/api/operation.proto",
        "zarvok/cloud/operation/operation.proto", "zarvok/cloud/storage/v1/bucket.proto",
        "zarvok/cloud/validation.proto", "oru/options.proto"}},
  };
  // By full name first, each lookup registering what it needs.
  for (const File& f : files) {
    // Going name by name before touching the files means a message must be able to bring in its
    // own file and whatever it depends on. Looking the files up first would hide a name that
    // cannot do so.
    for (const std::string& m : f.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(kPackage + m);
      // The null test comes first because the last condition reads through d. A name also fails
      // when it has a descriptor but no prototype to create messages from, or when it was declared
      // in the other file.
      if (d == nullptr || reg::Prototype(kPackage + m) == nullptr || d->file()->name() != f.name) fail(m);
      ++found;
    }
    // Only presence is checked here. The walk below settles which file an enum belongs to and
    // where it stands in it.
    for (const std::string& e : f.enums) {
      if (reg::FindEnumTypeByName(kPackage + e) == nullptr) fail(e);
    }
  }
  // The conversion to std::string is needed because two character arrays cannot be added. In the
  // loops above the right-hand operand is already a string.
  const auto* service = reg::FindServiceByName(std::string(kPackage) + "BucketService");
  std::vector<std::string> methods;
  // A service that was not found leaves the list empty, so the comparison below reports it and no
  // null pointer is read.
  for (int i = 0; service != nullptr && i < service->method_count(); ++i) methods.push_back(service->method(i)->name());
  if (methods != std::vector<std::string>{"List", "Get", "Create", "Update", "Delete", "GetStats", "GetHTTPSConfig",
                                          "SetHTTPSConfig", "DeleteHTTPSConfig"}) {
    fail("BucketService methods");
  }
  // Then each file, walked in declaration order.
  for (const File& f : files) {
    const gp::FileDescriptor* file = reg::FindFileByName(f.name);
    if (file == nullptr) {
      fail(f.name);
      // Without a descriptor there is nothing to walk. The file has already been counted as one
      // failure, and the next one is still checked.
      continue;
    }
    std::vector<std::string> messages, enums, imports;
    for (int i = 0; i < file->message_type_count(); ++i) Names(file->message_type(i), "", messages, enums);
    // Top-level enums are added after the messages have been walked, which is why Versioning
    // stands last in its expected list although the others there are nested.
    for (int i = 0; i < file->enum_type_count(); ++i) enums.push_back(file->enum_type(i)->name());
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    if (messages != f.messages) fail(std::string(f.name) + " messages");
    if (enums != f.enums) fail(std::string(f.name) + " enums");
    if (imports != f.imports) fail(std::string(f.name) + " imports");
  }
  // The death test matches this text on the child's stderr, so the wording and both numbers are
  // tied to the pattern given there.
  std::fprintf(stderr, "messages: %d, wrong: %d\n", found, bad);
  // _Exit skips static destructors and atexit handlers, so nothing run at shutdown can change the
  // exit code. The summary is not lost, because stderr is not fully buffered and the line ends in
  // a newline.
  std::_Exit(bad == 0 ? 0 : 1);
}

TEST(StorageSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary afresh for the child instead of only forking. The
  // child then has an untouched registry even if this process has already used the schemas, which
  // the start-up check in the sweep depends on. The flag must be set before EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SweepAndExit(), ::testing::ExitedWithCode(0), "messages: 47, wrong: 0");
}

TEST(StorageSchemas, WireNumbersAndMethodOptions) {
  // Numbers are part of the wire format, so the gaps are pinned as well as the fields after them.
  // Here 3 must stay unused and default_storage_class must stay at 4. Closing the gap would make
  // stored or sent bytes decode into the wrong field.
  EXPECT_EQ(st::CreateBucketRequest::descriptor()->FindFieldByNumber(3), nullptr);
  EXPECT_EQ(st::CreateBucketRequest::descriptor()->FindFieldByName("default_storage_class")->number(), 4);
  EXPECT_EQ(st::LifecycleRule::Transition::descriptor()->FindFieldByName("storage_class")->number(), 4);
  EXPECT_EQ(st::LifecycleRule::Transition::descriptor()->FindFieldByNumber(3), nullptr);
  EXPECT_EQ(st::ObjectLock::descriptor()->FindFieldByName("status")->number(), 2);
  EXPECT_EQ(st::ObjectLock::descriptor()->FindFieldByNumber(1), nullptr);
  // Repeated-ness and packing also shape the bytes: a packed list of enums travels as one
  // length-delimited block, not as one tagged entry per element.
  EXPECT_TRUE(st::LifecycleRule::RuleFilter::And::descriptor()->FindFieldByName("tag")->is_repeated());
  EXPECT_TRUE(st::CorsRule::descriptor()->FindFieldByName("allowed_methods")->is_packed());
  // These are the two oneofs whose empty state the rule cases below expect to be refused. The
  // option on the descriptor is what marks them.
  for (const gp::OneofDescriptor* o : {st::ObjectLock::DefaultRetention::descriptor()->FindOneofByName("period"),
                                       st::SetBucketHTTPSConfigRequest::descriptor()->FindOneofByName("params")}) {
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->options().GetExtension(zarvok::cloud::exactly_one)) << o->full_name();
  }

  // Types of this package are given by their short names and google.protobuf.Empty by its full
  // one. The four methods that only read have empty type columns, while the five that change
  // something name the metadata and response of their operation. DeleteHTTPSConfig is a POST with
  // its own verb suffix, since DELETE on the plain path removes the bucket.
  oru::testing::CheckMethodOptions(std::string(kPackage) + "BucketService", {
      {"List", "GET /storage/v1/buckets", "", "", false},
      {"Get", "GET /storage/v1/buckets/{name}", "", "", false},
      {"Create", "POST /storage/v1/buckets *", "CreateBucketMetadata", "Bucket", false},
      {"Update", "PATCH /storage/v1/buckets/{name} *", "UpdateBucketMetadata", "Bucket", false},
      {"Delete", "DELETE /storage/v1/buckets/{name}", "DeleteBucketMetadata", "google.protobuf.Empty", false},
      {"GetStats", "GET /storage/v1/buckets/{name}:getStats", "", "", false},
      {"GetHTTPSConfig", "GET /storage/v1/buckets/{name}:getHttpsConfig", "", "", false},
      {"SetHTTPSConfig", "POST /storage/v1/buckets/{name}:setHttpsConfig *", "SetBucketHTTPSConfigMetadata",
       "HTTPSConfig", false},
      {"DeleteHTTPSConfig", "POST /storage/v1/buckets/{name}:deleteHttpsConfig", "DeleteBucketHTTPSConfigMetadata",
       "google.protobuf.Empty", true},
  });
}

TEST(StorageSchemas, Rules) {
  // The pattern admits 301 to 399. After the 3 comes either 0 with a digit from 1 to 9, or a digit
  // from 1 to 9 with any digit, so 300 fits neither branch.
  const std::string redirect = "Field does not match the pattern /3(0[1-9]|[1-9][0-9])/";
  const std::string one_of = "One of the options must be selected";
  // Builds an update that already satisfies the rules on name and mask, so the errors a case lists
  // come from what its own callback adds. The callback is captured by value, so the inner lambda
  // does not depend on the lifetime of this parameter.
  auto update = [](std::function<void(st::UpdateBucketRequest&)> more) {
    return MakeRow<st::UpdateBucketRequest>([more](auto& r) {
      r.set_name("bucket-1");
      // Calling the mutable accessor is enough to make the submessage present, though it holds no
      // paths. Without this line every case built here would also report update_mask as required.
      r.mutable_update_mask();
      more(r);
    });
  };
  // Creates both object_lock and default_retention on the way, so calling it is what makes the
  // rules of the retention apply.
  auto retention = [](st::UpdateBucketRequest& r) { return r.mutable_object_lock()->mutable_default_retention(); };
  const std::string cyrillic50 = [] {
    std::string s;
    // Each pass adds one Cyrillic letter of two UTF-8 bytes, so the string has 50 characters but
    // 100 bytes. It tells a limit counted in characters from one counted in bytes.
    for (int i = 0; i < 50; ++i) s += "\xd0\x96";
    return s;
  }();
  // Each row gives a title, a message and the violations expected in order, with an empty list for
  // a message that passes. The optional fourth list holds the mask paths that narrow the check.
  oru::testing::RunRuleCases({
      {"an update mask is required as a message: absent fails", MakeRow<st::UpdateBucketRequest>([](auto& r) {
         // The name is filled in so that the absent mask is the one violation left.
         r.set_name("bucket-1");
       }),
       {"update_mask: Field is required"}},
      {"a set mask without paths passes", update([](auto&) {}), {}},
      {"CORS: an element out of range, then one uniqueness message; no origins",
       update([](auto& r) {
         // The methods become GET, GET and 9. The bad element is reported first with its index 2,
         // then the repeated GET once under the list's own path, and last the untouched origins
         // list.
         auto* cors = r.add_cors();
         cors->add_allowed_methods(st::CorsRule::METHOD_GET);
         cors->add_allowed_methods(st::CorsRule::METHOD_GET);
         cors->add_allowed_methods(static_cast<st::CorsRule::Method>(9));
       }),
       {"cors[0].allowed_methods[2]: Invalid enum value", "cors[0].allowed_methods: Elements must be unique",
        "cors[0].allowed_origins: Number of elements must be greater than 0"}},
      {"CORS: both lists empty, methods first; an unspecified method alone passes", update([](auto& r) {
         // The first rule stays empty and gives both errors. The second shows that an unspecified
         // method, though its value is zero, still counts as an element and is a valid enum value,
         // so nothing is reported for cors[1].
         r.add_cors();
         auto* ok = r.add_cors();
         ok->add_allowed_methods(st::CorsRule::METHOD_UNSPECIFIED);
         ok->add_allowed_origins("*");
       }),
       {"cors[0].allowed_methods: Number of elements must be greater than 0",
        "cors[0].allowed_origins: Number of elements must be greater than 0"}},
      {"redirect codes: 301 and 399 pass; 300, 3010 and the empty code fail", update([](auto& r) {
         // The codes land at indices 0 to 4 in this order, so the errors for 300, 3010 and the
         // empty string carry 0, 3 and 4. 3010 fails although it begins with a valid code, because
         // the whole string has to match.
         for (const char* code : {"300", "301", "399", "3010", ""}) {
           r.mutable_website_settings()->add_routing_rules()->mutable_redirect()->set_http_redirect_code(code);
         }
         // A sixth rule, at index 5, has no redirect message at all, and no code is then asked
         // for. An empty code fails only inside a redirect that is present.
         r.mutable_website_settings()->add_routing_rules();  // no redirect
       }),
       {"website_settings.routing_rules[0].redirect.http_redirect_code: " + redirect,
        "website_settings.routing_rules[3].redirect.http_redirect_code: " + redirect,
        "website_settings.routing_rules[4].redirect.http_redirect_code: " + redirect}},
      {"retention: days of 0 count as set", update([retention](auto& r) { retention(r)->set_days(0); }), {}},
      {"retention: neither days nor years", update([retention](auto& r) {
         // Setting the mode makes the retention present while its oneof stays empty, so the
         // missing choice is reported. The masked cases after it build on this: with only years in
         // the mask, 5 days do not count and the error returns, and with only the mode in it the
         // oneof is not looked at.
         retention(r)->set_mode(st::ObjectLock::DefaultRetention::MODE_GOVERNANCE);
       }),
       {"object_lock.default_retention.period: " + one_of}},
      {"retention: a mask naming only years excludes the days that are set",
       update([retention](auto& r) { retention(r)->set_days(5); }),
       {"object_lock.default_retention.period: " + one_of},
       {"object_lock.default_retention.years"}},
      {"retention: a mask naming neither member checks nothing of the period",
       update([retention](auto& r) { retention(r)->set_mode(st::ObjectLock::DefaultRetention::MODE_COMPLIANCE); }),
       {},
       {"object_lock.default_retention.mode"}},
      {"grants: 0 is required, 7 and -1 are out of range", update([](auto& r) {
         // The first grant leaves its permission at 0, which counts as missing, and has the
         // undeclared type 7. The second has permission -1, which is not zero and so passes the
         // required rule, but then fails the range check.
         auto* g = r.mutable_acl()->add_grants();
         g->set_grant_type(static_cast<st::ACL::Grant::GrantType>(7));
         auto* h = r.mutable_acl()->add_grants();
         h->set_permission(static_cast<st::ACL::Grant::Permission>(-1));
         h->set_grant_type(st::ACL::Grant::GRANT_TYPE_ALL_USERS);
       }),
       {"acl.grants[0].permission: Field is required", "acl.grants[0].grant_type: Invalid enum value",
        "acl.grants[1].permission: Invalid enum value"}},
      {"a transition of the second lifecycle rule without a class", update([](auto& r) {
         // The empty first rule moves the faulty one to index 1. Its transition has 30 days but no
         // storage class. The third rule names a class for its noncurrent transition and adds no
         // error.
         r.add_lifecycle_rules();
         r.add_lifecycle_rules()->add_transitions()->mutable_days()->set_value(30);
         r.add_lifecycle_rules()->add_noncurrent_transitions()->set_storage_class("COLD");
       }),
       {"lifecycle_rules[1].transitions[0].storage_class: Field is required"}},
      {"list: 50 two-byte letters pass", MakeRow<st::ListBucketsRequest>([cyrillic50](auto& r) {
         // 100 bytes pass under a limit of 50, so the length is counted in characters.
         r.set_folder_id(cyrillic50);
       }),
       {}},
      {"list: 51 characters fail", MakeRow<st::ListBucketsRequest>([](auto& r) {
         r.set_folder_id(std::string(51, 'f'));
       }),
       {"folder_id: Length must be less than or equal to 50"}},
      {"listed buckets are checked at their index", MakeRow<st::ListBucketsResponse>([](auto& r) {
         // The empty first bucket gives no error and puts the failing one at index 1, which shows
         // that the path follows the position in the list.
         r.add_buckets();
         r.add_buckets()->mutable_acl()->add_grants()->set_grant_type(st::ACL::Grant::GRANT_TYPE_ACCOUNT);
       }),
       {"buckets[1].acl.grants[0].permission: Field is required"}},
      {"get: the view has no range check", MakeRow<st::GetBucketRequest>([](auto& r) {
         // An undeclared number can be stored because proto3 enums are open. It passes since this
         // field has no rule on its range, unlike the enums in the grant and CORS cases.
         r.set_name("bucket-1");
         r.set_view(static_cast<st::GetBucketRequest::View>(7));
       }),
       {}},
      {"create: name and folder required", MakeRow<st::CreateBucketRequest>([](auto&) {}),
       {"name: Field is required", "folder_id: Field is required"}},
      {"HTTPS: no source", MakeRow<st::SetBucketHTTPSConfigRequest>([](auto& r) { r.set_name("bucket-1"); }),
       {"params: " + one_of}},
      {"HTTPS: a certificate-manager source with an empty id passes",
       MakeRow<st::SetBucketHTTPSConfigRequest>([](auto& r) {
         // Touching the submessage selects this member of the oneof, and that alone satisfies the
         // rule on params. The empty id inside it is not treated as missing.
         r.set_name("bucket-1");
         r.mutable_certificate_manager();
       }),
       {}},
      {"HTTPS: 3145728 two-byte characters pass, one ASCII character more fails",
       MakeRow<st::SetBucketHTTPSConfigRequest>([](auto& r) {
         // The certificate has 3145728 characters in 6291456 bytes and passes, so this limit is in
         // characters too. The key has 3145729 one-byte characters and is one over, so it alone is
         // reported.
         r.set_name("bucket-1");
         std::string wide;
         for (int i = 0; i < 3145728; ++i) wide += "\xc3\xa9";
         r.mutable_self_managed()->set_certificate_pem(wide);
         r.mutable_self_managed()->set_private_key_pem(std::string(3145729, 'k'));
       }),
       {"self_managed.private_key_pem: Length must be less than or equal to 3145728"}},
  });
}

// Both PEM fields in their checksum form, counted in bytes; nothing else.
TEST(StorageSchemas, CertificateAndKeyMasks) {
  // The two lengths lie on either side of the point where the mask changes: 31 bytes are replaced
  // by a fixed text, and 32 bytes by a text with a checksum.
  const std::string b31(31, 'k'), b32(32, 'k');
  st::SetBucketHTTPSConfigRequest set;
  set.set_name("bucket-1");
  set.mutable_self_managed()->set_private_key_pem(b31);
  // This call works on a copy and returns it as a general message, so the cast below needs the
  // type that went in.
  auto masked = pkg::logutil::HideSensitiveValues(&set);
  const auto& got = static_cast<const st::SetBucketHTTPSConfigRequest&>(*masked);
  EXPECT_EQ(got.self_managed().private_key_pem(), "*** hidden ***");
  // An unset certificate stays empty and gets no placeholder, so a masked message still shows that
  // nothing was there.
  EXPECT_EQ(got.self_managed().certificate_pem(), "");
  EXPECT_EQ(got.name(), "bucket-1");
  EXPECT_EQ(set.self_managed().private_key_pem(), b31);  // the caller's copy stays

  set.mutable_self_managed()->set_private_key_pem(b32);
  set.mutable_self_managed()->set_certificate_pem(b32 + "c");
  // Unlike the call above, this one changes the message itself, and set holds the masked texts
  // from here on. The expected values are therefore computed from b32 and not read back from set.
  EXPECT_TRUE(pkg::logutil::HideSensitive(&set));
  EXPECT_EQ(set.self_managed().private_key_pem(), pkg::logutil::HideCRC32String(b32));
  EXPECT_TRUE(set.self_managed().private_key_pem().starts_with("*** Hidden. (CRC-32c: "));
  EXPECT_EQ(set.self_managed().certificate_pem(), pkg::logutil::HideCRC32String(b32 + "c"));

  // The id is 38 bytes long, well past the length at which a key gets a checksum, and must still
  // come through unchanged. Masking goes by the field and not by the length of its value.
  // Comparing the serialized bytes covers the name and the id together.
  st::SetBucketHTTPSConfigRequest managed;
  managed.set_name("bucket-1");
  managed.mutable_certificate_manager()->set_certificate_id("certificate-id-with-more-than-32-bytes");
  const std::string before = managed.SerializeAsString();
  pkg::logutil::HideSensitive(&managed);
  EXPECT_EQ(managed.SerializeAsString(), before);

  auto json = pkg::logutil::JSONHidingSensitiveValuesMarshaler(&set);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(json->find(b32), std::string::npos) << *json;
  // The question is put to the type, so no message has to be filled in. HTTPSConfig belongs in
  // this list because it describes the HTTPS settings without carrying the PEM texts of the
  // request.
  for (const gp::Descriptor* d : {st::Bucket::descriptor(), st::HTTPSConfig::descriptor(),
                                  st::BucketStats::descriptor(), st::UpdateBucketRequest::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  // A failed unpack is recorded without leaving the function, because the fatal ASSERT macros
  // cannot be used where a value is returned. The caller then goes on with whatever m holds.
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

using StorageClientsTest = oru::testing::CloudClientsTest;

TEST_F(StorageClientsTest, BucketsByName) {
  // Checked while compiling. The same id is expected in the error of the missing-endpoint test at
  // the end.
  static_assert(st::BucketServiceClient::kServiceId == std::string_view("storage-api"));
  auto buckets = sdk_->ServiceClient<st::BucketServiceClient>();
  // The returned handle reaches the state behind the handlers, so the test can plant statistics
  // and look at stored settings without going through the client.
  auto storage = tests::testcloud::BucketHandlers::Install(*cloud_);

  st::CreateBucketRequest create;
  create.set_name("photos");
  create.set_folder_id("folder-1");
  // This size is the reference for the masked update below, which sends 2048 and must leave 1024
  // in place.
  create.set_max_size(1024);
  auto created = buckets.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  EXPECT_EQ(Unpacked<st::CreateBucketMetadata>(created->metadata()).name(), "photos");
  EXPECT_EQ(Unpacked<st::Bucket>(created->response()).max_size(), 1024);
  // The same request is sent again, so the second call fails on the name that the first one took.
  EXPECT_EQ(fendral::errors::TextOf(buckets.Create(ctx_, create).error()),
            "rpc error: code = AlreadyExists desc = bucket photos already exists");

  st::UpdateBucketRequest update;
  update.set_name("photos");
  update.set_versioning(st::VERSIONING_ENABLED);
  update.set_max_size(2048);
  // Versioning is the one path in the mask. The new max_size travels in the same request but must
  // not be applied.
  update.mutable_update_mask()->add_paths("versioning");
  auto updated = buckets.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << fendral::errors::TextOf(updated.error());
  auto bucket = Unpacked<st::Bucket>(updated->response());
  EXPECT_EQ(bucket.versioning(), st::VERSIONING_ENABLED);
  EXPECT_EQ(bucket.max_size(), 1024);  // not in the mask

  st::GetBucketRequest get;
  get.set_name("photos");
  get.set_view(st::GetBucketRequest::VIEW_FULL);
  auto got = buckets.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->versioning(), st::VERSIONING_ENABLED);
  // The answer alone would not show whether the view was sent, so the request that reached the
  // cloud is examined.
  EXPECT_EQ(Sent<st::GetBucketRequest>("/zarvok.cloud.storage.v1.BucketService/Get").view(),
            st::GetBucketRequest::VIEW_FULL);

  st::BucketStats stats;
  stats.set_name("photos");
  stats.set_used_size(512);
  storage->SetStats(stats);
  st::GetBucketStatsRequest get_stats;
  get_stats.set_name("photos");
  EXPECT_EQ(buckets.GetStats(ctx_, get_stats)->used_size(), 512);

  // HTTPS settings: none until one is set.
  st::GetBucketHTTPSConfigRequest get_https;
  get_https.set_name("photos");
  // The bucket exists at this point, so the NotFound concerns its settings. Its text differs from
  // the one for a missing bucket, which is checked after the deletion.
  EXPECT_EQ(fendral::errors::TextOf(buckets.GetHTTPSConfig(ctx_, get_https).error()),
            "rpc error: code = NotFound desc = no such https config");
  st::SetBucketHTTPSConfigRequest set_https;
  set_https.set_name("photos");
  set_https.mutable_certificate_manager()->set_certificate_id("certificate-1");
  auto set = buckets.SetHTTPSConfig(ctx_, set_https);
  ASSERT_TRUE(set.ok()) << fendral::errors::TextOf(set.error());
  EXPECT_EQ(Unpacked<st::SetBucketHTTPSConfigMetadata>(set->metadata()).name(), "photos");
  auto config = Unpacked<st::HTTPSConfig>(set->response());
  EXPECT_EQ(config.source_type(), st::HTTPSConfig::SOURCE_TYPE_MANAGED_BY_CERTIFICATE_MANAGER);
  EXPECT_EQ(config.certificate_id(), "certificate-1");
  EXPECT_EQ(buckets.GetHTTPSConfig(ctx_, get_https)->certificate_id(), "certificate-1");
  // The request is reused. Selecting self_managed clears the certificate_manager member of the
  // same oneof, so the second call carries one source.
  set_https.mutable_self_managed()->set_certificate_pem("certificate-text-of-bucket-one");
  set_https.mutable_self_managed()->set_private_key_pem("private-key-text-of-bucket-one");
  auto self_managed = buckets.SetHTTPSConfig(ctx_, set_https);
  ASSERT_TRUE(self_managed.ok());
  EXPECT_EQ(Unpacked<st::HTTPSConfig>(self_managed->response()).source_type(),
            st::HTTPSConfig::SOURCE_TYPE_SELF_MANAGED);
  // Looking into the stored settings shows that the new source replaced the old one: certificate-1
  // from the first call must be gone.
  EXPECT_EQ(storage->HTTPS("photos")->certificate_id(), "");
  st::DeleteBucketHTTPSConfigRequest delete_https;
  delete_https.set_name("photos");
  auto https_deleted = buckets.DeleteHTTPSConfig(ctx_, delete_https);
  ASSERT_TRUE(https_deleted.ok());
  EXPECT_TRUE(https_deleted->response().Is<google::protobuf::Empty>());
  // Removing the settings leaves the bucket itself in place, and it is deleted separately below.
  EXPECT_FALSE(buckets.GetHTTPSConfig(ctx_, get_https).ok());

  st::DeleteBucketRequest del;
  del.set_name("photos");
  auto deleted = buckets.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(Unpacked<st::DeleteBucketMetadata>(deleted->metadata()).name(), "photos");
  EXPECT_EQ(fendral::errors::TextOf(buckets.Get(ctx_, get).error()),
            "rpc error: code = NotFound desc = Bucket photos not found");
  EXPECT_FALSE(storage->Find("photos").has_value());
}

// The list is one call, whatever is taken from it, and its request stays as given.
TEST_F(StorageClientsTest, TheBucketIteratorCallsListOnce) {
  auto storage = tests::testcloud::BucketHandlers::Install(*cloud_);
  // Five buckets taken two at a time leave an uneven remainder. They are put straight into the
  // store, so List is the only client call in this test.
  for (const char* name : {"b-1", "b-2", "b-3", "b-4", "b-5"}) {
    st::Bucket b;
    b.set_name(name);
    b.set_folder_id("folder-1");
    storage->Put(b);
  }
  st::ListBucketsRequest list;
  list.set_folder_id("folder-1");
  auto it = sdk_->ServiceClient<st::BucketServiceClient>().BucketIterator(ctx_, list);
  auto names = [](fendral::errors::Result<std::vector<st::Bucket>> r) {
    std::vector<std::string> out;
    for (const auto& b : *r) out.push_back(b.name());
    return out;
  };
  // The takes continue from one another: two, two more, then TakeAll with just the one that is
  // left. After that Next reports the end.
  auto first = it.Take(2);
  ASSERT_TRUE(first.ok()) << fendral::errors::TextOf(first.error());
  EXPECT_EQ(names(first), (std::vector<std::string>{"b-1", "b-2"}));
  EXPECT_EQ(names(it.Take(2)), (std::vector<std::string>{"b-3", "b-4"}));
  EXPECT_EQ(names(it.TakeAll()), (std::vector<std::string>{"b-5"}));
  EXPECT_FALSE(it.Next());
  // Comparing serialized bytes covers every field of the request, so anything the iterator added
  // before sending would show up. The next check does the same for the copy the iterator holds.
  EXPECT_EQ(Sent<st::ListBucketsRequest>("/zarvok.cloud.storage.v1.BucketService/List").SerializeAsString(),
            list.SerializeAsString());
  EXPECT_EQ(it.request().SerializeAsString(), list.SerializeAsString());
}

// Without the service in the endpoint list a call fails before anything is sent.
TEST_F(StorageClientsTest, NoStorageEndpoint) {
  // The list now lacks storage-api. No bucket handlers are installed, because the call is expected
  // to stop before it reaches them.
  cloud_->SetServiceIds({"iam", "resource-manager"});
  st::GetBucketRequest get;
  get.set_name("photos");
  auto got = sdk_->ServiceClient<st::BucketServiceClient>().Get(ctx_, get);
  // As gives null when the error is not of this type, so the assertion must come before ServiceID
  // is read.
  auto* err = fendral::errors::As<sdk::ServiceIsNotAvailableError>(got.error());
  ASSERT_NE(err, nullptr) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(err->ServiceID, "storage-api");
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.storage.v1.BucketService/Get").empty());
}

}  // namespace
