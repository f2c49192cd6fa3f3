// The load-balancer group end to end: network load balancers with their
// listeners and attached target groups, and their target groups, with the
// requests each command sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace lb = zarvok::cloud::loadbalancer::v1;
using tests::testcloud::TestCloud;

// Builds a seed message for SetUp, which uses it for a load balancer, a target group and a subnet.
// M must have set_id, set_folder_id and set_name, so a message without one of these setters fails
// to compile. Whatever else a message needs, such as its region or status, the caller sets on the
// returned object.
template <class M>
std::unique_ptr<M> Named(const std::string& id, const std::string& name) {
  auto m = std::make_unique<M>();
  m->set_id(id);
  // Must be the same folder that Lb passes as --folder-id. The list case expects a request for
  // folder-1 and the row of nlb-1 in the answer, so changing one of the two strings means changing
  // the other and the expected requests.
  m->set_folder_id("folder-1");
  m->set_name(name);
  return m;
}

// Wraps a case's own arguments between the command group and the folder flag. {"nlb", "stop",
// "--id", "nlb-1"} becomes load-balancer nlb stop --id nlb-1 --folder-id folder-1. The folder
// therefore appears in the expected List and Create requests although no case spells it out.
std::vector<std::string> Lb(std::vector<std::string> args) {
  std::vector<std::string> out = {"load-balancer"};
  out.insert(out.end(), args.begin(), args.end());
  // The flag goes last, so a case's positional arguments and flags keep the places the case gave
  // them. A case that needs another folder, or none, has to build its arguments without Lb, as the
  // Help test does.
  out.push_back("--folder-id");
  out.push_back("folder-1");
  return out;
}

// Gives each test its own cloud with the same seed data. Within one test, though, the whole case
// table works on a single cloud, so a case that changes a resource can matter to the other cases
// in that table.
class NlbTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each TEST_F and calls this before the body, so what
  // one test changes is not carried into the next.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto edge = Named<lb::NetworkLoadBalancer>("nlb-1", "edge");
    edge->set_region_id("region-1");
    edge->set_type(lb::NetworkLoadBalancer::EXTERNAL);
    edge->set_status(lb::NetworkLoadBalancer::ACTIVE);
    // Two attachments are needed for the list case: it expects tg-1 on the row of nlb-1 and tg-2
    // on a second line whose other cells are blank. Only tg-1 is also stored as a target group
    // below; tg-2 exists just as an id on this load balancer.
    edge->add_attached_target_groups()->set_target_group_id("tg-1");
    edge->add_attached_target_groups()->set_target_group_id("tg-2");
    // The pointer is given up here, so all fields have to be set before this line. The key is the
    // full protobuf service name, while the expected calls in the case tables use the short form,
    // such as NetworkLoadBalancerService/List.
    cloud_->Put("zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService", std::move(edge));
    auto pool = Named<lb::TargetGroup>("tg-1", "pool");
    pool->set_region_id("region-1");
    cloud_->Put("zarvok.cloud.loadbalancer.v1.TargetGroupService", std::move(pool));
    // Gives the name lookup something to find: the target group cases pass subnet-name=front and
    // expect subnet-1 in the Create request. Renaming either side breaks that match.
    auto subnet = Named<zarvok::cloud::vpc::v1::Subnet>("subnet-1", "front");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
  }

  // Owned by the fixture and filled in SetUp. The tests lend it to RunCases by reference, and it
  // is destroyed with the fixture when the test ends.
  std::unique_ptr<TestCloud> cloud_;
};

// Covers how flags become requests, which defaults are filled in, and which error wins when
// several inputs are bad. The case that deletes nlb-1 stands last in the table, after those that
// address it; keep it there when adding cases.
TEST_F(NlbTest, NetworkLoadBalancers) {
  // Numbers such as port "80" are quoted because protobuf's JSON form writes 64-bit integers as
  // strings, and an interval of 1500ms appears as "1.500s". Where a case omits a setting, the
  // request still shows a default: protocol TCP, IPV4, timeout 1s, both thresholds 2, and interval
  // 2s in the attach case. In the label update, the empty map is missing from the body, so only
  // the mask "labels,name" tells the server that labels change. The cases with two faults fix the
  // order of checks: a bad listener or target group is reported before a bad type.
  RunCases(*cloud_, {
      {.name = "the table lists the attached groups one a line",
       .args = Lb({"network-load-balancer", "list"}),
       .out_contains = "| nlb-1 | edge | region-1  | EXTERNAL |              0 | tg-1                   | ACTIVE |\n"
                       "|       |      |           |          |                | tg-2                   |        |\n",
       .calls = {{"NetworkLoadBalancerService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
      {.name = "create sends the listeners and target groups",
       .args = Lb({"nlb", "create", "lb2", "--region-id", "region-1", "--type", "internal", "--listener",
                   "name=l1,port=80,internal-subnet-id=subnet-1", "--target-group",
                   "target-group-id=tg-1,healthcheck-http-port=8080,healthcheck-interval=1500ms", "--async",
                   "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkLoadBalancerService/Create",
                  R"({"folder_id":"folder-1","name":"lb2","region_id":"region-1","type":"INTERNAL",)"
                  R"("listener_specs":[{"name":"l1","port":"80","protocol":"TCP","internal_address_spec":)"
                  R"({"subnet_id":"subnet-1","ip_version":"IPV4"}}],"attached_target_groups":[{"target_group_id":"tg-1",)"
                  R"("health_checks":[{"interval":"1.500s","timeout":"1s","unhealthy_threshold":"2",)"
                  R"("healthy_threshold":"2","http_options":{"port":"8080"}}]}]})"}}},
      {.name = "a bad type names external only",
       .args = Lb({"nlb", "create", "lb2", "--type", "INTERNAL"}),
       .exit_code = 1,
       .err_contains = "value for 'type' must be 'external', not 'INTERNAL'",
       .calls = {}},
      {.name = "the listeners are parsed before the type is mapped",
       .args = Lb({"nlb", "create", "x", "--type", "bad", "--listener", "name=a"}),
       .exit_code = 1,
       .err_contains = "flag --listener: flag 'port' should be set",
       .calls = {}},
      {.name = "the target groups are parsed before the type is mapped",
       .args = Lb({"nlb", "create", "x", "--type", "bad", "--target-group", "healthcheck-tcp-port=1"}),
       .exit_code = 1,
       .err_contains = "flag --target-group: flag 'target-group-id' should be set",
       .calls = {}},
      {.name = "the second listener is bad",
       .args = Lb({"nlb", "create", "lb2", "--listener", "name=l1,port=80,external-ip-version=ipv6", "--listener",
                   "name=l2"}),
       .exit_code = 1,
       .err_contains = "flag --listener: flag 'port' should be set",
       .calls = {}},
      {.name = "a listener without an address kind",
       .args = Lb({"nlb", "create", "--listener", "name=l1,port=80,internal-address=10.0.0.1"}),
       .exit_code = 1,
       .err_contains = "flag --listener: 'external-address' or 'external-ip-version' or 'internal-subnet-id' must be "
                       "set",
       .calls = {}},
      {.name = "a bad protocol comes first",
       .args = Lb({"nlb", "create", "--listener", "protocol=UDP"}),
       .exit_code = 1,
       .err_contains = "flag --listener: value for 'protocol' must be 'tcp' or 'udp', not 'UDP'",
       .calls = {}},
      {.name = "both health check ports",
       .args = Lb({"nlb", "create", "--target-group", "target-group-id=t,healthcheck-tcp-port=1,healthcheck-http-port=2"}),
       .exit_code = 1,
       .err_contains = "flag --target-group: exactly one of \"healthcheck-tcp-port\" or \"healthcheck-http-port\" "
                       "should be set",
       .calls = {}},
      {.name = "update with an empty label map",
       .args = Lb({"nlb", "update", "nlb-1", "--labels", "", "--new-name", "n", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkLoadBalancerService/Get", ""},
                 {"NetworkLoadBalancerService/List", ""},
                 {"NetworkLoadBalancerService/Update",
                  R"({"network_load_balancer_id":"nlb-1","update_mask":"labels,name","name":"n"})"}}},
      {.name = "update with only --async",
       .args = Lb({"nlb", "update", "--id", "nlb-1", "--async"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "attach sends the first group only",
       .args = Lb({"nlb", "attach", "--id", "nlb-1", "--target-group", "target-group-id=tg-3,healthcheck-tcp-port=80",
                   "--target-group", "target-group-id=tg-9,healthcheck-tcp-port=81", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkLoadBalancerService/AttachTargetGroup",
                  R"({"network_load_balancer_id":"nlb-1","attached_target_group":{"target_group_id":"tg-3",)"
                  R"("health_checks":[{"interval":"2s","timeout":"1s","unhealthy_threshold":"2","healthy_threshold":"2",)"
                  R"("tcp_options":{"port":"80"}}]}})"}}},
      {.name = "detach needs its group first",
       .args = Lb({"nlb", "detach-target-group", "nlb-1"}),
       .exit_code = 1,
       .err_contains = "flag 'target-group-id' should be set",
       .calls = {}},
      {.name = "add-listener of two",
       .args = Lb({"nlb", "add-listener", "--id", "nlb-1", "--listener", "name=a,port=1,external-address=",
                   "--listener", "name=b,port=2,external-address="}),
       .exit_code = 1,
       .err_contains = "exactly one of listener might be added",
       .calls = {}},
      {.name = "add-listener",
       .args = Lb({"nlb", "add-listener", "--id", "nlb-1", "--listener", "name=a,port=1,external-address=",
                   "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkLoadBalancerService/AddListener",
                  R"({"network_load_balancer_id":"nlb-1","listener_spec":{"name":"a","port":"1","protocol":"TCP",)"
                  R"("external_address_spec":{"ip_version":"IPV4"}}})"}}},
      {.name = "remove-listener",
       .args = Lb({"nlb", "remove-listener", "--id", "nlb-1", "--listener-name", "a", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkLoadBalancerService/RemoveListener",
                  R"({"network_load_balancer_id":"nlb-1","listener_name":"a"})"}}},
      {.name = "stop prints nothing",
       .args = Lb({"nlb", "stop", "--id", "nlb-1"}),
       .out = "",
       .calls = {{"NetworkLoadBalancerService/Stop", R"({"network_load_balancer_id":"nlb-1"})"}}},
      {.name = "target states",
       .args = Lb({"nlb", "target-states", "--id", "nlb-1", "--target-group-id", "tg-1", "--format", "json"}),
       .out_contains = "[",
       .check_calls = false},
      {.name = "list-operations reads one page",
       .args = Lb({"nlb", "list-operations", "--id", "nlb-1", "--limit", "5", "--format", "json"}),
       .out_contains = "[",
       .calls = {{"NetworkLoadBalancerService/ListOperations",
                  R"({"network_load_balancer_id":"nlb-1","page_size":"5"})"}}},
      {.name = "delete of two announces each",
       .args = Lb({"nlb", "delete", "nlb-1", "lb2"}),
       .err_contains = "'lb2' is deleting",
       .check_calls = false},
  });
}

// Covers how --target values turn into targets, and when a subnet name costs a request.
TEST_F(NlbTest, TargetGroups) {
  RunCases(*cloud_, {
      {.name = "create looks subnet names up, twice for two targets",
       .args = Lb({"target-group", "create", "tg", "--region-id", "region-1", "--target",
                   "subnet-name=front,address=10.0.0.1", "--target", "subnet-name=front,address=10.0.0.2", "--target",
                   "address=10.0.0.3", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"SubnetService/List", ""},
                 {"SubnetService/List", ""},
                 {"TargetGroupService/Create",
                  R"({"folder_id":"folder-1","name":"tg","region_id":"region-1","targets":[{"subnet_id":"subnet-1",)"
                  R"("address":"10.0.0.1"},{"subnet_id":"subnet-1","address":"10.0.0.2"},{"address":"10.0.0.3"}]})"}}},
      {.name = "an empty subnet name names none, as an empty id does",
       .args = Lb({"target-group", "create", "tg", "--region-id", "region-1", "--target",
                   "subnet-name=,address=10.0.0.1", "--target", "subnet-id=,address=10.0.0.2", "--async", "--format",
                   "json"}),
       .out_contains = "\"id\"",
       .calls = {{"TargetGroupService/Create",
                  R"({"folder_id":"folder-1","name":"tg","region_id":"region-1","targets":[{"address":"10.0.0.1"},)"
                  R"({"address":"10.0.0.2"}]})"}}},
      {.name = "both subnet keys",
       .args = Lb({"tg", "add-targets", "--id", "tg-1", "--target", "subnet-id=a,subnet-name=b"}),
       .exit_code = 1,
       .err_contains = "flag --target: maximum one of \"subnet-id\" or \"subnet-name\" should be set",
       .check_calls = false},
      {.name = "add-targets needs a target before anything",
       .args = Lb({"tg", "add", "tg-1"}),
       .exit_code = 1,
       .err_contains = "flag 'target' should be set",
       .calls = {}},
      {.name = "update with a new target list",
       .args = Lb({"tg", "update", "--id", "tg-1", "--target", "subnet-id=subnet-1,address=10.0.0.9", "--async",
                   "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"TargetGroupService/Update",
                  R"({"target_group_id":"tg-1","update_mask":"targets","targets":[{"subnet_id":"subnet-1",)"
                  R"("address":"10.0.0.9"}]})"}}},
      {.name = "update without fields resolves nothing",
       .args = Lb({"tg", "update", "pool"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "the table",
       .args = Lb({"tg", "list"}),
       .out_contains = "| pool |         | region-1  |            1 |",
       .check_calls = false},
  });
}

// What a value's own rule tells (its text, a spec's rules) is told before
// the first call, with the load balancer and the target group named by name.
TEST_F(NlbTest, InputIsToldBeforeAnyCall) {
  // Three bytes: d, 0xFF, b. 0xFF can't occur in valid UTF-8, so the value breaks the encoding
  // rule for protobuf string fields. The b is joined on separately because a hex escape takes
  // every hex digit that follows: "\xffb" would be read as one escape, too large for a char.
  const std::string bad = std::string("d\xff") + "b";
  // Takes its arguments by value so that they can be moved on, and adds the group and folder
  // through Lb, which lets the table below list just the part that differs.
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    return RefusedBeforeAnyCall(std::move(name), Lb(std::move(args)), std::move(err));
  };
  // The resources are given as edge and pool, not by --id, because a name would have to be looked
  // up first; an error without any call shows that the value is checked ahead of that lookup. Each
  // input has one fault: the sctp listener, for instance, has its name, port and address, so only
  // the protocol can be refused. The case with both subnet keys also stands in TargetGroups, but
  // with --id and without checking calls.
  RunCases(
      *cloud_,
      {
          refused("remove-listener: the listener's name", {"nlb", "remove-listener", "edge", "--listener-name", bad},
                  NotUTF8Value("listener-name")),
          refused("detach-target-group: the group's id",
                  {"nlb", "detach-target-group", "edge", "--target-group-id", bad}, NotUTF8Value("target-group-id")),
          refused("target-states: the group's id", {"nlb", "target-states", "edge", "--target-group-id", bad},
                  NotUTF8Value("target-group-id")),
          refused("add-listener: a protocol that is neither tcp nor udp",
                  {"nlb", "add-listener", "edge", "--listener", "name=a,port=1,protocol=sctp,external-address="},
                  "flag --listener: value for 'protocol' must be 'tcp' or 'udp', not 'sctp'"),
          refused("attach-target-group: a health check with two ports",
                  {"nlb", "attach-target-group", "edge", "--target-group",
                   "target-group-id=tg-3,healthcheck-tcp-port=80,healthcheck-http-port=81"},
                  "flag --target-group: exactly one of"),
          refused("add-targets: a target with both subnet keys",
                  {"tg", "add-targets", "pool", "--target", "subnet-id=a,subnet-name=b"},
                  "flag --target: maximum one of \"subnet-id\" or \"subnet-name\" should be set"),
      });
}

// Passes its arguments directly instead of through Lb, so no folder flag is added and the group's
// own name can vary: load-balancer, lb and balancer must all reach the same group. Help is
// expected to send no request.
TEST_F(NlbTest, Help) {
  RunCases(*cloud_, {
      {.name = "the group", .args = {"load-balancer", "--help"}, .out_contains = "network-load-balancer", .calls = {}},
      {.name = "network load balancers", .args = {"lb", "nlb", "--help"}, .out_contains = "attach-target-group",
       .calls = {}},
      {.name = "target groups", .args = {"balancer", "tg", "--help"}, .out_contains = "remove-targets", .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
