// The zvdb group end to end against the test cloud: databases of the four
// types, their storage, scaling and backup specifications, backups, access
// bindings and the catalogues.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"
#include "zarvok/cloud/zvdb/v1/backup.pb.h"
#include "zarvok/cloud/zvdb/v1/database.pb.h"
#include "zarvok/cloud/zvdb/v1/resource_preset.pb.h"
#include "zarvok/cloud/zvdb/v1/storage_type.pb.h"

namespace oru::testing {
namespace {

namespace zv = ::zarvok::cloud::zvdb::v1;
using tests::testcloud::TestCloud;

// The prefix must stay a bare string literal without parentheses, because its uses rely on the
// compiler joining adjacent literals: ZV "BackupService" becomes
// "zarvok.cloud.zvdb.v1.BackupService". The trailing dot is part of it, so a service name follows
// directly.
#define ZV "zarvok.cloud.zvdb.v1."

// Builds the argument list of one run: the group name first, then the arguments of the case in
// their own order, then the folder. Cmd({"backup", "list"}) gives zvdb backup list --folder-id
// folder-1. The Help cases go without it and spell out "zvdb" themselves.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"zvdb"};
  out.insert(out.end(), args.begin(), args.end());
  // The folder is the one SetUp gives to the databases, the network, the subnet and the backups; a
  // different value here would no longer match them. It goes on commands that have no use for it
  // too: the storage type list is run with it, and the expected request still carries only a page
  // size.
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// GoogleTest builds a new fixture object for each TEST_F, so a test starts from the objects SetUp
// stores and sees nothing that another test deleted or moved. Within one test, the cases share the
// same cloud_.
class ZvdbTest : public ::testing::Test {
 protected:
  // The ids, names and times stored here are repeated literally in the expected tables and
  // requests below, so a change to one of them has to be carried into those strings as well.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Stores one running database in folder-1. The part that differs between the four types comes
    // in as a callable that fills the message just before it is handed over; the auto parameter
    // makes this a generic lambda, so each call may pass a lambda of its own type.
    auto db = [this](const std::string& id, const std::string& name, auto set_type) {
      auto d = std::make_unique<zv::Database>();
      d->set_id(id);
      d->set_folder_id("folder-1");
      d->set_name(name);
      // The host is derived from the name, so "regional" gives regional.db.example:2135. At 24
      // characters that is the longest endpoint in the table expected from the two-database get,
      // and it sets the width of that column; a longer name or suffix changes the borders too.
      d->set_endpoint(name + ".db.example:2135");
      d->set_status(zv::Database::RUNNING);
      // This is 2023-11-14 22:13:20 in UTC, the text the tables expect under CREATED AT. The
      // backups use the same number.
      d->mutable_created_at()->set_seconds(1700000000);
      set_type(*d);
      cloud_->Put(ZV "DatabaseService", std::move(d));
    };
    // The cases address this database both as db-1 and as "zonal", so lookups by id and by name
    // are both exercised. The two backups below belong to it as well.
    db("db-1", "zonal", [](zv::Database& d) { d.mutable_zonal_database()->set_zone_id("zone-a"); });
    db("db-2", "regional", [](zv::Database& d) { d.mutable_regional_database()->set_region_id("region-1"); });
    // Calling the mutable accessor is enough: it creates the empty message and marks it present,
    // which is what records the type when there are no settings to fill in.
    db("db-3", "dedicated", [](zv::Database& d) { d.mutable_dedicated_database(); });
    // The limit of 1 is far from the 21474836480 that the update case expects to send for this
    // database, so the stored value cannot be mistaken for the one given on the command line.
    db("db-4", "serverless", [](zv::Database& d) { d.mutable_serverless_database()->set_storage_size_limit(1); });
    // The create case without a type names this network by "db-net" and expects no calls. Since
    // the network does exist, the failure there comes from the type rule and not from a lookup
    // that found nothing.
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
    // The id has nothing in common with the name "db-subnet", so subnet-9 in a Create request
    // shows that the name was resolved through the subnet service and not passed on as typed.
    subnet->set_id("subnet-9");
    subnet->set_folder_id("folder-1");
    subnet->set_name("db-subnet");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    // Both backups are alike except for the id, which is what the two-row table and the order of
    // the two Get calls are checked by. A fresh message is made in each pass because Put takes
    // ownership of the previous one.
    for (const char* id : {"backup-1", "backup-2"}) {
      auto b = std::make_unique<zv::Backup>();
      b->set_id(id);
      b->set_folder_id("folder-1");
      b->set_database_id("db-1");
      b->set_status(zv::Backup::READY);
      b->mutable_created_at()->set_seconds(1700000000);
      cloud_->Put(ZV "BackupService", std::move(b));
    }
    // The only storage type in the cloud, so the list case can compare its whole output with a
    // table of one row. A second one would add a row to that table.
    auto type = std::make_unique<zv::StorageType>();
    type->set_id("ssd");
    type->set_device_type("SSD");
    type->set_redundancy_type("mirror-3-dc");
    cloud_->Put(ZV "StorageTypeService", std::move(type));
    // Read back by the resource preset case, which expects cores: "2" and memory: "8". The numbers
    // are quoted there, as in the protobuf JSON form, which writes 64-bit integers as strings.
    auto preset = std::make_unique<zv::ResourcePreset>();
    preset->set_id("medium");
    preset->set_cores(2);
    preset->set_memory(8);
    cloud_->Put(ZV "ResourcePresetService", std::move(preset));
  }

  // The last request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) {
    // The two literals are joined before the plus is applied, so "DatabaseService/Create" becomes
    // "/zarvok.cloud.zvdb.v1.DatabaseService/Create", the full gRPC method path. The caller passes
    // service and method with one slash between them and none in front.
    auto calls = cloud_->Calls("/" ZV + method);
    // back() on an empty container is undefined behaviour, so the case of no recorded call is
    // handled first. The text contains none of the fragments searched for, so the comparison fails
    // and the message says why.
    if (calls.empty()) return "no call";
    // ShortDebugString puts the whole message on one line with single blanks between the parts;
    // the expected fragments in BackupSpecifications are written in that form and would not match
    // the multi-line form.
    return calls.back().request().ShortDebugString();
  }

  // Set in SetUp, before the test body runs, and released with the fixture after it. Tests hand it
  // on by reference and do not take ownership.
  std::unique_ptr<TestCloud> cloud_;
};

TEST_F(ZvdbTest, Help) {
  // The first case is one multi-line fragment, so it checks the order and the column alignment of
  // the four subgroups and not just that they appear. The second runs "db" and expects "database"
  // in the use line, so it covers the alias too.
  RunCases(*cloud_, {{.name = "the group lists its subgroups in order",
                      .args = {"zvdb", "--help"},
                      .out_contains = "  database        Manage ZVDB databases.\n"
                                      "  storage-type    View ZVDB storage types.\n"
                                      "  resource-preset View ZVDB resource presets.\n"
                                      "  backup          Manage ZVDB backups.\n",
                      .calls = {}},
                     {.name = "the backup use line keeps its two blanks",
                      .args = {"zvdb", "db", "backup", "--help"},
                      .out_contains = "oru zvdb database backup  <DATABASE-NAME>|<DATABASE-ID> [Flags...]",
                      .calls = {}}});
}

// Covers how databases are addressed and what the lifecycle commands print. Arguments may mix
// names and ids: "regional" and "db-1" give the rows db-2 and db-1, in the order typed. Stopping
// or deleting two databases writes a progress line for each to the error output, while starting a
// single one is expected to print the database.
TEST_F(ZvdbTest, DatabaseQueriesAndLifecycle) {
  // Deletion comes last, so no earlier case needs a database that is already gone. A --source
  // value is kept whole, so "/a,b" stays one path and the second use adds "/c". A --ttl of 1.5s
  // appears as "1.500s" because protobuf JSON writes fractional seconds in groups of three digits.
  // With --limit 0 the List request has no page_size, whereas the backup list without the flag
  // sends 1000.
  RunCases(
      *cloud_,
      {
          {.name = "get of two is the table, in argument order",
           .args = Cmd({"database", "get", "regional", "db-1"}),
           .out = "+------+----------+-------------+--------------------------+---------------------+---------+\n"
                  "|  ID  |   NAME   | DESCRIPTION |         ENDPOINT         |     CREATED AT      | STATUS  |\n"
                  "+------+----------+-------------+--------------------------+---------------------+---------+\n"
                  "| db-2 | regional |             | regional.db.example:2135 | 2023-11-14 22:13:20 | RUNNING |\n"
                  "| db-1 | zonal    |             | zonal.db.example:2135    | 2023-11-14 22:13:20 | RUNNING |\n"
                  "+------+----------+-------------+--------------------------+---------------------+---------+\n\n",
           .check_calls = false},
          {.name = "list sends one page of --limit",
           .args = Cmd({"database", "list", "--limit", "0", "--format", "json"}),
           .out_contains = "\"name\": \"serverless\"",
           .calls = {{"DatabaseService/List", R"({"folder_id":"folder-1"})"}}},
          {.name = "stop of two announces each and prints both",
           .args = Cmd({"database", "stop", "db-1", "db-2", "--format", "json"}),
           .out_contains = "\"id\": \"db-2\"",
           .err_contains = "'db-1' is stopping\n'db-2' is stopping\n",
           .check_calls = false},
          {.name = "start of one prints the database and no progress line",
           .args = Cmd({"database", "start", "--id", "db-1"}),
           .out_contains = "id: db-1",
           .calls = {{"DatabaseService/Start", R"({"database_id":"db-1"})"}}},
          {.name = "backup: the time to live in seconds and nanos, the paths in order",
           .args = Cmd({"database", "backup", "--id", "db-1", "--ttl", "1.5s", "--source", "/a,b", "--source", "/c",
                        "--exclude", "/b", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Backup",
                      R"({"database_id":"db-1","backup_settings":{"backup_time_to_live":"1.500s",)"
                      R"("source_paths":["/a,b","/c"],"source_paths_to_exclude":["/b"]}})"}}},
          {.name = "restore sends the backup and the path unchecked",
           .args = Cmd({"database", "restore", "--id", "db-1", "--backup-id", "backup-1", "--target-path", "/t",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Restore", R"({"backup_id":"backup-1","database_id":"db-1","target_path":"/t"})"}}},
          {.name = "move to a folder by id",
           .args = Cmd({"database", "move", "--id", "db-3", "--destination-folder-id", "folder-2", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Move", R"({"database_id":"db-3","destination_folder_id":"folder-2"})"}}},
          {.name = "delete of two announces each and prints nothing",
           .args = Cmd({"database", "delete", "db-3", "db-4"}),
           .out = "",
           .err_contains = "'db-3' is deleting\n'db-4' is deleting\n",
           .check_calls = false},
      });
}

// The type flags are counted by whether they were given, not by their value. On create,
// --serverless=false beside --zone counts as two and breaks the rule of exactly one;
// --dedicated=false alone passes the count and then fails because no type was chosen. Update
// allows at most one, so there --dedicated=false alone is accepted and adds nothing to the mask,
// but beside --zone it is refused.
TEST_F(ZvdbTest, DatabaseCreateAndUpdate) {
  // Subnets found by name precede those given by id, whatever the order typed: A, db-subnet, B
  // gives subnet-9, A, B. Sizes are in GiB on the command line and in bytes in the request: 20
  // becomes 21474836480, and the serverless default is 53687091200, or 50 GiB. Updates also carry
  // storage_config, scale_policy and backup_config, so update_mask is what tells a change from a
  // default. Turning protection off shows only in the mask, since protobuf JSON leaves out a plain
  // false field.
  RunCases(
      *cloud_,
      {
          {.name = "create without a type fails naming the four before the network is looked up",
           .args = Cmd({"database", "create", "new", "--network-name", "db-net"}),
           .exit_code = 1,
           .err_contains = "exactly one of '--zone', '--region', '--dedicated' or '--serverless' should be set",
           .calls = {}},
          // A type switch given as false counts in the rule but chooses no type.
          {.name = "--dedicated=false chooses no type",
           .args = Cmd({"database", "create", "new", "--dedicated=false"}),
           .exit_code = 1,
           .err_contains = "no database type is chosen: --dedicated is false",
           .calls = {}},
          {.name = "--serverless=false beside a zone counts in the rule",
           .args = Cmd({"database", "create", "new", "--serverless=false", "--zone", "zone-a"}),
           .exit_code = 1,
           .err_contains = "exactly one of '--zone', '--region', '--dedicated' or '--serverless' should be set, but "
                           "'--zone' and '--serverless' are set",
           .calls = {}},
          {.name = "a zonal create: subnets by name first, then the ids; the always-present messages",
           .args = Cmd({"database", "create", "new", "--zone", "zone-a", "--subnet-id", "A", "--subnet-name",
                        "db-subnet", "--subnet-id", "B", "--async"}),
           .out_contains = "id:",
           .calls = {{"SubnetService/List", ""},
                     {"DatabaseService/Create",
                      R"({"folder_id":"folder-1","name":"new","storage_config":{},"scale_policy":{"fixed_scale":)"
                      R"({"size":"1"}},"subnet_ids":["subnet-9","A","B"],"zonal_database":{"zone_id":"zone-a"},)"
                      R"("backup_config":{}})"}}},
          {.name = "a dedicated create with two storage options",
           .args = Cmd({"database", "create", "new", "--dedicated", "--storage", "type=ssd,groups=2", "--storage",
                        "type=hdd", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Create",
                      R"({"folder_id":"folder-1","name":"new","storage_config":{"storage_options":[{"storage_type_id":)"
                      R"("ssd","group_count":"2"},{"storage_type_id":"hdd"}]},"scale_policy":{"fixed_scale":)"
                      R"({"size":"1"}},"dedicated_database":{},"backup_config":{}})"}}},
          {.name = "a serverless create takes the four defaults",
           .args = Cmd({"database", "create", "--name", "new", "--serverless", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Create",
                      R"({"folder_id":"folder-1","name":"new","storage_config":{},"scale_policy":{"fixed_scale":)"
                      R"({"size":"1"}},"serverless_database":{"storage_size_limit":"53687091200"},"backup_config":{}})"}}},
          {.name = "a zonal create refuses a serverless setting it would drop",
           .args = Cmd({"database", "create", "db2", "--zone", "z", "--sls-storage-size", "20", "--network-id", "n"}),
           .exit_code = 1,
           .err_contains = "ERROR: '--zone' and '--sls-storage-size' cannot be set together: the serverless "
                           "settings apply to a serverless database only\n",
           .calls = {}},
          {.name = "a regional create likewise",
           .args = Cmd({"database", "create", "db2", "--region", "r", "--sls-throttling-rcu", "5"}),
           .exit_code = 1,
           .err_contains = "ERROR: '--region' and '--sls-throttling-rcu' cannot be set together",
           .calls = {}},
          {.name = "a dedicated create likewise, every setting named",
           .args = Cmd({"database", "create", "db2", "--dedicated", "--sls-provisioned-rcu", "1",
                        "--sls-enable-throttling-rcu"}),
           .exit_code = 1,
           .err_contains = "ERROR: '--dedicated', '--sls-provisioned-rcu' and '--sls-enable-throttling-rcu' cannot be "
                           "set together",
           .calls = {}},
          {.name = "update with only --public-ip has nothing to update",
           .args = Cmd({"database", "update", "--id", "db-1", "--public-ip"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--public-ip beside a change is refused, not dropped",
           .args = Cmd({"database", "update", "--id", "db-1", "--public-ip", "--description", "d"}),
           .exit_code = 1,
           .err_contains = "--public-ip can only be set when the database is created",
           .calls = {}},
          {.name = "a zone and a serverless setting are two types: the message names them",
           .args = Cmd({"database", "update", "--id", "db-1", "--zone", "z", "--sls-storage-size", "20"}),
           .exit_code = 1,
           .err_contains = "ERROR: '--zone' and '--sls-storage-size' cannot be set together: the serverless "
                           "settings apply to a serverless database only\n",
           .calls = {}},
          {.name = "a dedicated type and two serverless settings",
           .args = Cmd({"database", "update", "--id", "db-1", "--dedicated", "--sls-throttling-rcu", "3",
                        "--sls-enable-throttling-rcu"}),
           .exit_code = 1,
           .err_contains = "ERROR: '--dedicated', '--sls-throttling-rcu' and '--sls-enable-throttling-rcu' cannot be "
                           "set together",
           .calls = {}},
          {.name = "two types beside a serverless setting: at most one type",
           .args = Cmd({"database", "update", "--id", "db-1", "--zone", "z", "--region", "r", "--sls-storage-size",
                        "20"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--zone', '--region', '--serverless' or '--dedicated' should be set",
           .calls = {}},
          {.name = "both deletion-protection flags",
           .args = Cmd({"database", "update", "--id", "db-1", "--deletion-protection", "--no-deletion-protection"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--deletion-protection' or '--no-deletion-protection' should be set",
           .calls = {}},
          {.name = "a serverless size alone: 20 GiB, the whole serverless type, its one path",
           .args = Cmd({"database", "update", "--id", "db-4", "--sls-storage-size", "20", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Update",
                      R"({"folder_id":"folder-1","update_mask":"serverlessDatabase.storageSizeLimit",)"
                      R"("database_id":"db-4","storage_config":{},"scale_policy":{"fixed_scale":{"size":"1"}},)"
                      R"("serverless_database":{"storage_size_limit":"21474836480"},"backup_config":{}})"}}},
          // --deletion-protection turns protection on when given; given as
          // false it asks for nothing, as --no-deletion-protection=false.
          {.name = "--deletion-protection sends true under its path",
           .args = Cmd({"database", "update", "--id", "db-1", "--deletion-protection", "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Update",
                      R"({"folder_id":"folder-1","update_mask":"deletionProtection","database_id":"db-1",)"
                      R"("storage_config":{},"scale_policy":{"fixed_scale":{"size":"1"}},"backup_config":{},)"
                      R"("deletion_protection":true})"}}},
          {.name = "--deletion-protection=false alone",
           .args = Cmd({"database", "update", "--id", "db-1", "--deletion-protection=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--deletion-protection=false changes no protection; an empty description is a change",
           .args = Cmd({"database", "update", "--id", "db-1", "--deletion-protection=false", "--description", "",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Update",
                      R"({"folder_id":"folder-1","update_mask":"description",)"
                      R"("database_id":"db-1","storage_config":{},"scale_policy":{"fixed_scale":{"size":"1"}},)"
                      R"("backup_config":{}})"}}},
          {.name = "--deletion-protection=false beside --no-deletion-protection counts in the rule",
           .args = Cmd({"database", "update", "--id", "db-1", "--deletion-protection=false",
                        "--no-deletion-protection"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--deletion-protection' or '--no-deletion-protection' should be set",
           .calls = {}},
          {.name = "--no-deletion-protection sends false; --dedicated=false names no type",
           .args = Cmd({"database", "update", "--id", "db-1", "--no-deletion-protection", "--dedicated=false",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Update",
                      R"({"folder_id":"folder-1","update_mask":"deletionProtection","database_id":"db-1",)"
                      R"("storage_config":{},"scale_policy":{"fixed_scale":{"size":"1"}},"backup_config":{}})"}}},
          // --no-deletion-protection given as false asks for nothing: no path,
          // no protection sent.
          {.name = "--no-deletion-protection=false alone",
           .args = Cmd({"database", "update", "--id", "db-1", "--no-deletion-protection=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--no-deletion-protection=false beside a description",
           .args = Cmd({"database", "update", "--id", "db-1", "--no-deletion-protection=false", "--description", "d",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"DatabaseService/Update",
                      R"({"folder_id":"folder-1","update_mask":"description","database_id":"db-1","description":"d",)"
                      R"("storage_config":{},"scale_policy":{"fixed_scale":{"size":"1"}},"backup_config":{}})"}}},
          {.name = "--dedicated=false beside a zone counts in the rule",
           .args = Cmd({"database", "update", "--id", "db-1", "--dedicated=false", "--zone", "zone-a"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--zone', '--region', '--serverless' or '--dedicated' should be set",
           .check_calls = false},
      });
}

// Checks the --backup option, whose value is a comma-separated list of key=value pairs with
// bracketed lists inside. Bad specifications are compared by their error text, good ones by the
// message that reaches the cloud.
TEST_F(ZvdbTest, BackupSpecifications) {
  // Turns a list of specifications into one create command, with one --backup per entry in the
  // same order. That order matters: the index in backup_settings[1] counts the uses from zero, so
  // it points to the second entry.
  auto create = [](std::vector<std::string> backups) {
    // The zone satisfies the rule of exactly one database type, so the errors below come from the
    // backup specifications and not from a missing type.
    std::vector<std::string> args = {"database", "create", "new", "--zone", "z", "--async"};
    for (auto& b : backups) {
      args.push_back("--backup");
      args.push_back(b);
    }
    return Cmd(args);
  };
  // An error gives the position at each level: backup_settings[1] with days[1] is the second
  // --backup and the second day of its list, here "Sundy". The valid first use adds no block. When
  // both uses fail, both are reported in one message: the first combines a daily time with weekly
  // days, the second has days without a time.
  RunCases(*cloud_,
           {{.name = "a bad day in the second use: one error of one block",
             .args = create({"daily-execute-time=02:30", "weekly-execute-time=23:00,weekly-days=[mon,Sundy]"}),
             .exit_code = 1,
             .err_contains = "ERROR: backup_settings[1]: \ndays[1]: \nInvalid day of week value: 'Sundy'. Allowed "
                             "values: weekdays, weekend, monday, tuesday, wednesday, thursday, friday, saturday, "
                             "sunday, mon, tue, wed, thu, fri, sat, sun, all.\n",
             .check_calls = false},
            {.name = "two failed uses give two blocks",
             .args = create({"daily-execute-time=02:30,weekly-days=[mon]", "weekly-days=[mon]"}),
             .exit_code = 1,
             .err_contains = "ERROR: backup_settings[0]: \nmaximum one of '--daily-execute-time' or '--weekly-days' "
                             "should be set\nbackup_settings[1]: \nboth flags should be specified: "
                             "\"weekly-execute-time\" and \"weekly-days\"\n",
             .check_calls = false},
            {.name = "an hour of three digits",
             .args = create({"daily-execute-time=123:00"}),
             .exit_code = 1,
             .err_contains = "backup_settings[0]: \ninvalid time \"123:00\": the form is HH:MM",
             .check_calls = false}});
  // Filled by position in the table below, so the order of the members has to match the order of
  // the values: the name, the --backup values, then the expected fragment of the request.
  struct Case {
    std::string name;
    std::vector<std::string> backups;
    // Matched as a substring of the request text, so it may cover only a part of it. Where it runs
    // from "backup_settings {" to the closing brace, an unexpected extra field inside the settings
    // would break the match as well.
    std::string sent;
  };
  // The temporary vector lives until the loop ends, so the reference c stays valid. In the first
  // case fri, MON, weekend and sat become Monday, Friday, Saturday and Sunday: letter case is
  // ignored, weekend expands to two days, and the repeated Saturday is sent once. The times to
  // live are in seconds: the default 172800 is 48 hours, and 72h gives 259200.
  for (const Case& c : std::vector<Case>{
           {"days sorted and each once",
            {"weekly-execute-time=7:05,weekly-days=[fri,MON,weekend,sat]"},
            "backup_schedule { weekly_backup_schedule { days_of_week { days: MONDAY days: FRIDAY days: SATURDAY days: "
            "SUNDAY execute_time { hours: 7 minutes: 5 } } } }"},
           {"no schedule: the default time to live",
            {"name=plain,source=[/a,/b]"},
            "backup_settings { name: \"plain\" backup_time_to_live { seconds: 172800 } source_paths: \"/a\" "
            "source_paths: \"/b\" }"},
           {"a daily schedule kept 72 hours",
            {"name=nightly,daily-execute-time=02:30,ttl=72h"},
            "backup_settings { name: \"nightly\" backup_schedule { daily_backup_schedule { execute_time { hours: 2 "
            "minutes: 30 } } } backup_time_to_live { seconds: 259200 } }"},
       }) {
    // The table cases share the same assertions, so the name is attached to any failure in this
    // pass to tell which specification it came from.
    SCOPED_TRACE(c.name);
    // The run has to come before Sent is called, because Sent returns the latest Create request
    // and that must be the one made for this specification.
    auto r = RunCase(*cloud_, {.args = create(c.backups)});
    // A non-fatal check, with the error output printed on failure. It also guards the next one: if
    // the command stopped before sending its Create, the text compared there would not belong to
    // this case.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The request is fetched a second time for the failure message, so a mismatch shows what was
    // really sent beside the expected fragment.
    EXPECT_NE(Sent("DatabaseService/Create").find(c.sent), std::string::npos) << Sent("DatabaseService/Create");
  }
}

// Covers the remaining parts of the group. A get of two backups makes one Get call per id, in
// argument order, yet prints a single table. Giving a positional id together with --id is refused
// before any request, as is naming two subjects for one binding.
TEST_F(ZvdbTest, BackupsBindingsAndCatalogues) {
  // A subject is written as type and id with a colon between: userAccount:u1 is sent as id u1 of
  // type userAccount. Adding a binding sends a delta with the action ADD, while setting sends the
  // complete new list, hence the warning that the current ones will be deleted and the --yes to go
  // on. The backups are deleted in the last case because earlier ones read and change them.
  RunCases(
      *cloud_,
      {
          {.name = "backup get of two is the table",
           .args = Cmd({"backup", "get", "backup-1", "backup-2"}),
           .out = "+----------+---------------------+-------------+--------+\n"
                  "|    ID    |     CREATED AT      | DATABASE ID | STATUS |\n"
                  "+----------+---------------------+-------------+--------+\n"
                  "| backup-1 | 2023-11-14 22:13:20 | db-1        | READY  |\n"
                  "| backup-2 | 2023-11-14 22:13:20 | db-1        | READY  |\n"
                  "+----------+---------------------+-------------+--------+\n\n",
           .calls = {{"BackupService/Get", R"({"backup_id":"backup-1"})"},
                     {"BackupService/Get", R"({"backup_id":"backup-2"})"}}},
          {.name = "backup get with a positional id and --id",
           .args = Cmd({"backup", "get", "backup-1", "--id", "backup-2"}),
           .exit_code = 1,
           .err_contains = "positional argument 'backup' cannot be used together with --id",
           .calls = {}},
          {.name = "backup get: an empty positional id is an id: the call is made with it",
           .args = Cmd({"backup", "get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"BackupService/Get", "{}"}}},
          {.name = "backup list in the folder",
           .args = Cmd({"backup", "list", "--format", "json"}),
           .out_contains = "\"id\": \"backup-2\"",
           .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "a binding added to a backup by its positional id",
           .args = Cmd({"backup", "add-access-binding", "backup-1", "--role", "viewer", "--subject", "userAccount:u1"}),
           .calls = {{"BackupService/UpdateAccessBindings",
                      R"({"resource_id":"backup-1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"u1","type":"userAccount"}}}]})"}}},
          {.name = "a database's bindings, every page with --limit 0",
           .args = Cmd({"database", "list-access-bindings", "zonal", "--limit", "0"}),
           .out_contains = "ROLE ID",
           .check_calls = false},
          {.name = "set on a database warns and goes on with --yes",
           .args = Cmd({"database", "set-access-bindings", "--id", "db-1", "--access-binding",
                        "role=editor,subject=serviceAccount:sa1", "--yes"}),
           .err_contains = "WARN: All current access-bindings will be deleted.",
           .calls = {{"DatabaseService/SetAccessBindings",
                      R"({"resource_id":"db-1","access_bindings":[{"role_id":"editor","subject":{"id":"sa1",)"
                      R"("type":"serviceAccount"}}]})"}}},
          {.name = "exactly one subject, before any call",
           .args = Cmd({"database", "add-access-binding", "--id", "db-1", "--role", "viewer", "--subject",
                        "userAccount:u1", "--service-account-id", "sa1"}),
           .exit_code = 1,
           .err_contains = "exactly one of",
           .calls = {}},
          {.name = "storage types are listed without a folder",
           .args = Cmd({"storage-type", "list"}),
           .out = "+-----+-------------+-----------------+\n"
                  "| ID  | DEVICE TYPE | REDUNDANCY TYPE |\n"
                  "+-----+-------------+-----------------+\n"
                  "| ssd | SSD         | mirror-3-dc     |\n"
                  "+-----+-------------+-----------------+\n\n",
           .calls = {{"StorageTypeService/List", R"({"page_size":"1000"})"}}},
          {.name = "storage-type get: the same",
           .args = Cmd({"storage-type", "get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"StorageTypeService/Get", "{}"}}},
          {.name = "resource-preset get: the same",
           .args = Cmd({"resource-preset", "get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"ResourcePresetService/Get", "{}"}}},
          {.name = "resource presets by id",
           .args = Cmd({"resource-preset", "get", "--id", "medium"}),
           .out = "id: medium\ncores: \"2\"\nmemory: \"8\"\n\n",
           .calls = {{"ResourcePresetService/Get", R"({"resource_preset_id":"medium"})"}}},
          {.name = "backup delete of two announces each",
           .args = Cmd({"backup", "delete", "backup-1", "backup-2"}),
           .err_contains = "'backup-1' is deleting\n'backup-2' is deleting\n",
           .check_calls = false},
      });
}

}  // namespace
}  // namespace oru::testing
