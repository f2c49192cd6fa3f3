// What the network load balancer's verbs do to a stored balancer beyond what
// a plain effect row can say, for the effect table's kCustom rows: listeners
// made from listener specifications (at Create, at Update when its mask
// names them, and one by one), and attached target groups by their id. And
// the target states of a balancer, made from the stored target group: every
// target healthy.
#pragma once

#include <grpcpp/support/status.h>

#include "tests/testcloud/resource_store.h"

namespace tests::testcloud::nlb_effects {

using google::protobuf::Message;

grpc::Status ListenersFromSpecs(const Message& request, Message* balancer);
// ALREADY_EXISTS for a listener name the balancer has.
grpc::Status AddListener(const Message& request, Message* balancer);
grpc::Status RemoveListener(const Message& request, Message* balancer);
// ALREADY_EXISTS for a target group attached already.
grpc::Status AttachTargetGroup(const Message& request, Message* balancer);
grpc::Status DetachTargetGroup(const Message& request, Message* balancer);

// GetTargetStates: NOT_FOUND for a balancer or target group the cloud does
// not keep, INVALID_ARGUMENT for a target group not attached to the balancer.
grpc::Status TargetStates(const StoredLookup& stored, const Message& request, Message* reply);

}  // namespace tests::testcloud::nlb_effects
