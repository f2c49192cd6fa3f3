// The block-style YAML emitter, driven node by node: EmitYAML walks a node
// tree through it, and the message writer feeds it a message's values as
// it walks the message, with no tree in between.
//
//   BlockEmitter e(2);
//   e.BeginMapping(Place::kRoot, false);
//   e.BeginKey(true);
//   e.Scalar(Place::kSimpleKey, "name", Node::Tag::kStr, Node::Style::kAny);
//   e.EndKey(true);
//   e.Scalar(Place::kValue, "oru", Node::Tag::kStr, Node::Style::kAny);
//   e.EndMapping(false);
//   std::string text = e.Finish();  // "name: oru\n"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/pkg/yamlutil/node.h"

namespace api::yamlutil::internal {

// Where a node stands; it decides the indentation of what it contains.
enum class Place { kRoot, kSequenceItem, kSimpleKey, kComplexKey, kValue };

class BlockEmitter {
 public:
  explicit BlockEmitter(int indent) : best_indent_(indent < 2 || indent > 9 ? 2 : indent) {}

  void Scalar(Place place, std::string_view value, Node::Tag tag, Node::Style style);

  // How a scalar of valid UTF-8 text is written: the tag shown before it
  // (kNone for none) and its style. It depends on the text, the requested
  // tag and style and whether it stands as a simple key alone, so a text
  // written many times can be settled once.
  struct ScalarForm {
    enum class Style : unsigned char { kPlain, kSingle, kDouble, kLiteral };
    Node::Tag tag;
    Style style;
  };
  static ScalarForm FormOf(std::string_view value, Node::Tag tag, Node::Style style, bool simple_key);
  // A string value: Scalar under the string tag, a literal block when it
  // holds a line break.
  void String(Place place, std::string_view value);
  // Scalar with its form settled: FormOf of the same text at the same place.
  void ScalarOfForm(Place place, std::string_view value, ScalarForm form);
  // An empty collection is written "[]" or "{}"; End takes the same flag.
  void BeginSequence(Place place, bool empty);
  // Before each item of a sequence.
  void SequenceItem();
  void EndSequence(bool empty);
  void BeginMapping(Place place, bool empty);
  // Around each key of a mapping; its value follows at Place::kValue. A
  // simple key is written "key:", any other after "? ".
  void BeginKey(bool simple);
  void EndKey(bool simple);
  // A simple key in plain form, written as BeginKey, ScalarOfForm at
  // Place::kSimpleKey and EndKey write it; its text is ASCII.
  void PlainSimpleKey(std::string_view key);
  void EndMapping(bool empty);
  // The text of the document, ending with a line end.
  std::string Finish();

  // Whether a scalar key is written as a simple key.
  static bool IsSimpleKey(std::string_view key);

 private:
  void Put(char c);
  void PutBreak();
  void Write(std::string_view v, size_t* i);
  void WriteBreak(std::string_view v, size_t* i);
  void WriteIndicator(std::string_view indicator, bool need_whitespace, bool is_whitespace, bool is_indention);
  void WriteIndent();
  void IncreaseIndent(bool flow, bool in_sequence_item);
  void PopIndent();
  void EmitEmpty(const char* open, const char* close);
  void WriteText(std::string_view text);
  void WritePlain(std::string_view value);
  // A string of the letters, digits and signs of ids and names (see
  // FormOf), plain unless it reads as another type.
  void WriteWord(std::string_view value);
  void WriteSingleQuoted(std::string_view value);
  void WriteDoubleQuoted(std::string_view value);
  void WriteLiteral(std::string_view value);

  int best_indent_;
  std::string out_;
  int column_ = 0;
  bool whitespace_ = true;
  bool indention_ = true;
  int indent_ = -1;
  std::vector<int> indents_;
};

}  // namespace api::yamlutil::internal
