// The transport step of the call layer: a call over grpc::GenericStub with
// serialised messages and a fresh grpc::ClientContext per call.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "sdk/pkg/grpcclient/call.h"

namespace grpc {
class ClientContext;
}

namespace sdk::grpcclient {

// The position of the first byte that a text header value may not hold
// (anything but printable ASCII), or none.
std::optional<size_t> IllegalHeaderByte(std::string_view value);

// An error naming the first outgoing header whose text value holds such a
// byte; the runtime would refuse the call for it.
Error CheckOutgoingMetadata(const Context& ctx);

// Puts the context's outgoing metadata and deadline on a client context; the
// only place where a grpc::ClientContext is prepared.
void SetUpClientContext(grpc::ClientContext& client, const Context& ctx);

// The call runs under its context alone: a connection that goes silent is
// ended by the keepalive (kKeepaliveTime), a live server is waited for.
Error UnaryTransport(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                     google::protobuf::Message* reply, const Conn& conn, const CallOptions& opts);

Result<std::shared_ptr<ClientStream>> StreamTransport(const Context& ctx, const StreamDesc& desc, const Conn& conn,
                                                      const std::string& method, const CallOptions& opts);

}  // namespace sdk::grpcclient
