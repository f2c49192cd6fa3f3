#include "pkg/genutil/utf8.h"

#include <vector>

#include <fmt/format.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/struct.pb.h>

#include "fendral/errors/multi.h"
#include "fendral/errors/wrapper.h"
#include "pkg/protojson/utf8.h"

namespace pkg::genutil {

namespace {

namespace gp = google::protobuf;

// The fields from the top message down to the one being checked; a map
// entry's key and value are named by the map field itself.
using FieldPath = std::vector<const gp::FieldDescriptor*>;

// The error of a string that is not UTF-8 at the end of `path`, whose text
// is made only then.
fendral::errors::Error Refused(const FieldPath& path, const std::string& value) {
  std::string named;
  for (const gp::FieldDescriptor* f : path) {
    if (f->containing_type()->map_key() != nullptr) continue;
    if (!named.empty()) named += '.';
    named += f->name();
  }
  return std::make_shared<InvalidUTF8Error>("request field '" + named + "'", value);
}

fendral::errors::Error CheckValue(const gp::Value& v, FieldPath& path);

// The fields of the generated Struct, Value and ListValue that a path goes
// through, looked up once: a large payload is a great many of them.
struct KnownFields {
  const gp::FieldDescriptor* struct_fields;
  const gp::FieldDescriptor* string_value;
  const gp::FieldDescriptor* struct_value;
  const gp::FieldDescriptor* list_value;
  const gp::FieldDescriptor* list_values;
};

const KnownFields& Known() {
  static const KnownFields known = {
      .struct_fields = gp::Struct::descriptor()->FindFieldByNumber(gp::Struct::kFieldsFieldNumber),
      .string_value = gp::Value::descriptor()->FindFieldByNumber(gp::Value::kStringValueFieldNumber),
      .struct_value = gp::Value::descriptor()->FindFieldByNumber(gp::Value::kStructValueFieldNumber),
      .list_value = gp::Value::descriptor()->FindFieldByNumber(gp::Value::kListValueFieldNumber),
      .list_values = gp::ListValue::descriptor()->FindFieldByNumber(gp::ListValue::kValuesFieldNumber),
  };
  return known;
}

// A generated Struct's members, read from its map: reflection would first
// copy them all into a list of entries, which the message then holds beside
// the map.
fendral::errors::Error CheckStruct(const gp::Struct& s, FieldPath& path) {
  if (s.fields().empty()) return nullptr;
  path.push_back(Known().struct_fields);
  for (const auto& [key, value] : s.fields()) {
    if (!pkg::protojson::ValidUTF8(key)) return Refused(path, key);
    if (auto err = CheckValue(value, path)) return err;
  }
  path.pop_back();
  return nullptr;
}

// A generated Value: its text, or the members or items it holds, read
// without reflection as its Struct's are.
fendral::errors::Error CheckValue(const gp::Value& v, FieldPath& path) {
  switch (v.kind_case()) {
    case gp::Value::kStringValue:
      if (pkg::protojson::ValidUTF8(v.string_value())) return nullptr;
      path.push_back(Known().string_value);
      return Refused(path, v.string_value());
    case gp::Value::kStructValue:
      path.push_back(Known().struct_value);
      if (auto err = CheckStruct(v.struct_value(), path)) return err;
      path.pop_back();
      return nullptr;
    case gp::Value::kListValue:
      path.push_back(Known().list_value);
      path.push_back(Known().list_values);
      for (const gp::Value& item : v.list_value().values()) {
        if (auto err = CheckValue(item, path)) return err;
      }
      path.resize(path.size() - 2);
      return nullptr;
    default:
      return nullptr;
  }
}

fendral::errors::Error Check(const gp::Message& message, FieldPath& path) {
  if (const auto* s = dynamic_cast<const gp::Struct*>(&message)) return CheckStruct(*s, path);
  if (const auto* v = dynamic_cast<const gp::Value*>(&message)) return CheckValue(*v, path);
  const gp::Reflection* r = message.GetReflection();
  std::vector<const gp::FieldDescriptor*> fields;
  r->ListFields(message, &fields);
  for (const gp::FieldDescriptor* f : fields) {
    path.push_back(f);
    if (f->type() == gp::FieldDescriptor::TYPE_STRING) {
      const int n = f->is_repeated() ? r->FieldSize(message, f) : 1;
      std::string scratch;
      for (int i = 0; i < n; ++i) {
        const std::string& value =
            f->is_repeated() ? r->GetRepeatedStringReference(message, f, i, &scratch) : r->GetStringReference(message, f, &scratch);
        if (!pkg::protojson::ValidUTF8(value)) return Refused(path, value);
      }
    } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      const int n = f->is_repeated() ? r->FieldSize(message, f) : 1;
      for (int i = 0; i < n; ++i) {
        const gp::Message& child = f->is_repeated() ? r->GetRepeatedMessage(message, f, i) : r->GetMessage(message, f);
        if (auto err = Check(child, path)) return err;
      }
    }
    path.pop_back();
  }
  return nullptr;
}

}  // namespace

fendral::errors::Error CheckUTF8(const google::protobuf::Message& message) {
  FieldPath path;
  return Check(message, path);
}

std::shared_ptr<const InvalidUTF8Error> FindInvalidUTF8(const fendral::errors::Error& err) {
  std::shared_ptr<const InvalidUTF8Error> inner;
  fendral::errors::Error found = fendral::errors::Visit(err, [&inner](const fendral::errors::Error& e) {
    // Of errors gathered together (lookups run side by side), the first
    // that holds one.
    if (const auto* many = dynamic_cast<const fendral::errors::MultiError*>(e.get())) {
      for (const fendral::errors::Error& member : many->errors()) {
        if ((inner = FindInvalidUTF8(member))) return false;
      }
    }
    return dynamic_cast<const InvalidUTF8Error*>(e.get()) == nullptr;
  });
  if (inner) return inner;
  return std::dynamic_pointer_cast<const InvalidUTF8Error>(found);
}

fendral::errors::Error CheckTextUTF8(std::string_view what, std::string_view text, BadByteShown shown) {
  if (pkg::protojson::ValidText(text)) return nullptr;
  const size_t bad = pkg::protojson::InvalidUTF8At(text);
  if (bad == std::string_view::npos) return nullptr;
  // A byte order mark is no character of the text.
  const size_t bom = pkg::protojson::UTF8MarkSize(text);
  const pkg::protojson::TextPlace place = pkg::protojson::PlaceOf(text.substr(bom), bad - bom);
  if (shown == BadByteShown::kPlaceOnly) {
    return fendral::errors::Plain(
        fmt::format("{} is not valid UTF-8 at line {}, column {}", what, place.line, place.column));
  }
  return fendral::errors::Plain(fmt::format("{} is not valid UTF-8: byte 0x{:02X} at line {}, column {}", what,
                                            static_cast<unsigned char>(text[bad]), place.line, place.column));
}

}  // namespace pkg::genutil
