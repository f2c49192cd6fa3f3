#include "api/pkg/yamlutil/lookup.h"

#include <algorithm>
#include <utility>

namespace api::yamlutil {

namespace {

// A key whose tag resolves to the merge tag: given so (the reader resolves
// it however it was written), or implied by a plain "<<". A quoted "<<", or
// one tagged otherwise, is an ordinary key.
bool IsMergeKey(const Node& key) {
  if (key.kind() != Node::Kind::kScalar) return false;
  if (key.tag() == Node::Tag::kMerge) return true;
  return key.tag() == Node::Tag::kNone && key.style() == Node::Style::kAny && key.value() == "<<";
}

void Append(std::vector<const Node*>& to, const std::vector<const Node*>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<const Node*> ValuesOf(const Node& mapping, std::string_view key) {
  std::vector<const Node*> found;
  if (mapping.kind() != Node::Kind::kMapping) return found;
  const std::vector<Node>& content = mapping.content();
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    const Node& k = content[i];
    if (k.kind() == Node::Kind::kScalar && k.value() == key && !IsMergeKey(k)) found.push_back(&content[i + 1]);
  }
  if (!found.empty()) return found;
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    if (!IsMergeKey(content[i])) continue;
    const Node& merged = content[i + 1];
    if (merged.kind() != Node::Kind::kSequence) {
      Append(found, ValuesOf(merged, key));
      continue;
    }
    for (const Node& item : merged.content()) {
      std::vector<const Node*> values = ValuesOf(item, key);
      if (values.empty()) continue;
      Append(found, values);
      break;
    }
  }
  return found;
}

std::vector<const Node*> ValuesAt(const Node& node, std::initializer_list<std::string_view> path) {
  std::vector<const Node*> at = {&node};
  for (std::string_view key : path) {
    std::vector<const Node*> next;
    for (const Node* n : at) Append(next, ValuesOf(*n, key));
    at = std::move(next);
  }
  return at;
}

KeepNode KeepAlongPaths(std::initializer_list<std::string_view> keys) {
  return [keys = std::vector<std::string>(keys.begin(), keys.end())](const Node* key, const Node& node) {
    if (key == nullptr) return node.kind() == Node::Kind::kMapping && !node.content().empty();
    if (key->kind() != Node::Kind::kScalar) return false;
    return IsMergeKey(*key) || std::find(keys.begin(), keys.end(), key->value()) != keys.end();
  };
}

}  // namespace api::yamlutil
