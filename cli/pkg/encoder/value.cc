/*
 * Builds results through static factories that start from a default Value and set just the fields
 * their form needs. Message and list factories derive the type key from a descriptor, and
 * ShownTypeName turns such a key back into words for messages.
 */
#include "cli/pkg/encoder/value.h"

namespace cli::encoder {

std::string MessageTypeName(const google::protobuf::Descriptor* d) { return "*" + d->full_name(); }
std::string ListTypeName(const google::protobuf::Descriptor* d) { return "[]*" + d->full_name(); }

std::string ShownTypeName(std::string_view type) {
  if (type == "[]uint8") return "raw bytes";
  if (type == kMixedListType) return "list of messages";
  // Drops the three characters "[]*": "[]*zarvok.cloud.x.Thing" becomes "list of
  // zarvok.cloud.x.Thing".
  if (type.starts_with("[]*")) return "list of " + std::string(type.substr(3));
  if (type.starts_with("*")) return std::string(type.substr(1));
  return std::string(type);
}

Value Value::Of(MessagePtr message) {
  Value v;
  v.kind_ = Kind::kMessage;
  // The descriptor is read before the move below empties the pointer, which must not be null.
  v.type_ = MessageTypeName(message->GetDescriptor());
  v.message_ = std::move(message);
  return v;
}

Value Value::List(const google::protobuf::Descriptor* element, std::vector<MessagePtr> items) {
  Value v;
  v.kind_ = Kind::kMessageList;
  v.type_ = ListTypeName(element);
  v.element_ = element;
  v.messages_ = std::move(items);
  return v;
}

Value Value::Mixed(std::vector<MessagePtr> items) {
  Value v;
  v.kind_ = Kind::kMessageList;
  v.type_ = kMixedListType;
  v.messages_ = std::move(items);
  return v;
}

Value Value::RawBytes(std::string data) {
  Value v = Bytes(std::move(data));
  // Kind and type stay those of Bytes; this flag alone makes raw() true.
  v.raw_ = true;
  v.need_newline_ = false;
  return v;
}

Value Value::Bytes(std::string data) {
  Value v;
  v.kind_ = Kind::kBytes;
  v.type_ = "[]uint8";
  v.bytes_ = std::move(data);
  return v;
}

Value Value::Plain(std::string type, Json json) {
  Value v;
  v.kind_ = Kind::kPlain;
  v.type_ = std::move(type);
  v.json_ = std::move(json);
  return v;
}

Value Value::Streamed(std::shared_ptr<Stream> stream) {
  Value v;
  // kind_ stays kNone, so empty() is true here too and stream() tells the two apart.
  v.stream_ = std::move(stream);
  return v;
}

}  // namespace cli::encoder
