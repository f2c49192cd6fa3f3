/*
 * Applies the requests for backend groups, load balancers and virtual hosts to their stored
 * protobuf messages. Some functions work on the stored message by reflection; others go through
 * Edit, which hands a typed copy to a callback and writes it back on success. Parts with a name
 * are found, added, updated and removed through NamedList, with mask paths first made relative to
 * the part where the request nests it. TargetStates changes no resource and builds its reply from
 * three looked-up ones.
 */
#include "tests/testcloud/alb_effects.h"

#include <string>
#include <tuple>
#include <vector>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/named_parts.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host_service.pb.h"

namespace tests::testcloud::alb_effects {

namespace {

namespace alb = ::zarvok::cloud::apploadbalancer::v1;

// Ends in a dot so that a service name can follow directly; TargetStates builds its lookup keys
// this way.
constexpr char kPackage[] = "zarvok.cloud.apploadbalancer.v1.";

// Runs `change` on the stored resource as its generated type R, with the
// request as its generated type Q; the resource keeps what `change` left
// only when it succeeds.
template <typename R, typename Q, typename Change>
grpc::Status Edit(const Message& request, Message* resource, Change change) {
  R typed = ParsedAs<R>(*resource);
  if (grpc::Status st = change(ParsedAs<Q>(request), typed); !st.ok()) return st;
  // The result travels back as bytes, so the stored message must share R's wire form but need not
  // be of R's C++ class. Parsing clears the former content first, so fields that `change` removed
  // do not linger.
  resource->ParseFromString(typed.SerializeAsString());
  return grpc::Status::OK;
}

// The request's mask with `prefix` taken off every path; a path that names
// `prefix` itself stands for the whole part (no paths), one outside it is
// INVALID_ARGUMENT.
grpc::Status PathsBelow(const Message& request, const std::string& prefix, std::vector<std::string>* out) {
  // An empty mask leaves `out` empty too, the same result as naming the whole part.
  out->clear();
  for (const std::string& path : MaskPaths(request)) {
    // The whole part outweighs narrower paths: "http.port" followed by "http" gives no paths, and
    // whatever comes after "http" is not looked at.
    if (path == prefix) {
      out->clear();
      return grpc::Status::OK;
    }
    // The dot belongs to the test: with prefix "http", the path "http.port" becomes "port", while
    // "https.port" is refused.
    if (!path.starts_with(prefix + ".")) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "update mask path " + path + " is not below " + prefix};
    }
    out->push_back(path.substr(prefix.size() + 1));
  }
  return grpc::Status::OK;
}

// The backend kind a request carries ("http", "grpc", "stream"); empty for none.
std::string KindOf(const Message& request) {
  // Found by name, so one function serves every request type with this oneof. The result is also
  // looked up as a field name in the stored group, so both messages must name their kinds alike.
  const auto* oneof = request.GetDescriptor()->FindOneofByName("backend");
  const auto* set = oneof ? request.GetReflection()->GetOneofFieldDescriptor(request, oneof) : nullptr;
  return set ? set->name() : "";
}

// The backends of `kind` in a stored group; `make` gives a group without
// backends that kind.
grpc::Status BackendsOf(Message* group, const std::string& kind, bool make, NamedList* out) {
  if (kind.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "the request carries no backend"};
  const auto* oneof = group->GetDescriptor()->FindOneofByName("backend");
  const auto* held = group->GetReflection()->GetOneofFieldDescriptor(*group, oneof);
  // Must come before MutableMessage below: asking for another member of a oneof clears the one
  // held, so adding a gRPC backend would wipe out a group's HTTP backends.
  if (held != nullptr && held->name() != kind) {
    return {grpc::StatusCode::FAILED_PRECONDITION,
            "backend group " + StringField(*group, "id") + " holds " + held->name() + " backends, not " + kind};
  }
  // `out` stays as the caller built it, and the group is not given a kind merely by being asked
  // for its backends.
  if (held == nullptr && !make) return grpc::Status::OK;
  // For a group without backends, MutableMessage sets the oneof, which fixes the group's kind from
  // here on.
  const auto* kind_field = group->GetDescriptor()->FindFieldByName(kind);
  *out = NamedList(group->GetReflection()->MutableMessage(group, kind_field), "backends", "backend");
  return grpc::Status::OK;
}

// The request must carry a backend: without one KindOf is empty and there is no field to read.
// Both callers run BackendsOf first, which refuses an empty kind.
const Message& BackendOf(const Message& request) {
  return request.GetReflection()->GetMessage(request, request.GetDescriptor()->FindFieldByName(KindOf(request)));
}

// Copies what the specification says and allocates nothing: an address left blank stays blank, and
// a specification without a kind gives an Address without one.
alb::Address AddressOf(const alb::AddressSpec& spec) {
  alb::Address a;
  switch (spec.address_spec_case()) {
    case alb::AddressSpec::kExternalIpv4AddressSpec:
      a.mutable_external_ipv4_address()->set_address(spec.external_ipv4_address_spec().address());
      break;
    case alb::AddressSpec::kInternalIpv4AddressSpec:
      a.mutable_internal_ipv4_address()->set_address(spec.internal_ipv4_address_spec().address());
      a.mutable_internal_ipv4_address()->set_subnet_id(spec.internal_ipv4_address_spec().subnet_id());
      break;
    case alb::AddressSpec::kExternalIpv6AddressSpec:
      a.mutable_external_ipv6_address()->set_address(spec.external_ipv6_address_spec().address());
      break;
    case alb::AddressSpec::ADDRESS_SPEC_NOT_SET:
      break;
  }
  return a;
}

// The listener a specification makes: its endpoints with the addresses as
// given, its handler as it stands.
alb::Listener ListenerOf(const alb::ListenerSpec& spec) {
  alb::Listener l;
  l.set_name(spec.name());
  // Endpoints keep the order of their specifications, and addresses their order within each
  // endpoint.
  for (const auto& es : spec.endpoint_specs()) {
    alb::Endpoint* e = l.add_endpoints();
    for (const auto& as : es.address_specs()) *e->add_addresses() = AddressOf(as);
    e->mutable_ports()->CopyFrom(es.ports());
  }
  // A specification without a handler makes a listener without one; OnSniMatches later refuses
  // such a listener, as has_tls() is false.
  switch (spec.listener_case()) {
    case alb::ListenerSpec::kHttp:
      *l.mutable_http() = spec.http();
      break;
    case alb::ListenerSpec::kTls:
      *l.mutable_tls() = spec.tls();
      break;
    case alb::ListenerSpec::kStream:
      *l.mutable_stream() = spec.stream();
      break;
    case alb::ListenerSpec::LISTENER_NOT_SET:
      break;
  }
  return l;
}

// Runs `change` on the SNI matches of the TLS listener that the request, of
// generated type Q, names.
template <typename Q, typename Change>
grpc::Status OnSniMatches(const Message& request, Message* balancer, Change change) {
  // `listener` and `matches` point into the typed balancer that Edit made, so a successful change
  // is written back with the whole balancer.
  return Edit<alb::LoadBalancer, Q>(request, balancer, [&](const Q& r, alb::LoadBalancer& lb) {
    NamedList listeners(&lb, "listeners", "listener");
    // The cast holds because `lb` is the generated type, whose listeners are alb::Listener
    // objects. It would not hold on a stored message of another class.
    auto* listener = static_cast<alb::Listener*>(listeners.Find(r.listener_name()));
    if (listener == nullptr) return listeners.NotFound(r.listener_name());
    // Checked before mutable_tls(), which would otherwise create a TLS handler on a listener that
    // has none.
    if (!listener->has_tls()) {
      return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                          "listener " + r.listener_name() + " is not a TLS listener");
    }
    NamedList matches(listener->mutable_tls(), "sni_handlers", "SNI match");
    return change(r, matches);
  });
}

}  // namespace

grpc::Status AddBackend(const Message& request, Message* group) {
  // A list over no message, just to have something to assign to; BackendsOf replaces it. Passing
  // true lets the first backend decide the kind of an empty group.
  NamedList backends(nullptr, "", "backend");
  if (grpc::Status st = BackendsOf(group, KindOf(request), true, &backends); !st.ok()) return st;
  return backends.Add(BackendOf(request));
}

grpc::Status UpdateBackend(const Message& request, Message* group) {
  const std::string kind = KindOf(request);
  NamedList backends(nullptr, "", "backend");
  // An update must not give an empty group a kind, hence false.
  if (grpc::Status st = BackendsOf(group, kind, false, &backends); !st.ok()) return st;
  std::vector<std::string> paths;
  // The prefix is the request's own kind, so a request with an HTTP backend and the mask path
  // "grpc.port" is INVALID_ARGUMENT.
  if (grpc::Status st = PathsBelow(request, kind, &paths); !st.ok()) return st;
  return backends.Update(BackendOf(request), paths);
}

grpc::Status RemoveBackend(const Message& request, Message* group) {
  const std::string name = StringField(request, "backend_name");
  const auto* oneof = group->GetDescriptor()->FindOneofByName("backend");
  const auto* held = group->GetReflection()->GetOneofFieldDescriptor(*group, oneof);
  NamedList backends(nullptr, "", "backend");
  // The request names a backend but no kind, so the kind comes from the group. For a group holding
  // none, the list stays over no message and Remove still decides the answer.
  if (held != nullptr) backends = NamedList(group->GetReflection()->MutableMessage(group, held), "backends", "backend");
  return backends.Remove(name);
}

grpc::Status ListenersFromSpecs(const Message& request, Message* balancer) {
  if (!MaskNames(request, "listener_specs")) return grpc::Status::OK;
  // Looked up by name because create and update requests are different types with the same field.
  const auto* specs = request.GetDescriptor()->FindFieldByName("listener_specs");
  auto lb = ParsedAs<alb::LoadBalancer>(*balancer);
  // Listeners are rebuilt, not merged: those added by AddListener and SNI matches added later are
  // lost unless the specifications carry them.
  lb.clear_listeners();
  for (int i = 0; i < request.GetReflection()->FieldSize(request, specs); ++i) {
    const Message& spec = request.GetReflection()->GetRepeatedMessage(request, specs, i);
    *lb.add_listeners() = ListenerOf(ParsedAs<alb::ListenerSpec>(spec));
  }
  balancer->ParseFromString(lb.SerializeAsString());
  return grpc::Status::OK;
}

grpc::Status AddListener(const Message& request, Message* balancer) {
  return Edit<alb::LoadBalancer, alb::AddListenerRequest>(request, balancer, [](const auto& r, auto& lb) {
    // NamedList edits `lb`, the typed copy, and its status decides whether Edit stores that copy.
    return NamedList(&lb, "listeners", "listener").Add(ListenerOf(r.listener_spec()));
  });
}

grpc::Status UpdateListener(const Message& request, Message* balancer) {
  std::vector<std::string> paths;
  if (grpc::Status st = PathsBelow(request, "listener_spec", &paths); !st.ok()) return st;
  // The request says endpoint_specs where the stored listener says endpoints. Any path below it
  // widens to the whole list: "listener_spec.endpoint_specs.ports" is cut to
  // "endpoint_specs.ports" and becomes "endpoints", so all endpoints are replaced.
  for (std::string& p : paths) {
    if (p == "endpoint_specs" || p.starts_with("endpoint_specs.")) p = "endpoints";
  }
  return Edit<alb::LoadBalancer, alb::UpdateListenerRequest>(request, balancer, [&](const auto& r, auto& lb) {
    return NamedList(&lb, "listeners", "listener").Update(ListenerOf(r.listener_spec()), paths);
  });
}

grpc::Status RemoveListener(const Message& request, Message* balancer) {
  return Edit<alb::LoadBalancer, alb::RemoveListenerRequest>(request, balancer, [](const auto& r, auto& lb) {
    return NamedList(&lb, "listeners", "listener").Remove(r.name());
  });
}

grpc::Status AddSniMatch(const Message& request, Message* balancer) {
  return OnSniMatches<alb::AddSniMatchRequest>(request, balancer, [](const auto& r, NamedList& matches) {
    alb::SniMatch match;
    // The match's fields stand in the request itself, beside listener_name, so the match is
    // gathered field by field by name.
    CopySameNamedFields(r, &match);
    return matches.Add(match);
  });
}

grpc::Status UpdateSniMatch(const Message& request, Message* balancer) {
  return OnSniMatches<alb::UpdateSniMatchRequest>(request, balancer, [](const auto& r, NamedList& matches) {
    alb::SniMatch match;
    CopySameNamedFields(r, &match);
    // The match's fields are at the top level of the request, so the mask paths already fit and
    // need no prefix removed.
    return matches.Update(match, MaskPaths(r));
  });
}

grpc::Status RemoveSniMatch(const Message& request, Message* balancer) {
  return OnSniMatches<alb::RemoveSniMatchRequest>(request, balancer, [](const auto& r, NamedList& matches) {
    return matches.Remove(r.sni_match_name());
  });
}

grpc::Status UpdateRoute(const Message& request, Message* virtual_host) {
  alb::Route given;
  CopySameNamedFields(request, &given);
  // Copying by equal names misses the name, which the request calls route_name; without this line
  // the update would not know which route to change.
  given.set_name(StringField(request, "route_name"));
  return NamedList(virtual_host, "routes", "route").Update(given, MaskPaths(request));
}

grpc::Status RemoveRoute(const Message& request, Message* virtual_host) {
  return NamedList(virtual_host, "routes", "route").Remove(StringField(request, "route_name"));
}

grpc::Status TargetStates(const StoredLookup& stored, const Message& request, Message* reply) {
  const auto r = ParsedAs<alb::GetTargetStatesRequest>(request);
  const Message* lb = stored(std::string(kPackage) + "LoadBalancerService", r.load_balancer_id());
  const Message* bg = stored(std::string(kPackage) + "BackendGroupService", r.backend_group_id());
  const Message* tg = stored(std::string(kPackage) + "TargetGroupService", r.target_group_id());
  // Checked in this order, so a missing load balancer is reported ahead of a missing group. All
  // three must be present before the pointers are dereferenced below.
  for (const auto& [found, what, id] : {std::tuple{lb, "load balancer", r.load_balancer_id()},
                                        std::tuple{bg, "backend group", r.backend_group_id()},
                                        std::tuple{tg, "target group", r.target_group_id()}}) {
    if (found == nullptr) return {grpc::StatusCode::NOT_FOUND, std::string(what) + " " + id + " not found"};
  }
  // Every kind of backend names its target groups in the same field.
  const auto group = ParsedAs<alb::BackendGroup>(*bg);
  bool sends = false;
  // Generic because each kind has its own backend type. The kinds the group does not hold read as
  // empty messages, so their loops do not run.
  auto scan = [&](const auto& backends) {
    for (const auto& b : backends) {
      for (const auto& id : b.target_groups().target_group_ids()) sends = sends || id == r.target_group_id();
    }
  };
  scan(group.http().backends());
  scan(group.grpc().backends());
  scan(group.stream().backends());
  if (!sends) {
    return {grpc::StatusCode::INVALID_ARGUMENT,
            "backend group " + r.backend_group_id() + " does not send to target group " + r.target_group_id()};
  }
  const auto targets = ParsedAs<alb::TargetGroup>(*tg);
  const auto balancer = ParsedAs<alb::LoadBalancer>(*lb);
  alb::GetTargetStatesResponse out;
  // The reply is targets times zones: two targets and three locations give two states with three
  // HEALTHY zone statuses each. A policy without locations gives states without zone statuses.
  for (const auto& target : targets.targets()) {
    alb::TargetState* state = out.add_target_states();
    *state->mutable_target() = target;
    for (const auto& location : balancer.allocation_policy().locations()) {
      auto* zone = state->mutable_status()->add_zone_statuses();
      zone->set_zone_id(location.zone_id());
      zone->set_status(alb::TargetState::HEALTHY);
    }
  }
  reply->ParseFromString(out.SerializeAsString());
  return grpc::Status::OK;
}

}  // namespace tests::testcloud::alb_effects
