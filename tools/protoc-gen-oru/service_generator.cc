/*
 * Prints the C++ text of one service's client: forward declarations, the client class with its
 * iterator classes, their definitions and, for a service in a client group, the group's accessor.
 * The constructor picks the methods to generate and fills the variables the templates share;
 * MethodVars and IteratorVars add those of one method. IteratorVars also decides which methods get
 * an iterator, returning an empty map for the rest, and the printing passes all ask it, so that
 * their output agrees. The paging logic lives in the text of the generated Next and Take.
 */
#include "tools/protoc-gen-oru/service_generator.h"

#include <algorithm>
#include <iterator>

#include <google/protobuf/compiler/cpp/names.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include "sdk/gen/service_ids.h"

namespace oru::gen {

namespace gp = google::protobuf;
using gp::compiler::cpp::FieldName;
using gp::compiler::cpp::QualifiedClassName;

// "zarvok.cloud.vpc.v1" becomes "zarvok::cloud::vpc::v1", without a leading "::", which the
// templates write themselves.
std::string CppNamespace(const std::string& package) {
  std::string out;
  for (char c : package) out += c == '.' ? std::string("::") : std::string(1, c);
  return out;
}

namespace {

bool HasField(const gp::Descriptor* d, const char* name) { return d->FindFieldByName(name) != nullptr; }

// The tools method option and its skip_generate field, by number: the plugin
// links no schema of its own, so the option arrives as unknown fields of the
// method's options.
constexpr int kToolsMethodOption = 67321;
// A field number inside the option's own message, not among the method options.
constexpr int kSkipGenerate = 2;

}  // namespace

bool SkipGenerate(const gp::MethodDescriptor* method) {
  // The scan has two levels: the unknown fields of the options, then the option's payload, parsed
  // as another set of unknown fields. Entries with another number or wire type are passed over,
  // and so is a payload that does not parse; if nothing is found, the method is generated.
  const gp::UnknownFieldSet& unknown = method->options().GetReflection()->GetUnknownFields(method->options());
  for (int i = 0; i < unknown.field_count(); ++i) {
    const gp::UnknownField& option = unknown.field(i);
    if (option.number() != kToolsMethodOption || option.type() != gp::UnknownField::TYPE_LENGTH_DELIMITED) continue;
    gp::UnknownFieldSet fields;
    if (!fields.ParseFromString(option.length_delimited())) continue;
    for (int j = 0; j < fields.field_count(); ++j) {
      const gp::UnknownField& f = fields.field(j);
      if (f.number() == kSkipGenerate && f.type() == gp::UnknownField::TYPE_VARINT) return f.varint() != 0;
    }
  }
  return false;
}

ServiceGenerator::ServiceGenerator(const gp::ServiceDescriptor* service, const GroupPlace& group) : service_(service) {
  for (int i = 0; i < service->method_count(); ++i) {
    // The later passes loop over methods_, so a method skipped here gets neither a client method
    // nor an iterator.
    if (!SkipGenerate(service->method(i))) methods_.push_back(service->method(i));
  }
  const std::string& name = service->name();
  // Cuts the 7 letters of "Service": ThingService gives the resource Thing, which names the
  // iterators, while the client keeps the full name, ThingServiceClient.
  std::string resource = name.ends_with("Service") ? name.substr(0, name.size() - 7) : name;
  vars_ = {
      {"ns", CppNamespace(service->file()->package())},
      {"Service", name},
      {"Client", name + "Client"},
      {"Resource", resource},
      {"full_name", service->full_name()},
      {"service_id", std::string(sdk::gen::ServiceIdFor(service->file()->package(), name))},
  };
  // Outside a group these variables stay unset and group_header_ stays empty, which
  // GenerateGroupAccessor takes as the sign to print nothing.
  if (group.row != nullptr) {
    vars_["Group"] = std::string(group.row->name);
    vars_["group_ns"] = GroupNamespace(group.row->dir);
    vars_["Accessor"] = group.accessor;
    group_header_ = GroupHeader(group.row->dir);
  }
}

// Defines a member of the group's class, so the get_conn_ in the printed body is the group's; the
// client is built with that getter and looks up connections through it.
void ServiceGenerator::GenerateGroupAccessor(gp::io::Printer* p) const {
  if (group_header_.empty()) return;
  p->Print(vars_,
           "\n::$ns$::$Client$ $group_ns$::$Group$::$Accessor$() const {\n"
           "  return ::$ns$::$Client$(get_conn_);\n"
           "}\n");
}

ServiceGenerator::Vars ServiceGenerator::MethodVars(const gp::MethodDescriptor* method) const {
  Vars v = vars_;
  v["Method"] = method->name();
  // The path gRPC calls the method by, such as /test.thing.ThingService/Get; full_method has a dot
  // before the method name instead.
  v["path"] = "/" + service_->full_name() + "/" + method->name();
  v["full_method"] = service_->full_name() + "." + method->name();
  v["Request"] = QualifiedClassName(method->input_type());
  v["Reply"] = QualifiedClassName(method->output_type());
  return v;
}

ServiceGenerator::Vars ServiceGenerator::IteratorVars(const gp::MethodDescriptor* method) const {
  // Streaming methods are left out, as the iterator makes one call per page and reads one reply
  // from it.
  if (!method->name().starts_with("List") || method->client_streaming() || method->server_streaming()) return {};
  if (std::ranges::find(sdk::gen::kListsWithoutIterator, method->full_name()) !=
      std::end(sdk::gen::kListsWithoutIterator)) {
    return {};
  }
  const gp::Descriptor* reply = method->output_type();
  const gp::FieldDescriptor* items = nullptr;
  // The first repeated field of messages or strings, in declaration order, is taken for the items.
  // Repeated numbers and maps are passed over, and a reply with no such field gets no iterator.
  for (int i = 0; i < reply->field_count() && items == nullptr; ++i) {
    const auto* f = reply->field(i);
    if (f->is_repeated() && !f->is_map() &&
        (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE || f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING)) {
      items = f;
    }
  }
  if (items == nullptr) return {};
  Vars v = MethodVars(method);
  // Drops the 4 letters of "List": in ThingService, List gives ThingIterator and ListOperations
  // gives ThingOperationsIterator.
  v["Iterator"] = vars_.at("Resource") + method->name().substr(4) + "Iterator";
  v["items"] = FieldName(items);
  v["Item"] = items->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE ? QualifiedClassName(items->message_type())
                                                                          : "std::string";
  // Paging needs all three fields, since the generated code calls their accessors. If one is
  // absent, the iterator makes a single call. The result is kept as "1" or "" because the
  // variables are strings.
  bool paged = HasField(method->input_type(), "page_size") && HasField(method->input_type(), "page_token") &&
               HasField(reply, "next_page_token");
  v["paged"] = paged ? "1" : "";
  return v;
}

void ServiceGenerator::GenerateForwardDeclarations(gp::io::Printer* p) const {
  p->Print(vars_, "\nclass $Client$;\n");
  // The client's methods return iterators whose classes are defined after it, so the names have to
  // be declared ahead.
  for (const auto* m : methods_) {
    Vars v = IteratorVars(m);
    if (!v.empty()) p->Print(v, "class $Iterator$;\n");
  }
}

void ServiceGenerator::GenerateDeclarations(gp::io::Printer* p) const {
  p->Print(vars_,
           "\n"
           "// The client of $full_name$; every call looks its connection up first.\n"
           "class $Client$ {\n"
           " public:\n"
           "  static constexpr std::string_view kServiceId = \"$service_id$\";\n"
           "\n"
           "  explicit $Client$(::sdk::grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}\n"
           "\n");
  p->Indent();
  for (const auto* m : methods_) {
    Vars v = MethodVars(m);
    // Tested first, so methods that stream from the client alone and those that stream both ways
    // take this branch. There is no request parameter, since requests are written to the stream.
    if (m->client_streaming()) {
      p->Print(v,
               "::fendral::errors::Result<std::unique_ptr<::sdk::grpcclient::BidiStream<$Request$, $Reply$>>> "
               "$Method$(\n    const ::pkg::context::Context& ctx, const ::sdk::grpcclient::CallOptions& opts = {}) "
               "const;\n");
    } else if (m->server_streaming()) {
      p->Print(v,
               "::fendral::errors::Result<std::unique_ptr<::sdk::grpcclient::ServerStream<$Reply$>>> $Method$(\n"
               "    const ::pkg::context::Context& ctx, const $Request$& request,\n"
               "    const ::sdk::grpcclient::CallOptions& opts = {}) const;\n");
    } else {
      p->Print(v,
               "::fendral::errors::Result<$Reply$> $Method$(const ::pkg::context::Context& ctx, const $Request$& "
               "request,\n    const ::sdk::grpcclient::CallOptions& opts = {}) const;\n");
    }
  }
  for (const auto* m : methods_) {
    Vars v = IteratorVars(m);
    if (v.empty()) continue;
    if (v.at("paged").empty()) {
      p->Print(v, "// Lists with `request` itself, which must outlive the iterator.\n");
    } else {
      p->Print(v,
               "// Pages on `request` itself, which must outlive the iterator: it is left with the last page\n"
               "// size and token, so a later iterator over it goes on where this one stopped.\n");
    }
    // Overload resolution picks the form: a request the caller can change is paged in place, while
    // a const one or a temporary binds to the second overload and is copied.
    p->Print(v,
             "::$ns$::$Iterator$ $Iterator$(const ::pkg::context::Context& ctx, $Request$& request,\n"
             "    ::sdk::grpcclient::CallOptions opts = {}) const;\n"
             "// Pages on a copy of `request`.\n"
             "::$ns$::$Iterator$ $Iterator$(const ::pkg::context::Context& ctx, const $Request$& request,\n"
             "    ::sdk::grpcclient::CallOptions opts = {}) const;\n");
  }
  p->Outdent();
  p->Print(vars_,
           "\n"
           " private:\n"
           "  ::sdk::grpcclient::ConnGetter get_conn_;\n"
           "};\n");
  // The iterator classes follow the client because they hold one by value, which takes a complete
  // type.
  for (const auto* m : methods_) {
    Vars v = IteratorVars(m);
    if (!v.empty()) GenerateIteratorDeclaration(p, v);
  }
}

// request_ is what the code reads in both forms. own_request_ is null when the caller owns the
// request; otherwise it holds the request on the heap, so request_ stays valid when the iterator
// is moved. A requested_size_ of 0 means that no Take is running.
void ServiceGenerator::GenerateIteratorDeclaration(gp::io::Printer* p, const Vars& v) const {
  p->Print(v,
           "\n"
           "// Pages through $Client$::$Method$; it and its request belong to one task.\n"
           "class $Iterator$ {\n"
           " public:\n"
           "  // Pages on `*request`, which the caller keeps alive while the iterator lives.\n"
           "  $Iterator$(::pkg::context::Context ctx, $Client$ client, $Request$* request,\n"
           "      ::sdk::grpcclient::CallOptions opts);\n"
           "  // Pages on a request of its own.\n"
           "  $Iterator$(::pkg::context::Context ctx, $Client$ client, std::unique_ptr<$Request$> request,\n"
           "      ::sdk::grpcclient::CallOptions opts);\n"
           "  bool Next();\n"
           "  // The current item, shared with the caller: it stays valid after the iterator has moved\n"
           "  // past it or is gone. Aborts without a current item.\n"
           "  std::shared_ptr<const $Item$> Value() const;\n"
           "  const ::fendral::errors::Error& Error() const { return err_; }\n"
           "  ::fendral::errors::Result<std::vector<$Item$>> Take(int64_t n);\n"
           "  ::fendral::errors::Result<std::vector<$Item$>> TakeAll() { return Take(0); }\n"
           "  // The request as paging left it.\n"
           "  const $Request$& request() const { return *request_; }\n"
           "\n"
           " private:\n"
           "  ::pkg::context::Context ctx_;\n"
           "  ::sdk::grpcclient::CallOptions opts_;\n"
           "  ::fendral::errors::Error err_;\n"
           "  bool started_ = false;\n"
           "  int64_t requested_size_ = 0;\n"
           "  int64_t page_size_ = 1000;\n"
           "  $Client$ client_;\n"
           "  std::unique_ptr<$Request$> own_request_;\n"
           "  $Request$* request_;\n"
           "  // The current page's items from `current_` on; those before it are released.\n"
           "  std::vector<std::shared_ptr<$Item$>> items_;\n"
           "  size_t current_ = 0;\n");
  if (!v.at("paged").empty()) {
    p->Print(v, "  // The tokens followed: a page token handed back twice ends the walk.\n"
                "  ::sdk::grpcclient::PageWalk walk_{\"$full_method$\"};\n");
  }
  p->Print("};\n");
}

void ServiceGenerator::GenerateDefinitions(gp::io::Printer* p) const {
  // The printed signatures must match those of GenerateDeclarations, branch by branch, or the
  // generated code does not compile. The bodies just hand the connection getter, context, path and
  // options to a helper.
  for (const auto* m : methods_) {
    Vars v = MethodVars(m);
    if (m->client_streaming()) {
      p->Print(v,
               "\n::fendral::errors::Result<std::unique_ptr<::sdk::grpcclient::BidiStream<$Request$, $Reply$>>> "
               "$Client$::$Method$(\n    const ::pkg::context::Context& ctx, const ::sdk::grpcclient::CallOptions& "
               "opts) const {\n"
               "  return ::sdk::grpcclient::OpenBidiStream<$Request$, $Reply$>(get_conn_, ctx, \"$path$\", opts);\n"
               "}\n");
    } else if (m->server_streaming()) {
      p->Print(v,
               "\n::fendral::errors::Result<std::unique_ptr<::sdk::grpcclient::ServerStream<$Reply$>>> "
               "$Client$::$Method$(\n"
               "    const ::pkg::context::Context& ctx, const $Request$& request,\n"
               "    const ::sdk::grpcclient::CallOptions& opts) const {\n"
               "  return ::sdk::grpcclient::OpenServerStream<$Reply$>(get_conn_, ctx, \"$path$\", request, opts);\n"
               "}\n");
    } else {
      p->Print(v,
               "\n::fendral::errors::Result<$Reply$> $Client$::$Method$(const ::pkg::context::Context& ctx,\n"
               "    const $Request$& request, const ::sdk::grpcclient::CallOptions& opts) const {\n"
               "  return ::sdk::grpcclient::Unary<$Reply$>(get_conn_, ctx, \"$path$\", request, opts);\n"
               "}\n");
    }
  }
  for (const auto* m : methods_) {
    Vars v = IteratorVars(m);
    if (!v.empty()) GenerateIteratorDefinition(p, v);
  }
}

void ServiceGenerator::GenerateIteratorDefinition(gp::io::Printer* p, const Vars& v) const {
  const bool paged = !v.at("paged").empty();
  p->Print(v,
           "\n::$ns$::$Iterator$ $Client$::$Iterator$(const ::pkg::context::Context& ctx, $Request$& request,\n"
           "    ::sdk::grpcclient::CallOptions opts) const {\n"
           "  return ::$ns$::$Iterator$(ctx, *this, &request, std::move(opts));\n"
           "}\n"
           "\n::$ns$::$Iterator$ $Client$::$Iterator$(const ::pkg::context::Context& ctx, const $Request$& request,\n"
           "    ::sdk::grpcclient::CallOptions opts) const {\n"
           "  return ::$ns$::$Iterator$(ctx, *this, std::make_unique<$Request$>(request), std::move(opts));\n"
           "}\n"
           "\n"
           "$Iterator$::$Iterator$(::pkg::context::Context ctx, $Client$ client, $Request$* request,\n"
           "    ::sdk::grpcclient::CallOptions opts)\n"
           "    : ctx_(std::move(ctx)), opts_(std::move(opts)), client_(std::move(client)), request_(request) {\n");
  // A page size of 0 counts as not given and leaves the default of 1000.
  if (paged) p->Print(v, "  if (request_->page_size() != 0) page_size_ = request_->page_size();\n");
  // The second constructor passes on the raw pointer first and takes ownership in its body; moving
  // a unique_ptr leaves the request where it is, so request_ stays valid. Next stays false once
  // err_ is set. It moves on within the page while an item is left after the current one: with 3
  // items current_ goes 0, 1, 2, and the following call fetches. Before the first page the
  // difference is 0 - 0, so it fetches at once.
  p->Print(v,
           "}\n"
           "\n"
           "$Iterator$::$Iterator$(::pkg::context::Context ctx, $Client$ client, std::unique_ptr<$Request$> request,\n"
           "    ::sdk::grpcclient::CallOptions opts)\n"
           "    : $Iterator$(std::move(ctx), std::move(client), request.get(), std::move(opts)) {\n"
           "  own_request_ = std::move(request);\n"
           "}\n"
           "\n"
           "bool $Iterator$::Next() {\n"
           "  if (err_) return false;\n"
           "  if (items_.size() - current_ > 1) {\n"
           "    items_[current_++].reset();\n"
           "    return true;\n"
           "  }\n"
           "  items_.clear();\n"
           "  current_ = 0;\n");
  if (paged) {
    // An empty token after the first call means that the last page has been read. items_ is
    // already cleared by then, so Value has no current item.
    p->Print(v, "  if (started_ && request_->page_token().empty()) return false;\n");
  } else {
    p->Print(v, "  if (started_) return false;\n");
  }
  // Runs once, before the first call, with the token the caller may have set to start midway.
  if (paged) p->Print(v, "  if (!started_) walk_.Begin(request_->page_token());\n");
  p->Print(v, "  started_ = true;\n");
  if (paged) {
    // Take shrinks the last page: with page_size_ 1000, Take(2500) asks for 1000, 1000 and 500 if
    // the server fills its pages, so it does not fetch more than was wanted. The cast follows
    // whichever integer type the schema gives page_size.
    p->Print(v,
             "  int64_t size = requested_size_ != 0 && requested_size_ <= page_size_ ? requested_size_ : page_size_;\n"
             "  request_->set_page_size(static_cast<decltype(request_->page_size())>(size));\n");
  }
  p->Print(v,
           "  auto reply = client_.$Method$(ctx_, *request_, opts_);\n"
           "  if (!reply.ok()) {\n"
           "    err_ = reply.error();\n"
           "    return false;\n"
           "  }\n");
  if (paged) {
    // The token goes into the request before Follow checks it, so the request shows where paging
    // stopped even on an error. Such an error drops the page just read: its items are not handed
    // out.
    p->Print(v,
             "  request_->set_page_token(reply->next_page_token());\n"
             "  if (::fendral::errors::Error err = walk_.Follow(reply->next_page_token())) {\n"
             "    err_ = std::move(err);\n"
             "    return false;\n"
             "  }\n");
  }
  // Each item moves into a shared_ptr of its own, so a caller holding one does not keep the whole
  // page alive. Take counts requested_size_ down per item, which is what Next reads to size its
  // pages, and sets it back to 0 so that a later Next uses page_size_ again. Take(0) becomes a
  // limit of 2^32 items; a negative n makes no call and returns an empty list. On an error the
  // items gathered so far are dropped and the error is returned.
  p->Print(v,
           "  items_.reserve(reply->$items$_size());\n"
           "  for (auto& item : *reply->mutable_$items$()) {\n"
           "    items_.push_back(std::make_shared<$Item$>(std::move(item)));\n"
           "  }\n"
           "  return !items_.empty();\n"
           "}\n"
           "\n"
           "std::shared_ptr<const $Item$> $Iterator$::Value() const {\n"
           "  if (current_ >= items_.size()) {\n"
           "    std::fprintf(stderr, \"calling Value on empty iterator\\n\");\n"
           "    std::abort();\n"
           "  }\n"
           "  return items_[current_];\n"
           "}\n"
           "\n"
           "::fendral::errors::Result<std::vector<$Item$>> $Iterator$::Take(int64_t n) {\n"
           "  if (err_) return err_;\n"
           "  requested_size_ = n == 0 ? int64_t{1} << 32 : n;\n"
           "  std::vector<$Item$> items;\n"
           "  while (requested_size_ > 0 && Next()) {\n"
           "    --requested_size_;\n"
           "    items.push_back(*Value());\n"
           "  }\n"
           "  requested_size_ = 0;\n"
           "  if (err_) return err_;\n"
           "  return items;\n"
           "}\n");
}

}  // namespace oru::gen
