// Reading a value out of a parsed document as a YAML reader resolves it: a
// merge key ("<<: *base", or "<<: [*first, *second]", the tag of "<<" implied
// or given) lends the keys of its mappings to the mapping it stands in,
// unless that mapping gives them itself; of two merge keys that lend one
// key the later wins, of the mappings of one list the first. Keys are
// compared by the value the reader gives them (a binary key by its bytes).
//
//   for (const Node* v : ValuesAt(doc, {"spec", "metadata", "owner"})) Check(*v);
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/node.h"

namespace api::yamlutil {

// Whether a mapping's key is a merge key: one whose tag resolves to the
// merge tag (the reader resolves it however it was written), or a plain
// "<<" without one. A quoted "<<", or one tagged otherwise, is an ordinary
// key.
bool IsMergeKey(const Node& key);

// Hands `each` the pairs of a mapping as a YAML reader resolves them: its
// own pairs in order, merge keys aside; then, for each merge key from the
// last to the first, the pairs of the mapping it names, or of each mapping
// of the list it names in order, each merged mapping resolved the same way,
// less those whose key the mapping gives itself or a merge handed on
// before: a key is handed on once, unless one mapping gives it twice.
// Gives the value of a merge key (or item of its list) that is not a
// mapping, which lends nothing, that stands first in the text; null when
// there is none. Nothing for a node that is not a mapping.
const Node* ForEachResolvedPair(const Node& mapping,
                                const std::function<void(const Node& key, const Node& value)>& each);

// The pairs of mappings as ForEachResolvedPair resolves them, for a walk
// of many mappings of one tree: the merges of each mapping are resolved
// once, however many mappings merge it, so that a tree's merges (a chain
// of them through aliases too) cost the pairs they resolve to. The tree
// must outlive the resolver and stay as it is.
class MergeResolver {
 public:
  // Hands `each` the mapping's resolved pairs, as ForEachResolvedPair does,
  // and gives what that gives.
  template <class Each>
  const Node* ForEach(const Node& mapping, Each&& each) {
    if (mapping.kind() != Node::Kind::kMapping) return nullptr;
    if (!HasMergeKey(mapping)) {
      const std::vector<Node>& content = mapping.content();
      for (size_t i = 0; i + 1 < content.size(); i += 2) each(content[i], content[i + 1]);
      return nullptr;
    }
    const Resolved& resolved = Resolve(mapping);
    for (const Pair& pair : resolved.pairs) each(*pair.key, *pair.value);
    return resolved.refused;
  }

 private:
  struct Pair {
    const Node* key;
    const Node* value;
  };
  struct Resolved {
    std::vector<Pair> pairs;
    const Node* refused = nullptr;
  };

  static bool HasMergeKey(const Node& mapping);
  // Those of a mapping that has merge keys, kept for the mappings that
  // merge it; by its content, which its copies (an alias's) share.
  const Resolved& Resolve(const Node& mapping);
  // Those of a mapping whose merged mappings with merge keys are resolved.
  Resolved Merge(const Node& mapping);

  std::unordered_map<const std::vector<Node>*, Resolved> done_;
};

// How many pairs this thread's resolvers have looked at to resolve merge
// keys, a mapping's own pairs and those merged into it: what a test of the
// cost of merges counts.
size_t MergeSteps();

// The error text of a value that ForEachResolvedPair gives as lending
// nothing, at its place in `text` (RefusedNodeText).
std::string MergedNoMappingText(std::string_view text, const Node& refused);

// The values of `key` in a mapping: those the mapping gives itself (more
// than one where the key is given twice); failing those, the one its merge
// keys bring in, as ForEachResolvedPair resolves them. None for a node that
// is not a mapping. The pointers point into `mapping`.
std::vector<const Node*> ValuesOf(const Node& mapping, std::string_view key);

// The values at the end of a path of keys, each step read as ValuesOf.
std::vector<const Node*> ValuesAt(const Node& node, std::initializer_list<std::string_view> path);

// A document reduced to what ValuesAt reads of it along paths made of these
// keys, as the filter of a tree being read (KeepNode): the pairs of a
// mapping whose key is one of them or a merge key, and the items of a
// sequence that are mappings keeping a pair (a list of mappings merged).
// ValuesAt finds the same values in the tree so read as in the whole one.
KeepNode KeepAlongPaths(std::initializer_list<std::string_view> keys);

}  // namespace api::yamlutil
