#include "pkg/logutil/key_search.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "pkg/logutil/character_reference.h"
#include "pkg/protojson/utf8.h"

namespace pkg::logutil {
namespace {

// The bytes a stretch shares with a public text at the least, for its bytes
// to be that text's.
constexpr size_t kSharedStretch = 8;
// The most places of a key's bytes that one chunk of four bytes is found
// at: the bytes of a key that repeat (runs of zeros) are found from the
// first few.
constexpr size_t kMostPlaces = 4;
// The units of a spelling kept to read a run back from where its key is
// found, and the most keys' places one spelling follows at once.
constexpr size_t kHistory = 64;
constexpr size_t kMostFollowed = 8;

constexpr int kNoChar = -1;

// Four bytes as a stream of units reads them: the first the highest.
uint32_t Load32(const char* at) {
  uint32_t v = 0;
  std::memcpy(&v, at, 4);
  return __builtin_bswap32(v);
}

uint64_t Mixed(uint32_t chunk) { return (chunk * 0x9E3779B97F4A7C15ULL) ^ (chunk * 0xC2B2AE3D27D4EB4FULL >> 29); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hex digits at `at`; -1 where they are not all hex.
int32_t HexAt(std::string_view text, size_t at, size_t digits) {
  if (text.size() - at < digits) return -1;
  int32_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[at + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The value of a character in a spelling of a key: six bits in Base64,
// four in hex; kSeparator for what may stand between two characters,
// kBreak for anything else.
constexpr int kSeparator = -1;
constexpr int kBreak = -2;
int SymbolOf(int ch, bool hex) {
  if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == ':') return kSeparator;
  if (hex) {
    if (ch == '-') return kSeparator;
    const int d = ch >= 0 && ch < 0x80 ? HexDigit(static_cast<char>(ch)) : -1;
    return d >= 0 ? d : kBreak;
  }
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+' || ch == '-') return 62;
  if (ch == '/' || ch == '_') return 63;
  return kBreak;
}

// The bytes a piece of text stands for in one reading of it; `none` where
// that reading takes it for no bytes of a key.
struct Reading {
  uint8_t bytes[16] = {};
  // For each byte, where its spelling ends in the piece: that many of the
  // piece's bytes, or 0 for the piece's end.
  uint8_t ends[16] = {};
  uint8_t size = 0;
  bool none = false;

  void Add(uint8_t b, size_t end = 0) {
    ends[size] = static_cast<uint8_t>(end);
    bytes[size++] = b;
  }
  bool operator==(const Reading& o) const {
    return none == o.none && size == o.size && std::memcmp(bytes, o.bytes, size) == 0;
  }
};

// The most readings a piece has: one for each depth of quoting a backslash
// escape may stand at (as it stands, quoted once, quoted twice).
constexpr size_t kReadings = 3;

// SymbolOf each byte of ASCII: for Base64, then for hex.
const std::array<std::array<int8_t, 128>, 2>& Symbols() {
  static const auto kTable = [] {
    std::array<std::array<int8_t, 128>, 2> table{};
    for (int hex = 0; hex < 2; ++hex) {
      for (int c = 0; c < 128; ++c) table[hex][c] = static_cast<int8_t>(SymbolOf(c, hex == 1));
    }
    return table;
  }();
  return kTable;
}

// One piece of a text as the writers of a key's spellings read it: the
// ASCII character it spells for Base64 and hex, and the bytes it spells, as
// a writer of bytes means them (`bytes`: a code point as its UTF-8) and as
// one that writes a byte a character (`latin`: a code point below U+0100
// as that byte), each in one reading or more, the likeliest first.
struct Piece {
  size_t end = 0;
  int ch = kNoChar;
  Reading bytes[kReadings];
  Reading latin[kReadings];
  uint8_t readings = 1;
};

// The readings of a code point standing alone.
void SetCodePoint(Reading* bytes, Reading* latin, int32_t cp) {
  std::string utf8;
  pkg::protojson::AppendCodePoint(&utf8, cp);
  for (char b : utf8) bytes->Add(static_cast<uint8_t>(b));
  if (cp < 0x100) {
    latin->Add(static_cast<uint8_t>(cp));
  } else {
    latin->none = true;
  }
}

// An escape's letter and what follows it, as `EscapeAt` reads them.
struct Escaped {
  int32_t value = -1;  // -1 where no escape stands there
  bool code_point = false;
  size_t end = 0;
};

// The escape whose letter is at `at`, after `slashes` backslashes.
Escaped EscapeAt(std::string_view text, size_t at, size_t slashes) {
  constexpr std::string_view kNamed = "nrtabfv\"'/?";
  constexpr std::string_view kValues = "\n\r\t\a\b\f\v\"'/?";
  Escaped out;
  const char e = text[at];
  if (const size_t named = kNamed.find(e); named != std::string_view::npos) {
    return {static_cast<unsigned char>(kValues[named]), false, at + 1};
  }
  if (e >= '0' && e <= '7') {
    int32_t v = 0;
    size_t i = at;
    while (i < text.size() && i - at < 3 && text[i] >= '0' && text[i] <= '7' && v * 8 + (text[i] - '0') <= 0xFF) {
      v = v * 8 + (text[i] - '0');
      ++i;
    }
    return {v, false, i};
  }
  if (e == 'x') return {HexAt(text, at + 1, 2), false, at + 3};
  if (e == 'u' || e == 'U') {
    const size_t digits = e == 'u' ? 4 : 8;
    out = {HexAt(text, at + 1, digits), true, at + 1 + digits};
    if (out.value > 0x10FFFF || (out.value >= 0xDC00 && out.value < 0xE000)) out.value = -1;
    if (out.value >= 0xD800 && out.value < 0xDC00) {
      // A surrogate pair, its second half escaped as the first is.
      const size_t low_at = out.end + slashes;
      const int32_t low = text.size() > low_at &&
                                  text.substr(out.end, slashes).find_first_not_of('\\') == std::string_view::npos &&
                                  text[low_at] == 'u'
                              ? HexAt(text, low_at + 1, 4)
                              : -1;
      if (low >= 0xDC00 && low < 0xE000) {
        out.value = 0x10000 + ((out.value - 0xD800) << 10) + (low - 0xDC00);
        out.end = low_at + 5;
      } else {
        out.value = -1;
      }
    }
    return out;
  }
  return out;
}

// The most backslash bytes one reading of a run of backslashes stands for.
constexpr size_t kMostBackslashes = 8;

// The piece that a run of backslashes starts at `at`, read at each depth of
// quoting d that it may stand at: quoted once (a log's JSON of a line),
// as it stands, quoted twice; an odd run of an escape of a letter is
// likeliest as it stands. A quoting writer writes a backslash as two and a
// double quote, and what it cannot print, behind one: at depth d a
// backslash byte is 2^(d+1) backslashes, and the escape or double quote
// after them has fewer than that before it, as many as the writers since
// the one that escaped it doubled. A run is so many backslash bytes, then
// the escape after it, or, where none are left, the escape's letters as
// they stand.
Piece BackslashesAt(std::string_view text, size_t at) {
  Piece piece;
  size_t letter = at;
  while (letter < text.size() && text[letter] == '\\') ++letter;
  const size_t slashes = letter - at;
  const bool quote = letter < text.size() && text[letter] == '"';
  const Escaped escaped = letter < text.size() && !quote ? EscapeAt(text, letter, slashes) : Escaped{};
  piece.end = quote ? letter + 1 : escaped.value >= 0 ? escaped.end : letter;
  piece.readings = 0;
  const bool odd_escape = !quote && slashes % 2 == 1;
  for (size_t depth : {odd_escape ? 0 : 1, odd_escape ? 1 : 0, 2}) {
    const size_t byte = size_t{2} << depth;
    const bool escape = quote || (escaped.value >= 0 && slashes % byte != 0);
    const bool raw = !quote && escaped.value >= 0 && slashes % byte == 0;
    // Where no escape follows, the run is backslash bytes alone, one at the
    // least.
    const size_t count = quote || escaped.value >= 0 ? slashes / byte : std::max<size_t>(slashes / byte, 1);
    if (count > kMostBackslashes) continue;
    Reading bytes;
    Reading latin;
    for (size_t i = 0; i < count; ++i) bytes.Add('\\', (i + 1) * byte), latin.Add('\\', (i + 1) * byte);
    if (quote) {
      bytes.Add('"');
      latin.Add('"');
    } else if (escape && escaped.code_point) {
      SetCodePoint(&bytes, &latin, escaped.value);
    } else if (escape) {
      bytes.Add(static_cast<uint8_t>(escaped.value));
      latin.Add(static_cast<uint8_t>(escaped.value));
    } else if (raw) {
      if (escaped.end - letter > sizeof bytes.bytes - bytes.size) continue;
      for (size_t i = letter; i < escaped.end; ++i) {
        bytes.Add(static_cast<uint8_t>(text[i]), i + 1 - at);
        latin.Add(static_cast<uint8_t>(text[i]), i + 1 - at);
      }
    }
    // A pure escape of a character spells it for Base64 and hex too.
    if (escape && !quote && count == 0 && escaped.value < 0x80 && piece.ch == kNoChar) piece.ch = escaped.value;
    bool known = false;
    for (uint8_t i = 0; i < piece.readings; ++i) known = known || (piece.bytes[i] == bytes && piece.latin[i] == latin);
    if (known) continue;
    piece.bytes[piece.readings] = bytes;
    piece.latin[piece.readings] = latin;
    ++piece.readings;
  }
  if (piece.readings == 0) {
    piece.bytes[0].none = piece.latin[0].none = true;
    piece.readings = 1;
  }
  return piece;
}

// Whether the characters after a run of backslashes may begin an escape
// that characters after them end: none yet, "x" and fewer than two hex
// digits, "u" and fewer than four, "U" and fewer than eight, fewer than
// three octal digits.
bool BeginsEscape(std::string_view after) {
  if (after.empty()) return true;
  auto all = [](std::string_view digits, bool octal) {
    return std::all_of(digits.begin(), digits.end(),
                       [octal](char c) { return octal ? c >= '0' && c <= '7' : HexDigit(c) >= 0; });
  };
  const std::string_view rest = after.substr(1);
  switch (after[0]) {
    case 'x':
    case 'X':
      return rest.size() < 2 && all(rest, false);
    case 'u':
      return rest.size() < 4 && all(rest, false);
    case 'U':
      return rest.size() < 8 && all(rest, false);
    default:
      return after.size() < 3 && all(after, true);
  }
}

// The most bytes a character reference takes before its ";" ("&" and the
// longest name HTML gives one, with room to spare).
constexpr size_t kLongestReference = 40;
// The most bytes a run of backslashes and the escape it begins end a text
// with while what follows may yet change how they read.
constexpr size_t kLongestEscapeHead = 12;

// Where the text ends with the spelling of a character cut short, which
// what is written after it would read otherwise: a run of backslashes and
// the first characters of an escape after them, "%" and up to one hex
// digit, a character reference that no ";" has ended yet, the first bytes
// of a character beyond ASCII. The text's size where it ends with none.
size_t CutSpellingAt(std::string_view text) {
  const size_t size = text.size();
  size_t cut = size;
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto c = static_cast<unsigned char>(text[size - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t takes = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (takes > back) cut = size - back;
    break;
  }
  if (size >= 1 && text[size - 1] == '%') cut = std::min(cut, size - 1);
  if (size >= 2 && text[size - 2] == '%' && HexDigit(text[size - 1]) >= 0) cut = std::min(cut, size - 2);
  const size_t near = size - std::min(size, kLongestReference);
  if (const size_t amp = text.substr(near).rfind('&'); amp != std::string_view::npos) {
    const std::string_view name = text.substr(near + amp + 1);
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '#'; })) {
      cut = std::min(cut, near + amp);
    }
  }
  const size_t last = size - std::min(size, kLongestEscapeHead);
  if (size_t slash = text.substr(last).rfind('\\'); slash != std::string_view::npos) {
    slash += last;
    if (BeginsEscape(text.substr(slash + 1))) {
      while (slash > 0 && text[slash - 1] == '\\') --slash;
      cut = std::min(cut, slash);
    }
  }
  return cut;
}

// The most units a stream reads of a key's spelling before it has read
// four of the key's bytes that start at a multiple of four and end where
// one of its units ends, as a look-up finds a key's place by: Base64's
// units start at an even bit of the key and meet such an end at the third
// chunk at the latest (126 bits), hex's at a multiple of four bits (60
// bits), bytes' at a byte (56 bits).
constexpr size_t LeadUnits(int bits) { return bits == 6 ? 21 : bits == 4 ? 15 : 7; }

// The piece of the text that starts at `at`.
Piece PieceAt(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == '\\') return BackslashesAt(text, at);
  Piece piece;
  if (c == '%') {
    const int32_t v = HexAt(text, at + 1, 2);
    if (v >= 0) {
      // Percent-encoded, or the three bytes as they stand.
      piece.end = at + 3;
      piece.ch = v < 0x80 ? v : kNoChar;
      piece.bytes[0].Add(static_cast<uint8_t>(v));
      piece.latin[0].Add(static_cast<uint8_t>(v));
      for (size_t i = at; i < piece.end; ++i) {
        piece.bytes[1].Add(static_cast<uint8_t>(text[i]));
        piece.latin[1].Add(static_cast<uint8_t>(text[i]));
      }
      piece.readings = 2;
      return piece;
    }
  }
  if (c == '&') {
    size_t end = 0;
    const int32_t cp = ReadCharacterReference(text, at, &end);
    if (cp >= 0) {
      piece.end = end;
      piece.ch = cp < 0x80 ? cp : kNoChar;
      SetCodePoint(&piece.bytes[0], &piece.latin[0], cp);
      return piece;
    }
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    int size = 1;
    const int32_t cp = pkg::protojson::DecodeCodePoint(text, at, &size);
    if (cp < 0) {
      piece.end = at + 1;
      piece.bytes[0].Add(static_cast<uint8_t>(c));
      piece.latin[0].none = true;
      return piece;
    }
    piece.end = at + static_cast<size_t>(size);
    SetCodePoint(&piece.bytes[0], &piece.latin[0], cp);
    return piece;
  }
  piece.end = at + 1;
  piece.ch = static_cast<unsigned char>(c);
  piece.bytes[0].Add(static_cast<uint8_t>(c));
  piece.latin[0].Add(static_cast<uint8_t>(c));
  return piece;
}

}  // namespace

KeySearch::KeySearch() { Clear(); }

void KeySearch::Clear() {
  keys_.clear();
  bases_.clear();
  places_ = 0;
  known_.clear();
  slots_.assign(64, 0);
  tags_.assign(64, 0);
  used_ = 0;
  windows_.clear();
}

std::pair<size_t, size_t> KeySearch::KeyOf(uint32_t place) const {
  const size_t key = static_cast<size_t>(std::upper_bound(bases_.begin(), bases_.end(), place) - bases_.begin()) - 1;
  return {key, 4 * static_cast<size_t>(place - bases_[key])};
}

void KeySearch::Insert(uint32_t place) {
  const auto [key, at] = KeyOf(place);
  Insert(place, Load32(keys_[key].bytes.data() + at));
}

void KeySearch::Insert(uint32_t place, uint32_t chunk) {
  const uint64_t mixed = Mixed(chunk);
  const size_t mask = slots_.size() - 1;
  size_t same = 0;
  size_t s = static_cast<size_t>(mixed >> 32) & mask;
  for (; slots_[s] != 0; s = (s + 1) & mask) {
    if (tags_[s] != static_cast<uint8_t>(mixed)) continue;
    const auto [other, other_at] = KeyOf(slots_[s] - 1);
    if (Load32(keys_[other].bytes.data() + other_at) == chunk && ++same == kMostPlaces) return;
  }
  slots_[s] = place + 1;
  tags_[s] = static_cast<uint8_t>(mixed);
  ++used_;
}

void KeySearch::Add(std::string_view bytes, const std::vector<std::string>& public_texts) {
  if (bytes.size() < kKeyRunSize / 2 || known_.count(bytes) > 0) return;
  Key& key = keys_.emplace_back();
  key.bytes.assign(bytes);
  known_.insert(key.bytes);
  // The bytes that a stretch of kSharedStretch or more shares with a public
  // text, found by the stretches of that size each text holds.
  key.secret.assign(bytes.size(), true);
  std::unordered_set<uint64_t> shared;
  for (const std::string& text : public_texts) {
    for (size_t at = 0; at + kSharedStretch <= text.size(); ++at) {
      uint64_t v = 0;
      std::memcpy(&v, text.data() + at, kSharedStretch);
      shared.insert(v);
    }
  }
  if (!shared.empty()) {
    for (size_t at = 0; at + kSharedStretch <= bytes.size(); ++at) {
      uint64_t v = 0;
      std::memcpy(&v, bytes.data() + at, kSharedStretch);
      if (shared.count(v) > 0) std::fill_n(key.secret.begin() + static_cast<long>(at), kSharedStretch, false);
    }
  }
  const uint32_t base = places_;
  const uint32_t count = static_cast<uint32_t>(bytes.size() / 4);
  bases_.push_back(base);
  places_ += count;
  // Slots for every place, three in four of them used at the most, made
  // once for the key.
  size_t size = slots_.size();
  while (4 * (used_ + count) > 3 * size) size *= 2;
  if (size > slots_.size()) {
    std::vector<uint32_t> old(size, 0);
    old.swap(slots_);
    tags_.assign(slots_.size(), 0);
    used_ = 0;
    for (uint32_t slot : old) {
      if (slot != 0) Insert(slot - 1);
    }
  }
  for (uint32_t i = 0; i < count; ++i) Insert(base + i, Load32(key.bytes.data() + 4 * static_cast<size_t>(i)));
  // The 16 bits from each even bit of the key's, where they lie inside it.
  if (windows_.empty()) windows_.assign((size_t{1} << 16) / 64, 0);
  const auto* b = reinterpret_cast<const unsigned char*>(key.bytes.data());
  for (size_t i = 0; i + 2 <= key.bytes.size(); ++i) {
    const bool third = i + 2 < key.bytes.size();
    const uint32_t three = (uint32_t{b[i]} << 16) | (uint32_t{b[i + 1]} << 8) | (third ? b[i + 2] : 0);
    for (int shift = 0; shift < 8 && (shift == 0 || third); shift += 2) {
      const uint32_t window = (three >> (8 - shift)) & 0xFFFF;
      windows_[window >> 6] |= uint64_t{1} << (window & 63);
    }
  }
}

template <class Each>
void KeySearch::EachPlace(uint32_t chunk, Each each) const {
  const uint64_t mixed = Mixed(chunk);
  const size_t mask = slots_.size() - 1;
  for (size_t s = static_cast<size_t>(mixed >> 32) & mask; slots_[s] != 0; s = (s + 1) & mask) {
    if (tags_[s] != static_cast<uint8_t>(mixed)) continue;
    const auto [key, at] = KeyOf(slots_[s] - 1);
    if (Load32(keys_[key].bytes.data() + at) == chunk) each(key, at);
  }
}

// One pass over a text: each spelling a stream of units (Base64's six
// bits, hex's four, a byte's eight) read as the text's pieces come, which
// follows the places of keys whose bits it has read so far.
class KeySearch::Scan {
 public:
  Scan(const KeySearch& search, std::string_view text) : search_(search), text_(text) {}

  std::vector<std::pair<size_t, size_t>> Run(KeyTail* tail) {
    if (tail == nullptr) {
      ReadPieces(0, text_.size());
    } else {
      // The end is told as the text stands before a spelling it cuts short.
      const size_t at = ReadPieces(0, CutSpellingAt(text_));
      Tail(at, tail);
      ReadPieces(at, text_.size());
    }
    for (Stream* s : {&base64_, &hex_, &bytes_, &latin_}) Break(*s);
    for (std::pair<size_t, size_t>& run : base64_runs_) run.second = Padded(run.second);
    runs_.insert(runs_.end(), base64_runs_.begin(), base64_runs_.end());
    // Runs that touch are one stretch of a key's text.
    std::sort(runs_.begin(), runs_.end());
    std::vector<std::pair<size_t, size_t>> joined;
    for (const auto& run : runs_) {
      if (!joined.empty() && run.first <= joined.back().second) {
        joined.back().second = std::max(joined.back().second, run.second);
      } else {
        joined.push_back(run);
      }
    }
    return joined;
  }

 private:
  // Reads the pieces from `at` on to `end` or just past it (a piece that
  // starts before it and ends after it); returns where the last ends.
  size_t ReadPieces(size_t at, size_t end) {
    while (at < end) {
      const unsigned char c = static_cast<unsigned char>(text_[at]);
      if (c < 0x80 && c != '\\' && c != '%' && c != '&') {
        // A character as it stands, most of any text: one byte to each
        // reading, one look-up for both.
        for (Stream* s : {&base64_, &hex_}) {
          const int symbol = Symbols()[s->hex][c];
          if (symbol == kSeparator) continue;
          if (symbol == kBreak) {
            Break(*s);
          } else {
            Unit(*s, static_cast<uint8_t>(symbol), at, at + 1, true, true);
          }
        }
        Unit(bytes_, c, at, at + 1, false, true);
        Unit(latin_, c, at, at + 1, false, true);
        LookBoth(bytes_, latin_, at, at + 1);
        ++at;
        continue;
      }
      const Piece piece = PieceAt(text_, at);
      for (Stream* s : {&base64_, &hex_}) {
        const int symbol = piece.ch == kNoChar ? kBreak : SymbolOf(piece.ch, s->hex);
        if (symbol == kSeparator) continue;
        if (symbol == kBreak) {
          Break(*s);
        } else {
          Unit(*s, static_cast<uint8_t>(symbol), at, piece.end, true, true);
        }
      }
      if (piece.readings == 1 && piece.bytes[0].size == 1 && piece.latin[0].size == 1 && !piece.latin[0].none) {
        // One byte in each reading: where the two have read their last
        // four bytes alike, one look-up serves both.
        Unit(bytes_, piece.bytes[0].bytes[0], at, piece.end, false, true);
        Unit(latin_, piece.latin[0].bytes[0], at, piece.end, false, true);
        LookBoth(bytes_, latin_, at, piece.end);
      } else {
        Bytes(bytes_, piece.bytes, piece.readings, at, piece.end);
        Bytes(latin_, piece.latin, piece.readings, at, piece.end);
      }
      at = piece.end;
    }
    return at;
  }

  struct Read {
    uint8_t value;
    size_t begin;
    size_t end;
  };
  // A key's place that a stream's units stand for so far.
  struct Followed {
    size_t key;
    uint64_t first;  // the key's bit the first unit stands for
    uint64_t next;   // the key's bit the next unit is to stand for
    size_t units;
    size_t begin;  // in the text
    size_t end;
  };
  struct Stream {
    int bits;
    bool hex = false;
    uint64_t recent = 0;  // the last units' bits
    size_t count = 0;     // units since the last break
    uint64_t read = 0;    // units in all
    Read history[kHistory] = {};
    std::vector<Followed> followed;
  };

  uint64_t KeyBits(size_t key) const { return 8 * static_cast<uint64_t>(search_.keys_[key].bytes.size()); }

  // The key's `n` bits from bit `at`, which lie inside it.
  uint32_t Bits(size_t key, uint64_t at, int n) const {
    const std::string& bytes = search_.keys_[key].bytes;
    const size_t byte = static_cast<size_t>(at >> 3);
    uint32_t word = static_cast<uint32_t>(static_cast<unsigned char>(bytes[byte])) << 8;
    if (byte + 1 < bytes.size()) word |= static_cast<unsigned char>(bytes[byte + 1]);
    const int shift = 16 - static_cast<int>(at & 7) - n;
    return (word >> shift) & ((1u << n) - 1);
  }

  // Whether the unit `value` goes on with the place followed from its bit
  // `next`: `*last` where it holds the key's last bits and zeros past them,
  // as Base64 ends.
  bool GoesOn(const Stream& s, size_t key, uint64_t next, uint32_t value, bool* last) const {
    const uint64_t size = KeyBits(key);
    *last = false;
    if (next + static_cast<uint64_t>(s.bits) <= size) return Bits(key, next, s.bits) == value;
    if (next >= size || s.bits != 6) return false;
    const int in = static_cast<int>(size - next);
    *last = true;
    return Bits(key, next, in) == value >> (s.bits - in) && (value & ((1u << (s.bits - in)) - 1)) == 0;
  }

  // The places followed that `value`, a unit ending at `end`, goes on with
  // move past it; the others end before it.
  void Follow(Stream& s, uint32_t value, size_t end) {
    for (size_t i = 0; i < s.followed.size();) {
      Followed& f = s.followed[i];
      bool last = false;
      if (GoesOn(s, f.key, f.next, value, &last)) {
        f.next = last ? KeyBits(f.key) : f.next + static_cast<uint64_t>(s.bits);
        ++f.units;
        f.end = end;
        if (!last) {
          ++i;
          continue;
        }
      }
      End(s, f);
      s.followed.erase(s.followed.begin() + static_cast<long>(i));
    }
  }

  // A unit of the stream from `begin` to `end`: the places followed go on
  // with it or end (with `follow`), and where `look` the four bytes' worth
  // of bits it ends are looked for among the keys' places.
  void Unit(Stream& s, uint8_t value, size_t begin, size_t end, bool look, bool follow) {
    if (follow) Follow(s, value, end);
    s.recent = (s.recent << s.bits) | value;
    s.history[s.read % kHistory] = {value, begin, end};
    ++s.read;
    ++s.count;
    if (look) Look(s, begin, end, nullptr);
  }

  // The places of keys whose four bytes are the last 32 bits the stream
  // read, where its unit from `begin` to `end` ends a byte of a key: each
  // followed from there, read back over the units before as far as they
  // stand for the key's bits. A `twin` that read those bits too follows
  // them from its own units.
  void Look(Stream& s, size_t begin, size_t end, Stream* twin) {
    if (static_cast<size_t>(s.bits) * s.count < 32) return;
    search_.EachPlace(static_cast<uint32_t>(s.recent), [&](size_t key, size_t at) {
      Offer(s, key, 8 * static_cast<uint64_t>(at + 4), begin, end);
      if (twin != nullptr && static_cast<size_t>(twin->bits) * twin->count >= 32) {
        Offer(*twin, key, 8 * static_cast<uint64_t>(at + 4), begin, end);
      }
    });
  }

  // Look for both readings of bytes, once where they read the same bits.
  void LookBoth(Stream& bytes, Stream& latin, size_t begin, size_t end) {
    if (static_cast<uint32_t>(bytes.recent) == static_cast<uint32_t>(latin.recent)) {
      Look(bytes, begin, end, &latin);
    } else {
      Look(bytes, begin, end, nullptr);
      Look(latin, begin, end, nullptr);
    }
  }

  void Offer(Stream& s, size_t key, uint64_t next, size_t begin, size_t end) {
    if (s.followed.size() >= kMostFollowed) return;
    for (const Followed& f : s.followed) {
      if (f.key == key && f.next == next) return;
    }
    Followed f{.key = key, .first = next, .next = next, .units = 0, .begin = begin, .end = end};
    for (size_t back = 0; back < s.count && back < kHistory; ++back) {
      const Read& r = s.history[(s.read - 1 - back) % kHistory];
      if (f.first < static_cast<uint64_t>(s.bits) || Bits(key, f.first - s.bits, s.bits) != r.value) break;
      f.first -= static_cast<uint64_t>(s.bits);
      ++f.units;
      f.begin = r.begin;
    }
    // The units read must hold the chunk found: a twin's may not.
    if (static_cast<size_t>(s.bits) * f.units + 6 < 32) return;
    s.followed.push_back(f);
  }

  // How many of the bytes, from the first, go on with the place followed
  // from its bit `next`.
  size_t BytesGoingOn(const Stream& s, size_t key, uint64_t next, const Reading& r) const {
    bool last = false;
    size_t i = 0;
    for (; i < r.size && GoesOn(s, key, next, r.bytes[i], &last); ++i) next += 8;
    return i;
  }

  // A piece of bytes in its readings, the likeliest first: a place followed
  // goes on with any of them, the stream reads on with the first, each of
  // its bytes a unit; a place found at one of those reads the rest.
  void Bytes(Stream& s, const Reading* readings, uint8_t count, size_t begin, size_t end) {
    const Reading& first = readings[0];
    if (first.none) {
      Break(s);
      return;
    }
    if (count == 1 && first.size == 1) {
      Unit(s, first.bytes[0], begin, end, true, true);
      return;
    }
    for (size_t i = 0; i < s.followed.size();) {
      Followed& f = s.followed[i];
      // The bytes of the reading that goes on furthest with the place.
      size_t most = 0;
      const Reading* furthest = nullptr;
      bool whole = false;
      for (uint8_t r = 0; r < count && !whole; ++r) {
        if (readings[r].none) continue;
        const size_t read = BytesGoingOn(s, f.key, f.next, readings[r]);
        whole = read == readings[r].size;
        if (whole || read > most) most = read, furthest = &readings[r];
      }
      f.next += 8 * static_cast<uint64_t>(most);
      f.units += most;
      if (whole) {
        f.end = end;
        ++i;
        continue;
      }
      // A piece whose first bytes end the place's run (backslash bytes
      // before a literal's closing quote) is part of it up to their
      // spelling's end.
      if (most > 0) f.end = furthest->ends[most - 1] > 0 ? begin + furthest->ends[most - 1] : end;
      End(s, f);
      s.followed.erase(s.followed.begin() + static_cast<long>(i));
    }
    const size_t read_whole = s.followed.size();
    for (uint8_t i = 0; i < first.size; ++i) {
      for (size_t j = read_whole; j < s.followed.size();) {
        Followed& f = s.followed[j];
        bool last = false;
        if (GoesOn(s, f.key, f.next, first.bytes[i], &last)) {
          f.next += 8;
          ++f.units;
          f.end = end;
          ++j;
          continue;
        }
        End(s, f);
        s.followed.erase(s.followed.begin() + static_cast<long>(j));
      }
      Unit(s, first.bytes[i], begin, end, true, false);
    }
  }

  void Break(Stream& s) {
    for (Followed& f : s.followed) End(s, f);
    s.followed.clear();
    s.count = 0;
  }

  // Whether a place followed is a run: long enough, and holding enough of
  // the key's secret bytes.
  bool IsRun(const Followed& f) const {
    if (f.units < kKeyRunSize) return false;
    const std::vector<bool>& secret = search_.keys_[f.key].secret;
    size_t held = 0;
    for (size_t byte = static_cast<size_t>((f.first + 7) / 8); byte < f.next / 8 && held < kFewestSecretBytes; ++byte) {
      held += secret[byte];
    }
    return held >= kFewestSecretBytes;
  }

  // A place followed that the stream no longer goes on with.
  void End(const Stream& s, const Followed& f) {
    if (IsRun(f)) (s.bits == 6 ? base64_runs_ : runs_).emplace_back(f.begin, f.end);
  }

  // Tells where the text read so far, which ends at `end`, may end inside a
  // run (KeyTail): each stream's places followed there, runs or not yet; a
  // stream that follows none, by the units it ends with (EndingPiece); a
  // spelling that the text cuts short after `end`. What may begin a run
  // inside a run that goes on to the end is that run's: the text after it
  // goes on with the run.
  void Tail(size_t end, KeyTail* tail) const {
    std::vector<std::pair<size_t, size_t>> going_on;
    std::vector<size_t> opens;
    if (end < text_.size()) opens.push_back(end);
    for (const Stream* s : {&base64_, &hex_, &bytes_, &latin_}) {
      for (const Followed& f : s->followed) {
        if (IsRun(f)) {
          going_on.emplace_back(f.begin, f.end);
        } else {
          opens.push_back(f.begin);
        }
      }
      if (s->followed.empty()) {
        if (const size_t from = EndingPiece(*s, end); from != KeyTail::kNone) opens.push_back(from);
      }
    }
    for (const auto& [begin, run_end] : going_on) {
      tail->run_end = tail->run_end == KeyTail::kNone ? run_end : std::max(tail->run_end, run_end);
    }
    for (size_t open : opens) {
      const bool in_run = std::any_of(going_on.begin(), going_on.end(),
                                      [open](const auto& run) { return run.first <= open && open < run.second; });
      if (!in_run) tail->open = std::min(tail->open, open);
    }
  }

  // Where the units that the stream ends with at `end` begin, as far back
  // as they may be a piece of a key: up to the most that a look-up may not
  // have found yet (LeadUnits), while every 16 bits they spell from an even
  // bit on are bits that a key holds there (KeySearch::windows_). kNone where
  // no unit stands since the last break, or a line end or more than a few
  // separators stand after the last one (a line that the text ended); for
  // bytes, also where none of those units was spelled otherwise than as it
  // stands (an escape, a percent-encoding, a reference, a character beyond
  // ASCII), as a text's plain words are.
  size_t EndingPiece(const Stream& s, size_t end) const {
    constexpr size_t kFewSeparators = 4;
    if (s.count == 0) return KeyTail::kNone;
    const size_t last_end = s.history[(s.read - 1) % kHistory].end;
    if (last_end > end || end - last_end > kFewSeparators ||
        text_.substr(last_end, end - last_end).find_first_of("\r\n") != std::string_view::npos) {
      return KeyTail::kNone;
    }
    const size_t most = std::min({s.count, kHistory, LeadUnits(s.bits)});
    const int bits = s.bits;
    // The first bits of the units read back, from the highest bit on.
    uint64_t head = 0;
    size_t read = 0;
    size_t begin = KeyTail::kNone;
    bool spelled = false;
    for (size_t back = 0; back < most; ++back) {
      const Read& r = s.history[(s.read - 1 - back) % kHistory];
      head = (uint64_t{r.value} << (64 - bits)) | (head >> bits);
      read += static_cast<size_t>(bits);
      bool held = true;
      for (int at = 0; at < bits && held && static_cast<size_t>(at) + 16 <= read; at += 2) {
        held = search_.HoldsWindow(static_cast<uint32_t>(head >> (48 - at)) & 0xFFFF);
      }
      if (!held) break;
      begin = r.begin;
      const auto c = static_cast<unsigned char>(text_[r.begin]);
      spelled = spelled || c == '\\' || c == '%' || c == '&' || c >= 0x80;
    }
    return bits == 8 && !spelled ? KeyTail::kNone : begin;
  }

  // The end of a Base64 run with its padding: the one character before the
  // padding whose bits a piece of the key's bytes ends with, and the
  // padding itself, each spelled as any of its characters may be.
  size_t Padded(size_t end) const {
    constexpr int kPad = -3;
    auto symbol_at = [&](size_t at, size_t* next) {
      const Piece piece = PieceAt(text_, at);
      *next = piece.end;
      return piece.ch == '=' ? kPad : piece.ch == kNoChar ? kBreak : SymbolOf(piece.ch, false);
    };
    auto past_separators = [&](size_t at) {
      size_t next = at;
      while (at < text_.size() && symbol_at(at, &next) == kSeparator) at = next;
      return at;
    };
    size_t at = past_separators(end);
    size_t next = at;
    if (at < text_.size() && symbol_at(at, &next) >= 0) at = past_separators(next);
    size_t padded = end;
    while (at < text_.size() && symbol_at(at, &next) == kPad) {
      padded = next;
      at = past_separators(next);
    }
    return padded;
  }

  const KeySearch& search_;
  std::string_view text_;
  Stream base64_{.bits = 6};
  Stream hex_{.bits = 4, .hex = true};
  Stream bytes_{.bits = 8};
  Stream latin_{.bits = 8};
  std::vector<std::pair<size_t, size_t>> runs_;
  std::vector<std::pair<size_t, size_t>> base64_runs_;
};

std::vector<std::pair<size_t, size_t>> KeySearch::Runs(std::string_view text, KeyTail* tail) const {
  if (keys_.empty()) return {};
  return Scan(*this, text).Run(tail);
}

}  // namespace pkg::logutil
