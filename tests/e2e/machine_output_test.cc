// In yaml, json and json-rest standard output holds the document and
// nothing else: the commands that print a result and also words of their own
// (a notice about a deprecated flag, a password generated for the user) print
// those on standard error there. Every row runs in each machine format, and its
// standard output must parse as that format.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/pkg/yamlutil/parse.h"
#include "tests/support/cli_cases.h"
#include "zarvok/cloud/iot/devices/v1/registry.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/cluster.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Whether `text` is one document of the format.
bool Parses(const std::string& format, const std::string& text, std::string* why) {
  try {
    if (format == "yaml") {
      auto node = api::yamlutil::ParseYAML(text, api::yamlutil::Later::kRefused);
      if (!node.ok()) {
        *why = node.error()->Text();
        return false;
      }
      return node->kind() != api::yamlutil::Node::Kind::kScalar;
    }
    return nlohmann::json::parse(text).is_object();
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
}

TEST(MachineOutputTest, StandardOutputIsTheDocumentAlone) {
  auto cloud = TestCloud::Start();
  auto kafka = std::make_unique<zarvok::cloud::mdb::kafka::v1::Cluster>();
  kafka->set_id("cluster-1");
  kafka->set_folder_id("folder-1");
  kafka->set_name("events");
  cloud->Put("zarvok.cloud.mdb.kafka.v1.ClusterService", std::move(kafka));
  auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
  subnet->set_id("subnet-1");
  subnet->set_folder_id("folder-1");
  subnet->set_network_id("network-1");
  subnet->set_zone_id("zone-a");
  cloud->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
  auto registry = std::make_unique<zarvok::cloud::iot::devices::v1::Registry>();
  registry->set_id("registry-1");
  registry->set_folder_id("folder-1");
  cloud->Put("zarvok.cloud.iot.devices.v1.RegistryService", std::move(registry));
  const std::string node_group =
      "resource-preset-id=s2.micro,disk-size=10737418240,zone-ids=zone-a,subnet-ids=[subnet-1]";
  struct Row {
    std::vector<std::string> args;
    std::string err_line;  // the start of the line standard error shows
  };
  const std::vector<Row> rows = {
      {{"managed-kafka", "cluster", "update", "--id", "cluster-1", "--description", "d", "--unmanaged-topics",
        "--async", "--folder-id", "folder-1"},
       "flag --unmanaged-topics is deprecated"},
      {{"iot", "registry", "create", "reg-1", "--folder-id", "folder-1", "--generate-password"}, "Password: "},
      {{"iot", "device", "create", "dev-1", "--registry-id", "registry-1", "--generate-password"}, "Password: "},
      {{"iot", "broker", "create", "broker-1", "--folder-id", "folder-1", "--generate-password"}, "Password: "},
      // The added password follows as the result.
      {{"iot", "registry", "password", "add", "--registry-id", "registry-1", "--generate-password"}, "Password: "},
      {{"managed-elasticsearch", "cluster", "create", "c1", "--network-id", "network-1", "--host", "type=datanode",
        "--generate-admin-password", "--async", "--folder-id", "folder-1"},
       "Password: "},
      {{"managed-opensearch", "cluster", "create", "c1", "--network-id", "network-1", "--opensearch-node-group",
        node_group, "--generate-admin-password", "--async", "--folder-id", "folder-1"},
       "Password: "},
      {{"managed-clickhouse", "cluster", "create", "c1", "--network-id", "network-1", "--host",
        "zone-id=zone-a,type=clickhouse", "--generate-admin-password", "--async", "--folder-id", "folder-1"},
       "Password: "},
  };
  for (const auto& row : rows) {
    for (const std::string format : {"yaml", "json", "json-rest"}) {
      SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args[2] + " --format " + format);
      std::vector<std::string> args = row.args;
      args.insert(args.end(), {"--format", format});
      RunResult r = RunCase(*cloud, {.args = args});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      std::string why;
      EXPECT_TRUE(Parses(format, r.out, &why)) << why << "\n" << r.out;
      EXPECT_EQ(r.out.find(row.err_line), std::string::npos) << r.out;
      EXPECT_NE(r.err.find(row.err_line), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace oru::testing
