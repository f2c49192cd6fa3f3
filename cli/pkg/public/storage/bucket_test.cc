// What the bucket commands do without the cloud: predefined ACLs, the key=value specs
// and the update skeletons with a clock of the test's.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/pkg/public/storage/bucket.h"
#include "fendral/errors/error.h"

namespace cli::public_::storage {
namespace {

// Gives a message on one line, so expectations can be plain strings. Fields left at their default
// are absent, and a message with nothing set gives an empty string.
std::string Text(const google::protobuf::Message& m) { return m.ShortDebugString(); }

// Two names map to an ACL without grants, so their wanted text is empty and success shows only in
// the result being ok.
TEST(ACLFromPredefinedTest, Names) {
  const std::pair<std::string, std::string> rows[] = {
      {"private", ""},
      {"bucket-owner-full-control", ""},
      {"public-read", "grants { permission: PERMISSION_READ grant_type: GRANT_TYPE_ALL_USERS }"},
      {"public-read-write",
       "grants { permission: PERMISSION_READ grant_type: GRANT_TYPE_ALL_USERS } "
       "grants { permission: PERMISSION_WRITE grant_type: GRANT_TYPE_ALL_USERS }"},
      {"authenticated-read", "grants { permission: PERMISSION_READ grant_type: GRANT_TYPE_ALL_AUTHENTICATED_USERS }"},
  };
  for (const auto& [name, want] : rows) {
    SCOPED_TRACE(name);
    auto acl = ACLFromPredefined(name);
    // An ASSERT, because the next line dereferences the result. A failure here ends the whole
    // test, so later rows and the rejected names are not tried.
    ASSERT_TRUE(acl.ok()) << fendral::errors::TextOf(acl.error());
    EXPECT_EQ(Text(*acl), want);
  }
  // Matching is exact: a capital letter, an underscore for a hyphen and the empty name are all
  // refused with the same message.
  for (const char* name : {"Private", "public_read", ""}) {
    EXPECT_EQ(fendral::errors::TextOf(ACLFromPredefined(name).error()),
              std::string("predefined acl not valid: ") + name +
                  ", allowed values are: [bucket-owner-full-control public-read public-read-write "
                  "authenticated-read private]");
  }
}

// One spec text through its properties into the wire message.
template <class Spec>
std::string Parsed(const std::string& text) {
  // The spec is declared before the flag set because binding hands the set addresses of the spec's
  // fields, which Parse then fills. A parse failure comes back as text starting with "error: ",
  // which the tests look for.
  Spec spec;
  keyvalue::FlagSet fs;
  spec.BindFlags(fs);
  if (auto err = fs.Parse(text)) return "error: " + fendral::errors::TextOf(err);
  return Text(spec.ToProto());
}

TEST(BucketSpecTest, PropertiesToMessages) {
  using bucketspec::CORSRuleSpec;
  using bucketspec::EncryptionSpec;
  using bucketspec::GrantSpec;
  // A grant of the grantee alone keeps both enumerations unspecified.
  EXPECT_EQ(Parsed<GrantSpec>("grantee-id=user-1"), "grantee_id: \"user-1\"");
  // An enumeration value may be spelled as its full constant name or in lower case with hyphens.
  // Both forms appear in this one text.
  EXPECT_EQ(Parsed<GrantSpec>("grant-type=GRANT_TYPE_ALL_USERS,permission=permission-read-acp"),
            "permission: PERMISSION_READ_ACP grant_type: GRANT_TYPE_ALL_USERS");
  // Finding the prefix with rfind at position 0 means "starts with". The short form "read" must
  // fail rather than stand for PERMISSION_READ.
  EXPECT_EQ(Parsed<GrantSpec>("permission=read").rfind("error: ", 0), 0u) << "no prefix aliases";
  // max_age_seconds only above 0.
  EXPECT_EQ(Parsed<CORSRuleSpec>("id=r1,max-age-seconds=0"), "id: \"r1\"");
  // Square brackets keep the commas of a list apart from those between properties, and the space
  // before "y" is dropped.
  EXPECT_EQ(Parsed<CORSRuleSpec>("allowed-methods=[method-get,METHOD_PUT],expose-headers=[x, y],max-age-seconds=600"),
            "allowed_methods: METHOD_GET allowed_methods: METHOD_PUT expose_headers: \"x\" expose_headers: \"y\" "
            "max_age_seconds { value: 600 }");
  // The unspecified value is refused when named in a list of methods.
  EXPECT_EQ(Parsed<CORSRuleSpec>("allowed-methods=method-unspecified").rfind("error: ", 0), 0u);
  // Every rule from the command line carries the one algorithm.
  EXPECT_EQ(Parsed<EncryptionSpec>("key-id=key-1"), "kms_master_key_id: \"key-1\" sse_algorithm: \"aws:kms\"");
  // An empty text parses without error and still yields a rule, since the algorithm is filled in
  // by ToProto.
  EXPECT_EQ(Parsed<EncryptionSpec>(""), "sse_algorithm: \"aws:kms\"");
}

// Each reading of the clock is one second later than the one before.
class SteppingClock : public pkg::clock::FakeClock {
 public:
  // Now is const in the base class, hence the mutable counter. The first reading is 1700000000
  // seconds after the epoch, 2023-11-14T22:13:20Z, and the second ends in :21Z.
  pkg::clock::Time Now() const override {
    return pkg::clock::Time{} + std::chrono::seconds(1700000000 + readings_++);
  }
  void Sleep(pkg::clock::Duration) const override {}

 private:
  mutable int readings_ = 0;
};

TEST(BucketSkeletonTest, CompactJSONInDeclarationOrder) {
  // A fresh clock makes the dates predictable: the expiration must take the first reading and the
  // dated transition the second, so swapping the two calls would fail here.
  SteppingClock clock;
  // Protobuf JSON writes 64-bit integers as quoted strings, hence "42". The second rule shows no
  // "enabled" because false is the default and is left out.
  EXPECT_EQ(LifecycleSkeleton(clock),
            R"({"lifecycleRules":[{"id":"example-id","enabled":true,"filter":{"prefix":"example-prefix"},)"
            R"("expiration":{"date":"2023-11-14T22:13:20Z"},"transitions":[{"date":"2023-11-14T22:13:21Z",)"
            R"("storageClass":"COLD"},{"days":"42","storageClass":"COLD"}],)"
            R"("abortIncompleteMultipartUpload":{"daysAfterExpiration":"8"},)"
            R"("noncurrentExpiration":{"noncurrentDays":"32"},)"
            R"("noncurrentTransitions":[{"noncurrentDays":"16","storageClass":"COLD"}]},)"
            R"({"expiration":{"days":"12"}}]})");
  EXPECT_EQ(WebsiteSkeleton(),
            R"({"index":"index.html","error":"error.html","redirectAllRequests":{"protocol":"PROTOCOL_HTTPS",)"
            R"("hostname":"example.com"},"routingRules":[{"condition":{"httpErrorCodeReturnedEquals":"404",)"
            R"("keyPrefixEquals":"prefix"},"redirect":{"hostname":"example.com","httpRedirectCode":"302",)"
            R"("protocol":"PROTOCOL_HTTPS","replaceKeyPrefixWith":"re-prefix","replaceKeyWith":"re-key"}}]})");
}

}  // namespace
}  // namespace cli::public_::storage
