#include "tests/testcloud/fields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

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

}  // namespace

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

std::string StringField(const gp::Message& m, const std::string& name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) return "";
  return m.GetReflection()->GetString(m, f);
}

void CopyField(const gp::Message& from, const std::string& from_name, gp::Message* to, const std::string& to_name) {
  const auto* src = from.GetDescriptor()->FindFieldByName(from_name);
  const auto* dst = to->GetDescriptor()->FindFieldByName(to_name);
  if (src == nullptr || dst == nullptr || !SameType(src, dst)) return;
  to->GetReflection()->ClearField(to, dst);
  if (src == dst) {
    // Copying through a one-field message keeps every field kind in one place.
    std::unique_ptr<gp::Message> tmp(from.New());
    tmp->CopyFrom(from);
    std::vector<const gp::FieldDescriptor*> all;
    tmp->GetReflection()->ListFields(*tmp, &all);
    for (const auto* f : all) {
      if (f != src) tmp->GetReflection()->ClearField(tmp.get(), f);
    }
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
  // An unset message or oneof member leaves `to` without the field: setting
  // its default would choose a oneof case the request never chose.
  if (src->has_presence() && !r->HasField(from, src)) return;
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

void CopySameNamedFields(const gp::Message& from, gp::Message* to) {
  const gp::Descriptor* d = to->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) CopyField(from, to, d->field(i)->name());
}

PageRange PageOf(size_t count, int64_t page_size, const std::string& page_token) {
  PageRange page;
  page.start = std::min<size_t>(count, std::strtoul(page_token.c_str(), nullptr, 10));
  page.end = page_size > 0 ? std::min(count, page.start + static_cast<size_t>(page_size)) : count;
  if (page.end < count) page.next_page_token = std::to_string(page.end);
  return page;
}

}  // namespace tests::testcloud
