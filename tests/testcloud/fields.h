// Reflection helpers of the test cloud: reading and copying fields by name
// between messages of different types, as a request and its resource are.
#pragma once

#include <string>
#include <string_view>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// "ServiceAccount" -> "service_account".
std::string Snake(const std::string& camel);

// The value of a singular string field, or "" when `m` has none of that name.
std::string StringField(const google::protobuf::Message& m, const std::string& name);

// Copies the field `from_name` of `from` into the field `to_name` of `to`
// when both exist with one type (map entries compare by key and value);
// otherwise leaves `to` alone. An unset message field or oneof member
// clears the field of `to`.
void CopyField(const google::protobuf::Message& from, const std::string& from_name, google::protobuf::Message* to,
               const std::string& to_name);
inline void CopyField(const google::protobuf::Message& from, google::protobuf::Message* to, const std::string& name) {
  CopyField(from, name, to, name);
}

// The message at a dotted path of singular message fields below `m`
// ("config.clickhouse.config"); null when a step is unset or names no such field.
const google::protobuf::Message* MessageAt(const google::protobuf::Message& m, std::string_view path);
// The same, making every step present; null when a step names no such field.
google::protobuf::Message* MutableMessageAt(google::protobuf::Message* m, std::string_view path);

// Copies every field of `to` that `from` has under the same name and type.
void CopySameNamedFields(const google::protobuf::Message& from, google::protobuf::Message* to);

// A handler's request as its generated type.
template <typename M>
M RequestAs(const google::protobuf::Message& request) {
  M m;
  m.CopyFrom(request);
  return m;
}

// A message as its generated type, through its bytes, so that a message of
// another factory (a dynamic one) converts too.
template <typename M>
M ParsedAs(const google::protobuf::Message& m) {
  M out;
  out.ParseFromString(m.SerializeAsString());
  return out;
}

}  // namespace tests::testcloud
