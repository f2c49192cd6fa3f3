#include "pkg/logutil/hider.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pkg/logutil/character_reference.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/matcher.h"
#include "pkg/logutil/own_words.h"
#include "pkg/logutil/public_half.h"
#include "pkg/logutil/search_reads.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/quote.h"

namespace pkg::logutil {
namespace {

constexpr size_t kNone = std::string_view::npos;

// A byte of a word: a letter, digit or "_", or one of a character beyond
// ASCII.
bool WordByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A byte that no line writes otherwise than as it is: an ASCII letter or
// digit, or one of "-._~", which neither an escaping writer (a quoted,
// JSON, C or Go literal) nor a percent-encoder changes.
bool KeptByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The bytes of the run's lines (log entries, JSON, English words, ids and
// times), about the most common first; any other byte is rarer than all.
constexpr std::string_view kByCommonness = " e\"taoinsr:,l0d12c-h_u.m{}p5349678fgyw/bvTSAEkIx=NCROLDPMjqzUFHGBWVKYJQXZ";

size_t Rank(char c) {
  static const std::array<uint8_t, 256> kRanks = [] {
    std::array<uint8_t, 256> ranks;
    ranks.fill(static_cast<uint8_t>(kByCommonness.size()));
    for (size_t i = 0; i < kByCommonness.size(); ++i) ranks[static_cast<unsigned char>(kByCommonness[i])] = i;
    return ranks;
  }();
  return kRanks[static_cast<unsigned char>(c)];
}

// The other spellings of one character that a line may hold, longest first.
using Forms = std::vector<std::string>;

// A secret as the hider looks for it.
struct Secret {
  // Its bytes, which the run's secrets keep (Secrets).
  std::string_view value;
  // Too short to be hidden but where it stands quoted whole.
  bool quoted_only = false;
  // Long enough to be hidden wherever its bytes stand (kSecretAnywhereSize).
  bool anywhere = false;
  // Whether it begins (ends) with what a person does not see around a text
  // (a blank, a line end, a zero-width space): that is the secret's only
  // where no word of the text stands beyond it, which it would part from
  // the secret, and at its end only where the text goes on.
  bool padded_front = false;
  bool padded_back = false;
  // Whether kHiddenText holds the value: there it is no secret's.
  bool in_hidden_text = false;
  // Only received from a peer: where it stands as one of the run's own
  // words, or inside one, it is that word.
  bool received = false;
  // Whether some line may spell a character of the value otherwise; false
  // when every byte is a KeptByte, and the value stands only as it is.
  bool spelled = false;
  // With `spelled`, one bit a byte: where each character of the value
  // begins. A character's spellings are looked up by its bytes (FormsOf),
  // not kept beside it: a value of a million bytes costs about itself. A
  // line end, "\n" or "\r\n", is one character, and a text may end the
  // line either way.
  std::vector<bool> starts;
  // The value's key in the run's matcher: up to kMaxKeySize of its kept
  // bytes, which every spelling of the value holds as they are; none
  // (key_size 0) where it keeps no byte.
  size_t key_begin = 0;
  size_t key_size = 0;
  // The byte where the character begins that a search of the value alone
  // looks for: its key's first, or, where it keeps none, the character it
  // holds fewest times.
  size_t anchor = 0;
  // The fewest bytes a text that holds the value takes: its size, less a
  // byte for each "\r\n" that a text may end with "\n" alone.
  size_t shortest = 0;
  // The bytes a text may end with where it ends inside the value
  // (AddHeadEnds), each as the bit of its low six bits: a byte whose bit is
  // clear ends none.
  uint64_t head_ends = 0;

  // The value's least period: the least p > 0 with value[i] == value[i + p]
  // wherever both stand (its size where none is less). Found the first time
  // a search asks for it: a text that holds the value overlapping itself.
  size_t Period() const;

  // Where the character that begins at `at` ends, and where the one that
  // ends at `at` begins.
  size_t NextStart(size_t at) const {
    do ++at;
    while (at < value.size() && !starts[at]);
    return at;
  }
  size_t PrevStart(size_t at) const {
    do --at;
    while (at > 0 && !starts[at]);
    return at;
  }
  // Whether the character that ends at `end` is a line end: of the bytes
  // that end a character, only a line end's is "\n".
  bool LineEnd(size_t end) const { return value[end - 1] == '\n'; }
  // The other spellings of the character [begin, end), not a line end.
  const Forms& FormsAt(size_t begin, size_t end) const;

  mutable std::atomic<size_t> period{0};  // 0 until found
};

void AppendHex(std::string& out, uint32_t v, int digits, bool upper) {
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
}

// The same text as a quoting writer writes it again inside quotes of its
// own: each backslash and double quote behind a backslash.
std::string EscapedAgain(std::string_view form) {
  std::string out;
  for (char c : form) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Every spelling but its own bytes in which a writer of the run's lines
// may write a character (`cp` its code point; -1 for a byte that is no
// UTF-8): percent-encoded, and a space form-encoded as "+"; a backslash
// escape as a quoted, JSON, C or Go literal writes it (its name, "\ooo",
// "\xhh", "\u00hh" and for a code point beyond ASCII "\uhhhh",
// "\Uhhhhhhhh" or a JSON surrogate pair, and JSON's replacement for a byte
// that is no UTF-8); hex digits in either case; and each of these with its
// backslashes and quotes escaped once more, as a text quoted inside another
// writes it. A character reference of HTML or XML is read where the text
// holds one (Searched), not spelled here.
std::vector<std::string> FormsOf(std::string_view bytes, int32_t cp) {
  std::vector<std::string> forms;
  auto each_byte = [&](std::string_view lead, int base, bool upper) {
    std::string form;
    for (unsigned char b : bytes) {
      form += lead;
      if (base == 8) {
        form += static_cast<char>('0' + (b >> 6));
        form += static_cast<char>('0' + ((b >> 3) & 7));
        form += static_cast<char>('0' + (b & 7));
      } else {
        AppendHex(form, b, 2, upper);
      }
    }
    forms.push_back(std::move(form));
  };
  auto code_point = [&](std::string_view lead, uint32_t v, int digits) {
    for (bool upper : {false, true}) {
      std::string form(lead);
      AppendHex(form, v, digits, upper);
      forms.push_back(std::move(form));
    }
  };
  each_byte("\\", 8, false);
  for (bool upper : {false, true}) {
    each_byte("%", 16, upper);
    each_byte("\\x", 16, upper);
  }
  constexpr std::string_view kNamed = "\a\b\f\n\r\t\v\"'\\/?";
  constexpr std::string_view kNames = "abfnrtv\"'\\/?";
  if (cp >= 0 && cp < 0x80) {
    if (const size_t named = kNamed.find(static_cast<char>(cp)); named != kNone) {
      forms.push_back(std::string{'\\', kNames[named]});
    }
  }
  if (cp == ' ') forms.emplace_back("+");
  if (cp < 0) {
    forms.emplace_back("\\ufffd");
  } else if (cp < 0x10000) {
    code_point("\\u", static_cast<uint32_t>(cp), 4);
  } else {
    code_point("\\U", static_cast<uint32_t>(cp), 8);
    const uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
    for (bool upper : {false, true}) {
      std::string form = "\\u";
      AppendHex(form, 0xD800 + (v >> 10), 4, upper);
      form += "\\u";
      AppendHex(form, 0xDC00 + (v & 0x3FF), 4, upper);
      forms.push_back(std::move(form));
    }
  }
  for (size_t i = 0, n = forms.size(); i <= n; ++i) {
    const std::string_view form = i < n ? std::string_view(forms[i]) : bytes;
    if (form.find_first_of("\\\"") != kNone) forms.push_back(EscapedAgain(form));
  }
  std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  std::erase(forms, bytes);
  return forms;
}

// The spellings of each character of one byte, shared by every secret:
// each made the first time a secret holds it, then kept for the process. A
// kept byte has none but itself.
const Forms& ByteForms(unsigned char b) {
  static const auto* const kNoForms = new Forms();
  static std::array<std::atomic<const Forms*>, 256> table{};
  const char c = static_cast<char>(b);
  if (KeptByte(c)) return *kNoForms;
  if (const Forms* made = table[b].load(std::memory_order_acquire)) return *made;
  auto* forms = new Forms(FormsOf(std::string_view(&c, 1), b < 0x80 ? b : -1));
  const Forms* expected = nullptr;
  // Where another task made them first, theirs are kept.
  if (!table[b].compare_exchange_strong(expected, forms, std::memory_order_acq_rel)) {
    delete forms;
    return *expected;
  }
  return *forms;
}

// The spellings of each character of more than one byte, shared by every
// secret as ByteForms are: made the first time a search reads the
// character, then kept for the process.
const Forms& WideForms(std::string_view bytes) {
  static auto* const mu = new std::mutex();
  static auto* const made = new std::map<std::string, Forms, std::less<>>();
  std::lock_guard lock(*mu);
  auto at = made->find(bytes);
  if (at == made->end()) {
    int size = 1;
    at = made->emplace(std::string(bytes), FormsOf(bytes, pkg::protojson::DecodeCodePoint(bytes, 0, &size))).first;
  }
  return at->second;
}

const Forms& Secret::FormsAt(size_t begin, size_t end) const {
  if (end - begin == 1) return ByteForms(static_cast<unsigned char>(value[begin]));
  return WideForms(value.substr(begin, end - begin));
}

// The longest border of each prefix of a value: the most bytes, fewer
// than the prefix's, that both begin and end it.
void Borders(std::string_view value, std::vector<uint32_t>* border) {
  border->assign(value.size(), 0);
  for (size_t i = 1; i < value.size(); ++i) {
    uint32_t k = (*border)[i - 1];
    while (k > 0 && value[i] != value[k]) k = (*border)[k - 1];
    (*border)[i] = value[i] == value[k] ? k + 1 : k;
  }
}

size_t Secret::Period() const {
  size_t known = period.load(std::memory_order_relaxed);
  if (known == 0 && !value.empty()) {
    std::vector<uint32_t> border;
    Borders(value, &border);
    known = value.size() - border.back();
    period.store(known, std::memory_order_relaxed);
  }
  return known;
}

// Whether a person sees nothing of the code point around a text: white
// space (blanks, tabs, line ends, a no-break space: any character Unicode
// names white space) or an invisible format character (a byte order mark, a
// zero-width space, a word joiner).
bool Unseen(int32_t cp) {
  return cp >= 0 && (pkg::strutil::IsWhiteSpace(static_cast<char32_t>(cp)) ||
                     pkg::strutil::IsInvisibleFormat(static_cast<char32_t>(cp)));
}

// The size of the unseen character that begins (ends) the text; 0 where
// none does.
size_t CutAtFront(std::string_view text) {
  if (text.empty()) return 0;
  int size = 1;
  return Unseen(pkg::protojson::DecodeCodePoint(text, 0, &size)) ? static_cast<size_t>(size) : 0;
}

size_t CutAtBack(std::string_view text) {
  size_t begin = text.size();
  while (begin > 0 && text.size() - begin < 4) {
    --begin;
    if ((static_cast<unsigned char>(text[begin]) & 0xC0) != 0x80) break;
  }
  if (begin == text.size()) return 0;
  int size = 1;
  const int32_t cp = pkg::protojson::DecodeCodePoint(text, begin, &size);
  return begin + static_cast<size_t>(size) == text.size() && Unseen(cp) ? static_cast<size_t>(size) : 0;
}

// Fills in the secret of a value, read once: where its characters begin,
// and the byte a search of it alone looks for where it keeps none (the key
// is the matcher's to choose, ChooseKey). The value's bytes are kept by the
// caller.
void MakeSecret(Secret* secret, std::string_view value, bool quoted_only, bool received) {
  secret->value = value;
  secret->quoted_only = quoted_only;
  secret->anywhere = value.size() >= kSecretAnywhereSize;
  secret->padded_front = CutAtFront(value) > 0;
  secret->padded_back = CutAtBack(value) > 0;
  secret->in_hidden_text = kHiddenText.find(value) != kNone;
  secret->received = received;
  secret->spelled = !std::all_of(value.begin(), value.end(), KeptByte);
  secret->shortest = value.size();
  if (!secret->spelled) return;
  secret->starts.resize(value.size());
  for (size_t i = 0; i < value.size();) {
    int size = 1;
    const bool crlf = value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n';
    if (crlf) {
      size = 2, --secret->shortest;
    } else if (static_cast<unsigned char>(value[i]) >= 0x80) {
      pkg::protojson::DecodeCodePoint(value, i, &size);
    }
    secret->starts[i] = true;
    i += static_cast<size_t>(size);
  }
}

// The anchor of a value that keeps no byte: the character it holds fewest
// times, so that the places the search reads from are few where the value
// repeats itself; of two alike, the one the run's lines hold least often,
// then the first.
size_t LeastHeldCharacter(const Secret& secret) {
  const std::string_view value = secret.value;
  std::map<std::string_view, size_t> count;
  for (size_t i = 0; i < value.size(); i = secret.NextStart(i)) ++count[value.substr(i, secret.NextStart(i) - i)];
  size_t best = 0;
  auto worse = [&](size_t i) {
    return std::make_pair(count[value.substr(i, secret.NextStart(i) - i)], kByCommonness.size() - Rank(value[i]));
  };
  auto best_worse = worse(0);
  for (size_t i = secret.NextStart(0); i < value.size(); i = secret.NextStart(i)) {
    if (auto w = worse(i); w < best_worse) best = i, best_worse = w;
  }
  return best;
}

// How many secrets may share a key before a value looks further for one of
// its own: each costs a compare wherever the key stands.
constexpr size_t kFewHolders = 4;

// The key of a value for the run's matcher: a piece of up to kMaxKeySize of
// its kept bytes, the longest there is, then the one fewest secrets hold
// already, then the one whose last byte the run's lines hold least often (a
// text's byte that ends no key is passed over at once). Each run of kept
// bytes offers its whole, or its first and last pieces and the one around
// its rarest byte; where more than kFewHolders other secrets hold each of
// those, every piece of the value is offered, the first that none holds
// ending the search.
// {0, 0} where the value keeps no byte.
std::pair<size_t, size_t> ChooseKey(std::string_view value, const Matcher& matcher) {
  struct Candidate {
    size_t begin;
    size_t size;
    size_t rank;  // of its last byte
  };
  constexpr size_t kCandidates = 8;
  std::vector<Candidate> best;
  auto better = [](const Candidate& a, const Candidate& b) {
    return a.size != b.size ? a.size > b.size : a.rank > b.rank;
  };
  auto offer = [&](size_t begin, size_t size) {
    const Candidate c{begin, size, Rank(value[begin + size - 1])};
    if (best.size() == kCandidates && !better(c, best.back())) return;
    for (const Candidate& known : best) {
      if (known.begin == begin && known.size == size) return;
    }
    if (best.size() == kCandidates) best.pop_back();
    best.insert(std::upper_bound(best.begin(), best.end(), c, better), c);
  };
  for (size_t at = 0; at < value.size();) {
    if (!KeptByte(value[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    size_t rarest = at;
    for (; end < value.size() && KeptByte(value[end]); ++end) {
      if (Rank(value[end]) > Rank(value[rarest])) rarest = end;
    }
    if (end - at <= kMaxKeySize) {
      offer(at, end - at);
    } else {
      offer(at, kMaxKeySize);
      offer(end - kMaxKeySize, kMaxKeySize);
      offer(std::clamp(rarest + 1, at + kMaxKeySize, end) - kMaxKeySize, kMaxKeySize);
    }
    at = end;
  }
  if (best.empty()) return {0, 0};
  size_t chosen = 0;
  size_t fewest = SIZE_MAX;
  for (size_t i = 0; i < best.size() && fewest > 0 && best[i].size == best[0].size; ++i) {
    const size_t holding = matcher.Holding(value.substr(best[i].begin, best[i].size));
    if (holding < fewest) chosen = i, fewest = holding;
  }
  std::pair<size_t, size_t> key{best[chosen].begin, best[chosen].size};
  if (fewest <= kFewHolders || key.second < kMaxKeySize) return key;
  // Where many other secrets hold those pieces too ("value-0000001-secret"
  // beside "value-0000002-secret"), each piece of kMaxKeySize kept bytes is
  // looked at in turn, up to the first that none holds.
  for (size_t at = 0; at + kMaxKeySize <= value.size() && fewest > 0;) {
    size_t end = at;
    while (end < value.size() && KeptByte(value[end])) ++end;
    for (; at + kMaxKeySize <= end && fewest > 0; ++at) {
      const size_t holding = matcher.Holding(value.substr(at, kMaxKeySize));
      if (holding < fewest) key = {at, kMaxKeySize}, fewest = holding;
    }
    at = end + 1;
  }
  return key;
}

// The text a person means by a value: without what a person does not see
// around it (CutAtFront, CutAtBack), or a pair of quotes around that, as a
// file, a prompt, a quoted flag or a text copied from a web page may give
// it. A view of the value's bytes.
std::string_view Meant(std::string_view value) {
  auto trimmed = [](std::string_view text) {
    while (size_t size = CutAtFront(text)) text.remove_prefix(size);
    while (size_t size = CutAtBack(text)) text.remove_suffix(size);
    return text;
  };
  value = trimmed(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = trimmed(value.substr(1, value.size() - 2));
  }
  return value;
}

// A set of bytes that tasks read while one adds to it.
class ByteSet {
 public:
  void Add(unsigned char b) { bits_[b >> 6].fetch_or(uint64_t{1} << (b & 63), std::memory_order_relaxed); }
  // Adds the bytes 64 * word to 64 * word + 63 whose bits `bits` holds.
  void AddWord(int word, uint64_t bits) {
    if (bits != 0) bits_[word].fetch_or(bits, std::memory_order_relaxed);
  }
  bool Has(unsigned char b) const { return (bits_[b >> 6].load(std::memory_order_relaxed) >> (b & 63)) & 1; }
  void Clear() {
    for (auto& word : bits_) word.store(0, std::memory_order_relaxed);
  }

 private:
  std::array<std::atomic<uint64_t>, 4> bits_{};
};

// Adds the bytes that a text may end with where it ends inside the secret,
// before its end (Hider): a byte of the value but its last, a "\r" where
// the value holds a line end, and, where a line may spell the value
// otherwise, a byte of a spelling or of a character reference.
void AddHeadEnds(Secret* secret, ByteSet* ends) {
  // Gathered here first, each byte once: a long value may hold every byte
  // long before its end, and the shared set is written once a word.
  uint64_t bytes[4] = {};
  auto add = [&](unsigned char b) { bytes[b >> 6] |= uint64_t{1} << (b & 63); };
  const std::string_view value = secret->value;
  for (size_t at = 0; at + 1 < value.size(); ++at) {
    add(static_cast<unsigned char>(value[at]));
    if (at % 256 == 255 && (bytes[0] & bytes[1] & bytes[2] & bytes[3]) == ~uint64_t{0}) break;
  }
  if (value.find('\n') != kNone) add('\r');
  if (secret->spelled) {
    for (int c = '0'; c <= '9'; ++c) add(static_cast<unsigned char>(c));
    for (int c = 'a'; c <= 'z'; ++c) add(static_cast<unsigned char>(c)), add(static_cast<unsigned char>(c - 32));
    for (char c : std::string_view("\\%+&#;\"'/?")) add(static_cast<unsigned char>(c));
  }
  for (int word = 0; word < 4; ++word) {
    ends->AddWord(word, bytes[word]);
    secret->head_ends |= bytes[word];
  }
}

// The run's secrets. They stand in slots that never move, in chunks that
// double in size: a reader takes the count of slots and reads that many
// without a lock, while a new secret fills the next slots. A secret is kept
// for the life of the process, so that one a reader holds is never freed;
// a forgotten one's slot is filled again. The matcher of their keys is read
// under a shared lock and changed under the lock of its own.
class Secrets {
 public:
  // Adds the value, as given and as the text a person means by it (Meant),
  // a private key also as what it is (PrivateKeyBytes, the matcher), a
  // public key not at all; with
  // `pieces`, each of its words of kBareSecretMinSize bytes or more, to be
  // hidden where it stands quoted; with `base64`, the value's Base64 too;
  // with `received`, as one the run only received.
  void Add(std::string_view value, bool pieces, bool base64 = false, bool received = false) {
    if (value.empty()) return;
    std::unique_lock lock(mu_);
    std::set<std::string_view>& known_values = pieces     ? read_values_
                                               : base64   ? base64_values_
                                               : received ? received_values_
                                                          : values_;
    // A known value, which the masker meets in every call that sends it,
    // costs a look-up and nothing more.
    if (known_values.find(value) != known_values.end()) return;
    // A public key is no secret, wherever it is sent.
    if (IsPublicKeyText(value)) {
      known_values.emplace(Keep(value));
      return;
    }
    // Each text added is a view of bytes kept.
    auto add = [&](std::string_view kept, bool quoted_only) {
      bool only_received = received;
      auto known = slot_of_.find(kept);
      const Secret* was = nullptr;
      if (known != slot_of_.end()) {
        // A value hidden as a bare word is not hidden only where quoted, nor
        // one the run holds itself only as one it received.
        was = Slot(known->second).load();
        if ((quoted_only || !was->quoted_only) && (only_received || !was->received)) return;
        quoted_only = quoted_only && was->quoted_only;
        only_received = only_received && was->received;
      }
      Secret& secret = made_.emplace_back();
      MakeSecret(&secret, kept, quoted_only, only_received);
      AddHeadEnds(&secret, &head_ends_);
      if (was != nullptr) {
        // The slot keeps its key in the matcher.
        secret.key_begin = was->key_begin;
        secret.key_size = was->key_size;
        secret.anchor = was->anchor;
        Slot(known->second).store(&secret);
        return;
      }
      const size_t at = count_.load();
      std::tie(secret.key_begin, secret.key_size) = ChooseKey(kept, matcher_);
      if (secret.key_size > 0) {
        matcher_.AddKey(kept.substr(secret.key_begin, secret.key_size), static_cast<uint32_t>(at));
        secret.anchor = secret.key_begin;
      } else {
        secret.anchor = LeastHeldCharacter(secret);
        keyless_.push_back(at);
      }
      auto [chunk, offset] = Place(at);
      if (chunks_[chunk].load() == nullptr) {
        chunks_[chunk].store(new std::atomic<const Secret*>[kFirstChunk << chunk]);
      }
      chunks_[chunk].load()[offset].store(&secret);
      slot_of_.emplace(secret.value, at);
      count_.store(at + 1);
    };
    // The value's own bytes are kept once: its secrets, the sets and the map
    // of slots hold views of them.
    const std::string_view given = Keep(value);
    known_values.emplace(given);
    // What a file, a prompt or a quoted flag gave around the value is no
    // part of what a peer quotes back; where the peer quotes it too, the
    // blank or line end it gave at either end is the secret's only where no
    // word of the text stands beyond it (Secret::padded_front), and so is
    // looked for with what it gave at one end, and at the other.
    const std::string_view meant = Meant(given);
    if (meant.empty()) {
      add(given, given.size() < kBareSecretMinSize);
    } else {
      const size_t front = static_cast<size_t>(meant.data() - given.data());
      const std::string_view forms[] = {given.substr(0, front + meant.size()), given.substr(front), meant};
      for (size_t i = 0; i < std::size(forms); ++i) {
        // A form that is another's bytes (no blank given at that end) is
        // added once: looking a long value up again costs its length.
        auto same = [&](std::string_view other) {
          return other.data() == forms[i].data() && other.size() == forms[i].size();
        };
        if (std::any_of(forms, forms + i, same)) continue;
        add(forms[i], forms[i].size() < kBareSecretMinSize);
      }
    }
    for (const std::string& key : PrivateKeyBytes(given)) matcher_.AddPrivateKey(key, PublicHalfTexts(key));
    if (base64) {
      // With its padding, and without, as a writer that leaves it out
      // writes it.
      std::string_view encoded = Keep(pkg::strutil::Base64(given));
      add(encoded, encoded.size() < kBareSecretMinSize);
      while (encoded.ends_with('=')) encoded.remove_suffix(1);
      add(encoded, encoded.size() < kBareSecretMinSize);
    }
    for (size_t at = 0; pieces && at < given.size();) {
      const size_t end = std::find_if_not(given.begin() + static_cast<long>(at), given.end(), WordByte) - given.begin();
      if (end - at >= kBareSecretMinSize && end - at < given.size()) add(given.substr(at, end - at), true);
      at = end + 1;
    }
  }

  void Clear() {
    std::unique_lock lock(mu_);
    values_.clear();
    read_values_.clear();
    base64_values_.clear();
    received_values_.clear();
    slot_of_.clear();
    matcher_.Clear();
    keyless_.clear();
    head_ends_.Clear();
    count_.store(0);
  }

  // Whether a text that ends with the byte may end inside a secret, before
  // its end (AddHeadEnds): false tells that none does.
  bool MayEndHead(char b) const { return head_ends_.Has(static_cast<unsigned char>(b)); }

  // Calls `each` with every secret of the run.
  template <class Each>
  void ForEach(Each each) const {
    const size_t count = count_.load();
    for (size_t chunk = 0, first = 0; first < count; first += kFirstChunk << chunk, ++chunk) {
      const std::atomic<const Secret*>* slots = chunks_[chunk].load();
      const size_t end = std::min(count, first + (kFirstChunk << chunk));
      for (size_t at = first; at < end; ++at) each(*slots[at - first].load());
    }
  }

  // Calls `run(begin, end)` for each run of a private key's characters in
  // the text, `key(secret, at)` for each place `at` where the key of a
  // secret stands in it, in order, and `alone(secret)` for each secret that
  // keeps no byte, which is looked for on its own; without `by_keys`, each
  // secret is looked for on its own.
  // Returns how many passes over the text the matcher took.
  template <class Key, class Run, class Alone>
  size_t Find(std::string_view text, bool by_keys, Key key, Run run, Alone alone) const {
    std::shared_lock lock(mu_);
    size_t passes = 0;
    if (matcher_.HoldsPrivateKeys()) {
      matcher_.ScanPrivateKeys(text, run);
      ++passes;
    }
    const size_t count = count_.load();
    if (!by_keys) {
      for (size_t slot = 0; slot < count; ++slot) alone(*Slot(slot).load());
      return passes;
    }
    passes += matcher_.ScanKeys(text, [&](size_t at, uint32_t slot) {
      if (slot < count) key(*Slot(slot).load(), at);
    });
    for (size_t slot : keyless_) {
      if (slot < count) alone(*Slot(slot).load());
    }
    return passes;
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
  std::atomic<const Secret*>& Slot(size_t at) const {
    auto [chunk, offset] = Place(at);
    return chunks_[chunk].load()[offset];
  }

  // A view of `text`'s bytes, kept for the life of the process: a secret's
  // where one has them, else a copy of its own.
  std::string_view Keep(std::string_view text) {
    if (auto known = slot_of_.find(text); known != slot_of_.end()) return known->first;
    return texts_.emplace_back(text);
  }

  mutable std::shared_mutex mu_;
  std::set<std::string_view> values_;
  std::set<std::string_view> read_values_;    // added with their pieces
  std::set<std::string_view> base64_values_;  // added with their Base64
  std::set<std::string_view> received_values_;  // added as received only
  // Every secret made and the bytes of their values, never freed: the views
  // above and below are of these.
  std::deque<Secret> made_;
  std::deque<std::string> texts_;
  std::map<std::string_view, size_t> slot_of_;  // each secret's slot
  std::array<std::atomic<std::atomic<const Secret*>*>, kChunks> chunks_{};
  std::atomic<size_t> count_{0};
  Matcher matcher_;              // the keys of the slots, and the private keys
  std::vector<size_t> keyless_;  // the slots whose secrets keep no byte
  ByteSet head_ends_;            // the bytes a text may end with inside one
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

// Whether [begin, end) lies inside a kHiddenText of the text.
bool InsideHiddenText(std::string_view text, size_t begin, size_t end) {
  if (end - begin > kHiddenText.size()) return false;
  for (size_t at = end >= kHiddenText.size() ? end - kHiddenText.size() : 0; at <= begin; ++at) {
    if (text.compare(at, kHiddenText.size(), kHiddenText) == 0) return true;
  }
  return false;
}

// Whether the secret found at [begin, end) is to be hidden there: a long
// one wherever it stands, a short one where it stands whole; one that
// begins or ends with a blank or line end only where no word stands beyond
// it.
bool StandsWhole(std::string_view text, size_t begin, size_t end, const Secret& secret) {
  if (secret.in_hidden_text && InsideHiddenText(text, begin, end)) return false;
  // The line end that ends a text is the writer's own, ending its line.
  if (secret.padded_front && begin > 0 && WordByte(text[begin - 1])) return false;
  if (secret.padded_back && (end == text.size() || WordByte(text[end]))) return false;
  if (secret.anywhere) return true;
  if (secret.quoted_only) {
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

// A text as the search reads it: its bytes and the character references
// they hold, read the first time a search asks for them.
class Searched {
 public:
  explicit Searched(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }

  // The code point of the reference that begins at `at` (ends at `at`,
  // read back); -1 where none does. `*other` is then its other end.
  int32_t ReferenceAt(size_t at, bool forward, size_t* other) const {
    const std::vector<Reference>& references = References();
    auto it = std::lower_bound(references.begin(), references.end(), at, [forward](const Reference& r, size_t at) {
      return (forward ? r.span.begin : r.span.end) < at;
    });
    if (it == references.end() || (forward ? it->span.begin : it->span.end) != at) return -1;
    *other = forward ? it->span.end : it->span.begin;
    return it->code_point;
  }
  // Whether a reference in the text stands for a KeptByte.
  bool RefersToKeptByte() const {
    if (text_.find('&') == kNone) return false;
    for (const Reference& r : References()) {
      if (r.code_point < 0x80 && KeptByte(static_cast<char>(r.code_point))) return true;
    }
    return false;
  }
  // Calls `each` with the span of each reference to the code point, in
  // order.
  template <class Each>
  void EachReferenceTo(int32_t code_point, Each each) const {
    for (const Reference& r : References()) {
      if (r.code_point == code_point) each(r.span);
    }
  }

 private:
  struct Reference {
    Span span;
    int32_t code_point;
  };
  // In the text's order: no two overlap, as each holds one "&", its first.
  const std::vector<Reference>& References() const {
    if (!references_) {
      references_.emplace();
      for (size_t at = text_.find('&'); at != kNone; at = text_.find('&', at + 1)) {
        size_t end = 0;
        const int32_t cp = ReadCharacterReference(text_, at, &end);
        if (cp >= 0) references_->push_back({{at, end}, cp});
      }
    }
    return *references_;
  }

  std::string_view text_;
  mutable std::optional<std::vector<Reference>> references_;
};

// One character of a value as a text may write it: its bytes, their other
// spellings, and its code point (-1 for a byte that is no UTF-8).
struct Unit {
  std::string_view bytes;
  const Forms* forms;
  int32_t code_point;
};

Unit UnitOf(const Secret& secret, size_t begin, size_t end) {
  const std::string_view bytes = secret.value.substr(begin, end - begin);
  int size = 1;
  return {bytes, &secret.FormsAt(begin, end), pkg::protojson::DecodeCodePoint(bytes, 0, &size)};
}

// The two bytes a line end is written with, each a unit of its own.
Unit LineEndByte(char c) {
  if (c == '\r') return {"\r", &ByteForms('\r'), '\r'};
  return {"\n", &ByteForms('\n'), '\n'};
}

// Calls `each` with each place where the unit, read from `at` forward
// (back), ends (begins) in the text: as it is, in one of its spellings, or as
// a character reference to it.
template <class Each>
void EachUnitEnd(const Searched& searched, size_t at, const Unit& unit, bool forward, Each each) {
  const std::string_view text = searched.text();
  auto spelled = [&](std::string_view form) {
    if (forward) {
      if (text.size() - at >= form.size() && text.compare(at, form.size(), form) == 0) each(at + form.size());
    } else if (at >= form.size() && text.compare(at - form.size(), form.size(), form) == 0) {
      each(at - form.size());
    }
  };
  spelled(unit.bytes);
  for (const std::string& form : *unit.forms) spelled(form);
  size_t other = 0;
  if (unit.code_point >= 0 && searched.ReferenceAt(at, forward, &other) == unit.code_point) each(other);
}

// The same for the character [begin, end) of the secret's value. A line end
// ("\n" or "\r\n" in the value) is read as a text may end a line, either
// way: "\n" or "\r\n", each of the two in any of its spellings.
template <class Each>
void EachEnd(const Searched& searched, size_t at, const Secret& secret, size_t begin, size_t end, bool forward,
             Each each) {
  if (!secret.LineEnd(end)) {
    EachUnitEnd(searched, at, UnitOf(secret, begin, end), forward, each);
    return;
  }
  const Unit cr = LineEndByte('\r');
  const Unit lf = LineEndByte('\n');
  if (forward) {
    EachUnitEnd(searched, at, lf, true, each);
    EachUnitEnd(searched, at, cr, true, [&](size_t past_cr) { EachUnitEnd(searched, past_cr, lf, true, each); });
  } else {
    EachUnitEnd(searched, at, lf, false, [&](size_t before_lf) {
      each(before_lf);
      EachUnitEnd(searched, before_lf, cr, false, each);
    });
  }
}

// Calls `place` with each span where the unit stands in the text, as
// EachUnitEnd reads it; in no order.
template <class Place>
void EachUnitPlace(const Searched& searched, const Unit& unit, Place place) {
  const std::string_view text = searched.text();
  auto each = [&](std::string_view form) {
    for (size_t at = text.find(form); at != kNone; at = text.find(form, at + 1)) place(Span{at, at + form.size()});
  };
  each(unit.bytes);
  for (const std::string& form : *unit.forms) each(form);
  if (unit.code_point >= 0) searched.EachReferenceTo(unit.code_point, place);
}

// The same for the character [begin, end) of the secret's value, as EachEnd
// reads it.
template <class Place>
void EachPlace(const Searched& searched, const Secret& secret, size_t begin, size_t end, Place place) {
  if (!secret.LineEnd(end)) {
    EachUnitPlace(searched, UnitOf(secret, begin, end), place);
    return;
  }
  const Unit cr = LineEndByte('\r');
  EachUnitPlace(searched, LineEndByte('\n'), [&](Span lf) {
    place(lf);
    EachUnitEnd(searched, lf.begin, cr, false, [&](size_t cr_begin) { place(Span{cr_begin, lf.end}); });
  });
}

// How many spellings the search of one place may try where a character's
// spellings leave more than one way open; a place that needs more is taken
// for none.
constexpr int kTries = 64;

// How many characters the search of one text for one spelled secret may
// read, for each byte of the text and the value: a text holding many long
// near-copies of a secret that repeats itself would otherwise be read again
// from every place its anchor stands.
constexpr size_t kReadsPerByte = 8;
// The most bytes a spelling of one byte of a value takes ("\\u0022"), a
// character reference aside.
constexpr size_t kLongestSpellingPerByte = 8;

// What one search may still spend: spellings to try at the place it reads
// from, characters to read in the whole text.
struct Budget {
  int tries = kTries;
  size_t reads = 0;
};

// Whether the text reads as the secret's characters from the one that
// begins at byte `i` of the value to its last going forward from `*at`, or
// from its first up to byte `i` going back from `*at`, each as it is or in
// one of its spellings; `*at` is then where they end.
bool Reads(const Searched& searched, size_t* at, const Secret& secret, size_t i, bool forward, Budget* budget) {
  const std::string_view value = secret.value;
  while (forward ? i < value.size() : i > 0) {
    if (budget->reads == 0) return false;
    --budget->reads;
    const size_t begin = forward ? i : secret.PrevStart(i);
    const size_t end = forward ? secret.NextStart(i) : i;
    const size_t next = forward ? end : begin;
    size_t ways = 0;
    size_t only = 0;
    EachEnd(searched, *at, secret, begin, end, forward, [&](size_t past) { ++ways, only = past; });
    if (ways > 1 && (forward ? next < value.size() : next > 0)) {
      // A way after which the next character does not stand is none: read
      // back, a line end that a text writes "\r\n" where the value has
      // "\n" stands as "\n" too, with a "\r" before it that the value's
      // character before does not read as.
      const size_t after_begin = forward ? next : secret.PrevStart(next);
      const size_t after_end = forward ? secret.NextStart(next) : next;
      ways = 0;
      EachEnd(searched, *at, secret, begin, end, forward, [&](size_t past) {
        bool stands = false;
        EachEnd(searched, past, secret, after_begin, after_end, forward, [&](size_t) { stands = true; });
        if (stands) ++ways, only = past;
      });
    }
    if (ways == 0) return false;
    if (ways == 1) {
      *at = only;
      i = next;
      continue;
    }
    // Most characters stand in one way only; where several do, each is
    // tried for the rest.
    bool read = false;
    EachEnd(searched, *at, secret, begin, end, forward, [&](size_t past) {
      if (read || --budget->tries < 0) return;
      size_t from = past;
      if (Reads(searched, &from, secret, next, forward, budget)) *at = from, read = true;
    });
    return read;
  }
  return true;
}

// Where the value stands as it is at `begin`, the places one period on,
// and one more, that hold it too, for as long as the text goes on as the
// value's last period does (no place between two such holds it), each given
// to `found`; the last such place. Adds what it compared to `*reads`.
template <class Found>
size_t Repeats(std::string_view text, const Secret& secret, size_t begin, size_t* reads, Found found) {
  const std::string_view value = secret.value;
  const size_t size = value.size();
  if (text.size() - begin - size == 0) return begin;
  const size_t period = secret.Period();
  while (text.size() - begin - size >= period) {
    *reads += period;
    if (std::memcmp(text.data() + begin + size, value.data() + size - period, period) != 0) break;
    begin += period;
    found(begin, begin + size);
  }
  return begin;
}

// Values of this many bytes or more are looked for as they stand by a search
// that reads the text once (memmem), then along the value's period from
// each place found: beside a text that repeats such a value, looking at every
// place its anchor stands would read the value again from each.
constexpr size_t kLongValue = 64;

// Calls `found` with each place [begin, end) where the secret's value stands
// as it is, in order; reads the text a bounded number of times over, adding
// the bytes it compares to `*reads`.
template <class Found>
void FindAsItStands(std::string_view text, const Secret& secret, size_t* reads, Found found) {
  const std::string_view value = secret.value;
  const size_t size = value.size();
  if (text.size() < size) return;
  if (size < kLongValue) {
    const char anchor = value[secret.anchor];
    for (size_t at = secret.anchor; at < text.size();) {
      const void* hit = std::memchr(text.data() + at, anchor, text.size() - at);
      if (hit == nullptr) return;
      const size_t anchor_at = static_cast<const char*>(hit) - text.data();
      const size_t begin = anchor_at - secret.anchor;
      if (begin + size > text.size()) return;
      *reads += size;
      if (std::memcmp(text.data() + begin, value.data(), size) == 0) found(begin, begin + size);
      at = anchor_at + 1;
    }
    return;
  }
  for (size_t from = 0; text.size() - from >= size;) {
    const void* hit = memmem(text.data() + from, text.size() - from, value.data(), size);
    if (hit == nullptr) return;
    const size_t begin = static_cast<const char*>(hit) - text.data();
    *reads += size;
    found(begin, begin + size);
    from = Repeats(text, secret, begin, reads, found) + 1;
  }
}

// Calls `found` with each place [begin, end) where the secret stands in the
// text, as it is or spelled otherwise. Every line the run writes passes
// through here: the search looks for the secret's anchor, a byte few places
// of a text hold and that no writer spells otherwise, and reads the secret
// only there. No spelling is shorter than the character itself but a line
// end's "\n" for "\r\n", so a text shorter than the value, less those, holds
// none. Adds what it compared to `*reads`.
template <class Found>
void FindAll(const Searched& searched, const Secret& secret, size_t* reads, Found found) {
  const std::string_view text = searched.text();
  if (text.size() < secret.shortest) return;
  if (!secret.spelled) {
    FindAsItStands(text, secret, reads, found);
    return;
  }
  // Where the value stands as it is, it is found so, however many of its
  // characters could be read in two ways; where its anchor stands outside
  // those places, as it is or spelled in one of its ways, the rest is read
  // back and forth from there.
  std::vector<Span> as_is;
  FindAsItStands(text, secret, reads, [&](size_t begin, size_t end) {
    found(begin, end);
    if (!as_is.empty() && begin <= as_is.back().end) {
      as_is.back().end = end;
    } else {
      as_is.push_back({begin, end});
    }
  });
  const size_t anchor_end = secret.NextStart(secret.anchor);
  // Every place the anchor stands, as it is or spelled, in the text's order.
  std::vector<Span> anchors;
  EachPlace(searched, secret, secret.anchor, anchor_end, [&](Span place) { anchors.push_back(place); });
  std::sort(anchors.begin(), anchors.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  // A place inside what is found already is passed over: the secret that
  // stands there overlaps what is hidden, and one standing on past it is
  // read from the anchors past it.
  const size_t may_read = kReadsPerByte * (text.size() + secret.value.size());
  Budget budget{.reads = may_read};
  size_t found_end = 0;
  size_t span = 0;
  for (const Span& anchor : anchors) {
    while (span < as_is.size() && as_is[span].end <= anchor.begin) ++span;
    if (anchor.begin < found_end || (span < as_is.size() && as_is[span].begin <= anchor.begin)) continue;
    budget.tries = kTries;
    size_t begin = anchor.begin;
    size_t end = anchor.end;
    if (Reads(searched, &begin, secret, secret.anchor, false, &budget) &&
        Reads(searched, &end, secret, anchor_end, true, &budget)) {
      found(begin, end);
      found_end = std::max(found_end, end);
    }
    if (budget.reads == 0) {
      // Too many near-copies to tell apart: the rest of the text, from as
      // far before this place as the secret could begin, is hidden.
      const size_t back = std::min(anchor.begin, kLongestSpellingPerByte * secret.anchor);
      found(anchor.begin - back, text.size());
      break;
    }
  }
  *reads += may_read - budget.reads;
}

// The bytes at the start of `a` and `b` (`size` each) that are alike.
size_t Alike(const char* a, const char* b, size_t size) {
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    if (x != y) return at + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
  }
  while (at < size && a[at] == b[at]) ++at;
  return at;
}

// The search of one text from the places where the keys of the run's
// secrets stand (Secrets::Find), each secret read from its key: as it
// stands, then back and forth in its spellings. What it knows of a secret
// whose key it met is kept for the rest of the text: how far its places are
// found, and what it may still read.
class KeyPlaces {
 public:
  explicit KeyPlaces(const Searched& searched) : searched_(searched) {}

  // The key of `secret` stands at `at`, after each place where it stood
  // before: each place found is given to `found`.
  template <class Found>
  void At(const Secret& secret, size_t at, Found found) {
    const std::string_view text = searched_.text();
    const std::string_view value = secret.value;
    // A short value stands where its bytes are found, or in a few reads of
    // its spellings: nothing is kept of it.
    const bool kept = secret.spelled || value.size() >= kLongValue;
    Progress* progress = kept ? &progress_[&secret] : nullptr;
    if (progress != nullptr && progress->done) return;
    if (at >= secret.key_begin) {
      const size_t begin = at - secret.key_begin;
      if ((progress == nullptr || begin >= progress->next_begin) && text.size() - begin >= value.size()) {
        const size_t alike = Alike(text.data() + begin, value.data(), value.size());
        reads_ += std::min(alike + 1, value.size());
        if (alike == value.size()) {
          found(begin, begin + value.size());
          if (progress == nullptr) return;
          const size_t last = value.size() >= kLongValue ? Repeats(text, secret, begin, &reads_, found) : begin;
          progress->next_begin = last + (value.size() >= kLongValue ? secret.Period() : 1);
          progress->found_end = std::max(progress->found_end, last + value.size());
          return;
        }
      }
    }
    if (!secret.spelled || at < progress->found_end) return;
    if (!progress->budget) progress->budget = Budget{.reads = kReadsPerByte * (text.size() + value.size())};
    Budget& budget = *progress->budget;
    budget.tries = kTries;
    size_t begin = at;
    size_t end = at + secret.key_size;
    if (Reads(searched_, &begin, secret, secret.key_begin, false, &budget) &&
        Reads(searched_, &end, secret, secret.key_begin + secret.key_size, true, &budget)) {
      found(begin, end);
      progress->found_end = end;
    }
    if (budget.reads == 0) {
      // Too many near-copies to tell apart: the rest of the text, from as
      // far before this place as the secret could begin, is hidden.
      found(at - std::min(at, kLongestSpellingPerByte * secret.key_begin), text.size());
      progress->done = true;
    }
  }

  // What the search compared: the bytes read as they stand, the
  // characters read in their spellings.
  size_t Compared() const {
    size_t reads = reads_;
    for (const auto& [secret, progress] : progress_) {
      if (!progress.budget) continue;
      reads += kReadsPerByte * (searched_.text().size() + secret->value.size()) - progress.budget->reads;
    }
    return reads;
  }

 private:
  struct Progress {
    size_t next_begin = 0;  // as it stands, no place before it is yet to be found
    size_t found_end = 0;   // the end of the places found
    std::optional<Budget> budget;
    bool done = false;
  };

  const Searched& searched_;
  std::unordered_map<const Secret*, Progress> progress_;
  size_t reads_ = 0;
};

// The bytes a text may end with where it ends with a character as a line
// writes it (`whole`), or inside one of its spellings; a character
// reference to it aside, which `referred` tells it may be written as.
struct EndBytes {
  std::bitset<256> whole;
  std::bitset<256> inside;
  bool referred = false;
};

EndBytes EndBytesOfUnit(const Unit& unit) {
  EndBytes ends{.referred = unit.code_point >= 0};
  auto each = [&](std::string_view form) {
    ends.whole.set(static_cast<unsigned char>(form.back()));
    for (size_t at = 0; at + 1 < form.size(); ++at) ends.inside.set(static_cast<unsigned char>(form[at]));
  };
  each(unit.bytes);
  for (const std::string& form : *unit.forms) each(form);
  return ends;
}

// The bytes a character reference ends with ("&#39;", "&amp", "&#x27"),
// and those it holds before its end: "&", "#", a name or digits.
const EndBytes& ReferenceEndBytes() {
  static const EndBytes* const kReference = [] {
    auto* ends = new EndBytes{.referred = true};
    for (int c = 0; c < 256; ++c) {
      if (std::isalnum(c)) ends->whole.set(c), ends->inside.set(c);
    }
    ends->whole.set(';');
    ends->inside.set('&'), ends->inside.set('#');
    return ends;
  }();
  return *kReference;
}

// EndBytesOfUnit of the character [begin, end) of the secret's value, a line
// end read either way ("\n" or "\r\n"); made the first time a search asks,
// then kept for the process, as the characters' spellings are.
const EndBytes& EndBytesAt(const Secret& secret, size_t begin, size_t end) {
  if (secret.LineEnd(end)) {
    static const EndBytes* const kLineEnd = [] {
      const EndBytes cr = EndBytesOfUnit(LineEndByte('\r'));
      const EndBytes lf = EndBytesOfUnit(LineEndByte('\n'));
      return new EndBytes{.whole = lf.whole, .inside = cr.whole | cr.inside | lf.inside, .referred = true};
    }();
    return *kLineEnd;
  }
  if (end - begin == 1) {
    static std::array<std::atomic<const EndBytes*>, 256> table{};
    const auto b = static_cast<unsigned char>(secret.value[begin]);
    if (const EndBytes* known = table[b].load(std::memory_order_acquire)) return *known;
    auto* ends = new EndBytes(EndBytesOfUnit(UnitOf(secret, begin, end)));
    const EndBytes* expected = nullptr;
    // Where another task made them first, theirs are kept.
    if (!table[b].compare_exchange_strong(expected, ends, std::memory_order_acq_rel)) {
      delete ends;
      return *expected;
    }
    return *ends;
  }
  static auto* const mu = new std::mutex();
  static auto* const made = new std::map<std::string, EndBytes, std::less<>>();
  const std::string_view bytes = secret.value.substr(begin, end - begin);
  std::lock_guard lock(*mu);
  auto at = made->find(bytes);
  if (at == made->end()) at = made->emplace(std::string(bytes), EndBytesOfUnit(UnitOf(secret, begin, end))).first;
  return at->second;
}

// Where the head of the secret that a cut text ends with begins, of
// kBareSecretMinSize bytes of the value or more, standing where the secret
// would (a short one not joined to the word before it); the longest head is
// taken. As it stands, the head may end inside a character's bytes; written
// otherwise, each character is as it is or in one of its spellings, and the
// text may end inside the spelling of the next ("%C3" of "%C3%B6", "&#0" of
// "&#039;"). kNone for none; a text of too many near-copies to tell apart is
// taken from as far before its end as the secret could begin. With
// `whole`, the head may be the whole value; else it ends before the value
// does.
size_t CutHeadAt(const Searched& searched, const Secret& secret, bool whole = true) {
  const std::string_view text = searched.text();
  const std::string_view value = secret.value;
  if (value.size() < kBareSecretMinSize || text.empty()) return kNone;
  // As it stands: the longest head the text ends with, by the borders of
  // the value's prefixes, then each shorter one that is a border of it.
  // A head is no longer than the text: the borders of so many bytes of the
  // value's are all it takes.
  // One buffer a task, as every text asks for them.
  thread_local std::vector<uint32_t> border;
  Borders(value.substr(0, std::min(text.size(), value.size())), &border);
  size_t raw = 0;
  for (size_t at = text.size() - std::min(text.size(), value.size()); at < text.size(); ++at) {
    while (raw > 0 && (raw == value.size() || value[raw] != text[at])) raw = border[raw - 1];
    if (value[raw] == text[at]) ++raw;
  }
  for (; raw >= kBareSecretMinSize; raw = border[raw - 1]) {
    if ((whole || raw < value.size()) && StandsWhole(text, text.size() - raw, text.size(), secret)) {
      return text.size() - raw;
    }
  }
  if (!secret.spelled) return kNone;
  const size_t reach = std::min(text.size(), kLongestSpellingPerByte * value.size());
  Budget budget{.reads = kReadsPerByte * (reach + value.size())};
  // How the text's end cuts each character of the value, found once for
  // each character however often it stands: after one of its spellings
  // whole, and after the first bytes of others, so many.
  struct Ends {
    bool whole = false;
    std::vector<size_t> inside;
  };
  std::map<std::string_view, Ends> ends;
  // The sizes of the heads of the unit's spellings that the text ends with,
  // a reference's too.
  auto heads = [&](const Unit& unit, std::vector<size_t>* sizes) {
    auto each = [&](std::string_view form) {
      for (size_t size = 1; size < form.size() && size <= text.size(); ++size) {
        if (form[size - 1] == text.back() && text.ends_with(form.substr(0, size))) sizes->push_back(size);
      }
    };
    each(unit.bytes);
    for (const std::string& form : *unit.forms) each(form);
    const size_t amp = text.rfind('&');
    if (amp != kNone && HeadsCharacterReference(text.substr(amp), unit.code_point)) sizes->push_back(text.size() - amp);
  };
  auto ends_of = [&](size_t begin, size_t end) -> const Ends& {
    auto [at, made] = ends.try_emplace(value.substr(begin, end - begin));
    if (!made) return at->second;
    Ends& cut = at->second;
    EachEnd(searched, text.size(), secret, begin, end, false, [&](size_t) { cut.whole = true; });
    if (!secret.LineEnd(end)) {
      heads(UnitOf(secret, begin, end), &cut.inside);
    } else {
      // Inside a line end: in its "\r", right after it, or in its "\n"
      // after it or alone.
      const Unit cr = LineEndByte('\r');
      heads(cr, &cut.inside);
      EachUnitEnd(searched, text.size(), cr, false,
                  [&](size_t cr_begin) { cut.inside.push_back(text.size() - cr_begin); });
      std::vector<size_t> lf_heads;
      heads(LineEndByte('\n'), &lf_heads);
      for (size_t lf_head : lf_heads) {
        cut.inside.push_back(lf_head);
        EachUnitEnd(searched, text.size() - lf_head, cr, false,
                    [&](size_t cr_begin) { cut.inside.push_back(text.size() - cr_begin); });
      }
    }
    std::sort(cut.inside.begin(), cut.inside.end());
    cut.inside.erase(std::unique(cut.inside.begin(), cut.inside.end()), cut.inside.end());
    return cut;
  };
  // Whether the value's first `read` bytes stand before `end`, up to it;
  // `*begin` is then where they begin.
  auto head_before = [&](size_t end, size_t read, size_t* begin) {
    budget.tries = kTries;
    *begin = end;
    return Reads(searched, begin, secret, read, false, &budget) && StandsWhole(text, *begin, text.size(), secret);
  };
  // A head holds as many bytes as its value's, less a byte for each "\r\n"
  // written "\n".
  const size_t shorter_by = value.size() - secret.shortest;
  // No head is longer than the text, less a byte for each "\r\n" it may
  // write "\n": the first that may stand in it is read first.
  size_t longest = value.size();
  if (longest > text.size() + shorter_by) {
    longest = text.size() + shorter_by;
    while (longest > 0 && !secret.starts[longest]) --longest;
  }
  // A character is read at the text's end only where one of its spellings
  // may end with the text's last byte; a reference to it only where the
  // text holds an "&".
  const auto last = static_cast<unsigned char>(text.back());
  const bool referred = text.find('&') != kNone;
  auto may_end_at = [&](size_t begin, size_t end, bool whole_one) {
    const EndBytes& ends = EndBytesAt(secret, begin, end);
    if ((whole_one ? ends.whole : ends.inside)[last]) return true;
    if (!referred || !ends.referred) return false;
    return (whole_one ? ReferenceEndBytes().whole : ReferenceEndBytes().inside)[last];
  };
  // What it tells of a character of one byte, which most are, is kept for
  // the rest of the value: bit 0 known, bit 1 whole, bit 2 inside.
  std::array<uint8_t, 256> single{};
  auto may_end = [&](size_t begin, size_t end, bool whole_one) {
    if (end - begin != 1 || secret.LineEnd(end)) return may_end_at(begin, end, whole_one);
    uint8_t& known = single[static_cast<unsigned char>(value[begin])];
    if (known == 0) known = 1 | (may_end_at(begin, end, true) ? 2 : 0) | (may_end_at(begin, end, false) ? 4 : 0);
    return (known & (whole_one ? 2 : 4)) != 0;
  };
  for (size_t read = longest; read >= kBareSecretMinSize; read = secret.PrevStart(read)) {
    size_t begin = 0;
    const size_t prev = secret.PrevStart(read);
    if ((whole || read < value.size()) && may_end(prev, read, true) && ends_of(prev, read).whole &&
        head_before(text.size(), read, &begin)) {
      return begin;
    }
    if (read < value.size() && may_end(read, secret.NextStart(read), false)) {
      for (size_t inside : ends_of(read, secret.NextStart(read)).inside) {
        if (head_before(text.size() - inside, read, &begin)) return begin;
      }
    }
    if (budget.reads == 0) return text.size() - reach;
  }
  return kNone;
}

}  // namespace

void HideCutSecret(std::string* text) {
  const Searched searched(*text);
  size_t from = text->size();
  RunSecrets().ForEach([&](const Secret& secret) { from = std::min(from, CutHeadAt(searched, secret)); });
  if (from == text->size()) return;
  text->resize(from);
  text->append(kHiddenText);
}

void RegisterSecret(std::string_view value) { RunSecrets().Add(value, false); }

void RegisterBase64Secret(std::string_view value) { RunSecrets().Add(value, false, true); }

void RegisterReadSecret(std::string_view value) { RunSecrets().Add(value, true); }

void RegisterReceivedSecret(std::string_view value) { RunSecrets().Add(value, false, false, true); }

void ForgetSecrets() { RunSecrets().Clear(); }

namespace {

// The places of the text where the run's secrets stand (HideSecrets), in
// order, those that overlap joined into one.
std::vector<Span> SecretPlaces(const Searched& searched) {
  const std::string_view text = searched.text();
  std::vector<Span> found;
  size_t reads = 0;
  size_t passes = 0;
  auto take = [&](const Secret& secret) {
    return [&](size_t begin, size_t end) {
      if (StandsWhole(text, begin, end, secret) && !InsideOwnWord(text, begin, end, secret.received)) {
        found.push_back({begin, end});
      }
    };
  };
  auto alone = [&](const Secret& secret) {
    passes += text.size();
    FindAll(searched, secret, &reads, take(secret));
  };
  // A kept byte written as a character reference stands in no key: where
  // the text holds one, each secret is looked for on its own.
  const bool by_keys = !searched.RefersToKeptByte();
  KeyPlaces places(searched);
  auto key = [&](const Secret& secret, size_t at) { places.At(secret, at, take(secret)); };
  auto run = [&](size_t begin, size_t end) { found.push_back({begin, end}); };
  passes += text.size() * RunSecrets().Find(text, by_keys, key, run, alone);
  reads += places.Compared();
  CountSearchReads(reads, passes);
  if (found.empty()) return found;
  std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  size_t joined = 0;
  for (size_t i = 1; i < found.size(); ++i) {
    if (found[i].begin < found[joined].end) {
      found[joined].end = std::max(found[joined].end, found[i].end);
    } else {
      found[++joined] = found[i];
    }
  }
  found.resize(joined + 1);
  return found;
}

// The text's bytes [from, to) with each of the places that end by `to`
// hidden; the places begin at `from` or later.
std::string Hidden(std::string_view text, const std::vector<Span>& places, size_t from, size_t to) {
  std::string out;
  out.reserve(to - from);
  size_t done = from;
  for (const Span& place : places) {
    if (place.end > to) break;
    out.append(text.substr(done, place.begin - done));
    out.append(kHiddenText);
    done = place.end;
  }
  out.append(text.substr(done, to - done));
  return out;
}

// The places that reach past `from`, from there on: what stood before it
// is written already.
void ClipPlaces(std::vector<Span>* places, size_t from) {
  std::erase_if(*places, [from](const Span& place) { return place.end <= from; });
  for (Span& place : *places) place.begin = std::max(place.begin, from);
}

// Where the text ends with what may begin a secret: a head of one of
// kBareSecretMinSize bytes or more, but not the whole of it (CutHeadAt),
// the longest there is; kNone where it ends with none.
// The same for a secret whose every byte stands as it is (no `spelled`):
// read only where the text's last kBareSecretMinSize bytes stand in the
// value before its end, each a head's end; past a few such places, as
// CutHeadAt reads it.
size_t RawOpenHeadAt(const Searched& searched, const Secret& secret) {
  constexpr int kFewPlaces = 16;
  const std::string_view text = searched.text();
  const std::string_view value = secret.value;
  if (text.size() < kBareSecretMinSize) return kNone;
  const std::string_view last = text.substr(text.size() - kBareSecretMinSize);
  const std::string_view before_end = value.substr(0, value.size() - 1);
  size_t from = kNone;
  int places = 0;
  for (size_t at = before_end.find(last); at != kNone; at = before_end.find(last, at + 1)) {
    const size_t size = at + kBareSecretMinSize;
    if (size > text.size()) break;
    if (++places > kFewPlaces) return CutHeadAt(searched, secret, false);
    // A later place ends a longer head.
    const size_t begin = text.size() - size;
    if (text[begin] == value[0] && text.compare(begin, size, value.substr(0, size)) == 0 &&
        StandsWhole(text, begin, text.size(), secret)) {
      from = begin;
    }
  }
  return from;
}

size_t OpenHeadAt(const Searched& searched) {
  const std::string_view text = searched.text();
  const Secrets& secrets = RunSecrets();
  if (text.empty() || !secrets.MayEndHead(text.back())) return kNone;
  size_t from = kNone;
  const uint64_t last = uint64_t{1} << (static_cast<unsigned char>(text.back()) & 63);
  secrets.ForEach([&](const Secret& secret) {
    const std::string_view value = secret.value;
    if (value.size() <= kBareSecretMinSize || (secret.head_ends & last) == 0) return;
    from = std::min(from, secret.spelled ? CutHeadAt(searched, secret, false) : RawOpenHeadAt(searched, secret));
  });
  return from;
}

// Where the text is cut from: `at`, or where the place begins that `at`
// lies inside, so that a secret standing there is hidden whole.
size_t CutOutsidePlaces(const std::vector<Span>& places, size_t at) {
  for (const Span& place : places) {
    if (place.begin < at && at < place.end) return place.begin;
  }
  return at;
}

}  // namespace

std::optional<std::string> HideSecrets(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::vector<Span> places = SecretPlaces(Searched(text));
  if (places.empty()) return std::nullopt;
  return Hidden(text, places, 0, text.size());
}

std::optional<std::string> Hider::Hide(std::string_view piece) {
  std::optional<std::string> keys = keys_.Hide(piece);
  const std::string_view given = keys ? std::string_view(*keys) : piece;
  if (given.empty()) return keys;
  // The piece is read after what the stream wrote last, where that may end
  // inside a secret, and after what is held.
  std::string joined;
  std::string_view text = given;
  const size_t from = written_.size();
  const bool held = !held_.empty();
  if (!written_.empty() || !held_.empty()) {
    joined.reserve(written_.size() + held_.size() + given.size());
    joined.append(written_).append(held_).append(given);
    text = joined;
  }
  const Searched searched(text);
  std::vector<Span> places = SecretPlaces(searched);
  ClipPlaces(&places, from);
  size_t hold = OpenHeadAt(searched);
  if (hold != kNone) {
    // A secret that stands whole across the head's start is held with it,
    // to be hidden whole with what comes.
    hold = CutOutsidePlaces(places, std::max(hold, from));
  }
  std::string shown;
  if (hold == kNone) {
    held_.clear();
    if (places.empty() && !held && !keys) {
      Wrote(text);
      return std::nullopt;
    }
    shown = Hidden(text, places, from, text.size());
    Wrote(text);
  } else if (text.size() - hold > kMaxHeldSize) {
    // Too long to hold: the head is hidden as a cut text's.
    held_.clear();
    shown = Hidden(text, places, from, hold) + std::string(kHiddenText);
    Wrote(text);
  } else {
    held_.assign(text.substr(hold));
    shown = Hidden(text, places, from, hold);
    Wrote(text.substr(0, hold));
  }
  return shown;
}

std::string Hider::End() {
  if (held_.empty()) return "";
  std::string text = written_ + held_;
  held_.clear();
  const size_t from = written_.size();
  const Searched searched(text);
  std::vector<Span> places = SecretPlaces(searched);
  ClipPlaces(&places, from);
  size_t cut = kNone;
  RunSecrets().ForEach([&](const Secret& secret) { cut = std::min(cut, CutHeadAt(searched, secret)); });
  std::string shown;
  if (cut == kNone) {
    shown = Hidden(text, places, from, text.size());
  } else {
    shown = Hidden(text, places, from, CutOutsidePlaces(places, std::max(cut, from))) + std::string(kHiddenText);
  }
  Wrote(text);
  return shown;
}

void Hider::Wrote(std::string_view text) {
  // A secret that the text ends inside, by a few bytes of its head that
  // were not held, is hidden from there in the next piece: so much of the
  // text is kept as those few bytes may take in any spelling.
  constexpr size_t kKept = 64;
  if (text.empty() || !RunSecrets().MayEndHead(text.back())) {
    written_.clear();
    return;
  }
  // Never a view of written_ itself: the texts are joined copies or pieces.
  written_.assign(text.substr(text.size() - std::min(text.size(), kKept)));
}

std::optional<std::string> HideText(std::string_view text) {
  std::optional<std::string> keys = PrivateKeyHider().Hide(text);
  if (std::optional<std::string> secrets = HideSecrets(keys ? *keys : text)) return secrets;
  return keys;
}

}  // namespace pkg::logutil
