#include "api/pkg/yamlutil/parse.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include <string_view>
#include <utility>
#include <vector>

#include "api/pkg/yamlutil/load.h"
#include "fendral/errors/wrapper.h"
#include "pkg/strutil/base64.h"

namespace api::yamlutil {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// A scalar whose text is not of the form its tag asks for; the message is
// this tool's own.
class ValueRefused : public YAML::ParserException {
 public:
  using YAML::ParserException::ParserException;
};

// The reader's tag names are resolved, however the text wrote them
// ("!!binary", a %TAG handle or the verbatim "!<tag:yaml.org,2002:binary>").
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
    if (name == "merge") return Node::Scalar(text, Node::Tag::kMerge);
    if (name == "binary") {
      // Base64 whose blanks and line breaks (a folded or block value's) are
      // not part of it.
      auto bytes = pkg::strutil::DecodeBase64(text, " \t\r\n");
      if (!bytes.ok()) throw ValueRefused(n.Mark(), "a binary value that is not Base64");
      return Node::Scalar(std::move(*bytes), Node::Tag::kBinary);
    }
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

// The parser's reasons in this tool's words, matched by their start (some
// reasons end with the offending text).
std::string Reason(const std::string& reason) {
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"end of map not found", "a mapping is not closed"},
      {"end of map flow not found", "a '{' mapping is not closed"},
      {"end of sequence not found", "a list is not closed"},
      {"end of sequence flow not found", "a '[' list is not closed"},
      {"illegal map value", "a ':' where no value can start"},
      {"illegal map key", "a key where none can start"},
      {"illegal block entry", "a '-' list entry where none can start"},
      {"illegal flow end", "a closing bracket with no opening one"},
      {"illegal EOF in scalar", "the text ends inside a quoted value"},
      {"illegal character in scalar", "a character that a plain value cannot hold"},
      {"illegal document indicator in scalar", "a document marker inside a value"},
      {"illegal tab when looking for indentation", "a tab in the indentation"},
      {"unknown escape character", "an unknown escape in a quoted value"},
      {"unknown token", "text that starts nothing known"},
      {"the referenced anchor is not defined", "an alias to an anchor that is not defined"},
      {"unexpected character in block scalar", "an unexpected character in a block value"},
      {"bad conversion", "a value of the wrong kind"},
  };
  for (const auto& [from, to] : kReasons) {
    if (std::string_view(reason).starts_with(from)) return std::string(to);
  }
  return "the text does not form a YAML document";
}

}  // namespace

std::string ErrorText(const YAML::Exception& e) {
  const bool own = dynamic_cast<const BoundExceeded*>(&e) != nullptr ||
                   dynamic_cast<const ByteRefused*>(&e) != nullptr || dynamic_cast<const ValueRefused*>(&e) != nullptr;
  const std::string reason = own ? e.msg : Reason(e.msg);
  if (e.mark.line < 0) return "invalid YAML: " + reason;
  return fmt::format("invalid YAML at line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, reason);
}

fendral::errors::Result<Node> ParseYAML(std::string_view text) {
  try {
    return FromYamlCpp(LoadDocument(std::string(text)));
  } catch (const YAML::Exception& e) {
    return fendral::errors::Plain(ErrorText(e));
  }
}

fendral::errors::Error ForEachYAMLDocument(std::string_view text,
                                           const std::function<fendral::errors::Error(const Node&)>& each) {
  try {
    for (const YAML::Node& doc : LoadDocuments(std::string(text))) {
      if (auto err = each(FromYamlCpp(doc))) return err;
    }
  } catch (const YAML::Exception& e) {
    return fendral::errors::Plain(ErrorText(e));
  }
  return nullptr;
}

bool IsNull(const Node& node) {
  if (node.kind() != Node::Kind::kScalar) return false;
  if (node.tag() == Node::Tag::kNull) return true;
  if (node.tag() != Node::Tag::kNone) return false;
  const std::string& v = node.value();
  return v.empty() || v == "~" || v == "null" || v == "Null" || v == "NULL";
}

}  // namespace api::yamlutil
