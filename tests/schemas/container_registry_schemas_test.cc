// The container registry schemas: every file, message, enumeration and
// service found by its name on first use with declaration orders and
// imports; the enumeration tables and the tools options; the rules that
// differ from the common ones; that nothing of the package is masked; and
// every service through its generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/container_registry_handlers.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/containerregistry/v1/image_service.oru.pb.h"
#include "zarvok/cloud/containerregistry/v1/lifecycle_policy_service.oru.pb.h"
#include "zarvok/cloud/containerregistry/v1/registry_service.oru.pb.h"
#include "zarvok/cloud/containerregistry/v1/repository_service.oru.pb.h"
#include "zarvok/cloud/containerregistry/v1/scan_policy_service.oru.pb.h"
#include "zarvok/cloud/containerregistry/v1/scanner_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace cr = zarvok::cloud::containerregistry::v1;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::RuleCase;

// The trailing dot lets a declared name be appended directly, so kPackage + "Registry.Status" is a
// full protobuf name. Family() spells the package without the dot for its own package column.
const std::string kPackage = "zarvok.cloud.containerregistry.v1.";
// Ends in a slash for the same reason: a bare file name is appended to form the path under which
// the schema is registered and imported.
const std::string kDir = "zarvok/cloud/containerregistry/v1/";

// Builds the expected inventory that the sweep, the operation, oneof and mask checks and the lint
// loop all work from. Each row holds path, package, imports, messages, enumerations and services,
// with nested names written as Outer.Inner. The lists follow declaration order, so sorting them
// would change what is expected. A new message must be added to its row, to the messages total
// below and to the name count in the death test.
oru::testing::SchemaFamily Family() {
  // Short names for the imports shared by several rows; files of the package itself are written as
  // kDir plus the file name.
  const std::string ts = "google/protobuf/timestamp.proto", duration = "google/protobuf/duration.proto",
                    rules = "zarvok/cloud/validation.proto", http = "google/api/annotations.proto",
                    mask = "google/protobuf/field_mask.proto", op_option = "zarvok/cloud/api/operation.proto",
                    op = "zarvok/cloud/operation/operation.proto", tools = "zarvok/cloud/api/tools/options.proto",
                    access = "zarvok/cloud/access/access.proto";
  const std::string package = "zarvok.cloud.containerregistry.v1";
  // A map field makes protobuf generate a nested entry message, which is why the LabelsEntry names
  // stand among the messages: one in Registry, one each in the create and update requests. The
  // totals after the rows agree with them: 80 messages, 6 enumerations and 6 services, and 41
  // methods as 3 + 9 + 11 + 8 + 5 + 5.
  return {
      .files =
          {
              {kDir + "blob.proto", package, {}, {"Blob"}, {}, {}},
              {kDir + "image.proto", package, {kDir + "blob.proto", ts}, {"Image"}, {}, {}},
              {kDir + "image_service.proto",
               package,
               {op_option, kDir + "image.proto", op, rules, http},
               {"ListImagesRequest", "ListImagesResponse", "GetImageRequest", "DeleteImageRequest",
                "DeleteImageMetadata"},
               {},
               {"ImageService"}},
              {kDir + "ip_permission.proto",
               package,
               {rules, tools},
               {"IpPermission", "IpPermissionDelta"},
               {"IpPermissionAction", "IpPermission.Action"},
               {}},
              {kDir + "lifecycle_policy.proto",
               package,
               {rules, duration, ts},
               {"LifecyclePolicy", "LifecycleRule"},
               {"LifecyclePolicy.Status"},
               {}},
              {kDir + "lifecycle_policy_service.proto",
               package,
               {op_option, kDir + "image.proto", kDir + "lifecycle_policy.proto", op, rules, mask, ts, http},
               {"GetLifecyclePolicyRequest", "ListLifecyclePoliciesRequest", "ListLifecyclePoliciesResponse",
                "CreateLifecyclePolicyRequest", "UpdateLifecyclePolicyRequest", "DeleteLifecyclePolicyRequest",
                "CreateLifecyclePolicyMetadata", "UpdateLifecyclePolicyMetadata", "DeleteLifecyclePolicyMetadata",
                "DryRunLifecyclePolicyRequest", "DryRunLifecyclePolicyMetadata", "DryRunLifecyclePolicyResult",
                "GetDryRunLifecyclePolicyResultRequest", "ListDryRunLifecyclePolicyResultsRequest",
                "ListDryRunLifecyclePolicyResultsResponse", "ListDryRunLifecyclePolicyResultAffectedImagesRequest",
                "ListDryRunLifecyclePolicyResultAffectedImagesResponse"},
               {},
               {"LifecyclePolicyService"}},
              {kDir + "registry.proto", package, {ts}, {"Registry", "Registry.LabelsEntry"}, {"Registry.Status"}, {}},
              {kDir + "registry_service.proto",
               package,
               {op_option, tools, access, kDir + "registry.proto", kDir + "ip_permission.proto", op, rules, mask, http},
               {"GetRegistryRequest", "ListRegistriesRequest", "ListRegistriesResponse", "CreateRegistryRequest",
                "CreateRegistryMetadata", "UpdateRegistryRequest", "UpdateRegistryMetadata", "DeleteRegistryRequest",
                "DeleteRegistryMetadata", "SetIpPermissionRequest", "UpdateIpPermissionRequest",
                "ListIpPermissionRequest", "ListIpPermissionsResponse", "SetIpPermissionMetadata",
                "UpdateIpPermissionMetadata", "CreateRegistryRequest.LabelsEntry", "UpdateRegistryRequest.LabelsEntry"},
               {},
               {"RegistryService"}},
              {kDir + "repository.proto", package, {}, {"Repository"}, {}, {}},
              {kDir + "repository_service.proto",
               package,
               {op_option, tools, access, kDir + "repository.proto", op, rules, http},
               {"GetRepositoryRequest", "GetRepositoryByNameRequest", "ListRepositoriesRequest",
                "ListRepositoriesResponse", "UpsertRepositoryRequest", "UpsertRepositoryMetadata",
                "DeleteRepositoryRequest", "DeleteRepositoryMetadata"},
               {},
               {"RepositoryService"}},
              {kDir + "scan_policy.proto",
               package,
               {rules, duration, ts},
               {"ScanPolicy", "ScanRules", "PushRule", "ScheduledRule"},
               {},
               {}},
              {kDir + "scan_policy_service.proto",
               package,
               {op_option, kDir + "scan_policy.proto", op, rules, mask, http},
               {"GetScanPolicyRequest", "GetScanPolicyByRegistryRequest", "CreateScanPolicyRequest",
                "UpdateScanPolicyRequest", "DeleteScanPolicyRequest", "CreateScanPolicyMetadata",
                "UpdateScanPolicyMetadata", "DeleteScanPolicyMetadata"},
               {},
               {"ScanPolicyService"}},
              {kDir + "scanner.proto",
               package,
               {rules, ts},
               {"ScanResult", "VulnerabilityStats", "Vulnerability", "PackageVulnerability"},
               {"ScanResult.Status", "Vulnerability.Severity"},
               {}},
              {kDir + "scanner_service.proto",
               package,
               {op_option, kDir + "scanner.proto", op, rules, http},
               {"ScanRequest", "ScanMetadata", "GetScanResultRequest", "GetLastScanResultRequest",
                "ListScanResultsRequest", "ListScanResultsResponse", "ListVulnerabilitiesRequest",
                "ListVulnerabilitiesResponse"},
               {},
               {"ScannerService"}},
          },
      .go_package = "containerregistry",
      .messages = 80,
      .enums = 6,
      .services = 6,
      .unary_methods = 41,
      .streaming_methods = 0,
  };
}

// The suite name ends in DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
TEST(ContainerRegistrySchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary afresh for the child instead of only forking.
  // Lookups made earlier in the parent process are therefore not inherited, and in the child each
  // name really is looked up for the first time.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sweep ends the child process itself, so its outcome comes back as exit code 0 plus a
  // summary matched against the child's stderr. The 92 names are 80 messages, 6 enumerations and 6
  // services; the 14 files are counted apart.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 14, names: 92, wrong: 0");
}

// The enumeration tables hold exactly the declared values; orders, oneofs,
// tools options and operation types.
TEST(ContainerRegistrySchemas, EnumerationsOrdersAndMethodOptions) {
  // Each table is written as NAME=number pairs in declaration order, joined by single spaces. The
  // whole string is compared, so an added, renamed, renumbered or reordered value fails the test.
  const std::vector<std::pair<std::string, std::string>> enums = {
      {"IpPermissionAction", "IP_PERMISSION_ACTION_UNSPECIFIED=0 ADD=1 REMOVE=2"},
      {"IpPermission.Action", "ACTION_UNSPECIFIED=0 PULL=1 PUSH=2"},
      {"LifecyclePolicy.Status", "STATUS_UNSPECIFIED=0 ACTIVE=1 DISABLED=2"},
      {"Registry.Status", "STATUS_UNSPECIFIED=0 CREATING=1 ACTIVE=2 DELETING=3"},
      {"ScanResult.Status", "STATUS_UNSPECIFIED=0 RUNNING=1 READY=2 ERROR=3"},
      {"Vulnerability.Severity", "SEVERITY_UNSPECIFIED=0 CRITICAL=1 HIGH=2 MEDIUM=3 LOW=4 NEGLIGIBLE=5 UNDEFINED=6"},
  };
  for (const auto& [name, values] : enums) EXPECT_EQ(oru::testing::EnumValues(kPackage + name), values) << name;
  const gp::EnumDescriptor* status = cr::Registry_Status_descriptor();
  // Lookup by name is case-sensitive, so the lower-case spelling of a declared value finds
  // nothing.
  EXPECT_EQ(status->FindValueByName("active"), nullptr);
  // One past the last declared number, DELETING=3; the lookup answers null and does not invent a
  // value.
  EXPECT_EQ(status->FindValueByNumber(4), nullptr);
  // The same edge for the longest table, whose last value is UNDEFINED=6.
  EXPECT_EQ(cr::Vulnerability_Severity_descriptor()->FindValueByNumber(7), nullptr);
  EXPECT_EQ(cr::LifecyclePolicy_Status_descriptor()->FindValueByName("ACTIVE")->number(), 1);
  // The tools option gives this enumeration an OpenAPI name that differs from its protobuf name.
  // Reading it through the typed extension also needs options.pb.h, where the extension is
  // declared.
  EXPECT_EQ(cr::IpPermissionAction_descriptor()->options().GetExtension(zarvok::cloud::api::tools::enumeration)
                .openapi_name(),
            "IpPermissionDeltaAction");

  // Field numbers are listed in declaration order, which need not be ascending. In
  // ListImagesRequest the third declared field carries number 7, and the rule cases below report
  // folder_id third for that message, ahead of page_size.
  EXPECT_EQ(FieldNumbers(cr::Repository::descriptor()), (std::vector<int>{1, 2}));
  // The index passed to field() is a position in the declaration, not a field number.
  EXPECT_EQ(cr::Repository::descriptor()->field(0)->name(), "name");
  EXPECT_EQ(FieldNumbers(cr::ListRepositoriesRequest::descriptor()), (std::vector<int>{1, 6, 2, 3, 4, 5}));
  EXPECT_EQ(FieldNumbers(cr::ListImagesRequest::descriptor()), (std::vector<int>{1, 2, 7, 3, 4, 5, 6}));
  EXPECT_EQ(FieldNumbers(cr::ListLifecyclePoliciesRequest::descriptor()), (std::vector<int>{1, 6, 2, 3, 4, 5}));
  // The three messages of the package that have a oneof; the total of 3 checked further down shows
  // that no other message gained one.
  for (const gp::Descriptor* d : {cr::ListLifecyclePoliciesRequest::descriptor(),
                                  cr::ListScanResultsRequest::descriptor(), cr::Vulnerability::descriptor()}) {
    // The real count leaves out the synthetic oneofs that protobuf makes for proto3 optional
    // fields. It is an ASSERT because oneof_decl(0) on the next line must not be reached when
    // there is no oneof.
    ASSERT_EQ(d->real_oneof_decl_count(), 1) << d->name();
    EXPECT_TRUE(d->oneof_decl(0)->options().GetExtension(zarvok::cloud::exactly_one)) << d->name();
  }
  // Method names per service in declaration order; a method moved within its service fails the
  // comparison just as a missing one does.
  const std::vector<std::pair<std::string, std::vector<std::string>>> methods = {
      {"ImageService", {"List", "Get", "Delete"}},
      {"LifecyclePolicyService", {"Get", "List", "Create", "Update", "Delete", "DryRun", "GetDryRunResult",
                                  "ListDryRunResults", "ListDryRunResultAffectedImages"}},
      {"RegistryService", {"Get", "List", "Create", "Update", "Delete", "ListAccessBindings", "SetAccessBindings",
                           "UpdateAccessBindings", "ListIpPermission", "SetIpPermission", "UpdateIpPermission"}},
      {"RepositoryService", {"Get", "GetByName", "List", "ListAccessBindings", "Upsert", "Delete", "SetAccessBindings",
                             "UpdateAccessBindings"}},
      {"ScanPolicyService", {"Get", "GetByRegistry", "Create", "Update", "Delete"}},
      {"ScannerService", {"Scan", "Get", "GetLast", "List", "ListVulnerabilities"}},
  };
  for (const auto& [service, names] : methods) EXPECT_EQ(oru::testing::MethodNames(kPackage + service), names);
  // Gathers the methods whose tools option skips the HTTP verb lint, as Service.Method. The order
  // comes from the walk: files as Family() lists them, then methods as declared. RegistryService
  // therefore comes before RepositoryService, and UpdateAccessBindings before UpdateIpPermission.
  std::vector<std::string> lint_skipped;
  for (const auto& f : Family().files) {
    for (const std::string& service : f.services) {
      const gp::ServiceDescriptor* s = reg::FindServiceByName(kPackage + service);
      // The null test is part of the loop condition, so a service that cannot be found contributes
      // no methods and the test goes on to its comparisons instead of crashing.
      for (int i = 0; s != nullptr && i < s->method_count(); ++i) {
        if (s->method(i)->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb()) {
          lint_skipped.push_back(service + "." + s->method(i)->name());
        }
      }
    }
  }
  // Handed to the call on the next line, so it has to be compared after that call and not before.
  std::vector<std::string> problems;
  // The 20 agrees with counting the methods that change something or start work: 1 for images, 4
  // for lifecycle policies, 7 for registries, 4 for repositories, 3 for scan policies and 1 for
  // the scanner. The other 21 of the 41 methods read.
  EXPECT_EQ(oru::testing::LongRunningMethods(Family(), problems).size(), 20u);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(oru::testing::OneofCount(Family()), 3);
  EXPECT_EQ(lint_skipped, (std::vector<std::string>{"RegistryService.UpdateAccessBindings",
                                                    "RegistryService.UpdateIpPermission",
                                                    "RepositoryService.UpdateAccessBindings"}));
}

// Each row gives a title, a message built by a lambda, the exact violations in order, and
// optionally the field paths of a mask. An empty list of violations means the message must pass.
TEST(ContainerRegistrySchemas, Rules) {
  // The pattern has no empty alternative, so an unset repository name breaks two rules at once:
  // required and pattern. It must match the whole value, which is why "team/app\n" is refused
  // although all but its last character fits.
  const std::string repository_pattern =
      "Field does not match the pattern /[a-z0-9]+(?:[._-][a-z0-9]+)*(/([a-z0-9]+(?:[._-][a-z0-9]+)*))*/";
  const std::string prefix_pattern =
      "Field does not match the pattern /\\*|[a-z0-9]+(?:[._-][a-z0-9]+)*(/([a-z0-9]+(?:[._-][a-z0-9]+)*))*/";
  // The leading bar is an empty alternative, so an empty name passes. Any other name has a first
  // letter, 1 to 61 middle characters and a last letter or digit, which makes 3 to 63 characters.
  const std::string name_pattern = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
  // Two rows show how a mask and a oneof interact. With only page_size in the mask, the unset
  // oneof is not reported. With repository_id in the mask and image_id set, it is reported,
  // because the selected member lies outside the mask and does not count as a choice.
  const std::vector<RuleCase> cases = {
      {"a required name whose pattern refuses the empty one", MakeRow<cr::GetRepositoryByNameRequest>([](auto&) {}),
       {"repository_name: Field is required", "repository_name: " + repository_pattern}},
      {"repository names by the whole value",
       MakeRow<cr::GetRepositoryByNameRequest>([](auto& r) { r.set_repository_name("team/app\n"); }),
       {"repository_name: " + repository_pattern}},
      {"a long valid repository name", MakeRow<cr::UpsertRepositoryRequest>([](auto& r) {
         // 11 characters and 300 more make 311, accepted because this name is held to its pattern
         // and not to a short length. The prefix uses every separator, each one singly between
         // letters or digits.
         r.set_name("a.b_c-d/e1/" + std::string(300, 'x'));
       }),
       {}},
      {"page size -1 against <=1000 and 1001", MakeRow<cr::ListRegistriesRequest>([](auto& r) {
         // One character over the limit of 50, so this field must be reported.
         r.set_folder_id(std::string(51, 'f'));
         // No violation is expected for -1: the rule here has only an upper bound, unlike the
         // policy list below, whose page size is held to the range 0 to 1000.
         r.set_page_size(-1);
       }),
       {"folder_id: Length must be less than or equal to 50"}},
      {"a registry name of two characters and label rules", MakeRow<cr::CreateRegistryRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // One character short of the shortest non-empty name. The label added next has an empty
         // key, which breaks the key's length and pattern, and the value "Prod", whose capital
         // breaks the value's pattern. All three are reported under the path "labels", without the
         // key.
         r.set_name("ab");
         (*r.mutable_labels())[""] = "Prod";
       }),
       {"name: " + name_pattern, "labels: Length must be in the range of 1 to 63",
        "labels: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"deltas without action and permission, and of an unknown action",
       MakeRow<cr::UpdateIpPermissionRequest>([](auto& r) {
         r.set_registry_id("registry-1");
         // Left entirely empty, so both of its required fields are reported, at index 0.
         r.add_ip_permission_deltas();
         // The declared actions end at REMOVE=2. A proto3 enumeration field keeps an unknown
         // number such as 3, so the value reaches the check and is reported as invalid, not as
         // missing.
         r.add_ip_permission_deltas()->set_action(static_cast<cr::IpPermissionAction>(3));
         // Calling the mutable accessor is enough to make the submessage present. Without this
         // line the second delta would be reported for a missing permission as well.
         r.mutable_ip_permission_deltas(1)->mutable_ip_permission();
       }),
       {"ip_permission_deltas[0].action: Field is required", "ip_permission_deltas[0].ip_permission: Field is required",
        "ip_permission_deltas[1].action: Invalid enum value"}},
      {"permissions of any content are set as given", MakeRow<cr::SetIpPermissionRequest>([](auto& r) {
         r.set_registry_id("registry-1");
         // An empty permission is accepted here: neither its action nor its address is required
         // when the whole list is set.
         r.add_ip_permission();
       }),
       {}},
      {"a policy list without its oneof, checked last", MakeRow<cr::ListLifecyclePoliciesRequest>([](auto& r) {
         // Out of range, and no oneof member is chosen. The oneof violation is named after the
         // oneof, "id", and follows the violations of the fields.
         r.set_page_size(2000);
       }),
       {"page_size: Value must be in the range of 0 to 1000", "id: One of the options must be selected"}},
      {"a policy list under a mask naming only its page size",
       MakeRow<cr::ListLifecyclePoliciesRequest>([](auto& r) { r.set_page_size(10); }), {}, {"page_size"}},
      {"the selected member's rule at its own path", MakeRow<cr::ListLifecyclePoliciesRequest>([](auto& r) {
         // Choosing a member satisfies the oneof, so only the member's own length rule is left,
         // reported under repository_id and not under "id".
         r.set_repository_id(std::string(51, 'r'));
       }),
       {"repository_id: Length must be less than or equal to 50"}},
      {"a scan list whose set member the mask leaves out",
       MakeRow<cr::ListScanResultsRequest>([](auto& r) { r.set_image_id("image-1"); }),
       {"id: One of the options must be selected"}, {"repository_id"}},
      {"policy status and rules", MakeRow<cr::UpdateLifecyclePolicyRequest>([](auto& r) {
         r.set_lifecycle_policy_id("policy-1");
         // The request's own update mask does not narrow the checks: it names only the
         // description, yet the missing status is still reported.
         r.mutable_update_mask()->add_paths("description");
         // Exactly one day, the smallest period allowed, so rules[0] gives no violation.
         r.add_rules()->mutable_expire_period()->set_seconds(86400);
         auto* rule = r.add_rules();
         // Together with the nanoseconds set next, this is one nanosecond short of 86400s. The
         // violation at rules[1] shows that the fraction is compared and not rounded up.
         rule->mutable_expire_period()->set_seconds(86399);
         rule->mutable_expire_period()->set_nanos(999999999);
         rule->set_retained_top(-1);
       }),
       {"status: Field is required", "rules[1].expire_period: Value must be greater than or equal to 86400s",
        "rules[1].retained_top: Value must be greater than or equal to 0"}},
      {"repository prefixes of a push and a scheduled rule", MakeRow<cr::CreateScanPolicyRequest>([](auto& r) {
         r.set_registry_id("registry-1");
         // Makes the push rule present but without prefixes, which breaks the rule that at least
         // one is needed. A push rule that is not set at all would have nothing to check.
         r.mutable_rules()->mutable_push_rule();
         auto* scheduled = r.mutable_rules()->add_schedule_rules();
         // Indexes 0 and 2 pass. Index 1 fails because the star may only stand alone, 3 because
         // two separators follow each other, and 4 because of the leading slash. The scheduled
         // rule also never gets its rescan period, which is reported last.
         for (const char* p : {"*", "team/*", "team/app", "a..b", "/team"}) scheduled->add_repository_prefixes(p);
       }),
       {"rules.push_rule.repository_prefixes: Number of elements must be greater than 0",
        "rules.schedule_rules[0].repository_prefixes[1]: " + prefix_pattern,
        "rules.schedule_rules[0].repository_prefixes[3]: " + prefix_pattern,
        "rules.schedule_rules[0].repository_prefixes[4]: " + prefix_pattern,
        "rules.schedule_rules[0].rescan_period: Field is required"}},
      {"a finding without a package in a list", MakeRow<cr::ListVulnerabilitiesResponse>([](auto& r) {
         // An empty package still selects the oneof member, so element 0 passes just like element
         // 1, which has a name.
         r.add_vulnerabilities()->mutable_package();
         r.add_vulnerabilities()->mutable_package()->set_name("libx");
         // A severity alone does not select a member of the oneof, so this element is the one
         // reported, with its index 2 in the path.
         r.add_vulnerabilities()->set_severity(cr::Vulnerability::HIGH);
       }),
       {"vulnerabilities[2].vulnerability: One of the options must be selected"}},
      {"an image list with everything wrong, in declaration order", MakeRow<cr::ListImagesRequest>([](auto& r) {
         // The text and number limits are each exceeded by one: 51 against 50, 1001 against 1000,
         // 101 against 100; the repository name fails through its capital letter. The violations
         // come in the declared order of the fields, with folder_id before page_size although its
         // number is higher.
         r.set_registry_id(std::string(51, 'r'));
         r.set_repository_name("Team");
         r.set_folder_id(std::string(51, 'f'));
         r.set_page_size(1001);
         r.set_page_token(std::string(101, 't'));
         r.set_filter(std::string(1001, 'f'));
         r.set_order_by(std::string(101, 'o'));
       }),
       {"registry_id: Length must be less than or equal to 50",
        "repository_name: Field does not match the pattern "
        "/|[a-z0-9]+(?:[._-][a-z0-9]+)*(/([a-z0-9]+(?:[._-][a-z0-9]+)*))*/",
        "folder_id: Length must be less than or equal to 50", "page_size: Value must be less than or equal to 1000",
        "page_token: Length must be less than or equal to 100", "filter: Length must be less than or equal to 1000",
        "order_by: Length must be less than or equal to 100"}},
  };
  oru::testing::RunRuleCases(cases);
}

// Nothing of the package is masked: its messages are logged as they are.
TEST(ContainerRegistrySchemas, NothingIsMasked) {
  // Covers every file in Family(); if a message of the package were masked, its name would appear
  // in the failure output.
  EXPECT_EQ(oru::testing::MaskedMessages(Family()), std::vector<std::string>{});
}

// Unpacks an operation's response or metadata as M. On a type mismatch it records a failure with
// the actual type URL and still returns a message, so the caller carries on with whatever M then
// holds. ASSERT cannot be used here, since it needs a function returning void.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// Shortens the error text for comparisons and failure output; the RPC failures below read as "rpc
// error: code = ... desc = ...".
std::string Text(const fendral::errors::Error& err) { return fendral::errors::TextOf(err); }

// Seeds the test cloud anew for each test, so a deletion or a scan in one test does not change
// what another expects.
class ContainerRegistryClientsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, ahead of the handlers being installed on cloud_.
    CloudClientsTest::SetUp();
    cr_ = tests::testcloud::ContainerRegistryHandlers::Install(*cloud_);
    // Two separate chains, so that each filter has something to leave out: folder-1, registry-1,
    // registry-1/app with two images, and folder-2, registry-2, registry-2/web with one. image-2
    // has no tags, which the lifecycle dry run depends on.
    cr_->SeedRegistry("registry-1", "main", "folder-1");
    cr_->SeedRegistry("registry-2", "other", "folder-2");
    cr_->SeedRepository("repository-1", "registry-1/app");
    cr_->SeedRepository("repository-2", "registry-2/web");
    cr_->SeedImage("image-1", "registry-1/app", {"v1", "latest"});
    cr_->SeedImage("image-2", "registry-1/app", {});
    cr_->SeedImage("image-3", "registry-2/web", {"v1"});
  }
  // Kept so that tests can seed more data and read the stored state directly, without going
  // through a client.
  std::shared_ptr<tests::testcloud::ContainerRegistryHandlers> cr_;
};

// A registry made through the client, and its IP permissions kept, set and
// changed by deltas; the single-call permission iterator.
TEST_F(ContainerRegistryClientsTest, RegistriesAndIpPermissions) {
  // Checked at compile time. The string_view makes this a comparison of characters and not of
  // pointers.
  static_assert(cr::RegistryServiceClient::kServiceId == std::string_view("container-registry"));
  auto registries = sdk_->ServiceClient<cr::RegistryServiceClient>();
  cr::CreateRegistryRequest create;
  create.set_folder_id("folder-1");
  create.set_name("images");
  auto created = registries.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << Text(created.error());
  // The response is read straight from the operation that Create returned, with no waiting in
  // between: the test cloud answers with finished operations.
  const auto registry = Unpacked<cr::Registry>(created->response());
  EXPECT_EQ(registry.status(), cr::Registry::ACTIVE);
  EXPECT_EQ(Unpacked<cr::CreateRegistryMetadata>(created->metadata()).registry_id(), registry.id());

  cr::SetIpPermissionRequest set;
  set.set_registry_id("registry-1");
  // The order matters: the iterator and the final list of permissions below are expected to keep
  // it.
  const std::vector<std::pair<cr::IpPermission::Action, std::string>> given = {
      {cr::IpPermission::PUSH, "10.0.0.1"}, {cr::IpPermission::PULL, "10.0.0.2"}, {cr::IpPermission::PULL, "10.0.0.3"}};
  for (const auto& [action, ip] : given) {
    auto* p = set.add_ip_permission();
    p->set_action(action);
    p->set_ip(ip);
  }
  auto was_set = registries.SetIpPermission(ctx_, set);
  ASSERT_TRUE(was_set.ok()) << Text(was_set.error());
  // Setting permissions has no result of its own, so the response is an Empty, while the metadata
  // still names the registry.
  EXPECT_TRUE(was_set->response().Is<google::protobuf::Empty>());
  EXPECT_EQ(Unpacked<cr::SetIpPermissionMetadata>(was_set->metadata()).registry_id(), "registry-1");

  cr::ListIpPermissionRequest list;
  list.set_registry_id("registry-1");
  auto it = registries.RegistryIpPermissionIterator(ctx_, list);
  auto first = it.Take(2);
  ASSERT_TRUE(first.ok()) << Text(first.error());
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0].ip(), "10.0.0.1");
  auto rest = it.TakeAll();
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].ip(), "10.0.0.3");
  // One call for both takes: the third permission came with the first answer and was held by the
  // iterator until it was asked for.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.containerregistry.v1.RegistryService/ListIpPermission").size(), 1u);
  // Iterating leaves the visible request as it was given; the serialized forms are compared
  // because messages have no equality operator.
  EXPECT_EQ(it.request().SerializeAsString(), list.SerializeAsString());

  cr::UpdateIpPermissionRequest update;
  update.set_registry_id("registry-1");
  // Appends one delta to the update request, captured by reference, so the calls below build the
  // list in the order they are written.
  auto delta = [&](cr::IpPermissionAction action, cr::IpPermission::Action what, const char* ip) {
    auto* d = update.add_ip_permission_deltas();
    d->set_action(action);
    d->mutable_ip_permission()->set_action(what);
    d->mutable_ip_permission()->set_ip(ip);
  };
  delta(cr::REMOVE, cr::IpPermission::PULL, "10.0.0.2");
  delta(cr::ADD, cr::IpPermission::PUSH, "10.0.0.4");
  delta(cr::ADD, cr::IpPermission::PUSH, "10.0.0.1");  // already there
  ASSERT_TRUE(registries.UpdateIpPermission(ctx_, update).ok());
  std::vector<std::string> kept;
  // Reads the permissions from the handlers and not through the client, so the check covers what
  // the update stored.
  for (const auto& p : cr_->IpPermissions("registry-1")) kept.push_back(cr::IpPermission::Action_Name(p.action()) + " " + p.ip());
  EXPECT_EQ(kept, (std::vector<std::string>{"PUSH 10.0.0.1", "PULL 10.0.0.3", "PUSH 10.0.0.4"}));

  // No such registry is seeded; the full error text is compared, code and description alike.
  list.set_registry_id("registry-9");
  EXPECT_EQ(Text(registries.ListIpPermission(ctx_, list).error()),
            "rpc error: code = NotFound desc = Registry registry-9 not found");
}

// Repositories by name and by registry or folder; images by registry,
// repository name and folder, read and deleted.
TEST_F(ContainerRegistryClientsTest, RepositoriesAndImages) {
  auto repositories = sdk_->ServiceClient<cr::RepositoryServiceClient>();
  cr::GetRepositoryByNameRequest by_name;
  by_name.set_repository_name("registry-1/app");
  auto found = repositories.GetByName(ctx_, by_name);
  ASSERT_TRUE(found.ok()) << Text(found.error());
  EXPECT_EQ(found->id(), "repository-1");
  by_name.set_repository_name("registry-1/none");
  EXPECT_EQ(Text(repositories.GetByName(ctx_, by_name).error()),
            "rpc error: code = NotFound desc = Repository registry-1/none not found");

  // Collects one field of each listed message, in list order. The field is passed as a pointer to
  // its getter, so the same lambda serves repositories and images.
  auto names = [](const auto& list, auto field) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back((item.*field)());
    return out;
  };
  cr::ListRepositoriesRequest list;
  list.set_folder_id("folder-2");
  auto in_folder = repositories.List(ctx_, list);
  ASSERT_TRUE(in_folder.ok()) << Text(in_folder.error());
  EXPECT_EQ(names(in_folder->repositories(), &cr::Repository::id), (std::vector<std::string>{"repository-2"}));
  // Drops the folder filter first; otherwise folder-2 would be sent together with registry-1.
  list.Clear();
  list.set_registry_id("registry-1");
  EXPECT_EQ(names(repositories.List(ctx_, list)->repositories(), &cr::Repository::id),
            (std::vector<std::string>{"repository-1"}));

  auto images = sdk_->ServiceClient<cr::ImageServiceClient>();
  cr::ListImagesRequest by_repository;
  by_repository.set_repository_name("registry-1/app");
  // Both images are found, the untagged one included, in the order in which they were seeded.
  EXPECT_EQ(names(images.List(ctx_, by_repository)->images(), &cr::Image::id),
            (std::vector<std::string>{"image-1", "image-2"}));
  cr::ListImagesRequest by_folder;
  // An image is matched to a folder through its repository's registry: image-3 is in
  // registry-2/web, and registry-2 is in folder-2.
  by_folder.set_folder_id("folder-2");
  EXPECT_EQ(names(images.List(ctx_, by_folder)->images(), &cr::Image::id), (std::vector<std::string>{"image-3"}));
  cr::ListImagesRequest paged;
  paged.set_registry_id("registry-1");
  auto it = images.ImageIterator(ctx_, paged);
  auto all = it.TakeAll();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 2u);

  cr::GetImageRequest get;
  get.set_image_id("image-1");
  auto image = images.Get(ctx_, get);
  ASSERT_TRUE(image.ok()) << Text(image.error());
  // The repeated field is copied into a vector so that content and order are compared at once.
  EXPECT_EQ(std::vector<std::string>(image->tags().begin(), image->tags().end()),
            (std::vector<std::string>{"v1", "latest"}));
  cr::DeleteImageRequest del;
  del.set_image_id("image-1");
  // Deletion comes after the listings, which still expect image-1.
  auto deleted = images.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(Unpacked<cr::DeleteImageMetadata>(deleted->metadata()).image_id(), "image-1");
  // The same request that succeeded above now fails, which shows the image is gone and not merely
  // that the operation was answered.
  EXPECT_FALSE(images.Get(ctx_, get).ok());
}

// A scan answers its result, which Get, GetLast and the lists then give.
TEST_F(ContainerRegistryClientsTest, Scanner) {
  cr::Vulnerability critical, low;
  critical.set_severity(cr::Vulnerability::CRITICAL);
  critical.mutable_package()->set_name("finding-1");
  low.set_severity(cr::Vulnerability::LOW);
  low.mutable_package()->set_name("finding-2");
  // Three findings, two of them critical, given before the first scan; the scan's statistics below
  // are 2 critical and 1 low.
  cr_->SeedVulnerabilities("image-1", {critical, low, critical});
  auto scanner = sdk_->ServiceClient<cr::ScannerServiceClient>();
  cr::ScanRequest scan;
  scan.set_image_id("image-1");
  auto first = scanner.Scan(ctx_, scan);
  ASSERT_TRUE(first.ok()) << Text(first.error());
  const auto result = Unpacked<cr::ScanResult>(first->response());
  EXPECT_EQ(result.status(), cr::ScanResult::READY);
  EXPECT_EQ(result.vulnerabilities().critical(), 2);
  EXPECT_EQ(result.vulnerabilities().low(), 1);
  EXPECT_EQ(Unpacked<cr::ScanMetadata>(first->metadata()).scan_result_id(), result.id());
  // A second scan of the same image adds a result and does not replace the first. GetLast must
  // then answer the newer one, while Get with the first id still finds the older.
  auto second = scanner.Scan(ctx_, scan);
  const auto last = Unpacked<cr::ScanResult>(second->response());

  cr::GetScanResultRequest get;
  get.set_scan_result_id(result.id());
  EXPECT_EQ(scanner.Get(ctx_, get)->id(), result.id());
  cr::GetLastScanResultRequest get_last;
  get_last.set_image_id("image-1");
  EXPECT_EQ(scanner.GetLast(ctx_, get_last)->id(), last.id());
  // image-3 exists but was never scanned, so there is no last result, and that is an error and not
  // an empty answer.
  get_last.set_image_id("image-3");
  EXPECT_FALSE(scanner.GetLast(ctx_, get_last).ok());

  cr::ListScanResultsRequest by_repository;
  // image-1 belongs to registry-1/app, which is repository-1, so both of its scans are listed.
  by_repository.set_repository_id("repository-1");
  auto results = scanner.List(ctx_, by_repository);
  ASSERT_TRUE(results.ok()) << Text(results.error());
  EXPECT_EQ(results->scan_results_size(), 2);
  cr::ListVulnerabilitiesRequest findings;
  findings.set_scan_result_id(result.id());
  // Three findings at two per page need two calls, the first giving 2 and the second 1. The call
  // count below proves that the iterator followed the pages.
  findings.set_page_size(2);
  auto it = scanner.ScannerVulnerabilitiesIterator(ctx_, findings);
  auto all = it.TakeAll();
  ASSERT_TRUE(all.ok()) << Text(all.error());
  ASSERT_EQ(all->size(), 3u);
  // The low finding was seeded between the two critical ones and is still second, so the order
  // holds across pages.
  EXPECT_EQ((*all)[1].package().name(), "finding-2");
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.containerregistry.v1.ScannerService/ListVulnerabilities").size(), 2u);

  scan.set_image_id("image-9");
  EXPECT_EQ(Text(scanner.Scan(ctx_, scan).error()), "rpc error: code = NotFound desc = Image image-9 not found");
}

// Lifecycle policies listed by registry, dry-run with the images their rules
// pick; and a registry's scan policy.
TEST_F(ContainerRegistryClientsTest, LifecycleAndScanPolicies) {
  auto policies = sdk_->ServiceClient<cr::LifecyclePolicyServiceClient>();
  cr::CreateLifecyclePolicyRequest create;
  create.set_repository_id("repository-1");
  create.set_name("cleanup");
  create.set_status(cr::LifecyclePolicy::ACTIVE);
  // The only condition of the rule is being untagged. Of the two images in repository-1 that
  // leaves image-2, since image-1 carries v1 and latest.
  create.add_rules()->set_untagged(true);
  auto created = policies.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << Text(created.error());
  const auto policy = Unpacked<cr::LifecyclePolicy>(created->response());

  cr::ListLifecyclePoliciesRequest by_registry;
  // The policy was made for a repository; listing by registry finds it because repository-1 lies
  // in registry-1.
  by_registry.set_registry_id("registry-1");
  auto listed = policies.List(ctx_, by_registry);
  ASSERT_TRUE(listed.ok()) << Text(listed.error());
  ASSERT_EQ(listed->lifecycle_policies_size(), 1);
  EXPECT_EQ(listed->lifecycle_policies(0).name(), "cleanup");
  by_registry.set_registry_id("registry-2");
  // A registry without policies gives an empty list and not an error.
  EXPECT_EQ(policies.List(ctx_, by_registry)->lifecycle_policies_size(), 0);
  cr::ListLifecyclePoliciesRequest by_repository;
  by_repository.set_repository_id("repository-1");
  auto it = policies.LifecyclePolicyIterator(ctx_, by_repository);
  EXPECT_EQ(it.TakeAll()->size(), 1u);
  // The request can still be read back after the iterator has run to its end.
  EXPECT_EQ(it.request().repository_id(), "repository-1");

  cr::DryRunLifecyclePolicyRequest dry_run;
  dry_run.set_lifecycle_policy_id(policy.id());
  auto ran = policies.DryRun(ctx_, dry_run);
  ASSERT_TRUE(ran.ok()) << Text(ran.error());
  const auto result = Unpacked<cr::DryRunLifecyclePolicyResult>(ran->response());
  // Only the count comes with the dry run's result; the images themselves are fetched separately
  // below, by the result's id.
  EXPECT_EQ(result.affected_images_count(), 1);
  const auto metadata = Unpacked<cr::DryRunLifecyclePolicyMetadata>(ran->metadata());
  // The result's id is given both in the metadata and in the response, and the two must agree.
  EXPECT_EQ(metadata.dry_run_lifecycle_policy_result_id(), result.dry_run_lifecycle_policy_result_id());
  EXPECT_EQ(metadata.lifecycle_policy_id(), policy.id());

  cr::GetDryRunLifecyclePolicyResultRequest get;
  get.set_dry_run_lifecycle_policy_result_id(result.dry_run_lifecycle_policy_result_id());
  // The dry run's result is stored: it can be read again by its id, and it points back to the
  // policy it was run for.
  EXPECT_EQ(policies.GetDryRunResult(ctx_, get)->lifecycle_policy_id(), policy.id());
  cr::ListDryRunLifecyclePolicyResultsRequest results;
  results.set_lifecycle_policy_id(policy.id());
  EXPECT_EQ(policies.ListDryRunResults(ctx_, results)->dry_run_lifecycle_policy_results_size(), 1);
  cr::ListDryRunLifecyclePolicyResultAffectedImagesRequest affected;
  affected.set_dry_run_lifecycle_policy_result_id(result.dry_run_lifecycle_policy_result_id());
  auto images = policies.ListDryRunResultAffectedImages(ctx_, affected);
  ASSERT_TRUE(images.ok()) << Text(images.error());
  ASSERT_EQ(images->affected_images_size(), 1);
  EXPECT_EQ(images->affected_images(0).id(), "image-2");  // the untagged one

  auto scan_policies = sdk_->ServiceClient<cr::ScanPolicyServiceClient>();
  cr::CreateScanPolicyRequest scan_policy;
  scan_policy.set_registry_id("registry-1");
  scan_policy.set_name("on-push");
  // The lone star is the one wildcard the prefix pattern accepts, and a push rule needs at least
  // one prefix.
  scan_policy.mutable_rules()->mutable_push_rule()->add_repository_prefixes("*");
  auto made = scan_policies.Create(ctx_, scan_policy);
  ASSERT_TRUE(made.ok()) << Text(made.error());
  cr::GetScanPolicyByRegistryRequest by_registry_id;
  by_registry_id.set_registry_id("registry-1");
  auto got = scan_policies.GetByRegistry(ctx_, by_registry_id);
  ASSERT_TRUE(got.ok()) << Text(got.error());
  EXPECT_EQ(got->name(), "on-push");
  // registry-2 is seeded but has no scan policy. The error names the field that was searched,
  // unlike the errors above for a missing registry or image.
  by_registry_id.set_registry_id("registry-2");
  EXPECT_EQ(Text(scan_policies.GetByRegistry(ctx_, by_registry_id).error()),
            "rpc error: code = NotFound desc = no ScanPolicy with registry_id \"registry-2\"");
}

}  // namespace
