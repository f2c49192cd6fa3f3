// The user errors many command groups share, in one table of group by case:
// an object named both by its argument and by its flag, the
// managed-database creates without a network or with an environment they do
// not know, the managed-database updates left with nothing to change, and
// the settings updates of a cluster whose version has no settings, and the
// flags that carry a password given one cut at a comma.
// Each row fails before any call reaches the cloud, or after the lookups it
// lists. Then set-access-bindings under a profile that cannot be read, in
// the two orders of its question and the configuration.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/mdb_fixture.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/cluster.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// The cases, as the rows name them.
constexpr char kNameTwice[] = "a name twice";
// The command has neither --network-id nor --network-name. Several of these rows carry a second
// mistake as well, to show that the network is checked first.
constexpr char kNoNetwork[] = "no network";
// The environment is repeated in the error as typed, so the expected text differs from row to row
// and is written out there instead of in a shared constant.
constexpr char kUnknownEnvironment[] = "unknown environment";
// The command is well formed, but no flag that would change a field is given, or the one given is
// empty.
constexpr char kNothingToUpdate[] = "nothing to update";
// Unlike the other cases, these rows list a call: the version can be judged only from the cluster,
// so one ClusterService/Get comes before the error.
constexpr char kUnsupportedVersion[] = "a cluster without settings of its version";
// A comma separates the properties of such a flag, so a password that contains one falls apart:
// "Pa55,w0rdTail" becomes the password "Pa55" and a stray word "w0rdTail".
constexpr char kPasswordCut[] = "a password cut at a comma";

// Matched as a part of standard error, so it also fits where a prefix stands before it. Commands
// that print their own line first, and the one whose flag is --cname, spell out their text in the
// row.
constexpr char kNameTwiceError[] = "positional argument can not be used with flag '--name'";
// Shared by the no-network rows except the one of managed-mongodb, which looks only for the word
// "network".
constexpr char kNoNetworkError[] = "either --network-id or --network-name are required";
// Includes the "ERROR: " prefix, so the text has to be the start of the reported error and not a
// phrase inside a longer one.
constexpr char kNoFieldsError[] = "ERROR: no fields to update";
// A managed-database user whose password is cut at a comma; the rest of the
// password is a key the flag does not declare, hidden as the whole value is.
constexpr char kUserCut[] = "name=u,password=Pa55,w0rdTail";
// The error would show the secret in two places: the whole value, and the unknown property, which
// here is the tail of the password. Both must be replaced, while the flag's name and the reason
// stay readable. The closing newline is part of the expected text, so nothing may follow the
// hidden property on its line.
constexpr char kUserHiddenError[] =
    "ERROR: invalid argument \"*** hidden ***\" for \"--user\" flag: unknown property '*** hidden ***'\n";

// One row of the table. Rows are filled by position, so the order of the fields is the order of
// the values in Rows, and a new field belongs at the end with a default. A row that sets
// check_calls has to write out calls before it, as in "{}, false".
struct SharedError {
  // The words of the command line that name the group, used only in the name of the case.
  std::string group;
  // One of the case constants above. It goes into the reported name and does not choose what is
  // checked; that is done by the fields below.
  std::string error_case;
  // What sets the row apart from the other rows of its case, if anything.
  std::string detail;
  // The full command line without the program's name. Nothing is added to it later, so a row has
  // to carry its own --folder-id and whatever else the command needs to get as far as the error
  // under test.
  std::vector<std::string> args;
  int exit_code;
  // A text standard error holds.
  std::string err;
  // The calls that reach the cloud before the error: none unless listed;
  // not checked where `check_calls` is false.
  std::vector<ExpectedCall> calls = {};
  // Two rows turn this off: the name given twice for managed-mongodb and the unknown environment
  // of managed-kafka. They check the exit code and the error text, but say nothing of the calls
  // made before them.
  bool check_calls = true;
};

// The rows; `spec` is an API specification file for the commands that read one.
std::vector<SharedError> Rows(const std::string& spec) {
  // Many rows hold two mistakes, or a mistake and a name to look up, and the expected error tells
  // which check comes first. For example, managed-mysql with neither a network nor a single name
  // reports the network; with --network-name db-net and a name given twice it reports the name and
  // makes no call, so the lookup had not started. The detail text states that order. A change in
  // the order of checks breaks these rows even if each check still works. spec is used by the
  // api-gateway row alone.
  return {
      // An object named by its argument and by its flag.
      {"audit-trails trail", kNameTwice, "",
       {"audit-trails", "trail", "create", "t", "--name", "u", "--destination-log-group-id", "g",
        "--filter-all-cloud-id", "c", "--folder-id", "folder-1"},
       1, kNameTwiceError},
      {"cdn origin-group", kNameTwice, "",
       {"cdn", "origin-group", "create", "g2", "--name", "g1", "--folder-id", "folder-1"}, 1, kNameTwiceError},
      {"cdn resource", kNameTwice, "the name flag is --cname",
       {"cdn", "resource", "create", "b", "--cname", "a", "--origin-protocol", "http", "--origin-group-id", "7",
        "--folder-id", "folder-1"},
       1, "positional argument can not be used with flag '--cname'"},
      {"compute disk", kNameTwice, "",
       {"compute", "disk", "create", "new-1", "--name", "new-2", "--zone", "zone-a", "--folder-id", "folder-1"}, 1,
       kNameTwiceError},
      {"compute host-group", kNameTwice, "",
       {"compute", "host-group", "create", "hg1", "--name", "hg2", "--type", "type-1", "--folder-id", "folder-1"},
       1, kNameTwiceError},
      {"compute image", kNameTwice, "",
       {"compute", "image", "create", "img", "--name", "other", "--source-uri", "u", "--folder-id", "folder-1"}, 1,
       kNameTwiceError},
      {"compute instance", kNameTwice, "",
       {"compute", "instance", "create", "--zone", "zone-a", "vm-1", "--name", "vm-2", "--folder-id", "folder-1"},
       1, kNameTwiceError},
      {"compute placement-group", kNameTwice, "",
       {"compute", "placement-group", "create", "g", "--name", "h", "--spread-strategy", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"compute snapshot", kNameTwice, "",
       {"compute", "snapshot", "create", "s1", "--name", "s2", "--disk-id", "disk-1", "--folder-id", "folder-1"}, 1,
       kNameTwiceError},
      {"container registry", kNameTwice, "",
       {"container", "registry", "create", "b", "--name", "a", "--folder-id", "folder-1"}, 1, kNameTwiceError},
      {"dataproc", kNameTwice, "",
       {"dataproc", "cluster", "create", "big", "--name", "other", "--folder-id", "folder-1"}, 1, kNameTwiceError},
      {"dns zone", kNameTwice, "",
       {"dns", "zone", "create", "z", "--name", "y", "--zone", "a.", "--folder-id", "folder-1"}, 1,
       kNameTwiceError},
      {"iam service-account", kNameTwice, "", {"iam", "service-account", "create", "a", "--name", "b"}, 1,
       kNameTwiceError},
      {"iot registry", kNameTwice, "the command's own words first",
       {"iot", "registry", "create", "reg-x", "--name", "reg-y", "--folder-id", "f1"}, 1,
       "unable to create new device registry\npositional argument can not be used with flag '--name'"},
      {"managed-clickhouse", kNameTwice, "ml-model get",
       {"managed-clickhouse", "ml-model", "get", "m1", "--name", "m1", "--cluster-id", "cluster-1", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"managed-mongodb", kNameTwice, "",
       {"managed-mongodb", "cluster", "create", "c3", "--name", "c4", "--network-id", "network-1", "--folder-id",
        "folder-1"},
       1, kNameTwiceError, {}, false},
      {"managed-mysql", kNameTwice, "before the network is looked up",
       {"managed-mysql", "cluster", "create", "c1", "--name", "c2", "--network-name", "db-net", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"managed-postgresql", kNameTwice, "",
       {"managed-postgresql", "cluster", "create", "c1", "--name", "c2", "--network-id", "network-1", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"managed-redis", kNameTwice, "",
       {"managed-redis", "cluster", "create", "c1", "--name", "c2", "--network-id", "network-1", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"organization-manager federation saml", kNameTwice, "",
       {"organization-manager", "federation", "saml", "create", "a", "--name", "b"}, 1, kNameTwiceError},
      {"organization-manager group", kNameTwice, "", {"organization-manager", "group", "create", "a", "--name", "b"},
       1, kNameTwiceError},
      {"resource-manager folder", kNameTwice, "", {"resource-manager", "folder", "create", "f1", "--name", "f2"}, 1,
       kNameTwiceError},
      {"serverless api-gateway", kNameTwice, "",
       {"serverless", "api-gateway", "create", "x", "--name", "y", "--spec", spec, "--folder-id", "f1", "--cloud-id",
        "c1"},
       1, kNameTwiceError},
      {"serverless function", kNameTwice, "",
       {"serverless", "function", "create", "x", "--name", "y", "--folder-id", "f1"}, 1, kNameTwiceError},
      {"serverless mdbproxy", kNameTwice, "",
       {"serverless", "mdbproxy", "create", "postgresql", "p", "--name", "q", "--cluster-id", "pg1", "--user", "u",
        "--password", "pw-x-4", "--database", "d", "--folder-id", "f1"},
       1, kNameTwiceError},
      {"storage bucket", kNameTwice, "",
       {"storage", "bucket", "create", "b1", "--name", "b2", "--folder-id", "folder-1"}, 1, kNameTwiceError},
      {"vpc address", kNameTwice, "",
       {"vpc", "address", "create", "edge", "--name", "edge", "--external-ipv4", "zone=zone-a", "--folder-id",
        "folder-1"},
       1, kNameTwiceError},
      {"vpc network", kNameTwice, "",
       {"vpc", "network", "create", "n1", "--name", "n2", "--folder-id", "folder-1"}, 1, kNameTwiceError},
      {"zedoradeduve", kNameTwice, "the command's own words first",
       {"zedoradeduve", "transfer", "create", "copy2", "--name", "other", "--source-id", "a", "--target-id", "b",
        "--type", "snapshot-only", "--folder-id", "folder-1"},
       1, "ERROR: Cannot parse transfer name\npositional argument can not be used with flag '--name'"},
      {"zvdb", kNameTwice, "",
       {"zvdb", "database", "create", "new", "--name", "other", "--zone", "z", "--folder-id", "folder-1"}, 1,
       kNameTwiceError},

      // A managed-database create without a network: checked before anything else.
      {"managed-clickhouse", kNoNetwork, "before the environment",
       {"managed-clickhouse", "cluster", "create", "c1", "--environment", "test", "--folder-id", "folder-1"}, 1,
       kNoNetworkError},
      {"managed-elasticsearch", kNoNetwork, "",
       {"managed-elasticsearch", "cluster", "create", "c3", "--admin-password", "admin-secret-1", "--folder-id",
        "folder-1"},
       1, kNoNetworkError},
      {"managed-greenplum", kNoNetwork, "",
       {"managed-greenplum", "cluster", "create", "g3", "--folder-id", "folder-1"}, 1, kNoNetworkError},
      {"managed-kafka", kNoNetwork, "",
       {"managed-kafka", "cluster", "create", "new", "--folder-id", "folder-1"}, 1, kNoNetworkError},
      {"managed-kafka", kNoNetwork, "before the maintenance window",
       {"managed-kafka", "cluster", "create", "new", "--maintenance-window", "type=weekly,day=mon", "--folder-id",
        "folder-1"},
       1, kNoNetworkError},
      {"managed-mongodb", kNoNetwork, "",
       {"managed-mongodb", "cluster", "create", "c3", "--folder-id", "folder-1"}, 1, "network"},
      {"managed-mysql", kNoNetwork, "before a name twice",
       {"managed-mysql", "cluster", "create", "c1", "--name", "c2", "--folder-id", "folder-1"}, 1, kNoNetworkError},
      {"managed-postgresql", kNoNetwork, "",
       {"managed-postgresql", "cluster", "create", "c1", "--folder-id", "folder-1"}, 1, kNoNetworkError},
      {"managed-redis", kNoNetwork, "", {"managed-redis", "cluster", "create", "c1", "--folder-id", "folder-1"}, 1,
       kNoNetworkError},

      // A managed-database create with an environment it does not know, shown as typed.
      {"managed-clickhouse", kUnknownEnvironment, "before the network is looked up",
       {"managed-clickhouse", "cluster", "create", "c1", "--network-name", "db-net", "--environment", "test",
        "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'test'"},
      {"managed-elasticsearch", kUnknownEnvironment, "the unspecified one",
       {"managed-elasticsearch", "cluster", "create", "c3", "--network-id", "network-1", "--environment",
        "environment_unspecified", "--admin-password", "admin-secret-1", "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'environment_unspecified'"},
      {"managed-kafka", kUnknownEnvironment, "",
       {"managed-kafka", "cluster", "create", "new", "--network-id", "network-1", "--environment", "test",
        "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'test'", {}, false},
      {"managed-mongodb", kUnknownEnvironment, "in capitals",
       {"managed-mongodb", "cluster", "create", "c3", "--network-id", "network-1", "--environment", "Staging",
        "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'Staging'"},
      {"managed-mysql", kUnknownEnvironment, "",
       {"managed-mysql", "cluster", "create", "c4", "--network-id", "network-1", "--environment", "staging",
        "--folder-id", "folder-1"},
       1, "ERROR: unknown cluster environment: 'staging'"},
      {"managed-postgresql", kUnknownEnvironment, "before the network is looked up",
       {"managed-postgresql", "cluster", "create", "c3", "--network-name", "db-net", "--environment", "test",
        "--folder-id", "folder-1"},
       1, "ERROR: unknown cluster environment: 'test'"},
      {"managed-postgresql", kUnknownEnvironment, "the unspecified one",
       {"managed-postgresql", "cluster", "create", "c3", "--network-id", "network-1", "--environment",
        "environment_unspecified", "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'environment_unspecified'"},
      {"managed-redis", kUnknownEnvironment, "the unspecified one",
       {"managed-redis", "cluster", "create", "c3", "--network-id", "network-1", "--environment",
        "environment_unspecified", "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'environment_unspecified'"},
      {"managed-sqlserver", kUnknownEnvironment, "a hyphenated one",
       {"managed-sqlserver", "cluster", "create", "c1", "--network-id", "network-1", "--environment", "pre-stable",
        "--folder-id", "folder-1"},
       1, "unknown cluster environment: 'pre-stable'"},

      // A managed-database update whose mask would be empty once the flags are
      // read: refused after the cluster is found, nothing sent (an empty mask
      // could read as "change everything").
      {"managed-clickhouse", kNothingToUpdate, "cluster update-config",
       {"managed-clickhouse", "cluster", "update-config", "--id", "cluster-1", "--set", "", "--folder-id",
        "folder-1"},
       1, kNoFieldsError},
      {"managed-clickhouse", kNothingToUpdate, "hosts update",
       {"managed-clickhouse", "hosts", "update", "h1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-clickhouse", kNothingToUpdate, "shards update-config",
       {"managed-clickhouse", "shards", "update-config", "s1", "--cluster-id", "cluster-1", "--folder-id",
        "folder-1"},
       1, kNoFieldsError},
      {"managed-elasticsearch", kNothingToUpdate, "cluster update-config",
       {"managed-elasticsearch", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-greenplum", kNothingToUpdate, "cluster update, a subcluster specification given empty",
       {"managed-greenplum", "cluster", "update", "--id", "cluster-1", "--master-config", "", "--folder-id",
        "folder-1"},
       1, kNoFieldsError},
      {"managed-mysql", kNothingToUpdate, "hosts update",
       {"managed-mysql", "hosts", "update", "h1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-mysql", kNothingToUpdate, "cluster update, a specification given empty",
       {"managed-mysql", "cluster", "update", "--id", "cluster-1", "--performance-diagnostics", "", "--folder-id",
        "folder-1"},
       1, kNoFieldsError},
      {"managed-postgresql", kNothingToUpdate, "hosts update",
       {"managed-postgresql", "hosts", "update", "h1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-redis", kNothingToUpdate, "cluster update-config",
       {"managed-redis", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-redis", kNothingToUpdate, "cluster update-config, a buffer limit given empty",
       {"managed-redis", "cluster", "update-config", "--id", "cluster-1", "--set",
        "client_output_buffer_limit_normal=", "--folder-id", "folder-1"},
       1, kNoFieldsError},
      {"managed-redis", kNothingToUpdate, "cluster update-config, both buffer limits given empty",
       {"managed-redis", "cluster", "update-config", "--id", "cluster-1", "--set",
        "client_output_buffer_limit_normal=,client_output_buffer_limit_pubsub=", "--folder-id", "folder-1"},
       1, kNoFieldsError},
      {"managed-redis", kNothingToUpdate, "hosts update",
       {"managed-redis", "hosts", "update", "h1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},
      {"managed-sqlserver", kNothingToUpdate, "host update",
       {"managed-sqlserver", "host", "update", "h1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"}, 1,
       kNoFieldsError},

      // A settings update without --set on a cluster whose reply holds no
      // settings of a known version: the version is refused, not the empty set.
      {"managed-greenplum", kUnsupportedVersion, "cluster update-config",
       {"managed-greenplum", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       "ERROR: Unsupported Greenplum version", {{"ClusterService/Get", ""}}},
      {"managed-mongodb", kUnsupportedVersion, "cluster update-config",
       {"managed-mongodb", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       "ERROR: Unsupported MongoDB version", {{"ClusterService/Get", ""}}},
      {"managed-mysql", kUnsupportedVersion, "cluster update-config",
       {"managed-mysql", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       "ERROR: Unsupported MySQL version", {{"ClusterService/Get", ""}}},
      {"managed-postgresql", kUnsupportedVersion, "cluster update-config",
       {"managed-postgresql", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       "ERROR: Unsupported PostgreSQL version", {{"ClusterService/Get", ""}}},
      {"managed-postgresql", kUnsupportedVersion, "hosts update-config",
       {"managed-postgresql", "hosts", "update-config", "h1", "--cluster-id", "cluster-1", "--folder-id",
        "folder-1"},
       1, "ERROR: Unsupported PostgreSQL version", {{"ClusterService/Get", ""}}},
      {"managed-sqlserver", kUnsupportedVersion, "cluster update-config",
       {"managed-sqlserver", "cluster", "update-config", "--id", "cluster-1", "--folder-id", "folder-1"}, 1,
       "ERROR: Unsupported SQLServer version", {{"ClusterService/Get", ""}}},

      // A flag that carries a password, given one cut at a comma: the value
      // is a secret whole, so the rest of the password that the error names
      // is hidden too, and the words stay.
      {"managed-clickhouse", kPasswordCut, "cluster create --user",
       {"managed-clickhouse", "cluster", "create", "c1", "--user", kUserCut, "--folder-id", "folder-1"}, 1,
       kUserHiddenError},
      {"managed-clickhouse", kPasswordCut, "a dictionary source",
       {"managed-clickhouse", "cluster", "add-external-dictionary", "--id", "cluster-1", "--name", "d",
        "--mysql-source", "db=shop,password=Pa55,w0rdTail", "--folder-id", "folder-1"},
       1,
       "ERROR: invalid argument \"*** hidden ***\" for \"--mysql-source\" flag: unknown property '*** hidden ***'\n"},
      {"managed-clickhouse", kPasswordCut, "cluster update-config --set",
       {"managed-clickhouse", "cluster", "update-config", "--id", "cluster-1", "--set",
        "kafka.sasl_password=Pa55,w0rdTail", "--folder-id", "folder-1"},
       1, "ERROR: invalid argument \"*** hidden ***\" for \"--set\" flag: invalid key-value pair '*** hidden ***'\n"},
      {"managed-mongodb", kPasswordCut, "cluster create --user",
       {"managed-mongodb", "cluster", "create", "c1", "--user", kUserCut, "--folder-id", "folder-1"}, 1,
       kUserHiddenError},
      {"managed-mysql", kPasswordCut, "cluster create --user",
       {"managed-mysql", "cluster", "create", "c1", "--user", kUserCut, "--folder-id", "folder-1"}, 1,
       kUserHiddenError},
      {"managed-postgresql", kPasswordCut, "cluster create --user",
       {"managed-postgresql", "cluster", "create", "c1", "--user", kUserCut, "--folder-id", "folder-1"}, 1,
       kUserHiddenError},
      {"managed-sqlserver", kPasswordCut, "cluster create --user",
       {"managed-sqlserver", "cluster", "create", "c1", "--user", kUserCut, "--folder-id", "folder-1"}, 1,
       kUserHiddenError},
  };
}

// One in every managed-database engine whose updates the table refuses.
void PutClusters(TestCloud& cloud) {
  namespace mdb = ::zarvok::cloud::mdb;
  // The message type is given explicitly because it cannot be deduced from the arguments, and the
  // string next to it has to name the same engine. The clusters are put in without any settings:
  // the rows for an unsupported version rely on a reply that holds none, so settings added here
  // would change what they test.
  PutCluster<mdb::clickhouse::v1::Cluster>(cloud, "clickhouse");
  // Needed only by a row with nothing to update; there is no row here for an unsupported version
  // of this engine.
  PutCluster<mdb::elasticsearch::v1::Cluster>(cloud, "elasticsearch");
  // Serves both update cases: an empty --master-config, which leaves no fields, and update-config
  // without --set, which is refused because of the version.
  PutCluster<mdb::greenplum::v1::Cluster>(cloud, "greenplum");
  // Among the updates in the table, only the one for an unsupported version uses this cluster; the
  // other managed-mongodb rows are creates.
  PutCluster<mdb::mongodb::v1::Cluster>(cloud, "mongodb");
  PutCluster<mdb::mysql::v1::Cluster>(cloud, "mysql");
  PutCluster<mdb::postgresql::v1::Cluster>(cloud, "postgresql");
  // The redis update-config rows expect "no fields to update" and not a version error, even
  // without --set, which sets this engine apart from mysql or postgresql.
  PutCluster<mdb::redis::v1::Cluster>(cloud, "redis");
  // The last engine with an update row. managed-kafka has no cluster here because its rows only
  // try to create one.
  PutCluster<mdb::sqlserver::v1::Cluster>(cloud, "sqlserver");
}

// A cloud with the network, subnet and clusters the managed-database rows
// look up.
TEST(SharedErrorsTest, GroupByCase) {
  // One cloud serves the whole table. That works because the rows are expected to be refused
  // before they change anything, so no row builds on what an earlier one did and a new row can go
  // in at any place.
  auto cloud = TestCloud::Start();
  // In place before the rows run, so that a create that gives a network can fail for the reason
  // its row names and not because the network is unknown.
  PutNetworkAndSubnet(*cloud);
  PutClusters(*cloud);
  // The path is known only at run time, which is why the rows come from a function that takes it
  // and not from a constant table.
  const std::string spec = MakeTempDir() + "/spec.yaml";
  // A small specification that the command can open, so the row can fail on the name given twice
  // and not on a missing file. The temporary stream closes at the end of the statement, so the
  // text is on disk before the first case runs.
  std::ofstream(spec) << "openapi: 3.0.0\ninfo:\n  title: t";
  std::vector<CliCase> cases;
  // The vector that Rows returns lives until the loop ends, because a range-based for keeps its
  // range alive; the reference to the row stays valid for the whole body.
  for (const SharedError& row : Rows(spec)) {
    // The name is what tells a failing row apart in the test output. With a detail it reads
    // "managed-kafka: no network, before the maintenance window", without one "managed-kafka: no
    // network". Both rows exist, so two rows of the same group and case need different details.
    cases.push_back({.name = row.group + ": " + row.error_case + (row.detail.empty() ? "" : ", " + row.detail),
                     .args = row.args,
                     .exit_code = row.exit_code,
                     .err_contains = row.err,
                     .calls = row.calls,
                     .check_calls = row.check_calls});
  }
  // Run in one go after the whole list is built; each case carries its own expected exit code,
  // error text and calls.
  RunCases(*cloud, cases);
}

// set-access-bindings in a run whose profile cannot be read, without a
// terminal: a kind that asks first warns before the error, one that loads
// the configuration first fails without a warning.
TEST(SharedErrorsTest, AccessBindingsSetUnderABrokenProfile) {
  // No call is expected, but a cloud is still needed: it records the calls, and that record is how
  // the test knows that nothing was sent.
  auto cloud = TestCloud::Start();
  // A home of its own, so that the broken configuration written below reaches only the runs that
  // are given this directory.
  const std::string home = MakeTempDir();
  // Makes .config and zarvok-cloud in one step; opening the file below would fail without them, as
  // a stream does not make directories.
  std::filesystem::create_directories(home + "/.config/zarvok-cloud");
  // The bracket opens a YAML list that is never closed, so the file is there but cannot be parsed.
  // That differs from a missing file or a profile that is merely empty, and it makes any command
  // that loads the configuration fail.
  std::ofstream(home + "/.config/zarvok-cloud/config.yaml") << "current: p\nprofiles:\n  p: [\n";
  // Both texts are whole lines with their newlines, so they can be joined to give the exact start
  // of standard error when the warning comes first.
  const std::string warning = "WARN: All current access-bindings will be deleted.\n";
  const std::string failure = "ERROR: Failed to get config\n";
  // asks_first is the only thing that differs in what is expected: true means the warning and then
  // the failure, false means the failure straight away.
  struct Row {
    std::string name;
    std::vector<std::string> args;
    bool asks_first;
  } rows[] = {
      {"a folder: asked first", {"resource-manager", "folder", "set-access-bindings", "--id", "f1"}, true},
      {"a service account: the configuration first", {"iam", "service-account", "set-access-bindings", "--id", "sa1"},
       false},
  };
  for (const Row& row : rows) {
    // Adds the row's name to any failure below, since both rows run through the same checks.
    SCOPED_TRACE(row.name);
    // The same home is passed each time, so both commands meet the same unreadable profile and
    // only their own order of steps can make the results differ.
    auto r = RunCase(*cloud, {.args = row.args, .home = home});
    // The exit code does not depend on the order: having warned first does not turn the failure
    // into a cancelled question with another result.
    EXPECT_EQ(r.exit_code, 1);
    // rfind with position 0 can match only at the very start, so this means "begins with". For the
    // service account, the output must begin with the error, and a warning in front of it would
    // fail the check. For the folder, the warning must come first with the error directly after
    // it. Text after the expected part is not looked at.
    EXPECT_EQ(r.err.rfind(row.asks_first ? warning + failure : failure, 0), 0u) << r.err;
    // The cloud is shared and its record is not cleared between the rows, so the count covers all
    // runs so far. It must still be zero after the second row: neither command may change bindings
    // without a readable profile.
    EXPECT_EQ(RecordedCalls(*cloud).size(), 0u);
  }
}

}  // namespace
}  // namespace oru::testing
