/*
 * Calls RPC methods through protobuf descriptors instead of generated stubs. For resolves a method
 * name into a path, a descriptor and a service id; the message factories then build requests and
 * replies from that descriptor, and the invoking methods look up the connection by service id
 * through the SDK. The free functions below read and write message fields by name. Failures of a
 * call come back as error results, while a wrong field, message type or service mapping aborts the
 * process.
 */
#include "sdk/reflectcall/dynamic_call.h"

#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "pkg/fatal/fatal.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/gen/service_ids.h"
#include "sdk/pkg/grpcclient/conn.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/sdk.h"

namespace sdk::reflectcall {
namespace gp = google::protobuf;

namespace {

// The field helpers below start here, because reflection must not be given a null descriptor. The
// abort text names both the message type and the field.
const gp::FieldDescriptor* FieldOrDie(const gp::Message& m, std::string_view field) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(std::string(field));
  if (f == nullptr)
    pkg::fatal::Abort("dynamic call: " + m.GetDescriptor()->full_name() + " has no field " + std::string(field));
  return f;
}

// Looks the type up by full name in the registry; the prototype is used only to create new
// messages, and the caller does not own it.
const gp::Message& PrototypeOf(const gp::Descriptor* type) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(type->full_name());
  if (prototype == nullptr) pkg::fatal::Abort("dynamic call: no message type " + type->full_name());
  return *prototype;
}

std::unique_ptr<gp::Message> NewOf(const gp::Descriptor* type) {
  return std::unique_ptr<gp::Message>(PrototypeOf(type).New());
}

}  // namespace

fendral::errors::Result<DynamicCall> DynamicCall::For(std::string_view method_full_name) {
  DynamicCall call;
  // An unknown method returns here, before the descriptor is used, so the abort below concerns
  // only methods that do exist.
  ORU_ASSIGN_OR_RETURN(call.method_, grpcclient::ResolveMethod(method_full_name));
  const gp::ServiceDescriptor* service = call.method_.descriptor->service();
  call.service_id_ = std::string(sdk::gen::ServiceIdFor(service->file()->package(), service->name()));
  if (call.service_id_.empty()) pkg::fatal::Abort("dynamic call: no service id for " + service->full_name());
  return call;
}

std::unique_ptr<gp::Message> DynamicCall::NewRequest() const { return NewOf(method_.descriptor->input_type()); }

fendral::errors::Result<std::unique_ptr<gp::Message>> DynamicCall::Invoke(const pkg::context::Context& ctx, SDK& sdk,
                                                                         const gp::Message& request,
                                                                         const grpcclient::CallOptions& opts) const {
  // The reply must have the method's output type, as the invoker fills it in place. On an error
  // the unique_ptr frees it and the caller gets the error alone.
  auto reply = NewOf(method_.descriptor->output_type());
  ORU_RETURN_IF_ERROR(grpcclient::InvokeUnary(sdk.GetConn(service_id_), ctx, method_.path, request, reply.get(), opts));
  return reply;
}

fendral::errors::Result<std::shared_ptr<const gp::Message>> DynamicCall::InvokeShared(
    const pkg::context::Context& ctx, SDK& sdk, const gp::Message& request, const grpcclient::CallOptions& opts) const {
  // The returned pointer shares ownership of the arena but points at the reply, so the message is
  // never deleted on its own. If the call fails, the local arena goes away together with whatever
  // was parsed.
  auto arena = std::make_shared<gp::Arena>();
  gp::Message* reply = PrototypeOf(method_.descriptor->output_type()).New(arena.get());
  ORU_RETURN_IF_ERROR(grpcclient::InvokeUnary(sdk.GetConn(service_id_), ctx, method_.path, request, reply, opts));
  // The reply is owned by its arena, which the pointer keeps.
  return std::shared_ptr<const gp::Message>(std::move(arena), reply);
}

fendral::errors::Result<std::shared_ptr<grpcclient::ClientStream>> DynamicCall::OpenServerStream(
    const pkg::context::Context& ctx, SDK& sdk, const gp::Message& request, const grpcclient::CallOptions& opts) const {
  return grpcclient::OpenServerCall(sdk.GetConn(service_id_), ctx, method_.path, request, opts);
}

std::unique_ptr<gp::Message> DynamicCall::NewReply() const { return NewOf(method_.descriptor->output_type()); }

void SetIntField(gp::Message& m, std::string_view field, int64_t value) {
  const gp::FieldDescriptor* f = FieldOrDie(m, field);
  if (f->is_repeated()) pkg::fatal::Abort("dynamic call: " + f->full_name() + " is repeated");
  // Signed 64-bit and 32-bit fields are accepted; unsigned, enum and other kinds reach the default
  // and abort.
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT64:
      m.GetReflection()->SetInt64(&m, f, value);
      return;
    case gp::FieldDescriptor::CPPTYPE_INT32:
      m.GetReflection()->SetInt32(&m, f, static_cast<int32_t>(value));
      return;
    default:
      pkg::fatal::Abort("dynamic call: " + f->full_name() + " is not an integer field");
  }
}

std::string GetStringField(const gp::Message& m, std::string_view field) {
  const gp::FieldDescriptor* f = FieldOrDie(m, field);
  // Protobuf gives bytes fields the same C++ type as string fields, so those pass this check as
  // well.
  if (f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) {
    pkg::fatal::Abort("dynamic call: " + f->full_name() + " is not a string field");
  }
  return m.GetReflection()->GetString(m, f);
}

std::string FieldText(const gp::Message& m, std::string_view field) {
  const gp::FieldDescriptor* f = FieldOrDie(m, field);
  if (f->is_repeated()) pkg::fatal::Abort("dynamic call: " + f->full_name() + " is repeated");
  // Narrower than SetIntField: a 32-bit integer field can be set there but aborts here. An int64
  // of 42 becomes "42".
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_STRING:
      return m.GetReflection()->GetString(m, f);
    case gp::FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(m.GetReflection()->GetInt64(m, f));
    default:
      pkg::fatal::Abort("dynamic call: " + f->full_name() + " is neither a string nor a 64-bit integer field");
  }
}

const gp::Message& GetMessageField(const gp::Message& m, std::string_view field) {
  const gp::FieldDescriptor* f = FieldOrDie(m, field);
  if (f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
    pkg::fatal::Abort("dynamic call: " + f->full_name() + " is not a message field");
  }
  // The reference points into m, or to the default instance when the field is unset, so it must
  // not be used after m is destroyed or the field is changed.
  return m.GetReflection()->GetMessage(m, f);
}

std::vector<const gp::Message*> RepeatedMessages(const gp::Message& m, std::string_view field) {
  const gp::FieldDescriptor* f = FieldOrDie(m, field);
  if (!f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
    pkg::fatal::Abort("dynamic call: " + f->full_name() + " is not a repeated message field");
  }
  // The pointers are borrowed from m and stay valid only while m lives and the field is not
  // modified. An empty field gives an empty vector.
  std::vector<const gp::Message*> out;
  const int n = m.GetReflection()->FieldSize(m, f);
  for (int i = 0; i < n; ++i) out.push_back(&m.GetReflection()->GetRepeatedMessage(m, f, i));
  return out;
}

}  // namespace sdk::reflectcall
