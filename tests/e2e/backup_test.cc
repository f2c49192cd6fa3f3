// The backup group end to end: machines, backups and archives, policies with
// their settings and applications, with the requests each command sends.
#include <fstream>

#include <gtest/gtest.h>

#include "pkg/strutil/base64.h"
#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/backup_handlers.h"
#include "zarvok/cloud/backup/v1/backup.pb.h"
#include "zarvok/cloud/backup/v1/policy.pb.h"
#include "zarvok/cloud/backup/v1/resource.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace bk = zarvok::cloud::backup::v1;
using Settings = bk::PolicySettings;

// Runs backup commands against a TestCloud with the backup handlers installed and compares the
// exit code, the output and the requests sent. SetUp stores machines, tasks, backups and policies
// that differ in which parts of their settings are present, and the settings cases depend on what
// is missing. Backup builds a command line in folder-1, File writes a settings file to the test's
// directory, and RunCases works through a list against one cloud. What a case applies, updates or
// deletes stays so for the later cases of that list, so their order matters.
constexpr const char* kSkeleton =
    R"({"compression":"HIGH","retention":{"rules":[{"backupSet":["HOURLY"],"maxAge":{"type":"DAYS","count":"2"}},)"
    R"({"backupSet":["HOURLY"],"maxCount":"3"}]},"scheduling":{"backupSets":[{"sinceLastExecTime":{"delay":)"
    R"({"type":"DAYS","count":"10"}}},{"time":{"weekdays":["MONDAY","SUNDAY"],"repeatAt":[{"hour":"10",)"
    R"("minute":"15"}],"repeatEvery":{"type":"DAYS","count":"10"},"type":"DAILY"}}],"enabled":true,)"
    R"("maxParallelBackups":"1","randMaxDelay":{"type":"MINUTES","count":"15"},"scheme":"ALWAYS_INCREMENTAL",)"
    R"("weeklyBackupDay":"FRIDAY"}})"
    "\n";

// gtest makes a new fixture for each TEST_F, so each test starts from the same records. Ids and
// counts stored here are spelled out again in the expected tables and requests and have to change
// together with them.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::BackupHandlers::Install(*cloud_);
    for (const char* id : {"instance-1", "instance-2"}) {
      auto r = std::make_unique<bk::Resource>();
      r->set_compute_instance_id(id);
      // Built from the instance id yet different from it, so the expected row, instance-1 beside
      // resource-of-instance-1, would show up a swap of the two columns.
      r->set_resource_id(std::string("resource-of-") + id);
      r->mutable_last_backup_time()->set_seconds(1767225600);
      cloud_->Put("zarvok.cloud.backup.v1.ResourceService", std::move(r));
    }
    // Tasks 1 and 3 belong to instance-1 and task 2 to instance-2, so the task table for
    // instance-1 has to leave out the middle record.
    for (int i = 1; i <= 3; ++i) {
      auto t = std::make_unique<bk::Task>();
      t->set_id(i);
      t->set_compute_instance_id(i == 2 ? "instance-2" : "instance-1");
      // Only task 1 has progress, printed as current:1 total:3; task 3 must show it as unset. The
      // mutable accessor creates the message when called, so these calls have to stay under the
      // condition.
      if (i == 1) {
        t->mutable_progress()->set_current(1);
        t->mutable_progress()->set_total(3);
      }
      // Tasks are stored under the resource service, next to the machines, because that is the
      // service asked for ListTasks.
      cloud_->Put("zarvok.cloud.backup.v1.ResourceService", std::move(t));
    }
    auto b = std::make_unique<bk::Backup>();
    b->set_id("backup-1");
    b->set_compute_instance_id("instance-1");
    b->set_archive_id("archive-1");
    auto* boot = b->add_disks();
    boot->set_name("boot");
    // This is 10 * 1024 * 1024 * 1024 bytes, shown as 10.0 GB in the disks cell, so the units
    // there are powers of 1024.
    boot->set_size(10737418240);
    auto* data = b->add_disks();
    data->set_name("data");
    // Below 1024 the size is shown in plain bytes, as 512 B, with no decimal.
    data->set_size(512);
    cloud_->Put("zarvok.cloud.backup.v1.BackupService", std::move(b));
    // A second backup of the same machine gives --limit 1 something to cut off. The last case of
    // Backups deletes it.
    auto b2 = std::make_unique<bk::Backup>();
    b2->set_id("backup-2");
    b2->set_compute_instance_id("instance-1");
    cloud_->Put("zarvok.cloud.backup.v1.BackupService", std::move(b2));
    // This policy has a rule by count and one by age, a backup set by time and one by delay, so a
    // setter finds an element to change next to one it must leave alone.
    auto policy = std::make_unique<bk::Policy>();
    policy->set_id("policy-1");
    policy->set_folder_id("folder-1");
    policy->set_name("daily");
    Settings* s = policy->mutable_settings();
    s->set_compression(Settings::NORMAL);
    // The count of 5 has to come through --set-retention-max-days unchanged, since that setter
    // touches only rules by age.
    s->mutable_retention()->add_rules()->set_max_count(5);
    auto* age = s->mutable_retention()->add_rules()->mutable_max_age();
    // The setter has to replace the unit along with the number: --set-retention-max-days 7 turns
    // WEEKS 2 into DAYS 7.
    age->set_type(Settings::Interval::WEEKS);
    age->set_count(2);
    auto* time = s->mutable_scheduling()->add_backup_sets()->mutable_time();
    time->set_type(Settings::DAILY);
    // This set has no time, so --set-period weekly must pass over it and change only the set
    // before it from DAILY to WEEKLY.
    s->mutable_scheduling()->add_backup_sets()->mutable_since_last_exec_time()->mutable_delay()->set_count(1);
    cloud_->Put("zarvok.cloud.backup.v1.PolicyService", std::move(policy));
    // Having no retention differs from having one without a count rule: here
    // --set-retention-max-count creates the rule, while on policy-since it is refused. If hours
    // are given as well, the new retention still has no rule by age, so the command fails and
    // sends no update.
    auto plain = std::make_unique<bk::Policy>();
    plain->set_id("policy-plain");
    plain->set_folder_id("folder-1");
    plain->mutable_settings()->set_compression(Settings::NORMAL);
    cloud_->Put("zarvok.cloud.backup.v1.PolicyService", std::move(plain));
    // A count rule only, no scheduling.
    auto count = std::make_unique<bk::Policy>();
    count->set_id("policy-count");
    count->set_folder_id("folder-1");
    count->mutable_settings()->mutable_retention()->add_rules()->set_max_count(4);
    cloud_->Put("zarvok.cloud.backup.v1.PolicyService", std::move(count));
    // An age rule only, and scheduling with no backup set by time.
    auto since = std::make_unique<bk::Policy>();
    since->set_id("policy-since");
    since->set_folder_id("folder-1");
    Settings* ss = since->mutable_settings();
    // No unit is set, so the age goes back in the update as a count of 3 without a type.
    ss->mutable_retention()->add_rules()->mutable_max_age()->set_count(3);
    ss->mutable_scheduling()->add_backup_sets()->mutable_since_last_exec_time()->mutable_delay()->set_count(1);
    cloud_->Put("zarvok.cloud.backup.v1.PolicyService", std::move(since));
    // The settings accessor is not called here, since mutable_settings would create the message.
    // Without settings a setter is refused, while a settings file is accepted and becomes all the
    // settings the policy has.
    auto bare = std::make_unique<bk::Policy>();
    bare->set_id("policy-bare");
    bare->set_folder_id("folder-1");
    bare->set_name("bare");
    cloud_->Put("zarvok.cloud.backup.v1.PolicyService", std::move(bare));
    // Has to be set before a test calls File, which builds its paths on it.
    dir_ = MakeTempDir();
  }

  // Returns the path to hand to --settings-from-file. The stream is a temporary that closes at the
  // end of its statement, so the text is on disk before a command opens the file. A second call
  // with the same name replaces the content, as an output stream truncates by default.
  std::string File(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
};

// Backup({"vm", "list"}) gives backup vm list --folder-id folder-1. The group name is added here,
// so commands on the backups themselves repeat the word: backup backup list.
std::vector<std::string> Backup(std::vector<std::string> args) {
  std::vector<std::string> out = {"backup"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// Commands differ in how they take several ids: list-tasks with two sends a request for the first
// alone, while delete sends one for each, in the order given. An id given both as an argument and
// by --id is refused before any call.
TEST_F(BackupTest, Machines) {
  // The delete has to stay just before the last case, which needs a folder without machines and
  // expects no output, not even a header. Without --limit the page size sent is 1000.
  // list-applicable-policies goes to the policy service, with both the folder and the machine in
  // the request.
  RunCases(
      *cloud_,
      {
          {.name = "list prints a table, an unset time as an empty cell",
           .args = Backup({"vm", "list"}),
           .out_contains = "| instance-1  | resource-of-instance-1 | false  | false   | STATUS_UNSPECIFIED |",
           .calls = {{"ResourceService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "a negative limit",
           .args = Backup({"vm", "list", "--limit", "-1"}),
           .exit_code = 1,
           .err_contains = "limit has negative value",
           .calls = {}},
          {.name = "list-tasks reads the first argument only",
           .args = Backup({"vm", "list-tasks", "instance-1", "instance-2", "--format", "json"}),
           .out_contains = "\"compute_instance_id\": \"instance-1\"",
           .calls = {{"ResourceService/ListTasks", R"({"compute_instance_id":"instance-1","page_size":"1000"})"}}},
          {.name = "list-tasks shows the progress in its one-line form, an unset one as <nil>",
           .args = Backup({"vm", "list-tasks", "instance-1"}),
           .out = "+---------+-----------+-------------+------------------+-------------------+--------------------+---"
                  "---------+--------------+\n"
                  "| TASK ID | POLICY ID | INSTANCE ID |       TYPE       |     PROGRESS      |       STATUS       | "
                  "STARTED AT | COMPLETED AT |\n"
                  "+---------+-----------+-------------+------------------+-------------------+--------------------+---"
                  "---------+--------------+\n"
                  "|       1 |           | instance-1  | TYPE_UNSPECIFIED | current:1 total:3 | STATUS_UNSPECIFIED |   "
                  "         |              |\n"
                  "|       3 |           | instance-1  | TYPE_UNSPECIFIED | <nil>             | STATUS_UNSPECIFIED |   "
                  "         |              |\n"
                  "+---------+-----------+-------------+------------------+-------------------+--------------------+---"
                  "---------+--------------+\n\n",
           .calls = {{"ResourceService/ListTasks", R"({"compute_instance_id":"instance-1","page_size":"1000"})"}}},
          {.name = "list-tasks with an argument and --id",
           .args = Backup({"vm", "list-tasks", "instance-1", "--id", "instance-2"}),
           .exit_code = 1,
           .err_contains = "cannot be used together with --id",
           .calls = {}},
          {.name = "get without an id",
           .args = Backup({"vm", "get"}),
           .exit_code = 1,
           .err_contains = "resolving ids: either --id or positional arg are required",
           .calls = {}},
          {.name = "get of one prints the resource alone",
           .args = Backup({"vm", "get", "instance-1"}),
           .out_contains = "compute_instance_id: instance-1\n",
           .calls = {{"ResourceService/Get", R"({"compute_instance_id":"instance-1"})"}}},
          {.name = "get of an unknown one",
           .args = Backup({"vm", "get", "instance-9"}),
           .exit_code = 1,
           .err_contains = "getting resource: ",
           .check_calls = false},
          {.name = "an empty positional id is an id: the call is made with it",
           .args = Backup({"vm", "get", ""}),
           .exit_code = 1,
           .err_contains = "getting resource: ",
           .calls = {{"ResourceService/Get", "{}"}}},
          {.name = "list-applicable-policies asks the folder's policies for the machine",
           .args = Backup({"vm", "list-applicable-policies", "instance-1", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"PolicyService/List", R"({"folder_id":"folder-1","compute_instance_id":"instance-1"})"}}},
          {.name = "delete says so before each, quoted",
           .args = Backup({"vm", "delete", "instance-1", "instance-2"}),
           .out = "",
           .err_contains = "\"instance-1\" is deleting\n\"instance-2\" is deleting\n",
           .calls = {{"ResourceService/Delete", R"({"compute_instance_id":"instance-1"})"},
                     {"ResourceService/Delete", R"({"compute_instance_id":"instance-2"})"}}},
          {.name = "an empty list prints nothing", .args = Backup({"vm", "list"}), .out = "", .check_calls = false},

      });
}

// The filter decides what the List request holds: a machine's id goes alone, an archive's id goes
// with the folder, and without a filter the folder goes alone. The limit does not appear in it:
// with --limit 1 the request still holds just the folder.
TEST_F(BackupTest, Backups) {
  // Required flags are checked one by one before any call, so delete without flags complains of
  // --backup-id and asks for --instance-id only once that is given. The recovery goes to
  // instance-2 although backup-1 belongs to instance-1, so the request has to carry the
  // destination and not the backup's own machine.
  RunCases(*cloud_, {
      {.name = "the disks cell",
       .args = Backup({"backup", "list", "--instance-id", "instance-1"}),
       .out_contains = "| boot (10.0 GB), data (512 B) |",
       .calls = {{"BackupService/List", R"({"compute_instance_id":"instance-1"})"}}},
      {.name = "no filter lists the folder's",
       .args = Backup({"backup", "list", "--limit", "1"}),
       .out_contains = "id: backup-",
       .calls = {{"BackupService/List", R"({"folder_id":"folder-1"})"}}},
      {.name = "an archive with the profile's folder",
       .args = Backup({"backup", "list", "--archive-id", "archive-1"}),
       .out_contains = "backup-",
       .calls = {{"BackupService/List", R"({"archive":{"archive_id":"archive-1","folder_id":"folder-1"}})"}}},
      {.name = "both filters, one of them empty",
       .args = Backup({"backup", "list", "--instance-id", "", "--archive-id", "a"}),
       .exit_code = 1,
       .err_contains = "only one of --instance-id and --archive-id allowed at once",
       .calls = {}},
      {.name = "list-archives refuses a negative limit",
       .args = Backup({"backup", "list-archives", "--limit", "-1"}),
       .exit_code = 1,
       .err_contains = "limit has negative value",
       .calls = {}},
      {.name = "list-archives of a machine",
       .args = Backup({"backup", "list-archives", "--instance-id", "instance-1"}),
       .out = "",
       .calls = {{"BackupService/ListArchives", R"({"compute_instance_id":"instance-1"})"}}},
      {.name = "delete needs both ids",
       .args = Backup({"backup", "delete"}),
       .exit_code = 1,
       .err_contains = "--backup-id is not set",
       .calls = {}},
      {.name = "delete needs the machine",
       .args = Backup({"backup", "delete", "--backup-id", "backup-1"}),
       .exit_code = 1,
       .err_contains = "--instance-id is not set",
       .calls = {}},
      {.name = "recover needs the destination",
       .args = Backup({"backup", "recover", "--source-backup-id", "backup-1"}),
       .exit_code = 1,
       .err_contains = "--destination-instance-id is not set",
       .calls = {}},
      {.name = "recover starts a task and prints nothing",
       .args = Backup({"backup", "recover", "--source-backup-id", "backup-1", "--destination-instance-id", "instance-2"}),
       .out = "",
       .calls = {{"BackupService/StartRecovery", R"({"compute_instance_id":"instance-2","backup_id":"backup-1"})"}}},
      {.name = "delete with an empty id passes the rule",
       .args = Backup({"backup", "delete", "--backup-id", "backup-2", "--instance-id", "instance-1", "--async",
                       "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackupService/Delete", R"({"compute_instance_id":"instance-1","backup_id":"backup-2"})"}}},
  });
}

// An update reads the policy, changes its settings and sends them whole, so the expected Update
// also spells out parts that no flag touched. Errors in the flags or the file come before the Get;
// errors about what the policy lacks come after it, and then no Update is sent.
TEST_F(BackupTest, PolicySettings) {
  // MAX is a valid compression, so the refusal comes from colour: an unknown field fails the file
  // instead of being dropped.
  const std::string unknown = File("unknown.json", R"({"compression":"MAX","colour":"red"})");
  // The number is one below the least 64-bit value. The text before it is 13 characters through
  // the colon after retention, 9 through the colon after rules, 2 opening brackets and 11 for
  // maxCount with its colon, 35 in all, so the error points at column 36.
  const std::string below = File("below.json", R"({"retention":{"rules":[{"maxCount":-9223372036854775809}]}})");
  // The file has no scheduling, so the scheduling in the update of policy-1 can come only from the
  // stored policy. Its format must not appear in the request.
  const std::string merged = File("merged.json", R"({"compression":"MAX","format":"AUTO",)"
                                                 R"("retention":{"rules":[{"maxCount":"9"}]}})");
  // The scheduling once the setters below have changed it.
  const std::string current_scheduling =
      R"("scheduling":{"backup_sets":[{"time":{"type":"WEEKLY"}},{"since_last_exec_time":{"delay":{"count":"1"}}}],)"
      R"("scheme":"ALWAYS_FULL"})";
  const std::string line = kSkeleton;
  // The line feed that ends the printed skeleton is not among the encoded bytes, so the last
  // character is cut off first. JSON output puts the result in quotes and adds one line feed; YAML
  // output has no quotes and ends in two.
  const std::string skeleton64 = pkg::strutil::Base64(line.substr(0, line.size() - 1));
  // The setters leave policy-1 weekly and always full, and the file case after them expects that
  // scheduling. The file replaces the retention as a whole: the rules for 5 backups and 7 days
  // give way to the single count of 9. A retention setter beside a file is refused, but
  // --set-compression is not, and the file's MAX is what is sent. policy-bare has to be refused a
  // setter before the file gives it settings.
  RunCases(*cloud_, {
      {.name = "the skeleton line, no call",
       .args = Backup({"policy", "update", "--generate-settings-skeleton"}),
       .out = kSkeleton,
       .calls = {}},
      {.name = "json and yaml write the skeleton's bytes as one Base64 string",
       .args = Backup({"policy", "update", "--generate-settings-skeleton", "--format", "json"}),
       .out = "\"" + skeleton64 + "\"\n",
       .calls = {}},
      {.name = "the same in yaml",
       .args = Backup({"policy", "update", "--generate-settings-skeleton", "--format", "yaml"}),
       .out = skeleton64 + "\n\n",
       .calls = {}},
      {.name = "create prints the skeleton and creates nothing",
       .args = Backup({"policy", "create", "--name", "p", "--generate-settings-skeleton"}),
       .out = kSkeleton,
       .calls = {}},
      {.name = "a missing file fails first",
       .args = Backup({"policy", "update", "policy-1", "--generate-settings-skeleton", "--settings-from-file",
                       dir_ + "/missing.json"}),
       .exit_code = 1,
       .err_contains = "unable to read file '" + dir_ + "/missing.json'",
       .calls = {}},
      {.name = "a file with an unknown field",
       .args = Backup({"policy", "update", "policy-1", "--settings-from-file", unknown}),
       .exit_code = 1,
       .err_contains = "colour",
       .calls = {}},
      {.name = "a count below int64's least, refused at its place",
       .args = Backup({"policy", "update", "policy-1", "--settings-from-file", below}),
       .exit_code = 1,
       .err_contains = "ERROR: the value -9223372036854775809 at line 1, column 36 of --settings-from-file file '" + below +
                       "' is outside the range of a 64-bit integer, -9223372036854775808 to 9223372036854775807\n",
       .calls = {}},
      {.name = "a file and a setter",
       .args = Backup({"policy", "update", "policy-1", "--settings-from-file", merged, "--set-retention-max-count",
                       "3"}),
       .exit_code = 1,
       .err_contains = "either --settings-from-file or other parameters should be used",
       .calls = {}},
      {.name = "days and hours",
       .args = Backup({"policy", "update", "policy-1", "--set-retention-max-days", "1", "--set-retention-max-hours",
                       "2"}),
       .exit_code = 1,
       .err_contains = "either --set-retention-max-days or --set-retention-max-hours should be used",
       .calls = {}},
      {.name = "setters: the age rules in days, the period on time-based sets only",
       .args = Backup({"policy", "update", "--id", "policy-1", "--set-retention-max-days", "7", "--set-period",
                       "weekly", "--set-backup-type", "always-full"}),
       .out_contains = "name: daily",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-1"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-1","settings":{"compression":"NORMAL","retention":{"rules":)"
                  R"([{"max_count":"5"},{"max_age":{"type":"DAYS","count":"7"}}]},)" + current_scheduling + "}}"}}},
      {.name = "the file's retention and compression over the current settings; its format ignored",
       .args = Backup({"policy", "update", "policy-1", "--settings-from-file", merged, "--set-compression", "off"}),
       .out_contains = "name: daily",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-1"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-1","settings":{"compression":"MAX","retention":{"rules":)"
                  R"([{"max_count":"9"}]},)" + current_scheduling + "}}"}}},
      {.name = "a count on settings without retention makes one count rule, which hours then find no age rule in",
       .args = Backup({"policy", "update", "policy-plain", "--set-retention-max-count", "10",
                       "--set-retention-max-hours", "12"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "policy 'policy-plain' has no retention rule by age to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-plain"})"}}},
      {.name = "a count alone on settings without retention makes one count rule",
       .args = Backup({"policy", "update", "policy-plain", "--set-retention-max-count", "10"}),
       .out_contains = "id: policy-plain",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-plain"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-plain","settings":{"compression":"NORMAL","retention":{"rules":)"
                  R"([{"max_count":"10"}]}}})"}}},
      {.name = "hours on a retention of a count rule only: nothing to change, nothing sent",
       .args = Backup({"policy", "update", "policy-count", "--set-retention-max-hours", "7"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "policy 'policy-count' has no retention rule by age to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-count"})"}}},
      {.name = "the count rule of that policy is reached",
       .args = Backup({"policy", "update", "policy-count", "--set-retention-max-count", "9"}),
       .out_contains = "id: policy-count",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-count"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-count","settings":{"retention":{"rules":[{"max_count":"9"}]}}})"}}},
      {.name = "a period without scheduling",
       .args = Backup({"policy", "update", "policy-count", "--set-period", "daily"}),
       .exit_code = 1,
       .err_contains = "policy 'policy-count' has no scheduling to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-count"})"}}},
      {.name = "a backup type without scheduling",
       .args = Backup({"policy", "update", "policy-count", "--set-backup-type", "simple"}),
       .exit_code = 1,
       .err_contains = "policy 'policy-count' has no scheduling to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-count"})"}}},
      {.name = "a count on a retention of an age rule only",
       .args = Backup({"policy", "update", "policy-since", "--set-retention-max-count", "3"}),
       .exit_code = 1,
       .err_contains = "policy 'policy-since' has no retention rule by count to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-since"})"}}},
      {.name = "a period on scheduling with no backup set by time",
       .args = Backup({"policy", "update", "policy-since", "--set-period", "daily"}),
       .exit_code = 1,
       .err_contains =
           "policy 'policy-since' has no backup set scheduled by time to change; --settings-from-file sets it",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-since"})"}}},
      {.name = "a backup type on that scheduling is reached",
       .args = Backup({"policy", "update", "policy-since", "--set-backup-type", "simple", "--format", "json"}),
       .out_contains = "\"policy-since\"",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-since"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-since","settings":{"retention":{"rules":[{"max_age":{"count":"3"}}]},)"
                  R"("scheduling":{"backup_sets":[{"since_last_exec_time":{"delay":{"count":"1"}}}],)"
                  R"("scheme":"SIMPLE"}}})"}}},
      {.name = "a policy without settings: a setter is refused",
       .args = Backup({"policy", "update", "policy-bare", "--set-retention-max-hours", "7"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "policy 'policy-bare' has no settings to change; --settings-from-file sets them",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-bare"})"}}},
      {.name = "a policy without settings takes the file's",
       .args = Backup({"policy", "update", "policy-bare", "--settings-from-file", merged}),
       .out_contains = "name: bare",
       .calls = {{"PolicyService/Get", R"({"policy_id":"policy-bare"})"},
                 {"PolicyService/Update",
                  R"({"policy_id":"policy-bare","settings":{"compression":"MAX","retention":{"rules":)"
                  R"([{"max_count":"9"}]}}})"}}},
  });
}

// Apply makes one call for each machine in the list, so instance-1,instance-2 becomes two requests
// in that order. list-applications takes a policy or a machine as its filter and refuses both
// together before any call.
TEST_F(BackupTest, Policies) {
  // Create sends just this one setting, with no defaults filled in around it.
  const std::string settings = File("settings.json", R"({"compression":"HIGH"})");
  // The middle cases follow policy-1: applied to both machines, listed, then revoked from
  // instance-1 only, so the list for instance-2 must still find it. policy-bare has to be fetched
  // before the last case deletes it.
  RunCases(*cloud_, {
      {.name = "create needs a name",
       .args = Backup({"policy", "create"}),
       .exit_code = 1,
       .err_contains = "--name should be set",
       .calls = {}},
      {.name = "create with settings from a file",
       .args = Backup({"policy", "create", "--name", "weekly", "--settings-from-file", settings}),
       .out_contains = "name: weekly",
       .calls = {{"PolicyService/Create",
                  R"({"folder_id":"folder-1","name":"weekly","settings":{"compression":"HIGH"}})"}}},
      {.name = "apply to two machines, each awaited",
       .args = Backup({"policy", "apply", "policy-1", "--instance-ids", "instance-1,instance-2"}),
       .out = "",
       .calls = {{"PolicyService/Apply", R"({"policy_id":"policy-1","compute_instance_id":"instance-1"})"},
                 {"PolicyService/Apply", R"({"policy_id":"policy-1","compute_instance_id":"instance-2"})"}}},
      {.name = "apply without machines",
       .args = Backup({"policy", "apply", "policy-1"}),
       .exit_code = 1,
       .err_contains = "no instance ids provided",
       .calls = {}},
      {.name = "the applications of a policy",
       .args = Backup({"policy", "list-applications", "--policy-id", "policy-1"}),
       .out_contains = "| policy-1  | instance-2  | true    |",
       .calls = {{"PolicyService/ListApplications", R"({"policy_id":"policy-1"})"}}},
      {.name = "both filters",
       .args = Backup({"policy", "list-applications", "--policy-id", "p", "--instance-id", "i"}),
       .exit_code = 1,
       .err_contains = "both instance-id and policy-id can't be set",
       .calls = {}},
      {.name = "revoke one",
       .args = Backup({"policy", "revoke", "--id", "policy-1", "--instance-ids", "instance-1"}),
       .out = "",
       .calls = {{"PolicyService/Revoke", R"({"policy_id":"policy-1","compute_instance_id":"instance-1"})"}}},
      {.name = "the machine's policies after the revoke",
       .args = Backup({"vm", "list-policies", "instance-2"}),
       .out_contains = "policy_id: policy-1\n",
       .check_calls = false},
      {.name = "get two",
       .args = Backup({"policy", "get", "policy-1", "policy-bare"}),
       .out_contains = "| policy-bare |",
       .check_calls = false},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Backup({"policy", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"PolicyService/Get", "{}"}}},
      {.name = "delete",
       .args = Backup({"policy", "delete", "policy-bare"}),
       .out = "",
       .calls = {{"PolicyService/Delete", R"({"policy_id":"policy-bare"})"}}},
  });
  // The words are given directly because Backup would add --folder-id, which counts as one of the
  // three accepted filters, and this error needs all of them absent.
  auto r = RunCase(*cloud_, {.args = {"backup", "policy", "list-applications"}});
  // Neither check ends the test, so a wrong exit code does not hide a wrong message.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("one of --instance-id, --policy-id, --folder-id should be provided"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace oru::testing
