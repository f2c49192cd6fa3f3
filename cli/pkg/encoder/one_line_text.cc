/*
 * Renders a protobuf message as one line of name:value pairs for a table cell, driven by
 * reflection, so it works for any message type. Set fields are listed and each value is turned
 * into text by its C++ type; a nested message goes back through the same path and is wrapped in
 * braces. Strings are quoted with line breaks and other control characters escaped, which keeps
 * the cell on one line. Map entries are sorted by key so that equal messages give equal text.
 */
#include "cli/pkg/encoder/one_line_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "pkg/protojson/utf8.h"

namespace cli::encoder {

namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

// `digits` is a minimum width, padded with zeros. The buffer fits a two-character prefix, the
// eight digits of a 32-bit value and the terminator; a longer prefix could be cut short.
void AppendHex(std::string& out, const char* prefix, unsigned v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, v);
  out += buf;
}

// Double-quoted: quotes, backslashes and C0 and C1 controls escaped, a byte
// that is no part of valid UTF-8 as \x and its two hex digits, every other
// character as it is.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    int size;
    // `size` is the number of bytes consumed and must be at least 1, or the loop would not
    // advance. A negative result marks a byte that is not valid UTF-8.
    const int32_t c = pkg::protojson::DecodeCodePoint(s, i, &size);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r':
        out += "\\r";
        break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0) {
          // Converted to unsigned char first; otherwise, where char is signed, the byte 0xff would
          // widen and print as ffffffff.
          AppendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
        } else if (c < 0x20 || c == 0x7f) {
          AppendHex(out, "\\x", static_cast<unsigned>(c), 2);
        } else if (c >= 0x80 && c <= 0x9f) {
          AppendHex(out, "\\u", static_cast<unsigned>(c), 4);
        } else {
          out.append(s, i, size);
        }
    }
    i += size;
  }
  return out + "\"";
}

// `v` arrives widened to double, so `bits` carries the field's own width, 32 for float and 64 for
// double.
std::string FloatText(double v, int bits) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return internal::FormatFloatV(v, bits);
}

// The value of field f of m (element `index` of a repeated field).
std::string ValueText(const gp::Message& m, const FD* f, int index) {
  const gp::Reflection* r = m.GetReflection();
  // Reflection has separate getters for singular and repeated fields, and calling the wrong kind
  // is a fatal error in protobuf. `index` is ignored for a singular field.
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case FD::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
    case FD::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case FD::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
    case FD::CPPTYPE_DOUBLE:
      return FloatText(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f), 64);
    case FD::CPPTYPE_FLOAT:
      return FloatText(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f), 32);
    case FD::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    case FD::CPPTYPE_ENUM: {
      const int n = rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f);
      const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByNumber(n);
      // An open enum can hold a number that the schema does not name; it is then shown as that
      // number.
      return v ? v->name() : std::to_string(n);
    }
    case FD::CPPTYPE_STRING:
      return Quoted(rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
    case FD::CPPTYPE_MESSAGE:
      return "{" + OneLineText(rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f)) + "}";
  }
  return "";
}

// Whether map entry a's key sorts before b's.
bool KeyLess(const gp::Message& a, const gp::Message& b) {
  // Both entries must come from the same map field, since a's key descriptor is used to read b.
  // Keys compare by their own type, so 2 sorts before 10, which text order would reverse.
  const FD* k = a.GetDescriptor()->map_key();
  const gp::Reflection* r = a.GetReflection();
  switch (k->cpp_type()) {
    case FD::CPPTYPE_INT32:
      return r->GetInt32(a, k) < r->GetInt32(b, k);
    case FD::CPPTYPE_INT64:
      return r->GetInt64(a, k) < r->GetInt64(b, k);
    case FD::CPPTYPE_UINT32:
      return r->GetUInt32(a, k) < r->GetUInt32(b, k);
    case FD::CPPTYPE_UINT64:
      return r->GetUInt64(a, k) < r->GetUInt64(b, k);
    case FD::CPPTYPE_BOOL:
      return r->GetBool(a, k) < r->GetBool(b, k);
    default:
      return r->GetString(a, k) < r->GetString(b, k);
  }
}

}  // namespace

std::string OneLineText(const gp::Message& message) {
  const gp::Reflection* r = message.GetReflection();
  std::vector<const FD*> fields;
  // Returns only the fields that are set, ordered by field number, so a message with nothing set
  // gives empty text.
  r->ListFields(message, &fields);
  std::string out;
  const auto add = [&out](const FD* f, const std::string& value) {
    if (!out.empty()) out += " ";
    out += f->name() + ":" + value;
  };
  for (const FD* f : fields) {
    if (!f->is_repeated()) {
      add(f, ValueText(message, f, 0));
      continue;
    }
    const int n = r->FieldSize(message, f);
    if (!f->is_map()) {
      // A repeated field writes its name once per element: tags:"a" tags:"b".
      for (int i = 0; i < n; ++i) add(f, ValueText(message, f, i));
      continue;
    }
    std::vector<const gp::Message*> entries;
    for (int i = 0; i < n; ++i) entries.push_back(&r->GetRepeatedMessage(message, f, i));
    // Reflection promises no order for map entries. Sorting pointers leaves the message untouched.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const gp::Message* a, const gp::Message* b) { return KeyLess(*a, *b); });
    // An entry shows its key and its value even when they are empty.
    for (const gp::Message* e : entries) {
      const gp::Descriptor* d = e->GetDescriptor();
      add(f, "{key:" + ValueText(*e, d->map_key(), 0) + " value:" + ValueText(*e, d->map_value(), 0) + "}");
    }
  }
  return out;
}

std::string MessageCell(const gp::Message* message) {
  // Keeps a missing message apart from an empty one, whose cell is blank.
  if (message == nullptr) return "<nil>";
  return OneLineText(*message);
}

}  // namespace cli::encoder
