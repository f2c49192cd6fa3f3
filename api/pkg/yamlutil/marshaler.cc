#include "api/pkg/yamlutil/marshaler.h"

#include "pkg/protojson/json_text.h"

namespace api::yamlutil {

using pkg::protojson::JsonNode;
using fendral::errors::Result;

namespace {

Node StringNode(std::string_view raw) {
  std::string s = pkg::protojson::UnquoteJsonString(raw);
  bool multiline = s.find('\n') != std::string::npos;
  return Node::Scalar(std::move(s), Node::Tag::kStr, multiline ? Node::Style::kLiteral : Node::Style::kAny);
}

Node ToNode(const JsonNode& j) {
  switch (j.kind) {
    case JsonNode::Kind::kObject: {
      Node m = Node::Map();
      for (const auto& [key, value] : j.members) m.Add(StringNode(key), ToNode(value));
      return m;
    }
    case JsonNode::Kind::kArray: {
      Node s = Node::Seq();
      for (const auto& e : j.elements) s.Append(ToNode(e));
      return s;
    }
    case JsonNode::Kind::kString: return StringNode(j.text);
    default: return Node::Scalar(j.text, ResolvePlain(j.text));
  }
}

}  // namespace

MarshalOption Indent(int spaces) {
  return [spaces](MarshalOptions* o) { o->intend = spaces; };
}

Marshaler NewMarshaler(const std::vector<MarshalOption>& options) {
  MarshalOptions o;
  for (const auto& apply : options) apply(&o);
  return Marshaler(o);
}

Result<Node> JSONToNode(std::string_view json) {
  ORU_ASSIGN_OR_RETURN(JsonNode tree, pkg::protojson::ParseJson(json));
  return ToNode(tree);
}

Result<std::string> Marshaler::JSONToYAML(std::string_view json) {
  ORU_ASSIGN_OR_RETURN(Node node, JSONToNode(json));
  buf_.clear();
  buf_ = EmitYAML(node, {.indent = options_.intend});
  return buf_;
}

}  // namespace api::yamlutil
