#include "api/pkg/yamlutil/load.h"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "api/pkg/yamlutil/lookup.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/base64.h"

namespace api::yamlutil {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// The anchor id of a node without one.
constexpr uint32_t kNoAnchor = UINT32_MAX;

// The bytes of a code point in UTF-8.
size_t UTF8Length(int32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// The bytes of the UTF-8 sequence that starts with `lead`.
size_t SequenceLength(char lead) {
  const auto c = static_cast<unsigned char>(lead);
  return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

Place PlaceOf(const yaml_mark_t& mark) { return {static_cast<int>(mark.line) + 1, static_cast<int>(mark.column) + 1}; }

// The parser's events of a text, one at a time, read as UTF-8 from the text
// after its byte order mark, as far as its first character that a YAML text
// cannot hold: the parser is handed the characters before it, and needing
// that one, is refused it. It reads each surrogate pair of escapes as the
// one character the pair encodes (EscapedPairs). The parser counts its marks
// in characters of what it reads; Offset turns one into a byte of the whole
// text in UTF-8.
class Events {
 public:
  // `text` is `source` as decoded.
  Events(std::string_view source, const DecodedText& text)
      : source_(source), text_(text.utf8()), pairs_(text_), bom_(text.bom()), refused_(text.Refused()) {
    if (yaml_parser_initialize(&parser_) == 0) throw std::bad_alloc();
    next_ = bom_;
    end_ = refused_ ? refused_->at : text_.size();
    yaml_parser_set_input(&parser_, &Events::Input, this);
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;
  ~Events() {
    if (held_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }

  // The next event, kept until the next call. Throws SyntaxFault where the
  // parser refuses the text, ByteRefused where it needs the refused
  // character.
  const yaml_event_t& Next() {
    if (held_) yaml_event_delete(&event_);
    held_ = false;
    if (yaml_parser_parse(&parser_, &event_) == 0) Fail();
    held_ = true;
    return event_;
  }

  // The byte of the whole text at a mark. The marks of one document come
  // in the order of the text but for short steps back, so the walk from the
  // mark before costs little.
  uint32_t Offset(const yaml_mark_t& mark) {
    const std::string_view input = text_.substr(bom_);
    while (chars_ < mark.index && bytes_ < input.size()) {
      bytes_ = std::min(bytes_ + SequenceLength(input[bytes_]), input.size());
      ++chars_;
    }
    while (chars_ > mark.index && bytes_ > 0) {
      do {
        --bytes_;
      } while (bytes_ > 0 && (static_cast<unsigned char>(input[bytes_]) & 0xC0) == 0x80);
      --chars_;
    }
    return static_cast<uint32_t>(bom_ + bytes_);
  }

  // The value of a scalar event that starts at this byte of the text.
  std::string Value(const yaml_event_t& e, uint32_t offset) {
    std::string value(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
    if (pairs_.empty()) return value;
    return pairs_.Restore(std::move(value), offset, Offset(e.end_mark),
                          e.data.scalar.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE);
  }

 private:
  // The parser's reader asks for more only when the characters it holds do
  // not reach as far as it must look; the end of what it may read is then
  // the refused character, or the end of the text.
  static int Input(void* data, unsigned char* buffer, size_t size, size_t* size_read) {
    auto* self = static_cast<Events*>(data);
    if (self->next_ == self->end_ && self->refused_) {
      self->reached_refused_ = true;
      return 0;
    }
    const size_t n = std::min(size, self->end_ - self->next_);
    std::memcpy(buffer, self->pairs_.text().data() + self->next_, n);
    self->next_ += n;
    *size_read = n;
    return 1;
  }

  [[noreturn]] void Fail() {
    if (parser_.error == YAML_MEMORY_ERROR) throw std::bad_alloc();
    if (reached_refused_) {
      const Place place = TextPlaces(source_).At(refused_->at);
      if (refused_->not_utf8) throw NotUTF8(place, refused_->reason);
      throw ByteRefused(place, refused_->reason);
    }
    // The parser's reader is handed only characters that a YAML text may
    // hold, in UTF-8: what it refuses is the scanner's or the parser's.
    const std::string problem = parser_.problem != nullptr ? parser_.problem : "";
    const size_t at = Offset(parser_.problem_mark);
    const auto character = [&](size_t i) {
      return std::string(text_.substr(i, i < text_.size() ? SequenceLength(text_[i]) : 0));
    };
    const std::string found = character(at);
    // The parser refuses a token where it looks at it, ahead of the scanner.
    const bool key = parser_.error == YAML_PARSER_ERROR && parser_.token_available != 0 &&
                     parser_.tokens.head->type == YAML_BLOCK_MAPPING_START_TOKEN;
    throw SyntaxFault(PlaceOf(parser_.problem_mark), problem, found,
                      parser_.context != nullptr ? PlaceOf(parser_.context_mark) : Place{},
                      character(at + found.size()), key);
  }

  std::string_view source_;
  std::string_view text_;
  EscapedPairs pairs_;
  size_t bom_;
  std::optional<DecodedText::Refusal> refused_;
  // What the parser has been handed: text_[bom_, next_), of [bom_, end_).
  size_t next_;
  size_t end_;
  bool reached_refused_ = false;
  yaml_parser_t parser_;
  yaml_event_t event_;
  bool held_ = false;
  // Where the last offset was found: a character of the input and its byte.
  size_t chars_ = 0;
  size_t bytes_ = 0;
};

// The anchor names of one document and the id of the node each names now:
// a name given again names the later node from there on.
class Anchors {
 public:
  uint32_t Add(const yaml_char_t* name) {
    if (name == nullptr) return kNoAnchor;
    const uint32_t id = next_++;
    ids_[reinterpret_cast<const char*>(name)] = id;
    return id;
  }
  uint32_t Find(const yaml_char_t* name, Place place) const {
    auto it = ids_.find(reinterpret_cast<const char*>(name));
    if (it == ids_.end()) throw ValueRefused(place, "an alias to an anchor that is not defined");
    return it->second;
  }

 private:
  std::unordered_map<std::string, uint32_t> ids_;
  uint32_t next_ = 0;
};

// Checks one document's nodes as they are read: keeps, for every anchored
// node, what it stands for once its aliases are expanded (the bytes of the
// nodes and texts a walk of it builds, and its levels of nesting); nothing
// of the document is kept. The bytes that aliases add are counted into
// `alias_bytes`, which the documents of one text share. A document read is
// walked as its readers resolve it (ForEachResolvedPair): a mapping that a
// merge key names adds the pairs it gives, those whose key the mapping and
// the merges before do not give, and an alias there counts those alone. A
// document `written_back` whole is walked as it is written, a merge key's
// value a value like any other, its aliases expanded whole: its levels and
// bytes are those it is written back with.
class Bounds {
 public:
  Bounds(int64_t& alias_bytes, bool written_back) : alias_bytes_(alias_bytes), written_back_(written_back) {}

  void Leaf(Place place, uint32_t anchor, const Node& node) {
    const Size size{.bytes = static_cast<int64_t>(sizeof(Node) + node.value().size()), .merge_key = IsMergeKey(node)};
    Remember(anchor, size, false, nullptr);
    Add(place, size, &node.value());
  }
  void Alias(Place place, uint32_t anchor) {
    if (anchors_[anchor].open) {
      // A node holding an alias of itself would be endless once walked.
      throw BoundExceeded(place, "alias refers to a node that contains it");
    }
    const Anchored& named = anchors_[anchor];
    if (named.pairs != nullptr && Lends()) {
      // A mapping lent to the mapping of a merge key: what it gives is
      // counted when that mapping ends.
      Lend({.pairs = named.pairs, .place = place, .aliased = true});
    } else {
      Count(place, named.size.bytes);
    }
    Add(place, named.size, nullptr);
  }
  // Every mapping and sequence open in the text is a level, whatever key
  // it is the value of: the tree is built no deeper than the bound.
  void Open(Place place, uint32_t anchor, Node::Kind kind) {
    Remember(anchor, Size{}, true, nullptr);
    const bool lent = Lends();
    const bool merge_list = kind == Node::Kind::kSequence && !open_.empty() && Merging(open_.back());
    open_.push_back({.anchor = anchor,
                     .place = place,
                     .size = Size{.levels = 1, .kind = kind},
                     .level = Level() + 1 - Lift(kind),
                     .records = records_.size(),
                     .lent = lent,
                     .merge_list = merge_list});
    if (open_.size() > static_cast<size_t>(pkg::protojson::kMaxNesting)) TooDeep(place);
  }
  void Close() {
    Container done = std::move(open_.back());
    open_.pop_back();
    std::shared_ptr<const Pairs> pairs;
    if (!written_back_ && done.size.kind == Node::Kind::kMapping) pairs = Resolve(done);
    records_.resize(done.records);
    Remember(done.anchor, done.size, false, pairs);
    if (done.lent && !open_.empty()) {
      if (pairs != nullptr) {
        Lend({.pairs = pairs, .place = done.place});
      } else if (done.merge_list) {
        for (Source& source : done.sources) Lend(std::move(source));
      }
    }
    Add(done.place, done.size, nullptr);
  }

 private:
  // A node with its aliases expanded: the bytes a tree of it takes; levels:
  // the mappings and sequences on the deepest path of what its keys mean,
  // the node itself included, where a mapping that a merge key names, or a
  // list of them, stands at the level of the mapping it lends its pairs to.
  struct Size {
    int64_t bytes = sizeof(Node);
    int levels = 0;
    Node::Kind kind = Node::Kind::kScalar;
    bool merge_key = false;  // a scalar's: it is a merge key where it is a key
  };
  // A pair of a mapping as its readers resolve it: its key's text (for a
  // scalar key, which a pair of the mapping or of a merge before takes),
  // and the bytes of its key and value.
  struct Pair {
    std::string key;
    bool scalar = false;
    int64_t bytes = 0;
  };
  using Pairs = std::vector<Pair>;
  // A mapping lent to the mapping of a merge key, in the order of the text.
  struct Source {
    std::shared_ptr<const Pairs> pairs;
    Place place;
    bool aliased = false;  // named by an alias, whose pairs it gives are counted
    int merge_key = 0;     // of the mapping's merge keys, the one it stands under
  };
  struct Container {
    uint32_t anchor;
    Place place;
    Size size;
    // Its level in what the keys mean, 1 at the top of the document: a
    // mapping that a merge key names stands at the level of the mapping it
    // lends its pairs to.
    int level;
    // A mapping's own pairs are records_ from here, while it is open.
    size_t records;
    // Whether it stands where a merge key lends it (or its items).
    bool lent = false;
    // A sequence's: whether it is the value of a merge key.
    bool merge_list = false;
    // A mapping's: whether its next node is a value, and that of a merge key.
    bool value_next = false;
    bool merging = false;
    int merge_keys = 0;
    // A mapping's: the text of its key waiting for its value, and its bytes.
    std::optional<std::string> key;
    int64_t key_bytes = 0;
    // What the merge keys of a mapping, or the items of a merge key's list,
    // lend.
    std::vector<Source> sources;
  };
  struct Anchored {
    Size size;
    bool open = false;  // its end is still to come
    std::shared_ptr<const Pairs> pairs;  // a mapping's, as its readers resolve it
  };

  // The level of the innermost open container; 0 outside them.
  int Level() const { return open_.empty() ? 0 : open_.back().level; }

  static bool Merging(const Container& c) { return c.size.kind == Node::Kind::kMapping && c.value_next && c.merging; }

  // Whether a mapping standing next in the open container is lent to a
  // merge: as a merge key's value, or as an item of its list.
  bool Lends() const {
    if (written_back_ || open_.empty()) return false;
    return Merging(open_.back()) || open_.back().merge_list;
  }

  // The levels of what its keys mean that a node of this kind standing next
  // in the open container adds less than it holds: a mapping that a merge
  // key names lends its pairs to the mapping of the key, at that mapping's
  // level, as the mappings of a list there lend theirs.
  int Lift(Node::Kind kind) const {
    if (written_back_ || open_.empty() || !Merging(open_.back())) return 0;
    return kind == Node::Kind::kMapping ? 1 : kind == Node::Kind::kSequence ? 2 : 0;
  }

  // A mapping lent to the open container: to the mapping under its last
  // merge key, or to the list of mappings it names.
  void Lend(Source source) {
    Container& to = open_.back();
    source.merge_key = to.merge_keys;
    to.sources.push_back(std::move(source));
  }

  // Counts bytes that aliases add.
  void Count(Place place, int64_t bytes) {
    alias_bytes_ += bytes;
    if (alias_bytes_ > kMaxAliasBytes) {
      throw BoundExceeded(place, "aliases expand to more than " + std::to_string(kMaxAliasBytes >> 20) + " MiB");
    }
  }

  // Adds a finished node to the container it stands in; `key` is a
  // scalar's text. What an alias names stands for the levels of what its
  // keys mean below that container's. A merge key's value adds what it
  // lends when the mapping ends (Resolve), but where it is written back.
  void Add(Place place, const Size& child, const std::string* key) {
    const int below = std::max(0, child.levels - Lift(child.kind));
    if (Level() + below > pkg::protojson::kMaxNesting) TooDeep(place);
    if (open_.empty()) return;
    Container* parent = &open_.back();
    parent->size.levels = std::max(parent->size.levels, below + 1);
    if (parent->size.kind != Node::Kind::kMapping) {
      parent->size.bytes += child.bytes;
      return;
    }
    if (!parent->value_next) {
      parent->merging = child.merge_key;
      parent->merge_keys += child.merge_key ? 1 : 0;
      parent->value_next = true;
      parent->size.bytes += child.bytes;
      if (!written_back_ && !child.merge_key) {
        parent->key = key != nullptr ? std::optional<std::string>(*key) : std::nullopt;
        parent->key_bytes = child.bytes;
      }
      return;
    }
    parent->value_next = false;
    if (written_back_ || !parent->merging) parent->size.bytes += child.bytes;
    if (written_back_ || parent->merging) return;
    const bool scalar = parent->key.has_value();
    records_.push_back({.key = scalar ? std::move(*parent->key) : std::string(),
                        .scalar = scalar,
                        .bytes = parent->key_bytes + child.bytes});
  }

  // The pairs of a mapping that ends as its readers resolve them
  // (MergeResolver::Merge): its own, then those the mappings its merge keys
  // lend give, the last key's first, each key taken once; their bytes are
  // added to the mapping's, and counted where an alias lends them. Kept
  // where an alias or a merge may use them.
  std::shared_ptr<const Pairs> Resolve(Container& done) {
    const bool kept = done.anchor != kNoAnchor || done.lent;
    if (done.sources.empty() && !kept) return nullptr;
    std::stable_sort(done.sources.begin(), done.sources.end(),
                     [](const Source& a, const Source& b) { return a.merge_key > b.merge_key; });
    std::unordered_set<std::string_view> taken;
    for (size_t i = done.records; i < records_.size(); ++i) {
      if (records_[i].scalar) taken.insert(records_[i].key);
    }
    Pairs given;
    std::vector<std::string_view> these;
    for (size_t n = 0; n < done.sources.size(); ++n) {
      const Source& source = done.sources[n];
      for (const Pair& pair : *source.pairs) {
        if (pair.scalar && taken.contains(pair.key)) continue;
        if (source.aliased) Count(source.place, pair.bytes);
        done.size.bytes += pair.bytes;
        given.push_back(pair);
        if (pair.scalar) these.push_back(pair.key);
      }
      if (n + 1 < done.sources.size()) taken.insert(these.begin(), these.end());
      these.clear();
    }
    if (!kept) return nullptr;
    auto pairs = std::make_shared<Pairs>(std::make_move_iterator(records_.begin() + done.records),
                                         std::make_move_iterator(records_.end()));
    pairs->insert(pairs->end(), std::make_move_iterator(given.begin()), std::make_move_iterator(given.end()));
    return pairs;
  }

  void Remember(uint32_t anchor, const Size& size, bool open, std::shared_ptr<const Pairs> pairs) {
    if (anchor == kNoAnchor) return;
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor] = {size, open, std::move(pairs)};
  }

  [[noreturn]] static void TooDeep(Place place) {
    throw BoundExceeded(place,
                        "document nested deeper than " + std::to_string(pkg::protojson::kMaxNesting) + " levels");
  }

  std::vector<Container> open_;
  std::vector<Anchored> anchors_;
  // The pairs of the open mappings, innermost last.
  Pairs records_;
  int64_t& alias_bytes_;
  const bool written_back_;
};

// A resolved scalar: the reader's tag names are resolved, however the text
// wrote them. `tag` is "?" for a plain scalar without one, "!" for any other
// without one.
Node ResolvedScalar(Place place, std::string_view tag, std::string text) {
  if (tag == "?") return Node::Scalar(std::move(text), Node::Tag::kNone);
  if (tag == "!") return Node::String(text);
  if (tag.starts_with(kCoreTagPrefix)) {
    std::string_view name = tag.substr(kCoreTagPrefix.size());
    if (name == "int") return Node::Scalar(std::move(text), Node::Tag::kInt);
    if (name == "float") return Node::Scalar(std::move(text), Node::Tag::kFloat);
    if (name == "bool") return Node::Scalar(std::move(text), Node::Tag::kBool);
    if (name == "null") return Node::Null();
    if (name == "timestamp") return Node::Scalar(std::move(text), Node::Tag::kTimestamp);
    if (name == "merge") return Node::Scalar(std::move(text), Node::Tag::kMerge);
    if (name == "binary") {
      // Base64 whose blanks and line breaks (a folded or block value's) are
      // not part of it.
      auto bytes = pkg::strutil::DecodeBase64(text, " \t\r\n");
      if (!bytes.ok()) throw ValueRefused(place, "a binary value that is not Base64");
      return Node::Scalar(std::move(*bytes), Node::Tag::kBinary);
    }
  }
  return Node::String(text);
}

Node WrittenScalar(std::string_view tag, std::string text) {
  if (tag == "?") return Node::Scalar(std::move(text), Node::Tag::kNone);
  // A scalar tagged null is null whatever its text, as a plain null word is.
  if (tag.starts_with(kCoreTagPrefix) && tag.substr(kCoreTagPrefix.size()) == "null") return Node::Null();
  return Node::Scalar(std::move(text), Node::Tag::kStr, tag == "!" ? Node::Style::kDoubleQuoted : Node::Style::kAny);
}

// Builds one document's tree from its nodes: each node is added to the
// container it stands in when it is finished, where `keep` lets it stay; an
// alias is a copy of the node its anchor names, which shares what that node
// holds (Node::Share). A scalar that does not fit its tag is refused when the
// document ends, so that a syntax error or a bound anywhere in the document
// is reported before it.
class TreeBuilder {
 public:
  TreeBuilder(Tags tags, const KeepNode& keep, const std::function<void(Node&)>& done)
      : tags_(tags), keep_(keep), done_(done) {}

  void End() {
    if (refused_) throw *refused_;
    // What only aliases could share is let go before the tree is used.
    anchors_ = {};
    done_(root_);
  }
  // A scalar, for Finish. A plain one without a tag that is null is held as
  // Node::Null() however the text writes it.
  Node Scalar(uint32_t offset, Place place, std::string_view tag, std::string value) {
    Node node = tag == "?" && IsNullWord(value) ? Node::Null() : Resolved(place, tag, std::move(value));
    node.set_offset(offset);
    return node;
  }
  // An anchor names an earlier node of its own document (Anchors refuses any
  // other). The alias stands at its own offset in the text; what it names
  // keeps its places.
  void Alias(uint32_t anchor, uint32_t offset) {
    Node node(anchors_[anchor]);
    node.set_offset(offset);
    Add(std::move(node));
  }
  void Open(Node node, uint32_t offset, uint32_t anchor) {
    node.set_offset(offset);
    open_.push_back({std::move(node), anchor});
  }
  void Close() {
    Unfinished done = std::move(open_.back());
    open_.pop_back();
    done.node.mutable_content().shrink_to_fit();
    Finish(std::move(done.node), done.anchor);
  }
  // A finished node, added where it stands and, with an anchor, kept for
  // its aliases.
  void Finish(Node node, uint32_t anchor) {
    if (anchor != kNoAnchor) {
      if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
      node.Share();
      anchors_[anchor] = node;
    }
    Add(std::move(node));
  }

 private:
  struct Unfinished {
    Node node;
    uint32_t anchor;
  };

  Node Resolved(Place place, std::string_view tag, std::string value) {
    if (tags_ == Tags::kAsWritten) return WrittenScalar(tag, std::move(value));
    try {
      return ResolvedScalar(place, tag, std::move(value));
    } catch (const ValueRefused& e) {
      if (!refused_) refused_ = e;
      return Node::Null();
    }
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
  const std::function<void(Node&)>& done_;
  std::vector<Unfinished> open_;
  std::vector<Node> anchors_;
  Node root_;
  std::optional<ValueRefused> refused_;
};

// The tag of a scalar event as the tree takes it: "?" for a plain scalar
// without one, "!" for any other without one.
std::string_view ScalarTag(const yaml_event_t& e) {
  if (e.data.scalar.tag != nullptr) return reinterpret_cast<const char*>(e.data.scalar.tag);
  return e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE ? "?" : "!";
}

// Reads the nodes of the document whose start was the last event, to its
// end, checked by `bounds` and built by `tree`.
void ReadDocument(Events& events, Bounds& bounds, TreeBuilder& tree) {
  // An anchor names a node of its own document only.
  Anchors anchors;
  for (;;) {
    const yaml_event_t& e = events.Next();
    const Place place = PlaceOf(e.start_mark);
    switch (e.type) {
      case YAML_DOCUMENT_END_EVENT:
        tree.End();
        return;
      case YAML_ALIAS_EVENT: {
        const uint32_t anchor = anchors.Find(e.data.alias.anchor, place);
        bounds.Alias(place, anchor);
        tree.Alias(anchor, events.Offset(e.start_mark));
        break;
      }
      case YAML_SCALAR_EVENT: {
        const uint32_t anchor = anchors.Add(e.data.scalar.anchor);
        const uint32_t offset = events.Offset(e.start_mark);
        Node node = tree.Scalar(offset, place, ScalarTag(e), events.Value(e, offset));
        bounds.Leaf(place, anchor, node);
        tree.Finish(std::move(node), anchor);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        const bool sequence = e.type == YAML_SEQUENCE_START_EVENT;
        const uint32_t anchor = anchors.Add(sequence ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
        bounds.Open(place, anchor, sequence ? Node::Kind::kSequence : Node::Kind::kMapping);
        tree.Open(sequence ? Node::Seq() : Node::Map(), events.Offset(e.start_mark), anchor);
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        bounds.Close();
        tree.Close();
        break;
      // The parser ends every document before the text, and gives nothing
      // after its end: the walk ends rather than wait for more.
      case YAML_STREAM_END_EVENT:
      case YAML_NO_EVENT:
        throw ReadFault(place, "the text ends inside a document");
      default:
        break;
    }
  }
}

// ReadDocuments, and once `each` has asked for no further document, the
// rest of the text as `later` says (nothing more read without it).
void Read(std::string_view text, Tags tags, const std::function<bool(Node& doc)>& each, const KeepNode& keep,
          const Later* later) {
  const DecodedText decoded(text);
  Events events(text, decoded);
  events.Next();  // the start of the stream
  int64_t alias_bytes = 0;
  // Reads the next document into a tree that `done` is handed; false at the
  // end of the text.
  const auto document = [&](const KeepNode& kept, const std::function<void(Node&)>& done) {
    if (events.Next().type == YAML_STREAM_END_EVENT) return false;
    Bounds bounds(alias_bytes, later != nullptr && *later == Later::kRefused);
    TreeBuilder tree(tags, kept, done);
    ReadDocument(events, bounds, tree);
    return true;
  };
  bool more = true;
  const std::function<void(Node&)> done = [&](Node& doc) { more = each(doc); };
  while (more) {
    if (!document(keep, done)) return;
  }
  if (later == nullptr) return;
  if (*later == Later::kRefused) {
    // Refused as it starts, before any of it is read.
    const yaml_event_t& next = events.Next();
    if (next.type == YAML_DOCUMENT_START_EVENT) {
      throw MoreDocuments(PlaceOf(next.start_mark), "a second document, where the text may hold one only");
    }
    return;
  }
  // Each later document is built as the first was, every node of it dropped
  // as soon as it is finished: only its root and its anchored nodes, all of
  // them empty, are kept while it is read.
  const KeepNode nothing = [](const Node*, const Node&) { return false; };
  const std::function<void(Node&)> drop = [](Node&) {};
  while (document(nothing, drop)) {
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

TextPlaces::TextPlaces(std::string_view text)
    : text_(text), wide_(WideText::Of(text)), bom_(wide_ ? 0 : pkg::protojson::UTF8MarkSize(text)) {
  Checkpoint at{.source = wide_ ? wide_->start() : 0};
  for (;;) {
    checkpoints_.push_back(at);
    const Checkpoint next = Walk(at, at.utf8 + kStride);
    if (next.utf8 == at.utf8) break;
    at = next;
  }
}

TextPlaces::Checkpoint TextPlaces::Walk(Checkpoint at, size_t to) const {
  // A line feed after a carriage return ends no second line.
  const auto count = [&at](int32_t c) {
    const bool crlf = c == '\n' && at.after_cr;
    at.after_cr = c == '\r';
    if (crlf) return;
    if (c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
      ++at.line;
      at.column = 0;
    } else {
      ++at.column;
    }
  };
  if (wide_) {
    while (at.utf8 < to) {
      const std::optional<WideText::Character> c = wide_->At(at.source);
      if (!c) break;
      count(c->code_point);
      at.utf8 += UTF8Length(c->code_point);
      at.source += c->size;
    }
    return at;
  }
  // A UTF-8 text, which may hold bytes that are not UTF-8, is read as
  // bytes, each that starts a sequence a character: U+0085 is C2 85, U+2028
  // and U+2029 are E2 80 A8 and E2 80 A9, breaks found at their last byte.
  to = std::min(to, text_.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
  for (size_t i = std::max(at.utf8, bom_); i < to; ++i) {
    const unsigned char c = byte(i);
    if ((c & 0xC0) != 0x80) {
      count(c);
    } else if ((c == 0x85 && i >= 1 && byte(i - 1) == 0xC2) ||
               ((c == 0xA8 || c == 0xA9) && i >= 2 && byte(i - 2) == 0xE2 && byte(i - 1) == 0x80)) {
      count(0x2028);  // a line break, as each of the three is
    }
  }
  at.utf8 = at.source = std::max(at.utf8, to);
  return at;
}

TextPlaces::Place TextPlaces::At(size_t offset) const {
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset,
                                      [](size_t o, const Checkpoint& c) { return o < c.utf8; });
  const Checkpoint at = Walk(*(after - 1), offset);
  return {static_cast<int>(at.line) + 1, static_cast<int>(at.column) + 1};
}

}  // namespace api::yamlutil
