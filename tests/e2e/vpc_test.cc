// The vpc group end to end: the verbs every kind shares, tested once on
// networks; networks, subnets and gateways with the requests they send.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/vpc_answers.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/reference/reference.pb.h"
#include "zarvok/cloud/vpc/v1/gateway.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/route_table.pb.h"
#include "zarvok/cloud/vpc/v1/security_group.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.pb.h"

namespace oru::testing {
namespace {

namespace v1 = zarvok::cloud::vpc::v1;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;

// Runs the vpc commands against a seeded test cloud and compares exit code, output and the
// recorded requests. SetUp stores networks, subnets, a route table, a security group and a
// gateway, and makes a profile with a default zone; Vpc completes the command lines. Most tests
// pass a table of cases to RunCases, while those that compare several runs or count calls use
// RunCase and look at the results themselves. SetUp runs anew for each TEST_F, but the cases of
// one test share a cloud, so a later case sees labels and blocks that earlier ones changed.
constexpr const char* kNetworks = "zarvok.cloud.vpc.v1.NetworkService";
constexpr const char* kSubnets = "zarvok.cloud.vpc.v1.SubnetService";

// find returns 0 for a match at the very start, so the result has to be compared with npos and not
// used as a truth value. An empty part is found in every text and would make a check with it
// meaningless.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An object of the folder with its id and name.
template <class M>
std::unique_ptr<M> Named(const std::string& id, const std::string& name) {
  // The message goes back to the caller unstored, so SetUp can still add a network, zone or
  // blocks. M needs setters for id, folder_id and name; a type without them fails to compile.
  auto m = std::make_unique<M>();
  m->set_id(id);
  m->set_folder_id("folder-1");
  m->set_name(name);
  return m;
}

// Most of the seed hangs on net-1: the subnet front, the route table and the security group belong
// to it, so its list-subnets, list-security-groups and list-route-tables each have one row to
// print. net-2 has the subnet back, and net-3 has nothing attached.
class VpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Two labels let add-labels k=v show both halves of its work: k changes from x to v and j
    // stays y. The expected requests list j before k, although k is set first here.
    auto alpha = Named<v1::Network>("net-1", "alpha");
    (*alpha->mutable_labels())["k"] = "x";
    (*alpha->mutable_labels())["j"] = "y";
    // ListIsOnePage adds net-4 to net-7 to these three and relies on the first five listed ending
    // with net-5, so a further network seeded here would move that boundary.
    cloud_->Put(kNetworks, std::move(alpha));
    cloud_->Put(kNetworks, Named<v1::Network>("net-2", "beta"));
    cloud_->Put(kNetworks, Named<v1::Network>("net-3", "gamma"));

    auto front = Named<v1::Subnet>("subnet-1", "front");
    front->set_network_id("net-1");
    front->set_zone_id("zone-a");
    // Has to match the id of the route table stored below. It is also what the
    // --disassociate-route-table case takes away.
    front->set_route_table_id("rt-1");
    // Together with the IPv6 block these make RANGE too long for one line, so the table cases also
    // pin where the cell wraps: fd00::/64] lands on a second line.
    front->add_v4_cidr_blocks("10.1.0.0/24");
    front->add_v4_cidr_blocks("10.2.0.0/24");
    front->add_v6_cidr_blocks("fd00::/64");
    cloud_->Put(kSubnets, std::move(front));
    // Has no route table, which leaves a blank cell in the subnet table, and a single block, to
    // which add-range and remove-range are applied.
    auto back = Named<v1::Subnet>("subnet-2", "back");
    back->set_network_id("net-2");
    back->set_zone_id("zone-b");
    back->add_v4_cidr_blocks("10.9.0.0/16");
    cloud_->Put(kSubnets, std::move(back));

    // Name and id differ, so a request with rt-1 shows that --route-table-name rt was resolved and
    // not passed on as typed.
    auto table = Named<v1::RouteTable>("rt-1", "rt");
    table->set_network_id("net-1");
    cloud_->Put("zarvok.cloud.vpc.v1.RouteTableService", std::move(table));
    auto group = Named<v1::SecurityGroup>("sg-1", "web");
    group->set_network_id("net-1");
    cloud_->Put("zarvok.cloud.vpc.v1.SecurityGroupService", std::move(group));
    auto gateway = Named<v1::Gateway>("gw-1", "egress");
    gateway->set_description("to the outside");
    cloud_->Put("zarvok.cloud.vpc.v1.GatewayService", std::move(gateway));

    // The profile gets a home directory of its own, and a case uses it by setting .home. No seeded
    // subnet is in zone-d, so when that zone turns up in a request it came from the profile.
    zoned_home_ = MakeTempDir();
    // Both commands need the same home, and the profile has to exist before the zone is set in it.
    // A failed ASSERT returns from SetUp, and gtest then leaves the test body out, so no case runs
    // with half a profile.
    ASSERT_EQ(RunOru({"config", "profile", "create", "zoned"}, {.home = zoned_home_}).exit_code, 0);
    ASSERT_EQ(RunOru({"config", "set", "compute-default-zone", "zone-d"}, {.home = zoned_home_}).exit_code, 0);
  }

  std::unique_ptr<TestCloud> cloud_;
  // A profile whose default compute zone is zone-d.
  std::string zoned_home_;
};

// Adds vpc in front and the folder behind: {"subnet", "lua"} becomes vpc subnet lua --folder-id
// folder-1. The kind is left to the case, which lets the cases also try short forms such as net
// and gw.
std::vector<std::string> Vpc(std::vector<std::string> args) {
  args.insert(args.begin(), "vpc");
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// A Delete answer: done with an empty response.
grpc::Status Deleted(Reply& reply, int n) {
  // static_cast checks nothing at run time, so this helper may be used just for methods that
  // answer with an Operation, as NetworkService/Delete does.
  auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
  op->set_id("op-" + std::to_string(n));
  op->set_done(true);
  // PackFrom stores the type name along with the content. The response is therefore present and
  // known to be an Empty, although an Empty itself has no bytes; done with a response and no error
  // stands for success.
  op->mutable_response()->PackFrom(google::protobuf::Empty());
  return grpc::Status::OK;
}

// The cases build on each other. After the move net-1 is in folder-2, so the label cases name it
// by --id and not by a name looked up in folder-1. add-labels then turns k from x into v, and
// remove-labels expects that v.
TEST_F(VpcTest, GetListMoveAndLabels) {
  // Page size 0 shows as a missing page_size, because proto3's JSON leaves out numbers that are
  // zero. That differs from giving no --limit, where the gateway list sends 1000. The case for two
  // networks asks for beta before net-1, the reverse of the stored order, so its rows show that
  // the arguments decide.
  RunCases(
      *cloud_,
      {
          {.name = "get of one prints the message",
           .args = Vpc({"network", "get", "--id", "net-1"}),
           .out_contains = "id: net-1\n",
           .calls = {{"NetworkService/Get", R"({"network_id":"net-1"})"}}},
          {.name = "get of two prints the table in argument order",
           .args = Vpc({"network", "show", "beta", "net-1"}),
           .out = "+-------+-------+\n"
                  "|  ID   | NAME  |\n"
                  "+-------+-------+\n"
                  "| net-2 | beta  |\n"
                  "| net-1 | alpha |\n"
                  "+-------+-------+\n\n",
           .check_calls = false},
          {.name = "list --limit 0 sends page size 0",
           .args = Vpc({"network", "list", "--limit", "0", "--format", "json"}),
           .out_contains = "\"id\": \"net-1\"",
           .calls = {{"NetworkService/List", R"({"folder_id":"folder-1"})"}}},
          {.name = "list-operations is one request of --limit",
           .args = Vpc({"network", "list-operations", "--id", "net-1", "--limit", "3"}),
           .out_contains = "| ID | CREATED AT | CREATED BY | MODIFIED AT | STATUS | DESCRIPTION |",
           .calls = {{"NetworkService/ListOperations", R"({"network_id":"net-1","page_size":"3"})"}}},
          {.name = "move without a destination fails before any call",
           .args = Vpc({"network", "move", "--id", "net-1"}),
           .exit_code = 1,
           .err_contains = "either --destination-folder-id or --destination-folder-name are required",
           .calls = {}},
          {.name = "move sends the destination folder",
           .args = Vpc({"network", "move", "--id", "net-1", "--destination-folder-id", "folder-2"}),
           .out_contains = "folder_id: folder-2\n",
           .calls = {{"NetworkService/Move", R"({"network_id":"net-1","destination_folder_id":"folder-2"})"}}},
          {.name = "add-labels needs --labels",
           .args = Vpc({"network", "add-labels", "--id", "net-1"}),
           .exit_code = 1,
           .err_contains = "--labels flag is required",
           .calls = {}},
          {.name = "add-labels writes into the labels read, under the mask labels",
           .args = Vpc({"network", "add-labels", "--id", "net-1", "--labels", "k=v"}),
           .out_contains = "k: v\n",
           .calls = {{"NetworkService/Get", R"({"network_id":"net-1"})"},
                     {"NetworkService/Update",
                      R"({"network_id":"net-1","update_mask":"labels","labels":{"j":"y","k":"v"}})"}}},
          {.name = "remove-labels of a key the network lacks sends its labels unchanged",
           .args = Vpc({"network", "remove-labels", "--id", "net-1", "--labels", "nosuch"}),
           .out_contains = "k: v\n",
           .check_calls = false},
      });
  // The last recorded call belongs to the last case, remove-labels. That case leaves its calls
  // unchecked, so its Update is compared here.
  auto calls = RecordedCalls(*cloud_);
  // back() needs an element, so the test has to end here if nothing was recorded.
  ASSERT_FALSE(calls.empty());
  // nosuch is not among the labels, yet the whole map still goes out under the mask: j as seeded
  // and k as add-labels left it.
  EXPECT_EQ(calls.back().request, R"({"network_id":"net-1","update_mask":"labels","labels":{"j":"y","k":"v"}})");
}

// One request of --limit items: a next-page token in the reply is not followed.
TEST_F(VpcTest, ListIsOnePage) {
  // Four more networks make seven, two above the limit of 5 used below, so there is something left
  // over for a second page.
  for (int i = 4; i <= 7; ++i) {
    cloud_->Put(kNetworks, Named<v1::Network>("net-" + std::to_string(i), ""));
  }
  auto r = RunCase(*cloud_, {.args = Vpc({"network", "list", "--limit", "5", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // net-5 is the last one inside the limit and net-6 the first one beyond it, so the two checks
  // together pin the cut. The quotes are part of the search and keep net-5 from matching inside a
  // longer id such as net-50.
  EXPECT_TRUE(Contains(r.out, "\"net-5\"")) << r.out;
  EXPECT_FALSE(Contains(r.out, "\"net-6\"")) << r.out;
  auto calls = RecordedCalls(*cloud_);
  // A followed token would show up as a second call. This is an ASSERT because the next line reads
  // calls[0].
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, R"({"folder_id":"folder-1","page_size":"5"})");
}

// Two runs on one cloud use up the three seeded networks, first with one argument and then with
// two. Waiting deletions leave stdout empty in both; what differs is stderr, where progress lines
// appear once there is more than one argument.
TEST_F(VpcTest, DeleteOneAfterAnother) {
  auto one = RunCase(*cloud_, {.args = Vpc({"network", "delete", "gamma"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out, "");
  EXPECT_FALSE(Contains(one.err, "is deleting")) << one.err;

  auto two = RunCase(*cloud_, {.args = Vpc({"network", "delete", "beta", "net-1"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_EQ(two.out, "");
  // The lines repeat the argument as typed, a name for beta and an id for net-1. Searching for
  // both as one text also pins their order and that nothing is printed between them.
  EXPECT_TRUE(Contains(two.err, "'beta' is deleting\n'net-1' is deleting\n")) << two.err;
  // Checks both runs at once: an empty JSON array means that none of the three networks is left in
  // folder-1.
  auto left = RunCase(*cloud_, {.args = Vpc({"network", "list", "--format", "json"})});
  EXPECT_EQ(left.out, "[]\n\n");
}

TEST_F(VpcTest, AsyncDeletesPrintTheirOperations) {
  // With --async the operation itself is printed. One argument gives a bare JSON object and
  // several give an array, so a script that reads the output has to expect both shapes; the first
  // character tells them apart.
  auto one = RunCase(*cloud_, {.args = Vpc({"network", "delete", "--id", "net-1", "--async", "--format", "json"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out.front(), '{') << one.out;
  auto two = RunCase(*cloud_, {.args = Vpc({"network", "delete", "net-2", "net-3", "--async", "--format", "json"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_EQ(two.out.front(), '[') << two.out;
  // The two ids are searched for separately, so this does not pin the order of the operations in
  // the array.
  EXPECT_TRUE(Contains(two.out, "\"network_id\": \"net-2\"") && Contains(two.out, "\"network_id\": \"net-3\""))
      << two.out;
}

// The second of three deletions fails: the command ends with its error and
// the third is never asked for.
TEST_F(VpcTest, FailingDeleteEndsTheLoop) {
  // Takes over Delete for this test's cloud. The first call gets op-1, the second an error, and a
  // third would succeed again, so a loop that carried on after the error would show in the number
  // of calls.
  cloud_->SetHandler("/zarvok.cloud.vpc.v1.NetworkService/Delete",
                     [n = std::make_shared<int>(0)](const RecordedCall&, Reply& reply) {
                       // The counter is raised before it is compared, so the first call sees 1. It
                       // sits behind a shared_ptr because a lambda that is not mutable cannot
                       // change its own captures, and because copies of the handler then share one
                       // count.
                       if (++*n == 2) return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "network in use");
                       return Deleted(reply, *n);
                     });
  auto r = RunCase(*cloud_, {.args = Vpc({"network", "delete", "net-1", "net-2", "net-3"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.err, "network in use")) << r.err;
  // The line for net-2 appears although its deletion fails, so progress is printed before the
  // outcome is known. It says that a deletion was started, not that it worked.
  EXPECT_TRUE(Contains(r.err, "'net-2' is deleting\n")) << r.err;
  EXPECT_FALSE(Contains(r.err, "'net-3' is deleting")) << r.err;
  // The missing line for net-3 alone would not prove that no request went out; two calls for three
  // arguments do.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.vpc.v1.NetworkService/Delete").size(), 2u);
}

// The change flags are checked before the network is looked up, so update nosuch fails with no
// fields to update and not with an unknown network. The two creates leave extra networks in the
// cloud; the list-* cases are not disturbed, since they ask for what belongs to net-1, by id or as
// alpha.
TEST_F(VpcTest, Networks) {
  // The mask is sorted and not in typed order: --new-name comes before --labels, but the mask
  // reads labels,name. The empty --labels adds its path and no map, which is what clears the
  // labels. In the two-line value, a=1 fills columns 1 to 3, so the line end is reported at column
  // 4.
  RunCases(
      *cloud_,
      {
          {.name = "create takes the positional name",
           .args = Vpc({"network", "create", "n1", "--description", "d", "--labels", "a=b", "--async"}),
           .out_contains = "done: true\n",
           .calls = {{"NetworkService/Create",
                      R"({"folder_id":"folder-1","name":"n1","description":"d","labels":{"a":"b"}})"}}},
          {.name = "create without a name sends an empty one",
           .args = Vpc({"network", "create"}),
           .out_contains = "folder_id: folder-1\n",
           .calls = {{"NetworkService/Create", R"({"folder_id":"folder-1"})"}}},
          {.name = "update without a change flag fails before any call",
           .args = Vpc({"network", "update", "nosuch"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update: the mask of the flags given, sorted; an empty --labels empties the map",
           .args = Vpc({"network", "update", "--id", "net-2", "--new-name", "b2", "--labels", ""}),
           .out_contains = "name: b2\n",
           .calls = {{"NetworkService/Update", R"({"network_id":"net-2","update_mask":"labels,name","name":"b2"})"}}},
          {.name = "update: labels on a second line are refused, not dropped under the mask",
           .args = Vpc({"network", "update", "nw1", "--labels", "a=1\nb=2"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"a=1\\nb=2\" for \"--labels\" flag: a line end outside a quoted "
                           "value at line 1, column 4",
           .calls = {}},
          {.name = "list-subnets prints the folder and the blocks, IPv4 before IPv6",
           .args = Vpc({"network", "list-subnets", "--id", "net-1", "--limit", "7"}),
           .out = "+----------+-------+-----------+------------+----------------+--------+--------------------------------+\n"
                  "|    ID    | NAME  | FOLDER ID | NETWORK ID | ROUTE TABLE ID |  ZONE  |             RANGE              |\n"
                  "+----------+-------+-----------+------------+----------------+--------+--------------------------------+\n"
                  "| subnet-1 | front | folder-1  | net-1      | rt-1           | zone-a | [10.1.0.0/24 10.2.0.0/24       |\n"
                  "|          |       |           |            |                |        | fd00::/64]                     |\n"
                  "+----------+-------+-----------+------------+----------------+--------+--------------------------------+\n\n",
           .calls = {{"NetworkService/ListSubnets", R"({"network_id":"net-1","page_size":"7"})"}}},
          {.name = "list-subnets in json prints the plain subnets",
           .args = Vpc({"network", "list-subnets", "--id", "net-1", "--format", "json"}),
           .out_contains = "[\n  {\n    \"id\": \"subnet-1\",\n    \"folder_id\": \"folder-1\",",
           .check_calls = false},
          {.name = "list-security-groups",
           .args = Vpc({"network", "list-security-groups", "alpha"}),
           .out_contains = "|  ID  | NAME | FOLDER ID | NETWORK ID |\n"
                           "+------+------+-----------+------------+\n"
                           "| sg-1 | web  | folder-1  | net-1      |\n",
           .check_calls = false},
          {.name = "list-route-tables",
           .args = Vpc({"net", "list-route-tables", "--name", "alpha"}),
           .out_contains = "| rt-1 | rt   | folder-1  | net-1      |\n",
           .check_calls = false},
      });
}

// The first case also names the subnet twice and gives no network, yet the message is about
// --range, which shows that this check comes first. Next comes the network pair, then the lookups,
// the network before the route table, and the create last.
TEST_F(VpcTest, SubnetCreate) {
  // --range can be repeated and also takes several blocks joined by commas: one flag with one
  // block and one with two send three blocks in typed order. Without DHCP flags dhcp_options is
  // missing from the request. With one flag it is there, but just the given value shows, as
  // protobuf's JSON leaves empty ones out. The zone-d case is the one that sets .home.
  RunCases(
      *cloud_,
      {
          {.name = "--range is checked before anything else",
           .args = Vpc({"subnet", "create", "s1", "--name", "s2"}),
           .exit_code = 1,
           .err_contains = "flag 'range' should be set",
           .calls = {}},
          {.name = "the network pair is required",
           .args = Vpc({"subnet", "create", "--range", "10.0.0.0/24"}),
           .exit_code = 1,
           .err_contains = "either --network-id or --network-name are required",
           .calls = {}},
          {.name = "both blocks in order; the names looked up in the folder; no DHCP options",
           .args = Vpc({"subnet", "create", "s1", "--network-name", "alpha", "--route-table-name", "rt", "--zone",
                        "zone-a", "--range", "10.0.0.0/24", "--range", "10.1.0.0/24,10.2.0.0/24", "--async"}),
           .out_contains = "done: true\n",
           .calls = {{"NetworkService/List", ""},
                     {"RouteTableService/List", ""},
                     {"SubnetService/Create",
                      R"({"folder_id":"folder-1","name":"s1","network_id":"net-1","zone_id":"zone-a",)"
                      R"("v4_cidr_blocks":["10.0.0.0/24","10.1.0.0/24","10.2.0.0/24"],"route_table_id":"rt-1"})"}}},
          {.name = "one DHCP value sends all three, the others empty",
           .args = Vpc({"subnet", "create", "--network-id", "net-1", "--range", "10.0.0.0/24", "--zone", "zone-a",
                        "--domain-name-server", "10.0.0.2"}),
           .out_contains = "network_id: net-1\n",
           .calls = {{"SubnetService/Create",
                      R"({"folder_id":"folder-1","network_id":"net-1","zone_id":"zone-a",)"
                      R"("v4_cidr_blocks":["10.0.0.0/24"],"dhcp_options":{"domain_name_servers":["10.0.0.2"]}})"}}},
          {.name = "without --zone the profile's default compute zone",
           .args = Vpc({"subnet", "create", "--network-id", "net-1", "--range", "10.0.0.0/24", "--async"}),
           .out_contains = "done: true\n",
           .calls = {{"SubnetService/Create",
                      R"({"folder_id":"folder-1","network_id":"net-1","zone_id":"zone-d",)"
                      R"("v4_cidr_blocks":["10.0.0.0/24"]})"}},
           .home = zoned_home_},
          {.name = "an unknown route table fails with the lookup's message",
           .args = Vpc({"subnet", "create", "--network-id", "net-1", "--range", "10.0.0.0/24", "--route-table-name",
                        "nosuch"}),
           .exit_code = 1,
           .err_contains = "route_table with name \"nosuch\" not found",
           .check_calls = false},
      });
}

// --disassociate-route-table=false counts as not given. Alone it leaves nothing to update, and
// beside --route-table-id rt-1 it lets that id through. As true it sends the path routeTableId
// with no value, which takes the route table away.
TEST_F(VpcTest, SubnetUpdate) {
  // In the refused case rt is looked up before the conflict is reported, but nosuch never is, so
  // the message concerns the flags and not a missing subnet. A path such as dhcpOptions.ntpServers
  // reaches into the nested message, so the other DHCP values are not under the mask. The new name
  // n is printed in quotes because YAML 1.1 reads a bare n as a boolean; a name such as b2 needs
  // none.
  RunCases(*cloud_,
           {
               {.name = "--disassociate-route-table alone empties the route table",
                .args = Vpc({"subnet", "update", "--id", "subnet-1", "--disassociate-route-table"}),
                .out_contains = "id: subnet-1\n",
                .calls = {{"SubnetService/Update", R"({"subnet_id":"subnet-1","update_mask":"routeTableId"})"}}},
               {.name = "--disassociate-route-table=false alone changes nothing",
                .args = Vpc({"subnet", "update", "--id", "subnet-2", "--disassociate-route-table=false"}),
                .exit_code = 1,
                .err_contains = "no fields to update",
                .calls = {}},
               {.name = "--disassociate-route-table=false keeps the route table a new name goes with",
                .args = Vpc({"subnet", "update", "--id", "subnet-2", "--disassociate-route-table=false",
                             "--route-table-id", "rt-1", "--async"}),
                .out_contains = "done: true\n",
                .calls = {{"SubnetService/Update",
                           R"({"subnet_id":"subnet-2","update_mask":"routeTableId","route_table_id":"rt-1"})"}}},
               {.name = "disassociating and naming a route table: refused after the route table, before the subnet",
                .args = Vpc({"subnet", "update", "nosuch", "--disassociate-route-table", "--route-table-name", "rt"}),
                .exit_code = 1,
                .err_contains = "can't use disassociate-route-table flag together with route table ID or Name",
                .calls = {{"RouteTableService/List", ""}}},
               {.name = "both route-table flags",
                .args = Vpc(
                    {"subnet", "update", "--id", "subnet-1", "--route-table-id", "rt-1", "--route-table-name", "rt"}),
                .exit_code = 1,
                .err_contains = "only one of --route-table-id or --route-table-name should be passed",
                .calls = {}},
               {.name = "a partial DHCP change: the mask names it, the message carries all three",
                .args = Vpc({"subnet", "update", "--id", "subnet-1", "--new-name", "n", "--ntp-server", "10.0.0.3"}),
                .out_contains = "name: \"n\"\n",
                .calls = {{"SubnetService/Update",
                           R"({"subnet_id":"subnet-1","update_mask":"dhcpOptions.ntpServers,name","name":"n",)"
                           R"("dhcp_options":{"ntp_servers":["10.0.0.3"]}})"}}},
           });
}

TEST_F(VpcTest, SubnetOwnVerbs) {
  v1::UsedAddress used;
  used.set_address("10.1.0.5");
  used.set_ip_version(v1::IPV4);
  // std::pair deduces const char* for both texts whatever their length, so the two elements have
  // one type, as a braced list in a range-for needs. Their order is the order of the references in
  // the expected table.
  for (auto [type, id] : {std::pair{"instance", "vm-1"}, std::pair{"network_load_balancer", "lb-1"}}) {
    auto* referrer = used.add_references()->mutable_referrer();
    referrer->set_type(type);
    referrer->set_id(id);
  }
  // The addresses in use are no part of the stored subnet; they are seeded separately, under the
  // subnet's id. This has to come before RunCases, whose last case reads them.
  tests::testcloud::SeedUsedAddresses(*cloud_, {{"subnet-1", {used}}});
  RunCases(
      *cloud_,
      {
          {.name = "get of two prints the subnet table, without a folder",
           .args = Vpc({"subnet", "get", "front", "back"}),
           .out = "+----------+-------+------------+----------------+--------+--------------------------------+\n"
                  "|    ID    | NAME  | NETWORK ID | ROUTE TABLE ID |  ZONE  |             RANGE              |\n"
                  "+----------+-------+------------+----------------+--------+--------------------------------+\n"
                  "| subnet-1 | front | net-1      | rt-1           | zone-a | [10.1.0.0/24 10.2.0.0/24       |\n"
                  "|          |       |            |                |        | fd00::/64]                     |\n"
                  "| subnet-2 | back  | net-2      |                | zone-b | [10.9.0.0/16]                  |\n"
                  "+----------+-------+------------+----------------+--------+--------------------------------+\n\n",
           .check_calls = false},
          {.name = "add-range",
           .args = Vpc({"subnet", "add-range", "--id", "subnet-2", "--range", "10.8.0.0/16"}),
           .out_contains = "- 10.9.0.0/16\n  - 10.8.0.0/16\n",
           .calls = {{"SubnetService/AddCidrBlocks", R"({"subnet_id":"subnet-2","v4_cidr_blocks":["10.8.0.0/16"]})"}}},
          {.name = "remove-range",
           .args = Vpc({"subnet", "remove-range", "--id", "subnet-2", "--range", "10.9.0.0/16", "--async"}),
           .out_contains = "done: true\n",
           .calls = {{"SubnetService/RemoveCidrBlocks",
                      R"({"subnet_id":"subnet-2","v4_cidr_blocks":["10.9.0.0/16"]})"}}},
          {.name = "relocate sends the zone as typed",
           .args = Vpc({"subnet", "relocate", "--id", "subnet-2", "--destination-zone-id", "zone-c"}),
           .out_contains = "zone_id: zone-c\n",
           .calls = {{"SubnetService/Relocate", R"({"subnet_id":"subnet-2","destination_zone_id":"zone-c"})"}}},
          {.name = "lua: one request; the references as type:id",
           .args = Vpc({"subnet", "lua", "--id", "subnet-1", "--limit", "2"}),
           .out = "+----------+------------+--------------------------------+\n"
                  "| ADDRESS  | IP VERSION |           REFERENCES           |\n"
                  "+----------+------------+--------------------------------+\n"
                  "| 10.1.0.5 | IPV4       | instance:vm-1,                 |\n"
                  "|          |            | network_load_balancer:lb-1     |\n"
                  "+----------+------------+--------------------------------+\n\n",
           .calls = {{"SubnetService/ListUsedAddresses", R"({"subnet_id":"subnet-1","page_size":"2"})"}}},
      });
}

// The cases reach the group as gateways, gateway and gw, so these spellings are covered along the
// way. Here the update expects the List by name before the Get, and egress still goes into that
// Get as typed; the Update alone carries gw-1.
TEST_F(VpcTest, Gateways) {
  // In the create request, {} stands for a message that is set but has no fields of its own filled
  // in. A spec that was not set would be missing from the JSON altogether, and that difference is
  // what the case checks. The update names labels alone in its mask and sends no spec.
  RunCases(
      *cloud_,
      {
          {.name = "the table has ID, NAME and DESCRIPTION",
           .args = Vpc({"gateways", "list"}),
           .out = "+------+--------+----------------+\n"
                  "|  ID  |  NAME  |  DESCRIPTION   |\n"
                  "+------+--------+----------------+\n"
                  "| gw-1 | egress | to the outside |\n"
                  "+------+--------+----------------+\n\n",
           .calls = {{"GatewayService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create without flags: a shared egress gateway in the folder",
           .args = Vpc({"gateway", "create", "--async"}),
           .out_contains = "done: true\n",
           .calls = {{"GatewayService/Create", R"({"folder_id":"folder-1","shared_egress_gateway_spec":{}})"}}},
          {.name = "update never sets the gateway's kind",
           .args = Vpc({"gw", "update", "egress", "--labels", ""}),
           .out_contains = "id: gw-1\n",
           .calls = {{"GatewayService/List", ""},
                     {"GatewayService/Get", R"({"gateway_id":"egress"})"},
                     {"GatewayService/Update", R"({"gateway_id":"gw-1","update_mask":"labels"})"}}},
      });
}

// The group and the subgroups built here list their commands in their fixed
// order. The goldens are in tests/testdata/help: after a deliberate change
// ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is checked line by line.
TEST(VpcHelpTest, GroupAndSubgroups) {
  // Each entry is the path of one group. The route-table and security-group subgroups are left out
  // here because the tests of those two kinds ask for their help themselves.
  ExpectHelp({
      {{"vpc"}},
      {{"vpc", "network"}},
      {{"vpc", "subnet"}},
      {{"vpc", "gateway"}},
  });
}

}  // namespace
}  // namespace oru::testing
