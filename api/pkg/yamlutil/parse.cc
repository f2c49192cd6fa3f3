#include "api/pkg/yamlutil/parse.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <utility>

#include "fendral/errors/wrapper.h"

namespace api::yamlutil {

namespace {

// The parser's reasons in this tool's words, matched by their start (some
// reasons end with the offending text).
std::string Reason(const std::string& reason) {
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"end of map not found", "a mapping is not closed"},
      {"end of map flow not found", "a '{' mapping is not closed"},
      {"end of sequence not found", "a list is not closed"},
      {"end of sequence flow not found", "a '[' list is not closed"},
      {"illegal map value", "a ':' where no value can start"},
      {"illegal map key", "a key where none can start"},
      {"illegal block entry", "a '-' list entry where none can start"},
      {"illegal flow end", "a closing bracket with no opening one"},
      {"illegal EOF in scalar", "the text ends inside a quoted value"},
      {"illegal character in scalar", "a character that a plain value cannot hold"},
      {"illegal document indicator in scalar", "a document marker inside a value"},
      {"illegal tab when looking for indentation", "a tab in the indentation"},
      {"unknown escape character", "an unknown escape in a quoted value"},
      {"unknown token", "text that starts nothing known"},
      {"the referenced anchor is not defined", "an alias to an anchor that is not defined"},
      {"unexpected character in block scalar", "an unexpected character in a block value"},
      {"bad conversion", "a value of the wrong kind"},
  };
  for (const auto& [from, to] : kReasons) {
    if (std::string_view(reason).starts_with(from)) return std::string(to);
  }
  return "the text does not form a YAML document";
}

}  // namespace

std::string ErrorText(const YAML::Exception& e) {
  if (dynamic_cast<const MoreDocuments*>(&e) != nullptr) {
    return fmt::format(
        "more than one YAML document (the second starts at line {}, column {}), where a file rewritten whole may "
        "hold one only",
        e.mark.line + 1, e.mark.column + 1);
  }
  const bool own = dynamic_cast<const BoundExceeded*>(&e) != nullptr ||
                   dynamic_cast<const ByteRefused*>(&e) != nullptr || dynamic_cast<const ValueRefused*>(&e) != nullptr;
  const std::string reason = own ? e.msg : Reason(e.msg);
  if (e.mark.line < 0) return "invalid YAML: " + reason;
  return fmt::format("invalid YAML at line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, reason);
}

fendral::errors::Error ReadError(const YAML::Exception& e) {
  if (dynamic_cast<const MoreDocuments*>(&e) != nullptr) return std::make_shared<MoreDocumentsError>(ErrorText(e));
  return fendral::errors::Plain(ErrorText(e));
}

fendral::errors::Result<Node> ParseYAML(std::string_view text, Later later) {
  try {
    return ReadFirstDocument(text, Tags::kResolved, later);
  } catch (const YAML::Exception& e) {
    return ReadError(e);
  }
}

fendral::errors::Error ForEachYAMLDocument(std::string_view text,
                                           const std::function<fendral::errors::Error(const Node&)>& each,
                                           const KeepNode& keep) {
  fendral::errors::Error refused;
  try {
    ReadDocuments(
        text, Tags::kResolved,
        [&](Node& doc) {
          refused = each(doc);
          return refused == nullptr;
        },
        keep);
  } catch (const YAML::Exception& e) {
    // The parser may have read on past the document refused.
    if (refused) return refused;
    return fendral::errors::Plain(ErrorText(e));
  }
  return refused;
}

namespace {

YAML::Mark MarkOf(std::string_view text, const Node& node) {
  return text.empty() ? YAML::Mark::null_mark() : TextPlaces(text).MarkAt(node.offset());
}

}  // namespace

std::string WrongKindText(std::string_view text, const Node& node) {
  return ErrorText(YAML::BadConversion(MarkOf(text, node)));
}

std::string RefusedNodeText(std::string_view text, const Node& node, const std::string& reason) {
  return ErrorText(ValueRefused(MarkOf(text, node), reason));
}

bool IsNull(const Node& node) {
  if (node.kind() != Node::Kind::kScalar) return false;
  if (node.tag() == Node::Tag::kNull) return true;
  if (node.tag() != Node::Tag::kNone || node.style() != Node::Style::kAny) return false;
  const std::string& v = node.value();
  return v.empty() || v == "~" || v == "null" || v == "Null" || v == "NULL";
}

}  // namespace api::yamlutil
