// Message coding of the call layer: protobuf messages to and from the byte
// buffers of the gRPC runtime.
#pragma once

#include <grpcpp/support/byte_buffer.h>

#include "fendral/errors/error.h"

namespace google::protobuf {
class Message;
}

namespace sdk::grpcclient {

grpc::ByteBuffer EncodeMessage(const google::protobuf::Message& message);
// A buffer that does not parse gives an INTERNAL status error.
fendral::errors::Error DecodeMessage(const grpc::ByteBuffer& buffer, google::protobuf::Message* message);

}  // namespace sdk::grpcclient
