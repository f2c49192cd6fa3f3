// The compact one-line text form of a message, for table cells that hold a
// message or a list of them.
//
//   {"OPTIONS", AsMessage(&Resource::has_options, &Resource::options)},
//   {"ORIGINS", [](const OriginGroup& g) { return MessageListCell(g.origins()); }},
#pragma once

#include <functional>
#include <string>

#include <google/protobuf/message.h>

namespace cli::encoder {

// "current:1 total:3", "meta:{bucket:{name:\"b\"}}": the set fields in
// number order as name:value, separated by one blank; a repeated field once
// per element, a map once per entry in key order (name:{key:... value:...}),
// a nested message between braces, strings and bytes double-quoted with
// escapes, enums by value name, floats in their shortest digits (0.5,
// 1e+06, inf, nan); "" for an empty message.
std::string OneLineText(const google::protobuf::Message& message);

// A message-valued cell: its one-line text, "<nil>" for an absent message.
std::string MessageCell(const google::protobuf::Message* message);

// The cell getter of a singular message field of rows of type M: MessageCell
// of the field, "<nil>" when it is unset.
template <class M, class R>
std::function<std::string(const M&)> AsMessage(bool (M::*has)() const, const R& (M::*get)() const) {
  return [has, get](const M& row) { return MessageCell((row.*has)() ? &(row.*get)() : nullptr); };
}

// A cell of a list of messages: the elements' one-line texts between "["
// and "]", separated by one blank ("[source:\"a\" source:\"b\"]").
template <class List>
std::string MessageListCell(const List& list) {
  std::string out = "[";
  bool first = true;
  for (const auto& item : list) {
    if (!first) out += " ";
    first = false;
    out += OneLineText(item);
  }
  return out + "]";
}

}  // namespace cli::encoder
