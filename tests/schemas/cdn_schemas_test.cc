// The CDN schemas: every file, message, enumeration and service found by
// name on first use, with each file's counts; the enumeration values that are
// easy to get wrong; the methods' options; the rules where a slip is likely;
// the URL-signing key hidden wherever a resource's options travel.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FromJson;
using oru::testing::Violated;

// The trailing dot lets a short message name be appended directly. This is a character array, so
// joining it to a literal needs one side turned into a std::string first; that is why some calls
// below wrap it and others do not.
constexpr char kPackage[] = "zarvok.cloud.cdn.v1.";
const std::string kDir = "zarvok/cloud/cdn/v1/";

// The imports of a service file: the common ones around the file's own.
std::vector<std::string> ServiceImports(const std::vector<std::string>& before, const std::vector<std::string>& own) {
  // The result is in alphabetical order. For origin_group_service.proto it is annotations,
  // wrappers, oru/options, api/operation, origin, origin_group, operation/operation and
  // validation. Entries in before are full paths placed ahead of oru/options.proto, while entries
  // in own are bare file names.
  std::vector<std::string> out = {"google/api/annotations.proto"};
  out.insert(out.end(), before.begin(), before.end());
  out.insert(out.end(), {"oru/options.proto", "zarvok/cloud/api/operation.proto"});
  for (const auto& f : own) out.push_back(kDir + f);
  out.insert(out.end(), {"zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto"});
  return out;
}

// Describes the whole schema package as data: the totals first, then one row per file with its
// path, package, imports, messages, enumerations and services. A new message has to be added both
// to its file's row and to the total, and also to the separate table in FileCounts.
oru::testing::SchemaFamily Family() {
  const std::string api = "zarvok.cloud.cdn.v1";
  const std::string d = kDir;
  const std::vector<std::string> wrappers = {"google/protobuf/wrappers.proto"};
  // The totals can be checked against the rows: the message lists hold 4, 5, 1, 9, 9, 4, 1, 10,
  // 27, 15, 1 and 9 names, which makes 95. The six enumerations of resource.proto and the one of
  // raw_logs.proto make 7.
  oru::testing::SchemaFamily family{
      .go_package = "cdn", .messages = 95, .enums = 7, .services = 7, .unary_methods = 29, .streaming_methods = 0};
  // Puts the enclosing message in front of nested names, so BoolOption becomes
  // ResourceOptions.BoolOption. The list is taken by value, which is what allows it to be edited
  // in place.
  auto options = [](std::vector<std::string> names) {
    for (auto& n : names) n = "ResourceOptions." + n;
    return names;
  };
  // These eight names and the nineteen nested ones added below make the 27 messages of
  // resource.proto. Names ending in Entry are the messages protobuf generates for map fields: a
  // map called labels gives LabelsEntry. They count like declared messages.
  std::vector<std::string> resource = {"SecondaryHostnames", "Resource",          "ResourceOptions",
                                       "SSLTargetCertificate", "SSLCertificate", "SSLCertificateData",
                                       "SSLCertificateCMData", "Resource.LabelsEntry"};
  for (const auto& n : options({"BoolOption", "StringOption", "Int64Option", "StringsListOption", "StringsMapOption",
                                "CachingTimes", "EdgeCacheSettings", "StringVariableMapOption", "QueryParamsOptions",
                                "RedirectOptions", "HostOptions", "CompressionOptions", "RewriteOption",
                                "SecureKeyOption", "IPAddressACLOption", "StringsMapOption.ValueEntry",
                                "CachingTimes.CustomValuesEntry", "StringVariableMapOption.OneofString",
                                "StringVariableMapOption.ValueEntry"})) {
    resource.push_back(n);
  }
  family.files = {
      {d + "cache_service.proto", api, ServiceImports({}, {}),
       {"PurgeCacheRequest", "PurgeCacheMetadata", "PrefetchCacheRequest", "PrefetchCacheMetadata"},
       {},
       {"CacheService"}},
      {d + "origin.proto", api, {"oru/options.proto"},
       {"Origin", "OriginParams", "OriginMeta", "OriginNamedMeta", "OriginBalancerMeta"}, {}, {}},
      {d + "origin_group.proto", api, {"oru/options.proto", d + "origin.proto"}, {"OriginGroup"}, {}, {}},
      {d + "origin_group_service.proto", api, ServiceImports(wrappers, {"origin.proto", "origin_group.proto"}),
       {"GetOriginGroupRequest", "ListOriginGroupsRequest", "ListOriginGroupsResponse", "CreateOriginGroupRequest",
        "CreateOriginGroupMetadata", "UpdateOriginGroupRequest", "UpdateOriginGroupMetadata",
        "DeleteOriginGroupRequest", "DeleteOriginGroupMetadata"},
       {},
       {"OriginGroupService"}},
      {d + "origin_service.proto", api, ServiceImports(wrappers, {"origin.proto"}),
       {"GetOriginRequest", "ListOriginsRequest", "ListOriginsResponse", "CreateOriginRequest", "CreateOriginMetadata",
        "UpdateOriginRequest", "UpdateOriginMetadata", "DeleteOriginRequest", "DeleteOriginMetadata"},
       {},
       {"OriginService"}},
      {d + "provider_service.proto", api, ServiceImports({}, {}),
       {"ActivateProviderRequest", "ActivateProviderMetadata", "ListActivatedProvidersRequest",
        "ListActivatedProvidersResponse"},
       {},
       {"ProviderService"}},
      {d + "raw_logs.proto", api, {"oru/options.proto", "zarvok/cloud/validation.proto"}, {"RawLogsSettings"},
       {"RawLogsStatus"}, {}},
      {d + "raw_logs_service.proto", api, ServiceImports({}, {"raw_logs.proto"}),
       {"ActivateRawLogsRequest", "ActivateRawLogsMetadata", "ActivateRawLogsResponse", "DeactivateRawLogsRequest",
        "DeactivateRawLogsMetadata", "GetRawLogsRequest", "GetRawLogsResponse", "UpdateRawLogsRequest",
        "UpdateRawLogsResponse", "UpdateRawLogsMetadata"},
       {},
       {"RawLogsService"}},
      {d + "resource.proto", api, {"google/protobuf/timestamp.proto", "oru/options.proto"}, resource,
       {"OriginProtocol", "RewriteFlag", "SecureKeyURLType", "PolicyType", "SSLCertificateType",
        "SSLCertificateStatus"},
       {}},
      {d + "resource_service.proto", api, ServiceImports(wrappers, {"origin.proto", "resource.proto"}),
       {"GetResourceRequest", "ListResourcesRequest", "ListResourcesResponse", "CreateResourceRequest",
        "ResourceOriginParams", "CreateResourceMetadata", "UpdateResourceRequest", "UpdateResourceMetadata",
        "DeleteResourceRequest", "DeleteResourceMetadata", "GetProviderCNameRequest", "GetProviderCNameResponse",
        "CreateResourceRequest.Origin", "CreateResourceRequest.LabelsEntry", "UpdateResourceRequest.LabelsEntry"},
       {},
       {"ResourceService"}},
      {d + "rule.proto", api, {"oru/options.proto", d + "resource.proto", "zarvok/cloud/validation.proto"},
       {"Rule"}, {}, {}},
      {d + "rule_service.proto", api, ServiceImports({}, {"resource.proto", "rule.proto"}),
       {"ListResourceRulesRequest", "ListResourceRulesResponse", "CreateResourceRuleRequest",
        "CreateResourceRuleMetadata", "GetResourceRuleRequest", "UpdateResourceRuleRequest",
        "UpdateResourceRuleMetadata", "DeleteResourceRuleRequest", "DeleteResourceRuleMetadata"},
       {},
       {"ResourceRulesService"}},
  };
  return family;
}

// Every name, also of messages no code uses (StringVariableMapOption), is
// found through the name index in a process that has registered nothing.
TEST(CdnSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style runs the test binary again for the child instead of only forking. A
  // forked child would inherit whatever schemas this process has already registered, and the first
  // lookup would no longer be a first one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sweep runs in the child, and the pattern is matched against what the child writes to
  // stderr. The 109 names are 95 messages, 7 enumerations and 7 services, so a change to any of
  // those totals changes this text too.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 12, names: 109, wrong: 0");
}

TEST(CdnSchemas, FileCounts) {
  // File: enumerations, messages, services.
  std::vector<oru::testing::FileCounts> rows = {
      {"cache_service", 0, 4, 1},     {"origin", 0, 5, 0},            {"origin_group", 0, 1, 0},
      {"origin_group_service", 0, 9, 1}, {"origin_service", 0, 9, 1}, {"provider_service", 0, 4, 1},
      {"raw_logs", 1, 1, 0},          {"raw_logs_service", 0, 10, 1}, {"resource", 6, 27, 0},
      {"resource_service", 0, 15, 1}, {"rule", 0, 1, 0},              {"rule_service", 0, 9, 1}};
  // The rows use short names for legibility, and the directory is put in front here. No .proto
  // ending is added, so the check receives names such as zarvok/cloud/cdn/v1/origin.
  for (auto& row : rows) row.file = kDir + row.file;
  // Comparing with an empty list makes a failure print the returned strings themselves, not just a
  // true or false.
  EXPECT_EQ(oru::testing::CheckFileCounts(rows), std::vector<std::string>{});
}

// Deprecated values stay in the tables; nothing undeclared is there.
TEST(CdnSchemas, EnumerationValues) {
  const pb::EnumDescriptor* status = reg::FindEnumTypeByName(std::string(kPackage) + "RawLogsStatus");
  // The lookup may return null, so the assertion has to come before the first use of the
  // descriptor.
  ASSERT_NE(status, nullptr);
  // The count catches an extra value, which looking up the expected names would never notice.
  EXPECT_EQ(status->value_count(), 5);
  EXPECT_EQ(status->FindValueByName("RAW_LOGS_STATUS_PENDING")->number(), 4);
  const pb::EnumDescriptor* type = reg::FindEnumTypeByName(std::string(kPackage) + "SSLCertificateType");
  ASSERT_NE(type, nullptr);
  // The deprecated value keeps number 2, and so CM stays at 3. Dropping it and closing the gap
  // would give CM the number 2 and change the meaning of data already encoded with these numbers.
  EXPECT_EQ(type->FindValueByName("LETS_ENCRYPT_GCORE")->number(), 2);
  EXPECT_TRUE(type->FindValueByName("LETS_ENCRYPT_GCORE")->options().deprecated());
  EXPECT_EQ(type->FindValueByNumber(3)->name(), "CM");
  const pb::EnumDescriptor* cert = reg::FindEnumTypeByName(std::string(kPackage) + "SSLCertificateStatus");
  ASSERT_NE(cert, nullptr);
  EXPECT_TRUE(cert->FindValueByName("CREATING")->options().deprecated());
  // This lookup returns null for a number the enumeration does not declare, so 7 must stay
  // undeclared in OriginProtocol.
  EXPECT_EQ(reg::FindEnumTypeByName(std::string(kPackage) + "OriginProtocol")->FindValueByNumber(7), nullptr);
}

TEST(CdnSchemas, MethodOptions) {
  using oru::testing::CheckMethodOptions;
  const std::string p = kPackage;
  // The one type from outside the package is written with its full name, while the other types in
  // the tables go by their short names.
  const char* empty = "google.protobuf.Empty";
  // Each row gives the method, its HTTP rule, the metadata type, the response type and a flag. A
  // star at the end of the HTTP rule stands for a body that carries the whole request; fields
  // named in braces are taken from the path.
  CheckMethodOptions(p + "CacheService",
                     {{"Purge", "POST /cdn/v1/cache/{resource_id}:purge *", "PurgeCacheMetadata", empty, false},
                      {"Prefetch", "POST /cdn/v1/cache/{resource_id}:prefetch *", "PrefetchCacheMetadata", empty,
                       false}});
  CheckMethodOptions(p + "OriginService",
                     {{"Get", "GET /cdn/v1/origins/{origin_id}", "", "", false},
                      {"List", "GET /cdn/v1/origins", "", "", false},
                      {"Create", "POST /cdn/v1/origins *", "CreateOriginMetadata", "Origin", false},
                      {"Update", "PATCH /cdn/v1/origins/{origin_id} *", "UpdateOriginMetadata", "Origin", false},
                      {"Delete", "DELETE /cdn/v1/origins/{origin_id}", "DeleteOriginMetadata", empty, false}});
  CheckMethodOptions(
      p + "OriginGroupService",
      {{"Get", "GET /cdn/v1/originGroups/{origin_group_id}", "", "", false},
       {"List", "GET /cdn/v1/originGroups", "", "", false},
       {"Create", "POST /cdn/v1/originGroups *", "CreateOriginGroupMetadata", "OriginGroup", false},
       // The group's id travels in the body.
       {"Update", "PATCH /cdn/v1/originGroups *", "UpdateOriginGroupMetadata", "OriginGroup", false},
       {"Delete", "DELETE /cdn/v1/originGroups/{origin_group_id}", "DeleteOriginGroupMetadata", empty, false}});
  // The two methods share the providers path. Activation is a custom verb after a colon, and the
  // list of activated providers is a plain GET.
  CheckMethodOptions(p + "ProviderService",
                     {{"Activate", "POST /cdn/v1/providers:activate *", "ActivateProviderMetadata", empty, false},
                      {"ListActivated", "GET /cdn/v1/providers", "", "", false}});
  // Deactivate is the one POST in these tables without a star, so its row must not be brought into
  // line with the others by habit. Its resource id is in the path.
  CheckMethodOptions(
      p + "RawLogsService",
      {{"Activate", "POST /cdn/v1/rawLogs:activate *", "ActivateRawLogsMetadata", "ActivateRawLogsResponse", false},
       {"Deactivate", "POST /cdn/v1/rawLogs/{resource_id}", "DeactivateRawLogsMetadata", empty, false},
       {"Get", "GET /cdn/v1/rawLogs/{resource_id}", "", "", false},
       {"Update", "PATCH /cdn/v1/rawLogs/{resource_id} *", "UpdateRawLogsMetadata", "UpdateRawLogsResponse",
        false}});
  // The provider's name is looked up per folder and has a path of its own outside resources,
  // although the method belongs to this service.
  CheckMethodOptions(p + "ResourceService",
                     {{"Get", "GET /cdn/v1/resources/{resource_id}", "", "", false},
                      {"List", "GET /cdn/v1/resources", "", "", false},
                      {"Create", "POST /cdn/v1/resources *", "CreateResourceMetadata", "Resource", false},
                      {"Update", "PATCH /cdn/v1/resources/{resource_id} *", "UpdateResourceMetadata", "Resource",
                       false},
                      {"Delete", "DELETE /cdn/v1/resources/{resource_id}", "DeleteResourceMetadata", empty, false},
                      {"GetProviderCName", "GET /cdn/v1/cname/{folder_id}", "", "", false}});
  // The service is called ResourceRulesService although its file is rule_service.proto. The paths
  // name the rule only, so the resource_id of an update travels in the body.
  CheckMethodOptions(p + "ResourceRulesService",
                     {{"List", "GET /cdn/v1/rules", "", "", false},
                      {"Create", "POST /cdn/v1/rules *", "CreateResourceRuleMetadata", "Rule", false},
                      {"Get", "GET /cdn/v1/rules/{rule_id}", "", "", false},
                      {"Update", "PATCH /cdn/v1/rules/{rule_id} *", "UpdateResourceRuleMetadata", "Rule", false},
                      {"Delete", "DELETE /cdn/v1/rules/{rule_id}", "DeleteResourceRuleMetadata", empty, false}});
}

// Builds n copies of one Cyrillic letter that takes two bytes in UTF-8. Cyrillic(51) is 102 bytes
// but 51 characters, which tells a limit on characters from a limit on bytes. A count of zero or
// less gives an empty string.
std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";
  return s;
}

TEST(CdnSchemas, Rules) {
  // The json member uses protobuf's JSON names, such as folderId, while the expected violations
  // use the schema's names, such as folder_id. The violations are compared as an ordered list. A
  // case that gives no mask has the whole message checked.
  struct Case {
    std::string what, message, json;
    std::vector<std::string> want;
    std::vector<std::string> mask = {};
  };
  // Several fields share this limit, among them the resource id, the file prefix, the bucket
  // region and a rule's name.
  const std::string at_most_50 = "Length must be less than or equal to 50";
  // A rule that passes all its checks, used as the first element so that the violations can only
  // come from index 1. The id is quoted because JSON carries 64-bit integers as strings.
  const std::string rule = R"({"id":"1","name":"r","rulePattern":"/a"})";
  // Over-limit values are mostly one past the bound: 1001 for a page size of at most 1000, 101
  // characters for a token of at most 100, and 1025 for a bucket name of at most 1024. The masks
  // show two behaviours: a path such as settings.bucket_region reaches into a single message, but
  // rules.name does not narrow the checks inside a list, so a missing id is still reported.
  const std::vector<Case> cases = {
      {"an empty create: the three required fields in order", "CreateResourceRequest", "{}",
       {"folder_id: Field is required", "cname: Field is required", "origin: Field is required"}},
      {"an origin without its choice passes: the oneof has no rule", "CreateResourceRequest",
       R"({"folderId":"f1","cname":")" + std::string(300, 'c') + R"(","origin":{}})",
       {}},
      {"50 two-byte characters pass, 51 do not", "GetResourceRequest", R"({"resourceId":")" + Cyrillic(51) + R"("})",
       {"resource_id: " + at_most_50}},
      {"the page bounds", "ListOriginGroupsRequest",
       R"({"folderId":"f1","pageSize":"1001","pageToken":")" + std::string(101, 't') + R"("})",
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 100"}},
      {"origin ids above zero", "CreateOriginRequest", R"({"originGroupId":"-4"})",
       {"folder_id: Field is required", "origin_group_id: Value must be greater than 0",
        "source: Field is required"}},
      {"a mask naming the origin id only", "GetOriginRequest", "{}", {"origin_id: Value must be greater than 0"},
       {"origin_id"}},
      {"a provider with both fields empty", "ActivateProviderRequest", "{}",
       {"folder_id: Field is required", "provider_type: Field is required"}},
      {"raw-log settings checked below the request", "UpdateRawLogsRequest",
       R"({"resourceId":"r1","settings":{"bucketName":")" + std::string(1025, 'b') + R"(","filePrefix":")" +
           std::string(51, 'p') + R"("}})",
       {"settings.bucket_name: Length must be less than or equal to 1024", "settings.file_prefix: " + at_most_50}},
      {"a mask deep in the settings", "UpdateRawLogsRequest", R"({"settings":{"bucketRegion":")" +
           std::string(51, 'r') + R"("}})",
       {"settings.bucket_region: " + at_most_50}, {"settings.bucket_region"}},
      {"each rule of a list at its index", "ListResourceRulesResponse",
       R"({"rules":[)" + rule + R"(,{"rulePattern":"/b"}]})",
       {"rules[1].id: Value must be greater than 0", "rules[1].name: Field is required"}},
      {"a mask naming one field of the elements still checks all of them", "ListResourceRulesResponse",
       R"({"rules":[{"name":"r","rulePattern":"/a"}]})", {"rules[0].id: Value must be greater than 0"},
       {"rules.name"}},
      {"a mask without the list skips it", "ListResourceRulesResponse", R"({"rules":[{}]})", {}, {"name"}},
      {"an update of a rule needs no name", "UpdateResourceRuleRequest",
       R"({"resourceId":"r1","ruleId":"-5","name":")" + std::string(51, 'n') + R"("})",
       {"rule_id: Value must be greater than 0", "name: " + at_most_50}},
  };
  for (const auto& c : cases) {
    auto m = FromJson(kPackage + c.message, c.json);
    // A message that could not be built ends the whole test, because the next line would
    // dereference null. A wrong list of violations only marks its case, and the remaining cases
    // still run.
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

// The string at a dotted path of singular fields.
std::string StringAt(const pb::Message& m, const std::string& path) {
  // The pointer walks down through messages owned by m, so nothing is copied or freed here.
  const pb::Message* at = &m;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    // For options.secure_key.key the names taken are options from 0 to 7, secure_key from 8 to 18,
    // then key from 19. On the last part dot is npos, which makes the length far too large, and
    // substr cuts it off at the end of the string.
    const pb::FieldDescriptor* f = at->GetDescriptor()->FindFieldByName(path.substr(start, dot - start));
    // A misspelt path gives a text that no comparison expects, so the check fails readably instead
    // of following a null descriptor.
    if (f == nullptr) return "<no field>";
    // The last name must be a singular string field, because protobuf's reflection treats another
    // type as a fatal error.
    if (dot == std::string::npos) return at->GetReflection()->GetString(*at, f);
    // For a message field that is not set, reflection returns the default instance. A path through
    // an absent message therefore reads as an empty string and does not crash.
    at = &at->GetReflection()->GetMessage(*at, f);
    start = dot + 1;
  }
}

// This has to be the same text that HideSensitive writes. The death test at the end spells it out
// again with its stars escaped, so a change of wording touches both places.
const std::string kHidden = "*** hidden ***";

// The URL-signing key is hidden in every message that carries a resource's
// options; an empty key stays empty and nothing else changes.
TEST(CdnSchemas, TheSigningKeyIsHiddenWhereverOptionsTravel) {
  // The key sits among neighbours that are not secret: a flag and a type beside it, and another
  // option after it. The fragment is a complete JSON object that the cases place after an options
  // name.
  const std::string options =
      R"({"secureKey":{"enabled":true,"key":"signing-key-1","type":"ENABLE_IP_SIGNING"},"cors":{"value":["*"]}})";
  struct Case {
    std::string message, json, path;
  };
  // These six messages hold the options directly as a single field, so one path serves them all. A
  // new message that carries a resource's options belongs in this table.
  const std::vector<Case> cases = {
      {"Resource", R"({"id":"r1","options":)" + options + "}", "options.secure_key.key"},
      {"CreateResourceRequest", R"({"cname":"c","options":)" + options + "}", "options.secure_key.key"},
      {"UpdateResourceRequest", R"({"resourceId":"r1","options":)" + options + "}", "options.secure_key.key"},
      {"Rule", R"({"name":"r","options":)" + options + "}", "options.secure_key.key"},
      {"CreateResourceRuleRequest", R"({"name":"r","options":)" + options + "}", "options.secure_key.key"},
      {"UpdateResourceRuleRequest", R"({"name":"r","options":)" + options + "}", "options.secure_key.key"},
  };
  for (const auto& c : cases) {
    auto m = FromJson(kPackage + c.message, c.json);
    ASSERT_NE(m, nullptr);
    // The return value has to be true here, where a key is present. The lists below check only the
    // resulting text.
    ASSERT_TRUE(pkg::logutil::HideSensitive(m.get())) << c.message;
    EXPECT_EQ(StringAt(*m, c.path), kHidden) << c.message;
  }
  // In lists: each element.
  for (const auto& [message, field] : std::vector<std::pair<std::string, std::string>>{
           {"ListResourcesResponse", "resources"}, {"ListResourceRulesResponse", "rules"}}) {
    // For resources this builds a list of two elements, the first empty and the second with the
    // options. Checking index 1 shows that the masker does not stop at the first element or at one
    // without options.
    auto list = FromJson(kPackage + message, R"({")" + field + R"(":[{},{"options":)" + options + "}]}");
    ASSERT_NE(list, nullptr);
    pkg::logutil::HideSensitive(list.get());
    // The list field is reached through its descriptor, because the test knows these messages by
    // name only and uses no generated class for them.
    const pb::FieldDescriptor* f = list->GetDescriptor()->FindFieldByName(field);
    EXPECT_EQ(StringAt(list->GetReflection()->GetRepeatedMessage(*list, f, 1), "options.secure_key.key"), kHidden);
  }
  // An empty key stays empty; the other options are untouched.
  auto bare = FromJson(std::string(kPackage) + "Resource", R"({"options":{"secureKey":{"enabled":true},
      "customServerName":{"value":"cdn.example.com"}}})");
  pkg::logutil::HideSensitive(bare.get());
  // Writing the mask over an empty key would make a resource without a key look as if it had one.
  EXPECT_EQ(StringAt(*bare, "options.secure_key.key"), "");
  EXPECT_EQ(StringAt(*bare, "options.custom_server_name.value"), "cdn.example.com");
  // Messages without options have nothing to hide.
  EXPECT_FALSE(pkg::logutil::HasSensitive(reg::FindMessageTypeByName(std::string(kPackage) + "OriginGroup")));
}

// A varint as protobuf encodes it.
std::string Varint(uint64_t n) {
  // Seven bits go out at a time, lowest first, and the top bit marks that more bytes follow. For
  // 300 the first byte is 0x2C with the top bit set, 0xAC, and the second is 0x02. The loop tests
  // at its end so that zero still gives one byte.
  std::string out;
  do {
    out.push_back(static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
    n >>= 7;
  } while (n > 0);
  return out;
}

// Length-delimited field `number` holding `body`, as protobuf encodes it.
std::string Field(int number, const std::string& body) {
  // The tag is the field number shifted left by three, with wire type 2 in the low bits. For field
  // 20 that is 162, which no longer fits in seven bits and becomes the bytes 0xA2 0x01. That is
  // why the tag goes through Varint like the length.
  return Varint(static_cast<uint64_t>(number) << 3 | 2) + Varint(body.size()) + body;
}

// A create operation carrying the new resource, masked in a process that has
// not registered the CDN schemas: the masker finds the type by name.
[[noreturn]] void MaskOperationAndExit() {
  // The test means something only if nothing has registered resource.proto yet, so this check
  // comes before everything else. Failing it exits with 1, which the expected exit code of 0 turns
  // into a test failure.
  if (pb::DescriptorPool::generated_pool()->FindFileByName(kDir + "resource.proto") != nullptr) {
    std::fprintf(stderr, "resource.proto registered before\n");
    std::_Exit(1);
  }
  // Resource.options(7).secure_key(20).key(2), and cname(3).
  const std::string resource = Field(3, "cdn.example.com") + Field(7, Field(20, Field(2, "signing-key-2")));
  // The operation type is linked in through its own header. The resource it carries is encoded by
  // hand above, since building it from JSON would register the CDN schema too early.
  zarvok::cloud::operation::Operation op;
  op.set_id("op-1");
  // The part after the slash is the full message name, and it is all the masker has for finding
  // out what the bytes are.
  op.mutable_response()->set_type_url(std::string("type.googleapis.com/") + kPackage + "Resource");
  op.mutable_response()->set_value(resource);
  // The key lies inside the packed bytes, so the masker has to decode them, change the key and
  // encode them again.
  pkg::logutil::HideSensitive(&op);
  // The test itself asks for the resource type only now. Doing so before the masking would
  // register the schema and take away the condition being tested. New returns a message that the
  // caller owns, hence the smart pointer.
  std::unique_ptr<pb::Message> back(reg::Prototype(std::string(kPackage) + "Resource")->New());
  back->ParseFromString(op.response().value());
  // Both values go to stderr because that is where the death test looks for its pattern. The cname
  // is printed to show that a field beside the masked one survives the decoding and encoding.
  std::fprintf(stderr, "key: %s, cname: %s\n", StringAt(*back, "options.secure_key.key").c_str(),
               StringAt(*back, "cname").c_str());
  // Ends the child at once, without running static destructors or exit handlers. Nothing printed
  // is lost, because stderr is not buffered.
  std::_Exit(0);
}

TEST(CdnSchemasDeathTest, AnOperationsResourceIsMaskedByName) {
  // Other tests in this binary look up CDN messages and so register the schemas. Starting the
  // child as a new process keeps the registration check at the top of the function from depending
  // on which tests ran before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression, so each star of the mask is escaped. Unescaped, a
  // star would mean repetition and would not match itself.
  EXPECT_EXIT(MaskOperationAndExit(), ::testing::ExitedWithCode(0),
              "key: \\*\\*\\* hidden \\*\\*\\*, cname: cdn.example.com");
}

}  // namespace
