#include "api/pkg/yamlutil/lookup.h"

#include <algorithm>
#include <deque>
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

// The walk of ForEachResolvedPair, on a stack of its own rather than the
// program's: a chain of merges through aliases is as long as the aliases'
// bound lets it be, however shallow the text.
class MergeWalk {
 public:
  explicit MergeWalk(const PairVisitor& each) : each_(each) {}

  // The pairs of the mapping and of those it merges, in order; the first
  // merge value that lends nothing, or null.
  const Node* Run(const Node& mapping) {
    Enter(mapping, nullptr);
    while (!open_.empty()) Step(open_.back());
    return refused_;
  }

 private:
  // A mapping whose merge keys are being walked, the last first: of two
  // merge keys that lend one key, the later wins.
  struct Merging {
    const std::vector<Node>* content;
    KeySet* given;  // where the keys of the pairs handed on go, if anywhere
    // The keys the rest of its merges skip: those the mapping gives itself
    // and those its merges walked so far gave.
    KeySet taken;
    size_t next;  // the index in `content` past the next pair to look at, walking down
    // The list of mappings a merge key names, while it is walked: its next
    // item. An earlier item wins over a later one.
    const std::vector<Node>* items = nullptr;
    size_t item = 0;
    // The keys the mapping entered last gave, not yet among `taken`.
    KeySet these;
  };

  // Hands on the mapping's own pairs but those skipped, and opens its merge
  // keys, if it has any, for Step.
  void Enter(const Node& mapping, KeySet* given) {
    const std::vector<Node>& content = mapping.content();
    bool merges = false;
    for (size_t i = 0; i + 1 < content.size(); i += 2) {
      const Node& key = content[i];
      if (IsMergeKey(key)) {
        merges = true;
      } else if (!skipped_.Contains(key)) {
        each_(key, content[i + 1]);
        if (given != nullptr && key.kind() == Node::Kind::kScalar) given->insert(key.value());
      }
    }
    if (!merges) return;
    Merging& m = open_.emplace_back(Merging{.content = &content, .given = given, .next = content.size()});
    for (size_t i = 0; i + 1 < content.size(); i += 2) {
      if (!IsMergeKey(content[i]) && content[i].kind() == Node::Kind::kScalar) m.taken.insert(content[i].value());
    }
    skipped_.Push(m.taken);
  }

  // One step of the innermost mapping being merged: the next item of its
  // list, or its next merge key, or its end. A mapping entered that has
  // merge keys of its own is walked next, above `m`.
  void Step(Merging& m) {
    if (!m.these.empty()) {
      skipped_.Grow(m.taken, m.these);
      if (m.given != nullptr) m.given->insert(m.these.begin(), m.these.end());
      m.these.clear();
    }
    if (m.items != nullptr) {
      if (m.item < m.items->size()) {
        const Node& item = (*m.items)[m.item++];
        if (item.kind() != Node::Kind::kMapping) return Refuse(item);
        return Enter(item, &m.these);
      }
      m.items = nullptr;
    }
    const std::vector<Node>& content = *m.content;
    while (m.next > 0 && !IsMergeKey(content[m.next - 2])) m.next -= 2;
    if (m.next == 0) {
      skipped_.Pop(m.taken);
      open_.pop_back();
      return;
    }
    m.next -= 2;
    const Node& merged = content[m.next + 1];
    if (merged.kind() == Node::Kind::kMapping) return Enter(merged, &m.these);
    if (merged.kind() != Node::Kind::kSequence) return Refuse(merged);
    m.items = &merged.content();
    m.item = 0;
  }

  // Of the merge values that lend nothing, the one that stands first in the
  // text, whatever the order of the walk.
  void Refuse(const Node& node) {
    if (refused_ == nullptr || node.offset() < refused_->offset()) refused_ = &node;
  }

  const PairVisitor& each_;
  Skipped skipped_;
  // Innermost last; a deque, so that `given` stays where it points as
  // mappings are entered and left.
  std::deque<Merging> open_;
  const Node* refused_ = nullptr;
};

}  // namespace

const Node* ForEachResolvedPair(const Node& mapping, const PairVisitor& each) {
  if (mapping.kind() != Node::Kind::kMapping) return nullptr;
  return MergeWalk(each).Run(mapping);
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
