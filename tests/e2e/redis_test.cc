// The managed-redis group end to end against the test cloud's Redis
// service: one case table per subgroup, the requests as JSON.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/redis_engine.h"
#include "zarvok/cloud/mdb/redis/v1/backup.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster_service.pb.h"
#include "zarvok/cloud/mdb/redis/v1/resource_preset.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace rd = ::zarvok::cloud::mdb::redis::v1;
using tests::testcloud::TestCloud;

// A macro and not a constant, because the compiler joins adjacent string literals: RD
// "ClusterService" becomes "zarvok.cloud.mdb.redis.v1.ClusterService", and "/" RD
// "ClusterService/Delete" a full method path. It is undefined again at the end of the tests.
#define RD "zarvok.cloud.mdb.redis.v1."

// Wraps a subcommand's words into a full command line: {"hosts", "list"} becomes managed-redis
// hosts list --folder-id folder-1. The folder goes last, so it cannot come between a subcommand
// and its positional arguments. A case that must run without a folder flag writes its words out
// instead, as the restore case does.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-redis"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

class RedisTest : public ::testing::Test {
 protected:
  // Runs before each test on a new cloud, so what one test deletes or changes does not reach the
  // next. Within a test the cases share this state, and their order can matter.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // cache: plain, 7.0; sessions: sharded, 5.0.
    auto cache = Cluster("cluster-1", "cache", false);
    auto* config = cache->mutable_config();
    config->set_version("7.0");
    // The three layers carry the setting the user gave (60), the default (0) and the one in effect
    // (60). The query test looks for these layers by name in the printed cluster: the user's must
    // stay, while the other two must go unless --full is given.
    config->mutable_redis()->mutable_user_config()->mutable_timeout()->set_value(60);
    config->mutable_redis()->mutable_default_config()->mutable_timeout()->set_value(0);
    config->mutable_redis()->mutable_effective_config()->mutable_timeout()->set_value(60);
    // The same three layers again in the set that belongs to version 7.0, so that shortening has
    // to reach both this set and the unversioned one. Were either left whole, "default_config"
    // would still turn up in the output.
    config->mutable_redis_config_7_0()->mutable_default_config()->mutable_databases()->set_value(16);
    config->mutable_redis_config_7_0()->mutable_effective_config()->mutable_databases()->set_value(16);
    config->mutable_redis_config_7_0()->mutable_user_config()->mutable_databases()->set_value(8);
    (*cache->mutable_labels())["a"] = "0";
    // The service name selects the store that the cloud's own List and Get answer from. Ownership
    // moves to the cloud, so cache must not be used after this line.
    cloud_->Put(RD "ClusterService", std::move(cache));
    auto sessions = Cluster("cluster-2", "sessions", true);
    sessions->mutable_config()->set_version("5.0");
    // Just the default layer is set, and just in the 5.0 set. The query test expects it to survive
    // without --full, so this one value is what tells the treatment of 5.0 from that of 7.0.
    sessions->mutable_config()->mutable_redis_config_5_0()->mutable_default_config()->mutable_databases()->set_value(16);
    cloud_->Put(RD "ClusterService", std::move(sessions));
    // Gives --network-name db-net something to resolve to: the create case expects one List of the
    // networks and then network-1 in its request.
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // Serves the subnet-name key of --host in the same way: db-subnet has to turn into subnet-1.
    auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
    subnet->set_id("subnet-1");
    subnet->set_folder_id("folder-1");
    subnet->set_name("db-subnet");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    // Shards and hosts are parts of a cluster and not resources of their own, so they are filed
    // under the cluster's id. cluster-1 gets no shard, in line with its unsharded flag.
    for (const char* name : {"shard-1", "shard-2"}) {
      rd::Shard shard;
      shard.set_name(name);
      shard.set_cluster_id("cluster-2");
      cloud_->Parts().Put("cluster-2", shard);
    }
    // The name h1 appears in both clusters, so a host is identified by cluster and name together.
    // The second host of cluster-2 lets one command name two hosts there.
    for (const auto& [cluster, name] : std::vector<std::pair<std::string, std::string>>{
             {"cluster-1", "h1"}, {"cluster-2", "h1"}, {"cluster-2", "h2"}}) {
      rd::Host host;
      host.set_name(name);
      host.set_cluster_id(cluster);
      host.set_zone_id("zone-a");
      host.set_role(rd::Host::MASTER);
      cloud_->Parts().Put(cluster, host);
    }
  }

  // Builds the fields that both clusters share and leaves the configuration to the caller. The
  // sharded flag decides how "hosts update" behaves: it reads the cluster first and refuses
  // --replica-priority when the flag is set.
  static std::unique_ptr<rd::Cluster> Cluster(const std::string& id, const std::string& name, bool sharded) {
    auto c = std::make_unique<rd::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(rd::Cluster::RUNNING);
    c->set_health(rd::Cluster::ALIVE);
    c->set_sharded(sharded);
    // 1700000000 seconds is 2023-11-14 22:13:20 UTC, the time in the table that the query test
    // compares character by character. Changing it means changing that table as well.
    c->mutable_created_at()->set_seconds(1700000000);
    return c;
  }

  std::unique_ptr<TestCloud> cloud_;
};

TEST_F(RedisTest, ClusterQueriesAndActions) {
  // Column widths follow the longest cell, so "cluster-1" and "sessions" fix the first two. The
  // table ends with an empty line, hence the two newlines. The rows follow the arguments, of which
  // the first is a name and the second an id.
  const std::string table =
      "+-----------+----------+---------------------+--------+---------+\n"
      "|    ID     |   NAME   |     CREATED AT      | HEALTH | STATUS  |\n"
      "+-----------+----------+---------------------+--------+---------+\n"
      "| cluster-1 | cache    | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "| cluster-2 | sessions | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "+-----------+----------+---------------------+--------+---------+\n\n";
  // The expected requests are written as JSON with the names of the proto fields. JSON for
  // protobuf writes 64-bit integers as strings, which is why --limit 5 appears as "5". A cluster
  // given by --id goes straight into the request, while one given by name costs lookups first: for
  // "cache", a List, a Get with the name as the id, and then the Get of cluster-1. The label
  // update sends the merged map, {"a":"0"} plus b=1, because the mask "labels" covers the map as a
  // whole.
  RunCases(
      *cloud_,
      {
          {.name = "get of two is the table, in argument order",
           .args = Cmd({"cluster", "get", "cache", "cluster-2"}),
           .out = table,
           .check_calls = false},
          {.name = "list: one page of --limit",
           .args = Cmd({"cluster", "list", "--limit", "5"}),
           .out_contains = "| cluster-1 |",
           .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "list takes no argument",
           .args = Cmd({"cluster", "list", "extra"}),
           .exit_code = 1,
           .err_contains = "unknown command \"extra\"",
           .calls = {}},
          {.name = "start takes at most one cluster",
           .args = Cmd({"cluster", "start", "a", "b"}),
           .exit_code = 1,
           .err_contains = "accepts at most 1 arg(s), received 2",
           .calls = {}},
          {.name = "stop waits and prints the cluster",
           .args = Cmd({"cluster", "stop", "--id", "cluster-1"}),
           .out_contains = "id: cluster-1\n",
           .check_calls = false},
          {.name = "rebalance",
           .args = Cmd({"cluster", "rebalance", "--id", "cluster-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Rebalance", R"({"cluster_id":"cluster-2"})"}}},
          {.name = "enable-sharding",
           .args = Cmd({"cluster", "enable-sharding", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/EnableSharding", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "start-failover with --hostnames",
           .args = Cmd({"cluster", "start-failover", "--id", "cluster-1", "--hostnames", "h1,h2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/StartFailover", R"({"cluster_id":"cluster-1","host_names":["h1","h2"]})"}}},
          {.name = "start-failover without --hostnames sends none",
           .args = Cmd({"cluster", "start-failover", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/StartFailover", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "backup with --async prints the operation",
           .args = Cmd({"cluster", "backup", "--id", "cluster-1", "--async", "--format", "json"}),
           .out_contains = "\"id\"",
           .calls = {{"ClusterService/Backup", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "list-backups: one page",
           .args = Cmd({"cluster", "list-backups", "--id", "cluster-1", "--limit", "3"}),
           .out_contains = "backup-1",
           .calls = {{"ClusterService/ListBackups", R"({"cluster_id":"cluster-1","page_size":"3"})"}}},
          {.name = "list-operations: one page",
           .args = Cmd({"cluster", "list-operations", "--id", "cluster-1", "--limit", "2"}),
           .out_contains = "op-",
           .calls = {{"ClusterService/ListOperations", R"({"cluster_id":"cluster-1","page_size":"2"})"}}},
          {.name = "move by folder id",
           .args = Cmd({"cluster", "move", "--id", "cluster-2", "--destination-folder-id", "folder-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Move", R"({"cluster_id":"cluster-2","destination_folder_id":"folder-2"})"}}},
          {.name = "add-labels merges into the labels read",
           .args = Cmd({"cluster", "add-labels", "cache", "--labels", "b=1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/List", ""},
                     {"ClusterService/Get", R"({"cluster_id":"cache"})"},
                     {"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"labels","labels":{"a":"0","b":"1"}})"}}},
          {.name = "add-labels needs --labels",
           .args = Cmd({"cluster", "add-labels", "cache"}),
           .exit_code = 1,
           .err_contains = "--labels flag is required",
           .calls = {}},
          {.name = "reschedule-maintenance",
           .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type", "immediate",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/RescheduleMaintenance",
                      R"({"cluster_id":"cluster-1","reschedule_type":"IMMEDIATE"})"}}},
      });
  // Shortened unless --full: the unversioned and the 7.0 sets lose their
  // default and effective settings; a 5.0 set stays whole.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "cache", "--format", "json"})});
  EXPECT_EQ(shortened.out.find("default_config"), std::string::npos) << shortened.out;
  EXPECT_EQ(shortened.out.find("effective_config"), std::string::npos) << shortened.out;
  // Shows that the configuration was printed at all; without this, the two absences above would
  // also hold for an output with no settings in it.
  EXPECT_NE(shortened.out.find("\"user_config\""), std::string::npos) << shortened.out;
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "cache", "--full", "--format", "json"})});
  EXPECT_NE(full.out.find("default_config"), std::string::npos) << full.out;
  // Run without --full, so the default settings that appear here are there because the set is for
  // 5.0 and not because of a flag.
  auto old = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "--id", "cluster-2", "--format", "json"})});
  EXPECT_NE(old.out.find("default_config"), std::string::npos) << old.out;
  // --delayed-until counts a bare duration on from now.
  cloud_->ClearCalls();
  // The table above has already sent a RescheduleMaintenance, so the calls are cleared first;
  // otherwise at(0) below would read that older request, which has no time in it.
  auto later = RunCase(*cloud_, {.args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1",
                                              "--reschedule-type", "specific-time", "--delayed-until", "2h", "--async"})});
  EXPECT_EQ(later.exit_code, 0) << later.err;
  // The recorded request is serialised and parsed again into the generated type, which gives typed
  // access to delayed_until.
  rd::RescheduleMaintenanceRequest reschedule;
  reschedule.ParseFromString(
      cloud_->Calls("/" RD "ClusterService/RescheduleMaintenance").at(0).request().SerializeAsString());
  // 2h is 7200 seconds. The clock is read here, after the command has finished, so the two values
  // differ by the length of the run; the 60 seconds leave room for that.
  EXPECT_NEAR(reschedule.delayed_until().seconds(), std::time(nullptr) + 7200, 60);
}

// Without --async the command waits for its deletions and reports progress on standard error,
// leaving standard output empty for scripts. The progress lines repeat each argument as it was
// typed, so the first says 'cache' and not cluster-1.
TEST_F(RedisTest, ClusterDelete) {
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "delete", "cache", "cluster-2"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("'cache' is deleting\n"), std::string::npos) << r.err;
  // The positions in the text stand for the order in time: the line for the first argument must
  // come before the line for the second.
  EXPECT_LT(r.err.find("'cache' is deleting"), r.err.find("'cluster-2' is deleting")) << r.err;
  EXPECT_EQ(cloud_->Calls("/" RD "ClusterService/Delete").size(), 2u);
}

TEST_F(RedisTest, ClusterCreateAndRestore) {
  // The backup that the restore cases name with --backup-id b1. The cloud is given a copy.
  rd::Backup backup;
  backup.set_id("b1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  cloud_->Put(RD "BackupService", std::make_unique<rd::Backup>(backup));
  // Both limit messages are expected even when no flag sets them, present but empty. In the second
  // create case one of them is filled with a hard limit while the other stays {}.
  const std::string limits =
      R"("redis":{"client_output_buffer_limit_pubsub":{},"client_output_buffer_limit_normal":{}})";
  // The configuration sent when no flag changes it, shared by the first create case and the
  // restore case. The disk size is 16 GB in bytes, 16 * 2^30 = 17179869184. The text closes
  // config_spec but not the request, so whatever follows it has to start with a comma and end with
  // the outer brace.
  const std::string defaults =
      R"("config_spec":{"version":"6.2","resources":{"resource_preset_id":"hm1.nano","disk_size":"17179869184"},)"
      R"("access":{},)" + limits + "}";
  // Names cost a List before the Create, ids do not: the first case lists networks and subnets,
  // the second goes straight to Create. Values are brought into the API's form on the way, so
  // ALLKEYS-lru becomes ALLKEYS_LRU, "off" becomes OFF, and a bare --disk-size 32 is taken as GB,
  // 32 * 2^30 = 34359738368. The restore case skips Cmd so that no --folder-id is given, and its
  // request then has no folder_id. The refusals come before a request is sent.
  RunCases(
      *cloud_,
      {
          {.name = "create: the defaults, both limits present and empty, no tls",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host", "zone-id=zone-a",
                        "--host", "zone-id=zone-b,subnet-name=db-subnet,shard-name=s1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"NetworkService/List", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION",)" + defaults +
                          R"(,"host_specs":[{"zone_id":"zone-a"},{"zone_id":"zone-b","subnet_id":"subnet-1",)"
                          R"("shard_name":"s1"}],"network_id":"network-1"})"}}},
          {.name = "create: settings, one limit key, tls, persistence off in any case, a bare disk size in GB",
           .args = Cmd({"cluster", "create", "--name", "c2", "--network-id", "network-1", "--environment", "PRESTABLE",
                        "--password", "secret-pass-1", "--max-memory-policy", "ALLKEYS-lru", "--timeout", "30",
                        "--client-output-buffer-limit-normal", "hard=1024", "--disk-size", "32", "--enable-tls",
                        "--persistence-mode", "off", "--sharded", "--viewloom-access", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c2","environment":"PRESTABLE","config_spec":{"version":"6.2",)"
                      R"("resources":{"resource_preset_id":"hm1.nano","disk_size":"34359738368"},)"
                      R"("access":{"view_loom":true},"redis":{"maxmemory_policy":"ALLKEYS_LRU","timeout":"30",)"
                      R"("password":"secret-pass-1","client_output_buffer_limit_pubsub":{},)"
                      R"("client_output_buffer_limit_normal":{"hard_limit":"1024"}}},"network_id":"network-1",)"
                      R"("sharded":true,"tls_enabled":true,"persistence_mode":"OFF"})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "secret-pass-1"}}},
          {.name = "create: an unknown persistence mode",
           .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--persistence-mode", "maybe"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown cluster persistence mode: 'maybe'",
           .calls = {}},
          {.name = "restore: no folder of the profile, no sharded, no deletion protection",
           .args = {"managed-redis", "cluster", "restore", "--backup-id", "b1", "--name", "r1", "--network-id",
                    "network-1", "--async"},
           .out_contains = "id: ",
           .calls = {{"ClusterService/Restore", R"({"backup_id":"b1","name":"r1","environment":"PRODUCTION",)" +
                                                    defaults + R"(,"network_id":"network-1"})"}}},
          {.name = "restore: no shard-name key",
           .args = Cmd({"cluster", "restore", "--backup-id", "b1", "--network-id", "network-1", "--host",
                        "zone-id=z,shard-name=s1"}),
           .exit_code = 1,
           .err_contains = "shard-name",
           .calls = {}},
          {.name = "restore takes no positional argument",
           .args = Cmd({"cluster", "restore", "r1"}),
           .exit_code = 1,
           .err_contains = "unknown command \"r1\"",
           .calls = {}},
      });
}

// Each row runs one update on cluster-1 and checks two things, the first line of the error and the
// Update request. A row that expects an error thereby also shows that nothing was sent.
TEST_F(RedisTest, ClusterUpdate) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string update;  // the request sent as JSON; "" when none is
    std::string err;
  };
  // Stops inside the string of update_mask, so a row goes on with the paths and the closing quote,
  // and then with the rest of the object.
  const std::string head = R"({"cluster_id":"cluster-1","update_mask":")";
  // Mask paths are in camel case, as JSON writes a field mask, and sorted: configSpec,
  // deletionProtection, name, whatever the order of the flags. 20 GB is 20 * 2^30 = 21474836480
  // bytes. The empty access goes along even when the mask does not name it. The first three rows
  // give no err, which leaves it empty and means success. Turning persistence off needs --force,
  // and a --force=false changes the message, since the flag was given and yet does not lift the
  // check.
  const std::vector<Row> rows = {
      {"paths sorted, a bare disk size in GB, the spec always with its access",
       {"--new-name", "n", "--deletion-protection", "--disk-size", "20"},
       head + R"(configSpec.resources.diskSize,deletionProtection,name","config_spec":{"resources":)"
              R"({"disk_size":"21474836480"},"access":{}},"name":"n","deletion_protection":true})"},
      {"persistence off with --force",
       {"--persistence-mode", "Off", "--force"},
       head + R"(persistenceMode","config_spec":{"access":{}},"persistence_mode":"OFF"})"},
      {"a weekly window", {"--maintenance-window", "type=weekly,day=mon,hour=3"},
       head + R"(maintenanceWindow","config_spec":{"access":{}},)"
              R"("maintenance_window":{"weekly_maintenance_window":{"day":"MON","hour":"3"}}})"},
      {"only --force", {"--force"}, "", "no fields to update"},
      {"persistence off without --force",
       {"--persistence-mode", "off"},
       "",
       "Turning off persistence is a dangerous action that can lead to full data loss. For reference, see "
       "https://redis.io/docs/management/persistence/ (you are going to set RDB = off, AOF = off). You may call this "
       "command with '--force' flag to override this check, if you are sure that is necessary and safe."},
      {"persistence off with --force=false: refused, saying how --force was given",
       {"--persistence-mode", "off", "--force=false"},
       "",
       "Turning off persistence is a dangerous action that can lead to full data loss. For reference, see "
       "https://redis.io/docs/management/persistence/ (you are going to set RDB = off, AOF = off). You may call this "
       "command with '--force' flag to override this check, if you are sure that is necessary and safe. '--force' "
       "was given as false, which keeps the check."},
      {"weekly hour out of range", {"--maintenance-window", "type=weekly,day=mon,hour=25"}, "",
       "Weekly hour need to be between 1 and 24 but used 25"},
      {"weekly without a day", {"--maintenance-window", "type=weekly,hour=3"}, "", "Weekly day need to be specified"},
      {"anytime with an hour", {"--maintenance-window", "type=anytime,hour=3"}, "",
       "Do not specify day or hour of window with anytime window type."},
      {"a type in capitals", {"--maintenance-window", "type=Weekly,day=mon,hour=3"}, "",
       "Unknown maintenance window type 'Weekly', need to be 'anytime' or 'weekly'"},
      {"keys without a type", {"--maintenance-window", "day=mon,hour=3"}, "",
       "a maintenance window given a day or an hour needs type=weekly"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the requests of the previous row, which would otherwise be found below and taken for
    // this row's update.
    cloud_->ClearCalls();
    std::vector<std::string> args = {"cluster", "update", "--id", "cluster-1", "--async"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = RunCase(*cloud_, {.args = Cmd(args)});
    // A row has no exit code of its own: a message means 1, no message means 0.
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    if (!row.err.empty()) {
      // Just the first line is compared, but in full, so a change to the wording or an addition to
      // the message fails the row while later lines are free.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    }
    // Stays empty when no Update was recorded, which is what the refused rows expect in their
    // update column. Other methods are passed over, and if there were several updates the last
    // would count.
    std::string sent;
    for (const auto& c : RecordedCalls(*cloud_)) {
      if (c.method.ends_with("ClusterService/Update")) sent = c.request;
    }
    EXPECT_EQ(sent, row.update);
  }
}

TEST_F(RedisTest, ClusterUpdateConfig) {
  // Open inside update_mask, like the string of the same name in the update test. Here the
  // config_spec that follows has no access: this command sends the settings it was given and
  // nothing else.
  const std::string head = R"({"cluster_id":"cluster-1","update_mask":")";
  // A limit can be given whole, as three numbers separated by single spaces, or one part at a time
  // with a dotted key. "4 5 6" gives hard_limit 4, soft_limit 5 and soft_seconds 6 under a single
  // mask path, while the dotted form puts the part itself in the mask. Repeating the limit lets
  // the later one win, whereas repeating timeout is an error. One --set may hold several pairs
  // divided by commas, which is why a password with a comma in it falls apart and its rest is
  // refused as a pair without "=".
  RunCases(
      *cloud_,
      {
          {.name = "one key, its one path",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "timeout=60", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      head + R"(configSpec.redis.timeout","config_spec":{"redis":{"timeout":"60"}}})"}}},
          {.name = "the limit as three numbers, the later use winning; a dotted key",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "client_output_buffer_limit_normal=1 2 3", "--set",
                        "client_output_buffer_limit_normal=4 5 6,client_output_buffer_limit_pubsub.hard_limit=7",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      head + R"(configSpec.redis.clientOutputBufferLimitNormal,)"
                             R"(configSpec.redis.clientOutputBufferLimitPubsub.hardLimit",)"
                             R"("config_spec":{"redis":{"client_output_buffer_limit_pubsub":{"hard_limit":"7"},)"
                             R"("client_output_buffer_limit_normal":{"hard_limit":"4","soft_limit":"5",)"
                             R"("soft_seconds":"6"}}}})"}}},
          {.name = "a limit of two numbers, which the error shows hidden",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "client_output_buffer_limit_pubsub=1 2"}),
           .exit_code = 1,
           .err_contains = "not [*** hidden ***]",
           .check_calls = false},
          {.name = "two spaces in a row",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "client_output_buffer_limit_pubsub=1  2 3"}),
           .exit_code = 1,
           .err_contains = "invalid syntax",
           .check_calls = false},
          {.name = "the same key twice, which may be the rest of a password cut at a comma: hidden",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "timeout=1", "--set", "timeout=2"}),
           .exit_code = 1,
           .err_contains = "Duplicate config key: \"*** hidden ***\"",
           .check_calls = false},
          {.name = "nothing to set",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          // --set may carry the password: every piece of its value is
          // hidden where a message quotes it, also when the command reads
          // it, and the words and the names of the settings stay whole.
          {.name = "a value that does not parse",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "timeout=abcSEKRIT"}),
           .exit_code = 1,
           .err_contains = "ERROR: unable to parse int64 value for field \"timeout\" from \"*** hidden ***\"\n",
           .check_calls = false,
           .secrets = {{"a value of --set", "abcSEKRIT"}}},
          {.name = "a key that names no setting",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "pasword=S3cretPW"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown config field \"*** hidden ***\"\n",
           .check_calls = false,
           .secrets = {{"the password", "S3cretPW"}}},
          {.name = "a value without \"=\" is refused, hidden",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "a"}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid argument \"*** hidden ***\" for \"--set\" flag: invalid key-value pair "
                           "'*** hidden ***'\n",
           .calls = {}},
          {.name = "a password cut at a comma: the field refused is hidden",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "password=secret-pass-3,more-pass-3"}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid argument \"*** hidden ***\" for \"--set\" flag: invalid key-value pair "
                           "'*** hidden ***'\n",
           .calls = {},
           .secrets = {{"the password", "secret-pass-3"}, {"the password's rest", "more-pass-3"}}},
          {.name = "a password in --set is hidden",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "password=secret-pass-2",
                        "--async"}),
           .out_contains = "id: ",
           .check_calls = false,
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "secret-pass-2"}}},
      });
}

// Covers the two subgroups that work on parts of a cluster. A replica priority would have no
// effect on a sharded cluster, so three commands meet it there: "hosts update" has to read the
// cluster to find out and refuses after one Get, while "shards add" knows without asking and
// refuses before a request.
TEST_F(RedisTest, HostsAndShards) {
  // Stops right before the value of replica_priority, so a row supplies the number. It is "16" for
  // --replica-priority 0x10, as hexadecimal is accepted, and "0" where no priority was given.
  const std::string spec = R"("update_host_specs":[{"host_name":"h1","replica_priority":)";
  // The update mask sits in each host's entry, not in the request. In the sharded case the entries
  // still carry a priority of "0", but their mask names assignPublicIp alone, so the zero changes
  // nothing. With no flag there is nothing to put in a mask, and the command stops before it reads
  // the cluster. The deletion of shard-1 is the last row, because earlier rows read that shard.
  RunCases(
      *cloud_,
      {
          {.name = "hosts list",
           .args = Cmd({"hosts", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "MASTER",
           .calls = {{"ClusterService/ListHosts", R"({"cluster_id":"cluster-1","page_size":"1000"})"}}},
          {.name = "hosts list takes no argument",
           .args = Cmd({"hosts", "list", "x", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "unknown command \"x\"",
           .calls = {}},
          {.name = "hosts add with the shard name",
           .args =
               Cmd({"hosts", "add", "--cluster-id", "cluster-2", "--host", "zone-id=z1,shard-name=shard-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/AddHosts",
                      R"({"cluster_id":"cluster-2","host_specs":[{"zone_id":"z1","shard_name":"shard-1"}]})"}}},
          {.name = "hosts update of a plain cluster: both paths",
           .args = Cmd({"hosts", "update", "h1", "--cluster-id", "cluster-1", "--replica-priority", "0x10",
                        "--assign-public-ip=false", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                     {"ClusterService/UpdateHosts", R"({"cluster_id":"cluster-1",)" + spec +
                                                        R"("16","update_mask":"assignPublicIp,replicaPriority"}]})"}}},
          {.name = "hosts update of a sharded cluster refuses a priority beside a change: it would not apply",
           .args = Cmd({"hosts", "update", "h1", "h2", "--cluster-id", "cluster-2", "--replica-priority", "50",
                        "--assign-public-ip", "--async"}),
           .exit_code = 1,
           .err_contains = "'--replica-priority' cannot be set for the hosts of a sharded cluster",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"}}},
          {.name = "hosts update of a sharded cluster refuses a priority alone",
           .args = Cmd({"hosts", "update", "h1", "--cluster-id", "cluster-2", "--replica-priority", "5"}),
           .exit_code = 1,
           .err_contains = "'--replica-priority' cannot be set for the hosts of a sharded cluster",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"}}},
          {.name = "hosts update of a sharded cluster: the public address alone",
           .args = Cmd({"hosts", "update", "h1", "h2", "--cluster-id", "cluster-2", "--assign-public-ip", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"},
                     {"ClusterService/UpdateHosts",
                      R"({"cluster_id":"cluster-2",)" + spec +
                          R"("0","assign_public_ip":true,"update_mask":"assignPublicIp"},)"
                          R"({"host_name":"h2","replica_priority":"0","assign_public_ip":true,)"
                          R"("update_mask":"assignPublicIp"}]})"}}},
          {.name = "hosts update with no flag",
           .args = Cmd({"hosts", "update", "h1", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "hosts delete: one call",
           .args = Cmd({"hosts", "delete", "h1", "h2", "--cluster-id", "cluster-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/DeleteHosts", R"({"cluster_id":"cluster-2","host_names":["h1","h2"]})"}}},
          {.name = "hosts delete needs a host",
           .args = Cmd({"hosts", "delete", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "requires at least 1 arg(s), only received 0",
           .calls = {}},
          {.name = "shards get of two",
           .args = Cmd({"shards", "get", "shard-1", "shard-2", "--cluster-id", "cluster-2"}),
           .out = "+---------+\n|  NAME   |\n+---------+\n| shard-1 |\n| shard-2 |\n+---------+\n\n",
           .calls = {{"ClusterService/GetShard", R"({"cluster_id":"cluster-2","shard_name":"shard-1"})"},
                     {"ClusterService/GetShard", R"({"cluster_id":"cluster-2","shard_name":"shard-2"})"}}},
          {.name = "shards get by --name",
           .args = Cmd({"shards", "get", "--name", "shard-1", "--cluster-id", "cluster-2"}),
           .out_contains = "name: shard-1",
           .calls = {{"ClusterService/GetShard", R"({"cluster_id":"cluster-2","shard_name":"shard-1"})"}}},
          {.name = "shards get without a name",
           .args = Cmd({"shards", "get", "--cluster-id", "cluster-2"}),
           .exit_code = 1,
           .err_contains = "missing parameter shard name",
           .calls = {}},
          {.name = "shards get with both",
           .args = Cmd({"shards", "get", "s1", "--name", "s1", "--cluster-id", "cluster-2"}),
           .exit_code = 1,
           .err_contains = "shard name argument conflict, specified as positional argument and --name flag",
           .calls = {}},
          {.name = "shards list",
           .args = Cmd({"shards", "list", "--cluster-id", "cluster-2", "--limit", "7"}),
           .out_contains = "| shard-1 |",
           .calls = {{"ClusterService/ListShards", R"({"cluster_id":"cluster-2","page_size":"7"})"}}},
          {.name = "shards add",
           .args = Cmd({"shards", "add", "shard-3", "--cluster-id", "cluster-2", "--host",
                        "zone-id=z1,subnet-id=subnet-1,assign-public-ip", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/AddShard",
                      R"({"cluster_id":"cluster-2","shard_name":"shard-3","host_specs":[{"zone_id":"z1",)"
                      R"("subnet_id":"subnet-1","assign_public_ip":true}]})"}}},
          {.name = "shards add refuses a priority it would not send, and says why",
           .args = Cmd(
               {"shards", "add", "shard-3", "--cluster-id", "cluster-2", "--host", "zone-id=z1,replica-priority=5"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"5\" for \"replica-priority\" property: 'replica-priority' cannot be "
                           "set for the hosts of a sharded cluster: it would not be applied",
           .calls = {}},
          {.name = "shards add: the priority key written bare is refused the same way",
           .args =
               Cmd({"shards", "add", "shard-3", "--cluster-id", "cluster-2", "--host", "zone-id=z1,replica-priority"}),
           .exit_code = 1,
           .err_contains = "'replica-priority' cannot be set for the hosts of a sharded cluster",
           .calls = {}},
          {.name = "shards delete by --name: no progress line",
           .args = Cmd({"shards", "delete", "--name", "shard-1", "--cluster-id", "cluster-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/DeleteShard", R"({"cluster_id":"cluster-2","shard_name":"shard-1"})"}}},
      });
  // The table's last row deleted shard-1; it is put back so that the run below finds both shards
  // to delete.
  rd::Shard shard;
  shard.set_name("shard-1");
  shard.set_cluster_id("cluster-2");
  cloud_->Parts().Put("cluster-2", shard);
  // Run without --async and with positional names, the form that prints a progress line per shard.
  // The row with --name above prints none.
  auto r = RunCase(*cloud_, {.args = Cmd({"shards", "delete", "shard-1", "shard-2", "--cluster-id", "cluster-2"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(r.err.find("'shard-1' is deleting\n"), r.err.find("'shard-2' is deleting\n")) << r.err;
}

TEST_F(RedisTest, BackupsPresetsAndLogs) {
  // One message serves for both backups: each Put stores a copy, so changing the id to b2
  // afterwards leaves the stored b1 alone, and the two share their time and source cluster.
  rd::Backup backup;
  backup.set_id("b1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  backup.mutable_created_at()->set_seconds(1700000000);
  cloud_->Put(RD "BackupService", std::make_unique<rd::Backup>(backup));
  backup.set_id("b2");
  cloud_->Put(RD "BackupService", std::make_unique<rd::Backup>(backup));
  auto preset = std::make_unique<rd::ResourcePreset>();
  preset->set_id("hm1.nano");
  preset->add_zone_ids("zone-a");
  preset->add_zone_ids("zone-b");
  // 8 * 2^30 bytes, printed as 8.0 GB. The 64-bit type is needed, because the result, 8589934592,
  // does not fit in a 32-bit int.
  preset->set_memory(int64_t{8} << 30);
  cloud_->Put(RD "ResourcePresetService", std::move(preset));
  // Two records a second apart. The first has the columns that the text form prints; the second
  // has a message alone, to show what becomes of missing ones.
  cloud_->Logs().Seed(tests::testcloud::kRedisStreamLogs, "cluster-1",
                      {{.seconds = 1700000001,
                        .columns = {{"hostname", "host-1.cluster-1.db.internal"},
                                    {"pid", "42"},
                                    {"role", "M"},
                                    {"message", "ready"}}},
                       {.seconds = 1700000002, .columns = {{"message", "no host"}}}});
  // The text form of a log line is host, [pid:role], time, message. "host-1.cluster-1.db.internal"
  // is cut at its first dot to host-1, and 1700000001 gives 22:13:21. Missing columns leave their
  // places empty and keep the punctuation, so the second record starts with ": [:]". The two
  // backups in the first case are fetched one Get at a time, in argument order.
  RunCases(*cloud_,
           {
               {.name = "backup get of two",
                .args = Cmd({"backup", "get", "b1", "b2"}),
                .out_contains = "| b2 | 2023-11-14 22:13:20 | cluster-1         |",
                .calls = {{"BackupService/Get", R"({"backup_id":"b1"})"}, {"BackupService/Get", R"({"backup_id":"b2"})"}}},
               {.name = "backup get needs an id",
                .args = Cmd({"backup", "get"}),
                .exit_code = 1,
                .err_contains = "requires at least 1 arg(s)",
                .calls = {}},
               {.name = "backup list: one page in the folder",
                .args = Cmd({"backup", "list", "--limit", "5"}),
                .out_contains = "| b1 |",
                .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
               {.name = "resource-preset list",
                .args = Cmd({"resource-preset", "list"}),
                .out = "+----------+----------------+--------+\n"
                       "|    ID    |    ZONE IDS    | MEMORY |\n"
                       "+----------+----------------+--------+\n"
                       "| hm1.nano | zone-a, zone-b | 8.0 GB |\n"
                       "+----------+----------------+--------+\n\n",
                .calls = {{"ResourcePresetService/List", R"({"page_size":"1000"})"}}},
               {.name = "list-logs in text: the host's first label, an empty host",
                .args = Cmd({"cluster", "list-logs", "cache"}),
                .out = "host-1: [42:M] 2023-11-14 22:13:21.000+00 ready\n"
                       ": [:] 2023-11-14 22:13:22.000+00 no host\n",
                .check_calls = false},
               {.name = "list-logs in json prints the records",
                .args = Cmd({"cluster", "list-logs", "cache", "--limit", "1", "--format", "json"}),
                .out_contains = "\"message\": {",
                .check_calls = false},
               {.name = "list-logs: --follow and --until",
                .args = Cmd({"cluster", "list-logs", "cache", "--follow", "--until", "1h"}),
                .exit_code = 1,
                .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
                .check_calls = false},
           });
}

TEST_F(RedisTest, HelpOfEverySubgroup) {
  for (const char* group : {"cluster", "hosts", "backup", "resource-preset", "shards"}) {
    SCOPED_TRACE(group);
    // Written without Cmd, as help needs no folder. It goes to standard output with exit code 0,
    // so it is r.out that is searched.
    auto r = RunCase(*cloud_, {.args = {"managed-redis", group, "--help"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
  }
  // A shard's hosts list replica-priority among the --host keys, though they
  // refuse it.
  ExpectHelp({{{"redis", "shards", "add"}, "managed-redis_shards_add"}});
  // Uses the group's other name, redis, where the loop above uses managed-redis.
  auto r = RunCase(*cloud_, {.args = {"redis", "cluster", "update-config", "--help"}});
  // The newline in the searched text makes the key end its line, so the help has to list the
  // dotted name of the limit's part by itself and not as the start of something longer.
  EXPECT_NE(r.out.find("client_output_buffer_limit_normal.soft_seconds\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("https://redis.io/docs/reference/eviction/"), std::string::npos) << r.out;
}

#undef RD

}  // namespace
}  // namespace oru::testing
