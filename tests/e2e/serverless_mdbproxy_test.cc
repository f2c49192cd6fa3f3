// serverless mdbproxy end to end: proxies to PostgreSQL and ClickHouse
// clusters created, updated by mask, listed, relabelled and deleted; the
// passwords never reach the logs.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/serverless/mdbproxy/v1/proxy.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace mp = ::zarvok::cloud::serverless::mdbproxy::v1;

// SetUp stores the proxies under this key. The expected calls below name the service by its last
// part only, as in ProxyService/Create, so a change here does not reach them.
constexpr const char* kProxies = "zarvok.cloud.serverless.mdbproxy.v1.ProxyService";

// GoogleTest builds a new fixture for each TEST_F and runs SetUp on it, so proxies changed or
// deleted in one test are back for the next. Cases inside one table share a single cloud, and
// there their order matters.
class ServerlessMdbproxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto pg = std::make_unique<zarvok::cloud::mdb::postgresql::v1::Cluster>();
    pg->set_id("pg1");
    // The name and the id differ, so a create given --cluster-name pg-main shows that the name was
    // looked up: its request carries cluster_id pg1.
    pg->set_name("pg-main");
    pg->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.mdb.postgresql.v1.ClusterService", std::move(pg));
    auto ch = std::make_unique<zarvok::cloud::mdb::clickhouse::v1::Cluster>();
    ch->set_id("ch1");
    ch->set_name("ch-main");
    ch->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.mdb.clickhouse.v1.ClusterService", std::move(ch));
    // The label a=1 on this proxy is what add-labels has to keep: with b=2 added, the update must
    // send both. Its PostgreSQL target gives pg1 in the CLUSTER ID column of the list, where px3,
    // stored without a target, shows an empty cell.
    auto p1 = std::make_unique<mp::Proxy>();
    p1->set_id("px1");
    p1->set_name("proxy-a");
    p1->set_folder_id("f1");
    (*p1->mutable_labels())["a"] = "1";
    p1->mutable_target()->mutable_postgresql()->set_cluster_id("pg1");
    cloud_->Put(kProxies, std::move(p1));
    auto p2 = std::make_unique<mp::Proxy>();
    p2->set_id("px2");
    p2->set_name("proxy-b");
    p2->set_folder_id("f1");
    p2->mutable_target()->mutable_clickhouse()->set_cluster_id("ch1");
    cloud_->Put(kProxies, std::move(p2));
    auto p3 = std::make_unique<mp::Proxy>();
    p3->set_id("px3");
    p3->set_name("proxy-c");
    p3->set_folder_id("f1");
    cloud_->Put(kProxies, std::move(p3));
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Wraps the words of one case into a full command line: Proxy({"list"}) becomes serverless
// mdbproxy list --folder-id f1. The folder goes last, so command words and positional names follow
// the group directly, and it is the folder of every seeded proxy and cluster.
std::vector<std::string> Proxy(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "mdbproxy"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "f1"});
  return out;
}

// Creates need an engine, a cluster by id or name, and user, password and database; the error
// cases expect the command to stop before any call. Updates sort their mask paths: --new-user,
// --new-password and --labels come out as labels, target.clickhouse.password,
// target.clickhouse.user.
TEST_F(ServerlessMdbproxyTest, CreateAndUpdate) {
  // Only the first case is given this directory. The later case that also sets ORU_CLI_DEBUG does
  // not use it, so the log read at the end comes from the PostgreSQL create alone.
  const std::string home = MakeTempDir();
  // The rename of px1 comes last because an earlier case finds that proxy by its name proxy-a. Its
  // request still carries an empty postgresql target although the mask is just name: the engine is
  // set by the subcommand, not by the changed fields.
  RunCases(*cloud_, {
      {.name = "create postgresql: a cluster by name; the password hidden in the logged command line",
       .args = Proxy({"create", "postgresql", "proxy-new", "--description", "d", "--labels", "k=v", "--cluster-name",
                      "pg-main", "--user", "app", "--password", "pg-secret-1", "--database", "db1", "--async"}),
       .out_contains = "done",
       .calls = {{"ClusterService/List", ""},
                 {"ProxyService/Create",
                  R"({"folder_id":"f1","name":"proxy-new","description":"d","labels":{"k":"v"},)"
                  R"("target":{"postgresql":{"cluster_id":"pg1","user":"app","password":"pg-secret-1","db":"db1"}}})"}},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .home = home,
       .secrets = {{"the password", "pg-secret-1"}}},
      {.name = "create clickhouse by cluster id, waited for",
       .args = Proxy({"create", "clickhouse", "--name", "proxy-ch", "--cluster-id", "ch1", "--user", "u",
                      "--password", "ch-secret-2", "--database", "d"}),
       .out_contains = "name: proxy-ch",
       .calls = {{"ProxyService/Create",
                  R"({"folder_id":"f1","name":"proxy-ch",)"
                  R"("target":{"clickhouse":{"cluster_id":"ch1","user":"u","password":"ch-secret-2","db":"d"}}})"},
                 {"OperationService/Get", ""}},
       .check_calls = false,
       .secrets = {{"the password", "ch-secret-2"}}},
      {.name = "create: the user is named first of the three missing",
       .args = Proxy({"create", "postgresql", "p", "--cluster-id", "pg1"}),
       .exit_code = 1,
       .err_contains = "flag 'user' should be set",
       .calls = {}},
      {.name = "create: no cluster, once the three are given",
       .args = Proxy({"create", "clickhouse", "p", "--user", "u", "--password", "pw-x-3", "--database", "d"}),
       .exit_code = 1,
       .err_contains = "either --cluster-id or --cluster-name are required",
       .calls = {}},
      {.name = "update postgresql: only the database; three arguments, the first named",
       .args = Proxy({"update", "postgresql", "proxy-a", "extra", "more", "--new-database", "db2", "--async"}),
       .out_contains = "done",
       .calls = {{"ProxyService/List", ""},
                 {"ProxyService/Get", ""},
                 {"ProxyService/Update",
                  R"({"proxy_id":"px1","update_mask":"target.postgresql.db","target":{"postgresql":{"db":"db2"}}})"}},
       .check_calls = false},
      {.name = "update clickhouse: the new password hidden, the mask sorted",
       .args = Proxy({"update", "clickhouse", "--id", "px2", "--new-user", "u2", "--new-password", "ch-secret-5",
                      "--labels", "x=y", "--async"}),
       .out_contains = "done",
       .calls = {{"ProxyService/Update",
                  R"({"proxy_id":"px2","update_mask":"labels,target.clickhouse.password,target.clickhouse.user",)"
                  R"("labels":{"x":"y"},"target":{"clickhouse":{"user":"u2","password":"ch-secret-5"}}})"}},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"the password", "ch-secret-5"}}},
      {.name = "update: nothing to change, no call",
       .args = Proxy({"update", "postgresql", "--id", "px1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update: the name only still names the engine's target",
       .args = Proxy({"update", "postgresql", "--id", "px1", "--new-name", "proxy-z", "--async"}),
       .out_contains = "done",
       .calls = {{"ProxyService/Update",
                  R"({"proxy_id":"px1","update_mask":"name","name":"proxy-z","target":{"postgresql":{}}})"}}},
  });
  // The command line logged with ORU_CLI_DEBUG shows the password flag's
  // value hidden.
  const std::string logs = home + "/.config/zarvok-cloud/logs";
  // Must hold before the next line: front() on an empty list is undefined behaviour, and with
  // several files it could pick the log of another command.
  ASSERT_EQ(DirEntries(logs).size(), 1u);
  const std::string trace = ReadWholeFile(logs + "/" + DirEntries(logs).front());
  // The flag has to stay in the log with only its value replaced, so this looks for the pair. The
  // mere absence of the password would also be true of a log without the arguments.
  EXPECT_NE(trace.find(R"("--password","*** hidden ***")"), std::string::npos) << trace;
}

TEST_F(ServerlessMdbproxyTest, QueriesLabelsAndDelete) {
  // The plain list needs all three proxies and runs first; the delete takes px2 and px3 away and
  // runs last. A --limit of 0 leaves page_size out of the request, as proto3 JSON omits a zero,
  // while list without --limit sends 1000. add-labels reads the proxy first, since the labels mask
  // covers the whole map.
  RunCases(*cloud_, {
      {.name = "list: the cluster of either engine, empty without a target",
       .args = Proxy({"list"}),
       .out = "+-----+---------+-----------+------------+\n"
              "| ID  |  NAME   | FOLDER ID | CLUSTER ID |\n"
              "+-----+---------+-----------+------------+\n"
              "| px1 | proxy-a | f1        | pg1        |\n"
              "| px2 | proxy-b | f1        | ch1        |\n"
              "| px3 | proxy-c | f1        |            |\n"
              "+-----+---------+-----------+------------+\n\n",
       .calls = {{"ProxyService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "list takes at most 0 arguments, counted",
       .args = Proxy({"list", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 0 arg(s), received 1\n\nUsage: oru serverless mdbproxy list [Flags...]",
       .calls = {}},
      {.name = "get two by name and id",
       .args = Proxy({"get", "proxy-a", "px2", "--format", "json"}),
       .out_contains = "\"id\": \"px2\"",
       .check_calls = false},
      {.name = "list-operations: one page of --limit",
       .args = Proxy({"list-operations", "--id", "px1", "--limit", "0"}),
       .out_contains = "| ID | CREATED AT |",
       .calls = {{"ProxyService/ListOperations", R"({"proxy_id":"px1"})"}}},
      {.name = "add-labels keeps the others",
       .args = Proxy({"add-labels", "--id", "px1", "--labels", "b=2", "--async"}),
       .out_contains = "done",
       .calls = {{"ProxyService/Get", R"({"proxy_id":"px1"})"},
                 {"ProxyService/Update", R"({"proxy_id":"px1","update_mask":"labels","labels":{"a":"1","b":"2"}})"}}},
      {.name = "delete several, each announced",
       .args = Proxy({"delete", "px2", "proxy-c"}),
       .out = "",
       .err_contains = "'proxy-c' is deleting",
       .check_calls = false},
  });
  // The delete case turns off its call check, so the number of requests is tested here: one for
  // the id px2 and one for the name proxy-c. No other case in the table deletes.
  EXPECT_EQ(CountCalls(*cloud_, "ProxyService/Delete"), 2u);
}

// The group's order and the update's flags in the order they are bound.
TEST(ServerlessMdbproxyHelpTest, Goldens) {
  ExpectHelp({
      {{"serverless", "mdbproxy"}},
      {{"serverless", "mdbproxy", "update", "postgresql"}},
  });
}

}  // namespace
}  // namespace oru::testing
