#include "pkg/logutil/streamed_keys.h"

#include <algorithm>
#include <cctype>

#include "pkg/logutil/hider.h"
#include "pkg/logutil/private_key.h"

namespace pkg::logutil {
namespace {

constexpr size_t kNone = std::string::npos;
// A place of next_ not looked for yet in this piece.
constexpr size_t kUnsought = kNone - 1;
constexpr std::string_view kBegin = "BEGIN ";
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
// The dashes before an armour's word: five, or four and a blank.
constexpr size_t kDashes = 5;
// The most characters of an armour line's label and "PRIVATE KEY": no
// armour's label comes near it.
constexpr size_t kMostWords = 64 + kPrivateKey.size();

// A word that a key's text begins with, `lead` characters after the
// beginning.
struct Beginning {
  std::string_view word;
  size_t lead;
};
constexpr std::array<Beginning, 5> kBeginnings = {{
    {kBegin, kDashes},
    {kPuTTYHeader, 0},
    {kOpeningSpellings[0].text, kOpeningSpellings[0].lead},
    {kOpeningSpellings[1].text, kOpeningSpellings[1].lead},
    {kOpeningSpellings[2].text, kOpeningSpellings[2].lead},
}};
// The longest of them, and the most characters before one.
constexpr size_t kLongestBeginning = kPuTTYHeader.size();
constexpr size_t kMostLead = kDashes;

bool LabelChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '; }
bool Base64Char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='; }
bool Hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void StreamedKeys::Read(std::string_view piece) {
  if (piece.empty()) return;
  held_.append(piece);
  next_.fill(kUnsought);
  while (Step()) {
  }
  // A key longer than any a file gives is none to hold: the walk goes on
  // past what it holds of it.
  const bool dropped = reading_ != Reading::kText && held_.size() - begin_ > most_;
  if (dropped) {
    reading_ = Reading::kText;
    scan_ = held_.size();
  }
  // Only what the walk may come back to is kept: a key's text, or before
  // the next place looked at the characters a beginning leads with.
  const size_t keep = reading_ == Reading::kText ? scan_ - std::min(scan_, kMostLead) : begin_;
  held_.erase(0, keep);
  scan_ -= keep;
  begin_ = reading_ == Reading::kText ? 0 : begin_ - keep;
  found_ -= std::min(found_, keep);
  body_end_ -= std::min(body_end_, keep);
  // The room the dropped key took is given back.
  if (dropped) held_.shrink_to_fit();
}

void StreamedKeys::End() {
  if (reading_ == Reading::kBody) {
    Ended(body_end_, held_.size());
  } else if (reading_ != Reading::kText) {
    Ended(held_.size(), held_.size());
  }
  held_.clear();
  begin_ = scan_ = found_ = body_end_ = 0;
}

bool StreamedKeys::Step() {
  switch (reading_) {
    case Reading::kText:
      return Begin();
    case Reading::kArmourLine:
      return ArmourLine();
    case Reading::kArmour:
      return Armour();
    case Reading::kPuTTY:
      return PuTTY();
    case Reading::kBody:
      return Body();
  }
  return false;
}

bool StreamedKeys::Begin() {
  size_t first = kNone;
  size_t which = 0;
  for (size_t i = 0; i < kBeginnings.size(); ++i) {
    if (next_[i] == kUnsought || (next_[i] != kNone && next_[i] < scan_)) {
      next_[i] = held_.find(kBeginnings[i].word, scan_);
    }
    if (next_[i] < first) first = next_[i], which = i;
  }
  if (first == kNone) {
    // A beginning that the piece cuts is looked for again with the next.
    scan_ = std::max(scan_, held_.size() - std::min(held_.size(), kLongestBeginning - 1));
    return false;
  }
  found_ = first;
  begin_ = first - std::min(first, kBeginnings[which].lead);
  scan_ = first + kBeginnings[which].word.size();
  reading_ = which == 0 ? Reading::kArmourLine : which == 1 ? Reading::kPuTTY : Reading::kBody;
  body_end_ = scan_;
  in_mac_ = false;
  return true;
}

bool StreamedKeys::ArmourLine() {
  // "-----BEGIN <label>PRIVATE KEY-----" or "---- BEGIN <label>PRIVATE KEY ----",
  // the label of capital letters, digits and blanks.
  const std::string_view dashes = std::string_view(held_).substr(begin_, found_ - begin_);
  const bool five = dashes == "-----";
  auto refuted = [this] {
    reading_ = Reading::kText;
    scan_ = found_ + 1;
    return true;
  };
  if (!five && dashes != "---- ") return refuted();
  const size_t words_at = found_ + kBegin.size();
  size_t at = words_at;
  while (at < held_.size() && at - words_at <= kMostWords && LabelChar(held_[at])) ++at;
  if (at - words_at > kMostWords) return refuted();
  const std::string_view closing = five ? "-----" : "----";
  if (held_.size() - at < closing.size()) return false;
  // The label and "PRIVATE KEY", which the END line repeats.
  std::string_view words = std::string_view(held_).substr(words_at, at - words_at);
  if (!five) {
    if (!words.ends_with(' ')) return refuted();
    words.remove_suffix(1);
  }
  if (!words.ends_with(kPrivateKey) || held_.compare(at, closing.size(), closing) != 0) return refuted();
  end_line_ = std::string(five ? "-----END " : "---- END ") + std::string(words) + (five ? "-----" : " ----");
  reading_ = Reading::kArmour;
  scan_ = at + closing.size();
  return true;
}

bool StreamedKeys::Armour() {
  const size_t end = held_.find(end_line_, scan_);
  // A key whose END line is missing ends where the next one begins.
  size_t next = held_.find(kBegin, scan_);
  for (; next != kNone && next < end; next = held_.find(kBegin, next + 1)) {
    if (next >= begin_ + kDashes && (held_.compare(next - kDashes, kDashes, "-----") == 0 ||
                                     held_.compare(next - kDashes, kDashes, "---- ") == 0)) {
      Ended(next - kDashes, next - kDashes);
      return true;
    }
  }
  if (end != kNone) {
    Ended(end + end_line_.size(), end + end_line_.size());
    return true;
  }
  scan_ = std::max(scan_, held_.size() - std::min(held_.size() - begin_, end_line_.size() - 1));
  return false;
}

bool StreamedKeys::PuTTY() {
  if (!in_mac_) {
    const size_t mac = held_.find(kPuTTYMAC, scan_);
    if (mac == kNone) {
      scan_ = std::max(scan_, held_.size() - std::min(held_.size() - begin_, kPuTTYMAC.size() - 1));
      return false;
    }
    in_mac_ = true;
    scan_ = mac + kPuTTYMAC.size();
  }
  // The MAC's hexadecimal digits may go on in the next piece.
  while (scan_ < held_.size() && (held_[scan_] == ' ' || held_[scan_] == '\t' || Hex(held_[scan_]))) ++scan_;
  if (scan_ == held_.size()) return false;
  Ended(scan_, scan_);
  return true;
}

bool StreamedKeys::Body() {
  // Base64 over line ends, as they stand or escaped ("\n" in a quoted or
  // JSON text: backslashes, then "n" or "r"), up to the first character
  // that is neither.
  for (size_t at = scan_; at < held_.size(); ++at) {
    const char c = held_[at];
    const bool escaped = held_[at - 1] == '\\';
    if (c == '\\' || c == '\n' || c == '\r' || (escaped && (c == 'n' || c == 'r'))) continue;
    if (!escaped && Base64Char(c)) {
      body_end_ = at + 1;
      continue;
    }
    Ended(body_end_, at);
    return true;
  }
  scan_ = held_.size();
  return false;
}

void StreamedKeys::Ended(size_t end, size_t next) {
  const std::string_view key = std::string_view(held_).substr(begin_, end - begin_);
  if (key.size() <= most_ && HoldsPrivateKey(key)) RegisterSecret(key);
  reading_ = Reading::kText;
  scan_ = next;
}

}  // namespace pkg::logutil
