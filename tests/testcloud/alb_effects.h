// What the application load balancer's verbs do to their stored resources
// beyond what a plain effect row can say, for the effect table's kCustom
// rows: the backends of a group, the listeners of a load balancer (kept as
// listeners made from the listener specifications) with the SNI matches of
// TLS listeners, the routes of a virtual host; all named by their names and
// changed by the request's field mask. And the target states of a load
// balancer, made from the stored target group: every target healthy in every
// zone of the balancer's allocation policy.
#pragma once

#include <grpcpp/support/status.h>

#include "tests/testcloud/resource_store.h"

namespace tests::testcloud::alb_effects {

using google::protobuf::Message;

// Backend groups. A group takes backends of one kind: adding an HTTP backend
// to a group of gRPC backends is FAILED_PRECONDITION.
grpc::Status AddBackend(const Message& request, Message* group);
// The mask's paths lie below the request's backend kind ("http.port").
grpc::Status UpdateBackend(const Message& request, Message* group);
grpc::Status RemoveBackend(const Message& request, Message* group);

// Load balancers: Create makes the listeners of its specifications, Update
// when its mask names listener_specs (or is empty).
grpc::Status ListenersFromSpecs(const Message& request, Message* balancer);
grpc::Status AddListener(const Message& request, Message* balancer);
// The mask's paths lie below "listener_spec."; those below endpoint_specs
// change the listener's endpoints.
grpc::Status UpdateListener(const Message& request, Message* balancer);
grpc::Status RemoveListener(const Message& request, Message* balancer);
// SNI matches of the TLS listener named by listener_name;
// FAILED_PRECONDITION for a listener of another kind.
grpc::Status AddSniMatch(const Message& request, Message* balancer);
grpc::Status UpdateSniMatch(const Message& request, Message* balancer);
grpc::Status RemoveSniMatch(const Message& request, Message* balancer);

// Routes of a stored virtual host: the mask's paths name the route's fields
// (http..., grpc..., route_options...), all of them when it is empty.
grpc::Status UpdateRoute(const Message& request, Message* virtual_host);
grpc::Status RemoveRoute(const Message& request, Message* virtual_host);

// GetTargetStates: NOT_FOUND for a load balancer, backend group or target
// group the cloud does not keep, INVALID_ARGUMENT when no backend of the group
// sends to the target group.
grpc::Status TargetStates(const StoredLookup& stored, const Message& request, Message* reply);

}  // namespace tests::testcloud::alb_effects
