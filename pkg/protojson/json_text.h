// JSON text: an order-preserving parse that keeps every scalar's source text,
// and the compact and indented re-layouts.
//
//   ORU_ASSIGN_OR_RETURN(std::string compact, Compact(text, /*escape_html=*/true));
//   ORU_ASSIGN_OR_RETURN(std::string pretty, Indent(compact, "", "  "));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/protojson/document.h"

namespace pkg::protojson {

// One parsed JSON value. Scalars keep their source text: strings with their
// quotes and escapes, numbers exactly as written.
struct JsonNode {
  enum class Kind { kObject, kArray, kString, kNumber, kTrue, kFalse, kNull };
  Kind kind = Kind::kNull;
  uint32_t offset = 0;  // the byte of the text the value starts at, from 0
  std::string text;
  // Object members in source order; keys are raw string tokens (quoted).
  std::vector<std::pair<std::string, JsonNode>> members;
  std::vector<JsonNode> elements;
};

// The deepest nesting of objects and arrays (or YAML mappings and
// sequences) in any document the tool reads; deeper ones are refused before
// anything walks them, so no walk can run out of stack.
inline constexpr int kMaxNesting = 256;

// Parses one JSON document (surrounding white space allowed); one nested
// deeper than kMaxNesting fails, and so does a text that starts with a byte
// order mark (RefuseByteOrderMark). For text the tool made itself; a text
// from outside is read by ReadTree, which refuses it as every such text is
// refused.
fendral::errors::Result<JsonNode> ParseJson(std::string_view src);

// The document of a text from outside the tool, read once as ParseJson
// reads it and refused as Read (read.h) refuses it, at the same byte: a
// byte order mark, bytes that are not UTF-8 (a NotUTF8Error), half of a
// surrogate pair, the NUL, escapes and nesting that CutJsonText cuts at, and
// any other fault of the syntax as "not valid JSON at byte N". The tree
// keeps each scalar's text as written, for a file that the tool rewrites
// with members it does not know carried through unchanged, and each value's
// offset.
fendral::errors::Result<JsonNode> ReadTree(std::string_view text);

// The document of a text from outside the tool as the reader of messages
// takes it (document.h), read and refused as ReadTree reads and refuses it,
// each value made as it is read: strings decoded, each key a text value at
// the key's first byte, every value with its offset. No tree of the text is
// made first.
fendral::errors::Result<DocValue> ReadDocValue(std::string_view text);

// The members of a JSON text's top object as the entries of a
// google.protobuf.Struct's map are sent, read and refused as ReadDocValue
// reads and refuses the text, each member's bytes written as it is read:
// no tree of the text and no message is made. Each entry holds its key
// (field 1) and its Value (field 2), in the text's order. `level` is the
// Struct's level of messages as the reader of messages counts it
// (message_reader.h). What that reader would refuse first of the text's
// document read into a Struct (its top level no object, a member given
// twice, a number past a double's range, a value nested past its deepest
// level) is told in `fault`, in place of the entries, for the reader to
// word (ReadJsonStruct).
struct StructWire {
  struct Fault {
    enum class Kind { kNone, kTopLevel, kNested, kTwice, kPastRange };
    Kind kind = Kind::kNone;
    // The value or key refused, as the document would hold it: its kind,
    // its offset and a scalar's text.
    DocValue subject;
  };
  Fault fault;
  // The entries one after another, each from where `members` says.
  std::string bytes;
  std::vector<size_t> members;
  std::string_view Entry(size_t i) const;
};
fendral::errors::Result<StructWire> ReadStructWire(std::string_view text, int level);

// Where the JSON library must stop reading a text, and why: at its first
// NUL byte, which the library takes for the end of the text (JSON holds
// none, and what follows would go unread), or at the first object or array
// nested deeper than kMaxNesting ("document nested deeper than 256 levels at
// byte 257"), whose walk could run out of stack, or at the first byte that
// leaves a string's escape undefined ("\x" at the "x", "\u12" at the byte
// after "2"), where a lenient reader would drop the backslash and read
// another value. The library reads the text up to `at` alone: a fault it
// finds there comes first, and the refusal stands only where what stands
// before the cut is sound. Strings are skipped for the nesting (those in
// single quotes, which lenient readers take, too) and nothing else of the
// syntax is checked. One walk without recursion, ending at the cut. The walk
// also finds the numbers that the library will not read, those past a
// double's range (1e400), where a value may start: at the text's start or
// after a blank, "[", "," or ":".
struct JsonCut {
  // One number token of the text: its bytes [at, end) and its place among
  // the text's numbers, counted from 0.
  struct Number {
    size_t at = 0;
    size_t end = 0;
    size_t ordinal = 0;
  };
  size_t at = 0;                   // the text's size where nothing cuts it
  fendral::errors::Error refusal;  // null where nothing cuts it
  std::vector<Number> past_range;  // the numbers before `at` past a double's range
};
JsonCut CutJsonText(std::string_view text);

// The refusal of a text that starts with a byte order mark, which a JSON
// text does not carry, naming the encoding the mark names: "the text starts
// with a UTF-16 little-endian byte order mark"; none for a text without one.
fendral::errors::Error RefuseByteOrderMark(std::string_view text);

// A text refused for a byte that is not UTF-8, its first fault: "not valid
// UTF-8 at byte 5", the byte's place counted from 1. A reader of a file may
// name such bytes as it names them in any text it reads.
class NotUTF8Error : public fendral::errors::PlainError {
 public:
  using PlainError::PlainError;
};

// A text refused at one of its bytes: what is wrong ("not valid JSON",
// "document nested deeper than 256 levels") and the byte, counted from 1.
class JsonFault : public fendral::errors::ErrorValue {
 public:
  JsonFault(std::string problem, size_t byte) : problem_(std::move(problem)), byte_(byte) {}
  std::string Text() const override { return problem_ + " at byte " + std::to_string(byte_); }
  const std::string& problem() const { return problem_; }
  size_t byte() const { return byte_; }

 private:
  std::string problem_;
  size_t byte_;
};

// "not valid JSON at byte N", a JsonFault: the error of a text that stops
// being JSON at byte `byte`, counted from 1.
fendral::errors::Error NotJsonAt(size_t byte);

// The refusal of `text` where a reader of JSON gave up on it at `byte`
// (counted from 1): a byte that is not UTF-8 at or before it is named at its
// own place (a NotUTF8Error), else NotJsonAt(byte).
fendral::errors::Error FaultAt(std::string_view text, size_t byte);

// The decoded value of a raw string token such as "a\u003cb". Lone surrogate
// escapes decode to U+FFFD.
std::string UnquoteJsonString(std::string_view raw);

// Drops insignificant white space; with escape_html, "<", ">", "&", U+2028
// and U+2029 inside strings become \u003c, \u003e, \u0026, \u2028, \u2029.
fendral::errors::Result<std::string> Compact(std::string_view src, bool escape_html);

// One element per line, each line starting with prefix and one indent per
// level, ": " after keys; empty objects and arrays stay "{}" and "[]".
fendral::errors::Result<std::string> Indent(std::string_view src, std::string_view prefix,
                                            std::string_view indent);

// A JSON string literal of s: control characters as \b, \f, \n, \r, \t or
// \u00XX, invalid UTF-8 as \ufffd, U+2028 and U+2029 escaped; with escape_html also
// <, > and & as \u003c, \u003e and \u0026.
std::string QuoteJSON(std::string_view s, bool escape_html);

// A float as a JSON number: shortest digits, exponent form below
// 1e-6 and from 1e21 on (1e-7, 1e+21). bits is 32 or 64.
std::string FormatJSONFloat(double v, int bits);

// The word for a number that JSON cannot hold: "NaN", "infinity" or
// "minus infinity".
std::string NonFiniteWord(double v);

}  // namespace pkg::protojson
