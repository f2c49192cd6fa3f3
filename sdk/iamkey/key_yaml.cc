#include "sdk/iamkey/key_yaml.h"

#include <vector>

#include "api/pkg/yamlutil/doc_value.h"
#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/parse.h"

namespace sdk::iamkey {
namespace {

using api::yamlutil::Node;

// The first key in the tree that is no text (api::yamlutil::IsTextKey), in
// the order of the text; null when there is none. A walk on a stack of its
// own.
const Node* FirstKeyNotText(const Node& root) {
  struct Next {
    const Node* node;
    bool key;
  };
  std::vector<Next> next = {{&root, false}};
  while (!next.empty()) {
    const auto [node, key] = next.back();
    next.pop_back();
    if (key && !api::yamlutil::IsTextKey(*node)) return node;
    const bool mapping = node->kind() == Node::Kind::kMapping;
    const std::vector<Node>& content = node->content();
    for (size_t i = content.size(); i-- > 0;) next.push_back({&content[i], mapping && i % 2 == 0});
  }
  return nullptr;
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
  if (const Node* key = FirstKeyNotText(node)) {
    return fendral::errors::Plain(api::yamlutil::WrongKindText(source, *key));
  }
  pkg::protojson::Document doc;
  ORU_ASSIGN_OR_RETURN(doc.root, api::yamlutil::DocValueOf(node, source));
  doc.place = [source](uint32_t offset) {
    const api::yamlutil::Place at = api::yamlutil::TextPlaces(source).At(offset);
    return pkg::protojson::TextPlace{.line = static_cast<size_t>(at.line), .column = static_cast<size_t>(at.column)};
  };
  return ReadFromDocument(doc);
}

}  // namespace sdk::iamkey
