// Calls of a method known only by its full name, with messages of the
// descriptor pool: what lets a resolver kind or a resource command be one
// table row instead of generated code. The service id comes from the
// method's proto package.
//
//   ORU_ASSIGN_OR_RETURN(auto call, DynamicCall::For("zarvok.cloud.vpc.v1.NetworkService.Get"));
//   auto request = call.NewRequest();
//   pkg::protofield::SetString(*request, "network_id", id);
//   auto reply = call.Invoke(ctx, sdk, *request, opts);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "sdk/pkg/grpcclient/call.h"
#include "sdk/pkg/grpcclient/method.h"

namespace google::protobuf {
class Message;
}

namespace sdk {
class SDK;
}

namespace sdk::reflectcall {

class DynamicCall {
 public:
  // An unknown method gives the UNIMPLEMENTED error of ResolveMethod; one
  // whose package has no service id is a programming error and aborts.
  static fendral::errors::Result<DynamicCall> For(std::string_view method_full_name);

  std::unique_ptr<google::protobuf::Message> NewRequest() const;
  // The connection error of the service id, or the call's error, unchanged.
  fendral::errors::Result<std::unique_ptr<google::protobuf::Message>> Invoke(
      const pkg::context::Context& ctx, SDK& sdk, const google::protobuf::Message& request,
      const grpcclient::CallOptions& opts) const;

  // Invoke with the reply built on an arena of its own, which lives as long
  // as the reply or anything that shares it: the many parts of a large reply
  // (a page of a list) are allocated together and freed at once.
  fendral::errors::Result<std::shared_ptr<const google::protobuf::Message>> InvokeShared(
      const pkg::context::Context& ctx, SDK& sdk, const google::protobuf::Message& request,
      const grpcclient::CallOptions& opts) const;

  // For a server-streaming method: opens the stream with the one request
  // sent; the reader receives the replies through ClientStream::RecvMsg.
  fendral::errors::Result<std::shared_ptr<grpcclient::ClientStream>> OpenServerStream(
      const pkg::context::Context& ctx, SDK& sdk, const google::protobuf::Message& request,
      const grpcclient::CallOptions& opts) const;
  // A new, empty message of the method's reply type.
  std::unique_ptr<google::protobuf::Message> NewReply() const;

  const grpcclient::Method& method() const { return method_; }
  const std::string& service_id() const { return service_id_; }

 private:
  grpcclient::Method method_;
  std::string service_id_;
};

// Fields by name (strings are set through pkg/protofield); a field that is
// missing or of another type is a programming error and aborts (the table
// self-check proves every row's).
void SetIntField(google::protobuf::Message& m, std::string_view field, int64_t value);
std::string GetStringField(const google::protobuf::Message& m, std::string_view field);
// A string field as it is, a 64-bit integer field in decimal.
std::string FieldText(const google::protobuf::Message& m, std::string_view field);
// A singular message field (its default instance when unset).
const google::protobuf::Message& GetMessageField(const google::protobuf::Message& m, std::string_view field);
// The elements of a repeated message field, in order.
std::vector<const google::protobuf::Message*> RepeatedMessages(const google::protobuf::Message& m,
                                                               std::string_view field);

}  // namespace sdk::reflectcall
