// A YAML or JSON document as the reader of messages (message_reader.h)
// takes it: each value with its kind, its text as written and where it
// stands in the text. A JSON text is read here; a YAML one by the reader of
// request files, from its node tree.
//
//   ORU_ASSIGN_OR_RETURN(Document doc, ReadJsonDocument(text));
//   ORU_RETURN_IF_ERROR(ReadMessage(doc, doc.root, &request, "the policy"));
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/protojson/utf8.h"

namespace pkg::protojson {

struct DocValue {
  enum class Kind : uint8_t {
    kNull,
    kBool,
    kNumber,
    kText,
    kBytes,  // a YAML binary value: its bytes
    kMapping,
    kList,
    kMisfit,  // a scalar whose text is not of the type its tag names (`tag`)
  };
  // How a number is written: a decimal number as JSON writes one, or as YAML
  // writes an integer or a float ([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?);
  // a YAML octal integer (0o17, or 017 with its leading 0); a YAML
  // hexadecimal one (0x1f); YAML's infinities and NaN (.inf, -.Inf, .NAN).
  enum class Notation : uint8_t { kDecimal, kOctal, kHex, kInfinity, kMinusInfinity, kNaN };
  // The type a misfit's tag names.
  enum class Tag : uint8_t { kNone, kInt, kFloat, kBool };

  Kind kind = Kind::kNull;
  Notation notation = Notation::kDecimal;  // a number's
  Tag tag = Tag::kNone;                    // a misfit's
  bool truth = false;                      // a boolean's value
  uint32_t offset = 0;                     // the byte of the text it starts at, from 0
  // A scalar's text as written (a number's, a boolean's or a null's word, a
  // misfit's text); a text's decoded characters; a binary value's bytes.
  std::string text;
  // A list's items; a mapping's keys and values, alternating. A key is a
  // value like another: one that is no text is refused by its reader.
  std::vector<DocValue> items;

  bool scalar() const { return kind != Kind::kMapping && kind != Kind::kList; }
};

// A document and the way to its places. The text it was read from must
// outlive it.
struct Document {
  DocValue root;
  // The line and column of a value's offset.
  std::function<TextPlace(uint32_t offset)> place;
};

// The document of a JSON text from outside the tool, read once and refused
// as ReadTree refuses it (json_text.h).
fendral::errors::Result<Document> ReadJsonDocument(std::string_view text);

// The refusal of a JSON text that ReadTree gives (or Read), told by its
// line and column rather than its byte: "not valid JSON at line 1, column
// 14", "not valid UTF-8 at line 2, column 3", "document nested deeper than
// 256 levels at line 1, column 262"; any other refusal (a byte order mark)
// as it stands.
std::string JsonFaultText(std::string_view text, const fendral::errors::Error& refusal);

}  // namespace pkg::protojson
