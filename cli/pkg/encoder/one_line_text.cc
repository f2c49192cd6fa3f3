#include "cli/pkg/encoder/one_line_text.h"

#include <cstdio>
#include <vector>

#include <google/protobuf/descriptor.h>

namespace cli::encoder {

namespace {

namespace gp = google::protobuf;

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof(buf), "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string ScalarText(const gp::Message& m, const gp::FieldDescriptor* f, int index) {
  const gp::Reflection* r = m.GetReflection();
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case gp::FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
    case gp::FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case gp::FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
      return std::to_string(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
    case gp::FieldDescriptor::CPPTYPE_FLOAT:
      return std::to_string(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
    case gp::FieldDescriptor::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    case gp::FieldDescriptor::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* v = rep ? r->GetRepeatedEnum(m, f, index) : r->GetEnum(m, f);
      return v->name();
    }
    case gp::FieldDescriptor::CPPTYPE_STRING:
      return Quoted(rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
    case gp::FieldDescriptor::CPPTYPE_MESSAGE:
      return "{" + OneLineText(rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f)) + "}";
  }
  return "";
}

}  // namespace

std::string OneLineText(const gp::Message& message) {
  std::vector<const gp::FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  std::string out;
  for (const gp::FieldDescriptor* f : fields) {
    const int n = f->is_repeated() ? message.GetReflection()->FieldSize(message, f) : 1;
    for (int i = 0; i < n; ++i) {
      if (!out.empty()) out += " ";
      out += f->name() + ":" + ScalarText(message, f, i);
    }
  }
  return out;
}

std::string MessageCell(const google::protobuf::Message* message) {
  if (message == nullptr) return "<nil>";
  return "{" + OneLineText(*message) + "}";
}

}  // namespace cli::encoder
