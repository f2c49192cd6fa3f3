// The block-style YAML emitter: the layout, scalar analysis and scalar
// writers, without flow collections other than the empty "{}" and "[]".
#include "api/pkg/yamlutil/block_emitter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "api/pkg/yamlutil/node.h"
#include "pkg/fatal/fatal.h"
#include "pkg/protojson/utf8.h"

#include "pkg/strutil/base64.h"

namespace api::yamlutil {

namespace {

// Long scalars are never folded onto further lines, so every writer copies
// runs of ordinary text whole.
constexpr size_t kMaxSimpleKeyLength = 128;

using Bytes = std::string_view;

unsigned char At(Bytes b, size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }

int Width(unsigned char c) {
  if ((c & 0x80) == 0) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

bool IsSpace(Bytes b, size_t i) { return At(b, i) == ' '; }
bool IsBlank(Bytes b, size_t i) { return At(b, i) == ' ' || At(b, i) == '\t'; }
bool IsBreak(Bytes b, size_t i) {
  unsigned char c = At(b, i);
  return c == '\r' || c == '\n' || (c == 0xC2 && At(b, i + 1) == 0x85) ||
         (c == 0xE2 && At(b, i + 1) == 0x80 && (At(b, i + 2) == 0xA8 || At(b, i + 2) == 0xA9));
}
bool IsBlankz(Bytes b, size_t i) { return IsBlank(b, i) || IsBreak(b, i) || At(b, i) == 0; }
bool IsBOM(Bytes b, size_t i) { return At(b, i) == 0xEF && At(b, i + 1) == 0xBB && At(b, i + 2) == 0xBF; }
bool IsPrintable(Bytes b, size_t i) {
  unsigned char c = At(b, i), n = At(b, i + 1), n2 = At(b, i + 2);
  // The direction and zero-width controls start with these bytes (U+FEFF,
  // the byte order mark, is refused below): written escaped, they cannot
  // reorder or hide what a reader of the document sees.
  if (c == 0xD8 || c == 0xE2) {
    int size;
    if (pkg::protojson::IsBidiOrZeroWidth(pkg::protojson::DecodeCodePoint(b, i, &size))) return false;
  }
  // A four-byte sequence is a character from U+10000 to U+10FFFF, all of
  // which YAML prints.
  return c == 0x0A || (c >= 0x20 && c <= 0x7E) || (c == 0xC2 && n >= 0xA0) || (c > 0xC2 && c < 0xED) ||
         (c == 0xED && n < 0xA0) || c == 0xEE ||
         (c == 0xEF && !(n == 0xBB && n2 == 0xBF) && !(n == 0xBF && (n2 == 0xBE || n2 == 0xBF))) ||
         (c >= 0xF0 && c <= 0xF4);
}

// Byte classes for the scans that skip ordinary text: `quiet` holds the
// characters that Analyze need not look at one by one after the first
// (printable ASCII other than the indicators and the tab, the blank
// included), `wide` the length of a multi-byte character that is printable,
// no break and no byte order mark whatever follows its first byte (0 for
// any other byte), and the `*_stop` sets the bytes at which a writer's run
// of copied text ends.
struct ByteClasses {
  bool quiet[256] = {};
  unsigned char wide[256] = {};
  bool single_stop[256] = {};
  bool double_stop[256] = {};
  bool literal_stop[256] = {};
  // Letters, digits, "_", ".", "/" and "-"; `inside` those and ":".
  bool word[256] = {};
  unsigned char inside[256] = {};

  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '/' || c == '-';
      inside[c] = word[c] || c == ':';
    }
    for (int c = 0x20; c < 0x7F; ++c) quiet[c] = true;
    for (unsigned char c : {',', '?', '[', ']', '{', '}', ':', '#'}) quiet[c] = false;
    for (int c = 0xC3; c <= 0xDF; ++c) wide[c] = 2;
    for (int c = 0xE0; c <= 0xEE; ++c) wide[c] = 3;
    for (int c = 0xF0; c <= 0xF4; ++c) wide[c] = 4;
    wide[0xD8] = 0;  // U+061C is a direction mark
    wide[0xE2] = 0;  // U+2028 and U+2029 are breaks, U+200B to U+2069 hold direction and zero-width controls
    wide[0xED] = 0;  // printable only below U+D800
    for (int c = 0; c < 256; ++c) {
      // Line breaks start with these; everything else is copied as it is.
      const bool maybe_break = c == '\r' || c == '\n' || c == 0xC2 || c == 0xE2;
      single_stop[c] = maybe_break || c == '\'';
      literal_stop[c] = maybe_break;
      double_stop[c] = c < 0x20 || c >= 0x7F || c == '"' || c == '\\';
    }
  }
};
constexpr ByteClasses kClasses;

// The first byte at or after `i` that is in `stop`.
size_t RunEnd(Bytes b, size_t i, const bool* stop) {
  while (i < b.size() && !stop[static_cast<unsigned char>(b[i])]) ++i;
  return i;
}

// The end of the run of characters from `i` that Analyze would find nothing
// in but blanks (`quiet` and `wide` above); `*last_space` tells whether its
// last character is a blank.
size_t QuietEnd(Bytes b, size_t i, bool* last_space) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const size_t n = b.size();
  *last_space = false;
  for (;;) {
    const size_t from = i;
    while (i < n && kClasses.quiet[p[i]]) ++i;
    if (i > from) *last_space = p[i - 1] == ' ';
    const size_t w = i < n ? kClasses.wide[p[i]] : 0;
    if (w == 0 || i + w > n) return i;
    i += w;
    *last_space = false;
  }
}

struct Analysis {
  bool multiline = false;
  bool flow_plain_allowed = false;
  bool block_plain_allowed = false;
  bool single_quoted_allowed = false;
  bool block_allowed = false;
};

// Letters, digits, "_", ".", "/", "-", and ":" inside the text: what ids,
// names, enum values and timestamps are made of. Such a text is plain unless
// it starts like a document marker or is a lone "-".
bool IsPlainWord(Bytes value) {
  const size_t n = value.size();
  if (n == 0 || (n == 1 && value[0] == '-')) return false;
  if (n >= 3 && (value[0] == '-' || value[0] == '.') && value[1] == value[0] && value[2] == value[0]) {
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  if (!kClasses.word[p[0]] || !kClasses.word[p[n - 1]]) return false;
  // The bytes between, four at a time.
  size_t i = 1;
  for (; i + 4 < n; i += 4) {
    if ((kClasses.inside[p[i]] & kClasses.inside[p[i + 1]] & kClasses.inside[p[i + 2]] & kClasses.inside[p[i + 3]]) ==
        0) {
      return false;
    }
  }
  for (; i + 1 < n; ++i) {
    if (!kClasses.inside[p[i]]) return false;
  }
  return true;
}

Analysis Analyze(Bytes value) {
  Analysis a;
  if (IsPlainWord(value)) {
    a.flow_plain_allowed = value.find(':') == Bytes::npos;
    a.block_plain_allowed = a.single_quoted_allowed = a.block_allowed = true;
    return a;
  }
  if (value.empty()) {
    a.block_plain_allowed = true;
    a.single_quoted_allowed = true;
    return a;
  }
  bool block_indicators = false, flow_indicators = false, line_breaks = false, special_characters = false,
       tab_characters = false, leading_space = false, leading_break = false, trailing_space = false,
       trailing_break = false, break_space = false, space_break = false, previous_space = false,
       previous_break = false;
  if (value.size() >= 3 && (value.substr(0, 3) == "---" || value.substr(0, 3) == "...")) {
    block_indicators = true;
    flow_indicators = true;
  }
  bool preceded_by_whitespace = true;
  for (size_t i = 0, w = 0; i < value.size(); i += w) {
    if (i > 0) {
      // Ordinary text leaves only what its first and last characters say.
      bool last_space;
      const size_t end = QuietEnd(value, i, &last_space);
      if (end > i) {
        if (previous_break && value[i] == ' ') break_space = true;
        if (last_space && end == value.size()) trailing_space = true;
        previous_space = preceded_by_whitespace = last_space;
        previous_break = false;
        i = end;
        if (i == value.size()) break;
      }
    }
    w = Width(At(value, i));
    bool followed_by_whitespace = i + w >= value.size() || IsBlank(value, i + w);
    char c = value[i];
    if (i == 0) {
      switch (c) {
        case '#': case ',': case '[': case ']': case '{': case '}': case '&': case '*':
        case '!': case '|': case '>': case '\'': case '"': case '%': case '@': case '`':
          flow_indicators = true;
          block_indicators = true;
          break;
        case '?': case ':':
          flow_indicators = true;
          if (followed_by_whitespace) block_indicators = true;
          break;
        case '-':
          if (followed_by_whitespace) {
            flow_indicators = true;
            block_indicators = true;
          }
          break;
        default: break;
      }
    } else {
      switch (c) {
        case ',': case '?': case '[': case ']': case '{': case '}':
          flow_indicators = true;
          break;
        case ':':
          flow_indicators = true;
          if (followed_by_whitespace) block_indicators = true;
          break;
        case '#':
          if (preceded_by_whitespace) {
            flow_indicators = true;
            block_indicators = true;
          }
          break;
        default: break;
      }
    }
    if (c == '\t') {
      tab_characters = true;
    } else if (!IsPrintable(value, i) || (c != '\n' && IsBreak(value, i))) {
      // U+0085, U+2028 and U+2029 end a line for some readers and not for
      // others: only their escapes read back the same everywhere.
      special_characters = true;
    }
    if (IsSpace(value, i)) {
      if (i == 0) leading_space = true;
      if (i + w == value.size()) trailing_space = true;
      if (previous_break) break_space = true;
      previous_space = true;
      previous_break = false;
    } else if (IsBreak(value, i)) {
      line_breaks = true;
      if (i == 0) leading_break = true;
      if (i + w == value.size()) trailing_break = true;
      if (previous_space) space_break = true;
      previous_space = false;
      previous_break = true;
    } else {
      previous_space = false;
      previous_break = false;
    }
    preceded_by_whitespace = IsBlankz(value, i);
  }
  a.multiline = line_breaks;
  a.flow_plain_allowed = a.block_plain_allowed = a.single_quoted_allowed = a.block_allowed = true;
  // A block's indentation is read from its first line, unless an indicator
  // gives it (the block starts with a blank or a break, WriteLiteral); a
  // reader refuses a tab where it looks for those spaces.
  if (value[0] == '\t') a.block_allowed = false;
  if (leading_space || leading_break || trailing_space || trailing_break) {
    a.flow_plain_allowed = a.block_plain_allowed = false;
  }
  if (trailing_space) a.block_allowed = false;
  if (break_space) a.flow_plain_allowed = a.block_plain_allowed = a.single_quoted_allowed = false;
  if (space_break || tab_characters || special_characters) {
    a.flow_plain_allowed = a.block_plain_allowed = a.single_quoted_allowed = false;
  }
  if (space_break || special_characters) a.block_allowed = false;
  if (line_breaks) a.flow_plain_allowed = a.block_plain_allowed = false;
  if (flow_indicators) a.flow_plain_allowed = false;
  if (block_indicators) a.block_plain_allowed = false;
  return a;
}

const char* TagName(Node::Tag tag) {
  switch (tag) {
    case Node::Tag::kStr: return "!!str";
    case Node::Tag::kInt: return "!!int";
    case Node::Tag::kFloat: return "!!float";
    case Node::Tag::kBool: return "!!bool";
    case Node::Tag::kNull: return "!!null";
    case Node::Tag::kTimestamp: return "!!timestamp";
    case Node::Tag::kBinary: return "!!binary";
    case Node::Tag::kMerge: return "!!merge";
    case Node::Tag::kNone: break;
  }
  return "";
}

// The number of characters of valid UTF-8 text: its bytes less the
// continuation bytes (10xxxxxx), counted eight at a time.
int CharCount(Bytes s) {
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  size_t continuations = 0;
  size_t i = 0;
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, sizeof w);
    // The high bit of each byte whose top two bits are 10, summed by bytes.
    continuations += (((w & ~(w << 1) & kHighs) >> 7) * kOnes) >> 56;
  }
  for (; i < s.size(); ++i) continuations += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  return static_cast<int>(s.size() - continuations);
}

}  // namespace

namespace internal {

void BlockEmitter::Put(char c) {
  out_.push_back(c);
  ++column_;
}

void BlockEmitter::PutBreak() {
  out_.push_back('\n');
  column_ = 0;
  indention_ = true;
}

// Copies one character.
void BlockEmitter::Write(Bytes v, size_t* i) {
  int w = Width(At(v, *i));
  out_.append(v.substr(*i, w));
  *i += w;
  ++column_;
}

void BlockEmitter::WriteBreak(Bytes v, size_t* i) {
  if (v[*i] == '\n') {
    PutBreak();
    ++*i;
  } else {
    Write(v, i);
    column_ = 0;
    indention_ = true;
  }
}

void BlockEmitter::WriteIndicator(std::string_view indicator, bool need_whitespace, bool is_whitespace,
                                  bool is_indention) {
  if (need_whitespace && !whitespace_) Put(' ');
  out_.append(indicator);
  column_ += static_cast<int>(indicator.size());
  whitespace_ = is_whitespace;
  indention_ = indention_ && is_indention;
}

void BlockEmitter::WriteIndent() {
  int indent = indent_ < 0 ? 0 : indent_;
  if (!indention_ || column_ > indent || (column_ == indent && !whitespace_)) PutBreak();
  if (column_ < indent) {
    out_.append(static_cast<size_t>(indent - column_), ' ');
    column_ = indent;
  }
  whitespace_ = true;
}

void BlockEmitter::IncreaseIndent(bool flow, bool in_sequence_item) {
  indents_.push_back(indent_);
  if (indent_ < 0) {
    indent_ = flow ? best_indent_ : 0;
  } else if (in_sequence_item) {
    // The first level inside a sequence item just skips the "- ".
    indent_ += 2;
  } else {
    indent_ = best_indent_ * ((indent_ + best_indent_) / best_indent_);
  }
}

void BlockEmitter::PopIndent() {
  indent_ = indents_.back();
  indents_.pop_back();
}

void BlockEmitter::EmitEmpty(const char* open, const char* close) {
  WriteIndicator(open, true, true, false);
  WriteIndicator(close, false, false, false);
}

void BlockEmitter::BeginSequence(Place place, bool empty) {
  if (empty) return EmitEmpty("[", "]");
  IncreaseIndent(false, place == Place::kSequenceItem);
}

void BlockEmitter::SequenceItem() {
  WriteIndent();
  WriteIndicator("-", true, false, true);
}

void BlockEmitter::EndSequence(bool empty) {
  if (!empty) PopIndent();
}

void BlockEmitter::BeginMapping(Place place, bool empty) {
  if (empty) return EmitEmpty("{", "}");
  IncreaseIndent(false, place == Place::kSequenceItem);
}

void BlockEmitter::BeginKey(bool simple) {
  WriteIndent();
  if (!simple) WriteIndicator("?", true, false, true);
}

void BlockEmitter::PlainSimpleKey(Bytes key) {
  // WriteIndent, then the key as WritePlain writes it (no space is needed
  // after an indent) and ":", in one append; a field's name is ASCII, a
  // column a byte.
  const int indent = indent_ < 0 ? 0 : indent_;
  const bool line_break = !indention_ || column_ > indent || (column_ == indent && !whitespace_);
  const size_t spaces = static_cast<size_t>(indent - (line_break ? 0 : column_));
  char text[128];
  if (1 + spaces + key.size() + 1 <= sizeof text) {
    char* p = text;
    if (line_break) *p++ = '\n';
    // An indent is a few blanks.
    for (size_t k = 0; k < spaces; ++k) *p++ = ' ';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = ':';
    out_.append(text, static_cast<size_t>(p - text));
  } else {
    if (line_break) out_.push_back('\n');
    out_.append(spaces, ' ');
    out_.append(key);
    out_.push_back(':');
  }
  column_ = indent + static_cast<int>(key.size()) + 1;
  whitespace_ = false;
  indention_ = false;
}

void BlockEmitter::EndKey(bool simple) {
  if (simple) {
    WriteIndicator(":", false, false, false);
  } else {
    WriteIndent();
    WriteIndicator(":", true, false, true);
  }
}

void BlockEmitter::EndMapping(bool empty) {
  if (!empty) PopIndent();
}

bool BlockEmitter::IsSimpleKey(std::string_view key) {
  return key.size() <= kMaxSimpleKeyLength && !Analyze(key).multiline;
}

std::string BlockEmitter::Finish() {
  WriteIndent();  // the document end
  return std::move(out_);
}

// A word's form is FormOf's; it is ASCII without breaks, so it is copied
// whole, a column a byte.
void BlockEmitter::WriteWord(Bytes value) {
  if (!PlainReadsAsString(value)) return WriteDoubleQuoted(value);
  if (!whitespace_) Put(' ');
  out_.append(value);
  column_ += static_cast<int>(value.size());
  whitespace_ = false;
  indention_ = false;
}

void BlockEmitter::String(Place place, Bytes value) {
  if (place != Place::kSimpleKey && IsPlainWord(value)) return WriteWord(value);
  Scalar(place, value, Node::Tag::kStr, value.find('\n') != Bytes::npos ? Node::Style::kLiteral : Node::Style::kAny);
}

void BlockEmitter::Scalar(Place place, Bytes value, Node::Tag tag, Node::Style style) {
  std::string binary;
  if (tag == Node::Tag::kBinary || !pkg::protojson::ValidText(value)) {
    binary = pkg::strutil::Base64(value);
    value = binary;
    // Base64 text, under its own tag.
    ScalarForm form = FormOf(value, Node::Tag::kNone, style, place == Place::kSimpleKey);
    form.tag = Node::Tag::kBinary;
    ScalarOfForm(place, value, form);
    return;
  }
  ScalarOfForm(place, value, FormOf(value, tag, style, place == Place::kSimpleKey));
}

BlockEmitter::ScalarForm BlockEmitter::FormOf(Bytes value, Node::Tag tag, Node::Style style, bool simple_key) {
  // A word (an id, a name, a time) as a string: plain unless it reads as
  // another type, double-quoted then; what the analysis below settles for it.
  if (tag == Node::Tag::kStr && style == Node::Style::kAny && IsPlainWord(value)) {
    return {Node::Tag::kNone, PlainReadsAsString(value) ? ScalarForm::Style::kPlain : ScalarForm::Style::kDouble};
  }
  bool force_quoting = false;
  if (tag != Node::Tag::kNone) {
    bool styled = style != Node::Style::kAny;
    if (tag == Node::Tag::kStr) {
      force_quoting = !styled && !PlainReadsAsString(value);
      tag = Node::Tag::kNone;
    } else if (ResolvePlain(value) == tag) {
      tag = Node::Tag::kNone;
    }
  }
  if (style == Node::Style::kAny) {
    if (value.find('\n') != Bytes::npos) {
      style = Node::Style::kLiteral;
    } else if (force_quoting) {
      style = Node::Style::kDoubleQuoted;
    }
  }

  Analysis a = Analyze(value);
  using S = ScalarForm::Style;
  S chosen;
  switch (style) {
    case Node::Style::kDoubleQuoted:
      chosen = S::kDouble;
      break;
    case Node::Style::kSingleQuoted:
      chosen = S::kSingle;
      break;
    case Node::Style::kLiteral:
      chosen = S::kLiteral;
      break;
    default:
      chosen = S::kPlain;
  }
  if (simple_key && a.multiline) chosen = S::kDouble;
  if (chosen == S::kPlain) {
    if (!a.block_plain_allowed) chosen = S::kSingle;
    if (value.empty() && simple_key) chosen = S::kSingle;
  }
  if (chosen == S::kSingle && !a.single_quoted_allowed) chosen = S::kDouble;
  if (chosen == S::kLiteral && (!a.block_allowed || simple_key)) chosen = S::kDouble;
  return {tag, chosen};
}

void BlockEmitter::ScalarOfForm(Place place, Bytes value, ScalarForm form) {
  if (form.tag != Node::Tag::kNone) WriteIndicator(TagName(form.tag), true, false, false);
  // Plain text holds no line break and double-quoted text escapes its
  // breaks, so no line of either takes the indent.
  if (form.style == ScalarForm::Style::kPlain) return WritePlain(value);
  if (form.style == ScalarForm::Style::kDouble) return WriteDoubleQuoted(value);
  IncreaseIndent(true, place == Place::kSequenceItem);
  // In the order of ScalarForm::Style.
  static constexpr void (BlockEmitter::*kWriters[])(Bytes) = {
      &BlockEmitter::WritePlain, &BlockEmitter::WriteSingleQuoted, &BlockEmitter::WriteDoubleQuoted,
      &BlockEmitter::WriteLiteral};
  (this->*kWriters[static_cast<size_t>(form.style)])(value);
  PopIndent();
}

// Plain text holds no line break (the analysis allows no plain text with
// one), so it is copied whole.
void BlockEmitter::WritePlain(Bytes value) {
  if (!value.empty() && !whitespace_) Put(' ');
  WriteText(value);
  whitespace_ = false;
  indention_ = false;
}

// Copies text without breaks; the column counts its characters.
void BlockEmitter::WriteText(Bytes text) {
  out_.append(text);
  column_ += CharCount(text);
}

void BlockEmitter::WriteSingleQuoted(Bytes value) {
  WriteIndicator("'", true, false, false);
  bool breaks = false;
  for (size_t i = 0; i < value.size();) {
    if (!breaks) {
      // Text up to a quote or a break is copied as it is.
      const size_t end = RunEnd(value, i, kClasses.single_stop);
      if (end > i) {
        const Bytes run = value.substr(i, end - i);
        if (run.find_first_not_of(' ') != Bytes::npos) indention_ = false;
        WriteText(run);
        i = end;
        continue;
      }
    }
    if (IsSpace(value, i)) {
      Write(value, &i);
    } else if (IsBreak(value, i)) {
      if (!breaks && value[i] == '\n') PutBreak();
      WriteBreak(value, &i);
      breaks = true;
    } else {
      if (breaks) WriteIndent();
      if (value[i] == '\'') Put('\'');
      Write(value, &i);
      indention_ = false;
      breaks = false;
    }
  }
  WriteIndicator("'", false, false, false);
  whitespace_ = false;
  indention_ = false;
}

void BlockEmitter::WriteDoubleQuoted(Bytes value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  WriteIndicator("\"", true, false, false);
  for (size_t i = 0; i < value.size();) {
    unsigned char c = At(value, i);
    if (!kClasses.double_stop[c]) {
      // A run of printable ASCII other than quotes and backslashes is copied whole.
      const size_t end = RunEnd(value, i, kClasses.double_stop);
      out_.append(value.substr(i, end - i));
      column_ += static_cast<int>(end - i);
      i = end;
    } else if (!IsPrintable(value, i) || IsBOM(value, i) || IsBreak(value, i) || c == '"' || c == '\\') {
      int size;
      int32_t v = pkg::protojson::DecodeCodePoint(value, i, &size);
      i += size;
      Put('\\');
      // U+0085 goes as \x85, never \N, which some readers take for the
      // lone byte 0x85 and so for text that is not UTF-8.
      switch (v) {
        case 0x00: Put('0'); break;
        case 0x07: Put('a'); break;
        case 0x08: Put('b'); break;
        case 0x09: Put('t'); break;
        case 0x0A: Put('n'); break;
        case 0x0B: Put('v'); break;
        case 0x0C: Put('f'); break;
        case 0x0D: Put('r'); break;
        case 0x1B: Put('e'); break;
        case 0x22: Put('"'); break;
        case 0x5C: Put('\\'); break;
        case 0x2028: Put('L'); break;
        case 0x2029: Put('P'); break;
        default: {
          int digits;
          if (v <= 0xFF) {
            Put('x'), digits = 2;
          } else if (v <= 0xFFFF) {
            Put('u'), digits = 4;
          } else {
            Put('U'), digits = 8;
          }
          for (int k = (digits - 1) * 4; k >= 0; k -= 4) Put(kHex[(v >> k) & 0xF]);
        }
      }
    } else {
      Write(value, &i);
    }
  }
  WriteIndicator("\"", false, false, false);
  whitespace_ = false;
  indention_ = false;
}

void BlockEmitter::WriteLiteral(Bytes value) {
  WriteIndicator("|", true, false, false);
  if (IsSpace(value, 0) || IsBreak(value, 0)) {
    // The indent of the block's lines past that of the node it stands in
    // (a sequence's items stand two past the sequence); at the top, past
    // none.
    const int parent = indents_.empty() ? -1 : indents_.back();
    const int indicator = parent < 0 ? indent_ : indent_ - parent;
    WriteIndicator(std::string(1, static_cast<char>('0' + indicator)), false, false, false);
  }
  std::string chomp;
  if (value.empty()) {
    chomp = "-";
  } else {
    size_t i = value.size() - 1;
    while (i > 0 && (At(value, i) & 0xC0) == 0x80) --i;
    if (!IsBreak(value, i)) {
      chomp = "-";
    } else if (i == 0) {
      chomp = "+";
    } else {
      --i;
      while (i > 0 && (At(value, i) & 0xC0) == 0x80) --i;
      if (IsBreak(value, i)) chomp = "+";
    }
  }
  if (!chomp.empty()) WriteIndicator(chomp, false, false, false);
  PutBreak();
  whitespace_ = true;
  bool breaks = true;
  for (size_t i = 0; i < value.size();) {
    if (IsBreak(value, i)) {
      WriteBreak(value, &i);
      breaks = true;
    } else {
      if (breaks) WriteIndent();
      Write(value, &i);
      // The rest of the line up to a break is copied as it is.
      const size_t end = RunEnd(value, i, kClasses.literal_stop);
      WriteText(value.substr(i, end - i));
      i = end;
      indention_ = false;
      breaks = false;
    }
  }
}

}  // namespace internal

namespace {

using internal::BlockEmitter;
using internal::Place;

void EmitNode(BlockEmitter& e, const Node& node, Place place) {
  const bool empty = node.content().empty();
  switch (node.kind()) {
    case Node::Kind::kScalar:
      e.Scalar(place, node.value(), node.tag(), node.style());
      return;
    case Node::Kind::kSequence:
      e.BeginSequence(place, empty);
      for (const Node& item : node.content()) {
        e.SequenceItem();
        EmitNode(e, item, Place::kSequenceItem);
      }
      e.EndSequence(empty);
      return;
    case Node::Kind::kMapping: {
      e.BeginMapping(place, empty);
      const auto& c = node.content();
      for (size_t i = 0; i + 1 < c.size(); i += 2) {
        const Node& key = c[i];
        const bool simple = key.kind() == Node::Kind::kScalar ? BlockEmitter::IsSimpleKey(key.value())
                                                               : key.content().empty();
        e.BeginKey(simple);
        EmitNode(e, key, simple ? Place::kSimpleKey : Place::kComplexKey);
        e.EndKey(simple);
        EmitNode(e, c[i + 1], Place::kValue);
      }
      e.EndMapping(empty);
      return;
    }
  }
}

}  // namespace

Node::Node(const Node& other)
    : kind_(other.kind_), tag_(other.tag_), style_(other.style_), shared_(other.shared_), offset_(other.offset_) {
  CopyFrom(other);
}

Node::Node(Node&& other) noexcept
    : kind_(other.kind_), tag_(other.tag_), style_(other.style_), shared_(other.shared_), offset_(other.offset_) {
  MoveFrom(other);
}

// The other node is copied or moved out first: it may stand inside this one.
Node& Node::operator=(const Node& other) {
  if (this != &other) *this = Node(other);
  return *this;
}

Node& Node::operator=(Node&& other) noexcept {
  if (this == &other) return *this;
  Node moved(std::move(other));
  Destroy();
  kind_ = moved.kind_;
  tag_ = moved.tag_;
  style_ = moved.style_;
  shared_ = moved.shared_;
  offset_ = moved.offset_;
  MoveFrom(moved);
  return *this;
}

Node::~Node() { Destroy(); }

void Node::CopyFrom(const Node& other) {
  if (shared_ && IsCollection()) {
    new (&shared_content_) std::shared_ptr<std::vector<Node>>(other.shared_content_);
  } else if (shared_) {
    new (&shared_value_) std::shared_ptr<const std::string>(other.shared_value_);
  } else if (IsCollection()) {
    new (&content_) std::vector<Node>(other.content_);
  } else {
    new (&value_) std::string(other.value_);
  }
}

void Node::MoveFrom(Node& other) {
  if (shared_ && IsCollection()) {
    new (&shared_content_) std::shared_ptr<std::vector<Node>>(std::move(other.shared_content_));
  } else if (shared_) {
    new (&shared_value_) std::shared_ptr<const std::string>(std::move(other.shared_value_));
  } else if (IsCollection()) {
    new (&content_) std::vector<Node>(std::move(other.content_));
  } else {
    new (&value_) std::string(std::move(other.value_));
  }
}

void Node::Destroy() {
  if (shared_ && IsCollection()) {
    shared_content_.~shared_ptr();
  } else if (shared_) {
    shared_value_.~shared_ptr();
  } else if (IsCollection()) {
    content_.~vector();
  } else {
    value_.~basic_string();
  }
}

void Node::Share() {
  if (shared_) return;
  if (IsCollection()) {
    auto content = std::make_shared<std::vector<Node>>(std::move(content_));
    content_.~vector();
    new (&shared_content_) std::shared_ptr<std::vector<Node>>(std::move(content));
  } else {
    // A text that fits in the string itself costs nothing more to copy.
    if (value_.size() < sizeof(std::string) / 2) return;
    auto value = std::make_shared<const std::string>(std::move(value_));
    value_.~basic_string();
    new (&shared_value_) std::shared_ptr<const std::string>(std::move(value));
  }
  shared_ = true;
}

const std::string& Node::value() const {
  static const std::string* const kNone = new std::string();
  if (IsCollection()) return *kNone;
  return shared_ ? *shared_value_ : value_;
}

const std::vector<Node>& Node::content() const {
  static const std::vector<Node>* const kNone = new std::vector<Node>();
  if (!IsCollection()) return *kNone;
  return shared_ ? *shared_content_ : content_;
}

std::vector<Node>& Node::mutable_content() {
  if (!IsCollection()) pkg::fatal::Abort("a YAML scalar has no content to edit");
  if (shared_) {
    // The last holder takes the content over; any other copies it.
    std::vector<Node> own =
        shared_content_.use_count() == 1 ? std::move(*shared_content_) : std::vector<Node>(*shared_content_);
    shared_content_.~shared_ptr();
    new (&content_) std::vector<Node>(std::move(own));
    shared_ = false;
  }
  return content_;
}

Node Node::String(std::string_view s) {
  Node n;
  n.value_ = std::string(s);
  if (!pkg::protojson::ValidUTF8(s)) return n;  // the emitter writes it as !!binary
  if (s.find('\n') != std::string_view::npos) {
    n.style_ = Style::kLiteral;
  } else if (!PlainReadsAsString(s)) {
    n.style_ = Style::kDoubleQuoted;
  }
  return n;
}

Node Node::Int(int64_t v) { return Scalar(std::to_string(v), Tag::kNone); }
Node Node::Uint(uint64_t v) { return Scalar(std::to_string(v), Tag::kNone); }
Node Node::Bool(bool v) { return Scalar(v ? "true" : "false", Tag::kNone); }
Node Node::Null() { return Scalar("null", Tag::kNone); }

Node Node::Float(double v) {
  if (std::isnan(v)) return Scalar(".nan", Tag::kNone);
  if (std::isinf(v)) return Scalar(v > 0 ? ".inf" : "-.inf", Tag::kNone);
  // The shortest digits that read back as v, in exponent form below 1e-4 and
  // from 1e6 on, with at least two exponent digits.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  size_t e = sci.find('e');
  int exp = std::stoi(sci.substr(e + 1));
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  bool neg = digits[0] == '-';
  if (neg) digits.erase(0, 1);
  if (exp < -4 || exp >= 6) {
    std::string mant = digits.substr(0, 1);
    if (digits.size() > 1) mant += "." + digits.substr(1);
    char sign = exp < 0 ? '-' : '+';
    int ax = exp < 0 ? -exp : exp;
    std::string es = (ax < 10 ? "0" : "") + std::to_string(ax);
    return Scalar((neg ? "-" : "") + mant + "e" + sign + es, Tag::kNone);
  }
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return Scalar(std::string(buf, r.ptr), Tag::kNone);
}

Node Node::Scalar(std::string value, Tag tag, Style style) {
  Node n;
  n.value_ = std::move(value);
  n.tag_ = tag;
  n.style_ = style;
  return n;
}

Node Node::Map() {
  Node n;
  n.Destroy();
  n.kind_ = Kind::kMapping;
  new (&n.content_) std::vector<Node>();
  return n;
}

Node Node::Seq() {
  Node n = Map();
  n.kind_ = Kind::kSequence;
  return n;
}

Node& Node::Add(Node key, Node value) {
  std::vector<Node>& content = mutable_content();
  content.push_back(std::move(key));
  content.push_back(std::move(value));
  return *this;
}

Node& Node::Append(Node item) {
  mutable_content().push_back(std::move(item));
  return *this;
}

const Node* Node::Find(std::string_view key) const {
  if (kind_ != Kind::kMapping) return nullptr;
  const std::vector<Node>& c = content();
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    if (c[i].kind_ == Kind::kScalar && c[i].value() == key) return &c[i + 1];
  }
  return nullptr;
}

Node* Node::MutableFind(std::string_view key) {
  const Node* found = Find(key);
  if (found == nullptr) return nullptr;
  const size_t at = static_cast<size_t>(found - content().data());
  return &mutable_content()[at];
}

Node& Node::Set(std::string_view key, Node value) {
  if (Node* found = MutableFind(key)) {
    *found = std::move(value);
    return *this;
  }
  return Add(key, std::move(value));
}

std::string EmitYAML(const Node& node, const EmitOptions& options) {
  BlockEmitter e(options.indent);
  EmitNode(e, node, Place::kRoot);
  return e.Finish();
}

}  // namespace api::yamlutil
