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

thread_local size_t g_merge_steps = 0;

// Of the merge values that lend nothing, the one that stands first in the
// text.
void KeepFirst(const Node*& refused, const Node* node) {
  if (node != nullptr && (refused == nullptr || node->offset() < refused->offset())) refused = node;
}

// The mappings a merge value lends: itself, or the items of its list, each
// handed to `mapping`; any other value, or item, to `other`.
template <class Mapping, class Other>
void ForEachLent(const Node& value, Mapping mapping, Other other) {
  if (value.kind() == Node::Kind::kMapping) return mapping(value);
  if (value.kind() != Node::Kind::kSequence) return other(value);
  for (const Node& item : value.content()) {
    if (item.kind() == Node::Kind::kMapping) {
      mapping(item);
    } else {
      other(item);
    }
  }
}

}  // namespace

size_t MergeSteps() { return g_merge_steps; }

bool MergeResolver::HasMergeKey(const Node& mapping) {
  const std::vector<Node>& content = mapping.content();
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    if (IsMergeKey(content[i])) return true;
  }
  return false;
}

const MergeResolver::Resolved& MergeResolver::Resolve(const Node& mapping) {
  if (auto it = done_.find(&mapping.content()); it != done_.end()) return it->second;
  // The mappings with merge keys that `mapping` merges, each resolved
  // before those that merge it, on a stack of the resolver's own: a chain
  // of merges through aliases is as long as the aliases' bound lets it be.
  std::vector<std::pair<const Node*, bool>> open = {{&mapping, false}};
  while (!open.empty()) {
    auto& [node, entered] = open.back();
    if (done_.contains(&node->content())) {
      open.pop_back();
      continue;
    }
    if (!entered) {
      entered = true;
      const Node* merging = node;
      const std::vector<Node>& content = merging->content();
      for (size_t i = 0; i + 1 < content.size(); i += 2) {
        if (!IsMergeKey(content[i])) continue;
        ForEachLent(
            content[i + 1],
            [&](const Node& lent) {
              if (HasMergeKey(lent) && !done_.contains(&lent.content())) open.push_back({&lent, false});
            },
            [](const Node&) {});
      }
      continue;
    }
    const Node* ready = node;
    open.pop_back();
    done_.emplace(&ready->content(), Merge(*ready));
  }
  return done_.at(&mapping.content());
}

MergeResolver::Resolved MergeResolver::Merge(const Node& mapping) {
  Resolved out;
  // The keys the merges skip: those the mapping gives itself and those its
  // merges walked so far handed on.
  std::unordered_set<std::string_view> taken;
  const std::vector<Node>& content = mapping.content();
  for (size_t i = 0; i + 1 < content.size(); i += 2) {
    ++g_merge_steps;
    if (IsMergeKey(content[i])) continue;
    out.pairs.push_back({&content[i], &content[i + 1]});
    if (content[i].kind() == Node::Kind::kScalar) taken.insert(content[i].value());
  }
  std::vector<std::string_view> these;
  // Of the pairs a merged mapping lends, those whose key no pair before
  // gave; the keys it gave are taken once it is done, so that one mapping
  // giving a key twice hands it on twice.
  const auto lend = [&](const Node* key, const Node* value) {
    ++g_merge_steps;
    const bool scalar = key->kind() == Node::Kind::kScalar;
    if (scalar && !taken.empty() && taken.contains(key->value())) return;
    out.pairs.push_back({key, value});
    if (scalar) these.push_back(key->value());
  };
  // The mappings the merge keys lend, the last key's first; what the last
  // of them gives is taken by nothing after it.
  std::vector<const Node*> lent;
  for (size_t i = content.size() & ~size_t{1}; i >= 2; i -= 2) {
    if (!IsMergeKey(content[i - 2])) continue;
    ForEachLent(
        content[i - 1], [&](const Node& mapping) { lent.push_back(&mapping); },
        [&](const Node& other) { KeepFirst(out.refused, &other); });
  }
  for (size_t n = 0; n < lent.size(); ++n) {
    if (HasMergeKey(*lent[n])) {
      const Resolved& merged = done_.at(&lent[n]->content());
      KeepFirst(out.refused, merged.refused);
      for (const Pair& pair : merged.pairs) lend(pair.key, pair.value);
    } else {
      const std::vector<Node>& own = lent[n]->content();
      for (size_t j = 0; j + 1 < own.size(); j += 2) lend(&own[j], &own[j + 1]);
    }
    if (n + 1 < lent.size()) taken.insert(these.begin(), these.end());
    these.clear();
  }
  return out;
}

const Node* ForEachResolvedPair(const Node& mapping,
                                const std::function<void(const Node& key, const Node& value)>& each) {
  return MergeResolver().ForEach(mapping, each);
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
