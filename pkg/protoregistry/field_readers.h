// The fields of a generated message class, read through the class's own
// accessors instead of reflection. protoc-gen-oru writes one table per message
// type (map entries aside) beside the class, and the name index points to it:
//   const MessageReaders* readers = ReadersOf("zarvok.cloud.x.v1.Thing");
//   if (readers != nullptr && typeid(m) == *readers->type) { ... readers->fields[i] ... }
// The tables are constant data: looking one up builds and registers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace pkg::protoregistry {

// How one field is read; the accessors take a message of the table's class.
struct FieldReader {
  using Message = google::protobuf::Message;
  // A singular field that tracks presence (a message, a oneof member, an
  // optional scalar): whether it is set. Null for any other field.
  bool (*has)(const Message&) = nullptr;
  // A repeated or map field: its number of elements. Null for any other.
  int (*size)(const Message&) = nullptr;
  // Which of `value` the field has.
  enum class Read : uint8_t {
    kNone,         // none: read it through reflection
    kSigned,       // int32, int64, sint*, sfixed*, enum (its number), bool (0 or 1)
    kUnsigned,     // uint32, uint64, fixed32, fixed64
    kReal,         // double, float
    kText,         // string, bytes
    kMessage,      // a singular message: the default instance when unset
    kElement,      // a repeated message that is not a map: one element
    kElementText,  // a repeated string or bytes: one element
  };
  Read read = Read::kNone;
  union Value {
    int64_t (*signed_number)(const Message&);
    uint64_t (*unsigned_number)(const Message&);
    double (*real)(const Message&);
    const std::string& (*text)(const Message&);
    const Message& (*message)(const Message&);
    const Message& (*element)(const Message&, int);
    const std::string& (*element_text)(const Message&, int);
  } value = {.signed_number = nullptr};
};

// The readers of one class, a field reader per field in the order the type
// declares them (the order of Descriptor::field).
struct MessageReaders {
  const std::type_info* type;
  const FieldReader* fields;
  int field_count;
};

// The readers of an indexed message type by full name; null for a type
// without them (a map entry, the well-known types, a name the index lacks).
const MessageReaders* ReadersOf(std::string_view full_name);

// The name of the readers' constant for a message type, the same for the
// generator that defines it and the index that points to it: the full name
// with every character other than a letter or digit written as "_" and its
// two hex digits, so that no two names meet.
inline std::string ReadersSymbol(std::string_view full_name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "oru_readers_";
  for (char c : full_name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      out.push_back(c);
    } else {
      const auto u = static_cast<unsigned char>(c);
      out.push_back('_');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

}  // namespace pkg::protoregistry
