// Message coding of the call layer: protobuf messages to and from the byte
// buffers of the gRPC runtime.
//
//   LentBytes lent;  // outlives the call that sends the buffer
//   grpc::ByteBuffer buffer = EncodeMessage(request, &lent);
#pragma once

#include <cstddef>
#include <memory>

#include <grpc/slice.h>
#include <grpcpp/support/byte_buffer.h>

#include "fendral/errors/error.h"

namespace google::protobuf {
class Message;
}

namespace sdk::grpcclient {

// The size from which an unknown field of a message (a payload held as its
// wire form, pkg::protojson::ReadJsonStruct) is lent to the buffer that
// sends it rather than copied into it.
inline constexpr size_t kLentSize = 64 << 10;

// The bytes of a message that its buffers refer to (EncodeMessage): the
// message stays as it is until the runtime has let go of them, which the
// destructor waits for, so a LentBytes is made before the call that sends
// the buffer and outlives it. The runtime lets go of them once they are
// sent or the call is over; one that still holds them a minute after ends
// the process (std::terminate) rather than let the message go under it.
class LentBytes {
 public:
  LentBytes();
  ~LentBytes();
  LentBytes(const LentBytes&) = delete;
  LentBytes& operator=(const LentBytes&) = delete;

  // A slice of `size` bytes at `data`, released here when the runtime lets
  // go of it.
  grpc_slice Lend(const char* data, size_t size);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The message's wire form, as the message library writes it. With `lent`,
// the unknown fields of kLentSize bytes or more are lent to the buffer
// (LentBytes), so that the wire form of a large request is held once while
// it is sent; every other byte is written into the buffer. A message past
// what a message may hold is sent empty, as its serialization fails.
grpc::ByteBuffer EncodeMessage(const google::protobuf::Message& message, LentBytes* lent = nullptr);
// A buffer that does not parse gives an INTERNAL status error.
fendral::errors::Error DecodeMessage(const grpc::ByteBuffer& buffer, google::protobuf::Message* message);

}  // namespace sdk::grpcclient
