#include "api/pkg/yamlutil/parse.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <utility>

#include "fendral/errors/wrapper.h"

namespace api::yamlutil {

namespace {

// What the character at a place of the text starts, as a message names it.
std::string Found(const std::string& c) {
  if (c == "\"" || c == "'") return "a quoted value";
  if (c.size() == 1 && std::string_view("-?:,[]{}&*!|>%@`#").find(c[0]) != std::string_view::npos) {
    return "a '" + c + "'";
  }
  return "more text";
}

// The parser's problem in this tool's words, for the place the parser gives
// it (SyntaxFault). The parser's own texts are only matched here, never
// shown.
std::string Reason(const SyntaxFault& e) {
  const std::string& problem = e.reason;
  // A plain text where a mapping's key belongs, with no ':' after it up to
  // the end of its line.
  if (problem == "could not find expected ':'") {
    if (e.context.line == 0) return "a key with no ':' after it";
    return fmt::format("no ':' after the key at line {}, column {}", e.context.line, e.context.column);
  }
  if (problem == "found character that cannot start any token" && e.found == "\t") return "a tab in the indentation";
  // Where the parser looks for a node, an entry or another document.
  const bool where_another_starts =
      problem == "did not find expected node content" || problem == "did not find expected key" ||
      problem == "did not find expected '-' indicator" || problem == "did not find expected <document start>";
  if (where_another_starts && (e.found == "]" || e.found == "}")) return "a closing bracket with no opening one";
  if (problem == "did not find expected node content" && e.found == ",") return "a ',' with no value before it";
  // At a block collection's indentation (the column where it starts) stands
  // its next entry, or nothing more of it; after a complete value, only a
  // line at an indentation of a collection it stands in.
  if (problem == "did not find expected key" || problem == "did not find expected '-' indicator") {
    if (e.found == ":") {
      // A ':' ends a key only before a blank, a line break or the end of
      // the text.
      const bool blank_after = e.after.empty() || e.after == " " || e.after == "\t" || e.after == "\n" ||
                               e.after == "\r" || e.after == "\u0085" || e.after == "\u2028" || e.after == "\u2029";
      return blank_after ? "a ':' with no key before it" : "a ':' with no blank after it";
    }
    const bool mapping = problem == "did not find expected key";
    if (e.place.column == e.context.column) {
      if (!mapping) return "a key at the indentation of a list's '-' entries";
      if (e.found == "-") return "a '-' list entry at the indentation of a mapping's keys";
      return "text at the indentation of a mapping's keys that is none of them";
    }
    if (e.key) return "a key at an indentation that is no mapping's";
    if (e.found == "-") return "a '-' list entry at an indentation that is no list's";
    return "text after a complete value";
  }
  // After a value of a flow collection comes a ',' or its closing bracket.
  if (problem == "did not find expected ',' or '}'" || problem == "did not find expected ',' or ']'") {
    const bool mapping = problem.ends_with("'}'");
    if (e.found.empty()) return mapping ? "a '{' mapping is not closed" : "a '[' list is not closed";
    return fmt::format("{} where a ',' or the closing '{}' belongs", Found(e.found), mapping ? '}' : ']');
  }
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      // The parser's: a node, or the stream, where another thing belongs.
      {"did not find expected <document start>",
       "text after the end of the document, where only '---' may start another"},
      {"did not find expected node content", "no value where one must stand"},
      {"found undefined tag handle", "a tag handle that no %TAG directive names"},
      {"found duplicate %YAML directive", "a second %YAML directive for one document"},
      {"found incompatible YAML document", "a YAML version that this reader does not read"},
      {"found duplicate %TAG directive", "a %TAG handle given twice for one document"},
      // The scanner's: text that forms no token where it stands.
      {"mapping values are not allowed in this context", "a ':' where no value can start"},
      {"mapping keys are not allowed in this context", "a key where none can start"},
      {"block sequence entries are not allowed in this context", "a '-' list entry where none can start"},
      {"found unexpected end of stream", "the text ends inside a quoted value"},
      {"found unexpected document indicator", "a document marker inside a value"},
      {"found unknown escape character", "an unknown escape in a quoted value"},
      {"did not find expected hexdecimal number", "an escape without its hexadecimal digits"},
      {"found invalid Unicode character escape code", "an escape of a code that is no character"},
      {"found character that cannot start any token", "text that starts nothing known"},
      {"found a tab character that violates indentation", "a tab in the indentation"},
      {"found a tab character where an indentation space is expected", "a tab in the indentation"},
      {"found an indentation indicator equal to 0", "a block value's indentation given as 0"},
      {"did not find expected comment or line break", "more text where the line must end"},
      {"did not find expected alphabetic or numeric character", "an anchor or alias without a name"},
      {"did not find expected whitespace or line break", "a tag with no blank after it"},
      {"did not find expected '!'", "a tag handle without its closing '!'"},
      {"did not find expected tag URI", "a tag without a name"},
      {"did not find the expected '>'", "a '!<' tag without its closing '>'"},
      {"did not find URI escaped octet", "a '%' in a tag without two hexadecimal digits after it"},
      {"found an incorrect leading UTF-8 octet", "a '%' escape in a tag that is not UTF-8"},
      {"found an incorrect trailing UTF-8 octet", "a '%' escape in a tag that is not UTF-8"},
      {"found unexpected ':'", "a ':' where a plain value cannot hold one"},
      {"found unknown directive name", "an unknown directive"},
      {"could not find expected directive name", "a directive that is not well formed"},
      {"found unexpected non-alphabetical character", "a directive that is not well formed"},
      {"did not find expected whitespace", "a directive that is not well formed"},
      {"did not find expected digit or '.' character", "a directive that is not well formed"},
      {"found extremely long version number", "a directive that is not well formed"},
      {"did not find expected version number", "a directive that is not well formed"},
      // The reader's: bytes that are no text of the kind YAML holds.
      {"invalid leading UTF-8 octet", "bytes that are not UTF-8"},
      {"invalid trailing UTF-8 octet", "bytes that are not UTF-8"},
      {"incomplete UTF-8 octet sequence", "bytes that are not UTF-8"},
      {"invalid length of a UTF-8 sequence", "bytes that are not UTF-8"},
      {"invalid Unicode character", "bytes that are not UTF-8"},
      {"control characters are not allowed", "a control character, which a YAML text cannot hold"},
  };
  for (const auto& [from, to] : kReasons) {
    if (problem == from) return std::string(to);
  }
  return "the text does not form a YAML document";
}

}  // namespace

std::string ErrorText(const ReadFault& e) {
  if (dynamic_cast<const MoreDocuments*>(&e) != nullptr) {
    return fmt::format(
        "more than one YAML document (the second starts at line {}, column {}), where a file rewritten whole may "
        "hold one only",
        e.place.line, e.place.column);
  }
  const auto* syntax = dynamic_cast<const SyntaxFault*>(&e);
  const std::string reason = syntax != nullptr ? Reason(*syntax) : e.reason;
  if (e.place.line == 0) return "invalid YAML: " + reason;
  return fmt::format("invalid YAML at line {}, column {}: {}", e.place.line, e.place.column, reason);
}

fendral::errors::Error ReadError(const ReadFault& e) {
  if (dynamic_cast<const MoreDocuments*>(&e) != nullptr) return std::make_shared<MoreDocumentsError>(ErrorText(e));
  if (dynamic_cast<const NotUTF8*>(&e) != nullptr) return std::make_shared<NotUTF8Error>(ErrorText(e));
  return fendral::errors::Plain(ErrorText(e));
}

fendral::errors::Result<Node> ParseYAML(std::string_view text, Later later) {
  try {
    return ReadFirstDocument(text, Tags::kResolved, later);
  } catch (const ReadFault& e) {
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
  } catch (const ReadFault& e) {
    // The parser may have read on past the document refused.
    if (refused) return refused;
    return ReadError(e);
  }
  return refused;
}

namespace {

Place PlaceOf(std::string_view text, const Node& node) { return text.empty() ? Place{} : TextPlaces(text).Of(node); }

}  // namespace

std::string WrongKindText(std::string_view text, const Node& node) {
  return ErrorText(ValueRefused(PlaceOf(text, node), "a value of the wrong kind"));
}

std::string RefusedNodeText(std::string_view text, const Node& node, const std::string& reason) {
  return ErrorText(ValueRefused(PlaceOf(text, node), reason));
}

bool IsNull(const Node& node) {
  if (node.kind() != Node::Kind::kScalar) return false;
  if (node.tag() == Node::Tag::kNull) return true;
  return node.tag() == Node::Tag::kNone && node.style() == Node::Style::kAny && IsNullWord(node.value());
}

bool IsTextKey(const Node& key) {
  return key.kind() == Node::Kind::kScalar && !IsNull(key) && FitsItsTag(key.tag(), key.value());
}

}  // namespace api::yamlutil
