#include "pkg/logutil/private_key.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "pkg/logutil/hide.h"

namespace pkg::logutil {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
constexpr std::string_view kPuTTYHeader = "PuTTY-User-Key-File-";
constexpr std::string_view kPuTTYPrivateLines = "Private-Lines:";
constexpr std::string_view kPuTTYMAC = "Private-MAC:";
// "openssh-key-v1" and its terminating zero byte, in base64: the first
// characters of every OpenSSH private key's body.
constexpr std::string_view kOpenSSHKeyMagic = "b3BlbnNzaC1rZXktdjE";
// The member of a key file that holds its private key.
constexpr std::string_view kKeyFileMember = "private_key";

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool LineEnd(char c) { return c == '\n' || c == '\r'; }
bool Quote(char c) { return c == '"' || c == '\''; }

// Whether the two characters before `at` are an escaped line end or tab
// ("\n", "\r", "\t"), as a quoted or JSON text writes them.
bool EscapedSpaceBefore(std::string_view text, size_t at) {
  if (at < 2 || text[at - 2] != '\\') return false;
  const char c = text[at - 1];
  return c == 'n' || c == 'r' || c == 't';
}

// Whether a value starts at `at`: at the start of the text or of a line (a
// line end escaped or not), or after a quote, "=" or ":", blanks between
// allowed.
bool StartsValue(std::string_view text, size_t at) {
  while (at > 0 && Blank(text[at - 1])) --at;
  if (at == 0) return true;
  const char c = text[at - 1];
  return LineEnd(c) || Quote(c) || c == '=' || c == ':' || (EscapedSpaceBefore(text, at) && c != 't');
}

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

struct Span {
  size_t begin = 0;
  size_t end = 0;
};

// Where a key that nothing marks the end of ends: before the next quote (the
// backslashes of an escaped one included) or at the end of the text, the
// blanks and line ends before it left out.
size_t OpenEnd(std::string_view text, size_t from) {
  size_t end = text.find_first_of("\"'", from);
  if (end == kNone) end = text.size();
  while (end > from && text[end - 1] == '\\') --end;
  while (end > from && (Blank(text[end - 1]) || LineEnd(text[end - 1]))) --end;
  return end;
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
  constexpr size_t kXInMagic = 13;                       // "b3BlbnNzaC1rZX"
  for (size_t at = text.find('Y'); at != kNone; at = text.find('Y', at + 1)) {
    if (at >= kYInArmour && text.substr(at - kYInArmour, kPrivateKey.size()) == kPrivateKey) return true;
    if (at >= kYInPuTTY && text.substr(at - kYInPuTTY, kPuTTYHeader.size()) == kPuTTYHeader) return true;
  }
  for (size_t at = text.find('X'); at != kNone; at = text.find('X', at + 1)) {
    if (at >= kXInMagic && text.substr(at - kXInMagic, kOpenSSHKeyMagic.size()) == kOpenSSHKeyMagic) return true;
  }
  return false;
}

// The keys of the text, each from its first character to its last, in the
// order of their starts; a key found inside another is not looked at again,
// so the text is read a bounded number of times. With `first_only`, at most
// the first one found.
std::vector<Span> FindKeys(std::string_view text, bool first_only) {
  std::vector<Span> keys;
  if (!HoldsKeyWord(text)) return keys;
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
      if (closed_at[i] == kNone && !StartsValue(text, a.start)) continue;
      const Span armoured{a.start, closed_at[i] != kNone ? closed_at[i] : OpenEnd(text, a.end)};
      keys.push_back(KeyFileAround(text, armoured, keys.empty() ? 0 : keys.back().end));
      if (first_only) return keys;
    }
  }
  // Each later kind is looked for outside the keys found before it.
  auto add = [&keys](const std::vector<Span>& more) {
    const size_t found = keys.size();
    keys.insert(keys.end(), more.begin(), more.end());
    std::inplace_merge(keys.begin(), keys.begin() + found, keys.end(),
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
      // Its last line is the MAC, in hexadecimal digits.
      size_t end = last_mac != kNone && last_mac > at ? text.find(kPuTTYMAC, at) : kNone;
      if (end != kNone) {
        end += kPuTTYMAC.size();
        while (end < text.size() && (Blank(text[end]) || std::isxdigit(static_cast<unsigned char>(text[end])))) ++end;
      } else {
        end = OpenEnd(text, at + kPuTTYHeader.size());
      }
      files.push_back({at, end});
      if (first_only) return files;
    }
    add(files);
  }
  if (size_t magic = text.find(kOpenSSHKeyMagic); magic != kNone) {
    std::vector<Span> bodies;
    Inside in_key(keys);
    for (size_t at = magic; at != kNone; at = text.find(kOpenSSHKeyMagic, at + 1)) {
      if ((!bodies.empty() && at < bodies.back().end) || in_key(at) || !StartsValue(text, at)) continue;
      bodies.push_back({at, OpenEnd(text, at + kOpenSSHKeyMagic.size())});
      if (first_only) return bodies;
    }
    add(bodies);
  }
  return keys;
}

// What bounds the word a key is part of, before it and after it.
bool WordStartsAt(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char c = text[at - 1];
  return Blank(c) || LineEnd(c) || Quote(c) || c == '=' || c == ',' || EscapedSpaceBefore(text, at);
}
bool WordEndsAt(std::string_view text, size_t at) {
  if (at == text.size()) return true;
  const char c = text[at];
  return Blank(c) || LineEnd(c) || Quote(c) || c == ',' || c == '\\';
}

}  // namespace

bool HoldsPrivateKey(std::string_view text) { return !FindKeys(text, true).empty(); }

std::optional<std::string> HidePrivateKeys(std::string_view text) {
  std::vector<Span> keys = FindKeys(text, false);
  if (keys.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;      // the end of what is copied or hidden so far
  bool hiding = false;  // whether a hidden word ends at `done`
  for (const Span& key : keys) {
    // The word around the key; what is hidden already is not read again.
    size_t begin = key.begin;
    size_t end = std::max(key.end, done);
    while (begin > done && !WordStartsAt(text, begin)) --begin;
    while (!WordEndsAt(text, end)) ++end;
    const bool joins = hiding && (key.begin < done || (begin == done && !WordStartsAt(text, begin)));
    if (!joins) {
      out.append(text.substr(done, begin - done));
      out.append(kHiddenText);
    }
    done = end;
    hiding = true;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace pkg::logutil
