#include "sdk/iamkey/key_yaml.h"

#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>

#include "api/pkg/yamlutil/parse.h"
#include "pkg/protojson/dump.h"

namespace sdk::iamkey {
namespace {

nlohmann::ordered_json ToJSON(const YAML::Node& node) {
  if (node.IsMap()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& item : node) out[item.first.as<std::string>()] = ToJSON(item.second);
    return out;
  }
  if (node.IsSequence()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& item : node) out.push_back(ToJSON(item));
    return out;
  }
  if (!node.IsScalar()) return nullptr;
  const std::string& text = node.Scalar();
  if (node.Tag() != "?") return text;  // quoted or block text
  switch (api::yamlutil::ResolvePlain(text)) {
    case api::yamlutil::Node::Tag::kNull: return nullptr;
    case api::yamlutil::Node::Tag::kBool: return node.as<bool>();
    case api::yamlutil::Node::Tag::kInt:
      try {
        size_t used = 0;
        long long v = std::stoll(text, &used, 0);
        if (used == text.size()) return v;
      } catch (const std::exception&) {
      }
      return text;
    case api::yamlutil::Node::Tag::kFloat: try { return std::stod(text);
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

fendral::errors::Result<Key> UnmarshalYAML(const YAML::Node& node) {
  if (!node.IsMap()) return fendral::errors::Plain("the key is not a mapping");
  nlohmann::ordered_json doc;
  try {
    doc = ToJSON(node);
  } catch (const YAML::Exception& e) {
    return fendral::errors::Plain(api::yamlutil::ErrorText(e));
  }
  ORU_ASSIGN_OR_RETURN(std::string text, pkg::protojson::Dump(doc));
  return ReadFromJSONBytes(text);
}

}  // namespace sdk::iamkey
