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

// A macro rather than a constant, because the compiler joins adjacent string literals: DT
// "EndpointService" becomes "zarvok.cloud.zedoradeduve.v1.EndpointService", the full service name
// under which Put stores an object. The expected calls further down use the short form instead, as
// in "EndpointService/List".
#define DT "zarvok.cloud.zedoradeduve.v1."

// Puts the group's name before a case's own words and the folder flag after them, so a case states
// just what sets it apart. The folder is why list requests here expect folder_id "folder-1", and
// why creates made from flags carry it. Commands with --file get the flag too, yet their expected
// requests keep whatever folder the file names, or none.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"zedoradeduve"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// Returns the path, so that a call can stand directly in a case's argument list. A second write
// under the same name in the same directory replaces the first file; tests that make many files
// therefore number them.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& content) {
  const std::string path = dir + "/" + name;
  // Binary mode keeps the bytes as given, with no translation of line ends, which matters where a
  // case expects an exact line and column or a trailing newline. The unnamed stream is destroyed
  // at the end of this statement, so the file is flushed and closed before the path is handed to a
  // command.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// GoogleTest builds a new fixture object for each TEST_F and runs SetUp on it, so changes made by
// one test, such as a delete or 160 extra endpoints, do not reach the next. Within a test the
// cases share this one cloud and directory.
class ZedoradeduveTest : public ::testing::Test {
 protected:
  // Seeds two endpoints and two transfers in folder-1, the folder Cmd passes. The expected tables
  // and JSON below quote these ids, names and settings literally, so a change here must be carried
  // over to them.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The first endpoint holds PostgreSQL source settings and the second a zvds target. Two
    // different kinds are needed for the endpoint list to show that its TYPE column follows the
    // settings that are filled: postgres_source in one row, zvds_target in the other.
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
    // This transfer embeds full copies of both endpoints, not just their ids. That lets the tests
    // tell a plain get, which prints the ids alone, from get --full, which prints the name and
    // settings too.
    auto transfer = std::make_unique<dt::Transfer>();
    transfer->set_id("transfer-a");
    transfer->set_folder_id("folder-1");
    transfer->set_name("copy");
    transfer->set_type(dt::SNAPSHOT_ONLY);
    *transfer->mutable_source() = *source;
    *transfer->mutable_target() = *target;
    // Has no source, no target and no type. In the transfer table it must give two blank cells and
    // TRANSFER_TYPE_UNSPECIFIED, which covers reading ids from endpoints that were never set.
    auto lone = std::make_unique<dt::Transfer>();
    lone->set_id("transfer-b");
    lone->set_folder_id("folder-1");
    lone->set_name("lone");
    // The moves come after the transfer has copied both endpoints. A moved-from unique_ptr is
    // null, so dereferencing source or target after these lines, for instance by building the
    // transfer later, would be undefined behaviour.
    cloud_->Put(DT "EndpointService", std::move(source));
    cloud_->Put(DT "EndpointService", std::move(target));
    cloud_->Put(DT "TransferService", std::move(transfer));
    cloud_->Put(DT "TransferService", std::move(lone));
    // A directory for the request, password and certificate files the tests write. Some expected
    // errors quote a path in it, so they are built from dir_ rather than written out.
    dir_ = MakeTempDir();
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
};

// The cases share one cloud, so their order counts: the list case, which expects both transfers,
// stands before the one that deletes transfer-b, and the later activate and deactivate cases use
// transfer-a, which no case deletes.
TEST_F(ZedoradeduveTest, Transfers) {
  // Names no folder. The expected request has none either, although Cmd adds --folder-id folder-1
  // and the case adds --name, which shows that flags are not merged into a request read from a
  // file.
  const std::string file = WriteFile(dir_, "transfer.yaml", "source_id: e1\ntarget_id: e2\nname: from-file\n");
  // An empty calls list says that the command must fail, or finish, without sending a request,
  // while check_calls = false leaves the journal unexamined. With --file, --folder-id and --name
  // are tolerated but --type is an error. In updates the mask follows the tool's own order and not
  // the command line's: --description before --name still gives "name,description". An empty
  // description is named in the mask but missing from the request body, since protobuf's JSON form
  // leaves out a plain field at its default value.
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
          {.name = "update: nothing given, no update with an empty mask",
           .args = Cmd({"transfer", "update", "transfer-a"}),
           .exit_code = 1,
           .err_contains = "ERROR: no fields to update\n",
           .calls = {}},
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

// Covers the endpoint commands that need no kind: list, get and delete. The list case expects both
// seeded endpoints, so it stands before the case that deletes endpoint-b, and so does the get of
// that endpoint.
TEST_F(ZedoradeduveTest, EndpointsById) {
  // The negative limit is settled before any request: the output is an empty JSON list and the
  // journal must stay empty. Without a limit the list asks for pages of 100, written as "100" in
  // quotes because protobuf's JSON form writes 64-bit integers as strings.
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

// Checks how a limit above the page size is split. With 160 endpoints added to the two from SetUp
// there are 162, more than the limit of 150, so the command has to stop because of the limit and
// not because the data runs out.
TEST_F(ZedoradeduveTest, EndpointListPages) {
  for (int i = 0; i < 160; ++i) {
    auto e = std::make_unique<dt::Endpoint>();
    // Counting from 1000 keeps the ids at four digits, e-1000 to e-1159, so their order as text is
    // the same as their order as numbers.
    e->set_id("e-" + std::to_string(1000 + i));
    e->set_folder_id("folder-1");
    cloud_->Put(DT "EndpointService", std::move(e));
  }
  // Empties the journal just before the command, so that the count of two below covers this
  // command's requests and nothing recorded earlier.
  cloud_->ClearCalls();
  auto r = RunCase(*cloud_, {.args = Cmd({"endpoint", "list", "--limit", "150", "--format", "json"})});
  // A failed ASSERT ends the test here and prints the command's error output, which explains more
  // than the call counts that would fail after it.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto calls = RecordedCalls(*cloud_);
  // Also guards the indexing below: with fewer than two calls, calls[1] would read past the end of
  // the vector, so this must be an ASSERT and not an EXPECT.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, R"({"folder_id":"folder-1","page_size":"100"})");
  // The first page took 100 of the 150, so the second must ask for the remaining 50 and not for a
  // full page. Just this part of the request is looked for, which leaves the rest of the second
  // request, unlike the first, unfixed.
  EXPECT_NE(calls[1].request.find(R"("page_size":"50")"), std::string::npos) << calls[1].request;
}

// The PostgreSQL source table at create: every check in table order, the
// first failure reported under the flag's name.
TEST_F(ZedoradeduveTest, PostgresSourceCreate) {
  // The trailing newline is deliberate: the full-settings case expects the password "pw\n", so a
  // change that trims what --password-file reads would fail there. The certificate file is checked
  // in the same way.
  const std::string password = WriteFile(dir_, "password", "pw\n");
  const std::string ca = WriteFile(dir_, "ca.pem", "-----CA-----\n");
  // Places the endpoint's name, pg2, right after the kind. The case about a missing name therefore
  // cannot use this helper and calls Cmd directly.
  auto create = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"endpoint", "create", "postgres-source", "pg2"};
    args.insert(args.end(), more.begin(), more.end());
    return Cmd(args);
  };
  // The database, user and password that a PostgreSQL source requires. Cases about the connection
  // or the tables add them so that the fault under test is the one reported; cases about a missing
  // credential spell out the remaining flags instead.
  const std::vector<std::string> creds = {"--database", "d", "--user", "u", "--raw-password", "p"};
  // Takes its argument by value and appends to that copy, so the credentials follow the case's own
  // flags. with_creds({"--host", "h1"}) thus lacks the port and nothing else, and the error must
  // be about the port.
  auto with_creds = [&](std::vector<std::string> more) {
    more.insert(more.end(), creds.begin(), creds.end());
    return create(more);
  };
  // Holds just what differs between the refused commands. The exit code of 1 and the empty call
  // list are the same for them and are added in the loop below.
  struct Failure {
    std::string name;
    std::vector<std::string> args;
    std::string err;
  };
  // The first line of an error names the flag it is reported under. Values are checked before
  // requirements: --port 0 with no database, user or password still reports the port. Limits are
  // tested just past their edge where that is practical: "s." and 130 letters make 132 bytes
  // against a limit of 131. Positions in repeated flags count from 0, hence "value #0". Object
  // types are compared in lower case, which is why "Tables,View" comes back as "tables,view" and
  // why table and TABLE count as one object.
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
       "ERROR: ca-certificate\ncannot open " + dir_ + "/none: no such file or directory\n"},
      {"no name", Cmd({"endpoint", "create", "postgres-source", "--port", "1"}),
       "ERROR: Endpoint name should be specified either as a positional argument or via the --name flag\n"},
  };
  std::vector<CliCase> cases;
  for (const auto& f : failures) {
    // The empty call list makes each case also prove that the flags are checked before anything is
    // sent: a refused create must leave no request in the journal.
    cases.push_back({.name = f.name, .args = f.args, .exit_code = 1, .err_contains = f.err, .calls = {}});
  }
  // The port is enough to choose the on-premise form of the connection: no host and no certificate
  // are required, and neither hosts nor tls_mode may appear in the request. The port is quoted
  // because protobuf's JSON form writes 64-bit integers as strings.
  cases.push_back(
      {.name = "a port alone makes an on-premise connection of the port",
       .args = with_creds({"--port", "5432"}),
       .out_contains = "done: true",
       .calls = {{"EndpointService/Create",
                  R"({"folder_id":"folder-1","name":"pg2","settings":{"postgres_source":{"connection":)"
                  R"({"on_premise":{"port":"5432"}},"database":"d","user":"u","password":{"raw":"p"}}}})"}}});
  // The table name containing a comma must arrive as one entry, so --include-table is not split at
  // commas. The slot limit of 0 and the empty schema are accepted but do not show in the request,
  // being default values. "Primary-Key" becomes the field primary_key: -b gives its object
  // BEFORE_DATA and -a gives its own AFTER_DATA.
  cases.push_back(
      {.name = "the full settings: files read whole, tables as written, stages by object",
       .args = create({"--host", "db.example", "--port", "5432", "--ca-certificate", ca, "--subnet-id", "subnet-1",
                       "--database", "d", "--user", "u", "--password-file", password, "-i", "public.t1", "-i",
                       "\"s\".\"t,2\"", "--slot-lag-limit", "0", "--service-schema", "", "-b", "Primary-Key", "-a",
                       "view", "--description", "copy of d"}),
       .out_contains = "done: true",
       .calls = {{"EndpointService/Create",
                  R"({"folder_id":"folder-1","name":"pg2","description":"copy of d","settings":{"postgres_source":)"
                  R"({"connection":{"on_premise":{"port":"5432","subnet_id":"subnet-1","hosts":["db.example"],)"
                  R"("tls_mode":{"enabled":{"ca_certificate":"-----CA-----\n"}}}},"database":"d","user":"u",)"
                  R"("password":{"raw":"pw\n"},"include_tables":["public.t1","\"s\".\"t,2\""],)"
                  R"("object_transfer_settings":{"primary_key":"BEFORE_DATA","view":"AFTER_DATA"}}}})"}}});
  // The password is a distinctive word, unlike the "p" of the other cases, which would turn up in
  // ordinary output and make a search for it meaningless. The debug variable is set because the
  // logs are where the command line and the payload could repeat the value.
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
  // Unlike the create helper this one adds neither name nor id. Each case gives the endpoint's id
  // itself, and the last one leaves it out to reach the missing-id error.
  auto update = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"endpoint", "update", "postgres-source"};
    args.insert(args.end(), more.begin(), more.end());
    return Cmd(args);
  };
  // The body uses the field names as declared, such as postgres_source, while mask paths are in
  // camel case, such as postgresSource. Paths follow the flag table: --host given before
  // --cluster-id still yields the cluster's path first. Both belong to one choice of connection,
  // so the host, applied last, is what remains in the body although the mask names both. A slot
  // limit of 0 shows the reason for the mask: the value is missing from the body, and the path
  // alone says that it was given.
  RunCases(
      *cloud_,
      {
          {.name = "the port alone",
           .args = update({"endpoint-a", "--port", "5432"}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-a","settings":{"postgres_source":{"connection":{"on_premise":)"
                      R"({"port":"5432"}}}},"update_mask":"settings.postgresSource.connection.onPremise.port"})"}}},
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
          {.name = "an id and nothing else: no update with an empty mask",
           .args = update({"endpoint-a"}),
           .exit_code = 1,
           .err_contains = "ERROR: no fields to update\n",
           .calls = {}},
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
  // Differs on purpose from the command it is used with: the file says folder-2 and mysql_target,
  // the command says folder-1, the zvds-source kind and a stream. The expected request matches the
  // file in each of these, so any flag leaking into it would show.
  const std::string yaml = WriteFile(dir_, "create.yaml",
                                     "folder_id: folder-2\nname: from-file\nsettings:\n  mysql_target:\n"
                                     "    database: d1\n");
  // Uses camel-case keys, which protobuf's JSON form accepts beside the declared names; the
  // journal shows the same fields as endpoint_id and zvdb_target. The mask is a plain string and
  // is sent as written. The id stands in the file, so the command gives none.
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
                      R"({"folder_id":"folder-2","name":"from-file","settings":{"mysql_target":{"database":"d1"}}})"}},
           .home = ProfileHome(*cloud_, dir_)},
          {.name = "update from JSON with no id on the command line",
           .args = Cmd({"endpoint", "update", "postgres-target", "--file", json}),
           .out_contains = "done: true",
           .calls = {{"EndpointService/Update",
                      R"({"endpoint_id":"endpoint-b","settings":{"zvdb_target":{"path":"p1"}},)"
                      R"("update_mask":"settings.zvdbTarget.path"})"}}},
          // Only the first document is the request, but the whole file is
          // read: a later one that does not read sends nothing.
          {.name = "a second document with a quote left open",
           .args = Cmd({"transfer", "create", "--file", WriteFile(dir_, "two.yaml", "name: a\n---\nname: \"b\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid YAML at line 4, column 1: the text ends inside a quoted value\n",
           .calls = {}},
          // After the request, text with no "---" before it is no second
          // document: it is refused where it starts, a comma in a bounded
          // run, and a line with no ':' is no key.
          {.name = "a comma after the request",
           .args = Cmd({"transfer", "create", "--file", WriteFile(dir_, "comma.yaml", "{\"name\": \"t1\"},")}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid YAML at line 1, column 15: text after the end of the document, where only "
                           "'---' may start another\n",
           .calls = {},
           .cpu_seconds = 10},
          {.name = "a second mapping after the request",
           .args =
               Cmd({"transfer", "create", "--file", WriteFile(dir_, "second.yaml", "{name: t1} {description: d2}\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid YAML at line 1, column 12: text after the end of the document, where only "
                           "'---' may start another\n",
           .calls = {}},
          {.name = "a line with no ':'",
           .args = Cmd({"endpoint", "create", "postgres-source", "--file",
                        WriteFile(dir_, "no-colon.yaml", "name: ep1\nfolder_id\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid YAML at line 3, column 1: no ':' after the key at line 2, column 1\n",
           .calls = {}},
          {.name = "a binary name is its bytes",
           .args = Cmd({"transfer", "create", "--file",
                        WriteFile(dir_, "binary.yaml", "source_id: e1\ntarget_id: e2\nname: !!binary Y29weQ==\n")}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Create", R"({"source_id":"e1","target_id":"e2","name":"copy"})"}}},
          {.name = "a field the request lacks",
           .args = Cmd({"endpoint", "create", "postgres-source", "--file", WriteFile(dir_, "bad.yaml", "nope: 1\n")}),
           .exit_code = 1,
           .err_contains = "nope",
           .calls = {}},
          // Keys that are no text would share one, and entries be lost.
          {.name = "lists as a map's keys",
           .args =
               Cmd({"transfer", "create", "--file", WriteFile(dir_, "list-keys.yaml", "labels: {[a]: x, [b]: y}\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the key at line 1, column 10 of request file '" + dir_ +
                           "/list-keys.yaml' is a list, where text goes\n",
           .calls = {}},
          // Of two merge keys that lend one label the later wins; a label
          // written twice is refused.
          {.name = "two merge keys lending one label",
           .args = Cmd({"transfer", "create", "--file",
                        WriteFile(dir_, "merges.yaml", "labels: {<<: {a: x, b: x}, <<: {a: y}}\n")}),
           .out_contains = "done: true",
           .calls = {{"TransferService/Create", R"({"labels":{"a":"y","b":"x"}})"}}},
          {.name = "a label written twice",
           .args = Cmd({"transfer", "create", "--file", WriteFile(dir_, "twice.yaml", "labels: {a: x, a: y}\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the key \"a\" at line 1, column 16 of request file '" + dir_ +
                           "/twice.yaml' is given a second time\n",
           .calls = {}},
          {.name = "a null key beside the empty one",
           .args = Cmd({"transfer", "create", "--file", WriteFile(dir_, "null-key.yaml", "labels: {~: x, \"\": y}\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the key at line 1, column 10 of request file '" + dir_ +
                           "/null-key.yaml' is null, where text goes\n",
           .calls = {}},
          // A number is one whatever its size, and no text field's value;
          // it is quoted as written.
          {.name = "a number beyond a double's range for a text",
           .args = Cmd({"transfer", "create", "--file", WriteFile(dir_, "huge.yaml", "description: 1e400\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the value 1e400 at line 1, column 14 of request file '" + dir_ +
                           "/huge.yaml' is a number, where text goes\n",
           .calls = {}},
          {.name = "thirty digits for a text",
           .args = Cmd({"transfer", "create", "--file",
                        WriteFile(dir_, "digits.yaml", "description: 123456789012345678901234567890\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the value 123456789012345678901234567890 at line 1, column 14 of request file '" +
                           dir_ + "/digits.yaml' is a number, where text goes\n",
           .calls = {}},
          // A key the request lacks is quoted as the tool quotes text, its
          // line ends and tabs escaped.
          {.name = "a key of two lines",
           .args = Cmd({"endpoint", "create", "postgres-source", "--file",
                        WriteFile(dir_, "lines-key.yaml", "? |\n  literal\n  key\n: x\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the key \"literal\\nkey\\n\" at line 1, column 3 of request file '" + dir_ +
                           "/lines-key.yaml' names no field of zarvok.cloud.zedoradeduve.v1.CreateEndpointRequest\n",
           .calls = {}},
          {.name = "a key with a tab",
           .args = Cmd(
               {"endpoint", "create", "postgres-source", "--file", WriteFile(dir_, "tab-key.yaml", "\"a\\tb\": x\n")}),
           .exit_code = 1,
           .err_contains = "ERROR: the key \"a\\tb\" at line 1, column 1 of request file '" + dir_ +
                           "/tab-key.yaml' names no field of zarvok.cloud.zedoradeduve.v1.CreateEndpointRequest\n",
           .calls = {}},
      });
}

// An integer field takes an integer however the file writes it and sends
// it as written; one outside its range or with a fraction is refused at its
// place, in YAML and in JSON alike.
TEST_F(ZedoradeduveTest, RequestFileIntegers) {
  // Numbers the files so that each case has its own. The cases are all built before RunCases
  // starts, so a shared name would leave just the last text on disk for every command to read.
  int files = 0;
  // A request that names the port as `port` writes it, in YAML or JSON.
  auto file = [&](const std::string& port, bool json) {
    // The number is pasted in without quotes, so the reader sees it exactly as the case spells it.
    // Both forms describe the same request; changing any text before the number moves the line and
    // column that the refused cases expect.
    const std::string text =
        json ? R"({"folder_id": "folder-2", "name": "e1", "settings": {"postgres_source": {"connection": )"
               R"({"on_premise": {"port": )" +
                   port + "}}}}}"
             : "folder_id: folder-2\nname: e1\nsettings:\n  postgres_source:\n    connection:\n      on_premise:\n"
               "        port: " +
                   port + "\n";
    return WriteFile(dir_, "port-" + std::to_string(++files) + (json ? ".json" : ".yaml"), text);
  };
  // Takes the number as the file writes it and, separately, the decimal digits the request must
  // hold, since the two may differ: 0x10 is sent as 16. The kind's --port limit of 65535 plainly
  // does not apply to a file, as ports far beyond it are expected to go through.
  auto sends = [&](std::string name, const std::string& port, bool json, const std::string& sent) {
    return CliCase{.name = std::move(name),
                   .args = Cmd({"endpoint", "create", "postgres-source", "--file", file(port, json)}),
                   .out_contains = "done: true",
                   .calls = {{"EndpointService/Create",
                              R"({"folder_id":"folder-2","name":"e1","settings":{"postgres_source":{"connection":)"
                              R"({"on_premise":{"port":")" +
                                  sent + R"("}}}}})"}}};
  };
  auto refuses = [&](std::string name, const std::string& port, bool json, const std::string& why) {
    // The file is made once and its path kept, because the command and the expected error must
    // name the same file. A second call of file() would raise the counter and give another name.
    const std::string path = file(port, json);
    // Where the number starts in the two texts. In JSON 111 characters precede it, so it stands at
    // column 112. In YAML it is on the seventh line, after eight spaces and the six characters of
    // "port: ", so at column 15.
    const std::string at = json ? "line 1, column 112" : "line 7, column 15";
    return CliCase{
        .name = std::move(name),
        .args = Cmd({"endpoint", "create", "postgres-source", "--file", path}),
        .exit_code = 1,
        .err_contains = "ERROR: the value " + port + " at " + at + " of request file '" + path + "' " + why + "\n",
        .calls = {}};
  };
  // Both ends belong to the range: the least value itself is sent, while one less and one more
  // than the ends are refused.
  const std::string range = "is outside the range of a 64-bit integer, -9223372036854775808 to 9223372036854775807";
  const std::string fraction = "is not a whole number, where a 64-bit integer goes";
  // Most values here would go wrong if the number passed through a double. 9007199254740993 is 2
  // to the power 53 plus 1 and would become ...992. One below the least int64 would round back
  // into the range, and so would the value 1024 below it, which lies halfway between two doubles.
  // 4503599627370497.5 would lose its half and 1e-400 would become 0, so both would wrongly pass
  // as whole numbers. An exponent or a ".0" is no fraction: 9.007199254740993e15 is whole and is
  // sent digit for digit.
  RunCases(*cloud_, {
                        refuses("below int64's least, in YAML", "-9223372036854775809", false, range),
                        refuses("below it, in JSON", "-9223372036854775809", true, range),
                        refuses("far below it", "-9223372036854776832", false, range),
                        refuses("above int64's greatest", "9223372036854775808", true, range),
                        sends("int64's least", "-9223372036854775808", true, "-9223372036854775808"),
                        sends("an integer a double would round", "9007199254740993.0", false, "9007199254740993"),
                        sends("the same with an exponent", "9.007199254740993e15", true, "9007199254740993"),
                        sends("eighteen digits and a point", "123456789012345678.0", false, "123456789012345678"),
                        refuses("a fraction a double drops", "4503599627370497.5", false, fraction),
                        refuses("at int64's least", "-9223372036854775807.5", true, fraction),
                        refuses("a number too small for a double", "1e-400", false, fraction),
                        sends("hexadecimal", "0x10", false, "16"),
                        sends("hexadecimal, tagged", "!!int 0x10", false, "16"),
                        sends("an exponent", "1e3", true, "1000"),
                    });
}

// A request file's secret written in a form its field does not take is
// hidden wherever the error shows it, on standard error and in the trace
// log, whichever flags were given: the password (a message holding the
// secret) given as text, its secret as a number or a switch, a YAML number,
// an alias of a text, a name typed inside the password's message; a
// transfer's salt. A plain field's value is shown.
TEST_F(ZedoradeduveTest, RequestFileSecretsInTheWrongForm) {
  // Counts the files made so far. The refused helper raises it and the in helper reads it ahead of
  // time, so the two must stay in step.
  int files = 0;
  // Builds a case whose request file must be refused with nothing sent, and which lists the texts
  // that must not appear anywhere in the command's output. An empty secrets list means the case
  // rests on the wording of the error alone.
  auto refused = [&](std::string name, std::vector<std::string> command, const std::string& text, std::string err,
                     std::vector<std::string> secrets) {
    // The command was taken by value, so adding --file here does not change the shared create
    // vector, which the following cases use again.
    command.insert(command.end(), {"--file", WriteFile(dir_, "secret-" + std::to_string(++files) + ".yaml", text)});
    CliCase c{
        .name = std::move(name), .args = Cmd(command), .exit_code = 1, .err_contains = std::move(err), .calls = {}};
    // The secrets are given one by one because a value may have more than one written form, and
    // each must be absent.
    for (auto& secret : secrets) c.secrets.push_back({"the file's secret", std::move(secret)});
    return c;
  };
  const std::vector<std::string> create = {"endpoint", "create", "postgres-source"};
  // An error of the row's file: what it quotes, the place and why.
  auto in = [&](std::string value, std::string at, std::string why) {
    // Uses files + 1 because this runs while the arguments of refused are being evaluated, before
    // its body raises the counter. For the first case files is still 0, the text names
    // secret-1.yaml, and refused then writes secret-1.yaml. Calling it ahead of time, outside the
    // argument list of the case it belongs to, could name the wrong file.
    return "ERROR: the " + std::move(value) + " at " + std::move(at) + " of request file '" + dir_ + "/secret-" +
           std::to_string(files + 1) + ".yaml' " + std::move(why) + "\n";
  };
  // The package of the messages inside the settings, one level below that of the requests. Errors
  // about an unknown key end in the full name of the message searched, such as this prefix with
  // "Secret" or "PostgresSource".
  const std::string endpoint = "zarvok.cloud.zedoradeduve.v1.endpoint.";
  std::vector<CliCase> cases;
  // The password field takes an object, so a bare string there is refused, and that string is
  // probably the secret itself. A hidden text keeps its quotes around the mark, while a hidden
  // number or switch, as in the next cases, is shown without quotes.
  cases.push_back(
      refused("the password as text", create, R"({"name":"x","settings":{"postgres_source":{"password":"SEKRIT1"}}})",
              in("value \"*** hidden ***\"", "line 1, column 55", "is text, where an object goes"), {"SEKRIT1"}));
  // Run under update to show that hiding does not depend on the create command. The secret's
  // place, column 51, is still reported, so the user can find the value without the error
  // repeating it.
  cases.push_back(refused("the secret as a number, at update", {"endpoint", "update", "postgres-source"},
                          R"({"settings":{"postgres_source":{"password":{"raw":12345678}}}})",
                          in("value *** hidden ***", "line 1, column 51", "is a number, where text goes"),
                          {"12345678"}));
  // Lists no secret to search for, since "true" is an ordinary word that may well occur elsewhere
  // in the output. The case relies on the error showing the hidden mark in place of the value.
  cases.push_back(refused("the secret as a switch", create,
                          "settings:\n  postgres_source:\n    password:\n      raw: true\n",
                          in("value *** hidden ***", "line 4, column 12", "is a boolean, where text goes"), {}));
  // Two spellings must be absent: 1.5e10 as the file has it, and 15000000000, the same number
  // written out. Hiding the first alone would still give the secret away if a log printed the
  // converted value.
  cases.push_back(refused(
      "a YAML number as written", create, "settings:\n  postgres_source:\n    password:\n      raw: 1.5e10\n",
      in("value *** hidden ***", "line 4, column 12", "is a number, where text goes"), {"1.5e10", "15000000000"}));
  // The text is anchored at user, a field whose values may be shown, but it is used as the
  // password through the alias, so it has to be hidden. Just the end of the error is compared,
  // which leaves open whether the place given is the alias or the anchor.
  cases.push_back(refused("an alias of a text", create,
                          "settings:\n  postgres_source:\n    user: &pw SEKRIT5\n    password: *pw\n",
                          "is text, where an object goes\n", {"SEKRIT5"}));
  // In YAML {SEKRIT6} is a mapping with the key SEKRIT6 and no value. The error for an unknown
  // field would normally quote that key, so keys found inside the password have to be hidden as
  // well as values.
  cases.push_back(refused(
      "a name typed inside the password", create, "settings:\n  postgres_source:\n    password: {SEKRIT6}\n",
      in("key \"*** hidden ***\"", "line 3, column 16", "names no field of " + endpoint + "Secret"), {"SEKRIT6"}));
  // The salt lies deep inside a transfer, below a list of transformers, and is a plain field
  // rather than a Secret message. Hiding therefore has to work for another request type, through
  // repeated fields, and for a single field as well as for a whole message.
  cases.push_back(refused("a salt as a number", {"transfer", "create"},
                          R"({"transformation":{"transformers":[{"mask_field":{"function":)"
                          R"({"mask_function_hash":{"user_defined_salt":27182818}}}}]}})",
                          in("value *** hidden ***", "line 1, column 105", "is a number, where text goes"),
                          {"27182818"}));
  // From here on the cases guard against hiding too much. An ordinary field's wrong value must be
  // quoted, even inside the same postgres_source settings that hold the password, because the user
  // needs it to correct the file.
  cases.push_back(refused("a plain field's value", create, R"({"settings":{"postgres_source":{"database":31415}}})",
                          in("value 31415", "line 1, column 44", "is a number, where text goes"), {}));
  // An object is not quoted in the error, just its place and what was expected, so the expected
  // text goes straight from "value" to "at" with neither the content nor the hidden mark.
  cases.push_back(refused("an object for a plain text beside the password", create, "description: {k: PLAINDESC}\n",
                          in("value", "line 1, column 14", "is an object, where text goes"), {}));
  // The same check one level deeper: user stands next to password in the same message, and its
  // object even has a key called raw, yet the error must read like that of any ordinary field.
  cases.push_back(refused("one under the kind that holds the password", create,
                          "settings:\n  postgres_source:\n    user: {raw: PLAINUSER}\n",
                          in("value", "line 3, column 11", "is an object, where text goes"), {}));
  cases.push_back(refused("one beside a transfer's salt", {"transfer", "create"}, "description: {k: PLAINDESC}\n",
                          in("value", "line 1, column 14", "is an object, where text goes"), {}));
  // The misspelt name is not the password field, so it is shown: hiding it would leave the user
  // with no clue to the typing mistake. The value under it, x, does not appear in the expected
  // error.
  cases.push_back(refused(
      "a misspelt name beside the password", create, R"({"settings":{"postgres_source":{"pasword":{"raw":"x"}}}})",
      in("key \"pasword\"", "line 1, column 33", "names no field of " + endpoint + "PostgresSource"), {}));
  RunCases(*cloud_, cases);
}

// One case table per further kind: the omitted and conflict checks of
// create in table order, value checks, the full settings sent, and update's
// mask paths under the kind's prefix.
std::vector<std::string> Kind(const std::string& verb, const std::string& kind, std::vector<std::string> more) {
  // The first of the further words is the new endpoint's name for create and the existing
  // endpoint's id for update; both are positional, so they must follow the kind directly.
  std::vector<std::string> args = {"endpoint", verb, kind};
  args.insert(args.end(), more.begin(), more.end());
  return Cmd(args);
}

// A command that must be refused before any request is sent. The error is matched as a part of the
// output, so an expected text may stop early, as those do that end just before a regular
// expression.
CliCase Fails(std::string name, std::vector<std::string> args, std::string err) {
  return {.name = std::move(name), .args = std::move(args), .exit_code = 1, .err_contains = std::move(err),
          .calls = {}};
}

// A command that must succeed with exactly one request. The request is compared as JSON text, so
// default values that protobuf leaves out, such as false, 0 or an empty string, must be left out
// of the expected text as well.
CliCase Sends(std::string name, std::vector<std::string> args, std::string method, std::string request) {
  return {.name = std::move(name),
          .args = std::move(args),
          .out_contains = "done: true",
          .calls = {{std::move(method), std::move(request)}}};
}

// The kinds' own --endpoint is the data stream's address: it fills the
// settings and never becomes the API's. The API address comes from the
// profile here, as the global --endpoint the runner puts first is dropped
// under these commands.
TEST_F(ZedoradeduveTest, ZvdsKinds) {
  const std::string create = "EndpointService/Create", update = "EndpointService/Update";
  // Made once and shared by the cases below, since they differ in their flags and not in how they
  // reach the test cloud.
  const std::string home = ProfileHome(*cloud_, dir_);
  const std::string stream = "stream-host-1:2135";
  // The address as it must appear inside the settings, shared by the expected requests so that the
  // flag's value and the expected field cannot drift apart.
  const std::string at = R"("endpoint":")" + stream + R"(")";
  // AtHome gives the cases the profile home, which they need to reach the API at all. Security
  // groups keep the order of the command line, g2 before g1. Mask paths do not: the rewind switch
  // is given before the consumer but named after it. A switch set to false and an empty stream are
  // both named in the mask and missing from the body, which tells a flag given with a default
  // value from one not given.
  RunCases(
      *cloud_,
      AtHome(home, {
          Fails("source: the first required flag in table order",
                Kind("create", "zvds-source", {"z1", "--stream", "s"}),
                "ERROR: database\nrequired flag --database is not provided\n"),
          Fails("source: no stream", Kind("create", "zvds-source", {"z1", "--database", "d", "--service-account-id", "a"}),
                "ERROR: stream\nrequired flag --stream is not provided\n"),
          Sends("source: the fields given, groups in order",
                Kind("create", "zvds-source",
                     {"z1", "--endpoint", stream, "--database", "d", "--stream", "s", "--service-account-id", "sa", "--security-group", "g2",
                      "--security-group", "g1"}),
                create,
                R"({"folder_id":"folder-1","name":"z1","settings":{"zvds_source":{"database":"d","stream":"s",)"
                R"("service_account_id":"sa",)" + at + R"(,"security_groups":["g2","g1"]}}})"),
          Sends("target: a bare switch is true",
                Kind("create", "zvds-target",
                     {"z2", "--endpoint", stream, "--database", "d", "--stream", "s", "--service-account-id", "sa", "--save-tx-order"}),
                create,
                R"({"folder_id":"folder-1","name":"z2","settings":{"zvds_target":{"database":"d","stream":"s",)"
                R"("service_account_id":"sa","save_tx_order":true,)" + at + "}}}"),
          Sends("update: table order, a false switch named",
                Kind("update", "zvds-source",
                     {"endpoint-b", "--endpoint", stream, "--allow-ttl-rewind=false", "--consumer", "c"}),
                update,
                R"({"endpoint_id":"endpoint-b","settings":{"zvds_source":{)" + at + R"(,"consumer":"c"}},)"
                R"("update_mask":"settings.zvdsSource.endpoint,settings.zvdsSource.consumer,)"
                R"(settings.zvdsSource.allowTtlRewind"})"),
          Sends("update: an empty stream is given",
                Kind("update", "zvds-target",
                     {"endpoint-b", "--endpoint", stream, "--stream", "", "--save-tx-order=false"}),
                update,
                R"({"endpoint_id":"endpoint-b","settings":{"zvds_target":{)" + at + "}},"
                R"("update_mask":"settings.zvdsTarget.endpoint,settings.zvdsTarget.stream,)"
                R"(settings.zvdsTarget.saveTxOrder"})"),
      }));
}

// MySQL shares the connection and password flags with PostgreSQL but has its own rules: the
// database is optional at source and target, tables are chosen by regular expression, and the
// object names differ.
TEST_F(ZedoradeduveTest, MysqlKinds) {
  const std::string create = "EndpointService/Create", update = "EndpointService/Update";
  // A complete, valid source, so that each case built on it fails or succeeds because of the flags
  // it adds. The name comes first, as it is positional.
  const std::vector<std::string> base = {"m1", "--cluster-id", "c1", "--user", "u", "--raw-password", "p"};
  auto source = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return Kind("create", "mysql-source", args);
  };
  // Object names are not interchangeable between kinds: MySQL takes "tables" and refuses "table",
  // while the PostgreSQL source does the reverse. The time zone's limit also depends on the kind:
  // 21 bytes are refused for a source, 50 are accepted for a target. Table patterns are checked
  // for length but not for being well formed, so "a[" is sent as it is. In the journal view comes
  // before tables although -b was given first, as the fields appear in the message's order.
  RunCases(
      *cloud_,
      {
          Fails("no user", Kind("create", "mysql-source", {"m1", "--cluster-id", "c1", "--raw-password", "p"}),
                "ERROR: user\nrequired flag --user is not provided\n"),
          Fails("a database with a slash", source({"--database", "a/b"}),
                "ERROR: database\ncannot parse value a/b: value does not match regular expression "),
          Fails("a source zone of 21 bytes", source({"--timezone", std::string(21, 'z')}),
                "ERROR: timezone\nvalue must not be longer than 20 characters\n"),
          Fails("a regex of 101 bytes", source({"-i", std::string(101, 'r')}),
                "ERROR: include-table-regex\nvalue #0 is longer than 100 characters\n"),
          Fails("the singular table is no MySQL object", source({"-b", "table"}),
                "ERROR: transfer-before-data\ntable\nunknown object type\n"),
          Fails("a quote in the SQL mode",
                Kind("create", "mysql-target", {"m2", "--port", "1", "--user", "u", "--raw-password", "p",
                                                "--sql-mode", "A'B"}),
                "ERROR: sql-mode\ncannot parse value A'B: value does not match regular expression "),
          Sends("source: no database, regexes as written, objects by stage",
                source({"--database", "db.1", "--timezone", "Europe/Oslo+1:00", "-i", "a[", "-b", "Tables", "-a",
                        "view"}),
                create,
                R"({"folder_id":"folder-1","name":"m1","settings":{"mysql_source":{"connection":)"
                R"({"mdb_cluster_id":"c1"},"database":"db.1","user":"u","password":{"raw":"p"},)"
                R"("timezone":"Europe/Oslo+1:00","object_transfer_settings":{"view":"AFTER_DATA",)"
                R"("tables":"BEFORE_DATA"},"include_tables_regex":["a["]}}})"),
          Sends("target: the switch alone, a zone of 50 bytes",
                Kind("create", "mysql-target",
                     {"m2", "--port", "3306", "--user", "u", "--raw-password", "p", "--skip-constraint-checks",
                      "--timezone", std::string(50, 'z'), "--sql-mode", "A, B;C"}),
                create,
                R"({"folder_id":"folder-1","name":"m2","settings":{"mysql_target":{"connection":{"on_premise":)"
                R"({"port":"3306"}},"user":"u","password":{"raw":"p"},"sql_mode":"A, B;C",)"
                R"("skip_constraint_checks":true,"timezone":")" + std::string(50, 'z') + R"("}}})"),
          Sends("update: the SQL mode alone", Kind("update", "mysql-target", {"endpoint-a", "--sql-mode", "X"}),
                update,
                R"({"endpoint_id":"endpoint-a","settings":{"mysql_target":{"sql_mode":"X"}},)"
                R"("update_mask":"settings.mysqlTarget.sqlMode"})"),
      });
}

TEST_F(ZedoradeduveTest, MongoKinds) {
  const std::string create = "EndpointService/Create", update = "EndpointService/Update";
  // The Mongo kinds require an auth source beside the user and password, and the case without one
  // writes the other flags out instead of using this list. In the request the three land inside
  // the connection, not next to it as for MySQL.
  const std::vector<std::string> creds = {"--user", "u", "--auth-source", "admin", "--raw-password", "p"};
  auto source = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"g1"};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), creds.begin(), creds.end());
    return Kind("create", "mongo-source", args);
  };
  std::vector<std::string> hosts21;
  // Builds one host more than the limit of 20. There is no --port among these flags, so the case
  // also shows that the count of hosts is checked before the missing port is reported.
  for (int i = 0; i < 21; ++i) hosts21.insert(hosts21.end(), {"--host", "h" + std::to_string(i)});
  // The flag table puts --host before --cluster-id here, the opposite of PostgreSQL, and two
  // results follow. The conflict is reported under host, and at update the cluster is applied last
  // and replaces the host in the body, while the mask still names both. A collection is split at
  // its dot: "db.coll" gives the database db and the collection coll, and "a.b.c" is refused. Here
  // --ca-certificate takes the certificate's text, where the PostgreSQL source takes a file's
  // path.
  RunCases(
      *cloud_,
      {
          Fails("a name alone: the address first", Kind("create", "mongo-source", {"g1"}),
                "ERROR: cluster-id\none of the following flags should be given: --host, --port, --ca-certificate, "
                "--replica-set, --cluster-id\n"),
          Fails("a host and a cluster: the host's row first", source({"--host", "h", "--cluster-id", "c"}),
                "ERROR: host\nflags --host and --cluster-id are mutually exclusive\n"),
          Fails("a host without a port", source({"--host", "h"}), "ERROR: port\nrequired flag --port is not provided\n"),
          Fails("no auth source", Kind("create", "mongo-target", {"g2", "--cluster-id", "c", "--user", "u",
                                                                  "--raw-password", "p"}),
                "ERROR: auth-source\nrequired flag --auth-source is not provided\n"),
          Fails("21 hosts", source(hosts21), "ERROR: host\nat most 20 items must be specified\n"),
          Fails("a collection of two dots", source({"--port", "1", "--include-collection", "a.b.c"}),
                "ERROR: include-collection\ncannot parse value #0 (a.b.c): value does not match regular expression "),
          Sends("a port and no host; collections split; the certificate as text",
                source({"--port", "27017", "--ca-certificate", "CERT", "--include-collection", "db.coll",
                        "--exclude-collection", "db.tmp", "--prefer-secondary"}),
                create,
                R"({"folder_id":"folder-1","name":"g1","settings":{"mongo_source":{"connection":)"
                R"({"connection_options":{"on_premise":{"port":"27017","tls_mode":{"enabled":{"ca_certificate":)"
                R"("CERT"}}},"user":"u","password":{"raw":"p"},"auth_source":"admin"}},"collections":)"
                R"([{"database_name":"db","collection_name":"coll"}],"excluded_collections":)"
                R"([{"database_name":"db","collection_name":"tmp"}],"secondary_preferred_mode":true}}})"),
          Sends("update: a host then a cluster: the cluster replaces the on-premise address",
                Kind("update", "mongo-source", {"endpoint-a", "--host", "h", "--cluster-id", "c",
                                                "--prefer-secondary=false"}),
                update,
                R"({"endpoint_id":"endpoint-a","settings":{"mongo_source":{"connection":{"connection_options":)"
                R"({"mdb_cluster_id":"c"}}}},"update_mask":"settings.mongoSource.connection.connectionOptions.)"
                R"(onPremise.hosts,settings.mongoSource.connection.connectionOptions.mdbClusterId,)"
                R"(settings.mongoSource.secondaryPreferredMode"})"),
      });
}

// The ClickHouse source and target share a connection, but a target must also choose one way of
// sharding. Much of this test is about what counts as having chosen one.
TEST_F(ZedoradeduveTest, ClickhouseKinds) {
  const std::string create = "EndpointService/Create", update = "EndpointService/Update";
  const std::vector<std::string> creds = {"--database", "db", "--user", "u", "--raw-password", "p"};
  // Supplies a cluster and full credentials, so that the connection checks pass and the sharding
  // rules are reached. With nothing added, the missing sharding choice is the one fault left.
  auto target = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"k1", "--cluster-id", "c"};
    args.insert(args.end(), creds.begin(), creds.end());
    args.insert(args.end(), more.begin(), more.end());
    return Kind("create", "clickhouse-target", args);
  };
  // A source's host is written shard:host and the shards are sent sorted by name, so b:h1 followed
  // by a:h2 gives shard a first. In the mapping "a\\:1:s1", which reaches the tool as a\:1:s1, the
  // escaped colon belongs to the value: a:1 goes to shard s1. The mapping alone satisfies the
  // choice of sharding but then calls for its column's name. At update
  // --shard-by-transfer-id=false adds neither a field nor a mask path, unlike the false switches
  // of other kinds, so the command ends with nothing to update.
  RunCases(
      *cloud_,
      {
          Fails("a host and a cluster: the host's row first",
                Kind("create", "clickhouse-source", {"k1", "--host", "s:h", "--cluster-id", "c"}),
                "ERROR: host\nflags --host and --cluster-id are mutually exclusive\n"),
          Fails("a host alone", Kind("create", "clickhouse-source", {"k1", "--host", "s:h"}),
                "ERROR: http-port\nrequired flag --http-port is not provided\n"),
          Fails("a name alone", Kind("create", "clickhouse-target", {"k1"}),
                "ERROR: cluster-id\none of the following flags should be given: --host, --http-port, --native-port, "
                "--ca-certificate, --cluster-id\n"),
          Fails("a dot in the database",
                Kind("create", "clickhouse-source", {"k1", "--cluster-id", "c", "--database", "a.b"}),
                "ERROR: database\ncannot parse value a.b: value does not match regular expression "),
          Fails("the target's sharding once the connection passes", target({}),
                "ERROR: shard-by-transfer-id\none of the following flags should be given: --shard-by-column-hash, "
                "--custom-sharding-column-name, --custom-sharding-mapping-string, --shard-by-transfer-id\n"),
          Fails("a mapping without its column", target({"--custom-sharding-mapping-string", "v:s"}),
                "ERROR: custom-sharding-column-name\nrequired flag --custom-sharding-column-name is not provided\n"),
          Fails("two sharding choices", target({"--shard-by-column-hash", "c", "--shard-by-transfer-id"}),
                "ERROR: shard-by-column-hash\nflags --shard-by-column-hash and --shard-by-transfer-id are mutually "
                "exclusive\n"),
          Sends("source on premise: shards by name",
                Kind("create", "clickhouse-source",
                     {"k1", "--host", "b:h1", "--host", "a:h2", "--http-port", "8123", "--native-port", "9000",
                      "--database", "db", "--user", "u", "--raw-password", "p", "--include-table", "t1"}),
                create,
                R"({"folder_id":"folder-1","name":"k1","settings":{"clickhouse_source":{"connection":)"
                R"({"connection_options":{"on_premise":{"shards":[{"name":"a","hosts":["h2"]},)"
                R"({"name":"b","hosts":["h1"]}],"http_port":"8123","native_port":"9000"},"user":"u",)"
                R"("password":{"raw":"p"},"database":"db"}},"include_tables":["t1"]}}})"),
          Sends("target: a custom mapping of escaped parts, alternative names",
                target({"--custom-sharding-column-name", "col", "--custom-sharding-mapping-string", "a\\:1:s1",
                        "--alt-name", "src:dst", "--cluster-name", ""}),
                create,
                R"({"folder_id":"folder-1","name":"k1","settings":{"clickhouse_target":{"connection":)"
                R"({"connection_options":{"mdb_cluster_id":"c","user":"u","password":{"raw":"p"},"database":"db"}},)"
                R"("alt_names":[{"from_name":"src","to_name":"dst"}],"sharding":{"custom_mapping":)"
                R"({"column_name":"col","mapping":[{"column_value":{"string_value":"a:1"},"shard_name":"s1"}]}}}}})"),
          // Given as false the transfer-id switch satisfies the sharding
          // requirement and counts as a conflict, yet fills nothing.
          Sends("a false transfer-id switch satisfies the requirement and chooses no sharding",
                target({"--shard-by-transfer-id=false"}), create,
                R"({"folder_id":"folder-1","name":"k1","settings":{"clickhouse_target":{"connection":)"
                R"({"connection_options":{"mdb_cluster_id":"c","user":"u","password":{"raw":"p"},)"
                R"("database":"db"}}}}})"),
          Fails("a false transfer-id switch beside a column hash conflicts",
                target({"--shard-by-transfer-id=false", "--shard-by-column-hash", "c"}),
                "ERROR: shard-by-column-hash\nflags --shard-by-column-hash and --shard-by-transfer-id are mutually "
                "exclusive\n"),
          Sends("update: an empty cluster name is named",
                Kind("update", "clickhouse-target", {"endpoint-a", "--cluster-name", "", "--user", "u2"}), update,
                R"({"endpoint_id":"endpoint-a","settings":{"clickhouse_target":{"connection":{"connection_options":)"
                R"({"user":"u2"}}}},"update_mask":"settings.clickhouseTarget.connection.connectionOptions.user,)"
                R"(settings.clickhouseTarget.clickhouseClusterName"})"),
          Fails("update with nothing to change", Kind("update", "clickhouse-target", {"endpoint-a"}),
                "ERROR: no fields to update\n"),
          Fails("update: a false switch fills nothing, so nothing is to change",
                Kind("update", "clickhouse-target", {"endpoint-a", "--shard-by-transfer-id=false"}),
                "ERROR: no fields to update\n"),
      });
}

// A plain TEST and not a TEST_F, so no cloud is started and no directory made: printing help needs
// neither.
TEST(ZedoradeduveHelpTest, Goldens) {
  // The second entry calls the group by its short name, dt, and gives a separate name built from
  // the full one, zedoradeduve_transfer_create. It therefore also checks that the short name leads
  // to the same group.
  ExpectHelp({
      {{"zedoradeduve", "endpoint", "create"}},
      {{"dt", "transfer", "create"}, "zedoradeduve_transfer_create"},
  });
}

}  // namespace
}  // namespace oru::testing
