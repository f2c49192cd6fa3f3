#include "api/pkg/yamlutil/lookup.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "api/pkg/yamlutil/parse.h"

namespace api::yamlutil {

bool IsMergeKey(const Node& key) {
  if (key.kind() != Node::Kind::kScalar) return false;
  if (key.tag() == Node::Tag::kMerge) return true;
  return key.tag() == Node::Tag::kNone && key.style() == Node::Style::kAny && key.value() == "<<";
}

namespace {

void Append(std::vector<const Node*>& to, const std::vector<const Node*>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

using KeySet = std::unordered_set<std::string_view>;
using PairVisitor = std::function<void(const Node& key, const Node& value)>;

// The keys a walk skips: those of the sets that stand, each counted once
// for every set it is in, so that a look costs the same however long the
// chain of merges the walk is in.
class Skipped {
 public:
  bool Contains(const Node& key) const { return key.kind() == Node::Kind::kScalar && counts_.contains(key.value()); }
  void Push(const KeySet& set) {
    for (std::string_view key : set) ++counts_[key];
  }
  void Pop(const KeySet& set) {
    for (std::string_view key : set) {
      if (--counts_[key] == 0) counts_.erase(key);
    }
  }
  // Adds to a set that stands the keys of `more` it does not hold yet.
  void Grow(KeySet& set, const KeySet& more) {
    for (std::string_view key : more) {
      if (set.insert(key).second) ++counts_[key];
    }
  }

 private:
  std::unordered_map<std::string_view, int> counts_;
};

// ForEachResolvedPair, less the pairs whose key `skipped` holds; the key of
// each pair handed on is added to `given` where there is one.
const Node* Walk(const Node& mapping, Skipped& skipped, KeySet* given, const PairVisitor& each) {
  if (mapping.kind() != Node::Kind::kMapping) return nullptr;
  const std::vector<Node>& content = mapping.content();
  bool merges = false;
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    const Node& key = content[i];
    if (IsMergeKey(key)) {
      merges = true;
    } else if (!skipped.Contains(key)) {
      each(key, content[i + 1]);
      if (given != nullptr && key.kind() == Node::Kind::kScalar) given->insert(key.value());
    }
  }
  if (!merges) return nullptr;
  KeySet own;
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    if (!IsMergeKey(content[i]) && content[i].kind() == Node::Kind::kScalar) own.insert(content[i].value());
  }
  skipped.Push(own);
  const Node* refused = nullptr;
  const auto refuse = [&](const Node* node) {
    if (refused == nullptr) refused = node;
  };
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    if (!IsMergeKey(content[i])) continue;
    const Node& merged = content[i + 1];
    if (merged.kind() == Node::Kind::kMapping) {
      refuse(Walk(merged, skipped, given, each));
      continue;
    }
    if (merged.kind() != Node::Kind::kSequence) {
      refuse(&merged);
      continue;
    }
    KeySet earlier;
    for (const Node& item : merged.content()) {
      if (item.kind() != Node::Kind::kMapping) {
        refuse(&item);
        continue;
      }
      KeySet these;
      refuse(Walk(item, skipped, &these, each));
      skipped.Grow(earlier, these);
      if (given != nullptr) given->insert(these.begin(), these.end());
    }
    skipped.Pop(earlier);
  }
  skipped.Pop(own);
  return refused;
}

}  // namespace

const Node* ForEachResolvedPair(const Node& mapping, const PairVisitor& each) {
  Skipped skipped;
  return Walk(mapping, skipped, nullptr, each);
}

std::string MergedNoMappingText(std::string_view text, const Node& refused) {
  return RefusedNodeText(text, refused, "a merged value that is not a mapping");
}

std::vector<const Node*> ValuesOf(const Node& mapping, std::string_view key) {
  std::vector<const Node*> found;
  ForEachResolvedPair(mapping, [&](const Node& k, const Node& value) {
    if (k.kind() == Node::Kind::kScalar && k.value() == key) found.push_back(&value);
  });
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
