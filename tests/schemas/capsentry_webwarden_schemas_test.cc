// The captcha and web-security schemas: every file, message, enumeration
// and service found by name on first use; the reserved numbers; the rules of
// security rules and their matchers (oneof options at their own paths, label
// keys at their entries, locations checked one by one before uniqueness);
// and the captcha's server key hidden in logged copies only.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/capsentry/v1/captcha.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FromJson;
using oru::testing::Violated;

// Neither package name ends in a dot; code that builds a full message name from them has to add
// it.
const std::string kCapsentry = "zarvok.cloud.capsentry.v1";
const std::string kWebwarden = "zarvok.cloud.webwarden.v1";

// The five imports that the service files of both packages share, plus the file with the family's
// own types, passed as own.
std::vector<std::string> ServiceImports(const std::string& own) {
  return {"google/api/annotations.proto",  "google/protobuf/field_mask.proto",       "zarvok/cloud/api/operation.proto",
          "zarvok/cloud/validation.proto", "zarvok/cloud/operation/operation.proto", own};
}

// The matchers are nested in Condition, so their names relative to the package need its prefix:
// IpMatcher becomes Condition.IpMatcher.
std::vector<std::string> Matchers(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back("Condition." + n);
  return out;
}

// The totals must agree with the lists below. The 34 messages are 14 in captcha.proto (6 named
// directly and 8 matchers), 9 in the captcha service and 11 in the preset service; the 11 methods
// are 6 and 5. A new message has to go into both the total and its file's list.
oru::testing::SchemaFamily Capsentry() {
  const std::string d = "zarvok/cloud/capsentry/v1/";
  oru::testing::SchemaFamily family{
      .go_package = "capsentry", .messages = 34, .enums = 3, .services = 2, .unary_methods = 11};
  // CaptchaPreset.LabelsEntry is the message that protoc generates for a map field. It has a
  // descriptor of its own, so it counts as a message.
  std::vector<std::string> captcha = {"Captcha", "CaptchaSecretKey", "CaptchaPreset", "SecurityRule", "Condition",
                                      "CaptchaPreset.LabelsEntry"};
  for (const auto& m : Matchers({"StringMatcher", "HostMatcher", "UriMatcher", "QueryMatcher", "HeaderMatcher",
                                 "IpMatcher", "IpRangesMatcher", "GeoIpMatcher"})) {
    captcha.push_back(m);
  }
  family.files = {
      {d + "captcha.proto", kCapsentry,
       {"google/protobuf/timestamp.proto", "oru/options.proto", "zarvok/cloud/validation.proto"}, captcha,
       {"CaptchaComplexity", "CaptchaPreCheckType", "CaptchaChallengeType"}, {}},
      {d + "captcha_service.proto", kCapsentry, ServiceImports(d + "captcha.proto"),
       {"GetCaptchaRequest", "ListCaptchasRequest", "ListCaptchasResponse", "CreateCaptchaRequest",
        "CreateCaptchaMetadata", "DeleteCaptchaRequest", "DeleteCaptchaMetadata", "UpdateCaptchaRequest",
        "UpdateCaptchaMetadata"},
       {},
       {"CaptchaService"}},
      {d + "captcha_preset_service.proto", kCapsentry, ServiceImports(d + "captcha.proto"),
       {"GetCaptchaPresetRequest", "ListCaptchaPresetsRequest", "ListCaptchaPresetsResponse",
        "CreateCaptchaPresetRequest", "CreateCaptchaPresetMetadata", "DeleteCaptchaPresetRequest",
        "DeleteCaptchaPresetMetadata", "UpdateCaptchaPresetRequest", "UpdateCaptchaPresetMetadata",
        "CreateCaptchaPresetRequest.LabelsEntry", "UpdateCaptchaPresetRequest.LabelsEntry"},
       {},
       {"CaptchaPresetService"}},
  };
  return family;
}

// Built like Capsentry: 26 messages are 15 in the profile file (6 and 9 matchers) and 11 in the
// service file. Both packages have a Condition with nested matchers, but not the same set, so the
// lists are kept apart.
oru::testing::SchemaFamily Webwarden() {
  const std::string d = "zarvok/cloud/webwarden/v1/";
  oru::testing::SchemaFamily family{
      .go_package = "webwarden", .messages = 26, .enums = 3, .services = 1, .unary_methods = 5};
  std::vector<std::string> profile = {"SecurityProfile", "SecurityRule", "Condition", "SecurityProfile.LabelsEntry",
                                      "SecurityRule.RuleCondition", "SecurityRule.SmartProtection"};
  for (const auto& m : Matchers({"StringMatcher", "HttpMethodMatcher", "AuthorityMatcher", "RequestUriMatcher",
                                 "QueryMatcher", "HeaderMatcher", "IpMatcher", "IpRangesMatcher", "GeoIpMatcher"})) {
    profile.push_back(m);
  }
  family.files = {
      {d + "security_profile.proto", kWebwarden, {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
       profile,
       {"SecurityProfile.DefaultAction", "SecurityRule.RuleCondition.Action", "SecurityRule.SmartProtection.Mode"},
       {}},
      {d + "security_profile_service.proto", kWebwarden, ServiceImports(d + "security_profile.proto"),
       {"GetSecurityProfileRequest", "ListSecurityProfilesRequest", "ListSecurityProfilesResponse",
        "CreateSecurityProfileRequest", "CreateSecurityProfileMetadata", "UpdateSecurityProfileRequest",
        "UpdateSecurityProfileMetadata", "DeleteSecurityProfileRequest", "DeleteSecurityProfileMetadata",
        "CreateSecurityProfileRequest.LabelsEntry", "UpdateSecurityProfileRequest.LabelsEntry"},
       {},
       {"SecurityProfileService"}},
  };
  return family;
}

// EXPECT_EXIT runs each sweep in a child process, so what one sweep registers cannot help the
// other or the remaining tests. The DeathTest ending of the suite name makes googletest run it
// ahead of the ordinary suites.
TEST(CapsentryWebwardenSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In the threadsafe style the child starts the test binary afresh instead of going on from a
  // fork, so lookups made earlier in the parent are not inherited. Googletest restores its flags
  // after each test, hence the same line in the other death test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must both exit with 0 and print this text to stderr. The 39 names are the 34
  // messages, 3 enumerations and 2 services of the family; methods are not among them.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Capsentry()), ::testing::ExitedWithCode(0),
              "files: 3, names: 39, wrong: 0");
  // Here 26 messages, 3 enumerations and 1 service make 30.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Webwarden()), ::testing::ExitedWithCode(0),
              "files: 2, names: 30, wrong: 0");
}

// A missing name is reported here together with the name. EXPECT_NE does not end the test, so the
// null pointer still goes back to the caller.
const pb::Descriptor* Message(const std::string& full_name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(full_name);
  EXPECT_NE(d, nullptr) << full_name;
  return d;
}

// Pins what clients depend on: field numbers, which identify fields on the wire, numbers that must
// stay out of use, and the HTTP route and operation types of each method.
TEST(CapsentryWebwardenSchemas, NumbersAndReservedNumbers) {
  using oru::testing::FieldNumbers;
  const std::string c = kCapsentry + ".";
  // Vectors compare position by position, so the order counts as well as the numbers: Captcha has
  // to begin with 21, 2, 12 and not with its lowest number.
  EXPECT_EQ(FieldNumbers(Message(c + "Captcha")), (std::vector<int>{21, 2, 12, 3, 5, 7, 8, 9, 10, 13, 14, 16, 17, 19}));
  EXPECT_EQ(FieldNumbers(Message(c + "CreateCaptchaRequest")), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 11}));
  EXPECT_EQ(FieldNumbers(Message(kWebwarden + ".SecurityProfile")), (std::vector<int>{1, 2, 10, 3, 4, 5, 6, 7, 8, 11}));
  // For Captcha, the 14 field numbers above and the 7 reserved ones here fill 1 to 21 without a
  // gap; SecurityProfile likewise covers 1 to 11, with 9 reserved. Protoc rejects a field that
  // takes a reserved number, which keeps old serialized data from being read as a new field. A
  // number reserved in the schema but not listed here goes unnoticed.
  for (const auto& [message, numbers] : std::vector<std::pair<std::string, std::vector<int>>>{
           {c + "Captcha", {1, 4, 6, 11, 15, 18, 20}},
           {c + "CaptchaPreset", {8, 11, 12, 13, 14, 15}},
           {c + "ListCaptchasResponse", {1, 2}},
           {c + "CreateCaptchaRequest", {7, 10}},
           {c + "UpdateCaptchaRequest", {8, 11}},
           {c + "UpdateCaptchaPresetRequest", {3}},
           {kWebwarden + ".SecurityProfile", {9}},
           {kWebwarden + ".SecurityRule", {6}}}) {
    for (int n : numbers) EXPECT_TRUE(Message(message)->IsReservedNumber(n)) << message << " " << n;
  }
  // The star after a route stands with POST and PATCH, where the request travels as the body. Get,
  // GetSecretKey and List leave both type columns empty; the other methods name their metadata and
  // their result, the types the clients test unpacks.
  oru::testing::CheckMethodOptions(
      c + "CaptchaService",
      {{"Get", "GET /capsentry/v1/captchas/{captcha_id}", "", "", false},
       {"GetSecretKey", "GET /capsentry/v1/captchas/{captcha_id}:getSecretKey", "", "", false},
       {"List", "GET /capsentry/v1/captchas", "", "", false},
       {"Create", "POST /capsentry/v1/captchas *", "CreateCaptchaMetadata", "Captcha", false},
       {"Update", "PATCH /capsentry/v1/captchas/{captcha_id} *", "UpdateCaptchaMetadata", "Captcha", false},
       {"Delete", "DELETE /capsentry/v1/captchas/{captcha_id}", "DeleteCaptchaMetadata", "google.protobuf.Empty",
        false}});
  // The name in braces has to be a field of the request, so it reads captcha_preset_id although
  // the path says just presets.
  oru::testing::CheckMethodOptions(
      c + "CaptchaPresetService",
      {{"Get", "GET /capsentry/v1/presets/{captcha_preset_id}", "", "", false},
       {"List", "GET /capsentry/v1/presets", "", "", false},
       {"Create", "POST /capsentry/v1/presets *", "CreateCaptchaPresetMetadata", "CaptchaPreset", false},
       {"Update", "PATCH /capsentry/v1/presets/{captcha_preset_id} *", "UpdateCaptchaPresetMetadata", "CaptchaPreset",
        false},
       {"Delete", "DELETE /capsentry/v1/presets/{captcha_preset_id}", "DeleteCaptchaPresetMetadata",
        "google.protobuf.Empty", false}});
  // Types of the same package are written short, while Empty comes from another package and needs
  // its full name.
  oru::testing::CheckMethodOptions(
      kWebwarden + ".SecurityProfileService",
      {{"Get", "GET /webwarden/v1/securityProfiles/{security_profile_id}", "", "", false},
       {"List", "GET /webwarden/v1/securityProfiles", "", "", false},
       {"Create", "POST /webwarden/v1/securityProfiles *", "CreateSecurityProfileMetadata", "SecurityProfile", false},
       {"Update", "PATCH /webwarden/v1/securityProfiles/{security_profile_id} *", "UpdateSecurityProfileMetadata",
        "SecurityProfile", false},
       {"Delete", "DELETE /webwarden/v1/securityProfiles/{security_profile_id}", "DeleteSecurityProfileMetadata",
        "google.protobuf.Empty", false}});
}

// One row of a rule table: a JSON text read as the given message, and the violations it must give.
// The members are filled by position, so mask stays last, where most rows can leave it out.
struct Case {
  // The text in what appears only when a case fails; message is relative to the package that Check
  // is given.
  std::string what, message, json;
  // The complete list in the order reported; an empty list means that the message must pass.
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// An unexpected violation, a missing one or a changed order fails a case, since the whole lists
// are compared. Such a failure lets the next case run, while JSON that cannot be read ends the
// table, as there is no message to check. That ASSERT returns from Check alone; the calling test
// carries on.
void Check(const std::string& package, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto m = FromJson(package + "." + c.message, c.json);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

// Builds a JSON array of n equal headers with a name and a value, so that nothing but their number
// can break a rule. Headers(2) gives two objects with one comma between them, and Headers(0) gives
// [].
std::string Headers(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + R"({"name":"h","value":{}})";
  return "[" + out + "]";
}

// Violation texts are compared letter by letter, so the pattern stands here just as the message
// prints it.
const std::string kRuleName = "Field does not match the pattern /[a-zA-Z0-9][a-zA-Z0-9-_.]*/";
// A priority left out of the JSON reads as 0, which is below the range; that is why the cases with
// an empty rule expect this text too.
const std::string kPriority = "Value must be in the range of 1 to 999999";

TEST(CapsentryWebwardenSchemas, CaptchaRules) {
  // The pattern opens with an empty alternative, which is what lets an empty name pass. The other
  // branch allows 1 + 61 + 1 = 63 characters.
  const std::string name_pattern = "name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  // A valid name and priority without braces. Cases put it inside their own object, so that just
  // the fault they add is reported.
  const std::string r = R"("name":"r","priority":"1")";
  // The 21 headers come from Headers(20): substr drops the closing bracket, then a header without
  // a name and a new bracket are added. The extra one has index 20, hence headers[20].name beside
  // the count violation. In the locations case, "k" fails the length at index 1, and the two
  // repeats of "ru" give a single violation for the list. In the masked case the name "-" and the
  // empty header are wrong too, yet neither is reported, because the mask names the priority.
  Check(kCapsentry,
        {{"an empty rule name breaks all three of its rules", "SecurityRule", "{}",
          {"name: Field is required", "name: Length must be in the range of 1 to 50", "name: " + kRuleName,
           "priority: " + kPriority}},
         {"51 letters break the length only", "SecurityRule",
          R"({"name":")" + std::string(51, 'a') + R"(","priority":"999999"})",
          {"name: Length must be in the range of 1 to 50"}},
         {"a leading hyphen breaks the pattern only; a priority too high", "SecurityRule",
          R"({"name":"-a","priority":"1000000","description":")" + std::string(513, 'd') + R"("})",
          {"name: " + kRuleName, "priority: " + kPriority, "description: Length must be less than or equal to 512"}},
         {"a matcher's option at its own path; an empty option and no option pass", "SecurityRule",
          "{" + r + R"(,"condition":{"uri":{"path":{"exactMatch":")" + std::string(256, 'x') +
              R"("},"queries":[{"key":"k","value":{"prefixMatch":""}},{"key":"l","value":{}}]}}})",
          {"condition.uri.path.exact_match: Length must be in the range of 0 to 255"}},
         {"21 headers: one count violation, every element still checked", "Condition",
          R"({"headers":)" + Headers(20).substr(0, Headers(20).size() - 1) + R"(,{"value":{}}]})",
          {"headers: Number of elements must be less than or equal to 20",
           "headers[20].name: Field is required", "headers[20].name: Length must be in the range of 1 to 255"}},
         {"a query without key and value", "Condition.QueryMatcher", "{}",
          {"key: Field is required", "key: Length must be in the range of 1 to 255", "value: Field is required"}},
         {"no locations", "Condition.GeoIpMatcher", "{}",
          {"locations: Number of elements must be greater than or equal to 1"}},
         {"each location's length, then one uniqueness violation", "Condition.GeoIpMatcher",
          R"({"locations":["ru","k","ru","ru"]})",
          {"locations[1]: Length must be equal to 2", "locations: Elements must be unique"}},
         {"a mask naming the priority only", "SecurityRule", R"({"name":"-","priority":"0","condition":{
              "headers":[{}]}})",
          {"priority: " + kPriority}, {"priority"}},
         {"the folder, then the rules at their index", "CreateCaptchaRequest", R"({"securityRules":[{}]})",
          {"folder_id: Field is required", "security_rules[0].name: Field is required",
           "security_rules[0].name: Length must be in the range of 1 to 50", "security_rules[0].name: " + kRuleName,
           "security_rules[0].priority: " + kPriority}},
         {"listed captchas reach their rules' matchers", "ListCaptchasResponse",
          R"({"resources":[{},{},{"securityRules":[{)" + r + R"(,"description":")" + std::string(513, 'd') + R"("}]}]})",
          {"resources[2].security_rules[0].description: Length must be less than or equal to 512"}},
         {"an id of 51 characters", "DeleteCaptchaRequest", R"({"captchaId":")" + std::string(51, 'c') + R"("})",
          {"captcha_id: Length must be less than or equal to 50"}}});
  // The name of a captcha or preset: empty, or a lower-case DNS label.
  for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"", true}, {"a", true}, {"a" + std::string(61, 'b') + "1", true}, {std::string(64, 'a'), false},
           {"a-", false}, {"-a", false}, {"A1", false}}) {
    // Runs each name through a create and an update message of two different resources. The folder
    // and preset ids are filled in so that no violation for a missing id joins the list.
    for (const auto& [message, json] : std::vector<std::pair<std::string, std::string>>{
             {"CreateCaptchaRequest", R"({"folderId":"f1","name":")" + name + R"("})"},
             {"UpdateCaptchaPresetRequest", R"({"captchaPresetId":"p1","name":")" + name + R"("})"}}) {
      auto m = FromJson(kCapsentry + "." + message, json);
      ASSERT_NE(m, nullptr);
      // A bad name must give the pattern violation and nothing else. For 64 letters this means
      // that the pattern alone catches the length: "a", 61 times "b" and "1" make 63 and pass, one
      // more fails.
      EXPECT_EQ(Violated(*m), ok ? std::vector<std::string>{} : std::vector<std::string>{name_pattern})
          << message << " " << name;
    }
  }
}

// Same table form as the captcha rules, here for profiles, their rules and the requests and lists
// that carry them.
TEST(CapsentryWebwardenSchemas, SecurityProfileRules) {
  // Has its opening brace but not the closing one, so a case can append further fields and must
  // close the object itself.
  const std::string rule = R"({"name":"r","priority":"1")";
  std::string many_labels;
  // Makes "l0" to "l64", 65 distinct keys that fit the key pattern, with valid values: one entry
  // above the limit of 64, and no other violation to mix with it.
  for (int i = 0; i < 65; ++i) many_labels += std::string(i ? "," : "") + "\"l" + std::to_string(i) + "\":\"v\"";
  // A missing action reads as 0 and counts as not set, whereas 3 and -1 are kept as numbers by the
  // open proto3 enumeration and reported as invalid. The key Env is named in its path, but the
  // value Prod is reported on the map without its key. In the case with 21 headers the JSON gives
  // headers before requestUri, while the violations come the other way round: the order does not
  // follow the input. The create request reports neither its name "-" nor action 7 nor label A.
  Check(kWebwarden,
        {{"an empty profile", "SecurityProfile", "{}",
          {"name: Field is required", "name: Length must be in the range of 1 to 50", "name: " + kRuleName,
           "default_action: Field is required"}},
         {"actions beyond the enumeration", "SecurityProfile", R"({"name":"p","defaultAction":3})",
          {"default_action: Invalid enum value"}},
         {"a negative action", "SecurityProfile", R"({"name":"p","defaultAction":-1})",
          {"default_action: Invalid enum value"}},
         {"label keys at their entries, values at the map", "SecurityProfile",
          R"({"name":"p","defaultAction":"DENY","labels":{"Env":"prod","env":"Prod"}})",
          {"labels[Env]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
           "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
         {"65 labels: one count violation", "SecurityProfile",
          R"({"name":"p","defaultAction":"ALLOW","labels":{)" + many_labels + "}}",
          {"labels: Number of elements must be less than or equal to 64"}},
         {"a rule's condition below its option, never below rule_specifier; description after", "SecurityProfile",
          R"({"name":"p","defaultAction":"ALLOW","securityRules":[)" + rule +
              R"(,"description":")" + std::string(513, 'd') + R"(","ruleCondition":{"condition":{"headers":)" +
              Headers(21) + R"(,"requestUri":{"path":{"prefixMatch":")" + std::string(256, 'p') + R"("}}}}}]})",
          {"security_rules[0].description: Length must be less than or equal to 512",
           "security_rules[0].rule_condition.condition.request_uri.path.prefix_match: "
           "Length must be in the range of 0 to 255",
           "security_rules[0].rule_condition.condition.headers: Number of elements must be less than or equal to 20"}},
         {"smart protection: its condition's matchers", "SecurityRule",
          rule + R"(,"smartProtection":{"mode":"API","condition":{"sourceIp":{"geoIpNotMatch":{}},
              "httpMethod":{"httpMethods":[{"exactMatch":"GET"}]}}}})",
          {"smart_protection.condition.source_ip.geo_ip_not_match.locations: "
           "Number of elements must be greater than or equal to 1"}},
         {"a rule without a specifier passes", "SecurityRule", rule + "}", {}},
         {"matchers with an empty option or none pass", "SecurityRule",
          rule + R"(,"ruleCondition":{"condition":{"authority":{"authorities":[{"exactMatch":""},{}]}}}})", {}},
         {"a mask naming the profile's name only", "SecurityProfile",
          R"({"labels":{"A":"B"},"description":")" + std::string(600, 'd') + R"(","securityRules":[{}]})",
          {"name: Field is required", "name: Length must be in the range of 1 to 50", "name: " + kRuleName},
          {"name"}},
         {"a create request checks the folder and the rules only", "CreateSecurityProfileRequest",
          R"({"name":"-","defaultAction":7,"labels":{"A":"B"},"securityRules":[{"name":"r"}]})",
          {"folder_id: Field is required", "security_rules[0].priority: " + kPriority}},
         {"an update needs its profile", "UpdateSecurityProfileRequest", "{}", {"security_profile_id: Field is required"}},
         {"listed profiles at their index", "ListSecurityProfilesResponse",
          R"({"securityProfiles":[{"name":"p","defaultAction":"DENY"},{"name":"q"}]})",
          {"security_profiles[1].default_action: Field is required"}}});
}

// The server key is a secret: logged copies hide it, the reply keeps it.
TEST(CapsentryWebwardenSchemas, TheServerKeyIsHiddenInLoggedCopies) {
  zarvok::cloud::capsentry::v1::CaptchaSecretKey key;
  key.set_server_key("server-key-1");
  // The marshaler gets a pointer to the live message, so the last check on key is needed: hiding
  // must work on a copy and leave the caller's value whole.
  auto json = pkg::logutil::JSONHidingSensitiveValuesMarshaler(&key);
  ASSERT_TRUE(json.ok());
  // The whole text is compared: the field appears under its schema name, server_key and not
  // serverKey, and the fixed mask gives away neither the value nor its length.
  EXPECT_EQ(*json, R"({"server_key":"*** hidden ***"})");
  EXPECT_EQ(key.server_key(), "server-key-1");
  // Nothing else of the two packages is masked.
  for (const std::string& type : {kCapsentry + ".Captcha", kCapsentry + ".CaptchaPreset",
                                  kWebwarden + ".SecurityProfile", kWebwarden + ".CreateSecurityProfileRequest"}) {
    // This asks about the type and not about a message, so no field has to be filled in. It guards
    // against masking too much, which would blank ordinary data in the logs.
    EXPECT_FALSE(pkg::logutil::HasSensitive(Message(type))) << type;
  }
}

// The message type is given by its full name as a string, where the test above uses the generated
// class. Running in a child keeps the lookup independent of what other tests have already loaded.
TEST(CapsentryWebwardenSchemasDeathTest, APackedServerKeyIsHiddenByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the exit code 0 and the printed "masked: yes" are required, so a child that ends early
  // without the text fails as well.
  EXPECT_EXIT(oru::testing::MaskPackedSecretAndExit(kCapsentry + ".CaptchaSecretKey", 1, "server-key-2"),
              ::testing::ExitedWithCode(0), "masked: yes");
}

}  // namespace
