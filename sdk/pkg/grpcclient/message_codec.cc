#include "sdk/pkg/grpcclient/message_codec.h"

#include <google/protobuf/message.h>

#include "pkg/grpcstatus/status.h"

namespace sdk::grpcclient {

grpc::ByteBuffer EncodeMessage(const google::protobuf::Message& message) {
  std::string bytes = message.SerializeAsString();
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

fendral::errors::Error DecodeMessage(const grpc::ByteBuffer& buffer, google::protobuf::Message* message) {
  std::vector<grpc::Slice> slices;
  if (!buffer.Dump(&slices).ok()) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal,
                                  "cannot read the reply message from the connection");
  }
  std::string bytes;
  for (const auto& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
  if (!message->ParseFromString(bytes)) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal,
                                  "the reply is not a valid " + message->GetTypeName() + " message");
  }
  return nullptr;
}

}  // namespace sdk::grpcclient
