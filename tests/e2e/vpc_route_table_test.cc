// Route-table commands end to end against the test cloud: --route through
// to the request, a next-hop gateway named by name, and the update masks.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/vpc/v1/gateway.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/route_table.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace v1 = zarvok::cloud::vpc::v1;

// Runs the route-table commands against a freshly seeded test cloud and compares exit code, output
// and the requests sent. SetUp starts the cloud and stores one network, one gateway and one route
// table in folder-1. Commands hands that cloud to RunCases with a table of cases, whose arguments
// Tables completes with the command group and the folder. The cases share the cloud, so their
// order matters: the update that empties the description comes before the one whose exact output
// has none. The help test does without the fixture.
class VpcRouteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtest makes a new fixture and calls SetUp before each TEST_F, so a test added here gets its
    // own Start and its own seed, not what Commands left behind.
    cloud_ = TestCloud::Start();
    Put<v1::Network>("zarvok.cloud.vpc.v1.NetworkService", "network-1", "default");
    // Id and name differ, so an expected gateway_id of gateway-1 shows that egress was resolved.
    // With the same text for both, a name sent on unresolved would look right.
    Put<v1::Gateway>("zarvok.cloud.vpc.v1.GatewayService", "gateway-1", "egress");
    // Built by hand because Put sets just id, folder and name, while this table also has a
    // description and a network, both of which the list case prints.
    auto table = std::make_unique<v1::RouteTable>();
    table->set_id("route-table-1");
    table->set_folder_id("folder-1");
    table->set_name("main");
    table->set_description("to the world");
    table->set_network_id("network-1");
    table->add_static_routes()->set_destination_prefix("0.0.0.0/0");
    // std::move gives the message up to the cloud, so any further field has to be set above this
    // line.
    cloud_->Put("zarvok.cloud.vpc.v1.RouteTableService", std::move(table));
  }

  // Works for a message type with setters for id, folder_id and name; one that lacks a setter
  // fails to compile at the call. Nothing ties M to the service, which is a plain string, so the
  // caller has to pair the two correctly.
  template <class M>
  void Put(const std::string& service, const std::string& id, const std::string& name) {
    auto m = std::make_unique<M>();
    m->set_id(id);
    // The same folder that Tables passes with --folder-id and that the expected lookups by name
    // carry, so the three have to change together.
    m->set_folder_id("folder-1");
    m->set_name(name);
    cloud_->Put(service, std::move(m));
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Makes a whole command line out of a verb and its flags: {"list"} becomes vpc route-table list
// --folder-id folder-1. A case that passed its own --folder-id would have the flag twice.
std::vector<std::string> Tables(std::vector<std::string> args) {
  args.insert(args.begin(), {"vpc", "route-table"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// The lookup that turns egress into gateway-1, the same for create and update. The filter itself
// reads name = "egress"; its quotes are escaped once for JSON, and the raw string keeps the
// backslashes. page_size is in quotes because protobuf's JSON writes 64-bit integers as strings.
const ExpectedCall kLookUpGateway{"GatewayService/List",
                                  R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"egress\""})"};

// The create cases pin an order of work: the network flags are checked, then the routes are
// parsed, then names are looked up, the network before the gateways, and the create goes out last.
// That is why a wrong second route leaves no call behind even with --network-name given.
TEST_F(VpcRouteTableTest, Commands) {
  // An update sends its argument as an id with Get and also lists by name, so update main shows
  // route_table_id main in the Get and route-table-1 in the Update. An emptied field appears in
  // the mask but not in the message: --description "" sends the path description and no text. For
  // a route, next-hop= with nothing after it still counts as a next hop, whereas a destination
  // alone is refused.
  RunCases(
      *cloud_,
      {
          {.name = "list prints the four columns",
           .args = Tables({"list"}),
           .out = "+---------------+------+--------------+------------+\n"
                  "|      ID       | NAME | DESCRIPTION  | NETWORK-ID |\n"
                  "+---------------+------+--------------+------------+\n"
                  "| route-table-1 | main | to the world | network-1  |\n"
                  "+---------------+------+--------------+------------+\n\n",
           .calls = {{"RouteTableService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create: routes in order; a gateway by name is looked up in the folder, an id used as typed",
           .args = Tables({"create", "edge", "--network-name", "default", "--route",
                           "destination=10.0.0.0/8,next-hop=172.16.1.5", "--route",
                           "destination=0.0.0.0/0,gateway-name=egress", "--route",
                           "destination=10.1.0.0/16,gateway-id=gateway-9", "--format", "json"}),
           .out_contains = "\"gateway_id\": \"gateway-1\"",
           .calls = {{"NetworkService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"default\""})"},
                     kLookUpGateway,
                     {"RouteTableService/Create",
                      R"({"folder_id":"folder-1","name":"edge","network_id":"network-1","static_routes":[)"
                      R"({"destination_prefix":"10.0.0.0/8","next_hop_address":"172.16.1.5"},)"
                      R"({"destination_prefix":"0.0.0.0/0","gateway_id":"gateway-1"},)"
                      R"({"destination_prefix":"10.1.0.0/16","gateway_id":"gateway-9"}]})"}}},
          {.name = "create without routes sends none",
           .args = Tables({"create", "--network-id", "network-1", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"RouteTableService/Create", R"({"folder_id":"folder-1","network_id":"network-1"})"}}},
          {.name = "an unknown gateway name fails with the lookup's message",
           .args =
               Tables({"create", "--network-id", "network-1", "--route", "destination=0.0.0.0/0,gateway-name=nope"}),
           .exit_code = 1,
           .err_contains = "gateway with name \"nope\" not found",
           .calls = {{"GatewayService/List", ""}}},
          {.name = "both gateway keys of one route",
           .args = Tables({"create", "--network-id", "network-1", "--route",
                           "destination=0.0.0.0/0,gateway-id=gateway-1,gateway-name=egress"}),
           .exit_code = 1,
           .err_contains = "only one of --gateway-id or --gateway-name should be passed",
           .calls = {}},
          {.name = "the network is required before any route is read",
           .args = Tables({"create", "--route", "destination=0.0.0.0/0"}),
           .exit_code = 1,
           .err_contains = "either --network-id or --network-name are required",
           .calls = {}},
          {.name = "a bad route ends the command before the network named by name is looked up",
           .args = Tables({"create", "--network-name", "default", "--route", "destination=0.0.0.0/0,next-hop=192.0.2.1",
                           "--route", "next-hop=192.0.2.1"}),
           .exit_code = 1,
           .err_contains = "for static route both destination and next-hop parameters should be filled",
           .calls = {}},
          {.name = "update --route replaces the routes",
           .args = Tables({"update", "main", "--route", "destination=10.0.0.0/8,gateway-name=egress", "--description",
                           "", "--format", "json"}),
           .out_contains = "\"gateway_id\": \"gateway-1\"",
           .calls = {{"RouteTableService/Get", R"({"route_table_id":"main"})"},
                     {"RouteTableService/List", ""},
                     kLookUpGateway,
                     {"RouteTableService/Update",
                      R"({"route_table_id":"route-table-1","update_mask":"description,staticRoutes",)"
                      R"("static_routes":[{"destination_prefix":"10.0.0.0/8","gateway_id":"gateway-1"}]})"}}},
          {.name = "update --clear-routes sends the path with no routes (the description went above)",
           .args = Tables({"update", "route-table-1", "--clear-routes", "--format", "json"}),
           .out = "{\n  \"id\": \"route-table-1\",\n  \"folder_id\": \"folder-1\",\n  \"name\": \"main\",\n"
                  "  \"network_id\": \"network-1\"\n}\n\n",
           .calls = {{"RouteTableService/Get", ""},
                     {"RouteTableService/List", ""},
                     {"RouteTableService/Update",
                      R"({"route_table_id":"route-table-1","update_mask":"staticRoutes"})"}}},
          {.name = "update --clear-routes=false alone keeps the routes",
           .args = Tables({"update", "route-table-1", "--clear-routes=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update --clear-routes=false with a route is no conflict and names the path once",
           .args = Tables({"update", "route-table-1", "--clear-routes=false", "--route",
                           "destination=10.0.0.0/8,next-hop=", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"RouteTableService/Get", ""},
                     {"RouteTableService/List", ""},
                     {"RouteTableService/Update",
                      R"({"route_table_id":"route-table-1","update_mask":"staticRoutes",)"
                      R"("static_routes":[{"destination_prefix":"10.0.0.0/8","next_hop_address":""}]})"}}},
          {.name = "update with both route flags fails before anything is read",
           .args = Tables({"update", "main", "--clear-routes", "--route", "destination=10.0.0.0/8,next-hop=192.0.2.1"}),
           .exit_code = 1,
           .err_contains = "can't use --clear-routes and --route flags together",
           .calls = {}},
          {.name = "a bad route on update comes before the table is looked up, by id or by name",
           .args = Tables({"update", "route-table-1", "--route", "destination=10.0.0.0/8"}),
           .exit_code = 1,
           .err_contains = "next hop type is not specified. Set one of address or gateway",
           .calls = {}},
          {.name = "update with only --async",
           .args = Tables({"update", "main", "--async"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
      });
}

TEST(VpcRouteTableHelpTest, GroupAndCreateExample) {
  ExpectHelp({{{"vpc", "route-table"}}});
  auto create = RunOru({"vpc", "route-table", "create", "--help"});
  EXPECT_NE(create.out.find("Examples:\n"
                            "  oru vpc route-table create --name=<NAME> --network-id=<NETWORK_ID> --route "
                            "destination=10.0.0.0/8,next-hop=172.16.1.5 --route "
                            "destination=10.0.0.10/8,next-hop=172.16.10.5\n"),
            std::string::npos)
      << create.out;
}

}  // namespace
}  // namespace oru::testing
