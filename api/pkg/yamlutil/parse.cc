#include "api/pkg/yamlutil/parse.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include "api/pkg/yamlutil/load.h"
#include "fendral/errors/wrapper.h"

namespace api::yamlutil {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

Node FromScalar(const YAML::Node& n) {
  const std::string& tag = n.Tag();
  const std::string& text = n.Scalar();
  // "?" marks a plain scalar, "!" a quoted or block one.
  if (tag == "?" || tag.empty()) return Node::Scalar(text, Node::Tag::kNone);
  if (tag == "!") return Node::String(text);
  if (std::string_view(tag).starts_with(kCoreTagPrefix)) {
    std::string_view name = std::string_view(tag).substr(kCoreTagPrefix.size());
    if (name == "int") return Node::Scalar(text, Node::Tag::kInt);
    if (name == "float") return Node::Scalar(text, Node::Tag::kFloat);
    if (name == "bool") return Node::Scalar(text, Node::Tag::kBool);
    if (name == "null") return Node::Null();
    if (name == "timestamp") return Node::Scalar(text, Node::Tag::kTimestamp);
  }
  return Node::String(text);
}

Node FromYamlCpp(const YAML::Node& n) {
  switch (n.Type()) {
    case YAML::NodeType::Map: {
      Node m = Node::Map();
      for (auto it = n.begin(); it != n.end(); ++it) m.Add(FromYamlCpp(it->first), FromYamlCpp(it->second));
      return m;
    }
    case YAML::NodeType::Sequence: {
      Node s = Node::Seq();
      for (const auto& item : n) s.Append(FromYamlCpp(item));
      return s;
    }
    case YAML::NodeType::Scalar: return FromScalar(n);
    default: return Node::Null();
  }
}

}  // namespace

fendral::errors::Result<Node> ParseYAML(std::string_view text) {
  try {
    return FromYamlCpp(LoadDocument(std::string(text)));
  } catch (const YAML::Exception& e) {
    return fendral::errors::Plain(
        fmt::format("yaml: line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg));
  }
}

bool IsNull(const Node& node) {
  if (node.kind() != Node::Kind::kScalar) return false;
  if (node.tag() == Node::Tag::kNull) return true;
  if (node.tag() != Node::Tag::kNone) return false;
  const std::string& v = node.value();
  return v.empty() || v == "~" || v == "null" || v == "Null" || v == "NULL";
}

}  // namespace api::yamlutil
