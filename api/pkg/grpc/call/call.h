// The vocabulary of a gRPC call as the client middlewares and the SDK's call
// layer share it: metadata, call options, client streams, the connection a
// call runs on, and the shapes of interceptors, which wrap the next step of
// the chain (outermost first) down to the transport.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace google::protobuf {
class Message;
}

namespace grpc {
class Channel;
}

namespace api::grpc::call {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;

// Call metadata: lower-case key to its values.
using Metadata = std::map<std::string, std::vector<std::string>>;

// The outgoing metadata of a context as a map.
Metadata OutgoingMetadata(const Context& ctx);

// A call option that the transport ignores; interceptors look for their own
// kinds with dynamic_cast.
class CallOption {
 public:
  virtual ~CallOption() = default;
};

struct CallOptions {
  // Each receives the response header (or trailer) when the call ends.
  std::vector<std::shared_ptr<Metadata>> header;
  std::vector<std::shared_ptr<Metadata>> trailer;
  std::vector<std::shared_ptr<const CallOption>> extras;
};

// An open client stream; one task uses it at a time.
class ClientStream {
 public:
  virtual ~ClientStream() = default;
  // The response header, waiting for it when not yet received.
  virtual Result<Metadata> Header() = 0;
  // The trailer; complete only after RecvMsg reported the end or a failure.
  virtual Metadata Trailer() = 0;
  virtual Error SendMsg(const google::protobuf::Message& message) = 0;
  // fendral::errors::EndOfInput() at the normal end of the stream.
  virtual Error RecvMsg(google::protobuf::Message* message) = 0;
  virtual Error CloseSend() = 0;
  virtual const Context& context() const = 0;
};

struct StreamDesc {
  bool client_streams = false;
  bool server_streams = false;
};

// A dialled connection: one channel and the interceptor chains that every
// call on it passes. The SDK's dialler makes them; middlewares only hand the
// connection on to the next step. Thread-safe.
class Conn {
 public:
  virtual ~Conn() = default;
  // A unary call through the interceptors; `reply` is filled on success.
  virtual Error Invoke(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                       google::protobuf::Message* reply, const CallOptions& opts) const = 0;
  // Opens a stream through the stream interceptors.
  virtual Result<std::shared_ptr<ClientStream>> NewStream(const Context& ctx, const StreamDesc& desc,
                                                          const std::string& method,
                                                          const CallOptions& opts) const = 0;
  // Closing twice is harmless; calls after Close fail with UNAVAILABLE.
  virtual Error Close() = 0;

  virtual const std::string& target() const = 0;
  virtual const std::shared_ptr<::grpc::Channel>& channel() const = 0;
  virtual bool closed() const = 0;
};

using UnaryInvoker = std::function<Error(const Context& ctx, const std::string& method,
                                         const google::protobuf::Message& request, google::protobuf::Message* reply,
                                         const Conn& conn, const CallOptions& opts)>;
using UnaryInterceptor = std::function<Error(const Context& ctx, const std::string& method,
                                             const google::protobuf::Message& request,
                                             google::protobuf::Message* reply, const Conn& conn,
                                             const UnaryInvoker& next, const CallOptions& opts)>;

using Streamer = std::function<Result<std::shared_ptr<ClientStream>>(
    const Context& ctx, const StreamDesc& desc, const Conn& conn, const std::string& method, const CallOptions& opts)>;
using StreamInterceptor = std::function<Result<std::shared_ptr<ClientStream>>(
    const Context& ctx, const StreamDesc& desc, const Conn& conn, const std::string& method, const Streamer& next,
    const CallOptions& opts)>;

}  // namespace api::grpc::call
