// The compact one-line text form of a message, for table cells that hold a
// message or a list of them.
//
//   {"OPTIONS", [](const Resource& r) { return MessageCell(r.has_options() ? &r.options() : nullptr); }}
#pragma once

#include <string>

#include <google/protobuf/message.h>

namespace cli::encoder {

// "seconds:43200", "force_authn:true"; fields in number order, separated by
// one blank; "" for an empty message.
std::string OneLineText(const google::protobuf::Message& message);

// A message-valued cell: "{...}" in the one-line form, "<nil>" for an absent
// message.
std::string MessageCell(const google::protobuf::Message* message);

// A cell of a list of messages: "[{...} {...}]".
template <class List>
std::string MessageListCell(const List& list) {
  std::string out = "[";
  for (const auto& item : list) {
    if (out.size() > 1) out += " ";
    out += MessageCell(&item);
  }
  return out + "]";
}

}  // namespace cli::encoder
