// The application load balancer clients against the test cloud, one call or
// more per service: a backend group's backends added, changed by mask and
// removed; a router's virtual hosts kept in the router, with one route
// changed by mask and another removed; a load balancer's listeners and SNI
// matches, its start and stop, and its target states; a target group's
// targets; every operation answering the type its method names.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group_service.oru.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router_service.oru.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.oru.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group_service.oru.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host_service.oru.pb.h"

namespace {

namespace alb = zarvok::cloud::apploadbalancer::v1;
using oru::testing::Outcome;
using oru::testing::Unpacked;

// Works on any range whose items have name(): backends, routes and listeners here. The names come
// out in the range's own order, so a comparison against the result checks order as well as
// content, and a duplicate would appear twice.
std::vector<std::string> Names(const auto& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.name());
  return out;
}

// The accessors ask sdk_ for a client at every call, so a test keeps nothing in a client: a group
// made through one Groups() must be found through the next. What carries over between calls is the
// id in the request. Tests reuse names such as folder-1, and one counts the groups in that folder,
// so a test must not see what another has created.
class AppLoadBalancerClientsTest : public oru::testing::CloudClientsTest {
 protected:
  alb::BackendGroupServiceClient Groups() { return sdk_->ServiceClient<alb::BackendGroupServiceClient>(); }
  alb::LoadBalancerServiceClient Balancers() { return sdk_->ServiceClient<alb::LoadBalancerServiceClient>(); }
  alb::VirtualHostServiceClient Hosts() { return sdk_->ServiceClient<alb::VirtualHostServiceClient>(); }
  alb::TargetGroupServiceClient TargetGroups() { return sdk_->ServiceClient<alb::TargetGroupServiceClient>(); }

  // Port 80 is the value the mask test later changes to 8080. The target group id is only stored
  // here; callers pass made-up ids except where target states are read, which needs a real one.
  static alb::HttpBackend Backend(const std::string& name, const std::string& target_group) {
    alb::HttpBackend b;
    b.set_name(name);
    b.set_port(80);
    b.mutable_target_groups()->add_target_group_ids(target_group);
    return b;
  }

  // A new group of HTTP backends; its stored form.
  alb::BackendGroup CreateGroup(std::vector<alb::HttpBackend> backends) {
    alb::CreateBackendGroupRequest create;
    create.set_folder_id("folder-1");
    create.set_name("group-1");
    // Backends are copied in the caller's order, and tests later read them by index.
    for (auto& b : backends) *create.mutable_http()->add_backends() = b;
    auto created = Groups().Create(ctx_, create);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed creation is
    // recorded here and the caller goes on with an empty group, whose id is empty too.
    EXPECT_EQ(Outcome(created), "ok");
    return created.ok() ? Unpacked<alb::BackendGroup>(created->response()) : alb::BackendGroup();
  }
};

// The steps build on one group: backend-1 at creation, backend-2 added, backend-2 changed,
// backend-1 removed. The refused calls in between must leave the group as it was, which the later
// sizes and names confirm.
TEST_F(AppLoadBalancerClientsTest, BackendsOfAGroupByName) {
  // Checked at compile time. Having a string_view on one side makes this a comparison of
  // characters, not of pointers.
  static_assert(alb::BackendGroupServiceClient::kServiceId == std::string_view("alb"));
  const alb::BackendGroup group = CreateGroup({Backend("backend-1", "target-group-1")});
  EXPECT_EQ(Names(group.http().backends()), std::vector<std::string>{"backend-1"});

  alb::AddBackendRequest add;
  add.set_backend_group_id(group.id());
  *add.mutable_http() = Backend("backend-2", "target-group-2");
  auto added = Groups().AddBackend(ctx_, add);
  ASSERT_EQ(Outcome(added), "ok");
  // The operation answers with the whole group, not just the new backend, and the addition goes to
  // the end of the list.
  EXPECT_EQ(Names(Unpacked<alb::BackendGroup>(added->response()).http().backends()),
            (std::vector<std::string>{"backend-1", "backend-2"}));
  const auto metadata = Unpacked<alb::AddBackendMetadata>(added->metadata());
  EXPECT_EQ(metadata.backend_group_id(), group.id());
  EXPECT_EQ(metadata.backend_name(), "backend-2");
  // The very same request again: a backend's name is its key within the group, so the second
  // addition is refused rather than replacing the first.
  EXPECT_EQ(Outcome(Groups().AddBackend(ctx_, add)),
            "rpc error: code = AlreadyExists desc = backend backend-2 already exists");
  alb::AddBackendRequest none;
  none.set_backend_group_id(group.id());
  EXPECT_EQ(Outcome(Groups().AddBackend(ctx_, none)),
            "rpc error: code = InvalidArgument desc = the request carries no backend");
  alb::AddBackendRequest other_kind;
  other_kind.set_backend_group_id(group.id());
  // Setting a field of the grpc message is enough to make the request carry a grpc backend. The
  // group was created with http backends, and the kind is checked against that.
  other_kind.mutable_grpc()->set_name("backend-3");
  EXPECT_EQ(Outcome(Groups().AddBackend(ctx_, other_kind)),
            "rpc error: code = FailedPrecondition desc = backend group " + group.id() +
                " holds http backends, not grpc");

  // The mask names the backend's fields below its kind; the rest stays.
  alb::UpdateBackendRequest update;
  update.set_backend_group_id(group.id());
  // The name selects which backend to change. The target groups are left unset on purpose: they
  // are outside the mask, so their absence must not clear the stored ones.
  update.mutable_http()->set_name("backend-2");
  update.mutable_http()->set_port(8080);
  update.mutable_update_mask()->add_paths("http.port");
  auto updated = Groups().UpdateBackend(ctx_, update);
  ASSERT_EQ(Outcome(updated), "ok");
  const auto changed_group = Unpacked<alb::BackendGroup>(updated->response());
  ASSERT_EQ(changed_group.http().backends_size(), 2);
  // Index 1 is backend-2, since a change keeps the backend's position. Its port went from 80 to
  // 8080 while target-group-2, absent from the request, is still there.
  const alb::HttpBackend& changed = changed_group.http().backends(1);
  EXPECT_EQ(changed.port(), 8080);
  EXPECT_EQ(changed.target_groups().target_group_ids(0), "target-group-2");
  EXPECT_EQ(Unpacked<alb::UpdateBackendMetadata>(updated->metadata()).backend_name(), "backend-2");
  // Replaces the single path instead of adding another. The request still carries an http backend,
  // so a path starting with grpc contradicts it and the call is refused.
  update.mutable_update_mask()->set_paths(0, "grpc.port");
  EXPECT_EQ(Outcome(Groups().UpdateBackend(ctx_, update)),
            "rpc error: code = InvalidArgument desc = update mask path grpc.port is not below http");

  alb::RemoveBackendRequest remove;
  remove.set_backend_group_id(group.id());
  remove.set_backend_name("backend-1");
  auto removed = Groups().RemoveBackend(ctx_, remove);
  ASSERT_EQ(Outcome(removed), "ok");
  EXPECT_EQ(Names(Unpacked<alb::BackendGroup>(removed->response()).http().backends()),
            std::vector<std::string>{"backend-2"});
  EXPECT_EQ(Unpacked<alb::RemoveBackendMetadata>(removed->metadata()).backend_name(), "backend-1");
  // Removal is not idempotent: a second attempt reports the name as not found.
  EXPECT_EQ(Outcome(Groups().RemoveBackend(ctx_, remove)),
            "rpc error: code = NotFound desc = backend backend-1 not found");

  alb::ListBackendGroupsRequest list;
  list.set_folder_id("folder-1");
  auto listed = Groups().BackendGroupIterator(ctx_, list).TakeAll();
  // The outcome must be asserted before the list is dereferenced below, as a failed call has no
  // value to read.
  ASSERT_EQ(Outcome(listed), "ok");
  ASSERT_EQ(listed->size(), 1u);
  // Reads the group back through the listing, so the result no longer rests on what the operations
  // answered: backend-1, then both, then backend-2 alone.
  EXPECT_EQ(Names((*listed)[0].http().backends()), std::vector<std::string>{"backend-2"});
}

TEST_F(AppLoadBalancerClientsTest, VirtualHostsAreKeptInTheirRouter) {
  // Two services look at the same data here: the router is created and read through this client,
  // while its virtual hosts are changed through Hosts().
  auto routers = sdk_->ServiceClient<alb::HttpRouterServiceClient>();
  alb::CreateHttpRouterRequest create_router;
  create_router.set_folder_id("folder-1");
  create_router.set_name("router-1");
  auto router_op = routers.Create(ctx_, create_router);
  ASSERT_EQ(Outcome(router_op), "ok");
  const std::string router = Unpacked<alb::HttpRouter>(router_op->response()).id();

  alb::CreateVirtualHostRequest create;
  create.set_http_router_id(router);
  create.set_name("host-1");
  create.add_authority("a.example");
  // Two routes, so that one can be changed and the other removed. Both name a backend group this
  // test never creates, and the host is still expected to be accepted.
  for (const char* name : {"route-1", "route-2"}) {
    alb::Route* route = create.add_routes();
    route->set_name(name);
    route->mutable_http()->mutable_route()->set_backend_group_id("backend-group-1");
  }
  auto created = Hosts().Create(ctx_, create);
  ASSERT_EQ(Outcome(created), "ok");
  EXPECT_EQ(Unpacked<alb::VirtualHost>(created->response()).authority(0), "a.example");
  const auto created_meta = Unpacked<alb::CreateVirtualHostMetadata>(created->metadata());
  EXPECT_EQ(created_meta.http_router_id(), router);
  EXPECT_EQ(created_meta.virtual_host_name(), "host-1");
  EXPECT_EQ(Outcome(Hosts().Create(ctx_, create)),
            "rpc error: code = AlreadyExists desc = virtual host host-1 already exists");
  // The rest of the request stays as it was, so the missing router is what decides the error, not
  // the host name already taken in the other router.
  create.set_http_router_id("router-9");
  EXPECT_EQ(Outcome(Hosts().Create(ctx_, create)), "rpc error: code = NotFound desc = HttpRouter router-9 not found");

  // One route changed by its mask; the host's other fields and routes stay.
  alb::UpdateRouteRequest update_route;
  update_route.set_http_router_id(router);
  update_route.set_virtual_host_name("host-1");
  update_route.set_route_name("route-1");
  update_route.mutable_http()->mutable_route()->mutable_timeout()->set_seconds(30);
  // The path runs from the request's own http field down to the timeout. A shorter path such as
  // http.route would also cover the backend group id, which this request leaves empty.
  update_route.mutable_update_mask()->add_paths("http.route.timeout");
  auto route_op = Hosts().UpdateRoute(ctx_, update_route);
  ASSERT_EQ(Outcome(route_op), "ok");
  const auto routed = Unpacked<alb::VirtualHost>(route_op->response());
  ASSERT_EQ(routed.routes_size(), 2);
  // A reference into routed, which has to outlive it. The timeout is now 30 seconds and the
  // backend group id is the one given at creation.
  const alb::HttpRouteAction& action = routed.routes(0).http().route();
  EXPECT_EQ(action.timeout().seconds(), 30);
  EXPECT_EQ(action.backend_group_id(), "backend-group-1");
  EXPECT_EQ(Unpacked<alb::UpdateRouteMetadata>(route_op->metadata()).route_name(), "route-1");
  update_route.set_route_name("route-9");
  EXPECT_EQ(Outcome(Hosts().UpdateRoute(ctx_, update_route)),
            "rpc error: code = NotFound desc = route route-9 not found");

  alb::RemoveRouteRequest remove_route;
  remove_route.set_http_router_id(router);
  remove_route.set_virtual_host_name("host-1");
  remove_route.set_route_name("route-2");
  ASSERT_EQ(Outcome(Hosts().RemoveRoute(ctx_, remove_route)), "ok");

  alb::UpdateVirtualHostRequest update;
  update.set_http_router_id(router);
  update.set_virtual_host_name("host-1");
  update.add_authority("b.example");
  // With authority in the mask the stored list is replaced, not extended: a.example goes and
  // b.example remains. The routes, missing from this request, are kept.
  update.mutable_update_mask()->add_paths("authority");
  auto updated = Hosts().Update(ctx_, update);
  ASSERT_EQ(Outcome(updated), "ok");

  // The router shows what the virtual host service changed.
  alb::GetHttpRouterRequest get_router;
  get_router.set_http_router_id(router);
  auto got_router = routers.Get(ctx_, get_router);
  ASSERT_EQ(Outcome(got_router), "ok");
  // One host, although Create was called three times: the duplicate name and the unknown router
  // added nothing.
  ASSERT_EQ(got_router->virtual_hosts_size(), 1);
  const alb::VirtualHost& host = got_router->virtual_hosts(0);
  EXPECT_EQ(host.name(), "host-1");
  EXPECT_EQ(std::vector<std::string>(host.authority().begin(), host.authority().end()),
            std::vector<std::string>{"b.example"});
  EXPECT_EQ(Names(host.routes()), std::vector<std::string>{"route-1"});
  const auto answered = Unpacked<alb::VirtualHost>(updated->response());
  // Compares every field, so the copy inside the router must match the answer to the last update,
  // including the 30 second timeout set by the earlier route change.
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(host, answered));

  alb::GetVirtualHostRequest get;
  get.set_http_router_id(router);
  get.set_virtual_host_name("host-1");
  // This request succeeds here and is sent unchanged after the deletion, where it must fail; the
  // difference is then due to the deletion alone.
  EXPECT_EQ(Outcome(Hosts().Get(ctx_, get)), "ok");
  alb::DeleteVirtualHostRequest del;
  del.set_http_router_id(router);
  del.set_virtual_host_name("host-1");
  auto deleted = Hosts().Delete(ctx_, del);
  ASSERT_EQ(Outcome(deleted), "ok");
  // Nothing is left to return after a deletion, so the response is an Empty message and the host's
  // name is found in the metadata.
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  EXPECT_EQ(Unpacked<alb::DeleteVirtualHostMetadata>(deleted->metadata()).virtual_host_name(), "host-1");
  alb::ListVirtualHostsRequest list;
  list.set_http_router_id(router);
  auto left = Hosts().VirtualHostIterator(ctx_, list).TakeAll();
  ASSERT_EQ(Outcome(left), "ok");
  EXPECT_TRUE(left->empty());
  EXPECT_EQ(Outcome(Hosts().Get(ctx_, get)), "rpc error: code = NotFound desc = virtual host host-1 not found");
}

// The listeners are followed by position: http-1 is at 0 and tls-1 at 1 until http-1 is removed,
// after which tls-1 moves to 0. Every successful change also counts towards the number of
// operations checked at the end.
TEST_F(AppLoadBalancerClientsTest, ListenersAndSniMatchesOfALoadBalancer) {
  alb::CreateLoadBalancerRequest create;
  create.set_folder_id("folder-1");
  create.set_name("balancer-1");
  create.set_region_id("region-1");
  create.set_network_id("network-1");
  alb::ListenerSpec* http = create.add_listener_specs();
  http->set_name("http-1");
  alb::EndpointSpec* endpoint = http->add_endpoint_specs();
  endpoint->add_address_specs()->mutable_external_ipv4_address_spec()->set_address("198.51.100.7");
  endpoint->add_ports(80);
  http->mutable_http()->mutable_handler()->set_http_router_id("router-1");
  for (const char* zone : {"zone-a", "zone-b"}) create.mutable_allocation_policy()->add_locations()->set_zone_id(zone);
  auto created = Balancers().Create(ctx_, create);
  ASSERT_EQ(Outcome(created), "ok");
  const auto balancer = Unpacked<alb::LoadBalancer>(created->response());
  EXPECT_EQ(balancer.status(), alb::LoadBalancer::ACTIVE);
  ASSERT_EQ(balancer.listeners_size(), 1);
  // The request described the address in a spec message; the stored listener holds it in the plain
  // address field, so this checks the conversion from one to the other.
  EXPECT_EQ(balancer.listeners(0).endpoints(0).addresses(0).external_ipv4_address().address(), "198.51.100.7");
  EXPECT_EQ(balancer.listeners(0).http().handler().http_router_id(), "router-1");

  alb::AddListenerRequest add;
  add.set_load_balancer_id(balancer.id());
  add.mutable_listener_spec()->set_name("tls-1");
  add.mutable_listener_spec()->add_endpoint_specs()->add_ports(443);
  // Points into add, and is copied from again when the SNI match is built below. The add request
  // must therefore stay alive and keep this handler until then.
  alb::TlsHandler* handler = add.mutable_listener_spec()->mutable_tls()->mutable_default_handler();
  handler->add_certificate_ids("certificate-1");
  handler->mutable_http_handler()->set_http_router_id("router-1");
  auto added = Balancers().AddListener(ctx_, add);
  ASSERT_EQ(Outcome(added), "ok");
  EXPECT_EQ(Names(Unpacked<alb::LoadBalancer>(added->response()).listeners()),
            (std::vector<std::string>{"http-1", "tls-1"}));
  EXPECT_EQ(Unpacked<alb::AddListenerMetadata>(added->metadata()).listener_name(), "tls-1");

  // New ports through the mask; the handler stays.
  alb::UpdateListenerRequest update;
  update.set_load_balancer_id(balancer.id());
  update.mutable_listener_spec()->set_name("http-1");
  update.mutable_listener_spec()->add_endpoint_specs()->add_ports(8080);
  // The name in the spec selects the listener, and the path starts at the request's root, hence
  // the listener_spec prefix.
  update.mutable_update_mask()->add_paths("listener_spec.endpoint_specs");
  auto updated = Balancers().UpdateListener(ctx_, update);
  ASSERT_EQ(Outcome(updated), "ok");
  const auto relistened = Unpacked<alb::LoadBalancer>(updated->response());
  ASSERT_EQ(relistened.listeners_size(), 2);
  const alb::Listener& listener = relistened.listeners(0);
  // Port 8080 in the first endpoint shows that the endpoints were replaced: had the new one been
  // appended, 80 would still come first.
  EXPECT_EQ(listener.endpoints(0).ports(0), 8080);
  EXPECT_EQ(listener.http().handler().http_router_id(), "router-1");

  alb::AddSniMatchRequest sni;
  sni.set_load_balancer_id(balancer.id());
  sni.set_listener_name("tls-1");
  sni.set_name("match-1");
  sni.add_server_names("a.example");
  *sni.mutable_handler() = *handler;
  auto matched = Balancers().AddSniMatch(ctx_, sni);
  ASSERT_EQ(Outcome(matched), "ok");
  // Unlike the listener calls, adding a match answers with an Empty message, so its effect has to
  // be read from the metadata and from a later Get.
  EXPECT_TRUE(matched->response().Is<google::protobuf::Empty>());
  const auto sni_meta = Unpacked<alb::AddSniMatchMetadata>(matched->metadata());
  EXPECT_EQ(sni_meta.listener_name(), "tls-1");
  EXPECT_EQ(sni_meta.sni_match_name(), "match-1");
  // The same match aimed at the plain HTTP listener, which has no place for SNI matches.
  sni.set_listener_name("http-1");
  EXPECT_EQ(Outcome(Balancers().AddSniMatch(ctx_, sni)),
            "rpc error: code = FailedPrecondition desc = listener http-1 is not a TLS listener");

  alb::UpdateSniMatchRequest update_sni;
  update_sni.set_load_balancer_id(balancer.id());
  update_sni.set_listener_name("tls-1");
  update_sni.set_name("match-1");
  update_sni.add_server_names("b.example");
  update_sni.mutable_update_mask()->add_paths("server_names");
  ASSERT_EQ(Outcome(Balancers().UpdateSniMatch(ctx_, update_sni)), "ok");
  alb::GetLoadBalancerRequest get;
  get.set_load_balancer_id(balancer.id());
  auto got = Balancers().Get(ctx_, get);
  ASSERT_EQ(Outcome(got), "ok");
  // Index 1 is tls-1, index 0 its one match. The server name was replaced through the mask, while
  // the handler, not sent with the update, keeps its certificate.
  const alb::SniMatch& kept = got->listeners(1).tls().sni_handlers(0);
  EXPECT_EQ(kept.server_names(0), "b.example");
  EXPECT_EQ(kept.handler().certificate_ids(0), "certificate-1");

  alb::RemoveSniMatchRequest remove_sni;
  remove_sni.set_load_balancer_id(balancer.id());
  remove_sni.set_listener_name("tls-1");
  remove_sni.set_sni_match_name("match-1");
  auto unmatched = Balancers().RemoveSniMatch(ctx_, remove_sni);
  ASSERT_EQ(Outcome(unmatched), "ok");
  EXPECT_EQ(Unpacked<alb::RemoveSniMatchMetadata>(unmatched->metadata()).sni_match_name(), "match-1");

  alb::RemoveListenerRequest remove;
  remove.set_load_balancer_id(balancer.id());
  remove.set_name("http-1");
  auto removed = Balancers().RemoveListener(ctx_, remove);
  ASSERT_EQ(Outcome(removed), "ok");
  const auto left = Unpacked<alb::LoadBalancer>(removed->response());
  // The match was removed before this, so the remaining listener is expected to have none.
  // Removing http-1 must not touch tls-1.
  EXPECT_EQ(Names(left.listeners()), std::vector<std::string>{"tls-1"});
  EXPECT_EQ(left.listeners(0).tls().sni_handlers_size(), 0);
  EXPECT_EQ(Unpacked<alb::RemoveListenerMetadata>(removed->metadata()).listener_name(), "http-1");

  alb::StopLoadBalancerRequest stop;
  stop.set_load_balancer_id(balancer.id());
  auto stopped = Balancers().Stop(ctx_, stop);
  ASSERT_EQ(Outcome(stopped), "ok");
  // Creation already left the balancer ACTIVE, so it is stopped first; starting it afterwards then
  // shows a real change of status.
  EXPECT_EQ(Unpacked<alb::LoadBalancer>(stopped->response()).status(), alb::LoadBalancer::STOPPED);
  alb::StartLoadBalancerRequest start;
  start.set_load_balancer_id(balancer.id());
  auto started = Balancers().Start(ctx_, start);
  ASSERT_EQ(Outcome(started), "ok");
  EXPECT_EQ(Unpacked<alb::LoadBalancer>(started->response()).status(), alb::LoadBalancer::ACTIVE);

  alb::ListLoadBalancerOperationsRequest operations;
  operations.set_load_balancer_id(balancer.id());
  auto ops = Balancers().LoadBalancerOperationsIterator(ctx_, operations).TakeAll();
  ASSERT_EQ(Outcome(ops), "ok");
  // Nine successful changes: create, add and update listener, add, update and remove SNI match,
  // remove listener, stop, start. The refused SNI match and the Get leave no operation, so a new
  // successful change above raises this number.
  EXPECT_EQ(ops->size(), 9u);
}

// The states of a target group's targets, healthy in every zone of the
// balancer; the group must be a target of the backend group named.
TEST_F(AppLoadBalancerClientsTest, TargetStatesAndTargets) {
  alb::CreateTargetGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("targets-1");
  create.add_targets()->set_ip_address("10.0.0.1");
  auto created = TargetGroups().Create(ctx_, create);
  ASSERT_EQ(Outcome(created), "ok");
  const std::string targets = Unpacked<alb::TargetGroup>(created->response()).id();
  alb::AddTargetsRequest add;
  add.set_target_group_id(targets);
  add.add_targets()->set_ip_address("10.0.0.2");
  auto added = TargetGroups().AddTargets(ctx_, add);
  ASSERT_EQ(Outcome(added), "ok");
  EXPECT_EQ(Unpacked<alb::TargetGroup>(added->response()).targets_size(), 2);

  // Links the backend group to the real target group id; the state query below is refused for a
  // backend group without this link.
  const alb::BackendGroup group = CreateGroup({Backend("backend-1", targets)});
  alb::CreateLoadBalancerRequest create_balancer;
  create_balancer.set_folder_id("folder-1");
  create_balancer.set_region_id("region-1");
  create_balancer.set_network_id("network-1");
  for (const char* zone : {"zone-a", "zone-b"}) {
    create_balancer.mutable_allocation_policy()->add_locations()->set_zone_id(zone);
  }
  auto balancer = Balancers().Create(ctx_, create_balancer);
  ASSERT_EQ(Outcome(balancer), "ok");

  alb::GetTargetStatesRequest states;
  states.set_load_balancer_id(Unpacked<alb::LoadBalancer>(balancer->response()).id());
  states.set_backend_group_id(group.id());
  states.set_target_group_id(targets);
  auto got = Balancers().GetTargetStates(ctx_, states);
  ASSERT_EQ(Outcome(got), "ok");
  // One target from the creation and one added later, in that order, so index 1 is 10.0.0.2.
  ASSERT_EQ(got->target_states_size(), 2);
  EXPECT_EQ(got->target_states(1).target().ip_address(), "10.0.0.2");
  // Refers into got, which is assigned again further down, so zones must not be used past that
  // point.
  const auto& zones = got->target_states(1).status().zone_statuses();
  ASSERT_EQ(zones.size(), 2);
  // The zones follow the order of the balancer's locations: zone-a at 0, zone-b at 1.
  EXPECT_EQ(zones[1].zone_id(), "zone-b");
  EXPECT_EQ(zones[1].status(), alb::TargetState::HEALTHY);

  alb::RemoveTargetsRequest remove;
  remove.set_target_group_id(targets);
  remove.add_targets()->set_ip_address("10.0.0.1");
  ASSERT_EQ(Outcome(TargetGroups().RemoveTargets(ctx_, remove)), "ok");
  // The unchanged request now gives one state instead of two: the states follow the target group's
  // current members.
  got = Balancers().GetTargetStates(ctx_, states);
  ASSERT_EQ(Outcome(got), "ok");
  ASSERT_EQ(got->target_states_size(), 1);
  EXPECT_EQ(got->target_states(0).target().ip_address(), "10.0.0.2");

  states.set_target_group_id("target-group-9");
  EXPECT_EQ(Outcome(Balancers().GetTargetStates(ctx_, states)),
            "rpc error: code = NotFound desc = target group target-group-9 not found");
  // A second group under the same fixed name in the same folder; the two are told apart by id. Its
  // backend points at target-group-8, not at the group made above.
  const alb::BackendGroup other = CreateGroup({Backend("backend-1", "target-group-8")});
  states.set_backend_group_id(other.id());
  // Restores the existing target group after the unknown id. Both groups can now be found, so the
  // missing link between them is what causes the refusal.
  states.set_target_group_id(targets);
  EXPECT_EQ(Outcome(Balancers().GetTargetStates(ctx_, states)),
            "rpc error: code = InvalidArgument desc = backend group " + other.id() + " does not send to target group " +
                targets);
}

}  // namespace
