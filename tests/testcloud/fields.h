// Reflection helpers of the test cloud: reading and copying fields by name
// between messages of different types, as a request and its resource are.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// "ServiceAccount" -> "service_account".
std::string Snake(const std::string& camel);

// The value of a singular string field, or "" when `m` has none of that name.
std::string StringField(const google::protobuf::Message& m, const std::string& name);

// The value of a singular string field, or of a 64-bit number in decimal; ""
// when `m` has neither of that name.
std::string KeyText(const google::protobuf::Message& m, const std::string& name);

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

// As CopyField, and a message (or list of messages) of another type whose
// fields bear the same names, such as a host spec's settings and a host's, is
// copied field by field, all the way down: a version member of a oneof
// ("mongodb_spec_4_2") into the member of the same version key
// ("mongodb_4_2"), and settings into the user settings of a settings set
// (a message with default_config, user_config and effective_config).
void CopyShaped(const google::protobuf::Message& from, const std::string& from_name, google::protobuf::Message* to,
                const std::string& to_name);

// A version member's key: its name after the common prefix of its oneof's
// members ("4_4_enterprise" of "mongodb_spec_4_4_enterprise"); "" outside a oneof.
std::string VersionKey(const google::protobuf::FieldDescriptor& member);
// The member of one of `d`'s oneofs whose version key is `key`, or null.
const google::protobuf::FieldDescriptor* VersionMember(const google::protobuf::Descriptor& d, const std::string& key);
// The field of `to` that CopyShaped copies `f` into: the one of the same
// name, else the version member of the same key; null when none.
const google::protobuf::FieldDescriptor* Counterpart(const google::protobuf::FieldDescriptor& f,
                                                     const google::protobuf::Descriptor& to);
// The path in `to` that a dotted path of `from` reaches by CopyShaped's rules
// ("mongodb_spec_4_2.mongod.config.net" of a spec gives
// "mongodb_4_2.mongod.config.user_config.net" of a cluster's config); "" when
// a step has no counterpart.
std::string ShapedPath(const google::protobuf::Descriptor& from, const std::string& path,
                       const google::protobuf::Descriptor& to);
// Every settings set below `m` gets a few stock defaults (where its settings
// have them) and the settings in force: the defaults, then the user's.
void SettleSettings(google::protobuf::Message* m);

// Copies the value at the dotted `from_path` of `from` to `to_path` of `to`
// ("config_spec.resources" to "config.resources"), making the messages on the
// way present in `to`; false, copying nothing, when a segment names no field
// or passes through a list.
bool CopyPath(const google::protobuf::Message& from, const std::string& from_path, google::protobuf::Message* to,
              const std::string& to_path);

// The message a google.protobuf.Any holds, by its registered type; null for
// a type the program lacks or bytes that do not decode.
std::unique_ptr<google::protobuf::Message> UnpackAny(const google::protobuf::Message& any);

// The paths of a message's `update_mask` field; empty without one.
std::vector<std::string> MaskPaths(const google::protobuf::Message& m, const std::string& field = "update_mask");

// Fills `out`'s repeated `items` with one page of `all`, by the request's
// page_size and page_token (an offset), and sets next_page_token when more
// follow.
void FillPage(const google::protobuf::Message& request, const std::vector<const google::protobuf::Message*>& all,
              const google::protobuf::FieldDescriptor* items, google::protobuf::Message* out);

// The messages of a list of generated ones, for FillPage.
template <typename M>
std::vector<const google::protobuf::Message*> Pointers(const std::vector<M>& items) {
  std::vector<const google::protobuf::Message*> out;
  for (const M& m : items) out.push_back(&m);
  return out;
}

// The field and value of a list filter `field = "value"`; an empty filter
// gives an empty field (everything matches). False for any other text.
bool ParseFilter(const std::string& filter, std::string* field, std::string* value);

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
