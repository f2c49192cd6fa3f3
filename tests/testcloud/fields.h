// Reflection helpers of the test cloud: reading and copying fields by name
// between messages of different types, as a request and its resource are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Copies every field of `to` that `from` has under the same name and type.
void CopySameNamedFields(const google::protobuf::Message& from, google::protobuf::Message* to);

// One page of `count` items: [start, end) from the offset in `page_token`,
// `page_size` items (all for 0 or less), and the token of the next page,
// empty after the last one.
struct PageRange {
  size_t start = 0;
  size_t end = 0;
  std::string next_page_token;
};
PageRange PageOf(size_t count, int64_t page_size, const std::string& page_token);

// A handler's request as its generated type.
template <typename M>
M RequestAs(const google::protobuf::Message& request) {
  M m;
  m.CopyFrom(request);
  return m;
}

}  // namespace tests::testcloud
