// The vocabulary of a call through the SDK's reflective call layer: metadata,
// call options, client streams, and the shapes of interceptors, which wrap the
// next step of the chain (outermost first) down to the transport.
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

namespace sdk::grpcclient {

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

class Conn;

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

// Gives the connection of one service, dialling it on first use.
using ConnGetter = std::function<Result<std::shared_ptr<Conn>>(const Context& ctx)>;

}  // namespace sdk::grpcclient
