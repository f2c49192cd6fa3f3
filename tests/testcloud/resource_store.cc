#include "tests/testcloud/resource_store.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>
#include <re2/re2.h>

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

constexpr char kOperation[] = "zarvok.cloud.operation.Operation";

std::string Snake(const std::string& camel) {
  std::string out;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (!out.empty()) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// The resource type of a service: what its Get returns, else the method's output.
const gp::Descriptor* ResourceType(const gp::MethodDescriptor& method) {
  if (const auto* get = method.service()->FindMethodByName("Get")) {
    if (get->output_type()->full_name() != kOperation) return get->output_type();
  }
  return method.output_type();
}

// The request field that names the resource: "<resource>_id", else the first "..._id".
const gp::FieldDescriptor* IdField(const gp::Descriptor& request, const gp::Descriptor& resource) {
  if (const auto* f = request.FindFieldByName(Snake(resource.name()) + "_id")) return f;
  for (int i = 0; i < request.field_count(); ++i) {
    const auto* f = request.field(i);
    if (f->type() == gp::FieldDescriptor::TYPE_STRING && !f->is_repeated() && f->name().ends_with("_id")) return f;
  }
  return nullptr;
}

std::string StringField(const gp::Message& m, const std::string& name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) return "";
  return m.GetReflection()->GetString(m, f);
}

bool SameType(const gp::FieldDescriptor* a, const gp::FieldDescriptor* b) {
  if (a->type() != b->type() || a->is_repeated() != b->is_repeated()) return false;
  if (a->is_map() && b->is_map()) {
    // Each message has its own entry type; the key and value decide.
    return SameType(a->message_type()->map_key(), b->message_type()->map_key()) &&
           SameType(a->message_type()->map_value(), b->message_type()->map_value());
  }
  if (a->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) return a->message_type()->full_name() == b->message_type()->full_name();
  if (a->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) return a->enum_type()->full_name() == b->enum_type()->full_name();
  return true;
}

// Copies one field by name from `from` to `to` when both have it with one type.
void CopyField(const gp::Message& from, gp::Message* to, const std::string& name) {
  const auto* src = from.GetDescriptor()->FindFieldByName(name);
  const auto* dst = to->GetDescriptor()->FindFieldByName(name);
  if (src == nullptr || dst == nullptr || !SameType(src, dst)) return;
  // Copying through a one-field message keeps every field kind in one place.
  std::unique_ptr<gp::Message> tmp(from.New());
  tmp->CopyFrom(from);
  std::vector<const gp::FieldDescriptor*> all;
  tmp->GetReflection()->ListFields(*tmp, &all);
  for (const auto* f : all) {
    if (f != src) tmp->GetReflection()->ClearField(tmp.get(), f);
  }
  to->GetReflection()->ClearField(to, dst);
  if (src->containing_type() == dst->containing_type()) {
    to->MergeFrom(*tmp);
    return;
  }
  // Different message types: go through the wire form, which is field-number based,
  // so only fields with equal numbers would line up; copy values instead.
  const auto* r = from.GetReflection();
  const auto* w = to->GetReflection();
  if (src->is_repeated()) {
    w->ClearField(to, dst);
    for (int i = 0; i < r->FieldSize(from, src); ++i) {
      switch (src->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING: w->AddString(to, dst, r->GetRepeatedString(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_INT64: w->AddInt64(to, dst, r->GetRepeatedInt64(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_INT32: w->AddInt32(to, dst, r->GetRepeatedInt32(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_BOOL: w->AddBool(to, dst, r->GetRepeatedBool(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: w->AddEnumValue(to, dst, r->GetRepeatedEnumValue(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
          // Map entries of a request and of its resource are distinct types
          // of one wire form.
          w->AddMessage(to, dst)->ParseFromString(r->GetRepeatedMessage(from, src, i).SerializeAsString());
          break;
        default: break;
      }
    }
    return;
  }
  if (!r->HasField(from, src) && src->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) return;
  switch (src->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_STRING: w->SetString(to, dst, r->GetString(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_INT64: w->SetInt64(to, dst, r->GetInt64(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_UINT64: w->SetUInt64(to, dst, r->GetUInt64(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_INT32: w->SetInt32(to, dst, r->GetInt32(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_UINT32: w->SetUInt32(to, dst, r->GetUInt32(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_BOOL: w->SetBool(to, dst, r->GetBool(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: w->SetDouble(to, dst, r->GetDouble(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT: w->SetFloat(to, dst, r->GetFloat(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_ENUM: w->SetEnumValue(to, dst, r->GetEnumValue(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: w->MutableMessage(to, dst)->CopyFrom(r->GetMessage(from, src)); break;
  }
}

// Fills a done operation with `response` packed as its Any response.
void DoneOperation(gp::Message* op, const gp::Message* response, int id) {
  const auto* d = op->GetDescriptor();
  const auto* r = op->GetReflection();
  if (const auto* f = d->FindFieldByName("id")) r->SetString(op, f, "op-" + std::to_string(id));
  if (const auto* f = d->FindFieldByName("done")) r->SetBool(op, f, true);
  const auto* resp = d->FindFieldByName("response");
  if (resp == nullptr || response == nullptr) return;
  gp::Message* any = r->MutableMessage(op, resp);
  const auto* ad = any->GetDescriptor();
  any->GetReflection()->SetString(any, ad->FindFieldByName("type_url"),
                                  "type.googleapis.com/" + response->GetDescriptor()->full_name());
  any->GetReflection()->SetString(any, ad->FindFieldByName("value"), response->SerializeAsString());
}

}  // namespace

void ResourceStore::Put(const std::string& service, std::unique_ptr<gp::Message> resource) {
  std::lock_guard lock(mu_);
  resources_[service].push_back(std::move(resource));
}

grpc::Status ResourceStore::Handle(const gp::MethodDescriptor& method, const gp::Message& request, Reply& reply,
                                   gp::MessageFactory* factory) {
  const std::string& name = method.name();
  const gp::Descriptor* type = ResourceType(method);
  const std::string service = method.service()->full_name();
  // The operation service keeps operations themselves; every other service
  // answers a change with an operation around the resource.
  const bool returns_operation = method.output_type()->full_name() == kOperation && type->full_name() != kOperation;
  std::lock_guard lock(mu_);
  auto& list = resources_[service];
  auto find = [&](const std::string& id) -> std::vector<std::unique_ptr<gp::Message>>::iterator {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (StringField(**it, "id") == id) return it;
    }
    return list.end();
  };
  const auto* id_field = IdField(*request.GetDescriptor(), *type);
  const std::string id = id_field ? request.GetReflection()->GetString(request, id_field) : "";
  auto answer = [&](const gp::Message* resource) {
    gp::Message* out = reply.Add();
    if (returns_operation) {
      DoneOperation(out, resource, next_id_++);
    } else if (resource != nullptr && out->GetDescriptor() == resource->GetDescriptor()) {
      out->CopyFrom(*resource);
    }
  };

  if (name == "Get" || name.starts_with("Get")) {
    auto it = find(id);
    if (it == list.end()) return {grpc::StatusCode::NOT_FOUND, type->name() + " " + id + " not found"};
    answer(it->get());
    return grpc::Status::OK;
  }
  if (name == "List") {
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items = nullptr;
    for (int i = 0; i < out->GetDescriptor()->field_count(); ++i) {
      const auto* f = out->GetDescriptor()->field(i);
      if (f->is_repeated() && f->message_type() == type) items = f;
    }
    if (items == nullptr) return {grpc::StatusCode::UNIMPLEMENTED, "no list field for " + type->full_name()};
    std::string filter_field, filter_value;
    std::string filter = StringField(request, "filter");
    if (!filter.empty() && !RE2::FullMatch(filter, R"re(\s*(\w+)\s*=\s*"(.*)"\s*)re", &filter_field, &filter_value)) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unsupported filter " + filter};
    }
    std::vector<const gp::Message*> matched;
    for (const auto& r : list) {
      if (filter_field.empty() || StringField(*r, filter_field) == filter_value) matched.push_back(r.get());
    }
    int64_t page_size = 0;
    if (const auto* f = request.GetDescriptor()->FindFieldByName("page_size")) {
      page_size = request.GetReflection()->GetInt64(request, f);
    }
    size_t start = std::strtoul(StringField(request, "page_token").c_str(), nullptr, 10);
    size_t end = page_size > 0 ? std::min(matched.size(), start + page_size) : matched.size();
    for (size_t i = start; i < end; ++i) out->GetReflection()->AddMessage(out, items)->CopyFrom(*matched[i]);
    if (end < matched.size()) {
      if (const auto* f = out->GetDescriptor()->FindFieldByName("next_page_token")) {
        out->GetReflection()->SetString(out, f, std::to_string(end));
      }
    }
    return grpc::Status::OK;
  }
  if (name == "Create") {
    std::unique_ptr<gp::Message> resource(factory->GetPrototype(type)->New());
    for (int i = 0; i < type->field_count(); ++i) {
      if (type->field(i)->name() != "id") CopyField(request, resource.get(), type->field(i)->name());
    }
    if (const auto* f = type->FindFieldByName("id")) {
      resource->GetReflection()->SetString(resource.get(), f, Snake(type->name()) + "-" + std::to_string(next_id_++));
    }
    answer(resource.get());
    list.push_back(std::move(resource));
    return grpc::Status::OK;
  }
  if (name == "Update") {
    auto it = find(id);
    if (it == list.end()) return {grpc::StatusCode::NOT_FOUND, type->name() + " " + id + " not found"};
    std::vector<std::string> paths;
    if (const auto* mask = request.GetDescriptor()->FindFieldByName("update_mask")) {
      const auto& m = request.GetReflection()->GetMessage(request, mask);
      const auto* pf = m.GetDescriptor()->FindFieldByName("paths");
      for (int i = 0; pf && i < m.GetReflection()->FieldSize(m, pf); ++i) {
        paths.push_back(m.GetReflection()->GetRepeatedString(m, pf, i));
      }
    }
    if (paths.empty()) {
      for (int i = 0; i < type->field_count(); ++i) {
        if (type->field(i)->name() != "id") paths.push_back(type->field(i)->name());
      }
    }
    for (const auto& p : paths) CopyField(request, it->get(), p.substr(0, p.find('.')));
    answer(it->get());
    return grpc::Status::OK;
  }
  if (name == "ListOperations") {
    // Operations are not kept per resource: an empty page.
    reply.Add();
    return grpc::Status::OK;
  }
  if (name == "Delete") {
    auto it = find(id);
    if (it == list.end()) return {grpc::StatusCode::NOT_FOUND, type->name() + " " + id + " not found"};
    list.erase(it);
    answer(nullptr);
    return grpc::Status::OK;
  }
  return {grpc::StatusCode::UNIMPLEMENTED, "the test cloud has no handler for " + method.full_name()};
}

}  // namespace tests::testcloud
