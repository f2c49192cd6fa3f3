#include "api/pkg/yamlutil/load.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/base64.h"

namespace api::yamlutil {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// The bytes of a UTF-8 byte order mark that starts the text, which the
// parser reads past without counting them in its places.
size_t ByteOrderMark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

// The text as the parser's input, read in place.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Whether the scalar that starts at `at` (at its tag or anchor when it has
// one) is a quoted one whose closing quote the text lacks. The parser reads
// such a value to the end of the text as if it were closed there once a
// line end follows its last text.
bool QuoteLeftOpen(std::string_view text, size_t at) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = at;
  // The tag and anchor, with the blanks, line ends and comments between
  // them and the scalar itself.
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
    } else if (text[i] == '#') {
      i = std::min(text.find('\n', i), text.size());
    } else if (text[i] == '!' || text[i] == '&') {
      while (i < text.size() && !blank(text[i])) ++i;
    } else {
      break;
    }
  }
  if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return false;
  const char quote = text[i];
  for (++i; i < text.size(); ++i) {
    if (quote == '"' && text[i] == '\\') {
      ++i;  // the escaped character
    } else if (text[i] == quote) {
      // In single quotes a doubled quote stands for one.
      if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else {
        return false;
      }
    }
  }
  return true;
}

// Checks the parser's events of one document and hands them on to `next`:
// keeps, for every anchored node, how many nodes and how many levels of
// nesting it stands for once its aliases are expanded, and where the last
// scalar starts; nothing of the document is kept. The nodes aliases add are
// counted into `alias_nodes`, which the documents of one text share.
class CheckedEvents : public YAML::EventHandler {
 public:
  CheckedEvents(std::string_view text, int64_t& alias_nodes, YAML::EventHandler& next)
      : text_(text), alias_nodes_(alias_nodes), next_(next) {}

  void OnDocumentStart(const YAML::Mark& mark) override { next_.OnDocumentStart(mark); }
  // A quoted value left open runs to the end of the text, so it is the
  // document's last scalar.
  void OnDocumentEnd() override {
    if (last_scalar_ && QuoteLeftOpen(text_, ByteOrderMark(text_) + *last_scalar_)) {
      throw YAML::ParserException(TextPlaces(text_).MarkAt(text_.size()), YAML::ErrorMsg::EOF_IN_SCALAR);
    }
    next_.OnDocumentEnd();
  }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Leaf(mark, anchor);
    next_.OnNull(mark, anchor);
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Leaf(mark, anchor);
    last_scalar_ = static_cast<size_t>(mark.pos);
    next_.OnScalar(mark, tag, anchor, value);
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
    next_.OnAlias(mark, anchor);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    Open(mark, anchor);
    next_.OnSequenceStart(mark, tag, anchor, style);
  }
  void OnSequenceEnd() override {
    Close();
    next_.OnSequenceEnd();
  }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    Open(mark, anchor);
    next_.OnMapStart(mark, tag, anchor, style);
  }
  void OnMapEnd() override {
    Close();
    next_.OnMapEnd();
  }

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

  std::string_view text_;
  std::vector<Container> open_;
  std::vector<Anchored> anchors_;
  std::optional<size_t> last_scalar_;  // the parser's place of its start
  int64_t& alias_nodes_;
  YAML::EventHandler& next_;
};

// A resolved scalar: the reader's tag names are resolved, however the text
// wrote them.
Node ResolvedScalar(const YAML::Mark& mark, const std::string& tag, const std::string& text) {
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
      if (!bytes.ok()) throw ValueRefused(mark, "a binary value that is not Base64");
      return Node::Scalar(std::move(*bytes), Node::Tag::kBinary);
    }
  }
  return Node::String(text);
}

Node WrittenScalar(const std::string& tag, const std::string& text) {
  if (tag == "?" || tag.empty()) return Node::Scalar(text, Node::Tag::kNone);
  return Node::Scalar(text, Node::Tag::kStr, tag == "!" ? Node::Style::kDoubleQuoted : Node::Style::kAny);
}

// Builds one document's tree from its events: each node is added to the
// container it stands in when it is finished, where `keep` lets it stay; an
// alias is a copy of the node its anchor names. A scalar that does not fit
// its tag is refused when the document ends, so that a syntax error or a
// bound anywhere in the document is reported before it.
class TreeBuilder : public YAML::EventHandler {
 public:
  TreeBuilder(Tags tags, const KeepNode& keep, size_t bom, const std::function<void(Node&)>& done)
      : tags_(tags), keep_(keep), bom_(bom), done_(done) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {
    if (refused_) throw *refused_;
    done_(root_);
  }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Finish(Placed(Node::Null(), mark), anchor); }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Finish(Placed(Scalar(mark, tag, value), mark), anchor);
  }
  // An anchor names an earlier node of its own document (the parser refuses
  // any other).
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override { Add(Node(anchors_[anchor])); }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open_.push_back({Placed(Node::Seq(), mark), anchor});
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open_.push_back({Placed(Node::Map(), mark), anchor});
  }
  void OnMapEnd() override { Close(); }

 private:
  struct Open {
    Node node;
    YAML::anchor_t anchor;
  };

  Node Placed(Node node, const YAML::Mark& mark) const {
    node.set_offset(static_cast<uint32_t>(bom_ + mark.pos));
    return node;
  }

  Node Scalar(const YAML::Mark& mark, const std::string& tag, const std::string& value) {
    if (tags_ == Tags::kAsWritten) return WrittenScalar(tag, value);
    try {
      return ResolvedScalar(mark, tag, value);
    } catch (const ValueRefused& e) {
      if (!refused_) refused_ = e;
      return Node::Null();
    }
  }

  void Close() {
    Open done = std::move(open_.back());
    open_.pop_back();
    done.node.mutable_content().shrink_to_fit();
    Finish(std::move(done.node), done.anchor);
  }

  void Finish(Node node, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) {
      if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
      anchors_[anchor] = node;
    }
    Add(std::move(node));
  }

  void Add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return;
    }
    Node& parent = open_.back().node;
    std::vector<Node>& content = parent.mutable_content();
    const bool mapping = parent.kind() == Node::Kind::kMapping;
    // A key waits in the mapping for its value.
    if (mapping && content.size() % 2 == 0) {
      content.push_back(std::move(node));
      return;
    }
    if (keep_ && !keep_(mapping ? &content.back() : nullptr, node)) {
      if (mapping) content.pop_back();
      return;
    }
    content.push_back(std::move(node));
  }

  const Tags tags_;
  const KeepNode& keep_;
  const size_t bom_;
  const std::function<void(Node&)>& done_;
  std::vector<Open> open_;
  std::vector<Node> anchors_;
  Node root_;
  std::optional<ValueRefused> refused_;
};

// Throws ByteRefused at the first byte of the text that the parser would
// not read as written.
void CheckBytes(std::string_view text) {
  const size_t at = text.find_first_of(std::string_view("\0\x04", 2));
  if (at == std::string_view::npos) return;
  const pkg::protojson::TextPlace place = pkg::protojson::PlaceOf(text, at);
  YAML::Mark mark;
  mark.pos = static_cast<int>(at);
  mark.line = static_cast<int>(place.line - 1);
  mark.column = static_cast<int>(place.column - 1);
  throw ByteRefused(mark, text[at] == '\0' ? "a NUL byte, which a YAML text cannot hold"
                                           : "the control byte 0x04, which a YAML text cannot hold");
}

// Refuses the document that starts, before any of it is read.
class NoMoreDocuments : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark& mark) override {
    throw MoreDocuments(mark, "a second document, where the text may hold one only");
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// ReadDocuments, and once `each` has asked for no further document, the
// rest of the text as `later` says (nothing more read without it).
void Read(std::string_view text, Tags tags, const std::function<bool(Node& doc)>& each, const KeepNode& keep,
          const Later* later) {
  CheckBytes(text);
  TextBuffer buffer(text);
  std::istream in(&buffer);
  YAML::Parser parser(in);
  int64_t alias_nodes = 0;
  bool more = true;
  const std::function<void(Node&)> done = [&](Node& doc) { more = each(doc); };
  while (more) {
    // An anchor names a node of its own document only.
    TreeBuilder tree(tags, keep, ByteOrderMark(text), done);
    CheckedEvents checked(text, alias_nodes, tree);
    if (!parser.HandleNextDocument(checked)) return;
  }
  if (later == nullptr) return;
  if (*later == Later::kRefused) {
    NoMoreDocuments refuse;
    parser.HandleNextDocument(refuse);
    return;
  }
  // Each later document is built as the first was, every node of it dropped
  // as soon as it is finished: only its root and its anchored nodes, all of
  // them empty, are kept while it is read.
  const KeepNode nothing = [](const Node*, const Node&) { return false; };
  const std::function<void(Node&)> drop = [](Node&) {};
  for (;;) {
    TreeBuilder tree(tags, nothing, ByteOrderMark(text), drop);
    CheckedEvents checked(text, alias_nodes, tree);
    if (!parser.HandleNextDocument(checked)) return;
  }
}

}  // namespace

void ReadDocuments(std::string_view text, Tags tags, const std::function<bool(Node& doc)>& each, const KeepNode& keep) {
  Read(text, tags, each, keep, nullptr);
}

Node ReadFirstDocument(std::string_view text, Tags tags, Later later, bool* found) {
  Node first = Node::Null();
  bool any = false;
  Read(
      text, tags,
      [&](Node& doc) {
        first = std::move(doc);
        any = true;
        return false;
      },
      nullptr, &later);
  if (found != nullptr) *found = any;
  return first;
}

Node LoadDocument(std::string_view text, bool* found) {
  return ReadFirstDocument(text, Tags::kAsWritten, Later::kChecked, found);
}

namespace {

// The line and line start after the line feeds of text[from, to), starting
// from `at`; the search never looks past `to`.
template <class Checkpoint>
Checkpoint CountLines(std::string_view text, size_t from, size_t to, Checkpoint at) {
  const std::string_view part = text.substr(from, to - from);
  for (size_t i = part.find('\n'); i != std::string_view::npos; i = part.find('\n', i + 1)) {
    at = {at.line + 1, from + i + 1};
  }
  return at;
}

}  // namespace

TextPlaces::TextPlaces(std::string_view text) : text_(text), bom_(ByteOrderMark(text)) {
  Checkpoint at{1, 0};
  for (size_t block = 0; block <= text.size(); block += kStride) {
    checkpoints_.push_back(at);
    at = CountLines(text, block, std::min(block + kStride, text.size()), at);
  }
}

TextPlaces::Place TextPlaces::At(size_t offset) const {
  offset = std::min(offset, text_.size());
  const size_t block = offset / kStride;
  const Checkpoint at = CountLines(text_, block * kStride, offset, checkpoints_[block]);
  const size_t start = at.line == 1 ? bom_ : at.line_start;
  return {static_cast<int>(at.line), static_cast<int>(offset - std::min(start, offset) + 1)};
}

YAML::Mark TextPlaces::MarkAt(size_t offset) const {
  const Place place = At(offset);
  YAML::Mark mark;
  mark.pos = static_cast<int>(offset - std::min(bom_, offset));
  mark.line = place.line - 1;
  mark.column = place.column - 1;
  return mark;
}

}  // namespace api::yamlutil
