// An ordered YAML node tree and its block-style emitter: plain scalars where
// they read back unchanged, quotes where they would not, literal blocks for
// multi-line text.
//
//   Node doc = Node::Map();
//   doc.Add("name", Node::String("oru"));
//   doc.Add("commands", Node::Seq().Append(Node::String("init")));
//   std::string text = EmitYAML(doc, {.indent = 4});
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace api::yamlutil {

// A node holds either a scalar's text or a collection's content, never
// both, so that a tree read from a large text stays small: 40 bytes a node
// beside the heap its text or content takes. A copy is a deep one, but for
// a shared node's (Share): its copies hold the one text or content until
// one of them is edited, so that an alias in a tree costs one node, however
// much the node it names holds.
class Node {
 public:
  enum class Kind : uint8_t { kScalar, kMapping, kSequence };
  // The type a scalar was given; kNone leaves it implicit. A kBinary
  // scalar's value is its bytes (written as Base64); a kMerge one is a merge
  // key.
  enum class Tag : uint8_t { kNone, kStr, kInt, kFloat, kBool, kNull, kTimestamp, kBinary, kMerge };
  // The requested scalar style; the emitter falls back to quotes where a
  // style is not allowed for the text.
  enum class Style : uint8_t { kAny, kDoubleQuoted, kSingleQuoted, kLiteral };

  // An empty plain scalar.
  Node() : value_() {}
  Node(const Node& other);
  Node(Node&& other) noexcept;
  Node& operator=(const Node& other);
  Node& operator=(Node&& other) noexcept;
  ~Node();

  // A string scalar: a literal block when it has a line break, double quotes
  // when plain text would not read back as it (PlainReadsAsString).
  static Node String(std::string_view s);
  static Node Int(int64_t v);
  static Node Uint(uint64_t v);
  static Node Bool(bool v);
  // Shortest 'g' form; .inf, -.inf and .nan for the special values.
  static Node Float(double v);
  static Node Null();
  // A scalar with an explicit tag and style (as a parser produced it).
  static Node Scalar(std::string value, Tag tag, Style style = Style::kAny);
  static Node Map();
  static Node Seq();

  Kind kind() const { return kind_; }
  Tag tag() const { return tag_; }
  Style style() const { return style_; }
  // A scalar's text; empty for a collection.
  const std::string& value() const;
  // Mappings: keys and values alternate. Sequences: the items. Empty for a
  // scalar.
  const std::vector<Node>& content() const;
  // Where a node read from a text starts in it (at its tag or anchor when
  // it has one; an alias's copy where the alias stands), in bytes of the
  // text in UTF-8 (the text itself unless it is in another encoding); 0 for
  // a node made otherwise. TextPlaces turns it into a line and column.
  uint32_t offset() const { return offset_; }
  void set_offset(uint32_t offset) { offset_ = offset; }

  Node& Add(Node key, Node value);
  Node& Add(std::string_view key, Node value) { return Add(String(key), std::move(value)); }
  Node& Append(Node item);

  // Mappings: the value of the first scalar key with this text, or null. A
  // read, which shares what a shared node holds.
  const Node* Find(std::string_view key) const;
  // That value, for an edit in place: a shared node is given its own content
  // first, when the key is there.
  Node* MutableFind(std::string_view key);
  // Mappings: that value replaced, or the pair added at the end.
  Node& Set(std::string_view key, Node value);
  // For edits in place (items of a sequence, values of a mapping); a
  // collection's only. A shared node is given its own content first.
  std::vector<Node>& mutable_content();

  // Makes the node's copies, from here on, share its text or content rather
  // than copy it; an edit of a copy leaves the others as they are. A short
  // text, which a node holds in itself, is copied all the same.
  void Share();

 private:
  bool IsCollection() const { return kind_ != Kind::kScalar; }
  // Constructs the member of `kind_` from the other node's, or destroys it.
  void CopyFrom(const Node& other);
  void MoveFrom(Node& other);
  void Destroy();

  union {
    std::string value_;                                  // a scalar's
    std::vector<Node> content_;                          // a mapping's or a sequence's
    std::shared_ptr<const std::string> shared_value_;    // a shared scalar's
    std::shared_ptr<std::vector<Node>> shared_content_;  // a shared collection's
  };
  Kind kind_ = Kind::kScalar;
  Tag tag_ = Tag::kNone;
  Style style_ = Style::kAny;
  bool shared_ = false;  // which member of each pair of the union holds
  uint32_t offset_ = 0;
};

struct EmitOptions {
  // Spaces per nesting level (2 to 9; anything else means 2).
  int indent = 4;
};

// The YAML text of one document, ending with a line end.
std::string EmitYAML(const Node& node, const EmitOptions& options = {});

// The type that a plain scalar with this text reads back as; a number is one
// whatever its size, as the reader takes it (1e400, 0o777... beyond 64 bits).
Node::Tag ResolvePlain(std::string_view text);

// Whether a plain scalar without a tag with this text is null: the empty
// text, "~", "null", "Null" and "NULL".
bool IsNullWord(std::string_view text);

// Whether a plain scalar with this text reads back as this same string, in
// the core schema (ResolvePlain) and in the older one, whose readers also
// take for another type, or refuse: the booleans y, yes, on, n, no, off in
// their case forms; base-60 numbers (12:30:00, 1:20); integers and floats
// by their shape, of any size, with "_" anywhere after the first digit
// (0b1_0, 0x_1f, 0_7, 1.0e+400); timestamps even of a date that does not
// exist (2023-13-45); the value key "=" and the merge key "<<".
bool PlainReadsAsString(std::string_view text);

// Whether the text is a decimal float as the YAML core schema writes one:
// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? (its range unchecked).
bool IsDecimalFloat(std::string_view text);

// Whether the text has a form in which YAML reads a scalar as an integer:
// [-+]?[0-9]+, 0o[0-7]+ or 0x[0-9a-fA-F]+ ("1_000", "0b1" and "-0x1" are
// none).
bool IsIntegerText(std::string_view text);

// Whether a scalar's text is of the type its tag names: an integer
// (IsIntegerText, and no digit 8 or 9 after a leading 0, which makes it
// octal), a float (IsDecimalFloat, or an infinity or NaN: .inf, -.Inf,
// .NAN) or a boolean (true or false, in its three case forms). Every other
// tag, and no tag, fits.
bool FitsItsTag(Node::Tag tag, std::string_view text);

// The number such a text stands for as a double, of any size (the nearest
// one for a decimal or hexadecimal text), infinity beyond a double's range.
// None for a text of another form, or with a digit after its leading 0 that
// is not octal ("08").
std::optional<double> IntegerAsDouble(std::string_view text);

}  // namespace api::yamlutil
