#include "pkg/protojson/json_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unordered_set>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/wire_format_lite.h>

#include "pkg/protojson/document.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/number_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/protojson/wire_fields.h"

namespace pkg::protojson {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

namespace gp = google::protobuf;
using Lite = gp::internal::WireFormatLite;

constexpr char kHex[] = "0123456789abcdef";

// The character as the syntax errors show it: in single quotes, with the
// quote characters escaped.
std::string QuoteChar(char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
  static const char* names[] = {"\\x00", "\\x01", "\\x02", "\\x03", "\\x04", "\\x05", "\\x06", "\\a",
                                "\\b",   "\\t",   "\\n",   "\\v",   "\\f",   "\\r",   "\\x0e", "\\x0f"};
  if (u < 0x10) return std::string("'") + names[u] + "'";
  std::string s = "'\\x";
  s += kHex[u >> 4];
  s += kHex[u & 0xF];
  return s + "'";
}

// An object or array opened at byte `at` (from 0) one level deeper than the bound.
Error NestingError(size_t at) {
  return std::make_shared<JsonFault>("document nested deeper than " + std::to_string(kMaxNesting) + " levels", at + 1);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number token is past a double's range. Only one with an
// exponent, or with as many digits as the largest double has (309), can be.
bool PastDoubleRange(std::string_view token) {
  if (token.find_first_of("eE") == std::string_view::npos && token.size() < 309) return false;
  const std::string written(token);
  return std::isinf(std::strtod(written.c_str(), nullptr));
}

// Whose text a parser reads: the tool's own, whose faults it tells by what
// it met ("invalid JSON: unexpected ..."), or a text from outside, which it
// refuses as Read refuses it: at the byte where the JSON library gives up
// on the text, and where it holds bytes that are not UTF-8 or an escape of
// half a surrogate pair, which the tool's own text never does.
enum class Reading { kOwn, kOutside };

// One token of the text as the parser scans it: where it ends, or the
// character it is refused at (the text's size for its end) and, for the
// tool's own text, what was being read there.
struct Scan {
  size_t end = 0;
  size_t fault = std::string_view::npos;
  const char* context = nullptr;
  // Whether the fault leaves an escape undefined, where CutJsonText cuts the
  // text: the library never reads the character refused.
  bool in_escape = false;
  bool ok() const { return fault == std::string_view::npos; }
};

Scan Refused(size_t at, const char* context) { return {.fault = at, .context = context}; }
Scan RefusedEscape(size_t at, const char* context) { return {.fault = at, .context = context, .in_escape = true}; }

// How a parser fills the tree it builds: a JsonNode keeps each scalar's
// text as written; a document's value (DocValue) holds a string's decoded
// text and each key as a value of its own, at the key's first byte.
void SetKind(JsonNode* node, JsonNode::Kind kind) { node->kind = kind; }
void SetKind(DocValue* node, JsonNode::Kind kind) {
  switch (kind) {
    case JsonNode::Kind::kObject:
      node->kind = DocValue::Kind::kMapping;
      return;
    case JsonNode::Kind::kArray:
      node->kind = DocValue::Kind::kList;
      return;
    case JsonNode::Kind::kString:
      node->kind = DocValue::Kind::kText;
      return;
    case JsonNode::Kind::kNumber:
      node->kind = DocValue::Kind::kNumber;
      return;
    case JsonNode::Kind::kTrue:
    case JsonNode::Kind::kFalse:
      node->kind = DocValue::Kind::kBool;
      node->truth = kind == JsonNode::Kind::kTrue;
      return;
    case JsonNode::Kind::kNull:
      node->kind = DocValue::Kind::kNull;
      return;
  }
}
// The token of a scalar whose kind is set.
void SetText(JsonNode* node, std::string_view token) { node->text = std::string(token); }
void SetText(DocValue* node, std::string_view token) {
  node->text = node->kind == DocValue::Kind::kText ? UnquoteJsonString(token) : std::string(token);
}
void AddMember(JsonNode* node, std::string_view key, uint32_t, JsonNode&& value) {
  node->members.emplace_back(std::string(key), std::move(value));
}
void AddMember(DocValue* node, std::string_view key, uint32_t key_at, DocValue&& value) {
  // Room for the key and its value at once: an object of one member, of
  // which a large payload may hold a great many, takes one allocation.
  if (node->items.capacity() - node->items.size() < 2) {
    node->items.reserve(std::max<size_t>(2, 2 * node->items.capacity()));
  }
  node->items.push_back({.kind = DocValue::Kind::kText, .offset = key_at, .text = UnquoteJsonString(key)});
  node->items.push_back(std::move(value));
}
void AddElement(JsonNode* node, JsonNode&& value) { node->elements.push_back(std::move(value)); }
void AddElement(DocValue* node, DocValue&& value) { node->items.push_back(std::move(value)); }
// The tree of a member's or an element's value, before it is read.
JsonNode ChildOf(const JsonNode&) { return {}; }
DocValue ChildOf(const DocValue&) { return {}; }

// --- the wire form of a Struct's members (ReadStructWire) ---

// What the members are written into as the text is read: one buffer of all
// their bytes, the keys of the objects open, and the first fault of the
// text that the reader of messages refuses, after which nothing more is
// written and the text is read on for its syntax and for a fault the
// reader would meet first.
struct WireWriter {
  std::string bytes;
  StructWire::Fault fault;
  // Each key of the objects open, by where its text stands in `bytes` and
  // its size; an object's keys stay where they are written until it ends.
  std::vector<std::pair<size_t, size_t>> keys;
  // Where each member of the top object starts in `bytes`.
  std::vector<size_t> members;

  bool refused() const { return fault.kind != StructWire::Fault::Kind::kNone; }
  // Takes a fault of what starts at `offset` where the reader, which walks
  // the document in the order of the text, meets it before the one found
  // so far: a key given twice is found once its value is read, after the
  // faults inside that value.
  void Refuse(StructWire::Fault::Kind kind, JsonNode::Kind value, uint32_t offset, std::string text = {}) {
    if (refused() && fault.subject.offset <= offset) return;
    fault = {.kind = kind, .subject = {.offset = offset, .text = std::move(text)}};
    SetKind(&fault.subject, value);
  }
};

// The keys of an object that has more than a few, by where each key's field
// (its tag, its length and its text) stands in its writer's buffer, found by
// a hash of its text: no copy of a key is made, and a key costs a few
// bytes. Open addressing, the table at most three quarters full.
class KeyTable {
 public:
  static size_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }
  // Whether it holds `key`, whose Hash is `hash`.
  bool Contains(const std::string& bytes, std::string_view key, size_t hash) const {
    if (slots_.empty()) return false;
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      if (slots_[i] == kEmpty) return false;
      if (KeyAt(bytes, slots_[i]) == key) return true;
    }
  }
  // A key that it does not hold, whose field stands at `field`, and its Hash.
  void Insert(const std::string& bytes, size_t field, size_t hash) {
    if (4 * (count_ + 1) > 3 * slots_.size()) Grow(bytes);
    Place(field, hash);
    ++count_;
  }

 private:
  static constexpr uint64_t kEmpty = UINT64_MAX;

  // The text of the key whose field stands at `field`: a one-byte tag, the
  // length as a varint, the text.
  static std::string_view KeyAt(const std::string& bytes, uint64_t field) {
    size_t i = field + 1;
    uint64_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes[i++]);
      size |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return std::string_view(bytes).substr(i, size);
  }
  size_t Mask() const { return slots_.size() - 1; }
  void Place(uint64_t field, size_t hash) {
    size_t i = hash & Mask();
    while (slots_[i] != kEmpty) i = (i + 1) & Mask();
    slots_[i] = field;
  }
  void Grow(const std::string& bytes) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(32, 2 * old.size()), kEmpty);
    for (uint64_t field : old) {
      if (field != kEmpty) Place(field, Hash(KeyAt(bytes, field)));
    }
  }

  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

// One value of the text as a google.protobuf.Value, its bytes from `start`
// on in its writer's buffer: a scalar's are the Value's own; an object's or
// a list's are its Struct's entries or its ListValue's items, which the
// Value's head goes before once the value is read whole.
struct WireValue {
  WireWriter* out = nullptr;
  // The level of the Value message as the reader of messages counts it
  // (message_reader.h); the top object's, which is the Struct itself, one
  // less than the Struct's.
  int level = 0;
  bool root = false;
  uint32_t offset = 0;
  JsonNode::Kind kind = JsonNode::Kind::kNull;
  size_t start = 0;
  size_t keys_from = 0;  // an object's first key in out->keys
  // An object's keys, once it has more than a few.
  std::unique_ptr<KeyTable> many;
};

// The fields of a map entry: its key and its value.
constexpr int kEntryKeyField = 1;
constexpr int kEntryValueField = 2;

// The keys of an object looked up one by one, before they are kept in a set.
constexpr size_t kFewKeys = 8;

WireValue ChildOf(const WireValue& parent) {
  // A member's Value stands in an entry of its Struct's map, two levels
  // below the Struct; an item's in its ListValue, one below.
  const int below = parent.kind == JsonNode::Kind::kObject ? 2 : 1;
  return {.out = parent.out, .level = parent.level + 1 + below};
}

void SetKind(WireValue* node, JsonNode::Kind kind) {
  using Fault = StructWire::Fault;
  node->kind = kind;
  WireWriter& out = *node->out;
  node->keys_from = out.keys.size();
  if (out.refused()) return;
  if (node->root && kind != JsonNode::Kind::kObject) {
    out.Refuse(Fault::Kind::kTopLevel, kind, node->offset);
    return;
  }
  // The reader refuses a Value past the deepest level, and one whose Struct
  // or ListValue is past it.
  const bool holds = kind == JsonNode::Kind::kObject || kind == JsonNode::Kind::kArray;
  if (node->level + (holds ? 1 : 0) > kMaxMessageNesting) {
    out.Refuse(Fault::Kind::kNested, kind, node->offset);
    return;
  }
  node->start = out.bytes.size();
}

// A Value's text, as its string_value: the token's characters decoded.
void AppendText(std::string* bytes, std::string_view token) {
  char head[kMaxWireHead];
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (inner.find('\\') == std::string_view::npos) {
    bytes->append(head, PutWireHead(gp::Value::kStringValueFieldNumber, inner.size(), head));
    bytes->append(inner);
    return;
  }
  const std::string text = UnquoteJsonString(token);
  bytes->append(head, PutWireHead(gp::Value::kStringValueFieldNumber, text.size(), head));
  bytes->append(text);
}

void SetText(WireValue* node, std::string_view token) {
  using gp::Value;
  WireWriter& out = *node->out;
  if (out.refused()) {
    // A scalar refused for its place is named by its text.
    if (out.fault.kind != StructWire::Fault::Kind::kTopLevel && out.fault.subject.offset == node->offset) {
      SetText(&out.fault.subject, token);
    }
    return;
  }
  // A scalar Value is its one field: at most a tag and eight bytes.
  uint8_t field[9];
  size_t size = 2;
  switch (node->kind) {
    case JsonNode::Kind::kString:
      AppendText(&out.bytes, token);
      return;
    case JsonNode::Kind::kNumber: {
      const double d = DoubleOfNumber(token, DocValue::Notation::kDecimal);
      if (std::isinf(d)) {
        out.Refuse(StructWire::Fault::Kind::kPastRange, node->kind, node->offset, std::string(token));
        return;
      }
      field[0] = static_cast<uint8_t>(Lite::MakeTag(Value::kNumberValueFieldNumber, Lite::WIRETYPE_FIXED64));
      google::protobuf::io::CodedOutputStream::WriteLittleEndian64ToArray(Lite::EncodeDouble(d), field + 1);
      size = sizeof field;
      break;
    }
    case JsonNode::Kind::kTrue:
    case JsonNode::Kind::kFalse:
      field[0] = static_cast<uint8_t>(Lite::MakeTag(Value::kBoolValueFieldNumber, Lite::WIRETYPE_VARINT));
      field[1] = node->kind == JsonNode::Kind::kTrue ? 1 : 0;
      break;
    case JsonNode::Kind::kNull:
      field[0] = static_cast<uint8_t>(Lite::MakeTag(Value::kNullValueFieldNumber, Lite::WIRETYPE_VARINT));
      field[1] = 0;
      break;
    default:
      return;
  }
  out.bytes.append(reinterpret_cast<const char*>(field), size);
}

// The head a read value's bytes take to be a whole Value, put at `out`
// (room for kMaxWireHead bytes): that of its struct_value or list_value,
// none for a scalar's. Returns its size.
size_t PutValueHead(const WireValue& value, char* out) {
  const size_t size = value.out->bytes.size() - value.start;
  if (value.kind == JsonNode::Kind::kObject) return PutWireHead(gp::Value::kStructValueFieldNumber, size, out);
  if (value.kind == JsonNode::Kind::kArray) return PutWireHead(gp::Value::kListValueFieldNumber, size, out);
  return 0;
}

// Whether the object `node` has a member named `key` already; `*hash` is
// the key's KeyTable::Hash where the object keeps its keys in a table.
bool HasKey(const WireValue& node, std::string_view key, size_t* hash) {
  const WireWriter& out = *node.out;
  if (node.many != nullptr || out.keys.size() - node.keys_from >= kFewKeys) *hash = KeyTable::Hash(key);
  if (node.many != nullptr) return node.many->Contains(out.bytes, key, *hash);
  for (size_t i = node.keys_from; i < out.keys.size(); ++i) {
    if (std::string_view(out.bytes).substr(out.keys[i].first, out.keys[i].second) == key) return true;
  }
  return false;
}

// Keeps `key` as a member's of the object `node`, its field standing at
// `field` and its text at `at`: by its place while the object has a few, in
// a table after.
void KeepKey(WireValue* node, std::string_view key, size_t hash, size_t field, size_t at) {
  WireWriter& out = *node->out;
  if (node->many == nullptr && out.keys.size() - node->keys_from < kFewKeys) {
    out.keys.emplace_back(at, key.size());
    return;
  }
  if (node->many == nullptr) {
    node->many = std::make_unique<KeyTable>();
    for (size_t i = node->keys_from; i < out.keys.size(); ++i) {
      // A key's field is its tag and its length before its text.
      const size_t key_at = out.keys[i].first;
      char head[kMaxWireHead];
      node->many->Insert(out.bytes, key_at - PutWireHead(kEntryKeyField, out.keys[i].second, head),
                         KeyTable::Hash(std::string_view(out.bytes).substr(key_at, out.keys[i].second)));
    }
    out.keys.resize(node->keys_from);
  }
  node->many->Insert(out.bytes, field, hash);
}

void AddMember(WireValue* node, std::string_view key, uint32_t key_offset, WireValue&& value) {
  WireWriter& out = *node->out;
  if (value.kind == JsonNode::Kind::kObject) out.keys.resize(value.keys_from);
  // Past a fault, only a key before it is looked at: one given twice is
  // met before the fault.
  if (out.refused() && (out.fault.kind == StructWire::Fault::Kind::kTopLevel || key_offset > out.fault.subject.offset)) {
    return;
  }
  std::string decoded;
  std::string_view name = key.substr(1, key.size() - 2);
  if (name.find('\\') != std::string_view::npos) name = decoded = UnquoteJsonString(key);
  size_t hash = 0;
  if (HasKey(*node, name, &hash)) {
    out.Refuse(StructWire::Fault::Kind::kTwice, JsonNode::Kind::kString, key_offset, std::string(name));
    return;
  }
  if (out.refused()) return;
  // The map entry: its key (field 1) and its Value (field 2). A member of
  // the top object is one of the Struct's entries on its own, which its
  // caller heads; any other is an entry of a Struct inside a Value, headed
  // here as the field of that Struct.
  char value_head[kMaxWireHead];
  const size_t value_head_size = PutValueHead(value, value_head);
  const size_t value_size = value_head_size + (out.bytes.size() - value.start);
  char key_head[kMaxWireHead];
  const size_t key_head_size = PutWireHead(kEntryKeyField, name.size(), key_head);
  char value_field[kMaxWireHead];
  const size_t value_field_size = PutWireHead(kEntryValueField, value_size, value_field);
  char entry_head[kMaxWireHead];
  const size_t entry_head_size =
      node->root ? 0
                 : PutWireHead(gp::Struct::kFieldsFieldNumber, key_head_size + name.size() + value_field_size + value_size,
                               entry_head);
  // The heads and the key, in one piece before the value's bytes.
  const size_t head_size = entry_head_size + key_head_size + name.size() + value_field_size + value_head_size;
  out.bytes.insert(value.start, head_size, '\0');
  char* at = out.bytes.data() + value.start;
  for (std::string_view piece : {std::string_view(entry_head, entry_head_size), std::string_view(key_head, key_head_size),
                                 name, std::string_view(value_field, value_field_size),
                                 std::string_view(value_head, value_head_size)}) {
    std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  }
  KeepKey(node, name, hash, value.start + entry_head_size, value.start + entry_head_size + key_head_size);
  if (node->root) out.members.push_back(value.start);
}

void AddElement(WireValue* node, WireValue&& value) {
  WireWriter& out = *node->out;
  if (value.kind == JsonNode::Kind::kObject) out.keys.resize(value.keys_from);
  if (out.refused()) return;
  char head[2 * kMaxWireHead];
  const size_t value_head_size = PutValueHead(value, head + kMaxWireHead);
  const size_t value_size = value_head_size + (out.bytes.size() - value.start);
  char item_head[kMaxWireHead];
  const size_t item_head_size = PutWireHead(gp::ListValue::kValuesFieldNumber, value_size, item_head);
  std::memmove(head + kMaxWireHead - item_head_size, item_head, item_head_size);
  out.bytes.insert(value.start, head + kMaxWireHead - item_head_size, item_head_size + value_head_size);
}

template <Reading kReading, class Tree = JsonNode>
class Parser {
 public:
  // `root` is the tree the document's value is read into.
  explicit Parser(std::string_view src, Tree root = Tree()) : src_(src), root_(std::move(root)) {}

  Result<Tree> Document() {
    if (Error mark = RefuseByteOrderMark(src_)) return mark;
    Tree node = std::move(root_);
    SkipSpace();
    if (Error e = Value(&node, 0, "where a value should start")) return e;
    SkipSpace();
    if (pos_ < src_.size()) return Unexpected("after the end of the document");
    return node;
  }

 private:
  Error Syntax(const std::string& context) {
    if (pos_ >= src_.size()) return fendral::errors::Plain("invalid JSON: unexpected end of input");
    return fendral::errors::Plain("invalid JSON: unexpected " + QuoteChar(src_[pos_]) + " " + context);
  }

  // A character refused where it stands, at pos_.
  Error RefusedHere(const char* context) {
    if constexpr (kReading == Reading::kOwn) {
      return Syntax(context);
    } else {
      return FaultAt(src_, pos_ + 1);
    }
  }

  // A token, starting at pos_, that the grammar does not take where it
  // stands: the library reads it whole before it refuses it, so that the
  // byte it names is the token's last, or the one its scan refuses.
  Error Unexpected(const char* context) {
    if constexpr (kReading == Reading::kOwn) {
      return Syntax(context);
    } else {
      return TokenRefusal(pos_);
    }
  }

  // The refusal of a token's scan: pos_ moves to the character refused.
  Error Fail(const Scan& scan) {
    pos_ = scan.fault;
    if constexpr (kReading == Reading::kOutside) {
      if (scan.in_escape) return NotJsonAt(scan.fault + 1);
    }
    return RefusedHere(scan.context);
  }

  // The refusal, as Read gives it, of a token that starts at `at` and
  // stands where the grammar takes none of its kind: the library reads the
  // token whole before it refuses it, so that the byte it names is the
  // token's last, or the one its scan refuses.
  Error TokenRefusal(size_t at) const {
    if (at >= src_.size()) return FaultAt(src_, src_.size() + 1);
    Scan scan;
    switch (src_[at]) {
      case '"':
        scan = ScanString(at);
        break;
      case 't':
        scan = ScanLiteral(at, "true", nullptr);
        break;
      case 'f':
        scan = ScanLiteral(at, "false", nullptr);
        break;
      case 'n':
        scan = ScanLiteral(at, "null", nullptr);
        break;
      default:
        if (src_[at] != '-' && !IsDigit(src_[at])) return FaultAt(src_, at + 1);
        scan = ScanNumber(at);
        // Read hands the library "0" in place of a number past a double's
        // range where a value may start (CutJsonText), which it refuses
        // there.
        if (scan.ok() && (at == 0 || std::string_view(" \t\n\r[,:").find(src_[at - 1]) != std::string_view::npos) &&
            PastDoubleRange(src_.substr(at, scan.end - at))) {
          return FaultAt(src_, at + 1);
        }
    }
    if (scan.ok()) return FaultAt(src_, scan.end);
    if (scan.in_escape) return NotJsonAt(scan.fault + 1);
    return FaultAt(src_, scan.fault + 1);
  }

  void SkipSpace() {
    while (pos_ < src_.size() &&
           (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\n' || src_[pos_] == '\r')) {
      ++pos_;
    }
  }

  Scan ScanLiteral(size_t at, std::string_view word, const char* context) const {
    for (size_t k = 0; k < word.size(); ++k) {
      if (at + k >= src_.size() || src_[at + k] != word[k]) return Refused(at + k, context);
    }
    return {.end = at + word.size()};
  }

  Error Literal(Tree* node, JsonNode::Kind kind, std::string_view word, const char* context) {
    SetKind(node, kind);
    SetText(node, word);
    const Scan scan = ScanLiteral(pos_, word, context);
    if (!scan.ok()) return Fail(scan);
    pos_ = scan.end;
    return nullptr;
  }

  Error Value(Tree* node, int depth, const char* context) {
    if (pos_ >= src_.size()) return RefusedHere(context);
    node->offset = static_cast<uint32_t>(pos_);
    char c = src_[pos_];
    if ((c == '{' || c == '[') && depth >= kMaxNesting) return NestingError(pos_);
    switch (c) {
      case '{':
        return Object(node, depth);
      case '[':
        return Array(node, depth);
      case '"': {
        SetKind(node, JsonNode::Kind::kString);
        std::string_view token;
        if (Error e = String(&token)) return e;
        SetText(node, token);
        return nullptr;
      }
      case 't':
        return Literal(node, JsonNode::Kind::kTrue, "true", "in the literal true");
      case 'f':
        return Literal(node, JsonNode::Kind::kFalse, "false", "in the literal false");
      case 'n':
        return Literal(node, JsonNode::Kind::kNull, "null", "in the literal null");
      default:
        if (c == '-' || IsDigit(c)) {
          SetKind(node, JsonNode::Kind::kNumber);
          const Scan scan = ScanNumber(pos_);
          if (!scan.ok()) return Fail(scan);
          SetText(node, src_.substr(pos_, scan.end - pos_));
          pos_ = scan.end;
          return nullptr;
        }
        return RefusedHere(context);
    }
  }

  bool DigitAt(size_t i) const { return i < src_.size() && IsDigit(src_[i]); }

  Scan ScanNumber(size_t at) const {
    size_t i = at;
    if (src_[i] == '-') {
      ++i;
      if (!DigitAt(i)) return Refused(i, "in a number");
    }
    if (src_[i] == '0') {
      ++i;
    } else {
      while (DigitAt(i)) ++i;
    }
    if (i < src_.size() && src_[i] == '.') {
      ++i;
      if (!DigitAt(i)) return Refused(i, "after the decimal point of a number");
      while (DigitAt(i)) ++i;
    }
    if (i < src_.size() && (src_[i] == 'e' || src_[i] == 'E')) {
      ++i;
      if (i < src_.size() && (src_[i] == '+' || src_[i] == '-')) ++i;
      if (!DigitAt(i)) return Refused(i, "in the exponent of a number");
      while (DigitAt(i)) ++i;
    }
    return {.end = i};
  }

  // The four hex digits of a \u escape after `at`, or the first that is none.
  Scan ScanHex4(size_t at, int* value) const {
    *value = 0;
    for (size_t k = at + 1; k <= at + 4; ++k) {
      if (k >= src_.size() || !IsHex(src_[k])) return RefusedEscape(k, "in a \\u escape");
      *value = *value * 16 + HexValue(src_[k]);
    }
    return {.end = at + 5};
  }

  // A \u escape at `at` (its "u"), for a text from outside: half of a
  // surrogate pair is refused where the library finds it missing its
  // other half, at the last digit of the escape or at the character that
  // should start the next one.
  Scan ScanUnicodeEscape(size_t at) const {
    int unit = 0;
    Scan scan = ScanHex4(at, &unit);
    if constexpr (kReading == Reading::kOutside) {
      if (!scan.ok()) return scan;
      const size_t last = scan.end - 1;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return Refused(last, nullptr);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (last + 1 >= src_.size() || src_[last + 1] != '\\') return Refused(last + 1, nullptr);
        if (last + 2 >= src_.size() || src_[last + 2] != 'u') return RefusedEscape(last + 2, nullptr);
        int low = 0;
        scan = ScanHex4(last + 2, &low);
        if (scan.ok() && (low < 0xDC00 || low > 0xDFFF)) return Refused(scan.end - 1, nullptr);
      }
    }
    return scan;
  }

  Scan ScanString(size_t at) const {
    size_t i = at + 1;
    while (true) {
      if (i >= src_.size()) return Refused(i, "in a string");
      unsigned char c = static_cast<unsigned char>(src_[i]);
      if (c == '"') return {.end = i + 1};
      if (c < 0x20) return Refused(i, "in a string");
      if (c == '\\') {
        ++i;
        if (i >= src_.size()) return Refused(i, "in a string escape");
        const char e = src_[i];
        if (e == 'u') {
          const Scan escape = ScanUnicodeEscape(i);
          if (!escape.ok()) return escape;
          i = escape.end;
          continue;
        }
        if (!std::strchr("\"\\/bfnrt", e) || e == 0) return RefusedEscape(i, "in a string escape");
        ++i;
        continue;
      }
      if constexpr (kReading == Reading::kOutside) {
        if (c >= 0x80) {
          int size;
          if (DecodeCodePoint(src_, i, &size) < 0) return Refused(i, nullptr);
          i += size;
          continue;
        }
      }
      ++i;
    }
  }

  // A string's token, quotes and escapes as written.
  Error String(std::string_view* token) {
    const Scan scan = ScanString(pos_);
    if (!scan.ok()) return Fail(scan);
    *token = src_.substr(pos_, scan.end - pos_);
    pos_ = scan.end;
    return nullptr;
  }

  Error Object(Tree* node, int depth) {
    SetKind(node, JsonNode::Kind::kObject);
    ++pos_;
    SkipSpace();
    if (pos_ < src_.size() && src_[pos_] == '}') {
      ++pos_;
      return nullptr;
    }
    while (true) {
      SkipSpace();
      if (pos_ >= src_.size() || src_[pos_] != '"') return Unexpected("where an object key should start");
      const auto key_at = static_cast<uint32_t>(pos_);
      std::string_view key;
      if (Error e = String(&key)) return e;
      SkipSpace();
      if (pos_ >= src_.size() || src_[pos_] != ':') return Unexpected("after an object key, where ':' belongs");
      ++pos_;
      SkipSpace();
      Tree value = ChildOf(*node);
      if (Error e = Value(&value, depth + 1, "where a value should start")) return e;
      AddMember(node, key, key_at, std::move(value));
      SkipSpace();
      if (pos_ < src_.size() && src_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < src_.size() && src_[pos_] == '}') {
        ++pos_;
        return nullptr;
      }
      return Unexpected("after an object member, where ',' or '}' belongs");
    }
  }

  Error Array(Tree* node, int depth) {
    SetKind(node, JsonNode::Kind::kArray);
    ++pos_;
    SkipSpace();
    if (pos_ < src_.size() && src_[pos_] == ']') {
      ++pos_;
      return nullptr;
    }
    while (true) {
      SkipSpace();
      Tree value = ChildOf(*node);
      if (Error e = Value(&value, depth + 1, "where a value should start")) return e;
      AddElement(node, std::move(value));
      SkipSpace();
      if (pos_ < src_.size() && src_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < src_.size() && src_[pos_] == ']') {
        ++pos_;
        return nullptr;
      }
      return Unexpected("after an array element, where ',' or ']' belongs");
    }
  }

  std::string_view src_;
  Tree root_;
  size_t pos_ = 0;
};

void AppendRaw(std::string* out, std::string_view raw, bool escape_html) {
  if (!escape_html) {
    out->append(raw);
    return;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '<' || c == '>' || c == '&') {
      out->append("\\u00");
      out->push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      out->push_back(kHex[c & 0xF]);
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' && (raw[i + 2] & ~1) == '\xA8') {
      out->append("\\u202");
      out->push_back(kHex[raw[i + 2] & 0xF]);
      i += 2;
    } else {
      out->push_back(c);
    }
  }
}

void WriteCompact(const JsonNode& n, bool escape_html, std::string* out) {
  switch (n.kind) {
    case JsonNode::Kind::kObject: {
      out->push_back('{');
      bool first = true;
      for (const auto& [key, value] : n.members) {
        if (!first) out->push_back(',');
        first = false;
        AppendRaw(out, key, escape_html);
        out->push_back(':');
        WriteCompact(value, escape_html, out);
      }
      out->push_back('}');
      return;
    }
    case JsonNode::Kind::kArray: {
      out->push_back('[');
      bool first = true;
      for (const auto& e : n.elements) {
        if (!first) out->push_back(',');
        first = false;
        WriteCompact(e, escape_html, out);
      }
      out->push_back(']');
      return;
    }
    case JsonNode::Kind::kString:
      AppendRaw(out, n.text, escape_html);
      return;
    default:
      out->append(n.text);
  }
}

void NewLine(std::string* out, std::string_view prefix, std::string_view indent, int depth) {
  out->push_back('\n');
  out->append(prefix);
  for (int i = 0; i < depth; ++i) out->append(indent);
}

void WriteIndented(const JsonNode& n, std::string_view prefix, std::string_view indent, int depth,
                   std::string* out) {
  switch (n.kind) {
    case JsonNode::Kind::kObject:
      if (n.members.empty()) {
        out->append("{}");
        return;
      }
      out->push_back('{');
      for (size_t i = 0; i < n.members.size(); ++i) {
        if (i > 0) out->push_back(',');
        NewLine(out, prefix, indent, depth + 1);
        out->append(n.members[i].first);
        out->append(": ");
        WriteIndented(n.members[i].second, prefix, indent, depth + 1, out);
      }
      NewLine(out, prefix, indent, depth);
      out->push_back('}');
      return;
    case JsonNode::Kind::kArray:
      if (n.elements.empty()) {
        out->append("[]");
        return;
      }
      out->push_back('[');
      for (size_t i = 0; i < n.elements.size(); ++i) {
        if (i > 0) out->push_back(',');
        NewLine(out, prefix, indent, depth + 1);
        WriteIndented(n.elements[i], prefix, indent, depth + 1, out);
      }
      NewLine(out, prefix, indent, depth);
      out->push_back(']');
      return;
    default:
      out->append(n.text);
  }
}

// The end of the number token that starts at `at`, as JSON writes one ("-",
// then "0" or digits not led by "0", a fraction, an exponent), or `at` where
// none starts there.
size_t NumberEnd(std::string_view text, size_t at) {
  size_t i = at;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return at;
  }
  const size_t whole = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return whole;
  }
  const size_t plain = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return plain;
  }
  return i;
}

}  // namespace

Result<JsonNode> ParseJson(std::string_view src) { return Parser<Reading::kOwn>(src).Document(); }

Result<JsonNode> ReadTree(std::string_view text) { return Parser<Reading::kOutside>(text).Document(); }

Result<DocValue> ReadDocValue(std::string_view text) { return Parser<Reading::kOutside, DocValue>(text).Document(); }

Result<StructWire> ReadStructWire(std::string_view text, int level) {
  WireWriter out;
  // Room for the wire form of most texts, which is a few times the text's
  // size at most: the buffer then grows in place, and what of it goes
  // unwritten is never touched.
  out.bytes.reserve(3 * text.size());
  Parser<Reading::kOutside, WireValue> parser(text, WireValue{.out = &out, .level = level - 1, .root = true});
  ORU_ASSIGN_OR_RETURN(WireValue root, parser.Document());
  StructWire wire;
  if (out.refused()) {
    wire.fault = std::move(out.fault);
    return wire;
  }
  wire.bytes = std::move(out.bytes);
  wire.members = std::move(out.members);
  return wire;
}

std::string_view StructWire::Entry(size_t i) const {
  const size_t end = i + 1 < members.size() ? members[i + 1] : bytes.size();
  return std::string_view(bytes).substr(members[i], end - members[i]);
}

Error NotJsonAt(size_t byte) { return std::make_shared<JsonFault>("not valid JSON", byte); }

Error FaultAt(std::string_view text, size_t byte) {
  const size_t bad = InvalidUTF8At(text);
  if (bad < byte) return std::make_shared<NotUTF8Error>("not valid UTF-8 at byte " + std::to_string(bad + 1));
  return NotJsonAt(byte);
}

JsonCut CutJsonText(std::string_view text) {
  JsonCut cut;
  const auto cut_at = [&cut](size_t at, Error refusal) {
    cut.at = at;
    cut.refusal = std::move(refusal);
    return std::move(cut);
  };
  size_t numbers = 0;
  int depth = 0;
  char quote = 0;  // the quote of the string the walk is in, 0 outside
  bool escaped = false;
  int hex_owed = 0;  // the digits a \u escape still needs
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return cut_at(i, NotJsonAt(i + 1));
    if (hex_owed > 0) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return cut_at(i, NotJsonAt(i + 1));
      --hex_owed;
    } else if (escaped) {
      escaped = false;
      if (c == 'u') {
        hex_owed = 4;
      } else if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) {
        return cut_at(i, NotJsonAt(i + 1));
      }
    } else if (quote != 0) {
      if (c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxNesting) return cut_at(i, NestingError(i));
    } else if (c == '}' || c == ']') {
      --depth;
    } else if ((c == '-' || IsDigit(c)) &&
               (i == 0 || std::string_view(" \t\n\r[,:").find(text[i - 1]) != std::string_view::npos)) {
      const size_t end = NumberEnd(text, i);
      if (end == i) continue;
      if (PastDoubleRange(text.substr(i, end - i))) cut.past_range.push_back({.at = i, .end = end, .ordinal = numbers});
      ++numbers;
      i = end - 1;
    }
  }
  return cut_at(text.size(), nullptr);
}

Error RefuseByteOrderMark(std::string_view text) {
  const auto mark = ByteOrderMarkOf(text);
  if (!mark) return nullptr;
  return fendral::errors::Plain("the text starts with a " + std::string(mark->encoding) + " byte order mark");
}

std::string UnquoteJsonString(std::string_view raw) {
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
  std::string out;
  out.reserve(raw.size());
  const auto read_hex4 = [&](size_t at) {
    int v = 0;
    for (size_t k = at; k < at + 4; ++k) v = v * 16 + HexValue(raw[k]);
    return v;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\' || i + 1 >= raw.size()) {
      out.push_back(c);
      continue;
    }
    char e = raw[++i];
    switch (e) {
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        // i is at 'u'; the four digits follow (validated by the parser).
        if (i + 4 >= raw.size()) {
          out.append(raw.substr(i - 1));
          return out;
        }
        int cp = read_hex4(i + 1);
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < raw.size() && raw.substr(i + 1, 2) == "\\u") {
          int lo = read_hex4(i + 3);
          if (lo >= 0xDC00 && lo < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            i += 6;
          }
        }
        AppendCodePoint(&out, cp);
        break;
      }
      default: out.push_back(e);
    }
  }
  return out;
}

Result<std::string> Compact(std::string_view src, bool escape_html) {
  ORU_ASSIGN_OR_RETURN(JsonNode node, ParseJson(src));
  std::string out;
  WriteCompact(node, escape_html, &out);
  return out;
}

Result<std::string> Indent(std::string_view src, std::string_view prefix, std::string_view indent) {
  ORU_ASSIGN_OR_RETURN(JsonNode node, ParseJson(src));
  std::string out;
  WriteIndented(node, prefix, indent, 0, &out);
  return out;
}

std::string QuoteJSON(std::string_view s, bool escape_html) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '\\': out.append("\\\\"); break;
        case '"': out.append("\\\""); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          if (b < 0x20 || (escape_html && (b == '<' || b == '>' || b == '&'))) {
            out.append("\\u00");
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
          } else {
            out.push_back(static_cast<char>(b));
          }
      }
      ++i;
      continue;
    }
    int size;
    int32_t cp = DecodeCodePoint(s, i, &size);
    if (cp < 0) {
      out.append("\\ufffd");
    } else if (cp == 0x2028 || cp == 0x2029) {
      out.append("\\u202");
      out.push_back(kHex[cp & 0xF]);
    } else {
      out.append(s.substr(i, size));
    }
    i += size;
  }
  out.push_back('"');
  return out;
}

std::string NonFiniteWord(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "infinity" : "minus infinity";
}

std::string FormatJSONFloat(double v, int bits) {
  char buf[64];
  double abs = std::fabs(v);
  // A whole number below 2^53 that is not -0: its shortest form is its
  // digits, written as an integer's, which is quicker.
  constexpr double kExactWhole = 9007199254740992.0;
  if (bits == 64 && abs < kExactWhole && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    return std::string(buf, r.ptr);
  }
  bool exp = false;
  if (abs != 0) {
    if (bits == 64) {
      exp = abs < 1e-6 || abs >= 1e21;
    } else {
      float fa = static_cast<float>(abs);
      exp = fa < 1e-6f || fa >= 1e21f;
    }
  }
  const auto fmt = exp ? std::chars_format::scientific : std::chars_format::fixed;
  std::to_chars_result r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), fmt)
                                      : std::to_chars(buf, buf + sizeof buf, v, fmt);
  std::string out(buf, r.ptr);
  if (exp) {
    size_t n = out.size();
    // One exponent digit where one suffices: e-07 becomes e-7.
    if (n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') out.erase(n - 2, 1);
  }
  return out;
}

}  // namespace pkg::protojson
