#include "api/pkg/yamlutil/decoded_text.h"

#include <algorithm>
#include <cstdint>

#include "pkg/protojson/utf8.h"

namespace api::yamlutil {

namespace {

constexpr bool IsSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Whether YAML allows the code point in a text: the tab, the line breaks and
// the printable characters (U+0085 among them), never a noncharacter U+FFFE
// or U+FFFF.
constexpr bool Printable(int32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
         (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

std::optional<WideText> WideText::Of(std::string_view text) {
  const auto mark = pkg::protojson::ByteOrderMarkOf(text);
  if (!mark || mark->width == 1) return std::nullopt;
  return WideText(text, mark->width, mark->little_endian);
}

uint32_t WideText::Unit(size_t at) const {
  uint32_t unit = 0;
  for (int k = 0; k < width_; ++k) {
    const auto byte = static_cast<unsigned char>(text_[at + (little_endian_ ? width_ - 1 - k : k)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

std::optional<WideText::Character> WideText::At(size_t at) const {
  if (at + width_ > text_.size()) return std::nullopt;
  const size_t w = width_;
  uint32_t cp = Unit(at);
  size_t size = w;
  if (w == 2 && cp >= 0xD800 && cp <= 0xDBFF && at + 2 * w <= text_.size()) {
    const uint32_t low = Unit(at + w);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      size += w;
    }
  }
  if (IsSurrogate(cp) || cp > 0x10FFFF) return std::nullopt;
  return Character{static_cast<int32_t>(cp), size};
}

std::string WideText::Stopped(size_t at) const {
  const bool utf16 = width_ == 2;
  const std::string kind = utf16 ? "UTF-16" : "UTF-32";
  if (at + width_ > text_.size()) return "the text ends inside a " + kind + " character";
  return utf16 ? "a UTF-16 surrogate without its pair" : "a UTF-32 code that is no character";
}

DecodedText::DecodedText(std::string_view text) : text_(text) {
  const std::optional<WideText> wide = WideText::Of(text);
  if (!wide) return;
  transcoded_ = true;
  owned_.reserve(text.size());
  // The byte order mark names the encoding; it is no character of the text.
  size_t i = wide->start();
  while (const std::optional<WideText::Character> c = wide->At(i)) {
    pkg::protojson::AppendCodePoint(&owned_, c->code_point);
    i += c->size;
  }
  if (i < text.size()) stopped_ = Refusal{owned_.size(), wide->Stopped(i)};
}

std::optional<DecodedText::Refusal> DecodedText::Refused() const {
  const std::string_view s = utf8();
  for (size_t i = bom(); i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t') {
      ++i;
      continue;
    }
    int size = 1;
    const int32_t cp = c < 0x80 ? c : pkg::protojson::DecodeCodePoint(s, i, &size);
    if (cp < 0) return Refusal{i, "bytes that are not UTF-8", true};
    if (!Printable(cp)) {
      // A UTF-8 text names the byte, another the character its units make.
      const char* unit = transcoded_ ? "character" : "byte";
      if (cp == 0) return Refusal{i, std::string("a NUL ") + unit + ", which a YAML text cannot hold"};
      if (cp == 0x04) {
        return Refusal{i, std::string("the control ") + unit + " 0x04, which a YAML text cannot hold"};
      }
      return Refusal{i, cp < 0xA0 ? "a control character, which a YAML text cannot hold"
                                  : "a character that a YAML text cannot hold"};
    }
    i += size;
  }
  return stopped_;
}

namespace {

// The value of the four hexadecimal digits at s[i], or -1.
int32_t Hex4(std::string_view s, size_t i) {
  if (i + 4 > s.size()) return -1;
  int32_t v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The code of the "\u" escape at s[i], or -1.
int32_t EscapeAt(std::string_view s, size_t i) {
  return i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u' ? Hex4(s, i + 2) : -1;
}

// The character that the pair of escapes at s[i] encodes, or -1 when no pair
// stands there.
int32_t PairAt(std::string_view s, size_t i) {
  const int32_t high = EscapeAt(s, i);
  if (high < 0xD800 || high > 0xDBFF) return -1;
  const int32_t low = EscapeAt(s, i + 6);
  if (low < 0xDC00 || low > 0xDFFF) return -1;
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Whether the backslash at s[i] starts an escape: an even number of
// backslashes stands right before it.
bool Unescaped(std::string_view s, size_t i) {
  size_t before = 0;
  while (before < i && s[i - 1 - before] == '\\') ++before;
  return before % 2 == 0;
}

}  // namespace

EscapedPairs::EscapedPairs(std::string_view utf8) : text_(utf8) {
  for (size_t i = utf8.find("\\u"); i != std::string_view::npos; i = utf8.find("\\u", i + 1)) {
    if (!Unescaped(utf8, i) || PairAt(utf8, i) < 0) continue;
    if (replaced_.empty()) replaced_ = utf8;
    replaced_.replace(i, kStandIn.size(), kStandIn);
    at_.push_back(i);
    i += kStandIn.size() - 1;
  }
}

std::string EscapedPairs::Restore(std::string value, size_t from, size_t to, bool double_quoted) const {
  const auto first = std::lower_bound(at_.begin(), at_.end(), from);
  if (first == at_.end() || *first >= to) return value;
  const std::string_view text = this->text().substr(0, to);
  const auto pair_at = [&](size_t i) {
    auto it = std::lower_bound(at_.begin(), at_.end(), i);
    return it != at_.end() && *it == i ? static_cast<int>(it - at_.begin()) : -1;
  };
  // Each thing in the scalar's text, in order, that makes in its value what
  // a stand-in makes there, as the pair it stands in for (its index in at_)
  // or -1: in a double-quoted scalar each escape of U+FFFE, in any other
  // each copy of kStandIn. The text of a node starts at its tag or anchor,
  // which a comment may follow, and a block scalar's at its header: what
  // stands there comes before the scalar's own.
  std::vector<int> made_by;
  if (!double_quoted) {
    for (size_t i = text.find(kStandIn, from); i != std::string_view::npos; i = text.find(kStandIn, i)) {
      made_by.push_back(pair_at(i));
      i += kStandIn.size();
    }
  } else {
    for (size_t i = text.find('\\', from); i != std::string_view::npos && i + 1 < to; i = text.find('\\', i)) {
      // An escape's digits never reach past its line (a comment's end), and
      // an escaped backslash starts no escape after it.
      const int32_t code = text[i + 1] == 'u' ? Hex4(text, i + 2) : -1;
      const bool long_code = text[i + 1] == 'U' && Hex4(text, i + 2) == 0 && Hex4(text, i + 6) >= 0;
      if (code == 0xFFFE || (long_code && Hex4(text, i + 6) == 0xFFFE)) made_by.push_back(code >= 0 ? pair_at(i) : -1);
      i += code >= 0 ? 6 : long_code ? 10 : 2;
    }
  }
  // What a stand-in makes in the value: U+FFFE and U+FFFF, in UTF-8, in a
  // double-quoted scalar; itself in any other.
  const std::string_view made = double_quoted ? std::string_view("\xEF\xBF\xBE\xEF\xBF\xBF") : kStandIn;
  const std::string_view lead = double_quoted ? made.substr(0, 3) : made;
  std::vector<size_t> found;
  for (size_t i = value.find(lead); i != std::string::npos; i = value.find(lead, i + lead.size())) found.push_back(i);
  // The scalar's own are the last of them.
  if (found.size() > made_by.size()) return value;
  const size_t skipped = made_by.size() - found.size();
  std::string out;
  size_t copied = 0;
  for (size_t k = 0; k < found.size(); ++k) {
    const int pair = made_by[skipped + k];
    const size_t i = found[k];
    if (pair < 0 || value.compare(i, made.size(), made) != 0) continue;
    out.append(value, copied, i - copied);
    const size_t at = at_[static_cast<size_t>(pair)];
    if (double_quoted) {
      pkg::protojson::AppendCodePoint(&out, PairAt(text_, at));
    } else {
      out.append(text_.substr(at, kStandIn.size()));
    }
    copied = i + made.size();
  }
  if (copied == 0) return value;
  out.append(value, copied);
  return out;
}

std::string InUTF8(std::string text) {
  std::string utf8;
  {
    const DecodedText decoded(text);
    if (!decoded.transcoded()) return text;
    utf8 = decoded.utf8();
  }
  return utf8;
}

}  // namespace api::yamlutil
