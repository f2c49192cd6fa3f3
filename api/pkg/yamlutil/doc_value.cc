#include "api/pkg/yamlutil/doc_value.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/parse.h"

namespace api::yamlutil {

namespace {

using pkg::protojson::DocValue;

bool IsOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// The notation of a YAML infinity or NaN; none for another text.
std::optional<DocValue::Notation> NonFiniteNotation(std::string_view s) {
  if (IsOneOf(s, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return DocValue::Notation::kInfinity;
  if (IsOneOf(s, {"-.inf", "-.Inf", "-.INF"})) return DocValue::Notation::kMinusInfinity;
  if (IsOneOf(s, {".nan", ".NaN", ".NAN"})) return DocValue::Notation::kNaN;
  return std::nullopt;
}

// The notation of a text that YAML reads as an integer (IsIntegerText):
// digits after a leading 0 are octal; none where one of them is no octal
// digit ("08"), which is text.
std::optional<DocValue::Notation> IntegerNotation(std::string_view s) {
  if (!IsIntegerText(s)) return std::nullopt;
  if (s.starts_with("0x")) return DocValue::Notation::kHex;
  if (s.starts_with("0o")) return DocValue::Notation::kOctal;
  std::string_view digits = s;
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.size() < 2 || digits.front() != '0') return DocValue::Notation::kDecimal;
  if (digits.find_first_of("89") != std::string_view::npos) return std::nullopt;
  return DocValue::Notation::kOctal;
}

DocValue Number(std::string text, DocValue::Notation notation) {
  return {.kind = DocValue::Kind::kNumber, .notation = notation, .text = std::move(text)};
}

// Whether a plain scalar's first byte starts none of the words and numbers
// of the YAML core schema (null, ~, true, false, .inf, -1, +.5, 0x1f), so
// that the scalar is text whatever follows.
bool StartsText(std::string_view text) {
  return !text.empty() && std::string_view("~nNtTfF.+-0123456789").find(text.front()) == std::string_view::npos;
}

// A plain scalar as the YAML core schema reads it, by its form alone: null,
// a boolean, a number of any size, else text.
DocValue PlainValue(std::string text) {
  if (StartsText(text)) return {.kind = DocValue::Kind::kText, .text = std::move(text)};
  if (IsNullWord(text)) return {.text = std::move(text)};
  if (IsOneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) {
    const bool truth = text.front() == 't' || text.front() == 'T';
    return {.kind = DocValue::Kind::kBool, .truth = truth, .text = std::move(text)};
  }
  if (auto notation = NonFiniteNotation(text)) return Number(std::move(text), *notation);
  if (auto notation = IntegerNotation(text)) return Number(std::move(text), *notation);
  if (IsIntegerText(text)) return {.kind = DocValue::Kind::kText, .text = std::move(text)};
  if (IsDecimalFloat(text)) return Number(std::move(text), DocValue::Notation::kDecimal);
  return {.kind = DocValue::Kind::kText, .text = std::move(text)};
}

// A scalar tagged !!int, !!float or !!bool, read as its tag says; a misfit
// where its text is not of that type.
DocValue TaggedValue(std::string text, Node::Tag tag) {
  if (!FitsItsTag(tag, text)) {
    const DocValue::Tag misfit = tag == Node::Tag::kInt     ? DocValue::Tag::kInt
                                 : tag == Node::Tag::kFloat ? DocValue::Tag::kFloat
                                                            : DocValue::Tag::kBool;
    return {.kind = DocValue::Kind::kMisfit, .tag = misfit, .text = std::move(text)};
  }
  switch (tag) {
    case Node::Tag::kInt: {
      const DocValue::Notation notation = *IntegerNotation(text);
      return Number(std::move(text), notation);
    }
    case Node::Tag::kFloat:
      if (auto notation = NonFiniteNotation(text)) return Number(std::move(text), *notation);
      return Number(std::move(text), DocValue::Notation::kDecimal);
    default:
      return PlainValue(std::move(text));
  }
}

// The walk of DocValueOf, on a stack of its own rather than the program's,
// so that a document as deep as the parser lets it be reads on a small
// stack; the first merge key that names no mapping ends it.
class TreeToDocument {
 public:
  explicit TreeToDocument(std::string_view text) : text_(text) {}

  fendral::errors::Result<DocValue> Convert(const Node& node) {
    DocValue out;
    Start(node, out);
    while (!open_.empty()) {
      Filling& top = open_.back();
      if (top.next == top.end) {
        const Node* refused = top.refused;
        children_.resize(top.begin);
        open_.pop_back();
        if (refused != nullptr) return fendral::errors::Plain(MergedNoMappingText(text_, *refused));
        continue;
      }
      const Node& child = *children_[top.next++];
      // Reserved in full when opened: the values of open mappings and lists
      // stay where they are.
      Start(child, top.out->items.emplace_back());
    }
    return out;
  }

 private:
  // A mapping or list whose values are being filled: its children (a
  // mapping's keys and values alternating) wait in `children_` from `begin`
  // to `end`.
  struct Filling {
    DocValue* out;
    size_t begin;
    size_t next;
    size_t end;
    const Node* refused;  // the merge value that lends nothing, told when the mapping ends
  };

  // `out` made of `node`: a scalar at once, a mapping or a list opened for
  // its children to fill.
  void Start(const Node& node, DocValue& out) {
    out.offset = node.offset();
    const size_t begin = children_.size();
    const Node* refused = nullptr;
    switch (node.kind()) {
      case Node::Kind::kMapping:
        out.kind = DocValue::Kind::kMapping;
        refused = merges_.ForEach(node, [&](const Node& key, const Node& value) {
          children_.push_back(&key);
          children_.push_back(&value);
        });
        break;
      case Node::Kind::kSequence:
        out.kind = DocValue::Kind::kList;
        for (const Node& item : node.content()) children_.push_back(&item);
        break;
      case Node::Kind::kScalar:
        out = ScalarValue(node);
        return;
    }
    out.items.reserve(children_.size() - begin);
    open_.push_back({.out = &out, .begin = begin, .next = begin, .end = children_.size(), .refused = refused});
  }

  std::string_view text_;
  MergeResolver merges_;               // each mapping's merges resolved once for the whole tree
  std::vector<Filling> open_;          // innermost last
  std::vector<const Node*> children_;  // of every open mapping and list, innermost last
};

}  // namespace

DocValue ScalarValue(const Node& node) {
  DocValue out = [&]() -> DocValue {
    if (IsNull(node)) return {.text = node.value()};
    switch (node.tag()) {
      case Node::Tag::kBinary:
        return {.kind = DocValue::Kind::kBytes, .text = node.value()};
      case Node::Tag::kInt:
      case Node::Tag::kFloat:
      case Node::Tag::kBool:
        return TaggedValue(node.value(), node.tag());
      case Node::Tag::kNone:
        if (node.style() == Node::Style::kAny) return PlainValue(node.value());
        break;
      default:
        break;
    }
    return {.kind = DocValue::Kind::kText, .text = node.value()};
  }();
  out.offset = node.offset();
  return out;
}

fendral::errors::Result<DocValue> DocValueOf(const Node& node, std::string_view text) {
  return TreeToDocument(text).Convert(node);
}

}  // namespace api::yamlutil
