// serverless function runtime list and the serverless network commands end
// to end against the test cloud.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace fn = ::zarvok::cloud::serverless::functions::v1;

// net-1 and net-2 sit in different folders of the same cloud c1. That lets the cases tell the
// scopes apart: a request by folder f1 is matched by net-1, and one by cloud c1 also by net-2.
class ServerlessNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The handlers attach to a running cloud, so Start comes first. The used networks and
    // connections go to them, the VPC network straight into the cloud.
    serverless_ = ServerlessHandlers::Install(*cloud_);
    // Both pairs deduce to the same type, a pair of const char pointers, which the braced list
    // needs to be iterable.
    for (auto [id, folder] : {std::pair{"net-1", "f1"}, std::pair{"net-2", "f2"}}) {
      fn::UsedNetwork n;
      n.set_network_id(id);
      n.set_folder_id(folder);
      n.set_cloud_id("c1");
      // A fixed number, not counted from the resources stored below, of which there is one; the
      // table case prints this 2.
      n.set_connections_count(2);
      n.set_status(fn::UsedNetwork::ACTIVE);
      serverless_->PutUsedNetwork(n);
    }
    auto vpc = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    vpc->set_id("net-1");
    vpc->set_folder_id("f1");
    vpc->set_name("network-a");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(vpc));
    // This one resource belongs to both network net-1 and folder f1, so listing connections by
    // either flag has to find fn1.
    ServerlessHandlers::ConnectedResource r;
    r.set_network_id("net-1");
    r.set_resource_type("function");
    r.set_resource_id("fn1");
    r.set_resource_folder_id("f1");
    r.set_resource_cloud_id("c1");
    serverless_->PutConnectedResource(r);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<ServerlessHandlers> serverless_;
};

// Adds no --folder-id of its own, because the cases choose the scope themselves. The connections
// command refuses a network together with a folder, so a folder added here would break the case
// that passes --network-id alone.
std::vector<std::string> Net(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "network"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

TEST_F(ServerlessNetworkTest, RuntimesAndNetworks) {
  const std::string either =
      "either one of the following flags should be set: '--network-id', '--network-name', '--folder-id' or "
      "'--cloud-id'";
  // With both --folder-id and --cloud-id, list-used goes by the cloud: the request has no
  // folder_id, and net-2 from folder f2 appears in the output. list-connections is stricter and
  // refuses a network together with a folder before any call. --limit 5 becomes page_size 5;
  // without the flag 1000 is sent.
  RunCases(*cloud_, {
      {.name = "runtime list prints the reply",
       .args = {"serverless", "function", "runtime", "list", "--format", "json"},
       .out_contains = "\"runtimes\": [",
       .calls = {{"FunctionService/ListRuntimes", "{}"}}},
      {.name = "runtime list takes no argument",
       .args = {"serverless", "function", "runtime", "list", "x"},
       .exit_code = 1,
       .calls = {}},
      {.name = "two used networks print a table",
       .args = Net({"get", "net-1", "net-2"}),
       .out = "+------------+-----------+----------+-------------+--------+\n"
              "| NETWORK ID | FOLDER ID | CLOUD ID | CONNECTIONS | STATUS |\n"
              "+------------+-----------+----------+-------------+--------+\n"
              "| net-1      | f1        | c1       |           2 | ACTIVE |\n"
              "| net-2      | f2        | c1       |           2 | ACTIVE |\n"
              "+------------+-----------+----------+-------------+--------+\n\n",
       .check_calls = false},
      {.name = "list-used per the folder",
       .args = Net({"list", "--folder-id", "f1", "--limit", "5", "--format", "json"}),
       .out_contains = "\"network_id\": \"net-1\"",
       .calls = {{"NetworkService/ListUsed", R"({"page_size":"5","folder_id":"f1"})"}}},
      {.name = "list-used per the cloud when --cloud-id is given",
       .args = Net({"list-used", "--folder-id", "f1", "--cloud-id", "c1", "--format", "json"}),
       .out_contains = "\"network_id\": \"net-2\"",
       .calls = {{"NetworkService/ListUsed", R"({"page_size":"1000","cloud_id":"c1"})"}}},
      {.name = "list-connections per network",
       .args = Net({"connections", "--network-id", "net-1", "--format", "json"}),
       .out_contains = "\"resource_id\": \"fn1\"",
       .calls = {{"NetworkService/ListConnectedResources", R"({"page_size":"1000","network_id":"net-1"})"}}},
      {.name = "list-connections per the folder",
       .args = Net({"connections", "--folder-id", "f1", "--format", "json"}),
       .out_contains = "\"resource_id\": \"fn1\"",
       .calls = {{"NetworkService/ListConnectedResources", R"({"page_size":"1000","folder_id":"f1"})"}}},
      {.name = "list-connections with a network and a folder",
       .args = Net({"list-connections", "--network-id", "net-1", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = either,
       .calls = {}},
      {.name = "cleanup prints the service's reply",
       .args = Net({"cleanup", "--id", "net-1", "--format", "json"}),
       .out_contains = "{",
       .calls = {{"NetworkService/TriggerUsedCleanup", R"({"network_id":"net-1"})"}}},
  });
}

}  // namespace
}  // namespace oru::testing
