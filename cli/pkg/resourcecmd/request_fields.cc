// Request fields set and read by their dotted paths.
#include "cli/pkg/resourcecmd/request_fields.h"

#include <google/protobuf/descriptor.h>

#include "pkg/fatal/fatal.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;

// Resolves the path to its last field and the message holding that field, then writes through that
// message's own reflection, since the field may lie below m.
void SetInt64(gp::Message& m, const std::string& path, int64_t value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  // Protobuf's reflection setters abort on a field of another type, so the check comes first and
  // names the field. An int32 field or a repeated int64 one is refused too.
  if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_INT64 || f->is_repeated()) {
    pkg::fatal::Abort("resource command: " + f->full_name() + " is not an int64 field");
  }
  parent->GetReflection()->SetInt64(parent, f, value);
}

void SetEnumByName(gp::Message& m, const std::string& path, const std::string& value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  // enum_type() is null for a field that is not an enumeration, so that case and an unknown name
  // both leave v null and share one abort. Names match exactly, including case.
  const gp::EnumValueDescriptor* v = f->enum_type() == nullptr ? nullptr : f->enum_type()->FindValueByName(value);
  if (v == nullptr || f->is_repeated())
    pkg::fatal::Abort("resource command: " + f->full_name() + " has no enumeration value " + value);
  parent->GetReflection()->SetEnumValue(parent, f, v->number());
}

void SetStringMap(gp::Message& m, const std::string& path, const std::map<std::string, std::string>& map) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  if (!f->is_map()) pkg::fatal::Abort("resource command: " + f->full_name() + " is not a map field");
  const gp::Reflection* r = parent->GetReflection();
  // AddMessage below appends, so without the clearing old entries would stay beside the new ones.
  // An empty map leaves the field empty.
  r->ClearField(parent, f);
  for (const auto& [k, v] : map) {
    // Reflection presents a map field as repeated entry messages, each with a key field and a
    // value field.
    gp::Message* e = r->AddMessage(parent, f);
    e->GetReflection()->SetString(e, f->message_type()->map_key(), k);
    e->GetReflection()->SetString(e, f->message_type()->map_value(), v);
  }
}

// The field is looked up directly in the descriptor of m, so unlike the setters' path a dotted one
// finds nothing and aborts.
std::map<std::string, std::string> GetStringMap(const gp::Message& m, const std::string& field) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || !f->is_map())
    pkg::fatal::Abort("resource command: " + m.GetDescriptor()->full_name() + " has no map field " + field);
  std::map<std::string, std::string> out;
  const gp::Reflection* r = m.GetReflection();
  for (int i = 0; i < r->FieldSize(m, f); ++i) {
    const gp::Message& e = r->GetRepeatedMessage(m, f, i);
    // If the repeated view holds a key twice, the later entry wins.
    out[e.GetReflection()->GetString(e, f->message_type()->map_key())] =
        e.GetReflection()->GetString(e, f->message_type()->map_value());
  }
  return out;
}

void SetUpdateMask(gp::Message& request, const gp::FieldMask& mask) {
  const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("update_mask");
  if (field == nullptr)
    pkg::fatal::Abort("resource command: " + request.GetDescriptor()->full_name() + " has no update_mask");
  // CopyFrom replaces any mask already in the request instead of merging into it.
  request.GetReflection()->MutableMessage(&request, field)->CopyFrom(mask);
}

}  // namespace cli::resourcecmd::pieces
