// Effect functions of the serverless and secret services, for the kCustom
// rows of the effect table: the custom domains kept in a stored API gateway,
// and the first version of a secret made from its create request's payload.
#pragma once

#include <grpcpp/support/status.h>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// AddDomain: the gateway gets the request's domain and certificate under a
// new domain id, enabled; INVALID_ARGUMENT without a domain name,
// ALREADY_EXISTS for a domain already attached.
grpc::Status AddGatewayDomain(const google::protobuf::Message& request, google::protobuf::Message* gateway);
// RemoveDomain: the attached domain of the request's domain_id goes;
// NOT_FOUND for one the gateway lacks.
grpc::Status RemoveGatewayDomain(const google::protobuf::Message& request, google::protobuf::Message* gateway);
// Create of a secret: with payload entries, the secret's current version
// lists their keys; without, it has none.
grpc::Status SecretVersionFromPayload(const google::protobuf::Message& request, google::protobuf::Message* secret);

}  // namespace tests::testcloud
