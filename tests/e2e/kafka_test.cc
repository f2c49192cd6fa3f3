// The managed-kafka group end to end against the test cloud's Kafka service:
// clusters of versions 2.8, 3.5 and 2.6 and one without a config, their
// topics, users, connectors, hosts and logs; one case table per subgroup.
#include <gtest/gtest.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "tests/support/cli_cases.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/kafka_engine.h"
#include "tests/testcloud/log_streams.h"
#include "zarvok/cloud/mdb/kafka/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/connector.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/topic.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/user.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"

namespace oru::testing {
namespace {

namespace kf = ::zarvok::cloud::mdb::kafka::v1;
using tests::testcloud::TestCloud;

// A macro rather than a constant, because the preprocessor lets adjacent string literals join: KF
// "ClusterService" becomes "zarvok.cloud.mdb.kafka.v1.ClusterService" at compile time. A const
// char* variable in its place would not compile in those spots.
#define KF "zarvok.cloud.mdb.kafka.v1."

// Turns the part of a command line that matters to a case into a full one: {"cluster", "get",
// "orders"} becomes managed-kafka cluster get orders --folder-id folder-1. The folder goes last,
// so a list passed in must not end with a flag that still waits for its value, or that flag would
// take "--folder-id" as its value. The help cases spell their arguments out instead, since they
// need no folder.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-kafka"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// GoogleTest builds a new fixture object for each TEST_F, so each test starts from a freshly
// seeded cloud and nothing it creates or deletes reaches another test. Inside one test all the
// cases work on the same cloud_ object, so their order within a table can matter.
class KafkaTest : public ::testing::Test {
 protected:
  // Seeds the data that the expected tables and requests below are written against. A changed
  // name, count, size or insertion order here shows up as a failed literal comparison in some
  // test, so change the two together. Topics, users, connectors and hosts all belong to cluster-1;
  // the other clusters exist for their versions.
  void SetUp() override {
    // Has to come first: every later statement of SetUp stores something through cloud_, which is
    // null until this line.
    cloud_ = TestCloud::Start();
    // The three versions cover the three outcomes for broker and topic settings. 2.8 puts them
    // into the members ending in _2_8, 3.5 into those ending in _3, and 2.6 is refused as soon as
    // a setting is given, though a request without settings still goes through.
    cloud_->Put(KF "ClusterService", Cluster("cluster-1", "events", "2.8"));
    cloud_->Put(KF "ClusterService", Cluster("cluster-2", "orders", "3.5"));
    cloud_->Put(KF "ClusterService", Cluster("cluster-3", "legacy", "2.6"));
    // Cluster() calls mutable_config() even for an empty version, which makes the config message
    // present. clear_config() removes the message itself, so this cluster covers an absent config
    // and not just an empty version string. An update with --num-partitions then has to fail with
    // Kafka version "" in its message.
    auto bare = Cluster("cluster-4", "bare", "");
    bare->clear_config();
    cloud_->Put(KF "ClusterService", std::move(bare));
    // Lets --network-name kafka-net be resolved to network-1 by a NetworkService/List call in the
    // create case of ClusterCommands. It sits in folder-1 because Cmd passes that folder. The
    // other create cases give --network-id and need no lookup.
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("kafka-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // Both topics get 3 partitions and no replication factor, so the topic table has to print 3
    // and, for the absent value, 0.
    for (const char* name : {"clicks", "views"}) {
      kf::Topic topic;
      topic.set_name(name);
      // The cluster id is given twice for each part, in the message and as the first argument of
      // Put. Keep the two equal, here and in the users, connectors and hosts below.
      topic.set_cluster_id("cluster-1");
      topic.mutable_partitions()->set_value(3);
      cloud_->Parts().Put("cluster-1", topic);
    }
    kf::User user;
    user.set_name("alice");
    user.set_cluster_id("cluster-1");
    // Captures user by reference, so a grant goes to whatever the message holds at the time of the
    // call. All the grants for alice must therefore be made before user.Clear() below.
    auto grant = [&user](const std::string& topic, kf::Permission::AccessRole role) {
      auto* p = user.add_permissions();
      p->set_topic_name(topic);
      p->set_role(role);
    };
    // The topic orders is granted twice, with logs in between. The user table must merge the two
    // into "orders: consumer, producer" and still put "logs: admin" above it, so a renderer that
    // merely follows insertion order, one line per grant, fails.
    grant("orders", kf::Permission::ACCESS_ROLE_CONSUMER);
    grant("logs", kf::Permission::ACCESS_ROLE_ADMIN);
    grant("orders", kf::Permission::ACCESS_ROLE_PRODUCER);
    cloud_->Parts().Put("cluster-1", user);
    // The message is reused for bob. Clear() drops the name and the three grants of alice; without
    // it bob would be stored with her permissions, and the table expects his cell to be empty.
    user.Clear();
    user.set_name("bob");
    user.set_cluster_id("cluster-1");
    cloud_->Parts().Put("cluster-1", user);
    for (const char* name : {"mirror", "sink"}) {
      kf::Connector c;
      c.set_name(name);
      c.set_cluster_id("cluster-1");
      // Only mirror gets a task limit. For sink the wrapper message stays absent, which the
      // connector list must show as 0. The name is turned into a std::string because comparing a
      // const char* with a literal would compare addresses and not text.
      if (std::string(name) == "mirror") c.mutable_tasks_max()->set_value(4);
      cloud_->Parts().Put("cluster-1", c);
    }
    // Stores one host of cluster-1. Health and disk type are left unset on purpose of the table in
    // HostsAndLogs, which expects UNKNOWN in the one column and a blank in the other. The disk
    // size is in bytes.
    auto host = [this](const std::string& name, kf::Host::Role role, int64_t disk) {
      kf::Host h;
      h.set_name(name);
      h.set_cluster_id("cluster-1");
      h.set_role(role);
      h.set_zone_id("zone-a");
      h.mutable_resources()->set_resource_preset_id("s2.micro");
      h.mutable_resources()->set_disk_size(disk);
      cloud_->Parts().Put("cluster-1", h);
    };
    // The hosts go in as zk-1, broker-2, broker-1, the exact reverse of the expected listing, so
    // the table proves a sort by role and then by name. 1536 bytes must print as 1.5 KB, since
    // 1536 / 1024 = 1.5.
    host("zk-1", kf::Host::ZOOKEEPER, 1536);
    // The operand is widened before the shift: 32 << 30 is 2 to the power 35 and does not fit a
    // 32-bit int.
    host("broker-2", kf::Host::KAFKA, int64_t{32} << 30);
    // Exactly 1 << 30 bytes is the boundary case for the size column. It must print as 1024.0 MB
    // and not as 1.0 GB, because the unit steps up only above the threshold, while the 32 << 30 of
    // broker-2 is well past it and prints as 32.0 GB.
    host("broker-1", kf::Host::KAFKA, int64_t{1} << 30);
  }

  // Builds a running, healthy cluster and hands its ownership to the caller, which passes it on to
  // the cloud or, for the bare one, alters it first. Within the fixture the plain name Cluster
  // means this function, so the message type has to be written kf::Cluster.
  static std::unique_ptr<kf::Cluster> Cluster(const std::string& id, const std::string& name,
                                              const std::string& version) {
    auto c = std::make_unique<kf::Cluster>();
    c->set_id(id);
    // Must be the folder that Cmd appends, as the list and the lookup of a cluster by name both
    // send folder_id folder-1.
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(kf::Cluster::RUNNING);
    c->set_health(kf::Cluster::ALIVE);
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC, the CREATED AT text that the
    // cluster table expects. The first log record in HostsAndLogs uses the same second.
    c->mutable_created_at()->set_seconds(1700000000);
    c->mutable_config()->set_version(version);
    return c;
  }

  // The last request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) {
    // The two literals join first, then method is appended: "ClusterService/Create" gives
    // "/zarvok.cloud.mdb.kafka.v1.ClusterService/Create". The caller therefore passes service and
    // method without the package, and only services of this one package can be asked for.
    auto calls = cloud_->Calls("/" KF + method);
    // back() on an empty sequence is undefined, so a method that was not called yields this text
    // instead. It matches none of the expected requests, and the failure message then says plainly
    // what happened.
    if (calls.empty()) return "no call";
    // The short form prints everything on one line with single spaces, which is what the literals
    // in VersionedSettingsAndMasks are written for. A wrapper that is present but holds false or 0
    // prints as empty braces, so it can be told from an absent one, which does not print.
    return calls.back().request().ShortDebugString();
  }

  // Owned by the fixture and released with it after the test body. The tests pass it on as
  // *cloud_, so it must stay set for the whole test.
  std::unique_ptr<TestCloud> cloud_;
};

// The default zones of a created cluster depend on the region this binary was built for, so the
// expected request is put together from the same parameter: the region followed by -c, -b and -a,
// in that order. It is set at program start, before the tests run, so GetParams must already work
// then.
const std::string kRegion = cli::buildtype::GetParams().Region;

// Printing help must send no request, hence the empty call lists. The first case uses the short
// name kafka where the others use managed-kafka, so it also covers the alias of the group.
TEST_F(KafkaTest, Help) {
  RunCases(*cloud_,
           {{.name = "the group lists its subgroups",
             .args = {"kafka", "--help"},
             .out_contains = "  connector-mirrormaker Manage Kafka Mirrormaker connector.\n",
             .calls = {}},
            {.name = "cluster update hides the disk types",
             .args = {"managed-kafka", "cluster", "update", "--help"},
             .out_contains = "--zookeeper-resource-preset",
             .calls = {}},
            {.name = "cluster create lists the deprecated switch with its notice",
             .args = {"managed-kafka", "cluster", "create", "--help"},
             .out_contains = "Whether a Kafka cluster allows to manage topics via AdminAPI. (DEPRECATED: this feature "
                             "enabled permanently and can't be disabled.)\n",
             .calls = {}},
            {.name = "cluster update too",
             .args = {"managed-kafka", "cluster", "update", "--help"},
             .out_contains = "Whether a Kafka cluster allows to manage topics via AdminAPI. (DEPRECATED: this feature "
                             "enabled permanently and can't be disabled.)\n",
             .calls = {}},
            {.name = "topic create names the values of its enumerations itself",
             .args = {"managed-kafka", "topic", "create", "--help"},
             .out_contains = "Possible values are: compact, delete, compact_and_delete.\n",
             .calls = {}}});
  // The table above looks for text that is present; absence has to be checked by hand on the
  // result of a single run. Hidden does not mean removed: a case in ClusterCommands passes
  // --disk-type network-ssd and expects it in the request.
  auto r = RunCase(*cloud_, {.args = {"managed-kafka", "cluster", "update", "--help"}});
  // The search includes both dashes, so a longer flag that starts with --disk-type would fail it
  // too, while a prefixed one such as --zookeeper-disk-type would not, having only one dash before
  // "disk".
  EXPECT_EQ(r.out.find("--disk-type"), std::string::npos);
}

// The main rule kept here is that the cluster version is needed only when a broker setting is
// given. Updating the description expects a single Update call and no read of the cluster, while
// --num-partitions on cluster-4 fails over its version. On create there is no cluster to read, so
// broker settings without --version are refused. A deprecated switch alone does not count as a
// change: --unmanaged-topics still ends in "no fields to update".
TEST_F(KafkaTest, ClusterCommands) {
  // Expected calls are written as service and method without the package, also for NetworkService,
  // which lives in another one. Their bodies follow the protobuf JSON mapping: 64-bit integers are
  // strings, as in "page_size":"5", and mask paths are in camel case, so
  // config_spec.kafka.resources.disk_type_id reads configSpec.kafka.resources.diskTypeId.
  const std::string create = "ClusterService/Create";
  // The first case names one cluster by name and one by id and expects rows in the order of the
  // arguments, not of the ids. The delete of cluster-3 and cluster-4 stands last, after the update
  // case that needs cluster-4 to exist; put new cases that use either of them above it.
  RunCases(
      *cloud_,
      {
          {.name = "get of two is the table, in argument order",
           .args = Cmd({"cluster", "get", "orders", "cluster-1"}),
           .out = "+-----------+--------+---------------------+--------+---------+\n"
                  "|    ID     |  NAME  |     CREATED AT      | HEALTH | STATUS  |\n"
                  "+-----------+--------+---------------------+--------+---------+\n"
                  "| cluster-2 | orders | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
                  "| cluster-1 | events | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
                  "+-----------+--------+---------------------+--------+---------+\n\n",
           .check_calls = false},
          {.name = "list sends one page of --limit",
           .args = Cmd({"cluster", "list", "--limit", "5", "--format", "json"}),
           .out_contains = "\"name\": \"bare\"",
           .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "create: network by name, environment any case, the default zones and one broker",
           .args = Cmd({"cluster", "create", "new", "--network-name", "kafka-net", "--environment", "Prestable",
                        "--resource-preset", "s2.micro", "--async", "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"NetworkService/List", ""},
                     {create, R"({"folder_id":"folder-1","name":"new","environment":"PRESTABLE","config_spec":{)"
                              R"("kafka":{"resources":{"resource_preset_id":"s2.micro"}},"zookeeper":{"resources":{}},)"
                              R"("zone_id":[")" +
                                  kRegion + R"(-c",")" + kRegion + R"(-b",")" + kRegion +
                                  R"(-a"],"brokers_count":"1","access":{}},"network_id":"network-1"})"}},
           .check_calls = true},
          {.name = "broker settings need a version",
           .args = Cmd({"cluster", "create", "new", "--network-id", "network-1", "--sasl-enabled-mechanisms",
                        "scram-sha-512,SCRAM_SHA_256,scram-sha-512"}),
           .exit_code = 1,
           .err_contains = "Kafka cluster version should be specified explicitly",
           .check_calls = false},
          {.name = "SASL names in any form, duplicates dropped, into the version-3 settings",
           .args = Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5",
                        "--sasl-enabled-mechanisms", "scram-sha-512,SCRAM_SHA_256,scram-sha-512", "--async"}),
           .out_contains = "id:",
           .calls = {{create, ""}},
           .check_calls = false},
          {.name = "an empty cipher suite list needs a version too",
           .args = Cmd({"cluster", "create", "new", "--network-id", "network-1", "--ssl-cipher-suites="}),
           .exit_code = 1,
           .err_contains = "Kafka cluster version should be specified explicitly",
           .calls = {}},
          {.name = "an unknown mechanism",
           .args = Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5",
                        "--sasl-enabled-mechanisms", "plain"}),
           .exit_code = 1,
           .err_contains = "not supported sasl mechanism: \"plain\". Valid values: `SCRAM-SHA-256`, `SCRAM-SHA-512`",
           .check_calls = false},
          {.name = "a 2.6 cluster with settings is refused",
           .args = Cmd(
               {"cluster", "create", "new", "--network-id", "network-1", "--version", "2.6", "--num-partitions", "3"}),
           .exit_code = 1,
           .err_contains = "Kafka version \"2.6\" is not supported by current version of oru",
           .check_calls = false},
          {.name = "update with nothing to change",
           .args = Cmd({"cluster", "update", "events", "--unmanaged-topics"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "flag --unmanaged-topics is deprecated: this feature enabled permanently and can't "
                           "be disabled.\nERROR: no fields to update",
           .check_calls = false},
          {.name = "update of the description reads no version",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--description", "d", "--async"}),
           .out_contains = "id:",
           .calls = {{"ClusterService/Update", R"({"cluster_id":"cluster-1","update_mask":"description",)"
                                               R"("description":"d","config_spec":{"kafka":{"resources":{}},)"
                                               R"("zookeeper":{"resources":{}},"access":{}}})"}}},
          {.name = "a cluster without a config has no version",
           .args = Cmd({"cluster", "update", "--id", "cluster-4", "--num-partitions", "3"}),
           .exit_code = 1,
           .err_contains = "Kafka version \"\" is not supported by current version of oru",
           .check_calls = false},
          {.name = "the hidden disk type is accepted",
           .args = Cmd({"cluster", "update", "--id", "cluster-2", "--disk-type", "network-ssd", "--async"}),
           .out_contains = "id:",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-2","update_mask":"configSpec.kafka.resources.diskTypeId",)"
                      R"("config_spec":{"kafka":{"resources":{"disk_type_id":"network-ssd"}},)"
                      R"("zookeeper":{"resources":{}},"access":{}}})"}}},
          {.name = "reschedule to the next window sends no time",
           .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-2", "--reschedule-type",
                        "next-available-window", "--async"}),
           .out_contains = "id:",
           .calls = {{"ClusterService/RescheduleMaintenance",
                      R"({"cluster_id":"cluster-2","reschedule_type":"NEXT_AVAILABLE_WINDOW"})"}}},
          {.name = "delete of two announces each",
           .args = Cmd({"cluster", "delete", "cluster-3", "cluster-4"}),
           .err_contains = "'cluster-3' is deleting\n'cluster-4' is deleting\n",
           .check_calls = false},
      });
}

// A weekly window needs an hour from 1 to 24 and a day, and the hour is checked first: hour=24
// without a day passes the range check and fails on the day. An anytime window takes neither.
// Update and create differ when the type is missing: update refuses hour=3 alone, while create
// accepts it and sends no window.
TEST_F(KafkaTest, MaintenanceWindow) {
  // Gives each string its own --maintenance-window flag, in order, so the position in the list is
  // the use number that the errors quote. An hour carries over between uses but a type does not:
  // after {"type=weekly,day=MON", "hour=3", "type="} the hour is 3 from use 2, the weekly of use 1
  // is gone, and the update is refused.
  auto update = [](std::vector<std::string> windows) {
    // The cluster is given by --id, so no lookup by name is sent and an accepted case can expect
    // the Update call alone.
    std::vector<std::string> args = {"cluster", "update", "--id", "cluster-2", "--async"};
    for (auto& w : windows) {
      args.push_back("--maintenance-window");
      args.push_back(w);
    }
    return Cmd(args);
  };
  // The case for the cluster "nosuch" pins the order of the checks. It expects the complaint about
  // the hour and an empty call list; if the name were looked up first, a List call would be sent
  // before the window was examined.
  RunCases(*cloud_,
           {{.name = "weekly without an hour",
             .args = update({"type=weekly,day=MON"}),
             .exit_code = 1,
             .err_contains = "'hour' should be specified with weekly maintenance type",
             .check_calls = false},
            {.name = "weekly with hour 0",
             .args = update({"type=weekly,hour=0,day=MON"}),
             .exit_code = 1,
             .err_contains = "Weekly hour need to be between 1 and 24 but used 0",
             .check_calls = false},
            {.name = "weekly without a day",
             .args = update({"type=weekly,hour=24"}),
             .exit_code = 1,
             .err_contains = "Weekly day need to be specified",
             .check_calls = false},
            {.name = "anytime with a day",
             .args = update({"type=anytime,day=sun"}),
             .exit_code = 1,
             .err_contains = "Do not specify day or hour of window with anytime window type.",
             .check_calls = false},
            {.name = "an hour of an earlier use stays given",
             .args = update({"hour=5", "type=weekly,day=sun"}),
             .out_contains = "id:",
             .calls = {{"ClusterService/Update",
                        R"({"cluster_id":"cluster-2","update_mask":"maintenanceWindow","config_spec":{"kafka":)"
                        R"({"resources":{}},"zookeeper":{"resources":{}},"access":{}},"maintenance_window":)"
                        R"({"weekly_maintenance_window":{"day":"SUN","hour":"5"}}})"}}},
            {.name = "a window that names no type, day or hour: the mask names it, none is sent",
             .args = update({"type="}),
             .out_contains = "id:",
             .calls = {{"ClusterService/Update",
                        R"({"cluster_id":"cluster-2","update_mask":"maintenanceWindow","config_spec":{"kafka":)"
                        R"({"resources":{}},"zookeeper":{"resources":{}},"access":{}}})"}}},
            {.name = "an hour without a type: refused",
             .args = update({"hour=3"}),
             .exit_code = 1,
             .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly\n",
             .calls = {}},
            // The hour of an earlier use carries over: the refusal names that use.
            {.name = "a last use that names nothing after an hour",
             .args = update({"type=weekly,day=MON", "hour=3", "type="}),
             .exit_code = 1,
             .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly (its hour 3 "
                             "carries over from use 2 of --maintenance-window)\n",
             .calls = {}},
            {.name = "a last use with a day only after an hour",
             .args = update({"hour=4", "day=SUN"}),
             .exit_code = 1,
             .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly (its hour 4 "
                             "carries over from use 1 of --maintenance-window)\n",
             .calls = {}},
            {.name = "the window is told before the cluster is looked up",
             .args = Cmd({"cluster", "update", "nosuch", "--maintenance-window", "type=weekly,day=MON"}),
             .exit_code = 1,
             .err_contains = "ERROR: 'hour' should be specified with weekly maintenance type\n",
             .calls = {}},
            {.name = "create: keys without a type send no window",
             .args = Cmd({"cluster", "create", "new", "--network-id", "network-1", "--zone-ids", "zone-a",
                          "--maintenance-window", "hour=3", "--async"}),
             .out_contains = "id:",
             .calls = {{"ClusterService/Create",
                        R"({"folder_id":"folder-1","name":"new","environment":"PRODUCTION","config_spec":{)"
                        R"("kafka":{"resources":{}},"zookeeper":{"resources":{}},"zone_id":["zone-a"],)"
                        R"("brokers_count":"1","access":{}},"network_id":"network-1"})"}}}});
}

// Hosts come from the parts seeded in SetUp, but log records are seeded here, as no other test
// reads them. The two listings name cluster-1 differently, by its name events and by its id.
TEST_F(KafkaTest, HostsAndLogs) {
  // The first record fills every column used by the line format, and its 5000000 nanoseconds must
  // print as .005. The second has neither hostname nor severity: its line must keep the
  // separators, starting with a space and showing [] for the severity, and its whole second must
  // print as .000.
  cloud_->Logs().Seed(tests::testcloud::kKafkaStreamLogs, "cluster-1",
                      {{.seconds = 1700000000,
                        .nanos = 5000000,
                        .columns = {{"hostname", "broker-1.cluster-1.internal"},
                                    {"origin", "kafka"},
                                    {"severity", "INFO"},
                                    {"message", "started"}}},
                       {.seconds = 1700000001, .columns = {{"origin", "kafka"}, {"message", "no host"}}}});
  // Both outputs are compared in full, since column widths, row order and the empty fields are the
  // point of the cases. No calls are checked.
  RunCases(*cloud_,
           {{.name = "KAFKA hosts first, by name; sizes by the strict thresholds",
             .args = Cmd({"cluster", "list-hosts", "events"}),
             .out = "+----------+-----------+---------+---------+----------+-----------+-----------+\n"
                    "|   NAME   |   ROLE    | HEALTH  | ZONE ID |  PRESET  | DISK SIZE | DISK TYPE |\n"
                    "+----------+-----------+---------+---------+----------+-----------+-----------+\n"
                    "| broker-1 | KAFKA     | UNKNOWN | zone-a  | s2.micro | 1024.0 MB |           |\n"
                    "| broker-2 | KAFKA     | UNKNOWN | zone-a  | s2.micro | 32.0 GB   |           |\n"
                    "| zk-1     | ZOOKEEPER | UNKNOWN | zone-a  | s2.micro | 1.5 KB    |           |\n"
                    "+----------+-----------+---------+---------+----------+-----------+-----------+\n\n",
             .check_calls = false},
            {.name = "a log line per record; no host gives an empty first field",
             .args = Cmd({"cluster", "list-logs", "cluster-1"}),
             .out = "broker-1 - kafka: [INFO] 2023-11-14 22:13:20.005+00 started\n"
                    " - kafka: [] 2023-11-14 22:13:21.000+00 no host\n",
             .check_calls = false}});
  // Following with an end is the user's mistake: the message alone, no ids.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "list-logs", "cluster-1", "--follow", "--until", "1h"})});
  // The command must fail over the pair of flags instead of starting to follow the log, which
  // would have no end of its own.
  EXPECT_EQ(r.exit_code, 1);
  // Compared for equality and not by substring: a search for the message would still pass if
  // request ids or other lines were printed after it.
  EXPECT_EQ(r.err, "ERROR: flags 'until' and 'follow' are exclusive and cannot be set together\n");
}

// Without settings a topic is created by one Create call. A setting such as --cleanup-policy first
// costs a ClusterService/Get, because the version decides between topic_config_2_8 and
// topic_config_3. On cluster-3 this gives two outcomes: compact is refused after the Get and
// before any Create, while unspecified counts as no setting, so the topic is created without the
// version being read.
TEST_F(KafkaTest, Topics) {
  const std::string create = "TopicService/Create";
  // Partitions and replication factor default to 1, and a flag given empty removes its default:
  // --partitions= sends only the replication factor. Policy names are taken with dashes and with
  // or without their enumeration prefix, so compact-and-delete and cleanup-policy-compact both
  // resolve. An update by cluster name sends its List even when it then finds nothing to change.
  RunCases(
      *cloud_,
      {
          {.name = "get of two is the table",
           .args = Cmd({"topic", "get", "clicks", "views", "--cluster-name", "events"}),
           .out = "+--------+------------------+--------------------+\n"
                  "|  NAME  | PARTITIONS COUNT | REPLICATION FACTOR |\n"
                  "+--------+------------------+--------------------+\n"
                  "| clicks |                3 |                  0 |\n"
                  "| views  |                3 |                  0 |\n"
                  "+--------+------------------+--------------------+\n\n",
           .check_calls = false},
          {.name = "create without settings reads no cluster",
           .args = Cmd({"topic", "create", "t2", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id:",
           .calls = {{create, R"({"cluster_id":"cluster-1","topic_spec":{"name":"t2","partitions":"1",)"
                              R"("replication_factor":"1"}})"}}},
          {.name = "an empty --partitions leaves it absent",
           .args = Cmd({"topic", "create", "t3", "--cluster-id", "cluster-1", "--partitions=", "--async"}),
           .out_contains = "id:",
           .calls = {{create, R"({"cluster_id":"cluster-1","topic_spec":{"name":"t3","replication_factor":"1"}})"}}},
          {.name = "on 2.8 the policy goes by name into the 2.8 settings",
           .args = Cmd({"topic", "create", "t4", "--cluster-id", "cluster-1", "--cleanup-policy",
                        "compact-and-delete", "--retention-ms", "1000", "--preallocate", "--async"}),
           .out_contains = "id:",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                     {create, R"({"cluster_id":"cluster-1","topic_spec":{"name":"t4","partitions":"1",)"
                              R"("replication_factor":"1","topic_config_2_8":{"cleanup_policy":)"
                              R"("CLEANUP_POLICY_COMPACT_AND_DELETE","retention_ms":"1000","preallocate":true}}})"}}},
          {.name = "on 3.5 the version-3 settings; the prefixed name is taken",
           .args = Cmd({"topic", "create", "t5", "--cluster-id", "cluster-2", "--cleanup-policy",
                        "cleanup-policy-compact", "--async"}),
           .out_contains = "id:",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"},
                     {create, R"({"cluster_id":"cluster-2","topic_spec":{"name":"t5","partitions":"1",)"
                              R"("replication_factor":"1","topic_config_3":{"cleanup_policy":"CLEANUP_POLICY_COMPACT"}}})"}}},
          {.name = "on 2.6 refused before the create",
           .args = Cmd({"topic", "create", "t6", "--cluster-id", "cluster-3", "--cleanup-policy", "compact"}),
           .exit_code = 1,
           .err_contains = "Kafka version \"2.6\" is not supported by current version of oru",
           .calls = {{"ClusterService/Get", ""}}},
          {.name = "an unspecified policy is no setting",
           .args = Cmd({"topic", "create", "t7", "--cluster-id", "cluster-3", "--cleanup-policy", "unspecified",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{create, R"({"cluster_id":"cluster-3","topic_spec":{"name":"t7","partitions":"1",)"
                              R"("replication_factor":"1"}})"}}},
          {.name = "update of the partitions alone reads no version",
           .args = Cmd({"topic", "update", "clicks", "--cluster-id", "cluster-1", "--partitions", "3", "--async"}),
           .out_contains = "id:",
           .calls = {{"TopicService/Update", R"({"cluster_id":"cluster-1","topic_name":"clicks",)"
                                             R"("update_mask":"topicSpec.partitions","topic_spec":{"partitions":"3"}})"}}},
          {.name = "update with no flags: the cluster is looked up first",
           .args = Cmd({"topic", "update", "clicks", "--cluster-name", "events"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {{"ClusterService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"events\""})"}}},
          {.name = "delete of two announces each",
           .args = Cmd({"topic", "delete", "clicks", "views", "--cluster-id", "cluster-1"}),
           .err_contains = "'clicks' is deleting\n'views' is deleting\n",
           .check_calls = false},
      });
}

// Covers both directions of permissions: rendering the grants of SetUp as a table, and parsing
// --permission into the request. A topic that is missing and one that is given empty are separate
// errors, as the first is refused by the parser as an unset required property and the second by a
// later check of the value.
TEST_F(KafkaTest, Users) {
  // In the table one user may take several lines: alice has two topics, so her second line leaves
  // the name blank, and the shorter line is padded to the width of "orders: consumer, producer".
  // When parsed, role names ignore case, may carry the long access_role_ prefix and may stand in
  // brackets: [access_role_admin] becomes ACCESS_ROLE_ADMIN.
  RunCases(
      *cloud_,
      {
          {.name = "permissions render by topic, roles sorted, lines padded",
           .args = Cmd({"user", "list", "--cluster-id", "cluster-1"}),
           .out = "+-------+----------------------------+\n"
                  "| NAME  |        PERMISSIONS         |\n"
                  "+-------+----------------------------+\n"
                  "| alice | logs: admin                |\n"
                  "|       | orders: consumer, producer |\n"
                  "| bob   |                            |\n"
                  "+-------+----------------------------+\n\n",
           .check_calls = false},
          {.name = "create with roles in any case and their long names",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--password", "pass-word-9",
                        "--permission", "topic=t,role=Producer", "--permission", "topic=u,role=[access_role_admin]",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"carol","password":"pass-word-9",)"
                      R"("permissions":[{"topic_name":"t","role":"ACCESS_ROLE_PRODUCER"},)"
                      R"({"topic_name":"u","role":"ACCESS_ROLE_ADMIN"}]}})"}}},
          {.name = "an unknown role",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--permission", "topic=t,role=reader"}),
           .exit_code = 1,
           .err_contains = "flag --permission: invalid value for topic access role: \"reader\". Valid values are: "
                           "producer, consumer, admin.",
           .check_calls = false},
          {.name = "an empty topic",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--permission", "topic=,role=admin"}),
           .exit_code = 1,
           .err_contains = "flag --permission: 'topic' property is empty",
           .check_calls = false},
          {.name = "a missing topic is refused when parsed",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--permission", "role=admin"}),
           .exit_code = 1,
           .err_contains = "required property 'topic' is not set",
           .calls = {}},
          {.name = "update of the password alone",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--password", "pass-word-8",
                        "--async"}),
           .out_contains = "id:",
           .calls = {{"UserService/Update", R"({"cluster_id":"cluster-1","user_name":"alice",)"
                                            R"("update_mask":"password","password":"pass-word-8"})"}}},
          {.name = "update with no flags",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
      });
  // The password is a secret of the debug command line and the logs.
  RunCases(*cloud_, {{.name = "no password in the debug output",
                      .args = Cmd({"user", "create", "dave", "--cluster-id", "cluster-1", "--password",
                                   "secret-pass-1", "--async"}),
                      .out_contains = "id:",
                      .check_calls = false,
                      .env = {{"ORU_CLI_DEBUG", "1"}},
                      .secrets = {{"the password", "secret-pass-1"}}}});
}

// Direction decides the side each cluster takes. For ingress the external cluster is the source
// and this cluster the target; for egress, covered in VersionedSettingsAndMasks, it is the other
// way round. Unlike user roles, directions must match exactly, so "Ingress" is refused.
TEST_F(KafkaTest, Connectors) {
  const std::string mm = "ConnectorService/Update";
  const std::string this_target = "connector_spec.connector_config_mirrormaker.target_cluster.this_cluster";
  // The case with --external-cluster e checks how a secret is hidden. The value appears twice in
  // the error and is masked both times, yet a blind replacement of every "e" would also break
  // words such as "property", so the expected text keeps them whole.
  RunCases(
      *cloud_,
      {
          {.name = "list shows the tasks, 0 when absent",
           .args = Cmd({"connector", "list", "--cluster-id", "cluster-1"}),
           .out = "+--------+-----------+\n"
                  "|  NAME  | TASKS MAX |\n"
                  "+--------+-----------+\n"
                  "| mirror |         4 |\n"
                  "| sink   |         0 |\n"
                  "+--------+-----------+\n\n",
           .check_calls = false},
          {.name = "pause of two announces each and lists both",
           .args = Cmd({"connector", "pause", "mirror", "sink", "--cluster-id", "cluster-1", "--format", "json"}),
           .out_contains = "\"status\": \"PAUSED\"",
           .err_contains = "'mirror' is pausing\n'sink' is pausing\n",
           .check_calls = false},
          {.name = "ingress: the external cluster is the source",
           .args = Cmd({"mirrormaker", "create", "mm", "--cluster-id", "cluster-1", "--direction", "ingress",
                        "--external-cluster", "alias=ext,bootstrap-servers=h1:9092", "--async"}),
           .out_contains = "id:",
           .calls = {{"ConnectorService/Create",
                      R"({"cluster_id":"cluster-1","connector_spec":{"name":"mm","connector_config_mirrormaker":)"
                      R"({"source_cluster":{"alias":"ext","external_cluster":{"bootstrap_servers":"h1:9092"}},)"
                      R"("target_cluster":{"this_cluster":{}}}}})"}}},
          {.name = "an unknown property of the secret external cluster is hidden, the words whole",
           .args = Cmd({"mirrormaker", "create", "mm", "--cluster-id", "cluster-1", "--direction", "ingress",
                        "--external-cluster", "e"}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid argument \"*** hidden ***\" for \"--external-cluster\" flag: unknown "
                           "property '*** hidden ***'\n",
           .calls = {}},
          {.name = "a direction is required",
           .args = Cmd({"mirrormaker", "create", "mm", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "Direction of mirrormaker connector must be specified. Valid values: [ingress egress].",
           .check_calls = false},
          {.name = "directions are lower case",
           .args = Cmd({"mirrormaker", "create", "mm", "--cluster-id", "cluster-1", "--direction", "Ingress"}),
           .exit_code = 1,
           .err_contains = "Not valid direction of mirrormaker connector: \"Ingress\". Valid values: [ingress egress].",
           .check_calls = false},
          {.name = "s3-sink update with nothing to change",
           .args = Cmd({"s3-sink", "update", "sink", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .check_calls = false},
      });
}

// Requests whose masks name version members print only as text.
TEST_F(KafkaTest, VersionedSettingsAndMasks) {
  // The cases fill this struct by position, so the order of the members is part of the table: a
  // new member belongs at the end, with a default. For the same reason a case that sets exit_code
  // must also write out secrets, as the ingress one does with an empty list.
  struct Case {
    // Used twice, as the name of the case run and as the trace for the check that follows it.
    std::string name;
    std::vector<std::string> args;
    // Service and method without the package, as Sent expects them.
    std::string method;
    // A fragment to be found in the text of the request, not the whole of it. Where the absence of
    // something matters, the fragment runs on to the next field: "kafka { resources { } }
    // zookeeper" leaves no room for a settings message, and "config_spec { kafka" none for a
    // version.
    std::string sent;
    // Pairs of a label and the value that must not be printed. The same value may stand in sent,
    // because the request itself has to carry it.
    std::vector<tests::testcloud::Secret> secrets = {};
    // The test cloud applies no path into a string map (properties.a) nor
    // one to a field its connectors do not show (a secret), and refuses the
    // update it received.
    int exit_code = 0;
  };
  // Three states of a flag are told apart. Not given: no path and no value. Given empty on update:
  // the path is in the mask but no value is sent. Given false: path and value, printed as
  // log_preallocate { }. Paths come out sorted whatever the order of the flags: retention before
  // partitions on the command line still gives partitions first. For repeated --external-cluster
  // uses, the keys of all go into the mask but only the values of the last are sent, so alias has
  // a path and no value.
  const std::vector<Case> cases = {
      {"topic update on 2.8: the mask rewritten, in order",
       Cmd({"topic", "update", "clicks", "--cluster-id", "cluster-1", "--retention-ms", "1000", "--partitions", "2",
            "--async"}),
       "TopicService/Update",
       "update_mask { paths: \"topic_spec.partitions\" paths: \"topic_spec.topic_config_2_8.retention_ms\" } "
       "topic_spec { partitions { value: 2 } topic_config_2_8 { retention_ms { value: 1000 } } }"},
      {"topic update on 2.8: an empty --preallocate names its path and sets nothing",
       Cmd({"topic", "update", "clicks", "--cluster-id", "cluster-1", "--preallocate=", "--async"}),
       "TopicService/Update",
       "update_mask { paths: \"topic_spec.topic_config_2_8.preallocate\" } topic_spec { topic_config_2_8 { } }"},
      {"SASL mechanisms of a 3.5 create, first occurrences in order",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5", "--sasl-enabled-mechanisms",
            "scram-sha-512,SCRAM_SHA_256,scram-sha-512", "--async"}),
       "ClusterService/Create",
       "kafka { resources { } kafka_config_3 { sasl_enabled_mechanisms: SASL_MECHANISM_SCRAM_SHA_512 "
       "sasl_enabled_mechanisms: SASL_MECHANISM_SCRAM_SHA_256 } }"},
      {"a 2.8 create copies the setting into the 2.8 message, nothing else set",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "2.8", "--num-partitions", "3",
            "--async"}),
       "ClusterService/Create", "kafka { resources { } kafka_config_2_8 { num_partitions { value: 3 } } }"},
      {"a 2.6 create without settings sends no settings and no error",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "2.6", "--async"}),
       "ClusterService/Create", "config_spec { version: \"2.6\" kafka { resources { } } zookeeper"},
      // A broker flag given empty sets nothing: an optional value stays
      // absent, an enumeration unspecified, no mechanism is named.
      {"a create whose broker flags are all given empty needs no version and sends no settings",
       Cmd({"cluster", "create", "new", "--network-id", "network-1",
            "--num-partitions=", "--log-preallocate=", "--compression-type=", "--sasl-enabled-mechanisms=", "--async"}),
       "ClusterService/Create", "config_spec { kafka { resources { } } zookeeper"},
      {"with a version they still choose no settings message",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5",
            "--log-retention-ms=", "--auto-create-topics-enable=", "--compression-type", "unspecified", "--async"}),
       "ClusterService/Create", "config_spec { version: \"3.5\" kafka { resources { } } zookeeper"},
      {"nor for 2.8",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "2.8",
            "--num-partitions=", "--async"}),
       "ClusterService/Create", "config_spec { version: \"2.8\" kafka { resources { } } zookeeper"},
      {"an empty cipher suite list is given: it chooses the settings message",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5",
            "--ssl-cipher-suites=", "--num-partitions=", "--async"}),
       "ClusterService/Create", "config_spec { version: \"3.5\" kafka { resources { } kafka_config_3 { } } zookeeper"},
      {"an optional switch given false is a setting",
       Cmd({"cluster", "create", "new", "--network-id", "network-1", "--version", "3.5", "--log-preallocate=false",
            "--async"}),
       "ClusterService/Create", "kafka { resources { } kafka_config_3 { log_preallocate { } } } zookeeper"},
      {"update of a 2.8 cluster: its own message and path; --version does not choose it",
       Cmd({"cluster", "update", "--id", "cluster-1", "--log-retention-hours", "24", "--version", "3.5", "--async"}),
       "ClusterService/Update",
       "update_mask { paths: \"config_spec.kafka.kafka_config_2_8.log_retention_hours\" paths: "
       "\"config_spec.version\" } config_spec { version: \"3.5\" kafka { resources { } kafka_config_2_8 { "
       "log_retention_hours { value: 24 } } }"},
      {"update of a 3.5 cluster keeps the version-3 path",
       Cmd({"cluster", "update", "--id", "cluster-2", "--log-retention-hours", "24", "--async"}),
       "ClusterService/Update",
       "update_mask { paths: \"config_spec.kafka.kafka_config_3.log_retention_hours\" } config_spec { kafka { "
       "resources { } kafka_config_3 { log_retention_hours { value: 24 } } }"},
      // An optional switch given empty names its path and sets nothing;
      // given false it sends false.
      {"update of a 3.5 cluster: an empty switch sets nothing, a false one sends false",
       Cmd({"cluster", "update", "--id", "cluster-2", "--log-preallocate=", "--auto-create-topics-enable=false",
            "--async"}),
       "ClusterService/Update",
       "update_mask { paths: \"config_spec.kafka.kafka_config_3.auto_create_topics_enable\" paths: "
       "\"config_spec.kafka.kafka_config_3.log_preallocate\" } config_spec { kafka { resources { } kafka_config_3 { "
       "auto_create_topics_enable { } } }"},
      {"mirrormaker update ingress: this cluster's path always, the alias on this side, properties, sorted",
       Cmd({"mirrormaker", "update", "mirror", "--cluster-id", "cluster-1", "--direction", "ingress", "--topics", "t1",
            "--this-cluster-alias", "me", "--properties", "b=2,a=1", "--async"}),
       "ConnectorService/Update",
       "update_mask { paths: \"connector_spec.connector_config_mirrormaker.target_cluster.alias\" paths: "
       "\"connector_spec.connector_config_mirrormaker.target_cluster.this_cluster\" paths: "
       "\"connector_spec.connector_config_mirrormaker.topics\" paths: \"connector_spec.properties.a\" paths: "
       "\"connector_spec.properties.b\" }",
       {},
       1},
      {"mirrormaker update egress: the keys of every use, the values of the last",
       Cmd({"mirrormaker", "update", "mirror", "--cluster-id", "cluster-1", "--direction", "egress",
            "--external-cluster", "sasl-username=u1,alias=x", "--external-cluster", "sasl-password=secret-sasl-1",
            "--async"}),
       "ConnectorService/Update",
       "update_mask { paths: \"connector_spec.connector_config_mirrormaker.source_cluster.this_cluster\" paths: "
       "\"connector_spec.connector_config_mirrormaker.target_cluster.alias\" paths: "
       "\"connector_spec.connector_config_mirrormaker.target_cluster.external_cluster.sasl_password\" paths: "
       "\"connector_spec.connector_config_mirrormaker.target_cluster.external_cluster.sasl_username\" } "
       "connector_spec { connector_config_mirrormaker { source_cluster { this_cluster { } } target_cluster { "
       "external_cluster { sasl_password: \"secret-sasl-1\" } } } }",
       {{"the SASL password", "secret-sasl-1"}},
       1},
      {"s3-sink update of the region sends the whole connection",
       Cmd({"s3-sink", "update", "sink", "--cluster-id", "cluster-1", "--region", "r", "--secret-access-key",
            "secret-key-77", "--async"}),
       "ConnectorService/Update",
       "update_mask { paths: \"connector_spec.connector_config_s3_sink.s3_connection.external_s3.region\" paths: "
       "\"connector_spec.connector_config_s3_sink.s3_connection.external_s3.secret_access_key\" } connector_spec { "
       "connector_config_s3_sink { s3_connection { external_s3 { secret_access_key: \"secret-key-77\" region: "
       "\"r\" } } } }",
       {{"the secret key", "secret-key-77"}},
       1},
  };
  // Each case makes two checks: RunCases looks at the exit code, the output and the secrets, then
  // the recorded request is compared as text. A case with exit code 1 still reaches the second
  // check, because the cloud records the request before it refuses it.
  for (const Case& c : cases) {
    // The comparison at the end of the loop knows nothing of the case, so without this trace its
    // failure would not say which entry was meant.
    SCOPED_TRACE(c.name);
    // With the debug log on, a secret reaches neither standard error nor the trace log.
    RunCases(*cloud_, {{.name = c.name,
                        .args = c.args,
                        .exit_code = c.exit_code,
                        .out_contains = c.exit_code == 0 ? "id:" : "",
                        .check_calls = false,
                        .env = {{"ORU_CLI_DEBUG", "1"}},
                        .secrets = c.secrets}});
    // Sent returns the newest call of the method, so this must come after the run of the same
    // case. Many cases share a method, so swapping the two steps would compare a case with the
    // request of an earlier one. The whole request is printed on a mismatch, as the fragment alone
    // would not show what differs.
    EXPECT_NE(Sent(c.method).find(c.sent), std::string::npos) << Sent(c.method);
  }
}

}  // namespace
}  // namespace oru::testing
