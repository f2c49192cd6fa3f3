#include "sdk/iamkey/key_yaml.h"

#include <nlohmann/json.hpp>

#include "api/pkg/yamlutil/parse.h"
#include "pkg/protojson/dump.h"

namespace sdk::iamkey {
namespace {

using api::yamlutil::Node;

// A tree read from `source` with its scalars as written
// (api::yamlutil::LoadDocument). Keys are read as the text they are written
// as; one that is no text (api::yamlutil::IsTextKey) is a value of the wrong
// kind, named at its place in the text.
fendral::errors::Result<nlohmann::ordered_json> ToJSON(const Node& node, std::string_view source) {
  if (node.kind() == Node::Kind::kMapping) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const std::vector<Node>& pairs = node.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (!api::yamlutil::IsTextKey(pairs[i])) {
        return fendral::errors::Plain(api::yamlutil::WrongKindText(source, pairs[i]));
      }
      ORU_ASSIGN_OR_RETURN(out[pairs[i].value()], ToJSON(pairs[i + 1], source));
    }
    return out;
  }
  if (node.kind() == Node::Kind::kSequence) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Node& item : node.content()) {
      ORU_ASSIGN_OR_RETURN(nlohmann::ordered_json value, ToJSON(item, source));
      out.push_back(std::move(value));
    }
    return out;
  }
  if (api::yamlutil::IsNull(node)) return nullptr;
  const std::string& text = node.value();
  if (node.tag() != Node::Tag::kNone) return text;  // quoted or block text
  switch (api::yamlutil::ResolvePlain(text)) {
    case Node::Tag::kNull: return nullptr;
    case Node::Tag::kBool: return text[0] == 't' || text[0] == 'T';
    case Node::Tag::kInt:
      try {
        size_t used = 0;
        long long v = std::stoll(text, &used, 0);
        if (used == text.size()) return v;
      } catch (const std::exception&) {
      }
      return text;
    case Node::Tag::kFloat: try { return std::stod(text);
      } catch (const std::exception&) {
        return text;
      }
    default: return text;
  }
}

}  // namespace

fendral::errors::Result<api::yamlutil::Node> MarshalYAML(const Key& key) {
  ORU_ASSIGN_OR_RETURN(auto members, Members(key));
  api::yamlutil::Node out = api::yamlutil::Node::Map();
  for (const auto& m : members) {
    out.Add(m.name, m.is_number ? api::yamlutil::Node::Int(std::stoll(m.value)) : api::yamlutil::Node::String(m.value));
  }
  return out;
}

fendral::errors::Result<Key> UnmarshalYAML(const Node& node, std::string_view source) {
  if (node.kind() != Node::Kind::kMapping) return fendral::errors::Plain("the key is not a mapping");
  ORU_ASSIGN_OR_RETURN(nlohmann::ordered_json doc, ToJSON(node, source));
  ORU_ASSIGN_OR_RETURN(std::string text, pkg::protojson::Dump(doc));
  return ReadFromJSONBytes(text);
}

}  // namespace sdk::iamkey
