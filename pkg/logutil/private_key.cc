#include "pkg/logutil/private_key.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "pkg/logutil/hide.h"
#include "pkg/ssh/key_format.h"
#include "pkg/strutil/base64.h"

namespace pkg::logutil {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kPuTTYPrivateLines = "Private-Lines:";
// The member of a key file that holds its private key.
constexpr std::string_view kKeyFileMember = "private_key";

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool LineEnd(char c) { return c == '\n' || c == '\r'; }
bool Quote(char c) { return c == '"' || c == '\''; }
bool Base64Char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='; }

// Whether the two characters before `at` are an escaped line end or tab
// ("\n", "\r", "\t"), as a quoted or JSON text writes them.
bool EscapedSpaceBefore(std::string_view text, size_t at) {
  if (at < 2 || text[at - 2] != '\\') return false;
  const char c = text[at - 1];
  return c == 'n' || c == 'r' || c == 't';
}

bool EscapedLineEndBefore(std::string_view text, size_t at) {
  return EscapedSpaceBefore(text, at) && text[at - 1] != 't';
}

// The end of the run of backslashes at `at`.
size_t BackslashesEnd(std::string_view text, size_t at) {
  return std::min(text.find_first_not_of('\\', at), text.size());
}

// The length of the line end at `at`, a line feed or carriage return or
// one escaped (backslashes, then "n" or "r"); 0 where none is.
size_t LineEndAt(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  if (LineEnd(text[at])) return 1;
  if (text[at] != '\\') return 0;
  const size_t after = BackslashesEnd(text, at);
  return after < text.size() && (text[after] == 'n' || text[after] == 'r') ? after + 1 - at : 0;
}

// Whether a value starts at `at`: at the start of the text or of a line (a
// line end escaped or not), or after a quote, "=" or ":", blanks between
// allowed.
bool StartsValue(std::string_view text, size_t at) {
  while (at > 0 && Blank(text[at - 1])) --at;
  if (at == 0) return true;
  const char c = text[at - 1];
  return LineEnd(c) || Quote(c) || c == '=' || c == ':' || EscapedLineEndBefore(text, at);
}

// The base64 that a spelling of the opening found at `at` stands in, from
// the start of its group of three bytes to the end of the group that holds
// the opening's last byte, when those characters decode to bytes that hold
// the opening there; nothing otherwise.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};
std::optional<Span> OpeningBase64At(std::string_view text, size_t at, const OpeningSpelling& spelling) {
  if (at < spelling.lead) return std::nullopt;
  const size_t group = at - spelling.lead;
  const size_t size = (spelling.before + pkg::ssh::kOpenSSHKeyOpening.size() + 2) / 3 * 4;
  if (text.size() - group < size) return std::nullopt;
  const auto bytes = pkg::strutil::DecodeBase64(text.substr(group, size), "");
  if (!bytes.ok() || bytes->size() < spelling.before + pkg::ssh::kOpenSSHKeyOpening.size() ||
      bytes->compare(spelling.before, pkg::ssh::kOpenSSHKeyOpening.size(), pkg::ssh::kOpenSSHKeyOpening) != 0) {
    return std::nullopt;
  }
  return Span{group, group + size};
}

// Whether `field` after the key type `type` is a public key: the wire form
// of a key of that type, each of its fields read as a key of that type has
// it.
bool IsPublicKeyField(std::string_view type, std::string_view field) {
  if (field.empty()) return false;
  const pkg::ssh::NamedKeyType named = pkg::ssh::FindKeyType(type);
  if (!named) return false;
  auto blob = pkg::strutil::DecodeBase64(field, "");
  return blob.ok() && !pkg::ssh::CheckKeyBlob(named, *blob);
}

// The places where a spelling of the opening stands, in increasing order,
// each with its spelling.
class Openings {
 public:
  explicit Openings(std::string_view text) : text_(text) {
    for (size_t i = 0; i < std::size(kOpeningSpellings); ++i) next_[i] = text.find(kOpeningSpellings[i].text);
  }
  struct Place {
    size_t at = kNone;  // kNone after the last
    const OpeningSpelling* spelling = nullptr;
  };
  Place Next() {
    size_t which = 0;
    for (size_t i = 1; i < std::size(kOpeningSpellings); ++i) {
      if (next_[i] < next_[which]) which = i;
    }
    const size_t at = next_[which];
    if (at != kNone) next_[which] = text_.find(kOpeningSpellings[which].text, at + 1);
    return {at, &kOpeningSpellings[which]};
  }

 private:
  std::string_view text_;
  size_t next_[std::size(kOpeningSpellings)];
};

// A line end, written as one or as an escape (LineEndAt): where it starts
// and its length, 0 at the end of the text.
struct LineEndPos {
  size_t at = 0;
  size_t size = 0;
};

// The first line end at or after `from`.
LineEndPos NextLineEnd(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size();) {
    if (!LineEnd(text[at]) && text[at] != '\\') {
      ++at;
    } else if (size_t size = LineEndAt(text, at)) {
      return {at, size};
    } else {
      at = BackslashesEnd(text, at);
    }
  }
  return {text.size(), 0};
}

// The lines of a text and where their public keys stand, read once from the
// start: a line ends at a line end written as one or as an escape, except at
// an escaped one inside the double quotes of its public key's options,
// which is part of the option. A line is a public key when it is an
// authorized_keys line (options or none, a key type, the base64 of the whole
// wire form of a key of that type, any comment), or a login, a colon and
// one. Which first word is options is told by the key after it, not by a
// list of types.
//
// Each line is read once, and so is each stretch of the text that the quotes
// of an options word run over: where the quotes of a later line's first
// word run over an escaped line end that an earlier word's quotes ran over,
// the two go on alike from there.
class PublicKeyLines {
 public:
  explicit PublicKeyLines(std::string_view text) : text_(text) { Read(0); }

  // The line `at` stands in, and where its public key starts (an offset
  // from its start; kNone where it holds none); positions asked in
  // increasing order.
  struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t key = kNone;
  };
  const Line& Holding(size_t at) {
    while (at >= next_ && next_ < text_.size()) Read(next_);
    return line_;
  }
  // Where the line after the one Holding last gave starts.
  size_t NextStart() const { return next_; }

 private:
  // An options word whose quotes ran over escaped line ends: the first and
  // the last of them, and where the key after that word ends (kNone where
  // none stands there).
  struct Crossed {
    size_t first = kNone;
    size_t last = kNone;
    size_t key_end = kNone;
  };

  void Read(size_t start) {
    const LineEndPos naive = NextLineEnd(text_, start);
    size_t key = 0;
    size_t key_end = naive.at == start ? kNone : KeyLineAt(start);
    if (key_end == kNone) {
      const size_t colon = text_.substr(start, naive.at - start).find(':');
      if (colon != kNone) {
        key = colon + 1;
        key_end = KeyLineAt(start + key);
      }
    }
    const LineEndPos end = key_end == kNone ? naive : NextLineEnd(text_, key_end);
    line_ = {start, end.at, key_end == kNone ? kNone : key};
    next_ = end.size == 0 ? text_.size() : end.at + end.size;
  }

  size_t SkipBlanks(size_t at) const {
    while (at < text_.size() && Blank(text_[at])) ++at;
    return at;
  }

  // The end of the word at `at`: the next blank or line end.
  size_t WordEnd(size_t at) const {
    while (at < text_.size() && !Blank(text_[at]) && !LineEnd(text_[at])) {
      if (text_[at] != '\\') {
        ++at;
      } else if (LineEndAt(text_, at) > 0) {
        break;
      } else {
        at = BackslashesEnd(text_, at);
      }
    }
    return at;
  }

  // Where the base64 of the key ends when a key type and the base64 of a
  // key of that type stand at `at`; kNone otherwise.
  size_t KeyAt(size_t at) const {
    const size_t type_end = WordEnd(at);
    const size_t field = SkipBlanks(type_end);
    const size_t field_end = WordEnd(field);
    return IsPublicKeyField(text_.substr(at, type_end - at), text_.substr(field, field_end - field)) ? field_end
                                                                                                     : kNone;
  }

  // Where the base64 of the key ends when a public key stands at `at`: a
  // key type and its key, or an options word before them; kNone otherwise.
  size_t KeyLineAt(size_t at) {
    at = SkipBlanks(at);
    if (size_t end = KeyAt(at); end != kNone) return end;
    return KeyAfterOptions(at);
  }

  // KeyAt past the options word at `at`, which ends at the next blank or
  // line end outside double quotes; inside them a backslash escapes the
  // character after it, and a line end written as an escape is part of the
  // word (a line feed or carriage return still ends it).
  size_t KeyAfterOptions(size_t at) {
    Crossed crossing;
    bool quoted = false;
    while (at < text_.size() && !LineEnd(text_[at]) && (quoted || !Blank(text_[at]))) {
      const char c = text_[at];
      if (c == '"') {
        quoted = !quoted;
        ++at;
        continue;
      }
      if (c != '\\') {
        ++at;
        continue;
      }
      if (size_t line_end = LineEndAt(text_, at)) {
        if (!quoted) break;
        // Past an escaped line end inside quotes, every word reads on alike.
        if (crossed_.first <= at && at <= crossed_.last) return crossed_.key_end;
        if (crossing.first == kNone) crossing.first = at;
        crossing.last = at;
        at += line_end;
        continue;
      }
      const size_t run_end = BackslashesEnd(text_, at);
      // Outside quotes a backslash is a character of the word; inside them
      // each escapes the character after it, which a line end is not.
      const bool escapes_next = quoted && (run_end - at) % 2 == 1;
      at = run_end;
      if (escapes_next && at < text_.size() && !LineEnd(text_[at])) ++at;
    }
    const size_t key_end = KeyAt(SkipBlanks(at));
    if (crossing.first != kNone) {
      crossing.key_end = key_end;
      crossed_ = crossing;
    }
    return key_end;
  }

  std::string_view text_;
  Line line_;
  size_t next_ = 0;  // where the line after `line_` starts
  Crossed crossed_;  // the last options word read that ran over escaped line ends
};

bool LabelChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }
// Longer than any armour's word and label ("BEGIN SSH2 ENCRYPTED "), so
// that a long run of capitals is not read back again for each "PRIVATE KEY".
constexpr size_t kMaxWords = 64;

// An armour line of a private key: "-----<word> <label>PRIVATE KEY-----" or
// "---- <word> <label>PRIVATE KEY ----", the word BEGIN or END, the label of
// capital letters, digits and blanks (empty too).
struct Armour {
  size_t start = 0;  // its first dash
  size_t end = 0;    // just past its last dash
  bool begins = false;
  std::pair<bool, std::string_view> form;  // five dashes or four, and the label
};

// The armour lines of the text, in order. Each is found from its "PRIVATE
// KEY" back over its label, so the text is read a bounded number of times.
std::vector<Armour> FindArmours(std::string_view text) {
  std::vector<Armour> found;
  for (size_t at = text.find(kPrivateKey); at != kNone; at = text.find(kPrivateKey, at + 1)) {
    const std::string_view tail = text.substr(at + kPrivateKey.size());
    const bool five = tail.starts_with("-----");
    if (!five && !tail.starts_with(" ----")) continue;
    size_t head = at;
    while (head > 0 && at - head < kMaxWords && LabelChar(text[head - 1])) --head;
    // Before the head stand the dashes; the head is the word, then the label.
    const std::string_view dashes = five ? "-----" : "----";
    if (head < dashes.size() || text.substr(head - dashes.size(), dashes.size()) != dashes) continue;
    std::string_view words = text.substr(head, at - head);
    if (!five) {
      if (!words.starts_with(' ')) continue;
      words.remove_prefix(1);
    }
    Armour armour{.start = head - dashes.size(), .end = at + kPrivateKey.size() + 5};
    if (words.starts_with("BEGIN ")) {
      armour.begins = true;
      words.remove_prefix(6);
    } else if (words.starts_with("END ")) {
      words.remove_prefix(4);
    } else {
      continue;
    }
    armour.form = {five, words};
    found.push_back(armour);
  }
  return found;
}

using Open = PrivateKeyHider::Open;

// Where a key that nothing marks the end of ends: before the next quote (the
// backslashes of an escaped one included) or at the end of the text, the
// blanks and line ends before it left out. `open` tells the end of the text.
size_t OpenEnd(std::string_view text, size_t from, bool* open) {
  size_t end = text.find_first_of("\"'", from);
  *open = end == kNone;
  if (end == kNone) end = text.size();
  while (end > from && text[end - 1] == '\\') --end;
  while (end > from && (Blank(text[end - 1]) || LineEnd(text[end - 1]))) --end;
  return end;
}

// Just past a PuTTY key file's MAC line, whose name is at `mac`: its value
// is in hexadecimal digits.
size_t MACEnd(std::string_view text, size_t mac) {
  size_t end = mac + kPuTTYMAC.size();
  while (end < text.size() && (Blank(text[end]) || std::isxdigit(static_cast<unsigned char>(text[end])))) ++end;
  return end;
}

// Where an OpenSSH body without its armour ends, after its last base64
// character. It goes on over line ends onto each line that starts with
// base64 characters. A text that goes on with a body the text before ended
// a line of (`after_line_end`) goes on with it only by a line of base64
// characters alone (up to a line end, a quote or the end of the text), as a
// key's line stands and the next message ("If you are going…") does not.
// `open` when the text ends inside the body or right after a line end of
// it, which `after_line_end` then tells.
struct BodyEnd {
  size_t end = 0;
  bool open = false;
  bool after_line_end = false;
};
BodyEnd FindBodyEnd(std::string_view text, size_t at, bool after_line_end) {
  size_t end = at;
  // Whether `at` goes on with a line of the body, which may end right here.
  bool in_line = !after_line_end;
  for (bool first = true;; first = false) {
    size_t run = at;
    while (run < text.size() && Base64Char(text[run])) ++run;
    if (run == at && !in_line) return {end, at == text.size(), true};
    if (first && after_line_end && run < text.size() && !LineEnd(text[run]) && !Quote(text[run]) && text[run] != '\\') {
      return {end, false, false};
    }
    end = run;
    if (run == text.size()) return {end, true, false};
    at = run;
    while (size_t line_end = LineEndAt(text, at)) at += line_end;
    if (at == run) return {end, false, false};
    in_line = false;
  }
}

// How many Base64 characters the OpenSSH key whose opening's group of
// three bytes begins at `group` takes, `before` bytes before the opening in
// that group, read over line ends: up to the character that holds its last
// byte, its length told by its own fields (the opening, three strings, the
// count of public keys, each of them and the private part). 0 where the
// text ends before those fields tell it, or they are no key's.
size_t OpenSSHBase64Size(std::string_view text, size_t group, size_t before) {
  std::string bytes;
  uint32_t bits = 0;
  int held = 0;
  size_t at = group;
  // Whether the text spells `n` bytes from the group's start.
  auto decoded = [&](size_t n) {
    while (bytes.size() < n) {
      if (at >= text.size()) return false;
      if (size_t line_end = LineEndAt(text, at)) {
        at += line_end;
        continue;
      }
      const int v = pkg::strutil::Base64Value(text[at]);
      if (v < 0) return false;
      ++at;
      bits = (bits << 6) | static_cast<uint32_t>(v);
      held += 6;
      if (held >= 8) {
        held -= 8;
        bytes += static_cast<char>((bits >> held) & 0xFF);
      }
    }
    return true;
  };
  // No field is longer than the text could spell.
  const size_t most = (text.size() - group) / 4 * 3 + 3;
  size_t pos = before + pkg::ssh::kOpenSSHKeyOpening.size();
  auto field = [&](uint32_t* value) {
    if (!decoded(pos + 4)) return false;
    *value = 0;
    for (size_t i = 0; i < 4; ++i) *value = (*value << 8) | static_cast<unsigned char>(bytes[pos + i]);
    pos += 4;
    return true;
  };
  auto string = [&] {
    uint32_t size = 0;
    if (!field(&size) || size > most) return false;
    pos += size;
    return pos <= most;
  };
  uint32_t count = 0;
  if (!decoded(pos) || bytes.compare(before, pkg::ssh::kOpenSSHKeyOpening.size(), pkg::ssh::kOpenSSHKeyOpening) != 0 ||
      !string() || !string() || !string() || !field(&count) || count > most) {
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!string()) return 0;
  }
  if (!string()) return 0;
  return (8 * pos + 5) / 6;
}

// The end of `count` Base64 characters from `at`, read over line ends, and
// then of the rest of the word of Base64 the last of them stands in;
// `*left` gets how many of them the text ends before.
size_t Base64CharsEnd(std::string_view text, size_t at, size_t count, size_t* left) {
  *left = 0;
  while (count > 0 && at < text.size()) {
    if (pkg::strutil::Base64Value(text[at]) >= 0) {
      ++at, --count;
    } else if (size_t line_end = LineEndAt(text, at)) {
      at += line_end;
    } else {
      return at;
    }
  }
  if (count > 0) {
    *left = count;
    return at;
  }
  while (at < text.size() && Base64Char(text[at])) ++at;
  return at;
}

// The most Base64 characters of an OpenSSH body that a piece left open
// keeps for the next to read its fields on with: more than a key's head
// with its public keys takes.
constexpr size_t kMostHeadRead = 8192;

// Keeps in `open` the Base64 characters of a body left open (`read`, then
// those of `text`, which goes on with it to its end) for the next piece to
// read its fields on with, `before` bytes before its opening.
void ReadOn(std::string_view text, const std::string& read, size_t before, Open* open) {
  std::string chars = read;
  for (size_t at = 0; at < text.size() && chars.size() <= kMostHeadRead;) {
    if (size_t line_end = LineEndAt(text, at)) {
      at += line_end;
      continue;
    }
    if (pkg::strutil::Base64Value(text[at]) >= 0) chars += text[at];
    ++at;
  }
  if (chars.size() > kMostHeadRead) return;
  open->read = std::move(chars);
  open->before = before;
}

// How far before its private key a key file's object may open: further than
// all its other members (ids, times, a description, a public key) reach.
constexpr size_t kKeyFileReach = 16 * 1024;

// A PEM key that is the value of a key file's private key member stands for
// the whole key file: the JSON object around it, whose members hold no
// braces, opening after `floor` (the end of the key found before).
Span KeyFileAround(std::string_view text, Span key, size_t floor) {
  size_t at = key.begin;
  // Back over the value's opening quote, the colon and the member's name,
  // each quote escaped or not.
  auto quote = [&] {
    if (at == 0 || text[at - 1] != '"') return false;
    --at;
    while (at > 0 && text[at - 1] == '\\') --at;
    return true;
  };
  auto blanks = [&] {
    while (at > 0 && Blank(text[at - 1])) --at;
  };
  if (!quote()) return key;
  blanks();
  if (at == 0 || text[at - 1] != ':') return key;
  --at;
  blanks();
  if (!quote() || at < kKeyFileMember.size() ||
      text.substr(at - kKeyFileMember.size(), kKeyFileMember.size()) != kKeyFileMember) {
    return key;
  }
  const size_t from = std::max(floor, at > kKeyFileReach ? at - kKeyFileReach : 0);
  if (from >= at) return key;
  const size_t open = text.substr(from, at - from).rfind('{');
  if (open == kNone) return key;
  const size_t close = text.substr(key.end, kKeyFileReach).find_first_of("{}");
  if (close == kNone || text[key.end + close] != '}') return key;
  return {from + open, key.end + close + 1};
}

// Whether positions, asked in increasing order, fall inside one of the
// keys found before them, which are in the order of their starts.
class Inside {
 public:
  explicit Inside(const std::vector<Span>& keys) : keys_(keys) {}
  bool operator()(size_t at) {
    while (next_ < keys_.size() && keys_[next_].end <= at) ++next_;
    return next_ < keys_.size() && keys_[next_].begin <= at;
  }

 private:
  const std::vector<Span>& keys_;
  size_t next_ = 0;
};

// Whether the text holds a word that every form of a key is found from.
// Nearly every text holds none: each word is looked for by a letter that
// ordinary text (times, ids, names) seldom holds, with no set-up per search.
bool HoldsKeyWord(std::string_view text) {
  constexpr size_t kYInArmour = kPrivateKey.size() - 1;  // "PRIVATE KEY"
  constexpr size_t kYInPuTTY = 4;                        // "PuTTY"
  for (size_t at = text.find('Y'); at != kNone; at = text.find('Y', at + 1)) {
    if (at >= kYInArmour && text.substr(at - kYInArmour, kPrivateKey.size()) == kPrivateKey) return true;
    if (at >= kYInPuTTY && text.substr(at - kYInPuTTY, kPuTTYHeader.size()) == kPuTTYHeader) return true;
  }
  for (const OpeningSpelling& spelling : kOpeningSpellings) {
    const char letter = spelling.text[spelling.anchor];
    for (size_t at = text.find(letter, spelling.anchor); at != kNone; at = text.find(letter, at + 1)) {
      if (text.substr(at - spelling.anchor, spelling.text.size()) == spelling.text) return true;
    }
  }
  return false;
}

// What the keys are looked for for: the check of a public key counts only
// keys where a key would stand; hiding takes every key there is.
enum class Use { kCheck, kHide };

struct Found {
  std::vector<Span> keys;  // in the order of their starts
  Open open;               // the key that the text ends inside of
};

// Where the key `carried`, left open by the text before, ends in this one,
// which goes on with it from its start; `still` gets it where it goes on
// past this text too.
size_t CarriedEnd(std::string_view text, const Open& carried, Open* still) {
  bool goes_on = false;
  size_t end = 0;
  switch (carried.kind) {
    case Open::Kind::kNone:
      return 0;
    case Open::Kind::kArmour:
      if (text.find(kPrivateKey) != kNone) {
        for (const Armour& a : FindArmours(text)) {
          if (!a.begins && a.form.first == carried.five_dashes && a.form.second == carried.label) return a.end;
        }
      }
      end = OpenEnd(text, 0, &goes_on);
      break;
    case Open::Kind::kPuTTY:
      if (size_t mac = text.find(kPuTTYMAC); mac != kNone) return MACEnd(text, mac);
      end = OpenEnd(text, 0, &goes_on);
      break;
    case Open::Kind::kBody: {
      size_t left = carried.left;
      if (left == 0 && !carried.read.empty()) {
        // Its fields read on in this text may tell its length now.
        const std::string joined = carried.read + std::string(text.substr(0, kMostHeadRead));
        if (const size_t size = OpenSSHBase64Size(joined, 0, carried.before)) left = size - carried.read.size();
      }
      if (left > 0) {
        end = Base64CharsEnd(text, 0, left, &left);
        if (left > 0) *still = {.kind = Open::Kind::kBody, .left = left};
        return end;
      }
      const BodyEnd body = FindBodyEnd(text, 0, carried.after_line_end);
      if (body.open) {
        *still = {.kind = Open::Kind::kBody, .after_line_end = body.after_line_end};
        if (!carried.read.empty()) ReadOn(text, carried.read, carried.before, still);
      }
      return body.end;
    }
  }
  if (goes_on) *still = carried;
  return end;
}

// The keys of the text, each from its first character to its last, in the
// order of their starts, the first the rest of a key `carried` in from the
// text before; a key found inside another is not looked at again, so the
// text is read a bounded number of times. An OpenSSH body without its
// armour is, to the check, the base64 of the format's opening bytes alone,
// which the lines around it tell (HoldsPrivateKey); hiding takes it to the
// end of its base64 lines.
Found FindKeys(std::string_view text, Use use, const Open& carried = {}) {
  Found found;
  std::vector<Span>& keys = found.keys;
  if (size_t end = CarriedEnd(text, carried, &found.open); end > 0) keys.push_back({0, end});
  if (!HoldsKeyWord(text)) return found;
  const bool hide = use == Use::kHide;
  if (text.find(kPrivateKey) != kNone) {
    const std::vector<Armour> armours = FindArmours(text);
    // For each opening, the end of the first closing of its form after it.
    std::vector<size_t> closed_at(armours.size(), kNone);
    std::map<std::pair<bool, std::string_view>, size_t> next_end;
    for (size_t i = armours.size(); i-- > 0;) {
      if (armours[i].begins) {
        auto end = next_end.find(armours[i].form);
        if (end != next_end.end()) closed_at[i] = end->second;
      } else {
        next_end[armours[i].form] = armours[i].end;
      }
    }
    for (size_t i = 0; i < armours.size(); ++i) {
      const Armour& a = armours[i];
      if (!a.begins || (!keys.empty() && a.start < keys.back().end)) continue;
      if (!hide && closed_at[i] == kNone && !StartsValue(text, a.start)) continue;
      bool open = false;
      const Span armoured{a.start, closed_at[i] != kNone ? closed_at[i] : OpenEnd(text, a.end, &open)};
      if (open) {
        found.open = {.kind = Open::Kind::kArmour, .five_dashes = a.form.first, .label = std::string(a.form.second)};
      }
      keys.push_back(KeyFileAround(text, armoured, keys.empty() ? 0 : keys.back().end));
    }
  }
  // Each later kind is looked for outside the keys found before it.
  auto add = [&keys](const std::vector<Span>& more) {
    const size_t before = keys.size();
    keys.insert(keys.end(), more.begin(), more.end());
    std::inplace_merge(keys.begin(), keys.begin() + before, keys.end(),
                       [](const Span& a, const Span& b) { return a.begin < b.begin; });
  };
  if (size_t header = text.find(kPuTTYHeader); header != kNone) {
    const size_t private_lines = text.rfind(kPuTTYPrivateLines);
    const size_t last_mac = text.rfind(kPuTTYMAC);
    std::vector<Span> files;
    Inside in_key(keys);
    for (size_t at = header; at != kNone; at = text.find(kPuTTYHeader, at + 1)) {
      if ((!files.empty() && at < files.back().end) || in_key(at)) continue;
      if (!StartsValue(text, at) && (private_lines == kNone || private_lines < at)) continue;
      // Its last line is the MAC.
      size_t end;
      if (last_mac != kNone && last_mac > at) {
        end = MACEnd(text, text.find(kPuTTYMAC, at));
      } else {
        bool open = false;
        end = OpenEnd(text, at + kPuTTYHeader.size(), &open);
        if (open) found.open = {.kind = Open::Kind::kPuTTY};
      }
      files.push_back({at, end});
    }
    add(files);
  }
  // Bytes that hold the opening, wherever they stand: a key's body, or a
  // key wrapped in a word (a key type's field) at any place of a group. The
  // check takes the base64 that decodes to the opening; hiding takes the
  // body to the end of its base64 lines, with the word it is part of.
  Openings openings(text);
  if (Openings::Place first = openings.Next(); first.at != kNone) {
    std::vector<Span> bodies;
    Inside in_key(keys);
    for (Openings::Place place = first; place.at != kNone; place = openings.Next()) {
      const size_t at = place.at;
      if ((!bodies.empty() && at < bodies.back().end) || in_key(at)) continue;
      if (!hide) {
        if (auto opening = OpeningBase64At(text, at, *place.spelling)) bodies.push_back(*opening);
        continue;
      }
      // A key whose fields tell its length ends there, with the rest of
      // the word its last character stands in; the line after it is no
      // part of it.
      const size_t group = at - std::min(at, place.spelling->lead);
      if (const size_t size = OpenSSHBase64Size(text, group, place.spelling->before)) {
        size_t left = 0;
        bodies.push_back({at, Base64CharsEnd(text, group, size, &left)});
        if (left > 0) found.open = {.kind = Open::Kind::kBody, .left = left};
        continue;
      }
      const BodyEnd body = FindBodyEnd(text, at, false);
      if (body.open) {
        found.open = {.kind = Open::Kind::kBody, .after_line_end = body.after_line_end};
        ReadOn(text.substr(group), "", place.spelling->before, &found.open);
      }
      bodies.push_back({at, body.end});
    }
    add(bodies);
  }
  return found;
}

// Whether a word starts at `at`: what a key is hidden with before it (a
// login, a path, the base64 a key's bytes are wrapped in) goes back to there.
bool WordStartsAt(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char c = text[at - 1];
  return Blank(c) || LineEnd(c) || Quote(c) || c == '=' || c == ',' || EscapedSpaceBefore(text, at);
}

// The text with each of its keys hidden, with what stands before it in its
// word; a key's span ends where the key does (its end armour, a PuTTY file's
// MAC line, its base64, the quote or text end of a key left open), and the
// text after it stays. `joined` when the text goes on with a key hidden up
// to the end of the text before: its rest, from the text's start, is hidden
// under that one kHiddenText. `ends_hidden` gets whether a hidden key runs
// to the end of the text.
std::string Hidden(std::string_view text, const std::vector<Span>& keys, bool joined, bool* ends_hidden) {
  std::string out;
  out.reserve(text.size());
  size_t done = 0;       // the end of what is copied or hidden so far
  bool hiding = joined;  // whether a hidden key ends at `done`
  for (const Span& key : keys) {
    // From the start of the key's word; what is hidden already is not read
    // again.
    size_t begin = key.begin;
    const size_t end = std::max(key.end, done);
    while (begin > done && !WordStartsAt(text, begin)) --begin;
    const bool joins = hiding && (key.begin < done || (begin == done && (begin == 0 || !WordStartsAt(text, begin))));
    if (!joins) {
      out.append(text.substr(done, begin - done));
      out.append(kHiddenText);
    }
    done = end;
    hiding = true;
  }
  *ends_hidden = hiding && done == text.size();
  out.append(text.substr(done));
  return out;
}

}  // namespace

bool HoldsPrivateKey(std::string_view text) {
  const Found found = FindKeys(text, Use::kCheck);
  if (found.keys.empty()) return false;
  // A key that stands whole inside a line's public key (an option's value,
  // the comment) is part of that public key.
  PublicKeyLines lines(text);
  for (const Span& key : found.keys) {
    const PublicKeyLines::Line& line = lines.Holding(key.begin);
    if (line.key == kNone || key.begin < line.begin + line.key || key.end > line.end) return true;
  }
  return false;
}

bool IsPublicKeyText(std::string_view text) {
  // A key's wire form begins with the length of its type's name, whose
  // high bytes are zero: the base64 of every public key begins "AAAA".
  if (text.find("AAAA") == kNone) return false;
  PublicKeyLines lines(text);
  bool any = false;
  for (size_t at = 0; at < text.size(); at = lines.NextStart()) {
    const PublicKeyLines::Line& line = lines.Holding(at);
    const std::string_view words = text.substr(line.begin, line.end - line.begin);
    if (words.find_first_not_of(" \t\r") == kNone) continue;
    if (line.key == kNone) return false;
    any = true;
  }
  return any;
}

std::vector<std::string> PrivateKeyBytes(std::string_view text) {
  std::vector<std::string> keys;
  const std::vector<Armour> armours = FindArmours(text);
  for (size_t i = 0; i < armours.size(); ++i) {
    if (!armours[i].begins) continue;
    // The body runs to the next armour line: its own end, or the next key's
    // beginning where its end is missing. Each line is read for one key.
    const size_t body_end = i + 1 < armours.size() ? armours[i + 1].start : text.size();
    std::string bytes;
    uint32_t bits = 0;
    int held = 0;
    for (size_t at = armours[i].end; at < body_end;) {
      const LineEndPos line_end = NextLineEnd(text.substr(0, body_end), at);
      std::string_view line = text.substr(at, line_end.at - at);
      at = line_end.at + std::max<size_t>(line_end.size, 1);
      while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
      while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
      // A header ("Proc-Type: 4,ENCRYPTED") is no part of the body.
      if (line.empty() || !std::all_of(line.begin(), line.end(), Base64Char)) continue;
      for (char c : line) {
        const int v = pkg::strutil::Base64Value(c);
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
          held -= 8;
          bytes += static_cast<char>((bits >> held) & 0xFF);
        }
      }
    }
    if (!bytes.empty()) keys.push_back(std::move(bytes));
  }
  return keys;
}

std::optional<std::string> HidePrivateKeys(std::string_view text) { return PrivateKeyHider().Hide(text); }

std::optional<std::string> PrivateKeyHider::Hide(std::string_view piece) {
  if (piece.empty() || (open_.kind == Open::Kind::kNone && !HoldsKeyWord(piece))) return std::nullopt;
  Found found = FindKeys(piece, Use::kHide, open_);
  open_ = std::move(found.open);
  const bool joined = in_key_;
  in_key_ = false;
  if (found.keys.empty()) return std::nullopt;
  bool ends_hidden = false;
  std::string hidden = Hidden(piece, found.keys, joined, &ends_hidden);
  // A key that a piece ends inside of goes on in the next; one that ends
  // with the piece is over.
  in_key_ = ends_hidden && open_.kind != Open::Kind::kNone;
  return hidden;
}

}  // namespace pkg::logutil
