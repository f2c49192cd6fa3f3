// The application-load-balancer group end to end: backend groups with their
// backends, HTTP routers, virtual hosts and their routes, target groups and
// load balancers with their listeners, against the test cloud, with the
// requests each command sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace v1 = zarvok::cloud::apploadbalancer::v1;
namespace vpc = zarvok::cloud::vpc::v1;
using tests::testcloud::TestCloud;

// Prefix of the full service names that Put, Remove and Find take: kALB plus "HttpRouterService"
// names the service that holds the routers. The expected calls in the cases use the short form, as
// in "HttpRouterService/List", without this prefix.
constexpr const char* kALB = "zarvok.cloud.apploadbalancer.v1.";

// Builds an object of any message type that has an id, a folder id and a name; a type lacking one
// of the three setters does not compile. The folder is fixed to folder-1, the one Alb puts on the
// command line, so lists and name lookups in that folder can find the object. Callers that need
// more fields set them on the result before moving it into Put.
template <class M>
std::unique_ptr<M> Named(const std::string& id, const std::string& name) {
  auto m = std::make_unique<M>();
  m->set_id(id);
  m->set_folder_id("folder-1");
  m->set_name(name);
  return m;
}

// Wraps a command in its group name and the folder flag: {"http-router", "list"} becomes
// application-load-balancer http-router list --folder-id folder-1. The flag goes last, so the
// arguments a case gives keep their places right after the group. Cases that must not carry the
// folder or the long group name, such as the help ones, spell their arguments out instead.
std::vector<std::string> Alb(std::vector<std::string> args) {
  std::vector<std::string> out = {"application-load-balancer"};
  out.insert(out.end(), args.begin(), args.end());
  out.push_back("--folder-id");
  out.push_back("folder-1");
  return out;
}

// The router r-1 whose host h1 has the routes a and b.
void PutRouter(TestCloud& cloud) {
  // The routes get nothing but a name, so they appear as {"name":"a"} and {"name":"b"} in the
  // update bodies that the route cases expect. A kind or a match added here would have to be added
  // to those bodies as well.
  auto router = Named<v1::HttpRouter>("r-1", "main");
  auto* host = router->add_virtual_hosts();
  host->set_name("h1");
  // The order counts: the placement cases expect a new route before, between or after a and b.
  host->add_routes()->set_name("a");
  host->add_routes()->set_name("b");
  // Takes the stored router out first, so that a case with this function as its setup starts again
  // from a and b, whatever routes earlier cases left in h1. On the first call, from SetUp, no r-1
  // has been put yet and there is nothing to take out.
  cloud.Remove(std::string(kALB) + "HttpRouterService", "r-1");
  cloud.Put(std::string(kALB) + "HttpRouterService", std::move(router));
}

// Gives each test a test cloud of its own, filled anew by SetUp. Within one test the cases share
// that cloud, and what one case changes is seen by later ones: the virtual host list expects the
// h2 that an earlier case created. Moving, adding or dropping a case can therefore change what the
// cases after it find, unless they restore their object with a setup function, as the route
// placement rows do.
class AlbTest : public ::testing::Test {
 protected:
  // Stores objects that refer to each other by id: backend b1 to tg-1, listener l1 to r-1 and a
  // location of lb-1 to subnet-1. The names differ from the ids throughout, so the requests show
  // whether a name was resolved: bg-1 in a request after web on the command line means that a
  // lookup took place.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The HTTP group, whose backend also has a target group: the cookie affinity case expects b1
    // and tg-1 to come back in the update body beside the new cookie.
    auto web = Named<v1::BackendGroup>("bg-1", "web");
    auto* b1 = web->mutable_http()->add_backends();
    b1->set_name("b1");
    b1->mutable_target_groups()->add_target_group_ids("tg-1");
    cloud_->Put(std::string(kALB) + "BackendGroupService", std::move(web));
    // The kind of a group is the part that is set: http in bg-1, grpc in bg-2 and stream in bg-3.
    // Cases use the mismatch as well, such as delete-grpc-backend on bg-1 or a header affinity on
    // bg-3, and expect both to fail.
    auto rpc = Named<v1::BackendGroup>("bg-2", "rpc");
    rpc->mutable_grpc()->add_backends()->set_name("g1");
    cloud_->Put(std::string(kALB) + "BackendGroupService", std::move(rpc));
    auto tcp = Named<v1::BackendGroup>("bg-3", "tcp");
    tcp->mutable_stream()->add_backends()->set_name("s1");
    cloud_->Put(std::string(kALB) + "BackendGroupService", std::move(tcp));
    // A group with no kind at all, the same state that the create command leaves, as it sends no
    // backend kind. An affinity is stored inside a kind's part of the message, so here it has no
    // place to go and the command must refuse it.
    cloud_->Put(std::string(kALB) + "BackendGroupService", Named<v1::BackendGroup>("bg-4", "bare"));

    PutRouter(*cloud_);

    // Found by name in the add-http-backend case, where pool turns into tg-1 and is sent after the
    // id that was given directly.
    auto pool = Named<v1::TargetGroup>("tg-1", "pool");
    pool->add_targets()->set_ip_address("10.0.0.1");
    cloud_->Put(std::string(kALB) + "TargetGroupService", std::move(pool));

    // The network and the subnet serve the name lookups: alpha gives net-1 and front gives
    // subnet-1 in the expected create requests.
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", Named<vpc::Network>("net-1", "alpha"));
    auto subnet = Named<vpc::Subnet>("subnet-1", "front");
    subnet->set_zone_id("zone-a");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));

    // What the balancer holds is what commands such as update-listener and remove-location read
    // back before they send a change. Their expected bodies repeat parts of it, so an edit here
    // has to be followed through the bodies in three tests below.
    auto lb = Named<v1::LoadBalancer>("lb-1", "edge");
    lb->set_region_id("region-1");
    // The list table shows this status and the region; the stop case expects the status to turn
    // into STOPPED.
    lb->set_status(v1::LoadBalancer::ACTIVE);
    // A plain HTTP listener: one external IPv4 endpoint, port 80, router r-1 and no TLS. The cases
    // that switch TLS on or allow HTTP/1.0 expect this address, port and router in their bodies,
    // and several refusals rely on the TLS part being absent.
    auto* l1 = lb->add_listeners();
    l1->set_name("l1");
    auto* endpoint = l1->add_endpoints();
    endpoint->add_addresses()->mutable_external_ipv4_address()->set_address("192.0.2.1");
    endpoint->add_ports(80);
    l1->mutable_http()->mutable_handler()->set_http_router_id("r-1");
    // Two locations, so that removing zone-a leaves one to send. No subnet-2 is stored: the policy
    // holds its id alone, and remove-location passes that id on without looking the subnet up.
    for (auto [zone, subnet_id] : {std::pair{"zone-a", "subnet-1"}, std::pair{"zone-b", "subnet-2"}}) {
      auto* location = lb->mutable_allocation_policy()->add_locations();
      location->set_zone_id(zone);
      location->set_subnet_id(subnet_id);
    }
    cloud_->Put(std::string(kALB) + "LoadBalancerService", std::move(lb));
  }

  // Owned by the fixture; RunCases and the setup functions work on a reference to it, so it has to
  // outlive the whole table of a test.
  std::unique_ptr<TestCloud> cloud_;
};

// How an object is named decides the lookups. A plain argument can be an id or a name, so "update
// bg-1" expects a Get and a List before its Update. With "--id bg-1" nothing has to be resolved,
// and the Get in the affinity cases is there to read the group's kind and backends. A name flag
// takes one List with a filter, as web does for bg-1. In a case, an empty calls list asserts that
// nothing was sent, while check_calls = false leaves the calls unexamined.
TEST_F(AlbTest, BackendGroups) {
  // An affinity sits next to the backends in the part of the group's kind. For bg-1 the mask is
  // http.cookie, yet the body carries b1 as stored together with the cookie; bg-3 does the same
  // with stream.connection and s1. RemoveBackend takes just the group id and the backend name,
  // with no kind, so the command must read the group first to tell that b1 is no gRPC backend.
  // Adding a backend drops --tls-sni when the TLS switch is missing, while updating one with
  // --tls-sni sends a tls part under the path http.tls.
  RunCases(*cloud_, {
      {.name = "list prints the table of groups, one page",
       .args = Alb({"backend-group", "list", "--limit", "5"}),
       .out_contains = "| bg-1 | web  |         | HTTP         |             1 | NONE",
       .calls = {{"BackendGroupService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
      {.name = "get of two names prints both in argument order",
       .args = Alb({"backend-group", "get", "bg-2", "bg-4", "--format", "json"}),
       .out_contains = "\"name\": \"rpc\"",
       .check_calls = false},
      {.name = "create sends no backend kind",
       .args = Alb({"backend-group", "create", "new", "--description", "d", "--format", "json"}),
       .out_contains = "\"name\": \"new\"",
       .calls = {{"BackendGroupService/Create", R"({"folder_id":"folder-1","name":"new","description":"d"})"}}},
      {.name = "update of the description alone reads nothing",
       .args = Alb({"backend-group", "update", "bg-1", "--description", "x", "--format", "json"}),
       .out_contains = "\"description\": \"x\"",
       .calls = {{"BackendGroupService/Get", R"({"backend_group_id":"bg-1"})"},
                 {"BackendGroupService/List", ""},
                 {"BackendGroupService/Update",
                  R"({"backend_group_id":"bg-1","update_mask":"description","description":"x"})"}}},
      {.name = "a cookie affinity keeps the group's backends",
       .args = Alb({"backend-group", "update", "--id", "bg-1", "--cookie-affinity", "name=s", "--format", "json"}),
       .out_contains = "\"cookie\"",
       .calls = {{"BackendGroupService/Get", R"({"backend_group_id":"bg-1"})"},
                 {"BackendGroupService/Update",
                  R"({"backend_group_id":"bg-1","update_mask":"http.cookie","http":{"backends":[{"name":"b1",)"
                  R"("target_groups":{"target_group_ids":["tg-1"]}}],"cookie":{"name":"s"}}})"}}},
      {.name = "a connection affinity on a stream group",
       .args = Alb({"backend-group", "update", "--id", "bg-3", "--connection-affinity", "source-ip", "--async",
                    "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackendGroupService/Get", R"({"backend_group_id":"bg-3"})"},
                 {"BackendGroupService/Update",
                  R"({"backend_group_id":"bg-3","update_mask":"stream.connection","stream":{"backends":[{"name":"s1"}],)"
                  R"("connection":{"source_ip":true}}})"}}},
      {.name = "a header affinity on a stream group is refused",
       .args = Alb({"backend-group", "update", "--id", "bg-3", "--header-affinity", "name=h"}),
       .exit_code = 1,
       .err_contains = "(id = 'bg-3')",
       .check_calls = false},
      {.name = "an untyped group takes no affinity",
       .args = Alb({"backend-group", "update", "--id", "bg-4", "--connection-affinity", "source-ip"}),
       .exit_code = 1,
       .err_contains = "Failed to update session affinity for untyped backend group (id = 'bg-4')",
       .check_calls = false},
      {.name = "two affinities fail before any call",
       .args = Alb({"backend-group", "update", "--id", "bg-1", "--cookie-affinity", "name=s", "--header-affinity",
                    "name=h"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--clean-session-affinity', '--connection-affinity', '--header-affinity' or "
                       "'--cookie-affinity' should be set",
       .calls = {}},
      {.name = "add-http-backend needs the target group ids",
       .args = Alb({"backend-group", "add-http-backend", "--backend-group-id", "bg-1", "--name", "b2",
                    "--target-group-name", "pool"}),
       .exit_code = 1,
       .err_contains = "all of '--name' and '--target-group-id' should be set, but only 'name' is set",
       .calls = {}},
      {.name = "add-http-backend: named target groups follow the given ids; checks and TLS off without the switch",
       .args = Alb({"backend-group", "add-http-backend", "--backend-group-name", "web", "--name", "b2",
                    "--target-group-id", "tg-9", "--target-group-name", "pool", "--weight", "0", "--tls-sni", "s",
                    "--http-healthcheck", "timeout=1500ms,interval=2s,path=/", "--strict-locality", "--async",
                    "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackendGroupService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"web\""})"},
                 {"TargetGroupService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"pool\""})"},
                 {"BackendGroupService/AddBackend",
                  R"({"backend_group_id":"bg-1","http":{"name":"b2","backend_weight":"0","load_balancing_config":)"
                  R"({"strict_locality":true},"target_groups":{"target_group_ids":["tg-9","tg-1"]},"healthchecks":)"
                  R"([{"timeout":"1.500s","interval":"2s","http":{"path":"/"}}]}})"}}},
      {.name = "a health check without its interval",
       .args = Alb({"backend-group", "add-grpc-backend", "--backend-group-id", "bg-2", "--name", "g2",
                    "--target-group-id", "tg-1", "--grpc-healthcheck", "interval=1s"}),
       .exit_code = 1,
       .err_contains = "all of '--timeout' and '--interval' should be set, but only 'interval' is set",
       .calls = {}},
      {.name = "update-http-backend with only its name",
       .args = Alb({"backend-group", "update-http-backend", "--backend-group-id", "bg-1", "--name", "b1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update-http-backend: an SNI switches TLS on and replaces the whole setting",
       .args = Alb({"backend-group", "update-http-backend", "--backend-group-id", "bg-1", "--name", "b1",
                    "--tls-sni", "s", "--port", "8080", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackendGroupService/UpdateBackend",
                  R"({"backend_group_id":"bg-1","update_mask":"http.port,http.tls","http":{"name":"b1",)"
                  R"("port":"8080","tls":{"sni":"s"}}})"}}},
      {.name = "update-grpc-backend masks the grpc option",
       .args = Alb({"backend-group", "update-grpc-backend", "--backend-group-id", "bg-2", "--name", "g1",
                    "--weight", "5", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackendGroupService/UpdateBackend",
                  R"({"backend_group_id":"bg-2","update_mask":"grpc.backendWeight","grpc":{"name":"g1",)"
                  R"("backend_weight":"5"}})"}}},
      {.name = "a missing CA file",
       .args = Alb({"backend-group", "add-stream-backend", "--backend-group-id", "bg-3", "--name", "s2",
                    "--target-group-id", "tg-1", "--enable-tls", "--tls-trusted-ca-from-file", "/nonexistent/ca.pem"}),
       .exit_code = 1,
       .err_contains = "unable to read file '/nonexistent/ca.pem'",
       .calls = {}},
      {.name = "delete-grpc-backend on an HTTP group finds no gRPC backend",
       .args = Alb({"backend-group", "delete-grpc-backend", "--backend-group-id", "bg-1", "--name", "b1"}),
       .exit_code = 1,
       .err_contains = "failed to find gRPC backend 'b1' within backend group (id = 'bg-1')",
       .calls = {{"BackendGroupService/Get", ""}}},
      {.name = "delete-http-backend removes a backend that is there",
       .args = Alb({"backend-group", "delete-http-backend", "--backend-group-id", "bg-1", "--name", "b1",
                    "--format", "json"}),
       .out_contains = "\"name\": \"web\"",
       .calls = {{"BackendGroupService/Get", ""},
                 {"BackendGroupService/RemoveBackend", R"({"backend_group_id":"bg-1","backend_name":"b1"})"}}},
      {.name = "a backend command takes the group from its flags",
       .args = Alb({"backend-group", "delete-stream-backend", "bg-3", "--name", "s1"}),
       .exit_code = 1,
       .err_contains = "either --backend-group-id or --backend-group-name are required",
       .calls = {}},
      {.name = "delete of several announces each",
       .args = Alb({"backend-group", "delete", "bg-4", "tcp"}),
       .err_contains = "'tcp' is deleting",
       .check_calls = false},
  });
}

// A masked path with no value in the body clears the field: --clear-targets sends the mask targets
// and no targets. The mask is sorted and does not follow the flags: --new-name before --labels
// gives labels,name. The router table is compared whole through out, with the empty line at its
// end, so a changed column width fails the case; a case with out_contains looks for a fragment.
TEST_F(AlbTest, RoutersAndTargetGroups) {
  // The create case traced: the first target names its subnet, so front is looked up and goes out
  // as subnet-1. The second is a private address, so its subnet-id=x is left out and
  // private_ipv4_address is sent instead. An address with neither a subnet nor the private mark is
  // refused before any call. The page size tells the two uses of List apart: 100 with a filter for
  // a name lookup, 1000 without one for the list command, unless --limit sets it.
  RunCases(*cloud_, {
      {.name = "router table counts hosts and routes",
       .args = Alb({"http-router", "list"}),
       .out = "+-----+------+-------------+-------------+\n"
              "| ID  | NAME | VHOST COUNT | ROUTE COUNT |\n"
              "+-----+------+-------------+-------------+\n"
              "| r-1 | main |           1 |           2 |\n"
              "+-----+------+-------------+-------------+\n\n",
       .calls = {{"HttpRouterService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
      {.name = "router update without fields",
       .args = Alb({"http-router", "update", "--id", "r-1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "router update sorts its mask",
       .args = Alb({"http-router", "update", "--id", "r-1", "--new-name", "n", "--labels", "a=b", "--async",
                    "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"HttpRouterService/Update",
                  R"({"http_router_id":"r-1","update_mask":"labels,name","name":"n","labels":{"a":"b"}})"}}},
      {.name = "target group create resolves subnets by name; a private address needs none",
       .args = Alb({"target-group", "create", "tg", "--target", "subnet-name=front,ip-address=10.0.0.5", "--target",
                    "ip-address=10.0.0.6,private-ip-address,subnet-id=x", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"front\""})"},
                 {"TargetGroupService/Create",
                  R"({"folder_id":"folder-1","name":"tg","targets":[{"ip_address":"10.0.0.5","subnet_id":"subnet-1"},)"
                  R"({"ip_address":"10.0.0.6","private_ipv4_address":true}]})"}}},
      {.name = "a target needs its subnet",
       .args = Alb({"target-group", "add-targets", "--id", "tg-1", "--target", "ip-address=10.0.0.5"}),
       .exit_code = 1,
       .err_contains = "either --subnet-id or --subnet-name are required",
       .calls = {}},
      {.name = "update --clear-targets sends no targets",
       .args = Alb({"target-group", "update", "--id", "tg-1", "--clear-targets", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"TargetGroupService/Update", R"({"target_group_id":"tg-1","update_mask":"targets"})"}}},
      {.name = "--target with --clear-targets",
       .args = Alb({"target-group", "update", "--id", "tg-1", "--clear-targets", "--target",
                    "subnet-id=s,ip-address=10.0.0.7"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--target' or '--clear-targets' should be set",
       .calls = {}},
      {.name = "add-targets appends the targets",
       .args = Alb({"target-group", "add-targets", "pool", "--target", "subnet-id=subnet-1,ip-address=10.0.0.8"}),
       .out_contains = "  - ip_address: 10.0.0.8\n    subnet_id: subnet-1\n",
       .check_calls = false},
  });
}

// Requests address a virtual host by the router's id and the host's name. So "get h1
// --http-router-name main" looks up the router alone and passes h1 on as typed. The last case
// lists the hosts and expects the row of h2, which the create case stores; the create must stay
// ahead of it and keep its two authorities.
TEST_F(AlbTest, VirtualHosts) {
  // An empty --security-profile-id has two results. On create there is nothing to clear, so no
  // route options are sent; on update the path routeOptions.securityProfileId goes into the mask
  // with empty options, which asks for the stored profile to be cleared. Header changes keep the
  // order of their flags, X-A before X-B, and a change names exactly one operation, so append with
  // replace is refused. Mask paths are in camelCase while the fields keep their underscores,
  // because protobuf's JSON form of a field mask is written that way.
  RunCases(*cloud_, {
      {.name = "get names the host inside the router",
       .args = Alb({"virtual-host", "get", "h1", "--http-router-name", "main", "--format", "json"}),
       .out_contains = "\"name\": \"h1\"",
       .calls = {{"HttpRouterService/List", ""},
                 {"VirtualHostService/Get", R"({"http_router_id":"r-1","virtual_host_name":"h1"})"}}},
      {.name = "create with header modifications in order; an empty profile sends no options",
       .args = Alb({"virtual-host", "create", "h2", "--http-router-id", "r-1", "--authority", "a.example,b.example",
                    "--modify-request-header", "name=X-A,append=1", "--modify-request-header", "name=X-B,remove",
                    "--security-profile-id", "", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/Create",
                  R"({"http_router_id":"r-1","name":"h2","authority":["a.example","b.example"],)"
                  R"("modify_request_headers":[{"name":"X-A","append":"1"},{"name":"X-B","remove":true}]})"}}},
      {.name = "a header modification with two operations",
       .args = Alb({"virtual-host", "create", "h2", "--http-router-id", "r-1", "--modify-response-header",
                    "name=X-A,append=1,replace=2"}),
       .exit_code = 1,
       .err_contains = "flag --modify-response-header: exactly one of \"append\", \"replace\", \"rename\" or "
                       "\"remove\" should be set",
       .check_calls = false},
      {.name = "update --clear-routes sends the mask and no routes",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1", "--clear-routes", "--async",
                    "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/Update",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routes"})"}}},
      {.name = "update with an empty profile id sends empty options",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1", "--security-profile-id", "",
                    "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/Update",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routeOptions.securityProfileId",)"
                  R"("route_options":{}})"}}},
      {.name = "an authority and its clear flag",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1", "--authority", "a", "--clear-authorities"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--authority' or '--clear-authorities' should be set",
       .calls = {}},
      {.name = "update with nothing to change",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "list",
       .args = Alb({"virtual-host", "list", "--http-router-id", "r-1"}),
       .out_contains = "| h2   | a.example, b.example |           0 |                     |",
       .calls = {{"VirtualHostService/List", R"({"http_router_id":"r-1","page_size":"1000"})"}}},
  });
}

// Route r1 into a host whose routes are a and b.
TEST_F(AlbTest, RoutePlacement) {
  // Builds a case that places r1 with the given command and expects the host's complete route list
  // afterwards. The list is sent whole under the mask routes, so the command reads the host first
  // and the body must hold a and b again; leaving them out would drop them from the host. The
  // expected list also goes into the case name, so a failure shows the order that was wanted.
  auto placed = [](std::vector<std::string> args, std::string routes) {
    std::vector<std::string> full = {"virtual-host"};
    full.insert(full.end(), args.begin(), args.end());
    // The command and its anchor come first and r1 after them: virtual-host insert-http-route
    // --before b r1 --http-router-id r-1 and so on. The route name thus follows a flag with a
    // value and must still be taken as the argument.
    for (const char* a : {"r1", "--http-router-id", "r-1", "--virtual-host-name", "h1", "--async", "--format", "json"})
      full.push_back(a);
    // The setup puts the router with just a and b back for this case. Without it an r1 placed by
    // the row before would still be in h1, and the expected lists, which hold r1 once, would not
    // match.
    return CliCase{.name = args.front() + " " + routes,
                   .args = Alb(full),
                   .out_contains = "\"id\"",
                   .calls = {{"VirtualHostService/Get", R"({"http_router_id":"r-1","virtual_host_name":"h1"})"},
                             {"VirtualHostService/Update",
                              R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routes","routes":)" +
                                  routes + "}"}},
                   .setup = PutRouter};
  };
  // Pieces of the expected body. r1 is made without match or action flags, so its http part is
  // empty but still present: the part itself marks the route as an HTTP one.
  const std::string a = R"({"name":"a"})", b = R"({"name":"b"})", r1 = R"({"name":"r1","http":{}})";
  // Placement by example, from the stored routes a, b: "before b" and "after a" both give a, r1,
  // b, and "after b" gives a, b, r1, the same as append. A missing anchor comes to light after the
  // Get, since the routes must be read to know it, and no update follows. Two anchors or none are
  // refused from the flags alone, with no call. Removing sends what remains: dropping a leaves b
  // as the single route.
  RunCases(*cloud_, {
      placed({"append-http-route"}, "[" + a + "," + b + "," + r1 + "]"),
      placed({"prepend-http-route"}, "[" + r1 + "," + a + "," + b + "]"),
      placed({"insert-http-route", "--before", "b"}, "[" + a + "," + r1 + "," + b + "]"),
      placed({"insert-http-route", "--after", "a"}, "[" + a + "," + r1 + "," + b + "]"),
      placed({"insert-http-route", "--after", "b"}, "[" + a + "," + b + "," + r1 + "]"),
      {.name = "a missing anchor",
       .args = Alb({"virtual-host", "insert-http-route", "r1", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--before", "zz"}),
       .exit_code = 1,
       .err_contains = "route 'zz' not found in virtual host 'h1'",
       .calls = {{"VirtualHostService/Get", ""}}},
      {.name = "both anchors",
       .args = Alb({"virtual-host", "insert-http-route", "r1", "--http-router-id", "r-1", "--before", "a", "--after",
                    "b"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--before' or '--after' should be set, but '--before' and '--after' are set",
       .calls = {}},
      {.name = "neither anchor",
       .args = Alb({"virtual-host", "insert-http-route", "r1", "--http-router-id", "r-1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--before' or '--after' should be set, but nothing is set",
       .calls = {}},
      {.name = "remove drops the named routes",
       .args = Alb({"virtual-host", "remove-grpc-route", "a", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/Get", ""},
                 {"VirtualHostService/Update",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routes","routes":[{"name":"b"}]})"}},
       .setup = PutRouter},
      {.name = "removing a route twice",
       .args = Alb({"virtual-host", "remove-http-route", "a", "a", "--http-router-id", "r-1", "--virtual-host-name",
                    "h1"}),
       .exit_code = 1,
       .err_contains = "route 'a' not found in virtual host 'h1'",
       .calls = {{"VirtualHostService/Get", ""}}},
  });
}

// Checks how flags turn into the parts of a route. A new route goes out inside the host's complete
// route list, after a Get of the host. The commands update-http-route and update-grpc-route call
// UpdateRoute instead, with the route's name and a mask that reaches into the route, so the other
// routes are neither read nor sent.
TEST_F(AlbTest, RouteSpecs) {
  // Makes a case that appends r1 and compares its http part with the given JSON. The routes a and
  // b before it are fixed text, so a row states just what its own flags should produce. The output
  // is checked for an id and nothing more; what counts is the request.
  auto route = [](std::string name, std::vector<std::string> flags, std::string http) {
    // The router is given by id, which spares its lookup: the Get of the host and the Update are
    // the two calls that a row expects.
    std::vector<std::string> full = {"virtual-host", "append-http-route", "r1", "--http-router-id", "r-1",
                                     "--virtual-host-name", "h1", "--async", "--format", "json"};
    // The row's flags follow the fixed ones, and Alb adds the folder after them. The folder
    // matters to the row that names its backend group, as the lookup lists folder-1.
    full.insert(full.end(), flags.begin(), flags.end());
    // The marks after the row's text close the route, the route list and the request, in that
    // order, so the text passed in must be one complete JSON object. The setup restores a and b,
    // because the r1 appended by an earlier row would otherwise be sent along.
    return CliCase{.name = name,
                   .args = Alb(full),
                   .out_contains = "\"id\"",
                   .calls = {{"VirtualHostService/Get", ""},
                             {"VirtualHostService/Update",
                              R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routes","routes":)"
                              R"([{"name":"a"},{"name":"b"},{"name":"r1","http":)" +
                                  http + "}]}"}},
                   .setup = PutRouter};
  };
  // This row's flags need a lookup: web must come out as bg-1. The expected http part has two
  // halves, match for the methods and the path prefix a request must have, and route for where it
  // goes; the flags fill both, whatever their order. GET,POST is split at the comma into two
  // methods.
  CliCase by_name = route("backend by name, methods, timeout", {"--backend-group-name", "web", "--match-http-method",
                                                                 "GET,POST", "--upgrade-types", "websocket",
                                                                 "--request-timeout", "30s", "--prefix-path-match", "/p"},
                          R"({"match":{"http_method":["GET","POST"],"path":{"prefix_match":"/p"}},"route":)"
                          R"({"backend_group_id":"bg-1","timeout":"30s","upgrade_types":["websocket"]}})");
  // Adds the backend group lookup to the two calls that the lambda lists. It stands after the
  // Update here although the Update needs its result, bg-1, so a list of expected calls must not
  // be read as the order in which they are made.
  by_name.calls.push_back(
      {"BackendGroupService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"web\""})"});
  // Redirect codes and gRPC statuses are sent as enum names: found gives FOUND and the gRPC status
  // 16 gives UNAUTHENTICATED, while a number outside the listed choices, such as 300 or 2, is
  // refused before any call. The action flags form groups that exclude each other, so a backend
  // group beside a direct response code is refused too. Clearing the redirect path masks both
  // replacePath and replacePrefix, so it works whichever of them is stored. In the last row the
  // new route g is sent ahead of a and b.
  RunCases(*cloud_, {
      by_name,
      route("redirect code by name", {"--redirect-code", "found"}, R"({"redirect":{"response_code":"FOUND"}})"),
      route("strip query alone", {"--redirect-strip-query"}, R"({"redirect":{"remove_query":true}})"),
      route("direct response", {"--direct-response-code", "404", "--direct-response-body", "gone"},
            R"({"direct_response":{"status":"404","body":{"text":"gone"}}})"),
      {.name = "a bad redirect code",
       .args = Alb({"virtual-host", "append-http-route", "r1", "--http-router-id", "r-1", "--redirect-code", "300"}),
       .exit_code = 1,
       .err_contains = "invalid redirect http status code '300', only 301, 302, 303, 307, 308 are valid redirect codes",
       .calls = {}},
      {.name = "backend and direct response flags together",
       .args = Alb({"virtual-host", "append-http-route", "r1", "--http-router-id", "r-1", "--backend-group-id", "b",
                    "--direct-response-code", "200"}),
       .exit_code = 1,
       .err_contains = "backend route-related flags (backend-group-id, backend-group-name, request-timeout, "
                       "request-idle-timeout, upgrade-types, host-rewrite, path-prefix-rewrite, clear-request-timeout, "
                       "clear-idle-timeout, clear-upgrade-types, clear-host-rewrite, clear-path-rewrite) cannot be used "
                       "with direct response-related flags (direct-response-code, direct-response-body, "
                       "direct-response-body-file)",
       .calls = {}},
      {.name = "update-http-route clears the redirect path's both members",
       .args = Alb({"virtual-host", "update-http-route", "a", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--clear-redirect-path", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/UpdateRoute",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","route_name":"a",)"
                  R"("update_mask":"http.redirect.replacePath,http.redirect.replacePrefix","http":{"redirect":{}}})"}}},
      {.name = "update-http-route with nothing to change",
       .args = Alb({"virtual-host", "update-http-route", "a", "--http-router-id", "r-1", "--virtual-host-name", "h1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "a timeout and its clear flag",
       .args = Alb({"virtual-host", "update-http-route", "a", "--http-router-id", "r-1", "--request-timeout", "1s",
                    "--clear-request-timeout"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--clear-request-timeout' or '--request-timeout' should be set",
       .calls = {}},
      {.name = "a gRPC status by number",
       .args = Alb({"virtual-host", "update-grpc-route", "a", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--grpc-status-response-code", "16", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/UpdateRoute",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","route_name":"a",)"
                  R"("update_mask":"grpc.statusResponse.status","grpc":{"status_response":{"status":"UNAUTHENTICATED"}}})"}}},
      {.name = "a gRPC status that is no choice",
       .args = Alb({"virtual-host", "append-grpc-route", "g", "--http-router-id", "r-1", "--grpc-status-response-code",
                    "2"}),
       .exit_code = 1,
       .err_contains = "invalid grpc status code '2', only 0, 3, 5, 7, 12, 13, 14, 16 are valid",
       .calls = {}},
      {.name = "a gRPC route to a backend group",
       .args = Alb({"virtual-host", "prepend-grpc-route", "g", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--exact-fqmn-match", "/s/M", "--backend-group-id", "bg-2", "--request-max-timeout", "2s",
                    "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/Get", ""},
                 {"VirtualHostService/Update",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","update_mask":"routes","routes":[{"name":"g",)"
                  R"("grpc":{"match":{"fqmn":{"exact_match":"/s/M"}},"route":{"backend_group_id":"bg-2",)"
                  R"("max_timeout":"2s"}}},{"name":"a"},{"name":"b"}]})"}},
       .setup = PutRouter},
  });
}

// The cases share lb-1, so their order matters. The refusals that need l1 without TLS stand before
// the case that switches TLS on, and the delete comes last because it removes the balancer. Create
// fills in a region though no flag gives one, and sends an empty allocation policy when there is
// no location. The default log group has no id to send: on create just the other log option
// appears, and on update the path logOptions.logGroupId is masked with no value in the body.
TEST_F(AlbTest, LoadBalancers) {
  // TLS decides the shape of a listener. Without it the handler sits under http; with it the same
  // router goes to tls.default_handler.http_handler, beside the certificates, so switching TLS on
  // for l1 has to read the listener and carry r-1 over. Endpoints are sent IPv4 before IPv6 even
  // when the IPv6 flag comes first. A new endpoint replaces the old one whole: port=8080 alone
  // yields an empty address spec, not 192.0.2.1. Zones are checked before traffic is disabled:
  // zone-a is valid, zone-q is not, so nothing is sent.
  RunCases(*cloud_, {
      {.name = "list",
       .args = Alb({"load-balancer", "list"}),
       .out = "+------+------+-----------+----------------+--------+\n"
              "|  ID  | NAME | REGION ID | LISTENER COUNT | STATUS |\n"
              "+------+------+-----------+----------------+--------+\n"
              "| lb-1 | edge | region-1  |              1 | ACTIVE |\n"
              "+------+------+-----------+----------------+--------+\n\n",
       .calls = {{"LoadBalancerService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
      {.name = "create without locations still sends a policy; the default log group",
       .args = Alb({"load-balancer", "create", "--network-name", "alpha", "--log-group-use-default",
                    "--disable-logging", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"NetworkService/List", ""},
                 {"LoadBalancerService/Create",
                  R"({"folder_id":"folder-1","region_id":"ru-central1","network_id":"net-1","allocation_policy":{},)"
                  R"("log_options":{"disable":true}})"}}},
      {.name = "create with locations looks their subnets up",
       .args = Alb({"load-balancer", "create", "lb", "--network-id", "net-1", "--location",
                    "zone=zone-a,subnet-name=front", "--location", "zone=zone-b", "--security-group-id", "sg-1",
                    "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"SubnetService/List", ""},
                 {"LoadBalancerService/Create",
                  R"({"folder_id":"folder-1","name":"lb","region_id":"ru-central1","network_id":"net-1",)"
                  R"("allocation_policy":{"locations":[{"zone_id":"zone-a","subnet_id":"subnet-1"},{"zone_id":"zone-b"}]},)"
                  R"("security_group_ids":["sg-1"]})"}}},
      {.name = "create with the default log group and a log group",
       .args = Alb({"load-balancer", "create", "lb", "--network-id", "net-1", "--log-group-id", "lg-1",
                    "--log-group-use-default"}),
       .exit_code = 1,
       .err_contains = "flag --log-group-use-default cannot be used along with log-group",
       .check_calls = false},
      {.name = "update the logging switches",
       .args = Alb({"load-balancer", "update", "edge", "--log-group-use-default", "--disable-logging", "--async",
                    "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/List", ""},
                 {"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"logOptions.disable,logOptions.logGroupId",)"
                  R"("log_options":{"disable":true}})"}}},
      {.name = "update clears the security groups",
       .args = Alb({"load-balancer", "update", "--id", "lb-1", "--clear-security-groups", "--async", "--format",
                    "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Update", R"({"load_balancer_id":"lb-1","update_mask":"securityGroupIds"})"}}},
      {.name = "update without fields",
       .args = Alb({"load-balancer", "update", "--id", "lb-1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "stop of one prints the load balancer",
       .args = Alb({"load-balancer", "stop", "lb-1", "--format", "json"}),
       .out_contains = "\"status\": \"STOPPED\"",
       .calls = {{"LoadBalancerService/Get", ""}, {"LoadBalancerService/List", ""},
                 {"LoadBalancerService/Stop", R"({"load_balancer_id":"lb-1"})"}}},
      {.name = "start of two announces each",
       .args = Alb({"load-balancer", "start", "lb-1", "edge", "--async", "--format", "json"}),
       .out_contains = "StartLoadBalancerMetadata",
       .err_contains = "'edge' is starting",
       .check_calls = false},
      {.name = "add-listener needs an endpoint",
       .args = Alb({"load-balancer", "add-listener", "lb-1", "--listener-name", "l2"}),
       .exit_code = 1,
       .err_contains = "at least one of '--internal-ipv4-endpoint', '--external-ipv4-endpoint' or "
                       "'--external-ipv6-endpoint' should be set",
       .calls = {}},
      {.name = "add-listener with TLS, endpoints in their fixed order",
       .args = Alb({"load-balancer", "add-listener", "--id", "lb-1", "--listener-name", "l2", "--external-ipv6-endpoint",
                    "port=443", "--external-ipv4-endpoint", "port=[80,443],address=192.0.2.9", "--http-router-id", "r-1",
                    "--enable-tls", "--certificate-id", "c1", "--allow-http10", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/AddListener",
                  R"({"load_balancer_id":"lb-1","listener_spec":{"name":"l2","endpoint_specs":[{"address_specs":)"
                  R"([{"external_ipv4_address_spec":{"address":"192.0.2.9"}}],"ports":["80","443"]},{"address_specs":)"
                  R"([{"external_ipv6_address_spec":{}}],"ports":["443"]}],"tls":{"default_handler":{"http_handler":)"
                  R"({"http_router_id":"r-1","allow_http10":true},"certificate_ids":["c1"]}}}})"}}},
      {.name = "a redirect listener has no handler",
       .args = Alb({"load-balancer", "add-listener", "--id", "lb-1", "--listener-name", "l3", "--external-ipv4-endpoint",
                    "port=80", "--redirect-to-https", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/AddListener",
                  R"({"load_balancer_id":"lb-1","listener_spec":{"name":"l3","endpoint_specs":[{"address_specs":)"
                  R"([{"external_ipv4_address_spec":{}}],"ports":["80"]}],"http":{"redirects":{"http_to_https":true}}}})"}}},
      {.name = "an IPv4 address in an IPv6 endpoint",
       .args = Alb({"load-balancer", "add-stream-listener", "--id", "lb-1", "--listener-name", "s", "--backend-group-id",
                    "bg-3", "--external-ipv6-endpoint", "port=443,address=10.0.0.1"}),
       .exit_code = 1,
       .err_contains = "endpoint address is not IPv6",
       .calls = {}},
      {.name = "a port that is no number",
       .args = Alb({"load-balancer", "add-stream-listener", "--id", "lb-1", "--listener-name", "s", "--backend-group-id",
                    "bg-3", "--internal-ipv4-endpoint", "port=http,subnet-id=subnet-1"}),
       .exit_code = 1,
       .err_contains = "failed to parse port number",
       .calls = {}},
      {.name = "disabling TLS on a plain listener",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--disable-tls"}),
       .exit_code = 1,
       .err_contains = "tls is not enabled for the listener l1",
       .calls = {{"LoadBalancerService/Get", ""}}},
      // The request carries no TLS part for a listener without TLS, so these
      // paths would replace the stored listener with an empty TLS one.
      {.name = "certificates of a listener without TLS",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--certificate-id",
                    "c1"}),
       .exit_code = 1,
       .err_contains = "tls is not enabled for the listener l1",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "SNI matches of a listener without TLS",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--clear-sni-matches"}),
       .exit_code = 1,
       .err_contains = "tls is not enabled for the listener l1",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "a listener the balancer lacks",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "zz", "--allow-http10"}),
       .exit_code = 1,
       .err_contains = "failed to find requested listener (name = zz) within application load balancer (id = lb-1)",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "update-listener switches TLS on with the current handler",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--enable-tls",
                    "--certificate-id", "c1", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/UpdateListener",
                  R"({"load_balancer_id":"lb-1","update_mask":"listenerSpec.tls,listenerSpec.tls.defaultHandler.certificateIds",)"
                  R"("listener_spec":{"name":"l1","endpoint_specs":[{"address_specs":[{"external_ipv4_address_spec":)"
                  R"({"address":"192.0.2.1"}}],"ports":["80"]}],"tls":{"default_handler":{"http_handler":)"
                  R"({"http_router_id":"r-1"},"certificate_ids":["c1"]}}}})"}}},
      {.name = "update-listener replaces the external endpoint in place",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1",
                    "--external-ipv4-endpoint", "port=8080", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/UpdateListener",
                  R"({"load_balancer_id":"lb-1","update_mask":"listenerSpec.endpointSpecs","listener_spec":{"name":"l1",)"
                  R"("endpoint_specs":[{"address_specs":[{"external_ipv4_address_spec":{}}],"ports":["8080"]}]}})"}}},
      {.name = "remove-listener needs the name first",
       .args = Alb({"load-balancer", "remove-listener", "lb-1"}),
       .exit_code = 1,
       .err_contains = "flag 'listener-name' should be set",
       .calls = {}},
      {.name = "disable-traffic of a zone the balancer is not in sends nothing",
       .args = Alb({"load-balancer", "disable-traffic", "--id", "lb-1", "--zone", "zone-a", "--zone", "zone-q"}),
       .exit_code = 1,
       .err_contains = "application load balancer is not allocated in zone zone-q",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "remove-location sends the rest of the policy",
       .args = Alb({"load-balancer", "remove-location", "--id", "lb-1", "--zone", "zone-a", "--async", "--format",
                    "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"allocationPolicy","allocation_policy":{"locations":)"
                  R"([{"zone_id":"zone-b","subnet_id":"subnet-2"}]}})"}}},
      {.name = "autoscale sends both limits, masks the one given",
       .args = Alb({"load-balancer", "autoscale", "--id", "lb-1", "--min-zone-size", "3", "--async", "--format",
                    "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"autoScalePolicy.minZoneSize",)"
                  R"("auto_scale_policy":{"min_zone_size":"3"}})"}}},
      {.name = "target-states needs both groups",
       .args = Alb({"load-balancer", "target-states", "--id", "lb-1", "--backend-group-id", "bg-1"}),
       .exit_code = 1,
       .err_contains = "either --target-group-id or --target-group-name are required",
       .calls = {}},
      {.name = "delete of one prints nothing",
       .args = Alb({"load-balancer", "delete", "--id", "lb-1"}),
       .out = "",
       .calls = {{"LoadBalancerService/Delete", R"({"load_balancer_id":"lb-1"})"}}},
  });
}

// Swaps lb-1 for a balancer with four listeners of different form, so that the update refusals
// have something to provoke them. From SetUp it keeps l1, which is plain HTTP with a router. The
// refusals about a listener's form expect a Get and no update after it: whether a listener has
// TLS, or a handler of the right kind, is known from the stored balancer and not from the flags.
TEST_F(AlbTest, SNIMatchesAndLogging) {
  // lb-1 with a TLS listener t1 that has the SNI match s and no handler, a
  // plain stream listener st1 and a plain listener redir holding only a
  // redirect.
  auto lb = cloud_->Find(std::string(kALB) + "LoadBalancerService", "lb-1");
  // A typed copy to change. The stored object is carried over through its serialized bytes, which
  // keeps what SetUp put into lb-1, l1 and both locations included, and the stored one stays as it
  // is until the swap below.
  auto typed = std::make_unique<v1::LoadBalancer>();
  typed->ParseFromString(lb->SerializeAsString());
  auto* t1 = typed->add_listeners();
  t1->set_name("t1");
  // The default handler gets a certificate but neither an HTTP nor a stream handler. That makes t1
  // fit two refusals, --allow-http10 with update-listener and --backend-group-id with
  // update-stream-listener, as each needs a handler of its kind to change.
  t1->mutable_tls()->mutable_default_handler()->add_certificate_ids("c0");
  // This match must survive an update with --clear-sni-matches=false: the first row expects s in
  // the body next to the certificate c1, which takes the place of c0.
  t1->mutable_tls()->add_sni_handlers()->set_name("s");
  auto* st1 = typed->add_listeners();
  st1->set_name("st1");
  // The row that succeeds on st1 changes this group to bg-1, with a mask that reaches down to the
  // backend group id. The rows before it fail after the Get, so they leave bg-3 in place.
  st1->mutable_stream()->mutable_handler()->set_backend_group_id("bg-3");
  auto* redir = typed->add_listeners();
  redir->set_name("redir");
  // The http part is set but has no handler in it, so --http-router-id has nothing to change
  // there, although the listener does count as an HTTP one.
  redir->mutable_http()->mutable_redirects()->set_http_to_https(true);
  // Remove and then Put, as in PutRouter: the changed balancer takes the place of the one from
  // SetUp under the same id.
  cloud_->Remove(std::string(kALB) + "LoadBalancerService", "lb-1");
  cloud_->Put(std::string(kALB) + "LoadBalancerService", std::move(typed));
  // The SNI commands differ in what they read. add-sni fetches the balancer to see that the
  // listener exists, while update-sni sends its change at once, under serverNames for the names;
  // update-stream-sni first looks tcp up as bg-3. A discard rule sorts its codes by form: of
  // [200,3XX,GRPC_OK], 200 goes to http_codes, 3XX to http_code_intervals as HTTP_3XX and GRPC_OK
  // to grpc_codes as OK. The rules of one command go out together under logOptions.discardRules,
  // in flag order, and a rule without its percent is refused before any call.
  RunCases(*cloud_, {
      {.name = "update-listener --clear-sni-matches=false keeps the SNI matches",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "t1",
                    "--clear-sni-matches=false", "--certificate-id", "c1", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/UpdateListener",
                  R"({"load_balancer_id":"lb-1","update_mask":"listenerSpec.tls.defaultHandler.certificateIds",)"
                  R"("listener_spec":{"name":"t1","tls":{"default_handler":{"certificate_ids":["c1"]},)"
                  R"("sni_handlers":[{"name":"s"}]}}})"}}},
      {.name = "a redirect of a listener with TLS",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "t1",
                    "--redirect-to-https"}),
       .exit_code = 1,
       .err_contains = "tls is enabled for the listener t1: a redirect needs '--disable-tls'",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "certificates of a stream listener without TLS",
       .args = Alb({"load-balancer", "update-stream-listener", "--id", "lb-1", "--listener-name", "st1",
                    "--certificate-id", "c1", "--clear-sni-matches"}),
       .exit_code = 1,
       .err_contains = "tls is not enabled for the listener st1",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "an HTTP handler of a stream listener",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "st1", "--http-router-id",
                    "r-2"}),
       .exit_code = 1,
       .err_contains = "tls is not enabled for the listener st1",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "a redirect of a stream listener",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "st1",
                    "--redirect-to-https"}),
       .exit_code = 1,
       .err_contains = "the listener st1 is not an http listener",
       .calls = {{"LoadBalancerService/Get", ""}}},
      // The handler's paths under a part that holds no handler of the kind:
      // the request would carry the part as it is, without the change.
      {.name = "a router of a plain listener holding only a redirect",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "redir", "--http-router-id",
                    "r-2"}),
       .exit_code = 1,
       .err_contains = "the listener redir has no http handler to update",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "HTTP settings of a TLS listener without an HTTP handler",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "t1", "--allow-http10"}),
       .exit_code = 1,
       .err_contains = "the listener t1 has no http handler to update",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "a backend group of a TLS listener without a stream handler",
       .args = Alb({"load-balancer", "update-stream-listener", "--id", "lb-1", "--listener-name", "t1",
                    "--backend-group-id", "bg-1"}),
       .exit_code = 1,
       .err_contains = "the listener t1 has no stream handler to update",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "update-stream-listener of a stream listener's backend group",
       .args = Alb({"load-balancer", "update-stream-listener", "--id", "lb-1", "--listener-name", "st1",
                    "--backend-group-id", "bg-1", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/UpdateListener",
                  R"({"load_balancer_id":"lb-1","update_mask":"listenerSpec.stream.handler.backendGroupId",)"
                  R"("listener_spec":{"name":"st1","stream":{"handler":{"backend_group_id":"bg-1"}}}})"}}},
      {.name = "add-sni without a router",
       .args = Alb({"load-balancer", "add-sni", "lb-1", "--listener-name", "l1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--http-router-id' or '--http-router-name' should be set, but nothing is set",
       .calls = {}},
       {.name = "add-sni with all but the certificate",
       .args = Alb({"load-balancer", "add-sni", "lb-1", "--http-router-id", "r-1", "--listener-name", "l1",
                    "--sni-name", "s", "--server-name", "a.example"}),
       .exit_code = 1,
       .err_contains = "all of '--listener-name', '--sni-name', '--server-name' and '--certificate-id' should be set, "
                       "but '--listener-name', '--sni-name' and '--server-name' are set",
       .calls = {}},
      {.name = "add-sni to a listener the balancer lacks",
       .args = Alb({"load-balancer", "add-sni", "--id", "lb-1", "--http-router-id", "r-1", "--listener-name", "zz",
                    "--sni-name", "s", "--server-name", "a.example", "--certificate-id", "c1"}),
       .exit_code = 1,
       .err_contains = "failed to find requested listener (name = zz) within application load balancer (id = lb-1)",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "update-sni of the server names sends no handler",
       .args = Alb({"load-balancer", "update-sni", "--id", "lb-1", "--listener-name", "t1", "--sni-name", "s",
                    "--server-name", "b.example", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/UpdateSniMatch",
                  R"({"load_balancer_id":"lb-1","listener_name":"t1","name":"s","update_mask":"serverNames",)"
                  R"("server_names":["b.example"]})"}}},
      {.name = "update-sni with nothing to change",
       .args = Alb({"load-balancer", "update-sni", "--id", "lb-1", "--listener-name", "t1", "--sni-name", "s"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update-stream-sni looks the backend group up",
       .args = Alb({"load-balancer", "update-stream-sni", "--id", "lb-1", "--listener-name", "t1", "--sni-name", "s",
                    "--backend-group-name", "tcp", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"BackendGroupService/List", ""},
                 {"LoadBalancerService/UpdateSniMatch",
                  R"({"load_balancer_id":"lb-1","listener_name":"t1","name":"s",)"
                  R"("update_mask":"handler.streamHandler.backendGroupId","handler":{"stream_handler":)"
                  R"({"backend_group_id":"bg-3"}}})"}}},
      {.name = "remove-sni",
       .args = Alb({"load-balancer", "remove-sni", "lb-1", "other", "--listener-name", "t1", "--sni-name", "s",
                    "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/List", ""},
                 {"LoadBalancerService/RemoveSniMatch",
                  R"({"load_balancer_id":"lb-1","listener_name":"t1","sni_match_name":"s"})"}}},
      {.name = "logging: the two switches",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--disable", "--enable"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--disable' or '--enable' should be set",
       .calls = {}},
      {.name = "logging: the folder's default group",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--log-group-use-default", "--async", "--format",
                    "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"logOptions.logGroupId","log_options":{}})"}}},
      {.name = "logging: discard rules replace the list",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--discard", "codes=[200,3XX,GRPC_OK],percent=90",
                    "--discard", "codes=ALL,percent=15", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"logOptions.discardRules","log_options":{"discard_rules":)"
                  R"([{"http_codes":["200"],"http_code_intervals":["HTTP_3XX"],"grpc_codes":["OK"],"discard_percent":"90"},)"
                  R"({"http_code_intervals":["HTTP_ALL"],"discard_percent":"15"}]}})"}}},
      {.name = "logging: a rule without its percent",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--discard", "codes=200"}),
       .exit_code = 1,
       .err_contains = "required property 'percent' is not set",
       .calls = {}},
      {.name = "logging: nothing to change after the lookup",
       .args = Alb({"load-balancer", "logging", "edge"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .check_calls = false},
  });
}

// A switch given as false: the rules over the given flags count it whatever
// its value; a presence switch (clear, remove, enable) then asks for nothing,
// adds no mask path and clears nothing, while a value flag sends false.
TEST_F(AlbTest, SwitchesGivenFalse) {
  // The base command line of the HTTP route rows. With the router given by id and the host and the
  // route by their names there is nothing to look up, so the refusals can expect no calls at all.
  const std::vector<std::string> route = {"virtual-host", "update-http-route", "a", "--http-router-id", "r-1",
                                          "--virtual-host-name", "h1"};
  // Appends a row's flags to a copy of the base, so that rows do not see each other's flags. The
  // base is captured by reference, which holds because the lambda is used within this test, while
  // route lives.
  auto Route = [&route](std::vector<std::string> args) {
    std::vector<std::string> full = route;
    full.insert(full.end(), args.begin(), args.end());
    return Alb(full);
  };
  // The start of the message, up to where the redirect flags would be listed; err_contains looks
  // for a fragment, so that list need not be repeated. The row that uses it gives
  // --clear-request-timeout=false with a redirect code: the switch asks for nothing, yet it makes
  // the command one with backend flags.
  const std::string backend_flags =
      "backend route-related flags (backend-group-id, backend-group-name, request-timeout, request-idle-timeout, "
      "upgrade-types, host-rewrite, path-prefix-rewrite, clear-request-timeout, clear-idle-timeout, "
      "clear-upgrade-types, clear-host-rewrite, clear-path-rewrite) cannot be used with redirect-related flags";
  // The rows read best in pairs. Beside a redirect code, --clear-redirect-path=false adds no path,
  // so the mask is http.redirect.responseCode alone; beside --redirect-prefix it is refused as a
  // second choice. In the logging command --disable is a value: false goes out under
  // logOptions.disable, and the body is {} because protobuf's JSON leaves out a false bool. In
  // load-balancer update the false logging switches ask for nothing. A listener update with
  // nothing to change still expects a Get, while the target group and route commands refuse with
  // no call.
  RunCases(*cloud_, {
      {.name = "backend group: --clean-session-affinity=false beside an affinity counts in the rule",
       .args = Alb({"backend-group", "update", "--id", "bg-1", "--clean-session-affinity=false", "--cookie-affinity",
                    "name=s"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--clean-session-affinity', '--connection-affinity', '--header-affinity' or "
                       "'--cookie-affinity' should be set",
       .calls = {}},
      {.name = "target group: --clear-targets=false alone",
       .args = Alb({"target-group", "update", "--id", "tg-1", "--clear-targets=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "target group: --clear-targets=false beside targets counts in the rule",
       .args = Alb({"target-group", "update", "--id", "tg-1", "--clear-targets=false", "--target",
                    "subnet-id=subnet-1,ip-address=10.0.0.7"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--target' or '--clear-targets' should be set",
       .check_calls = false},
      {.name = "HTTP route: a false backend clear switch is a backend flag in the rule",
       .args = Route({"--clear-request-timeout=false", "--redirect-code", "302"}),
       .exit_code = 1,
       .err_contains = backend_flags,
       .calls = {}},
      {.name = "HTTP route: --clear-redirect-path=false beside a prefix counts in the rule",
       .args = Route({"--clear-redirect-path=false", "--redirect-prefix", "/p"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--clear-redirect-path', '--redirect-path' or '--redirect-prefix' should be set",
       .calls = {}},
      {.name = "HTTP route: --clear-redirect-path=false names neither path member",
       .args = Route({"--clear-redirect-path=false", "--redirect-code", "302", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"VirtualHostService/UpdateRoute",
                  R"({"http_router_id":"r-1","virtual_host_name":"h1","route_name":"a",)"
                  R"("update_mask":"http.redirect.responseCode","http":{"redirect":{"response_code":"FOUND"}}})"}}},
      {.name = "HTTP route: only false clear switches",
       .args = Route({"--clear-method-match=false", "--clear-upgrade-types=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "gRPC route: --clear-host-rewrite=false beside a host rewrite counts in the rule",
       .args = Alb({"virtual-host", "update-grpc-route", "a", "--http-router-id", "r-1", "--virtual-host-name", "h1",
                    "--clear-host-rewrite=false", "--host-rewrite", "h.example"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--clear-host-rewrite' or '--host-rewrite' should be set",
       .calls = {}},
      {.name = "virtual host: the four clear switches false",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1", "--clear-authorities=false",
                    "--clear-request-header-modifications=false", "--clear-response-header-modifications=false",
                    "--clear-routes=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "virtual host: --clear-authorities=false beside an authority counts in the rule",
       .args = Alb({"virtual-host", "update", "h1", "--http-router-id", "r-1", "--clear-authorities=false",
                    "--authority", "a.example"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--authority' or '--clear-authorities' should be set",
       .calls = {}},
      {.name = "load balancer: --clear-security-groups=false alone",
       .args = Alb({"load-balancer", "update", "--id", "lb-1", "--clear-security-groups=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "load balancer: --clear-security-groups=false beside groups counts in the rule",
       .args = Alb({"load-balancer", "update", "--id", "lb-1", "--clear-security-groups=false", "--security-group-id",
                    "sg-2"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--security-group-id' or '--clear-security-groups' should be set",
       .check_calls = false},
      {.name = "listener: false removal switches keep the endpoint",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1",
                    "--disable-external-ipv4-endpoint=false", "--clear-sni-matches=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "listener: --disable-external-ipv4-endpoint=false beside the endpoint counts in the rule",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1",
                    "--disable-external-ipv4-endpoint=false", "--external-ipv4-endpoint", "port=8080"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--external-ipv4-endpoint' or '--disable-external-ipv4-endpoint' should be set",
       .calls = {}},
      {.name = "add-listener: --enable-tls=false still needs a certificate",
       .args = Alb({"load-balancer", "add-listener", "--id", "lb-1", "--listener-name", "l4",
                    "--external-ipv4-endpoint", "port=80", "--enable-tls=false"}),
       .exit_code = 1,
       .err_contains = "'enable-tls' flag requires 'certificate-id' to be specified",
       .calls = {}},
      {.name = "add-listener: --enable-tls=false beside a redirect counts in the rule",
       .args = Alb({"load-balancer", "add-listener", "--id", "lb-1", "--listener-name", "l4",
                    "--external-ipv4-endpoint", "port=80", "--enable-tls=false", "--certificate-id", "c1",
                    "--redirect-to-https"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--redirect-to-https' or '--enable-tls' should be set",
       .calls = {}},
      {.name = "update-listener: --enable-tls=false still needs a certificate",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--enable-tls=false"}),
       .exit_code = 1,
       .err_contains = "'enable-tls' flag requires 'certificate-id' to be specified",
       .calls = {}},
      {.name = "update-listener: --disable-tls=false alone",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1",
                    "--disable-tls=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {{"LoadBalancerService/Get", ""}}},
      {.name = "update-listener: --disable-tls=false keeps the listener's own form",
       .args = Alb({"load-balancer", "update-listener", "--id", "lb-1", "--listener-name", "l1", "--disable-tls=false",
                    "--allow-http10", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Get", ""},
                 {"LoadBalancerService/UpdateListener",
                  R"({"load_balancer_id":"lb-1","update_mask":"listenerSpec.http.handler.allowHttp10",)"
                  R"("listener_spec":{"name":"l1","endpoint_specs":[{"address_specs":[{"external_ipv4_address_spec":)"
                  R"({"address":"192.0.2.1"}}],"ports":["80"]}],"http":{"handler":{"http_router_id":"r-1",)"
                  R"("allow_http10":true}}}})"}}},
      {.name = "logging: --disable=false sends disable false under its path",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--disable=false", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"LoadBalancerService/Update",
                  R"({"load_balancer_id":"lb-1","update_mask":"logOptions.disable","log_options":{}})"}}},
      {.name = "logging: --enable=false beside --disable counts in the rule",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--enable=false", "--disable"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--disable' or '--enable' should be set",
       .calls = {}},
      {.name = "logging: --log-group-use-default=false beside a group counts in the rule",
       .args = Alb({"load-balancer", "logging", "--id", "lb-1", "--log-group-use-default=false", "--log-group-id",
                    "lg-1"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--log-group-id', '--log-group-name' or '--log-group-use-default' should be set",
       .calls = {}},
      {.name = "load balancer: false logging switches alone",
       .args = Alb({"load-balancer", "update", "--id", "lb-1", "--disable-logging=false", "--enable-logging=false",
                    "--log-group-use-default=false"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "load balancer: --log-group-use-default=false beside a group is refused",
       .args = Alb({"load-balancer", "update", "--id", "lb-1", "--log-group-use-default=false", "--log-group-id",
                    "lg-1"}),
       .exit_code = 1,
       .err_contains = "flag --log-group-use-default cannot be used along with --log-group-id or --log-group-name",
       .check_calls = false},
  });
}

// What a value's own rule tells (its text, a spec's rules, a pair rule) is
// told before the first call, with the load balancer, the backend group and
// the router named by name: a name inside one of them as well, which no
// object of it can hold.
TEST_F(AlbTest, InputIsToldBeforeAnyCall) {
  // Three bytes, d, 0xff and b, of which 0xff is never valid in UTF-8. The literal is built in two
  // parts because a hex escape takes in every hex digit after it: written as one literal, the b
  // would become part of the escape.
  const std::string bad = std::string("d\xff") + "b";
  // Gives a row its short form: the case name, the command without the group and the folder, which
  // Alb adds, and the text that the error must hold. The expectation that no call is made comes
  // with RefusedBeforeAnyCall, so a row cannot leave it out.
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    return RefusedBeforeAnyCall(std::move(name), Alb(std::move(args)), std::move(err));
  };
  // Naming the objects is what gives these rows their force: edge, web, main, rpc and pool would
  // each need a List before the command could use them, so an error told after that lookup would
  // show up as a call. With ids some commands would make no call either way. The rule holds
  // between lookups as well: a bad --network-name is told before the subnet front is looked up.
  // Bad text in a flag is reported under the flag's name, and a bad argument by its position, as
  // argument 1 for the route name.
  RunCases(
      *cloud_,
      {
          refused("load balancer create: a text, before the subnets and the network are looked up",
                  {"load-balancer", "create", "lb", "--network-name", "alpha", "--location",
                   "zone=zone-a,subnet-name=front", "--description", bad},
                  NotUTF8Value("description")),
          refused(
              "load balancer create: a name of the second round, before the subnets are looked up",
              {"load-balancer", "create", "lb", "--network-name", bad, "--location", "zone=zone-a,subnet-name=front"},
              NotUTF8Value("network-name")),
          refused("load balancer create: a log group beside the default one",
                  {"load-balancer", "create", "lb", "--network-name", "alpha", "--log-group-name", "logs",
                   "--log-group-use-default"},
                  "flag --log-group-use-default cannot be used along with log-group"),
          refused("load balancer update: a row's text", {"load-balancer", "update", "edge", "--description", bad},
                  NotUTF8Value("description")),
          refused("load balancer update: security groups set and cleared",
                  {"load-balancer", "update", "edge", "--security-group-id", "sg-1", "--clear-security-groups"},
                  "maximum one of '--security-group-id' or '--clear-security-groups' should be set"),
          refused("update-listener: the listener's name",
                  {"load-balancer", "update-listener", "edge", "--listener-name", bad}, NotUTF8Value("listener-name")),
          refused("update-stream-listener: the listener's name",
                  {"load-balancer", "update-stream-listener", "edge", "--listener-name", bad},
                  NotUTF8Value("listener-name")),
          refused("remove-listener: the listener's name",
                  {"load-balancer", "remove-listener", "edge", "--listener-name", bad}, NotUTF8Value("listener-name")),
          refused("add-listener: an endpoint's port",
                  {"load-balancer", "add-listener", "edge", "--listener-name", "l2", "--external-ipv4-endpoint",
                   "port=eighty", "--http-router-name", "main"},
                  "failed to parse port number"),
          refused("add-sni: a server name",
                  {"load-balancer", "add-sni", "edge", "--listener-name", "l1", "--sni-name", "s", "--server-name", bad,
                   "--certificate-id", "cert-1", "--http-router-name", "main"},
                  NotUTF8Value("server-name")),
          refused("disable-traffic: a zone", {"load-balancer", "disable-traffic", "edge", "--zone", bad},
                  NotUTF8Value("zone")),
          refused("add-location: a location's pair, before the load balancer is looked up",
                  {"load-balancer", "add-location", "edge", "--location",
                   "zone=zone-c,subnet-id=subnet-1,subnet-name=front"},
                  "only one of --subnet-id or --subnet-name should be passed"),
          refused("logging: a discard rule's code",
                  {"load-balancer", "logging", "edge", "--discard", "codes=[999],percent=10"}, "999"),
          refused("backend group update: a row's text", {"backend-group", "update", "web", "--description", bad},
                  NotUTF8Value("description")),
          refused(
              "update-http-backend: the backend's name",
              {"backend-group", "update-http-backend", "--backend-group-name", "web", "--name", bad, "--port", "80"},
              NotUTF8Value("name")),
          refused("delete-grpc-backend: the backend's name",
                  {"backend-group", "delete-grpc-backend", "--backend-group-name", "rpc", "--name", bad},
                  NotUTF8Value("name")),
          refused("append-http-route: the route's name",
                  {"virtual-host", "append-http-route", bad, "--http-router-name", "main", "--virtual-host-name", "h1",
                   "--prefix-path-match", "/"},
                  "ERROR: argument 1 is not valid UTF-8\n"),
          refused("prepend-grpc-route: the virtual host's name",
                  {"virtual-host", "prepend-grpc-route", "r9", "--http-router-name", "main", "--virtual-host-name", bad,
                   "--prefix-fqmn-match", "/"},
                  NotUTF8Value("virtual-host-name")),
          refused("insert-http-route: the anchor's name",
                  {"virtual-host", "insert-http-route", "r9", "--http-router-name", "main", "--virtual-host-name", "h1",
                   "--before", bad, "--prefix-path-match", "/"},
                  NotUTF8Value("before")),
          refused("update-http-route: nothing to update, before the router is looked up",
                  {"virtual-host", "update-http-route", "a", "--http-router-name", "main", "--virtual-host-name", "h1"},
                  "no fields to update"),
          refused("virtual host create: the security profile",
                  {"virtual-host", "create", "h2", "--http-router-name", "main", "--security-profile-id", bad},
                  NotUTF8Value("security-profile-id")),
          refused("virtual host update: a header change that names no change",
                  {"virtual-host", "update", "h1", "--http-router-name", "main", "--modify-request-header", "name=x"},
                  "flag --modify-request-header:"),
          refused("target group update: targets set and cleared, before the group is looked up",
                  {"target-group", "update", "pool", "--clear-targets", "--target", "subnet-id=s,ip-address=10.0.0.7"},
                  "maximum one of '--target' or '--clear-targets' should be set"),
          refused("target group update: a target's subnet pair, before the group is looked up",
                  {"target-group", "update", "pool", "--target", "subnet-id=s,subnet-name=front,ip-address=10.0.0.7"},
                  "only one of --subnet-id or --subnet-name should be passed"),
      });
}

// Uses the short names of the group and its subgroups, alb with lb, bg, router, vh and tg, so it
// checks those aliases along with the help text. The arguments are written out without Alb, which
// would put the long group name in front.
TEST_F(AlbTest, Help) {
  // Help must come without a call to the cloud, which the empty calls assert. The rows look for a
  // name that the page has to list, such as add-targets for tg; the router row looks for a piece
  // of its description instead.
  RunCases(*cloud_, {
      {.name = "the group", .args = {"alb", "--help"}, .out_contains = "virtual-host", .calls = {}},
      {.name = "load balancers", .args = {"alb", "lb", "--help"}, .out_contains = "add-stream-listener", .calls = {}},
      {.name = "backend groups", .args = {"alb", "bg", "--help"}, .out_contains = "update-grpc-backend", .calls = {}},
      {.name = "routers", .args = {"alb", "router", "--help"}, .out_contains = "Manage application load balancer http",
       .calls = {}},
      {.name = "virtual hosts", .args = {"alb", "vh", "--help"}, .out_contains = "insert-grpc-route", .calls = {}},
      {.name = "target groups", .args = {"alb", "tg", "--help"}, .out_contains = "add-targets", .calls = {}},
  });
}

// An HTTP route's response code and redirect port are "int" in the command
// tree, in each of the four commands that build a route.
TEST(AlbCommandTreeTest, RouteCodeAndPortAreInt) {
  // Needs no cloud, hence a plain TEST in place of the fixture: the command line prints its own
  // command tree, and the test reads that text.
  auto r = RunOru({"command-tree"});
  // Stops the test on a failed run, since a search in its output would report missing flags and
  // hide the cause.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* command : {"append-http-route", "prepend-http-route", "insert-http-route", "update-http-route"}) {
    // The checks are the same on each pass, so a failure has to say which command it belongs to.
    SCOPED_TRACE(command);
    // The command's heading as a whole line at eight spaces. The leading newline and the closing
    // colon keep the search from stopping inside a longer name or at a line with another indent.
    const std::string head = std::string("\n        ") + command + ":\n";
    const size_t from = r.out.find(head);
    // A miss must end the test here, because the offsets below are counted from this position.
    ASSERT_NE(from, std::string::npos);
    // The command's flags: its lines indented deeper than its own.
    size_t to = from + head.size() - 1;
    while (r.out.compare(to, 13, "\n            ") == 0) to = r.out.find('\n', to + 1);
    // The loop above starts at the newline that ends the heading and goes on while twelve spaces
    // follow; 13 counts the newline with them. Each pass moves to the end of the line just
    // checked. It stops at the first line indented less, or at the end of the output, where the
    // shorter rest cannot equal 13 characters. The + 1 keeps the last newline, so a flag on the
    // final line of the block still matches a pattern that ends in one.
    const std::string flags = r.out.substr(from, to - from + 1);
    // Matching from newline to newline makes int the whole type: a line ending in int64 would not
    // pass. Searching the cut-out block and not the whole output ties the flag to this command, as
    // the other route commands list flags of the same name.
    EXPECT_NE(flags.find("\n            --direct-response-code: int\n"), std::string::npos) << flags;
    EXPECT_NE(flags.find("\n            --redirect-port: int\n"), std::string::npos) << flags;
  }
}

}  // namespace
}  // namespace oru::testing
