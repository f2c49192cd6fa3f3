/*
 * Resolves an RPC path to a method descriptor and a message factory, from the registry or else
 * from descriptors assembled here by hand. FindCoreMethod asks the registry first and calls
 * GetBuiltin on a miss; the first GetBuiltin call builds one shared Builtin holding both schemas.
 * The two public accessors reach that same instance, so the pool and factory they give belong
 * together. A schema that fails to build ends the process.
 */
#include "sdk/core_schemas.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include "pkg/protoregistry/registry.h"

namespace sdk {

namespace gp = google::protobuf;

namespace {

// `type_name` is needed for message fields only; its leading dot marks it as fully qualified, so
// no scope search takes place. `oneof` is an index into the message's oneof declarations, and -1
// means none.
void AddField(gp::DescriptorProto* m, const char* name, int number, gp::FieldDescriptorProto::Type type,
              const char* type_name = nullptr, bool repeated = false, int oneof = -1) {
  auto* f = m->add_field();
  f->set_name(name);
  f->set_number(number);
  f->set_type(type);
  f->set_label(repeated ? gp::FieldDescriptorProto::LABEL_REPEATED : gp::FieldDescriptorProto::LABEL_OPTIONAL);
  if (type_name) f->set_type_name(type_name);
  // 0 is a valid index, the first oneof, hence the test against the sign.
  if (oneof >= 0) f->set_oneof_index(oneof);
}

void AddMethod(gp::ServiceDescriptorProto* s, const char* name, const char* in, const char* out) {
  auto* m = s->add_method();
  m->set_name(name);
  m->set_input_type(in);
  m->set_output_type(out);
}

struct Builtin {
  // The generated pool is the underlay: imports such as Timestamp resolve there. Declared before
  // `factory`, which takes its address.
  gp::DescriptorPool pool{gp::DescriptorPool::generated_pool()};
  gp::DynamicMessageFactory factory{&pool};

  Builtin() {
    // Types from the generated pool get their compiled classes, so the Timestamp inside a dynamic
    // response is a real google::protobuf::Timestamp.
    factory.SetDelegateToGeneratedFactory(true);
    using T = gp::FieldDescriptorProto;
    gp::FileDescriptorProto endpoint;
    endpoint.set_name("oru/builtin/api_endpoint_service.proto");
    endpoint.set_package("zarvok.cloud.endpoint");
    endpoint.set_syntax("proto3");
    auto* ep = endpoint.add_message_type();
    ep->set_name("ApiEndpoint");
    AddField(ep, "id", 1, T::TYPE_STRING);
    AddField(ep, "address", 2, T::TYPE_STRING);
    auto* req = endpoint.add_message_type();
    req->set_name("ListApiEndpointsRequest");
    AddField(req, "page_size", 1, T::TYPE_INT64);
    AddField(req, "page_token", 2, T::TYPE_STRING);
    auto* resp = endpoint.add_message_type();
    resp->set_name("ListApiEndpointsResponse");
    AddField(resp, "endpoints", 1, T::TYPE_MESSAGE, ".zarvok.cloud.endpoint.ApiEndpoint", true);
    AddField(resp, "next_page_token", 2, T::TYPE_STRING);
    AddMethod(endpoint.add_service(), "List", ".zarvok.cloud.endpoint.ListApiEndpointsRequest",
              ".zarvok.cloud.endpoint.ListApiEndpointsResponse");
    // Names the service added just above, which must happen before Build reads the file.
    endpoint.mutable_service(0)->set_name("ApiEndpointService");
    Build(endpoint);

    gp::FileDescriptorProto iam;
    iam.set_name("oru/builtin/iam_token_service.proto");
    iam.set_package("zarvok.cloud.iam.v1");
    iam.set_syntax("proto3");
    // Without this import the Timestamp type of `expires_at` would not resolve and Build would
    // abort.
    iam.add_dependency("google/protobuf/timestamp.proto");
    auto* create = iam.add_message_type();
    create->set_name("CreateIamTokenRequest");
    // Becomes oneof 0, the last argument of the two fields below: setting one of them clears the
    // other.
    create->add_oneof_decl()->set_name("identity");
    AddField(create, "zarvok_passport_oauth_token", 1, T::TYPE_STRING, nullptr, false, 0);
    AddField(create, "jwt", 2, T::TYPE_STRING, nullptr, false, 0);
    auto* token = iam.add_message_type();
    token->set_name("CreateIamTokenResponse");
    AddField(token, "iam_token", 1, T::TYPE_STRING);
    AddField(token, "expires_at", 2, T::TYPE_MESSAGE, ".google.protobuf.Timestamp");
    auto* for_sa = iam.add_message_type();
    for_sa->set_name("CreateIamTokenForServiceAccountRequest");
    AddField(for_sa, "service_account_id", 1, T::TYPE_STRING);
    auto* svc = iam.add_service();
    svc->set_name("IamTokenService");
    AddMethod(svc, "Create", ".zarvok.cloud.iam.v1.CreateIamTokenRequest", ".zarvok.cloud.iam.v1.CreateIamTokenResponse");
    AddMethod(svc, "CreateForServiceAccount", ".zarvok.cloud.iam.v1.CreateIamTokenForServiceAccountRequest",
              ".zarvok.cloud.iam.v1.CreateIamTokenResponse");
    Build(iam);
  }

  void Build(const gp::FileDescriptorProto& file) {
    gp::Timestamp::descriptor();  // the dependency must be in the generated pool
    if (pool.BuildFile(file) == nullptr) {
      std::fprintf(stderr, "sdk: cannot build the built-in schema %s\n", file.name().c_str());
      std::abort();
    }
  }
};

// Built once, on first use, even with concurrent callers. It is never deleted, so descriptors
// handed out stay valid through program exit.
Builtin& GetBuiltin() {
  static Builtin* builtin = new Builtin();
  return *builtin;
}

}  // namespace

const gp::DescriptorPool& BuiltinCorePool() { return GetBuiltin().pool; }
gp::MessageFactory* BuiltinCoreFactory() { return &GetBuiltin().factory; }

CoreMethod FindCoreMethod(std::string_view path) {
  if (const auto* m = pkg::protoregistry::FindMethodByName(path)) {
    return {m, gp::MessageFactory::generated_factory()};
  }
  // Turns the path into a descriptor's full name: "/zarvok.cloud.iam.v1.IamTokenService/Create"
  // loses its first slash, and the other becomes a dot, giving
  // "zarvok.cloud.iam.v1.IamTokenService.Create".
  std::string name(path.substr(1));
  name[name.find('/')] = '.';
  const auto* m = GetBuiltin().pool.FindMethodByName(name);
  if (m == nullptr) {
    std::fprintf(stderr, "sdk: %s is not a core method\n", std::string(path).c_str());
    std::abort();
  }
  // The factory has to match the descriptor's origin: the generated factory makes no messages for
  // types described only in this pool.
  return {m, &GetBuiltin().factory};
}

}  // namespace sdk
