// How the test cloud answers the VPC services beyond its plain store: the
// effect functions that the effect table's kCustom rows name (a security
// group's rule specs become rules with fresh ids, an address gets an external
// address and DNS records from its specs, a gateway its kind), and the used
// addresses a test seeds per subnet.
//
//   SeedUsedAddresses(*cloud, {{"subnet-1", {used}}});
#pragma once

#include <grpcpp/support/status.h>

#include <map>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/vpc/v1/subnet_service.pb.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// Create of an address: with an external spec, the address (the spec's, else
// one of 203.0.113.0/24 by the address's number) in the spec's zone, type
// EXTERNAL and IPv4; one DNS record for each DNS record spec of the request.
grpc::Status AddressFromSpec(const google::protobuf::Message& request, google::protobuf::Message* resource);
// Create and Update of a security group (Update only where its mask is empty
// or names rule_specs): the group's rules become its rule specs, each with a
// fresh id.
grpc::Status RulesFromSpecs(const google::protobuf::Message& request, google::protobuf::Message* resource);
// UpdateRules: the rules of the deletion ids go (NOT_FOUND, and no change,
// for an id the group lacks), then the addition specs join as rules.
grpc::Status ChangeRules(const google::protobuf::Message& request, google::protobuf::Message* resource);
// UpdateRule: the rule's description and labels, as far as the mask names
// them (all of both under an empty mask); NOT_FOUND for a rule the group lacks.
grpc::Status ChangeRule(const google::protobuf::Message& request, google::protobuf::Message* resource);
// Create of a gateway: a shared egress spec makes a shared egress gateway.
grpc::Status GatewayFromSpec(const google::protobuf::Message& request, google::protobuf::Message* resource);

// Answers ListUsedAddresses with the addresses seeded for the request's
// subnet, a page at a time (page_size, and page_token as an offset); a subnet
// with nothing seeded has none. Replaces the seeds of an earlier call.
void SeedUsedAddresses(TestCloud& cloud,
                       std::map<std::string, std::vector<zarvok::cloud::vpc::v1::UsedAddress>> by_subnet);

}  // namespace tests::testcloud
