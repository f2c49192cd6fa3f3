/*
 * Lets the effect table and the target states query work on generated load balancer types although
 * the store hands over plain messages. Each change parses the stored balancer into a typed copy,
 * edits that copy and writes it back through Stored only if the edit succeeded, so a refused
 * change leaves the store as it was. Reading target states changes nothing in the store: it goes
 * from the balancer through its attachment list to the stored target group.
 */
#include "tests/testcloud/nlb_effects.h"

#include <string>
#include <vector>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/named_parts.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer_service.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group.pb.h"

namespace tests::testcloud::nlb_effects {

namespace {

namespace lb = ::zarvok::cloud::loadbalancer::v1;

// Ends in a dot, so a bare service name can be appended to form the key of a stored lookup.
constexpr char kPackage[] = "zarvok.cloud.loadbalancer.v1.";

// The listener a specification makes, on the address as given.
lb::Listener ListenerOf(const lb::ListenerSpec& spec) {
  lb::Listener l;
  l.set_name(spec.name());
  l.set_port(spec.port());
  l.set_protocol(spec.protocol());
  l.set_target_port(spec.target_port());
  // A specification with neither address kind gives a listener without address or IP version; a
  // subnet comes only with an internal address.
  if (spec.has_external_address_spec()) {
    l.set_address(spec.external_address_spec().address());
    l.set_ip_version(spec.external_address_spec().ip_version());
  } else if (spec.has_internal_address_spec()) {
    l.set_address(spec.internal_address_spec().address());
    l.set_subnet_id(spec.internal_address_spec().subnet_id());
    l.set_ip_version(spec.internal_address_spec().ip_version());
  }
  return l;
}

// The balancer is taken by reference because callers edit it in the argument that yields the
// status; it is serialized only here, after that edit. Parsing replaces the whole resource and
// does not merge into it.
grpc::Status Stored(lb::NetworkLoadBalancer& balancer, Message* resource, grpc::Status st) {
  if (st.ok()) resource->ParseFromString(balancer.SerializeAsString());
  return st;
}

}  // namespace

grpc::Status ListenersFromSpecs(const Message& request, Message* balancer) {
  // Leaving here keeps the present listeners; going on with no specifications would erase them.
  if (!MaskNames(request, "listener_specs")) return grpc::Status::OK;
  // Found by name, so one function serves both the create and the update request.
  const auto* specs = request.GetDescriptor()->FindFieldByName("listener_specs");
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  // The specifications are the full new list: with a and b stored and only c given, c alone
  // remains.
  n.clear_listeners();
  for (int i = 0; i < request.GetReflection()->FieldSize(request, specs); ++i) {
    const Message& spec = request.GetReflection()->GetRepeatedMessage(request, specs, i);
    *n.add_listeners() = ListenerOf(ParsedAs<lb::ListenerSpec>(spec));
  }
  return Stored(n, balancer, grpc::Status::OK);
}

grpc::Status AddListener(const Message& request, Message* balancer) {
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  const auto r = ParsedAs<lb::AddNetworkLoadBalancerListenerRequest>(request);
  return Stored(n, balancer, NamedList(&n, "listeners", "listener").Add(ListenerOf(r.listener_spec())));
}

grpc::Status RemoveListener(const Message& request, Message* balancer) {
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  return Stored(n, balancer, NamedList(&n, "listeners", "listener").Remove(StringField(request, "listener_name")));
}

grpc::Status AttachTargetGroup(const Message& request, Message* balancer) {
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  const auto r = ParsedAs<lb::AttachNetworkLoadBalancerTargetGroupRequest>(request);
  // Attachments are told apart by this id field; detaching must use the same key.
  NamedList groups(&n, "attached_target_groups", "attached target group", "target_group_id");
  return Stored(n, balancer, groups.Add(r.attached_target_group()));
}

grpc::Status DetachTargetGroup(const Message& request, Message* balancer) {
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  NamedList groups(&n, "attached_target_groups", "attached target group", "target_group_id");
  return Stored(n, balancer, groups.Remove(StringField(request, "target_group_id")));
}

grpc::Status TargetStates(const StoredLookup& stored, const Message& request, Message* reply) {
  const auto r = ParsedAs<lb::GetTargetStatesRequest>(request);
  const Message* balancer = stored(std::string(kPackage) + "NetworkLoadBalancerService", r.network_load_balancer_id());
  if (balancer == nullptr) {
    return {grpc::StatusCode::NOT_FOUND, "network load balancer " + r.network_load_balancer_id() + " not found"};
  }
  auto n = ParsedAs<lb::NetworkLoadBalancer>(*balancer);
  // Checked before the group is looked up, so an unattached id is INVALID_ARGUMENT even if no such
  // group exists.
  if (NamedList(&n, "attached_target_groups", "", "target_group_id").Find(r.target_group_id()) == nullptr) {
    return {grpc::StatusCode::INVALID_ARGUMENT, "target group " + r.target_group_id() +
                                                    " is not attached to network load balancer " +
                                                    r.network_load_balancer_id()};
  }
  const Message* group = stored(std::string(kPackage) + "TargetGroupService", r.target_group_id());
  if (group == nullptr) return {grpc::StatusCode::NOT_FOUND, "target group " + r.target_group_id() + " not found"};
  const auto targets = ParsedAs<lb::TargetGroup>(*group);
  lb::GetTargetStatesResponse out;
  // A group without targets gives an empty reply and an OK status.
  for (const auto& target : targets.targets()) {
    lb::TargetState* state = out.add_target_states();
    state->set_subnet_id(target.subnet_id());
    state->set_address(target.address());
    state->set_status(lb::TargetState::HEALTHY);
  }
  reply->ParseFromString(out.SerializeAsString());
  return grpc::Status::OK;
}

}  // namespace tests::testcloud::nlb_effects
