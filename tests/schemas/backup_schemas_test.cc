// The backup schemas: every file, message, enumeration and service found by
// name on first use, with each file's counts; numbers, gaps and enumeration
// values where a slip is likely; the methods' options; and the rules of the
// policy settings, the oneofs and the file tree where they are particular:
// required enumerations, per-element ranges before uniqueness, oneof
// options at their own paths.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FromJson;
using oru::testing::Violated;

// Ends in a dot, so a name can be appended directly: kPackage + "Archive" is a full name. The
// family table needs the package without the dot and spells it out separately.
constexpr char kPackage[] = "zarvok.cloud.backup.v1.";
const std::string kDir = "zarvok/cloud/backup/v1/";

// Gives the imports of a service file that builds on one file of this package. That file stands
// fourth because the list is in alphabetical order of paths and "backup/" falls between "api/" and
// "operation/". The provider service has no such file to import, so its row writes out the other
// five.
std::vector<std::string> ServiceImports(const std::string& own) {
  return {"google/api/annotations.proto", "oru/options.proto", "zarvok/cloud/api/operation.proto",
          kDir + own,                     "zarvok/cloud/operation/operation.proto",
          "zarvok/cloud/validation.proto"};
}

// Holds the expected files with their imports and names, plus the totals for the whole package.
// The name sweep compares the schemas with it, and the numbers test walks its enumerations to add
// up their values. Both this function and its helpers are in the unnamed namespace, so they do not
// clash with the same names in other test files.
oru::testing::SchemaFamily Family() {
  const std::string api = "zarvok.cloud.backup.v1";
  const std::string d = kDir;
  // The totals are set here and the files afterwards, because the rows use the prefix defined
  // below. The totals must agree with the rows: 8 + 18 + 16 + 17 + 4 + 3 + 13 = 79 messages.
  oru::testing::SchemaFamily family{
      .go_package = "backup", .messages = 79, .enums = 19, .services = 4, .unary_methods = 24, .streaming_methods = 0};
  // Prefix for what is nested in PolicySettings. Names keep all their parents, so the deepest ones
  // become "PolicySettings.Scheduling.BackupSet.Time".
  const std::string s = "PolicySettings.";
  family.files = {
      {d + "backup.proto", api,
       {"google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto", "oru/options.proto", d + "policy.proto",
        "zarvok/cloud/validation.proto"},
       {"Archive", "Volume", "Disk", "Backup", "BackupFile", "Archive.ArchiveAttributes", "Backup.BackupAttributes",
        "BackupFile.Actions"},
       {"Archive.EncryptionAlgorithm", "Archive.Action", "Backup.Type", "BackupFile.Type"},
       {}},
      {d + "backup_service.proto", api, ServiceImports("backup.proto"),
       {"ListArchivesRequest", "ListArchivesResponse", "ListBackupsRequest", "ListBackupsResponse", "ListFilesRequest",
        "ListFilesResponse", "GetBackupRequest", "StartRecoveryRequest", "StartRecoveryMetadata", "TargetPathOriginal",
        "TargetPathCustom", "FilesRecoveryOptions", "StartFilesRecoveryRequest", "StartFilesRecoveryMetadata",
        "DeleteBackupRequest", "DeleteBackupMetadata", "ListBackupsRequest.ArchiveParameters",
        "ListBackupsRequest.InstancePolicy"},
       {"FilesRecoveryOptions.Overwrite"},
       {"BackupService"}},
      {d + "policy.proto", api, {"google/protobuf/timestamp.proto", "oru/options.proto", "zarvok/cloud/validation.proto"},
       {"Policy", "PolicySettings", "PolicyApplication", s + "Interval", s + "RetriesConfiguration", s + "Splitting",
        s + "VolumeShadowCopyServiceSettings", s + "ArchiveProperties", s + "PerformanceWindow", s + "TimeOfDay",
        s + "Retention", s + "Scheduling", s + "Retention.RetentionRule", s + "Scheduling.BackupSet",
        s + "Scheduling.BackupSet.Time", s + "Scheduling.BackupSet.SinceLastExecTime"},
       {"Format", s + "Compression", s + "RepeatePeriod", s + "Day", s + "ChangedBlockTracking", s + "Interval.Type",
        s + "VolumeShadowCopyServiceSettings.VSSProvider", s + "Scheduling.Scheme", s + "Scheduling.BackupSet.Type",
        "PolicyApplication.Status"},
       {}},
      {d + "policy_service.proto", api, ServiceImports("policy.proto"),
       {"ListPoliciesRequest", "ListPoliciesResponse", "CreatePolicyRequest", "CreatePolicyMetadata",
        "GetPolicyRequest", "UpdatePolicyRequest", "UpdatePolicyMetadata", "DeletePolicyRequest",
        "DeletePolicyMetadata", "ApplyPolicyRequest", "ApplyPolicyMetadata", "ListApplicationsRequest",
        "ListApplicationsResponse", "ExecuteRequest", "ExecuteMetadata", "RevokeRequest", "RevokeMetadata"},
       {},
       {"PolicyService"}},
      {d + "provider_service.proto", api,
       {"google/api/annotations.proto", "oru/options.proto", "zarvok/cloud/api/operation.proto",
        "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto"},
       {"ActivateProviderRequest", "ActivateProviderMetadata", "ListActivatedProvidersRequest",
        "ListActivatedProvidersResponse"},
       {},
       {"ProviderService"}},
      {d + "resource.proto", api, {"google/protobuf/timestamp.proto", "oru/options.proto"},
       {"Resource", "Progress", "Task"}, {"Resource.Status", "Task.Type", "Task.Status"}, {}},
      {d + "resource_service.proto", api, ServiceImports("resource.proto"),
       {"ListResourcesRequest", "ListResourcesResponse", "GetResourceRequest", "GetResourceResponse",
        "DeleteResourceRequest", "DeleteResourceMetadata", "ListTasksRequest", "ListTasksResponse",
        "ListDirectoryRequest", "ListDirectoryResponse", "CreateDirectoryRequest", "CreateDirectoryMetadata",
        "ListDirectoryResponse.FilesystemItem"},
       {"ListDirectoryResponse.FilesystemItem.Type"},
       {"ResourceService"}},
  };
  return family;
}

TEST(BackupSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // Makes the child process start from a new execution of the binary, so that its lookups really
  // are the first ones, whatever this process has loaded before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 79 messages, 19 enumerations and 4 services make the 102 names. The 24 methods are not counted
  // in the text.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 7, names: 102, wrong: 0");
}

// Takes the name without the package, nested ones as "PolicySettings.Retention". A missing name is
// recorded as a failure with its text, and null is returned.
const pb::Descriptor* Message(const std::string& name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(kPackage + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Each file's enumerations and messages, nested ones included, and services.
TEST(BackupSchemas, FileCounts) {
  // The columns are enumerations, messages and services. They add up to 19, 79 and 4, the totals
  // of the family table, but here a message that moved from one file to another would show as
  // well.
  std::vector<oru::testing::FileCounts> rows = {{"backup", 4, 8, 0},          {"backup_service", 1, 18, 1},
                                                {"policy", 10, 16, 0},        {"policy_service", 0, 17, 1},
                                                {"provider_service", 0, 4, 1}, {"resource", 3, 3, 0},
                                                {"resource_service", 1, 13, 1}};
  // Edits the rows in place, which is why the loop variable is a reference that is not const. The
  // result is a path without the ".proto" ending, such as "zarvok/cloud/backup/v1/policy".
  for (auto& row : rows) row.file = kDir + row.file;
  // The check returns its complaints as texts. Comparing with an empty list, and not just testing
  // for emptiness, makes GoogleTest print them when it fails.
  EXPECT_EQ(oru::testing::CheckFileCounts(rows), std::vector<std::string>{});
}

TEST(BackupSchemas, NumbersGapsAndValues) {
  using oru::testing::FieldNumbers;
  // Archive skips 17 to 19, 21, 28 and 29, and Backup below skips 12, 13 and 16 to 20. The lists
  // are compared in order, so they catch a wrong number as well as a moved field.
  EXPECT_EQ(FieldNumbers(Message("Archive")), (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                                14, 15, 16, 20, 22, 23, 24, 25, 26, 27, 30, 31}));
  EXPECT_EQ(FieldNumbers(Message("Backup")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 21, 22, 23}));
  // Number 5 is declared after 7, so sorting this list would make the check fail.
  EXPECT_EQ(FieldNumbers(Message("ListBackupsRequest")), (std::vector<int>{1, 2, 3, 4, 6, 7, 5, 8}));
  EXPECT_EQ(FieldNumbers(Message("FilesRecoveryOptions")), (std::vector<int>{1, 2, 100, 101}));
  // The jump from 12 to 15 leaves out 13 and 14, and those two are checked as reserved just below.
  EXPECT_EQ(FieldNumbers(Message("PolicySettings")),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18}));
  // The reserved numbers the schema names.
  for (const auto& [message, number] : std::vector<std::pair<std::string, int>>{
           {"PolicySettings", 13}, {"PolicySettings", 14}, {"PolicySettings.Retention", 2},
           {"ActivateProviderRequest", 2}, {"ListActivatedProvidersResponse", 2}}) {
    // A reserved number is refused by protoc if a field tries to use it again. That keeps old data
    // from being read as a new field of another meaning.
    EXPECT_TRUE(Message(message)->IsReservedNumber(number)) << message << " " << number;
  }
  // Every value of the nineteen enumerations, and a few by name.
  int values = 0;
  // The family returned here is a temporary, and the loop reads a data member of it directly, so
  // its lifetime is extended to the end of the loop. An accessor function in between would not
  // extend it before C++23.
  for (const auto& file : Family().files) {
    for (const auto& e : file.enums) values += reg::FindEnumTypeByName(kPackage + e)->value_count();
  }
  // A sum over all nineteen enumerations notices a value that was added or dropped, but not which
  // one it was. The checks by name that follow pin a few numbers exactly.
  EXPECT_EQ(values, 91);
  // Returns the number of a named value. Both the enumeration and the value must exist, since each
  // result is used at once.
  auto value = [](const std::string& e, const std::string& name) {
    return reg::FindEnumTypeByName(kPackage + e)->FindValueByName(name)->number();
  };
  // Looks the value up by number to pin its exact spelling. Protobuf's JSON form writes
  // enumeration values by name, so BACKUPING, like REPEATE_PERIOD_UNSPECIFIED below, is part of
  // the interface, and a corrected spelling would change it.
  EXPECT_EQ(reg::FindEnumTypeByName(std::string(kPackage) + "Resource.Status")->FindValueByNumber(2)->name(),
            "BACKUPING");
  EXPECT_EQ(value("Task.Type", "RETENTION"), 2);
  EXPECT_EQ(value("PolicySettings.RepeatePeriod", "REPEATE_PERIOD_UNSPECIFIED"), 0);
  EXPECT_EQ(value("Archive.Action", "DELETE_BY_AGENT"), 2);
  EXPECT_EQ(value("Backup.Type", "INCREMENTAL"), 2);
}

TEST(BackupSchemas, MethodOptions) {
  using oru::testing::CheckMethodOptions;
  const std::string p = kPackage;
  const char* empty = "google.protobuf.Empty";
  // StartFilesRecovery has an empty HTTP text but still names its metadata and response. Delete
  // takes the instance id as well as the backup id in its path, while Get needs the backup id
  // alone. A final " *" marks a method that sends the request as its body.
  CheckMethodOptions(
      p + "BackupService",
      {{"List", "GET /backup/v1/backups", "", "", false},
       {"ListArchives", "GET /backup/v1/backups/{compute_instance_id}/archives", "", "", false},
       {"ListFiles", "GET /backup/v1/backups/{backup_id}/files", "", "", false},
       {"Get", "GET /backup/v1/backups/{backup_id}", "", "", false},
       {"StartRecovery", "POST /backup/v1/backups/{backup_id}:startRecovery *", "StartRecoveryMetadata", empty, false},
       {"StartFilesRecovery", "", "StartFilesRecoveryMetadata", empty, false},
       {"Delete", "DELETE /backup/v1/backups/{compute_instance_id}/{backup_id}", "DeleteBackupMetadata", empty,
        false}});
  // Create and Update answer with the Policy; the other methods that change something answer with
  // an empty message. Apply, Execute and Revoke are actions on one policy, hence the colon after
  // its id.
  CheckMethodOptions(
      p + "PolicyService",
      {{"List", "GET /backup/v1/policies", "", "", false},
       {"Create", "POST /backup/v1/policies *", "CreatePolicyMetadata", "Policy", false},
       {"Get", "GET /backup/v1/policies/{policy_id}", "", "", false},
       {"Update", "PATCH /backup/v1/policies/{policy_id} *", "UpdatePolicyMetadata", "Policy", false},
       {"Delete", "DELETE /backup/v1/policies/{policy_id}", "DeletePolicyMetadata", empty, false},
       {"Apply", "POST /backup/v1/policies/{policy_id}:apply *", "ApplyPolicyMetadata", empty, false},
       {"ListApplications", "GET /backup/v1/policies/{policy_id}/applications", "", "", false},
       {"Execute", "POST /backup/v1/policies/{policy_id}:execute *", "ExecuteMetadata", empty, false},
       {"Revoke", "POST /backup/v1/policies/{policy_id}:revoke *", "RevokeMetadata", empty, false}});
  // The path variable is the provider's name, not an id, so Activate takes from the path the same
  // field that the rules test below fills with 200 characters.
  CheckMethodOptions(
      p + "ProviderService",
      {{"Activate", "POST /backup/v1/providers/{name}:activate *", "ActivateProviderMetadata", empty, false},
       {"ListActivated", "GET /backup/v1/providers", "", "", false}});
  // A resource is addressed by its compute instance id in the path. Both directory methods have no
  // HTTP text, although CreateDirectory still has an operation's metadata and response.
  CheckMethodOptions(
      p + "ResourceService",
      {{"List", "GET /backup/v1/resources", "", "", false},
       {"Get", "GET /backup/v1/resources/{compute_instance_id}", "", "", false},
       {"Delete", "DELETE /backup/v1/resources/{compute_instance_id}", "DeleteResourceMetadata", empty, false},
       {"ListTasks", "GET /backup/v1/resources/{compute_instance_id}/tasks", "", "", false},
       {"ListDirectory", "", "", "", false},
       {"CreateDirectory", "", "CreateDirectoryMetadata", empty, false}});
}

// Settings that break no rule, to change one thing at a time.
const std::string kInterval = R"({"type":"SECONDS","count":"1"})";
// The interval above is spliced in four times, so it has to be defined first: variables of one
// file at namespace scope are initialised in the order of their definitions. Empty objects such as
// "splitting":{} are there on purpose, because a message field that is present satisfies the
// required rule even with nothing inside. Counts are quoted, the form in which protobuf's JSON
// writes 64-bit integers.
const std::string kSettings = R"({"compression":"NORMAL","format":"AUTO",
    "reattempts":{"interval":)" + kInterval + R"(,"maxAttempts":"1"},"splitting":{},
    "vmSnapshotReattempts":{"interval":)" + kInterval + R"(,"maxAttempts":"1"},"vss":{"provider":"NATIVE"},
    "performanceWindow":{},"retention":{},"cbt":"USE_IF_ENABLED",
    "scheduling":{"backupSets":[{"sinceLastExecTime":{"delay":)" + kInterval + R"(}}],"randMaxDelay":)" +
                                 kInterval + R"(,"scheme":"SIMPLE","weeklyBackupDay":"MONDAY"}})";

// Swaps the first occurrence of a piece of text. The search text must therefore be unique or long
// enough to pick the right spot: the interval occurs four times in the settings, so the case that
// replaces the delay searches for the whole object around it.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // When nothing was found the text goes back unchanged, because replace() at npos would throw.
  // The failure recorded above shows that the case then ran on settings it did not mean to use.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each case turns a piece of JSON into a message and compares the violations with an exact list.
// JSON keys are in camel case, while the reported paths use the schema's names: "backupSets" comes
// back as "backup_sets[0]".
TEST(BackupSchemas, Rules) {
  struct Case {
    std::string what, message, json;
    // The violations in the order they are reported, and nothing else may appear. In the weekdays
    // case [1,1,9] the bad element at index 2 comes first, then the repeated 1, then the missing
    // type. A list with several repeats still gives one uniqueness violation, as the months 1, 2,
    // 1, 1 show.
    std::vector<std::string> want;
    // Field mask for the check, empty unless a case sets it. The cases show how it acts on a
    // oneof: with "folder_id" in the mask, a message that sets policyId has no option selected,
    // whereas the mask "other" names no option and the oneof is not checked. Under the mask
    // "files.id" a missing name in files[1] is still reported.
    std::vector<std::string> mask = {};
  };
  // Reported when an enumeration is 0 or a message field is absent. The text starts with the
  // colon, so a path plus this suffix is the complete violation.
  const std::string required = ": Field is required";
  // Reported for a number outside the declared values, which is a different fault from a missing
  // one. Compression 4 passes and 5 does not, and -1 for the format is refused too. A weekday of 0
  // passes this range check, though two of them still break uniqueness.
  const std::string invalid = ": Invalid enum value";
  // The path is that of the oneof itself, such as "id" or "rules[1].condition", since no field was
  // chosen. An option counts as selected once it is present, even if it is empty or zero:
  // {"policyId":""} and {"maxCount":"0"} both pass.
  const std::string one_of = ": One of the options must be selected";
  // Lengths are tested one past the limit: 51 characters fail where 50 is the maximum. The limits
  // belong to single messages, so a compute instance id of 51 is refused when a recovery starts,
  // while one of 60 passes when a directory is listed. Cases with an empty list record that a rule
  // is absent, and adding such a rule to a schema makes them fail.
  const std::vector<Case> cases = {
      {"valid settings", "PolicySettings", kSettings, {}},
      {"empty settings: ten required fields in order", "PolicySettings", "{}",
       {"compression" + required, "format" + required, "reattempts" + required, "splitting" + required,
        "vm_snapshot_reattempts" + required, "vss" + required, "performance_window" + required,
        "retention" + required, "scheduling" + required, "cbt" + required}},
      {"numbers beyond the enumerations are invalid, not missing", "PolicySettings",
       Replace(Replace(Replace(kSettings, R"("NORMAL")", "5"), R"("AUTO")", "-1"), R"("USE_IF_ENABLED")", "4"),
       {"compression" + invalid, "format" + invalid, "cbt" + invalid}},
      {"the highest compression passes", "PolicySettings", Replace(kSettings, R"("NORMAL")", "4"), {}},
      {"an interval: missing type, zero count", "PolicySettings.Interval", "{}",
       {"type" + required, "count: Value must be greater than 0"}},
      {"an interval: undeclared type, negative count", "PolicySettings.Interval", R"({"type":7,"count":"-3"})",
       {"type" + invalid, "count: Value must be greater than 0"}},
      {"no backup sets", "PolicySettings.Scheduling",
       R"({"randMaxDelay":)" + kInterval + R"(,"scheme":"SIMPLE","weeklyBackupDay":"SUNDAY"})",
       {"backup_sets: Number of elements must be greater than 0"}},
      {"backup sets: no setting, and a delay missing", "PolicySettings.Scheduling",
       R"({"backupSets":[{"type":"TYPE_FULL"},{"sinceLastExecTime":{}}],"randMaxDelay":)" + kInterval +
           R"(,"scheme":"CDP","weeklyBackupDay":"SUNDAY"})",
       {"backup_sets[0].setting" + one_of, "backup_sets[1].since_last_exec_time.delay" + required}},
      {"weekdays: the element's range before the uniqueness", "PolicySettings.Scheduling.BackupSet.Time",
       R"({"weekdays":[1,1,9]})", {"weekdays[2]" + invalid, "weekdays: Elements must be unique", "type" + required}},
      {"an unset weekday passes its range", "PolicySettings.Scheduling.BackupSet.Time",
       R"({"weekdays":[0,0],"type":"DAILY"})", {"weekdays: Elements must be unique"}},
      {"days and months: no range, one uniqueness violation", "PolicySettings.Scheduling.BackupSet.Time",
       R"({"monthdays":["31","0","-5","100"],"months":["1","2","1","1"],"type":"MONTHLY",
           "repeatAt":[{"hour":"25","minute":"-1"}]})",
       {"months: Elements must be unique"}},
      {"retention rules: each condition at its own path", "PolicySettings.Retention",
       R"({"rules":[{"maxCount":"0"},{},{"maxAge":{"type":"HOURS"}},{"backupSet":[9],"maxCount":"2"}]})",
       {"rules[1].condition" + one_of, "rules[2].max_age.count: Value must be greater than 0"}},
      {"a create request: the paths below the settings", "CreatePolicyRequest",
       R"({"name":")" + std::string(51, 'n') + R"(","settings":)" +
           Replace(kSettings, R"({"sinceLastExecTime":{"delay":)" + kInterval + "}}",
                   R"({"time":{"weekdays":["MONDAY","FRIDAY",8],"type":"WEEKLY"}})") +
           "}",
       {"folder_id" + required, "name: Length must be less than or equal to 50",
        "settings.scheduling.backup_sets[0].time.weekdays[2]" + invalid}},
      {"a create request without settings", "CreatePolicyRequest", R"({"folderId":"f1","name":"p"})",
       {"settings" + required}},
      {"listed policies at their index", "ListPoliciesResponse", R"({"policies":[{"id":"p1","name":"a"},{"id":"p2"}]})",
       {"policies[1].name" + required}},
      {"applications: no option", "ListApplicationsRequest", "{}", {"id" + one_of}},
      {"applications: an empty option is an option", "ListApplicationsRequest", R"({"policyId":""})", {}},
      {"applications: the option masked out", "ListApplicationsRequest", R"({"policyId":"p1"})", {"id" + one_of},
       {"folder_id"}},
      {"applications: a mask naming no option", "ListApplicationsRequest", "{}", {}, {"other"}},
      {"backups: no option, and neither order nor filter checked", "ListBackupsRequest",
       R"({"orderBy":"x","filter":"y"})", {"id" + one_of}},
      {"backups: the archive's own rules below it", "ListBackupsRequest", R"({"archive":{}})",
       {"archive.archive_id" + required, "archive.folder_id" + required}},
      {"backups: an instance and policy pair has no rules", "ListBackupsRequest", R"({"instancePolicy":{}})", {}},
      {"backups: a mask naming another option", "ListBackupsRequest", R"({"computeInstanceId":"i1"})",
       {"id" + one_of}, {"folder_id"}},
      {"archives: an empty option", "ListArchivesRequest", R"({"folderId":""})", {}},
      {"files recovery: everything missing", "StartFilesRecoveryRequest", "{}",
       {"compute_instance_id" + required, "backup_id" + required, "opts" + required,
        "source_ids: Number of elements must be greater than 0"}},
      {"files recovery: options without a target", "StartFilesRecoveryRequest",
       R"({"computeInstanceId":"i1","backupId":"b1","opts":{"overwrite":"OVERWRITE_ALL"},"sourceIds":[""]})",
       {"opts.type" + one_of}},
      {"a file-tree entry with nothing set", "BackupFile", "{}",
       {"id" + required, "type" + required, "full_path" + required, "name" + required, "actions" + required,
        "modified_at" + required}},
      {"a file-tree entry of an undeclared type", "BackupFile",
       R"({"id":"f","type":3,"fullPath":"/a","name":"a","actions":{},"modifiedAt":"2024-01-01T00:00:00Z"})",
       {"type" + invalid}},
      {"a listed entry at its index, under a mask naming one field", "ListFilesResponse",
       R"({"files":[{"id":"f","type":"TYPE_DIR","fullPath":"/","name":"r","actions":{},
           "modifiedAt":"2024-01-01T00:00:00Z"},{"id":"g","type":"TYPE_FILE","fullPath":"/g","actions":{},
           "modifiedAt":"2024-01-01T00:00:00Z"}]})",
       {"files[1].name" + required}, {"files.id"}},
      {"recovery: a compute instance id of 51 characters", "StartRecoveryRequest",
       R"({"computeInstanceId":")" + std::string(51, 'i') + R"(","backupId":"b1"})",
       {"compute_instance_id: Length must be less than or equal to 50"}},
      {"a protected instance goes by both its ids", "DeleteResourceRequest", "{}",
       {"compute_instance_id" + required, "resource_id" + required}},
      {"listing a directory: a long instance id and no path pass", "ListDirectoryRequest",
       R"({"folderId":"f1","computeInstanceId":")" + std::string(60, 'i') + R"("})", {}},
      {"creating a directory needs its path", "CreateDirectoryRequest", R"({"folderId":"f1","computeInstanceId":"i1"})",
       {"path" + required}},
      {"a provider: both fields, no bound on the name", "ActivateProviderRequest",
       R"({"name":")" + std::string(200, 'n') + R"("})", {"folder_id" + required}},
  };
  for (const auto& c : cases) {
    auto m = FromJson(kPackage + c.message, c.json);
    // Ends the whole test at the first JSON that gives no message, since the next line uses it.
    // Later cases are then not run, and the printed description says which one stopped it.
    ASSERT_NE(m, nullptr) << c.what;
    // A violation in the wrong place in the list fails just like a missing or extra one.
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

}  // namespace
