// What the instance service's verbs do to a stored instance beyond what a
// plain effect row can say: metadata upserts and deletes, and attaching and
// detaching disks, filesystems, network interfaces and one-to-one NAT.
#pragma once

#include <grpcpp/support/status.h>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud::instance_effects {

using google::protobuf::Message;

grpc::Status UpdateMetadata(const Message& request, Message* instance);
grpc::Status AttachDisk(const Message& request, Message* instance);
grpc::Status DetachDisk(const Message& request, Message* instance);
grpc::Status AttachFilesystem(const Message& request, Message* instance);
grpc::Status DetachFilesystem(const Message& request, Message* instance);
grpc::Status AttachNetworkInterface(const Message& request, Message* instance);
grpc::Status DetachNetworkInterface(const Message& request, Message* instance);
grpc::Status AddOneToOneNat(const Message& request, Message* instance);
grpc::Status RemoveOneToOneNat(const Message& request, Message* instance);

}  // namespace tests::testcloud::instance_effects
