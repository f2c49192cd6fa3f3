// The managed-greenplum group end to end against the test cloud's
// Greenplum service: one case table per subgroup, the requests as JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/redis_engine.h"
#include "zarvok/cloud/mdb/greenplum/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/host.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/pxf.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/resource_preset.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"

namespace oru::testing {
namespace {

namespace gpb = ::zarvok::cloud::mdb::greenplum::v1;
using tests::testcloud::TestCloud;

// A macro rather than a constant, because adjacent string literals join at compile time: GP
// "ClusterService" is the service name that Put files an object under, and "/" GP
// "ClusterService/Update" is the full method path that Calls looks up. The trailing dot belongs to
// the prefix, so a service name follows it directly. The tables below give the shorter form
// without the package, such as "ClusterService/Get".
#define GP "zarvok.cloud.mdb.greenplum.v1."

// Puts the group's name in front of a case's words and the folder at their end, so Cmd({"hosts",
// "list"}) runs "managed-greenplum hosts list --folder-id folder-1". A case may therefore not end
// in a flag that still waits for its value, which would take --folder-id as that value. The folder
// flag is no positional word: the run above is still reported as having received 0 arguments. The
// restore case spells out its command line instead, and the request it expects carries no
// folder_id.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-greenplum"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// GoogleTest builds a new fixture for each test, so a cloud and its seeded objects are not shared
// between tests. They are shared by the cases of one table, which makes the order within a table
// matter: what one case creates is there for the cases after it.
class GreenplumTest : public ::testing::Test {
 protected:
  // Seeds the cloud first and then writes the XML inputs. Clusters and the network are filed under
  // the name of their service, while hosts and data sources are filed in Parts under the id of the
  // cluster they belong to. The ids, names and secrets here are repeated literally in the expected
  // requests and tables below, so a change to one has to be made in both places.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto warehouse = Cluster("cluster-1", "warehouse");
    // Called for its side effect: a mutable accessor creates the submessage and marks it present,
    // though it stays empty. Apart from id, name and label, this is the one difference between the
    // two clusters, and the update-config cases depend on it: cluster-1 is accepted as 6.19,
    // cluster-2 with the 6.22 message is answered with "Unsupported Greenplum version".
    warehouse->mutable_cluster_config()->mutable_greenplum_config_set_6_19();
    (*warehouse->mutable_labels())["a"] = "0";
    // The pointer is handed over here, so the cluster's fields have to be set before this line.
    cloud_->Put(GP "ClusterService", std::move(warehouse));
    auto lake = Cluster("cluster-2", "lake");
    lake->mutable_cluster_config()->mutable_greenplum_config_set_6_22();
    cloud_->Put(GP "ClusterService", std::move(lake));
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // One master and two segment hosts, so that a listing by kind has something to leave out.
    // "hosts list segment" is expected to call ListSegmentHosts and to show s2.
    for (const auto& [name, type] : std::vector<std::pair<std::string, gpb::Host::Type>>{
             {"m1", gpb::Host::MASTER}, {"s1", gpb::Host::SEGMENT}, {"s2", gpb::Host::SEGMENT}}) {
      gpb::Host host;
      host.set_name(name);
      host.set_cluster_id("cluster-1");
      host.set_type(type);
      cloud_->Parts().Put("cluster-1", host);
    }
    // The one data source of cluster-1 at the start. The first two listing cases of DataSources
    // compare the printed table as a whole, with the single row "files | s3", so another source
    // seeded here would break them. The type shown comes from which settings the message holds,
    // here s3, as no type is set by name.
    gpb::PXFDatasource ds;
    ds.set_name("files");
    ds.mutable_s3()->set_access_key("key-1");
    ds.mutable_s3()->set_secret_key("s3-secret-1");
    cloud_->Parts().Put("cluster-1", ds);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files. Within one process the tests follow one another and TearDown removes the
    // directory, so reusing the name is fine.
    dir_ = std::filesystem::temp_directory_path() / ("gp-xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Holds what a real configuration file may carry beside its values: a stylesheet instruction,
    // a comment, a description and a final mark, none of which may reach the request. The secret
    // is written as s&amp;cret-2 and must arrive unescaped as s&cret-2. The dfs.ha.namenodes.ns1
    // property is skipped without an error, unlike the unknown fs.s3a name in the next file.
    Write("s3.xml",
          "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"configuration.xsl\"?>\n"
          "<!-- the store -->\n<configuration>\n"
          "  <property><name>fs.s3a.access.key</name><value>key-2</value><description>d</description>"
          "<final>true</final></property>\n"
          "  <property><name>fs.s3a.secret.key</name><value>s&amp;cret-2</value></property>\n"
          "  <property><name>fs.s3a.endpoint</name><value>storage.example</value></property>\n"
          "  <property><name>dfs.ha.namenodes.ns1</name><value>nn1</value></property>\n"
          "</configuration>\n");
    // A known property stands before the unknown one. Without --force the run must fail and name
    // fs.s3a.unknown; with --force the unknown property is passed over and the update goes
    // through, with access.key left to send.
    Write("unknown.xml",
          "<configuration><property><name>fs.s3a.access.key</name><value>key-3</value></property>"
          "<property><name>fs.s3a.unknown</name><value>x</value></property></configuration>");
    // Declares an entity whose text would come from a local file and uses it as the endpoint. The
    // case expects the declaration itself to be refused, and passes --force to show that the
    // switch covers unknown properties but not this.
    Write("doctype.xml",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE configuration [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
          "<configuration><property><name>fs.s3a.endpoint</name><value>&e;</value></property></configuration>");
    // The counterpart of the file above: a document type with no declarations inside. It must be
    // read as if the line were not there, so the update sends storage.example as the endpoint and
    // names that one path in its mask.
    Write("bare-doctype.xml",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE configuration>\n"
          "<configuration><property><name>fs.s3a.endpoint</name><value>storage.example</value></property>"
          "</configuration>");
    // A reference to an entity that no declaration defines, with and
    // without a document type that names an outside part.
    const std::string undefined =
        "<configuration><property><name>fs.s3a.access.key</name><value>A&foo;B</value></property></configuration>";
    // The expected error position is the ampersand. On this line <configuration> takes 15 columns,
    // <property> 10, <name> 6, the property's name 17, </name> 7 and <value> 7, which makes 62;
    // the A is column 63 and the & is column 64. A change to the text before it moves the number
    // in three cases.
    Write("undefined.xml", undefined);
    Write("undefined-public.xml", "<!DOCTYPE configuration PUBLIC \"x\" \"y\">\n" + undefined);
    // The same leniency applies after a reference to a parameter entity, which could also bring in
    // declarations. This file reaches it without an outside part named in the document type, so
    // the two ways are tested apart.
    Write("undefined-after-parameter.xml", "<!DOCTYPE configuration [%p;]>\n" + undefined);
    Write("other.xml", "<settings/>");
    Write("unclosed.xml", "<configuration>\n<property><name>fs.s3a.endpoint</name></configuration>");
    // "yes" is not taken as a bool. The expected message gives both the property's name and the
    // text that did not parse, so the user can find the place in the file.
    Write("jdbc.xml",
          "<configuration><property><name>jdbc.pool.enabled</name><value>yes</value></property>"
          "<property><name>jdbc.url</name><value>jdbc:x://db</value></property></configuration>");
  }
  // GoogleTest calls this after a failed test as well, so the directory does not outlive a
  // failure. DataSources also passes dir_ to ProfileHome, so nothing that has to last beyond the
  // test belongs there.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary that closes at the end of the statement, so the text is flushed to
  // the file before a run of the tool can open it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // Builds the path without looking whether the file is there. The missing-file case relies on
  // this and asks for none.xml, which SetUp does not write.
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // The fields that both clusters have in common. The configuration is left empty for the caller,
  // which picks the version by creating one of the versioned messages. Inside the class the bare
  // name Cluster means this function, so the message type has to be written as gpb::Cluster.
  static std::unique_ptr<gpb::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = std::make_unique<gpb::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(gpb::Cluster::RUNNING);
    c->set_health(gpb::Cluster::ALIVE);
    // A fixed time, 2023-11-14 22:13:20 UTC, so that output that shows it is the same on every
    // run.
    c->mutable_created_at()->set_seconds(1700000000);
    return c;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::filesystem::path dir_;
};

// Refusals with an empty list of calls are those expected before a request goes out, such as a
// missing password, hour=25, a byte size of 2Gb or a negative duration. The refusal of
// update-config on 6.22 differs: it expects one ClusterService/Get, as the version is known from
// the stored cluster. The same text hour=3 is treated in two ways: create drops a window without a
// type and sends none, while update reports it as an error.
TEST_F(GreenplumTest, Clusters) {
  // What create sends for the two subclusters when no flag describes them. 10737418240 is 10 GB
  // counted as 10 * 1024^3, and the update case turns disk-size=20 into 21474836480 in the same
  // way. 64-bit integers are quoted because protobuf's JSON form writes them as strings. Restore
  // has its own literal, since it names the fields differently and its segments default to
  // s2.small instead of s2.nano.
  const std::string defaults =
      R"("master_config":{"resources":{"resource_preset_id":"s2.nano","disk_size":"10737418240",)"
      R"("disk_type_id":"local-ssd"}},"segment_config":{"resources":{"resource_preset_id":"s2.nano",)"
      R"("disk_size":"10737418240","disk_type_id":"local-ssd"}})";
  // In an update the mask and the message are checked together. The pool and PXF messages are sent
  // even when empty, so the mask alone tells the server what changes: a switch given empty puts
  // its path in the mask with no value, and one given false sends false. Ordinary paths come
  // sorted, and those of --master-config follow in their own order, resourcePresetId before
  // diskSize. Byte sizes take a unit or none: 2KB becomes 2048 and 512 stays 512.
  RunCases(
      *cloud_,
      {
          {.name = "list pages through every cluster with --limit 0",
           .args = Cmd({"cluster", "list", "--limit", "0"}),
           .out_contains = "| cluster-2 | lake      |",
           .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "get of two",
           .args = Cmd({"cluster", "get", "warehouse", "cluster-2"}),
           .out_contains = "| cluster-1 | warehouse |",
           .check_calls = false},
          {.name = "create: the subcluster defaults, a weekly window",
           .args = Cmd({"cluster", "create", "g1", "--network-id", "network-1", "--user-name", "owner",
                        "--user-password", "owner-pass-1", "--maintenance-window", "type=weekly,day=sun,hour=2",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"g1","environment":"PRODUCTION","config":{"version":"6.19",)"
                      R"("access":{}},)" + defaults + R"(,"master_host_count":"2","segment_in_host":"1",)"
                      R"("segment_host_count":"2","user_name":"owner","user_password":"owner-pass-1",)"
                      R"("network_id":"network-1","maintenance_window":{"weekly_maintenance_window":{"day":"SUN",)"
                      R"("hour":"2"}}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the owner's password", "owner-pass-1"}}},
          {.name = "create: only the keys of the last --master-config",
           .args = Cmd({"cluster", "create", "g2", "--network-id", "network-1", "--user-name", "o", "--user-password",
                        "p", "--master-config", "disk-size=20", "--master-config", "resource-id=s2.large", "--async",
                        "--format", "json"}),
           .out_contains = "\"id\"",
           .check_calls = false},
          {.name = "create: no password, after the network",
           .args = Cmd({"cluster", "create", "g3", "--network-id", "network-1", "--user-name", "o"}),
           .exit_code = 1,
           .err_contains = "--user-password is required and must be non empty string.",
           .calls = {}},
          {.name = "create: a window without a type is none",
           .args = Cmd({"cluster", "create", "g4", "--network-id", "network-1", "--user-name", "u",
                        "--user-password", "pppppppp", "--maintenance-window", "hour=3", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"g4","environment":"PRODUCTION","config":{"version":"6.19",)"
                      R"("access":{}},)" + defaults + R"(,"master_host_count":"2","segment_in_host":"1",)"
                      R"("segment_host_count":"2","user_name":"u","user_password":"pppppppp",)"
                      R"("network_id":"network-1"})"}},
           .secrets = {{"the owner's password", "pppppppp"}}},
          {.name = "create: the window's messages end with a full stop",
           .args = Cmd({"cluster", "create", "g3", "--network-id", "network-1", "--user-name", "o",
                        "--user-password", "p", "--maintenance-window", "type=weekly,hour=25"}),
           .exit_code = 1,
           .err_contains = "Weekly hour need to be between 1 and 24 but used 25.",
           .calls = {}},
          {.name = "restore: its own folder only, the resources' defaults",
           .args = {"managed-greenplum", "cluster", "restore", "--backup-id", "b1", "--name", "r1", "--network-id",
                    "network-1", "--restore-only", "db1/t1", "--async"},
           .exit_code = 1,
           .calls = {{"ClusterService/Restore",
                      R"({"backup_id":"b1","name":"r1","environment":"PRODUCTION","config":{"access":{}},)"
                      R"("master_resources":{"resource_preset_id":"s2.nano","disk_size":"10737418240",)"
                      R"("disk_type_id":"local-ssd"},"segment_resources":{"resource_preset_id":"s2.small",)"
                      R"("disk_size":"10737418240","disk_type_id":"local-ssd"},"network_id":"network-1",)"
                      R"("restore_only":["db1/t1"]})"}}},
          {.name = "update: specs' paths after the sorted others, never master_config itself",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--viewloom-access", "--pxf-max-threads", "8",
                        "--master-config", "resource-id=s2.large,disk-size=20", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"config.access.viewLoom,)"
                      R"(configSpec.pxfConfig.maxThreads,masterConfig.resources.resourcePresetId,)"
                      R"(masterConfig.resources.diskSize","config":{"access":{"view_loom":true}},)"
                      R"("master_config":{"resources":{"resource_preset_id":"s2.large","disk_size":"21474836480"}},)"
                      R"("config_spec":{"pool":{},"pxf_config":{"max_threads":"8"}}})"}}},
          {.name = "update: the pooler and PXF settings always sent, the byte sizes with units",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--pxf-max-threads", "8", "--pxf-xmx", "2KB",
                        "--pxf-xms", "512", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.pxfConfig.maxThreads,)"
                      R"(configSpec.pxfConfig.xms,configSpec.pxfConfig.xmx","config":{"access":{}},)"
                      R"("config_spec":{"pool":{},"pxf_config":{"max_threads":"8","xmx":"2048",)"
                      R"("xms":"512"}}})"}}},
          {.name = "update: the core-thread switch given empty names its path and sets nothing",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--pxf-pool-allow-core-thread-timeout=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.pxfConfig.poolAllowCoreThreadTimeout",)"
                      R"("config":{"access":{}},"config_spec":{"pool":{},"pxf_config":{}}})"}}},
          {.name = "update: the core-thread switch given false sends false",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--pxf-pool-allow-core-thread-timeout=false",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.pxfConfig.poolAllowCoreThreadTimeout",)"
                      R"("config":{"access":{}},"config_spec":{"pool":{},"pxf_config":)"
                      R"({"pool_allow_core_thread_timeout":false}}})"}}},
          {.name = "update: a byte size that does not read",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--pxf-xmx", "2Gb"}),
           .exit_code = 1,
           .err_contains = "invalid byte size: \"2Gb\"\nExpect byte size as number with a unit suffix, example: 640KB",
           .calls = {}},
          {.name = "update: nothing to change, nothing resolved",
           .args = Cmd({"cluster", "update", "warehouse"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update: a window without a type",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "hour=3"}),
           .exit_code = 1,
           .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly\n",
           .check_calls = false},
          {.name = "update-config on 6.19",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "max_connections=500,log_statement=ddl",
                        "--async"}),
           .out_contains = "id: ",
           // The mask's paths have no JSON form (a digit after "_"): checked below.
           .check_calls = false},
          {.name = "update-config on 6.19 without --set: nothing to update",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: no fields to update",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "update-config on 6.22 is unsupported",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-2", "--set", "max_connections=500"}),
           .exit_code = 1,
           .err_contains = "Unsupported Greenplum version",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"}}},
          {.name = "expand with the defaults",
           .args = Cmd({"cluster", "expand", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Expand",
                      R"({"cluster_id":"cluster-1","segment_host_count":"1","add_segments_per_host_count":"1",)"
                      R"("duration":"7200"})"}}},
          {.name = "expand: a negative duration",
           .args = Cmd({"cluster", "expand", "--id", "cluster-1", "--duration-seconds", "-1"}),
           .exit_code = 1,
           .err_contains = "Duration cannot be less then 0, actual value is -1",
           .calls = {}},
          {.name = "start",
           .args = Cmd({"cluster", "start", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Start", R"({"cluster_id":"cluster-1"})"}}},
      });
  // The table above has already sent several Update requests, and update-config uses the same
  // method. Without this the at(0) below would find the first of those instead of the request made
  // by the next run.
  cloud_->ClearCalls();
  // Repeats the 6.19 case on its own, because the table compares requests as JSON and these mask
  // paths cannot be written that way. RunCase hands back the result, so the exit code is checked
  // here.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                                          "max_connections=500,log_statement=ddl", "--async"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Compares protobuf's one-line text form, where the paths appear as they are. The mask is
  // sorted, so log_statement comes before max_connections although --set names them the other way
  // round. The values follow their types: 500 sits in a wrapper message, which can tell a set
  // value from an absent one, and ddl has become the enum value DDL.
  EXPECT_EQ(cloud_->Calls("/" GP "ClusterService/Update").at(0).request().ShortDebugString(),
            R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.greenplum_config_6_19.log_statement" )"
            R"(paths: "config_spec.greenplum_config_6_19.max_connections" } config_spec { greenplum_config_6_19 { )"
            R"(max_connections { value: 500 } log_statement: DDL } })");
}

// The cases tell apart three answers to a wrong number of words. A command that waits for a kind
// of host or preset reports "requires at least 1 arg(s)" when it gets none, and "Unknown command"
// when the word given is not a known kind. Once the kind is known, get asks for exactly one id and
// reports "accepts 1 arg(s)". None of these may send a request.
TEST_F(GreenplumTest, HostsBackupsPresetsAndLogs) {
  auto preset = std::make_unique<gpb::ResourcePreset>();
  preset->set_id("s2.small");
  // Has to agree with the word segment in "resource-preset get segment s2.small": the tool sends
  // that word as the type SEGMENT next to the id.
  preset->set_type(gpb::ResourcePreset::SEGMENT);
  cloud_->Put(GP "ResourcePresetService", std::move(preset));
  // One record, a second after the clusters' creation time. 1700000001 is 2023-11-14 22:13:21 UTC,
  // which the expected line prints as "22:13:21.000+00". The host a.b.c is shown as a, cut at its
  // first dot, and the severity and the message follow after the bracket.
  cloud_->Logs().Seed(tests::testcloud::kGreenplumStreamLogs, "cluster-1",
                      {{.seconds = 1700000001,
                        .columns = {{"hostname", "a.b.c"}, {"event_severity", "LOG"}, {"event_message", "hello"}}}});
  // The list-logs case gives the cluster by its name, warehouse, and compares the whole output, so
  // a second record seeded for cluster-1 would change its result. The hosts cases use
  // --cluster-id, and leaving out both the id and the name is refused before a request.
  RunCases(*cloud_,
           {
               {.name = "hosts list segment",
                .args = Cmd({"hosts", "list", "segment", "--cluster-id", "cluster-1"}),
                .out_contains = "| s2   |",
                .calls = {{"ClusterService/ListSegmentHosts", R"({"cluster_id":"cluster-1","page_size":"1000"})"}}},
               {.name = "hosts list master needs the cluster",
                .args = Cmd({"hosts", "list", "master"}),
                .exit_code = 1,
                .err_contains = "either --cluster-id or --cluster-name are required",
                .calls = {}},
               {.name = "hosts list without a word: at least 1, before the group's own answer",
                .args = Cmd({"hosts", "list"}),
                .exit_code = 1,
                .err_contains = "ERROR: requires at least 1 arg(s), only received 0\n\nUsage: oru managed-greenplum "
                                "hosts list\nFor detailed information on this command and its flags, run: oru "
                                "managed-greenplum hosts list --help",
                .calls = {}},
               {.name = "resource-preset get without a word",
                .args = Cmd({"resource-preset", "get"}),
                .exit_code = 1,
                .err_contains = "ERROR: requires at least 1 arg(s), only received 0\n\nUsage: oru managed-greenplum "
                                "resource-preset get <RESOURCE-PRESET-ID>",
                .calls = {}},
               {.name = "resource-preset list without a word",
                .args = Cmd({"resource-preset", "list"}),
                .exit_code = 1,
                .err_contains = "ERROR: requires at least 1 arg(s), only received 0\n\nUsage: oru managed-greenplum "
                                "resource-preset list [Global Flags...]",
                .calls = {}},
               {.name = "a word that names no subcommand is the group's own answer",
                .args = Cmd({"resource-preset", "list", "x"}),
                .exit_code = 1,
                .err_contains = "Unknown command 'x' for 'oru managed-greenplum resource-preset list'",
                .calls = {}},
               {.name = "resource-preset get segment",
                .args = Cmd({"resource-preset", "get", "segment", "s2.small"}),
                .out_contains = "id: s2.small",
                .calls = {{"ResourcePresetService/Get", R"({"resource_preset_id":"s2.small","type":"SEGMENT"})"}}},
               {.name = "resource-preset get master takes exactly one",
                .args = Cmd({"resource-preset", "get", "master"}),
                .exit_code = 1,
                .err_contains = "accepts 1 arg(s), received 0",
                .calls = {}},
               {.name = "list-logs: the server's line",
                .args = Cmd({"cluster", "list-logs", "warehouse"}),
                .out = "[ 2023-11-14 22:13:21.000+00 a,,,,,,, ]: LOG:     hello\n",
                .check_calls = false},
           });
}

// The order of the cases counts. The two exact listings come first, while files is the one source
// of cluster-1. The source db is created later with a password, and the last case lists the
// cluster again and expects that password in its output but not in its trace log. Moving the last
// case ahead of the creation, or a creation ahead of the first two, would make them fail.
TEST_F(GreenplumTest, DataSources) {
  // Passed to the update case together with --access-key flag-key and --fast-upload. Where the
  // file and a flag set the same field the file wins, so the request holds key-2; fast_upload is
  // not in the file and keeps the flag's value. The mask names the fields from both sources in one
  // sorted list: accessKey, endpoint, fastUpload, secretKey.
  const std::string files = File("s3.xml");
  // The S3 settings' own --endpoint keeps the runner's global one from
  // the API: the profile holds the cloud's address.
  RunCases(
      *cloud_,
      AtHome(ProfileHome(*cloud_, dir_.string()), {
          {.name = "list: the TYPE names the settings",
           .args = Cmd({"pxf", "list", "--cluster-id", "cluster-1"}),
           .out = "+-------+------+\n| NAME  | TYPE |\n+-------+------+\n| files | s3   |\n+-------+------+\n\n",
           .calls = {{"PXFDatasourceService/List", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "list: an extra word is accepted and unused",
           .args = Cmd({"pxf", "list", "--cluster-id", "cluster-1", "extra"}),
           .out = "+-------+------+\n| NAME  | TYPE |\n+-------+------+\n| files | s3   |\n+-------+------+\n\n",
           .calls = {{"PXFDatasourceService/List", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "get: an exact name only",
           .args = Cmd({"pxf", "get", "Files", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "Datasource Files not found",
           .check_calls = false},
          {.name = "get needs the name",
           .args = Cmd({"pxf", "get", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "accepts 1 arg(s), received 0",
           .calls = {}},
          {.name = "delete of two deletes nothing",
           .args = Cmd({"pxf", "delete", "a", "b", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "accepts 1 arg(s), received 2",
           .calls = {}},
          {.name = "update s3 from a file: sorted paths, the flag's endpoint overwritten, a skipped name",
           .args = Cmd({"pxf", "update", "s3", "files", "--cluster-id", "cluster-1", "--xml", files, "--access-key",
                        "flag-key", "--fast-upload", "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"datasource.s3.accessKey,datasource.s3.endpoint,)"
                      R"(datasource.s3.fastUpload,datasource.s3.secretKey","datasource":{"name":"files","s3":)"
                      R"({"access_key":"key-2","secret_key":"s&cret-2","fast_upload":true,"endpoint":"storage.example"}}})"}}},
          {.name = "an unknown property",
           .args = Cmd({"pxf", "update", "s3", "files", "--cluster-id", "cluster-1", "--xml", File("unknown.xml")}),
           .exit_code = 1,
           .err_contains = "Unknown xml property fs.s3a.unknown",
           .check_calls = false},
          {.name = "an unknown property passed over with --force",
           .args = Cmd({"pxf", "update", "s3", "files", "--cluster-id", "cluster-1", "--xml", File("unknown.xml"),
                        "--force", "--async"}),
           .out_contains = "id: ",
           .check_calls = false},
          {.name = "an entity declaration is refused, --force or not",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml", File("doctype.xml"),
                        "--force"}),
           .exit_code = 1,
           .err_contains = "Can not parce file " + File("doctype.xml") + ": an entity declaration is not accepted",
           .check_calls = false},
          {.name = "a document type that declares no entity is read",
           .args = Cmd({"pxf", "update", "s3", "files", "--cluster-id", "cluster-1", "--xml", File("bare-doctype.xml"),
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"datasource.s3.endpoint",)"
                      R"("datasource":{"name":"files","s3":{"endpoint":"storage.example"}}})"}}},
          {.name = "an undefined entity is refused",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml", File("undefined.xml")}),
           .exit_code = 1,
           .err_contains = "Can not parce file " + File("undefined.xml") +
                           ": a reference to an entity that is not defined at line 1, column 64",
           .check_calls = false},
          {.name = "an undefined entity is refused after a document type with an outside part, --force or not",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml",
                        File("undefined-public.xml"), "--force"}),
           .exit_code = 1,
           .err_contains = "Can not parce file " + File("undefined-public.xml") +
                           ": a reference to an entity that is not defined at line 2, column 64",
           .check_calls = false},
          {.name = "an undefined entity is refused after a parameter entity reference",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml",
                        File("undefined-after-parameter.xml")}),
           .exit_code = 1,
           .err_contains = "Can not parce file " + File("undefined-after-parameter.xml") +
                           ": a reference to an entity that is not defined at line 2, column 64",
           .check_calls = false},
          {.name = "a root other than configuration",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml", File("other.xml")}),
           .exit_code = 1,
           .err_contains =
               "Can not parce file " + File("other.xml") + ": the root element is <settings>, not <configuration>",
           .check_calls = false},
          {.name = "a closing tag that does not match",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml", File("unclosed.xml")}),
           .exit_code = 1,
           .err_contains = "Can not parce file " + File("unclosed.xml") +
                           ": a closing tag that does not match the open element at line 2, column 41",
           .check_calls = false},
          {.name = "a missing file",
           .args = Cmd({"pxf", "create", "s3", "x", "--cluster-id", "cluster-1", "--xml", File("none.xml")}),
           .exit_code = 1,
           .err_contains = "Can not open file",
           .check_calls = false},
          {.name = "a bool that is none",
           .args = Cmd({"pxf", "create", "jdbc", "x", "--cluster-id", "cluster-1", "--xml", File("jdbc.xml")}),
           .exit_code = 1,
           .err_contains = "Parsing error in jdbc.pool.enabled: yes not bool",
           .check_calls = false},
          {.name = "update jdbc with nothing",
           .args = Cmd({"pxf", "update", "jdbc", "x", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .check_calls = false},
          {.name = "create jdbc with a secret password",
           .args = Cmd({"pxf", "create", "jdbc", "db", "--cluster-id", "cluster-1", "--url", "jdbc:x://db",
                        "--password", "jdbc-secret-1", "--pool-maximum-size", "5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Create",
                      R"({"cluster_id":"cluster-1","datasource":{"name":"db","jdbc":{"url":"jdbc:x://db",)"
                      R"("password":"jdbc-secret-1","pool_maximum_size":"5"}}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "jdbc-secret-1"}}},
          // The integers are decimal and optional, the switches optional:
          // given empty either sets nothing (an update still names its path).
          {.name = "create jdbc: a leading zero is decimal, empty values set nothing",
           .args = Cmd({"pxf", "create", "jdbc", "db2", "--cluster-id", "cluster-1", "--statement-batch-size", "010",
                        "--statement-fetch-size=", "--pool-enabled=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Create",
                      R"({"cluster_id":"cluster-1","datasource":{"name":"db2","jdbc":{"statement_batch_size":"10"}}})"}}},
          {.name = "a prefixed integer is no decimal",
           .args = Cmd({"pxf", "create", "jdbc", "db2", "--cluster-id", "cluster-1", "--pool-idle-timeout", "0x10"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"0x10\" for \"--pool-idle-timeout\" flag: cannot parse \"0x10\" as an "
                           "integer: invalid syntax",
           .calls = {}},
          {.name = "update jdbc: an empty integer names its path, a switch given false sends false",
           .args = Cmd({"pxf", "update", "jdbc", "db2", "--cluster-id", "cluster-1", "--statement-batch-size=",
                        "--pool-enabled=false", "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"datasource.jdbc.poolEnabled,)"
                      R"(datasource.jdbc.statementBatchSize","datasource":{"name":"db2","jdbc":{"pool_enabled":false}}})"}}},
          {.name = "update s3: --fast-upload given false sends false",
           .args = Cmd({"pxf", "update", "s3", "files", "--cluster-id", "cluster-1", "--fast-upload=false",
                        "--endpoint", "storage.example", "--async"}),
           .out_contains = "id: ",
           .calls = {{"PXFDatasourceService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"datasource.s3.endpoint,datasource.s3.fastUpload",)"
                      R"("datasource":{"name":"files","s3":{"fast_upload":false,"endpoint":"storage.example"}}})"}}},
          {.name = "the listing's trace log holds no secret",
           .args = Cmd({"pxf", "list", "--cluster-id", "cluster-1", "--format", "json"}),
           .out_contains = "jdbc-secret-1",
           .check_calls = false,
           .secrets = {{"the stored password", "jdbc-secret-1"}}},
      }));
}

// A data source of its own that no other case rewrites: the S3 secret key a
// listing prints stays out of the trace log.
TEST_F(GreenplumTest, ListingKeepsTheS3SecretOutOfTheTraceLog) {
  // Stored under cluster-2, for which SetUp seeds no data source, so the listing below deals with
  // this one alone.
  gpb::PXFDatasource ds;
  ds.set_name("archive");
  ds.mutable_s3()->set_access_key("key-9");
  // The same text stands in out_contains and in secrets below. It differs from the secret of the
  // seeded source files, so a match can come from this source alone.
  ds.mutable_s3()->set_secret_key("s3-secret-9");
  cloud_->Parts().Put("cluster-2", ds);
  // Both checks are needed. Finding the key in the output proves that it passed through this run;
  // without that, its absence from the trace log would say nothing, as a run that received no key
  // would pass too.
  RunCases(*cloud_, {{.name = "the secret key is printed, never traced",
                      .args = Cmd({"pxf", "list", "--cluster-id", "cluster-2", "--format", "json"}),
                      .out_contains = "s3-secret-9",
                      .calls = {{"PXFDatasourceService/List", R"({"cluster_id":"cluster-2"})"}},
                      .secrets = {{"the stored secret key", "s3-secret-9"}}}});
}

// Help is answered without a request, so these cases expect no calls. The data source subgroup is
// asked for once as pxf-datasource and otherwise as pxf, which covers both spellings. The table
// looks for one telling piece of text in each help; the order of the flags cannot be seen that
// way, so the cluster update help is compared with a golden afterwards.
TEST_F(GreenplumTest, HelpOfEverySubgroup) {
  // Builds the command line itself instead of using Cmd, as help needs no folder. The words must
  // hold at least the subgroup.
  auto help = [](std::vector<std::string> words, std::string shows) {
    words.insert(words.begin(), "managed-greenplum");
    words.push_back("--help");
    // By now the words have the group in front and --help behind, so words[1] is the subgroup and
    // the last but one is the final word given. {"hosts", "list"} is named "hosts list", and a
    // single word appears twice, as in "cluster cluster".
    return CliCase{.name = words[1] + " " + words[words.size() - 2],
                   .args = words,
                   .out_contains = std::move(shows),
                   .calls = {}};
  };
  // The texts chosen are a subcommand's name for a parent command, such as segment under "hosts
  // list", or a part of the description. A reworded description therefore has to be changed here
  // as well.
  RunCases(*cloud_, {
                        help({"cluster"}, "update-config"),
                        help({"pxf-datasource"}, "Manage Greenplum pxf datasources"),
                        help({"pxf", "create"}, "jdbc"),
                        help({"pxf", "update"}, "Update s3 pxf-datasource for specified Greenplum cluster"),
                        help({"hosts"}, "Manage Greenplum cluster hosts."),
                        help({"hosts", "list"}, "segment"),
                        help({"backup"}, "Manage Greenplum cluster backups"),
                        help({"resource-preset"}, "Manage Greenplum resource presets"),
                        help({"resource-preset", "get"}, "master"),
                        help({"resource-preset", "list"}, "List available Greenplum resource presets for segment hosts."),
                    });
  // The access switches before the configuration flags.
  ExpectHelp({{{"managed-greenplum", "cluster", "update"}, "managed-greenplum_cluster_update"}});
}

#undef GP

}  // namespace
}  // namespace oru::testing
