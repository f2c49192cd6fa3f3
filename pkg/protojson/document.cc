#include "pkg/protojson/document.h"

#include <fmt/format.h>

#include "pkg/protojson/json_text.h"

namespace pkg::protojson {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the key of a member starts whose value starts at `value`: before
// the value stand only blanks, the ':' and blanks, and the key's token.
uint32_t KeyOffset(std::string_view text, uint32_t value, const std::string& raw_key) {
  size_t i = value;
  while (i > 0 && IsSpace(text[i - 1])) --i;
  if (i > 0 && text[i - 1] == ':') --i;
  while (i > 0 && IsSpace(text[i - 1])) --i;
  return static_cast<uint32_t>(i >= raw_key.size() ? i - raw_key.size() : 0);
}

// The tree's values as the document's, the texts moved out of the tree and
// each part of it freed once it is copied: the tree and the document are
// not both held whole.
DocValue FromTree(std::string_view text, JsonNode& node) {
  DocValue v{.offset = node.offset};
  switch (node.kind) {
    case JsonNode::Kind::kObject:
      v.kind = DocValue::Kind::kMapping;
      v.items.reserve(node.members.size() * 2);
      for (auto& [raw_key, value] : node.members) {
        v.items.push_back({.kind = DocValue::Kind::kText,
                           .offset = KeyOffset(text, value.offset, raw_key),
                           .text = UnquoteJsonString(raw_key)});
        v.items.push_back(FromTree(text, value));
        value = JsonNode{};
        raw_key = std::string();
      }
      node.members = {};
      break;
    case JsonNode::Kind::kArray:
      v.kind = DocValue::Kind::kList;
      v.items.reserve(node.elements.size());
      for (JsonNode& element : node.elements) {
        v.items.push_back(FromTree(text, element));
        element = JsonNode{};
      }
      node.elements = {};
      break;
    case JsonNode::Kind::kString:
      v.kind = DocValue::Kind::kText;
      v.text = UnquoteJsonString(node.text);
      break;
    case JsonNode::Kind::kNumber:
      v.kind = DocValue::Kind::kNumber;
      v.text = std::move(node.text);
      break;
    case JsonNode::Kind::kTrue:
    case JsonNode::Kind::kFalse:
      v.kind = DocValue::Kind::kBool;
      v.truth = node.kind == JsonNode::Kind::kTrue;
      v.text = std::move(node.text);
      break;
    case JsonNode::Kind::kNull:
      v.text = std::move(node.text);
      break;
  }
  return v;
}

}  // namespace

fendral::errors::Result<Document> ReadJsonDocument(std::string_view text) {
  ORU_ASSIGN_OR_RETURN(JsonNode tree, ReadTree(text));
  Document doc{.root = FromTree(text, tree)};
  doc.place = [text](uint32_t offset) { return PlaceOf(text, offset); };
  return doc;
}

std::string JsonFaultText(std::string_view text, const fendral::errors::Error& refusal) {
  size_t byte = 0;
  std::string problem;
  if (const auto* at = dynamic_cast<const JsonFault*>(refusal.get())) {
    byte = at->byte();
    problem = at->problem();
  } else if (fendral::errors::As<NotUTF8Error>(refusal) != nullptr) {
    byte = InvalidUTF8At(text) + 1;
    problem = "not valid UTF-8";
  } else {
    return refusal->Text();
  }
  const TextPlace place = PlaceOf(text, byte - 1);
  return fmt::format("{} at line {}, column {}", problem, place.line, place.column);
}

}  // namespace pkg::protojson
