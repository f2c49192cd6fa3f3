#include "api/pkg/yamlutil/load.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include <yaml-cpp/eventhandler.h>

#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"

namespace api::yamlutil {

namespace {

// Follows the parser's events of one document and keeps, for every anchored
// node, how many nodes and how many levels of nesting it stands for once its
// aliases are expanded; nothing of the document is kept. The nodes aliases
// add are counted into `alias_nodes`, which the documents of one text share.
class BoundsCheck : public YAML::EventHandler {
 public:
  explicit BoundsCheck(int64_t& alias_nodes) : alias_nodes_(alias_nodes) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Leaf(mark, anchor); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string&) override {
    Leaf(mark, anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (anchor < anchors_.size() && anchors_[anchor].open) {
      // A node holding an alias of itself would be endless once walked.
      throw BoundExceeded(mark, "alias refers to a node that contains it");
    }
    const Size named = anchor < anchors_.size() ? anchors_[anchor].size : Size{};
    alias_nodes_ += named.nodes;
    if (alias_nodes_ > kMaxAliasNodes) {
      throw BoundExceeded(mark, "aliases expand to more than " + std::to_string(kMaxAliasNodes) + " nodes");
    }
    Add(mark, named);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  // Nodes counted with their expanded aliases; levels: the mappings and
  // sequences on the deepest path, the node itself included.
  struct Size {
    int64_t nodes = 1;
    int levels = 0;
  };
  struct Container {
    YAML::anchor_t anchor;
    YAML::Mark mark;
    Size size;
  };
  struct Anchored {
    Size size;
    bool open = false;  // its end is still to come
  };

  void Leaf(const YAML::Mark& mark, YAML::anchor_t anchor) {
    Remember(anchor, Size{}, false);
    Add(mark, Size{});
  }

  void Open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    Remember(anchor, Size{}, true);
    open_.push_back({anchor, mark, Size{.nodes = 1, .levels = 1}});
    if (open_.size() > static_cast<size_t>(pkg::protojson::kMaxNesting)) TooDeep(mark);
  }

  void Close() {
    Container done = open_.back();
    open_.pop_back();
    Remember(done.anchor, done.size, false);
    Add(done.mark, done.size);
  }

  // Adds a finished node to the container it stands in.
  void Add(const YAML::Mark& mark, const Size& child) {
    if (open_.size() + child.levels > static_cast<size_t>(pkg::protojson::kMaxNesting)) TooDeep(mark);
    if (open_.empty()) return;
    Size& parent = open_.back().size;
    parent.nodes += child.nodes;
    parent.levels = std::max(parent.levels, child.levels + 1);
  }

  void Remember(YAML::anchor_t anchor, const Size& size, bool open) {
    if (anchor == YAML::NullAnchor) return;
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor] = {size, open};
  }

  [[noreturn]] static void TooDeep(const YAML::Mark& mark) {
    throw BoundExceeded(
        mark, "document nested deeper than " + std::to_string(pkg::protojson::kMaxNesting) + " levels");
  }

  std::vector<Container> open_;
  std::vector<Anchored> anchors_;
  int64_t& alias_nodes_;
};

// Throws ByteRefused at the first byte of the text that the parser would
// not read as written.
void CheckBytes(const std::string& text) {
  const size_t at = text.find_first_of(std::string_view("\0\x04", 2));
  if (at == std::string::npos) return;
  const pkg::protojson::TextPlace place = pkg::protojson::PlaceOf(text, at);
  YAML::Mark mark;
  mark.pos = static_cast<int>(at);
  mark.line = static_cast<int>(place.line - 1);
  mark.column = static_cast<int>(place.column - 1);
  throw ByteRefused(mark, text[at] == '\0' ? "a NUL byte, which a YAML text cannot hold"
                                           : "the control byte 0x04, which a YAML text cannot hold");
}

// Follows the next document's events through a BoundsCheck of its own (an
// anchor names a node of its own document only), adding to the text's count
// of alias nodes; false at the end of the text.
bool CheckNextDocument(YAML::Parser& parser, int64_t& alias_nodes) {
  BoundsCheck check(alias_nodes);
  return parser.HandleNextDocument(check);
}

}  // namespace

YAML::Node LoadDocument(const std::string& text) {
  bool found = false;
  return LoadDocument(text, &found);
}

YAML::Node LoadDocument(const std::string& text, bool* found) {
  CheckBytes(text);
  std::istringstream in(text);
  YAML::Parser parser(in);
  int64_t alias_nodes = 0;
  *found = CheckNextDocument(parser, alias_nodes);
  if (!*found) return YAML::Node();
  return YAML::Load(text);
}

std::vector<YAML::Node> LoadDocuments(const std::string& text) {
  CheckBytes(text);
  std::istringstream in(text);
  YAML::Parser parser(in);
  int64_t alias_nodes = 0;
  while (CheckNextDocument(parser, alias_nodes)) {
  }
  return YAML::LoadAll(text);
}

}  // namespace api::yamlutil
