// The zedoradeduve group end to end against the test cloud: transfers,
// endpoints by id, and endpoint create and update through the kind tables,
// whose requests and update masks the call journal shows.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint.pb.h"
#include "zarvok/cloud/zedoradeduve/v1/transfer.pb.h"

namespace oru::testing {
namespace {

namespace dt = ::zarvok::cloud::zedoradeduve::v1;
using tests::testcloud::TestCloud;

#define DT "zarvok.cloud.zedoradeduve.v1."

std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"zedoradeduve"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

std::string WriteFile(const std::string& dir, const std::string& name, const std::string& content) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

class ZedoradeduveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto source = std::make_unique<dt::Endpoint>();
    source->set_id("endpoint-a");
    source->set_folder_id("folder-1");
    source->set_name("pg");
    source->mutable_settings()->mutable_postgres_source()->set_database("db1");
    auto target = std::make_unique<dt::Endpoint>();
    target->set_id("endpoint-b");
    target->set_folder_id("folder-1");
    target->set_name("stream");
    target->mutable_settings()->mutable_zvds_target()->set_stream("s1");
    auto transfer = std::make_unique<dt::Transfer>();
    transfer->set_id("transfer-a");
    transfer->set_folder_id("folder-1");
    transfer->set_name("copy");
    transfer->set_type(dt::SNAPSHOT_ONLY);
    *transfer->mutable_source() = *source;
    *transfer->mutable_target() = *target;
    auto lone = std::make_unique<dt::Transfer>();
    lone->set_id("transfer-b");
    lone->set_folder_id("folder-1");
    lone->set_name("lone");
    cloud_->Put(DT "EndpointService", std::move(source));
    cloud_->Put(DT "EndpointService", std::move(target));
    cloud_->Put(DT "TransferService", std::move(transfer));
    cloud_->Put(DT "TransferService", std::move(lone));
    dir_ = MakeTempDir();
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
};

TEST_F(ZedoradeduveTest, Transfers) {
  const std::string file = WriteFile(dir_, "transfer.yaml", "source_id: e1\ntarget_id: e2\nname: from-file\n");
  RunCases(
      *cloud_,
      {
          {.name = "list: the table, an empty id without a source",
           .args = Cmd({"transfer", "list"}),
           .out = "+------------+------+---------------------------+------------+------------+\n"
                  "|     ID     | NAME |           TYPE            | SOURCE ID  | TARGET ID  |\n"
                  "+------------+------+---------------------------+------------+------------+\n"
                  "| transfer-a | copy | SNAPSHOT_ONLY             | endpoint-a | endpoint-b |\n"
                  "| transfer-b | lone | TRANSFER_TYPE_UNSPECIFIED |            |            |\n"
                  "+------------+------+---------------------------+------------+------------+\n\n",
           .calls = {{"TransferService/List", R"({"folder_id":"folder-1","page_size":"100"})"}}},
          {.name = "get: the endpoints as bare ids",
           .args = Cmd({"transfer", "get", "transfer-a", "--format", "json"}),
           .out = "{\n  \"id\": \"transfer-a\",\n  \"folder_id\": \"folder-1\",\n  \"name\": \"copy\",\n"
                  "  \"source\": {\n    \"id\": \"endpoint-a\"\n  },\n  \"target\": {\n    \"id\": \"endpoint-b\"\n"
                  "  },\n  \"type\": \"SNAPSHOT_ONLY\"\n}\n\n",
           .calls = {{"TransferService/Get", R"({"transfer_id":"transfer-a"})"}}},
          {.name = "get --full: whole endpoints without their folder",
           .args = Cmd({"transfer", "get", "transfer-a", "--full", "--format", "json"}),
           .out_contains = "\"source\": {\n    \"id\": \"endpoint-a\",\n    \"name\": \"pg\",\n    \"settings\"",
           .check_calls = false},
          {.name = "create: the profile's folder, the type by name, the operation printed at once",
           .args = Cmd({"transfer", "create", "copy2", "--source-id", "endpoint-a", "--target-id", "endpoint-b",
                        "--type", "snapshot-only"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Create",
                      R"({"source_id":"endpoint-a","target_id":"endpoint-b","folder_id":"folder-1",)"
                      R"("type":"SNAPSHOT_ONLY","name":"copy2"})"}}},
          {.name = "create: a positional name beside --name",
           .args = Cmd({"transfer", "create", "copy2", "--name", "other", "--source-id", "a", "--target-id", "b",
                        "--type", "snapshot-only"}),
           .exit_code = 1,
           .err_contains = "ERROR: Cannot parse transfer name\npositional argument can not be used with flag '--name'",
           .calls = {}},
          {.name = "create: missing source and target report the source only",
           .args = Cmd({"transfer", "create", "copy2"}),
           .exit_code = 1,
           .err_contains = "ERROR: --source-id flag is required\n",
           .calls = {}},
          {.name = "create: the unset type is no type",
           .args = Cmd({"transfer", "create", "copy2", "--source-id", "a", "--target-id", "b", "--type",
                        "transfer-type-unspecified"}),
           .exit_code = 1,
           .err_contains = "--type flag is required (one of snapshot-and-increment, snapshot-only, increment-only)",
           .calls = {}},
          {.name = "create: the file's request unchanged, --name ignored",
           .args = Cmd({"transfer", "create", "--file", file, "--name", "ignored"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Create", R"({"source_id":"e1","target_id":"e2","name":"from-file"})"}}},
          {.name = "create: the file beside --type",
           .args = Cmd({"transfer", "create", "--file", file, "--type", "snapshot-only"}),
           .exit_code = 1,
           .err_contains = "ERROR: --file flag must be the only flag given",
           .calls = {}},
          {.name = "update: an empty description is named",
           .args = Cmd({"transfer", "update", "transfer-a", "--description", ""}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Update", R"({"transfer_id":"transfer-a","update_mask":"description"})"}}},
          {.name = "update: name before description",
           .args = Cmd({"transfer", "update", "transfer-a", "--description", "d", "--name", "n"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Update",
                      R"({"transfer_id":"transfer-a","description":"d","name":"n","update_mask":"name,description"})"}}},
          {.name = "update: nothing given still goes out",
           .args = Cmd({"transfer", "update", "transfer-a"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Update", R"({"transfer_id":"transfer-a"})"}}},
          {.name = "update: an empty id",
           .args = Cmd({"transfer", "update", ""}),
           .exit_code = 1,
           .err_contains = "ERROR: accepts 1 arg(s), received 0",
           .calls = {}},
          {.name = "delete prints the operation",
           .args = Cmd({"transfer", "delete", "transfer-b"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Delete", R"({"transfer_id":"transfer-b"})"}}},
          {.name = "activate waits and prints nothing",
           .args = Cmd({"transfer", "activate", "transfer-a"}),
           .out = "",
           .check_calls = false},
          {.name = "deactivate --async prints the operation",
           .args = Cmd({"transfer", "deactivate", "transfer-a", "--async"}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Deactivate", R"({"transfer_id":"transfer-a"})"}}},
      });
}

TEST_F(ZedoradeduveTest, EndpointsById) {
  RunCases(
      *cloud_,
      {
          {.name = "list: the settings kind as TYPE",
           .args = Cmd({"endpoint", "list"}),
           .out = "+------------+--------+-------------+-----------------+\n"
                  "|     ID     |  NAME  | DESCRIPTION |      TYPE       |\n"
                  "+------------+--------+-------------+-----------------+\n"
                  "| endpoint-a | pg     |             | postgres_source |\n"
                  "| endpoint-b | stream |             | zvds_target     |\n"
                  "+------------+--------+-------------+-----------------+\n\n",
           .calls = {{"EndpointService/List", R"({"folder_id":"folder-1","page_size":"100"})"}}},
          {.name = "list: a negative limit lists none",
           .args = Cmd({"endpoint", "list", "--limit", "-1", "--format", "json"}),
           .out = "[]\n\n",
           .calls = {}},
          {.name = "get",
           .args = Cmd({"endpoint", "get", "endpoint-b"}),
           .out_contains = "stream: s1",
           .calls = {{"EndpointService/Get", R"({"endpoint_id":"endpoint-b"})"}}},
          {.name = "delete prints the operation",
           .args = Cmd({"endpoint", "delete", "endpoint-b"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Delete", R"({"endpoint_id":"endpoint-b"})"}}},
      });
}

TEST_F(ZedoradeduveTest, EndpointListPages) {
  for (int i = 0; i < 160; ++i) {
    auto e = std::make_unique<dt::Endpoint>();
    e->set_id("e-" + std::to_string(1000 + i));
    e->set_folder_id("folder-1");
    cloud_->Put(DT "EndpointService", std::move(e));
  }
  cloud_->ClearCalls();
  auto r = RunCase(*cloud_, {.args = Cmd({"endpoint", "list", "--limit", "150", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto calls = RecordedCalls(*cloud_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, R"({"folder_id":"folder-1","page_size":"100"})");
  EXPECT_NE(calls[1].request.find(R"("page_size":"50")"), std::string::npos) << calls[1].request;
}

// The PostgreSQL source table at create: every check in table order, the
// first failure reported under the flag's name.
TEST_F(ZedoradeduveTest, PostgresSourceCreate) {
  const std::string password = WriteFile(dir_, "password", "pw\n");
  const std::string ca = WriteFile(dir_, "ca.pem", "-----CA-----\n");
  auto create = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"endpoint", "create", "postgres-source", "pg2"};
    args.insert(args.end(), more.begin(), more.end());
    return Cmd(args);
  };
  const std::vector<std::string> creds = {"--database", "d", "--user", "u", "--raw-password", "p"};
  auto with_creds = [&](std::vector<std::string> more) {
    more.insert(more.end(), creds.begin(), creds.end());
    return create(more);
  };
  struct Failure {
    std::string name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Failure> failures = {
      {"no way of connecting", with_creds({}),
       "ERROR: cluster-id\none of the following flags should be given: --cluster-id, --host, --port, "
       "--ca-certificate, --subnet-id\n"},
      {"a cluster and a host", with_creds({"--cluster-id", "c1", "--host", "h1"}),
       "ERROR: cluster-id\nflags --cluster-id and --host are mutually exclusive\n"},
      {"a host without a port", with_creds({"--host", "h1"}), "ERROR: port\nrequired flag --port is not provided\n"},
      {"a second host", with_creds({"--host", "h1", "--host", "h2", "--port", "1"}),
       "ERROR: host\nat most 1 items must be specified\n"},
      {"no database", create({"--port", "1", "--user", "u", "--raw-password", "p"}),
       "ERROR: database\nrequired flag --database is not provided\n"},
      {"no user", create({"--port", "1", "--database", "d", "--raw-password", "p"}),
       "ERROR: user\nrequired flag --user is not provided\n"},
      {"no password", create({"--port", "1", "--database", "d", "--user", "u"}),
       "ERROR: raw-password\none of the following flags should be given: --raw-password, --password-file\n"},
      {"both passwords", with_creds({"--port", "1", "--password-file", password}),
       "ERROR: raw-password\nflags --raw-password and --password-file are mutually exclusive\n"},
      {"a bad value comes before a missing flag", create({"--port", "0"}),
       "ERROR: port\nvalue must not be smaller than 1\n"},
      {"a port too large", with_creds({"--port", "70000"}), "ERROR: port\nvalue must not be greater than 65535\n"},
      {"a table without a schema", with_creds({"--port", "1", "-i", "tbl"}),
       "ERROR: include-table\ncannot parse value #0 (tbl): value does not match regular expression "},
      {"a table name of 132 bytes", with_creds({"--port", "1", "-i", "s." + std::string(130, 't')}),
       "ERROR: include-table\nvalue #0 is longer than 131 characters\n"},
      {"a table name that the pattern refuses", with_creds({"--port", "1", "-p", "public.t 1"}),
       "ERROR: exclude-table\ncannot parse value #0 (public.t 1): value does not match regular expression "
       "^\"?[-_a-zA-Z0-9.]+\"?\\.\"?[$-_a-zA-Z0-9.*]+\"?$\n"},
      {"a schema with a space", with_creds({"--port", "1", "--service-schema", "a b"}),
       "ERROR: service-schema\ncannot parse value a b: value does not match regular expression ^[-_a-zA-Z0-9]*$\n"},
      {"an unknown object type", with_creds({"--port", "1", "-b", "Tables,View"}),
       "ERROR: transfer-before-data\ntables,view\nunknown object type\n"},
      {"one object both before and after", with_creds({"--port", "1", "-b", "table", "-a", "TABLE"}),
       "ERROR: transfer-before-data\ncannot transfer table both before and after data\n"},
      {"a missing password file", with_creds({"--port", "1", "--ca-certificate", dir_ + "/none"}),
       "ERROR: ca-certificate\ncannot open " + dir_ + "/none: No such file or directory\n"},
      {"no name", Cmd({"endpoint", "create", "postgres-source", "--port", "1"}),
       "ERROR: Endpoint name should be specified either as a positional argument or via the --name flag\n"},
  };
  std::vector<CliCase> cases;
  for (const auto& f : failures) {
    cases.push_back({.name = f.name, .args = f.args, .exit_code = 1, .err_contains = f.err, .calls = {}});
  }
  cases.push_back(
      {.name = "a port alone makes an on-premise connection of the port",
       .args = with_creds({"--port", "5432"}),
       .out_contains = "done: true",
       .calls = {{"EndpointService/Create",
                  R"({"folder_id":"folder-1","name":"pg2","settings":{"postgres_source":{"connection":)"
                  R"({"on_premise":{"port":"5432"}},"database":"d","user":"u","password":{"raw":"p"}}}})"}}});
  cases.push_back(
      {.name = "the full settings: files read whole, tables as written, stages by object",
       .args = create({"--host", "db.example", "--port", "6432", "--ca-certificate", ca, "--subnet-id", "subnet-1",
                       "--database", "d", "--user", "u", "--password-file", password, "-i", "public.t1", "-i",
                       "\"s\".\"t,2\"", "--slot-lag-limit", "0", "--service-schema", "", "-b", "Primary-Key", "-a",
                       "view", "--description", "copy of d"}),
       .out_contains = "done: true",
       .calls = {{"EndpointService/Create",
                  R"({"folder_id":"folder-1","name":"pg2","description":"copy of d","settings":{"postgres_source":)"
                  R"({"connection":{"on_premise":{"port":"6432","subnet_id":"subnet-1","hosts":["db.example"],)"
                  R"("tls_mode":{"enabled":{"ca_certificate":"-----CA-----\n"}}}},"database":"d","user":"u",)"
                  R"("password":{"raw":"pw\n"},"include_tables":["public.t1","\"s\".\"t,2\""],)"
                  R"("object_transfer_settings":{"primary_key":"BEFORE_DATA","view":"AFTER_DATA"}}}})"}}});
  cases.push_back(
      {.name = "the raw password reaches neither the command line log nor the payload log",
       .args = create({"--cluster-id", "c1", "--database", "d", "--user", "u", "--raw-password", "pg-secret-77"}),
       .out_contains = "done: true",
       .check_calls = false,
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"raw password", "pg-secret-77"}}});
  RunCases(*cloud_, cases);
}

// Update: only the given flags, each filling its field and naming its path;
// no requirement or conflict is checked.
TEST_F(ZedoradeduveTest, PostgresSourceUpdate) {
  auto update = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"endpoint", "update", "postgres-source"};
    args.insert(args.end(), more.begin(), more.end());
    return Cmd(args);
  };
  RunCases(
      *cloud_,
      {
          {.name = "the port alone",
           .args = update({"endpoint-a", "--port", "6432"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-a","settings":{"postgres_source":{"connection":{"on_premise":)"
                      R"({"port":"6432"}}}},"update_mask":"settings.postgresSource.connection.onPremise.port"})"}}},
          {.name = "a cluster and a host: both named, the host merged last",
           .args = update({"endpoint-a", "--host", "h1", "--cluster-id", "c1", "--name", "n"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-a","name":"n","settings":{"postgres_source":{"connection":)"
                      R"({"on_premise":{"hosts":["h1"]}}}},"update_mask":"name,settings.postgresSource.connection.)"
                      R"(mdbClusterId,settings.postgresSource.connection.onPremise.hosts"})"}}},
          {.name = "one object at both stages: the later one holds, its path twice",
           .args = update({"endpoint-a", "-b", "view", "-a", "view", "--slot-lag-limit", "0"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-a","settings":{"postgres_source":{"object_transfer_settings":)"
                      R"({"view":"AFTER_DATA"}}},"update_mask":"settings.postgresSource.slotByteLagLimit,)"
                      R"(settings.postgresSource.objectTransferSettings.view,)"
                      R"(settings.postgresSource.objectTransferSettings.view"})"}}},
          {.name = "an id and nothing else",
           .args = update({"endpoint-a"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update", R"({"endpoint_id":"endpoint-a","settings":{},"update_mask":""})"}}},
          {.name = "a value is still checked",
           .args = update({"endpoint-a", "--port", "0"}),
           .exit_code = 1,
           .err_contains = "ERROR: port\nvalue must not be smaller than 1\n",
           .calls = {}},
          {.name = "no id",
           .args = update({"--port", "1"}),
           .exit_code = 1,
           .err_contains = "ERROR: Missing endpoint id\n",
           .calls = {}},
      });
}

// A request file stands for every other flag, under any kind command.
TEST_F(ZedoradeduveTest, RequestFiles) {
  const std::string yaml = WriteFile(dir_, "create.yaml",
                                     "folder_id: folder-2\nname: from-file\nsettings:\n  mysql_target:\n"
                                     "    database: d1\n");
  const std::string json = WriteFile(dir_, "update.json",
                                     R"({"endpointId": "endpoint-b", "settings": {"zvdbTarget": {"path": "p1"}},)"
                                     R"( "updateMask": "settings.zvdbTarget.path"})");
  RunCases(
      *cloud_,
      {
          {.name = "create from YAML under another kind, the flags ignored",
           .args = Cmd({"endpoint", "create", "zvds-source", "--file", yaml, "--stream", "s"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Create",
                      R"({"folder_id":"folder-2","name":"from-file","settings":{"mysql_target":{"database":"d1"}}})"}}},
          {.name = "update from JSON with no id on the command line",
           .args = Cmd({"endpoint", "update", "postgres-target", "--file", json}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-b","settings":{"zvdb_target":{"path":"p1"}},)"
                      R"("update_mask":"settings.zvdbTarget.path"})"}}},
          {.name = "a field the request lacks",
           .args = Cmd({"endpoint", "create", "postgres-source", "--file", WriteFile(dir_, "bad.yaml", "nope: 1\n")}),
           .exit_code = 1,
           .err_contains = "nope",
           .calls = {}},
      });
}

}  // namespace
}  // namespace oru::testing
