// The front end of the YAML reader: a text in any encoding YAML allows,
// told by its byte order mark (UTF-8, UTF-16 or UTF-32, either byte order;
// UTF-8 without one), as the UTF-8 that the parser reads, the first
// character in it that a YAML text cannot hold, and the surrogate pairs of
// escapes in it, which a JSON writer makes of a character beyond U+FFFF.
//
//   DecodedText text(bytes);
//   EscapedPairs pairs(text.utf8());
//   parse(pairs.text().substr(text.bom()));
//   if (auto refused = text.Refused()) ...  // refused->at, refused->reason
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/protojson/utf8.h"

namespace api::yamlutil {

// A text in UTF-16 or UTF-32, read from its own bytes one character at a
// time after its byte order mark, as DecodedText reads it.
//
//   size_t i = wide->start();
//   while (auto c = wide->At(i)) {
//     Use(c->code_point);
//     i += c->size;
//   }
class WideText {
 public:
  // The encoding the text's byte order mark names; none for UTF-8.
  static std::optional<WideText> Of(std::string_view text);

  struct Character {
    int32_t code_point;
    size_t size;  // the bytes of the text it takes
  };
  // The byte of the first character, after the mark.
  size_t start() const { return width_; }
  // The character whose first code unit is at byte `at` of the text; none
  // at the end of the text, or where its units make none, for the reason
  // Stopped gives.
  std::optional<Character> At(size_t at) const;
  // Why there is no character at a byte before the end of the text, in this
  // tool's words.
  std::string Stopped(size_t at) const;

 private:
  WideText(std::string_view text, int width, bool little_endian)
      : text_(text), width_(width), little_endian_(little_endian) {}
  uint32_t Unit(size_t at) const;

  std::string_view text_;
  int width_;
  bool little_endian_;
};

class DecodedText {
 public:
  // A character the text may not hold, or a code unit of another encoding
  // that makes no character: `at` is its byte in utf8(), `reason` says why
  // in this tool's words. `not_utf8`: bytes of a UTF-8 text that are not
  // UTF-8.
  struct Refusal {
    size_t at;
    std::string reason;
    bool not_utf8 = false;
  };

  // A UTF-8 text must outlive this; a text in another encoding is copied.
  explicit DecodedText(std::string_view text);

  // The text in UTF-8: the text itself when it is UTF-8, else each of its
  // characters after the byte order mark in UTF-8, up to the first code unit
  // that makes none.
  std::string_view utf8() const { return transcoded_ ? std::string_view(owned_) : text_; }
  // Whether the text is in UTF-16 or UTF-32, and utf8() its conversion.
  bool transcoded() const { return transcoded_; }
  // The bytes of utf8() that a UTF-8 byte order mark takes, which are no
  // part of the text the parser reads: 3 or 0. The mark of a text in
  // another encoding is left out of utf8(), so a U+FEFF after it is a
  // character of the text, as it is after a UTF-8 mark.
  size_t bom() const { return transcoded_ ? 0 : pkg::protojson::UTF8MarkSize(text_); }

  // The first character after the byte order mark that a YAML text cannot
  // hold (a NUL, another control character, bytes that are not UTF-8) or the
  // code unit where transcoding stopped, whichever comes first; none when the
  // text holds only what YAML allows. Each call walks the text.
  std::optional<Refusal> Refused() const;

 private:
  std::string_view text_;
  bool transcoded_ = false;
  std::string owned_;
  std::optional<Refusal> stopped_;  // where transcoding stopped, at owned_'s end
};

// The surrogate pairs of escapes in a text in UTF-8 ("\ud83d\ude80", the
// one character U+1F680), which the parser refuses as two escapes of codes
// that are no characters. The parser reads text(), where each pair's twelve
// bytes are kStandIn's, two escapes it takes, so that every place in it is
// the same as in the text; Restore puts back in a scalar what its pairs
// make. An escape of a lone surrogate, or of a pair in the wrong order, is
// left as it is, for the parser to refuse.
class EscapedPairs {
 public:
  // The stand-in of a pair. Its two codes, noncharacters, can come into a
  // scalar from escapes only; it holds no blank, break or quote, so a scalar
  // holds it where its text does.
  static constexpr std::string_view kStandIn = "\\uFFFE\\uFFFF";

  // The text must outlive this.
  explicit EscapedPairs(std::string_view utf8);

  // The text with each pair replaced by kStandIn; the text itself when it
  // holds none.
  std::string_view text() const { return replaced_.empty() ? text_ : std::string_view(replaced_); }
  bool empty() const { return at_.empty(); }

  // The value that the parser read for a scalar written in text()[from, to)
  // (from its tag or anchor on), with each stand-in of a pair put back as
  // that pair: as the character it encodes where the scalar is
  // double-quoted, as its own twelve characters in any other. A stand-in
  // the text itself holds stays.
  std::string Restore(std::string value, size_t from, size_t to, bool double_quoted) const;

 private:
  std::string_view text_;
  std::string replaced_;
  std::vector<size_t> at_;  // where each pair starts, in order
};

// The text in UTF-8, as it goes to a peer that takes no other encoding: a
// text in UTF-16 or UTF-32 transcoded, any other as it is, not copied.
std::string InUTF8(std::string text);

}  // namespace api::yamlutil
