#include "pkg/logutil/hider.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "pkg/logutil/hide.h"
#include "pkg/strutil/quote.h"

namespace pkg::logutil {
namespace {

constexpr size_t kNone = std::string_view::npos;

// A byte of a word: a letter, digit or "_", or one of a character beyond
// ASCII.
bool WordByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One way a secret is written: as typed, or as Quote escapes it inside its
// quotes.
struct Spelling {
  std::string text;
  // Too short to be hidden but where it stands quoted whole.
  bool quoted_only = false;
  // Where it stands inside kHiddenText: there it is no secret's.
  std::vector<size_t> in_hidden_text;
  // Its byte that the text around it holds least often (RarestByte).
  size_t anchor = 0;
};

// The bytes of the run's lines (log entries, JSON, English words, ids and
// times), about the most common first; any other byte is rarer than all.
constexpr std::string_view kByCommonness = " e\"taoinsr:,l0d12c-h_u.m{}p5349678fgyw/bvTSAEkIx=NCROLDPMjqzUFHGBWVKYJQXZ";

// Where the text holds the byte that the run's lines hold least often.
size_t RarestByte(std::string_view text) {
  size_t rarest = 0;
  size_t rank = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = kByCommonness.find(text[i]);
    const size_t r = at == kNone ? kByCommonness.size() : at;
    if (i == 0 || r > rank) {
      rarest = i;
      rank = r;
    }
  }
  return rarest;
}

// The run's secrets. Their spellings stand in slots that never move, in
// chunks that double in size: a reader takes the count of slots and reads
// that many without a lock, while a new secret fills the next slots. A
// spelling is kept for the life of the process, so that one a reader holds
// is never freed; a run holds a few secrets, and a forgotten one's slot is
// filled again.
class Secrets {
 public:
  // Adds the value's spellings and, with `pieces`, each of its words of
  // kBareSecretMinSize bytes or more, to be hidden where it stands quoted.
  void Add(std::string_view value, bool pieces) {
    if (value.empty()) return;
    std::lock_guard lock(mu_);
    std::set<std::string, std::less<>>& known_values = pieces ? read_values_ : values_;
    // A known value, which the masker meets in every call that sends it,
    // costs a look-up and nothing more.
    if (known_values.find(value) != known_values.end()) return;
    known_values.emplace(value);
    auto add = [&](std::string_view text, bool quoted_only) {
      auto known = slot_of_.find(text);
      // A spelling hidden as a bare word is not hidden only where quoted.
      if (known != slot_of_.end() && (quoted_only || !Slot(known->second).load()->quoted_only)) return;
      Spelling& spelling = made_.emplace_back(Spelling{std::string(text), quoted_only, {}, RarestByte(text)});
      for (size_t at = kHiddenText.find(text); at != kNone; at = kHiddenText.find(text, at + 1)) {
        spelling.in_hidden_text.push_back(at);
      }
      if (known != slot_of_.end()) {
        Slot(known->second).store(&spelling);
        return;
      }
      const size_t at = count_.load();
      auto [chunk, offset] = Place(at);
      if (chunks_[chunk].load() == nullptr) {
        chunks_[chunk].store(new std::atomic<const Spelling*>[kFirstChunk << chunk]);
      }
      chunks_[chunk].load()[offset].store(&spelling);
      slot_of_.emplace(spelling.text, at);
      count_.store(at + 1);
    };
    const std::string quoted = pkg::strutil::Quote(value);
    for (std::string_view text : {value, std::string_view(quoted).substr(1, quoted.size() - 2)}) {
      add(text, value.size() < kBareSecretMinSize);
    }
    for (size_t at = 0; pieces && at < value.size();) {
      const size_t end = std::find_if_not(value.begin() + static_cast<long>(at), value.end(), WordByte) - value.begin();
      if (end - at >= kBareSecretMinSize && end - at < value.size()) add(value.substr(at, end - at), true);
      at = end + 1;
    }
  }

  void Clear() {
    std::lock_guard lock(mu_);
    values_.clear();
    read_values_.clear();
    slot_of_.clear();
    count_.store(0);
  }

  // Calls `each` with every spelling of the run's secrets.
  template <class Each>
  void ForEach(Each each) const {
    const size_t count = count_.load();
    for (size_t at = 0; at < count; ++at) each(*Slot(at).load());
  }

 private:
  static constexpr size_t kFirstChunk = 64;
  static constexpr size_t kChunks = 40;

  // The chunk and the offset in it of slot `at`: chunk k holds
  // kFirstChunk << k slots.
  static std::pair<size_t, size_t> Place(size_t at) {
    size_t chunk = 0;
    while (at >= kFirstChunk << chunk) at -= kFirstChunk << chunk++;
    return {chunk, at};
  }
  std::atomic<const Spelling*>& Slot(size_t at) const {
    auto [chunk, offset] = Place(at);
    return chunks_[chunk].load()[offset];
  }

  std::mutex mu_;
  std::set<std::string, std::less<>> values_;
  std::set<std::string, std::less<>> read_values_;  // added with their pieces
  std::deque<Spelling> made_;
  std::map<std::string, size_t, std::less<>> slot_of_;  // each spelling's slot
  std::array<std::atomic<std::atomic<const Spelling*>*>, kChunks> chunks_{};
  std::atomic<size_t> count_{0};
};

Secrets& RunSecrets() {
  static auto* secrets = new Secrets();
  return *secrets;
}

// What joins two words into one: "a-b", "0.1", "a/b", "a+b", "a@b".
bool Joiner(char c) { return c == '-' || c == '.' || c == '/' || c == '+' || c == '@'; }
bool QuoteMark(char c) { return c == '"' || c == '\'' || c == '`'; }

// Whether the bytes on either side of `at` (0 < at < size) belong to one
// word: two word bytes; two joiners; or a joiner with a word byte on each
// side of it.
bool JoinedAt(std::string_view text, size_t at) {
  const char before = text[at - 1];
  const char after = text[at];
  if (WordByte(before) && WordByte(after)) return true;
  if (Joiner(before) && Joiner(after)) return true;
  if (WordByte(before) && Joiner(after)) return at + 1 < text.size() && WordByte(text[at + 1]);
  if (Joiner(before) && WordByte(after)) return at >= 2 && WordByte(text[at - 2]);
  return false;
}

// An escaped line end or tab ("\n", "\r", "\t") ends right before `at`.
bool EscapedSpaceBefore(std::string_view text, size_t at) {
  return at >= 2 && text[at - 2] == '\\' && (text[at - 1] == 'n' || text[at - 1] == 'r' || text[at - 1] == 't');
}

// Whether the spelling found at [begin, end) stands whole in the text.
bool StandsWhole(std::string_view text, size_t begin, size_t end, const Spelling& spelling) {
  for (size_t at : spelling.in_hidden_text) {
    if (begin >= at && text.compare(begin - at, kHiddenText.size(), kHiddenText) == 0) return false;
  }
  if (spelling.quoted_only) {
    if (begin == 0 || end == text.size() || !QuoteMark(text[begin - 1])) return false;
    const char quote = text[begin - 1];
    return text[end] == quote || (text[end] == '\\' && end + 1 < text.size() && text[end + 1] == quote);
  }
  if (begin > 0 && !EscapedSpaceBefore(text, begin) && JoinedAt(text, begin)) return false;
  return end == text.size() || !JoinedAt(text, end);
}

struct Span {
  size_t begin;
  size_t end;
};

// Where the spelling next stands in the text from `from`; kNone where it
// does not. Every line the run writes passes through here: the search looks
// for the spelling's rarest byte, which few places of a text hold, and
// compares the spelling only there.
size_t Find(std::string_view text, const Spelling& spelling, size_t from) {
  const std::string& needle = spelling.text;
  for (size_t at = from + spelling.anchor; at < text.size();) {
    const void* hit = std::memchr(text.data() + at, needle[spelling.anchor], text.size() - at);
    if (hit == nullptr) return kNone;
    const size_t begin = static_cast<const char*>(hit) - text.data() - spelling.anchor;
    if (begin + needle.size() > text.size()) return kNone;
    if (std::memcmp(text.data() + begin, needle.data(), needle.size()) == 0) return begin;
    at = begin + spelling.anchor + 1;
  }
  return kNone;
}

}  // namespace

void RegisterSecret(std::string_view value) { RunSecrets().Add(value, false); }

void RegisterReadSecret(std::string_view value) { RunSecrets().Add(value, true); }

void ForgetSecrets() { RunSecrets().Clear(); }

std::optional<std::string> HideSecrets(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::vector<Span> found;
  RunSecrets().ForEach([&](const Spelling& spelling) {
    const size_t size = spelling.text.size();
    for (size_t at = Find(text, spelling, 0); at != kNone; at = Find(text, spelling, at + 1)) {
      if (StandsWhole(text, at, at + size, spelling)) found.push_back({at, at + size});
    }
  });
  if (found.empty()) return std::nullopt;
  std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (size_t i = 0; i < found.size();) {
    // Secrets that overlap go under one text.
    size_t end = found[i].end;
    size_t next = i + 1;
    for (; next < found.size() && found[next].begin < end; ++next) end = std::max(end, found[next].end);
    out.append(text.substr(done, found[i].begin - done));
    out.append(kHiddenText);
    done = end;
    i = next;
  }
  out.append(text.substr(done));
  return out;
}

std::optional<std::string> Hider::Hide(std::string_view piece) {
  std::optional<std::string> keys = keys_.Hide(piece);
  if (std::optional<std::string> secrets = HideSecrets(keys ? *keys : piece)) return secrets;
  return keys;
}

}  // namespace pkg::logutil
