// The one search of the run's secrets in a text: a pass over the text finds
// every place where the short key of a secret stands (a few bytes of it that
// every spelling of the secret holds as they are), and every run of a private
// key's characters, however many secrets and keys there are.
//
//   Matcher matcher;
//   matcher.AddKey("cret-123", 7);                  // the secret in slot 7
//   matcher.AddPrivateKey(body);                     // a key's base64 body
//   matcher.ScanKeys(text, [&](size_t at, uint32_t id) { ... });
//   matcher.ScanPrivateKeys(text, [&](size_t begin, size_t end) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace pkg::logutil {

// The most bytes a short key holds.
inline constexpr size_t kMaxKeySize = 8;
// The most bytes ending keys that the matcher looks for one by one.
inline constexpr size_t kFewEndBytes = 8;
// The fewest characters of a private key's spelling that are hidden where
// they stand in a run.
inline constexpr size_t kKeyRunSize = 16;

// Not safe for concurrent use while one adds to it; any number of scans may
// run at once.
class Matcher {
 public:
  Matcher();

  // Adds a key of 1 to kMaxKeySize bytes for the id.
  void AddKey(std::string_view key, uint32_t id);
  // How many ids hold the key already.
  size_t Holding(std::string_view key) const;

  // Adds a private key by the base64 of its body: its bytes are then found
  // in either Base64 alphabet ("+/" or "-_"), from any byte on, or as hex in
  // either case, with any line ends (as they are or escaped: "\n", "\r\n"),
  // blanks, tabs or colons between its characters, wherever a run of
  // kKeyRunSize of those characters or more stands in one of them.
  void AddPrivateKey(std::string_view body);
  bool HoldsPrivateKeys() const { return key_windows_ > 0; }

  void Clear();

  // Calls `key(at, id)` for each place `at` where a key of `id` begins in
  // the text, for each id in the order of the places; returns how many
  // passes over the text that took. The bytes that end a key are looked for
  // each in a pass of its own while they are few (kFewEndBytes), as a
  // search for one byte reads a text many bytes at a time, else all in one
  // pass; a key is read only where its last byte stands.
  template <class Key>
  size_t ScanKeys(std::string_view text, Key key) const {
    if (end_bytes_.empty()) return 0;
    auto at_end = [&](size_t i) {
      for (uint8_t sizes = sizes_ending_[static_cast<unsigned char>(text[i])]; sizes != 0;
           sizes &= static_cast<uint8_t>(sizes - 1)) {
        const size_t size = static_cast<size_t>(__builtin_ctz(sizes)) + 1;
        if (size > i + 1) break;
        const size_t at = i + 1 - size;
        const Key128 packed = ShortKey(text.substr(at, size));
        for (uint32_t e = Find(packed); e != kNoEntry; e = entries_[e].next) {
          if (entries_[e].key == packed) key(at, entries_[e].id);
        }
      }
    };
    if (end_bytes_.size() <= kFewEndBytes) {
      for (unsigned char b : end_bytes_) {
        for (const char* hit = static_cast<const char*>(std::memchr(text.data(), b, text.size())); hit != nullptr;
             hit = static_cast<const char*>(std::memchr(hit + 1, b, text.data() + text.size() - hit - 1))) {
          at_end(static_cast<size_t>(hit - text.data()));
        }
      }
      return end_bytes_.size();
    }
    for (size_t i = 0; i < text.size(); ++i) {
      if (sizes_ending_[static_cast<unsigned char>(text[i])] != 0) at_end(i);
    }
    return 1;
  }

  // Calls `run(begin, end)` for each run of a private key's characters in
  // the text, in order; reads each byte of the text a bounded number of
  // times.
  template <class Run>
  void ScanPrivateKeys(std::string_view text, Run run) const;

 private:
  using Key128 = unsigned __int128;
  static constexpr uint32_t kNoEntry = UINT32_MAX;

  // A short key's bytes packed with its size: two keys are one only where
  // both are.
  static Key128 ShortKey(std::string_view bytes) {
    uint64_t packed = 0;
    std::memcpy(&packed, bytes.data(), bytes.size());
    return (static_cast<Key128>(bytes.size()) << 64) | packed;
  }
  // The first entry of the table's chain that may hold the key.
  uint32_t Find(Key128 key) const;
  void Insert(Key128 key, uint32_t id);
  void AddWindows(const std::vector<uint8_t>& symbols, bool hex);

  struct Entry {
    Key128 key;
    uint32_t id;
    uint32_t next;  // the next entry of the same bucket
  };
  std::vector<Entry> entries_;
  std::vector<uint32_t> buckets_;  // the first entry of each, a power of two of them
  // For each byte, the sizes of the short keys that end with it: bit k for
  // a key of k + 1 bytes.
  uint8_t sizes_ending_[256];
  std::vector<unsigned char> end_bytes_;  // the bytes that end a key, each once
  size_t key_windows_ = 0;
};

// The value of a character in a private key's spelling: its six bits in
// Base64 (either alphabet), or, with `hex`, its four bits as a hex digit;
// kSeparator for what may stand between two characters, kBreak for anything
// else.
inline constexpr int kSeparator = -1;
inline constexpr int kBreak = -2;
int KeySymbol(char c, bool hex);

template <class Run>
void Matcher::ScanPrivateKeys(std::string_view text, Run run) const {
  if (key_windows_ == 0) return;
  // For each alphabet, the last kKeyRunSize characters read without a break
  // between them: their bits and where each stands.
  struct Window {
    bool hex;
    Key128 bits = 0;
    size_t count = 0;
    size_t at[kKeyRunSize] = {};
  };
  Window windows[2] = {{.hex = false}, {.hex = true}};
  size_t begin = 0;
  size_t end = 0;
  // A run is given with the padding that ends its Base64, and the one
  // character before that padding whose bits a piece of the bytes ends with.
  auto give = [&] {
    auto past_separators = [&](size_t at) {
      while (at < text.size() && KeySymbol(text[at], false) == kSeparator) ++at;
      return at;
    };
    size_t padded = past_separators(end);
    if (padded < text.size() && KeySymbol(text[padded], false) >= 0) padded = past_separators(padded + 1);
    if (padded < text.size() && text[padded] == '=') {
      while (padded < text.size() && text[padded] == '=') padded = past_separators(padded + 1);
      while (KeySymbol(text[padded - 1], false) == kSeparator) --padded;
      end = padded;
    }
    run(begin, end);
  };
  auto found = [&](size_t from, size_t to) {
    // Windows of the two alphabets that end alike may begin apart.
    if (end > begin && from <= end) {
      begin = from < begin ? from : begin;
      end = to > end ? to : end;
      return;
    }
    if (end > begin) give();
    begin = from;
    end = to;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = i;
    char c = text[i];
    if (c == '\\') {
      // An escaped line end or tab is a separator, an escaped "/" is one
      // of the characters, any other escape a break.
      size_t after = i;
      while (after < text.size() && text[after] == '\\') ++after;
      if (after < text.size() && (text[after] == 'n' || text[after] == 'r' || text[after] == 't')) {
        i = after;
        continue;
      }
      if (after == text.size() || text[after] != '/') {
        for (Window& w : windows) w.count = 0;
        i = after - 1;
        continue;
      }
      i = at = after;
      c = '/';
    }
    for (Window& w : windows) {
      const int symbol = KeySymbol(c, w.hex);
      if (symbol == kSeparator) continue;
      if (symbol == kBreak) {
        w.count = 0;
        continue;
      }
      const int bits = w.hex ? 4 : 6;
      const Key128 mask = (static_cast<Key128>(1) << (bits * kKeyRunSize)) - 1;
      w.bits = ((w.bits << bits) | static_cast<Key128>(symbol)) & mask;
      w.at[w.count % kKeyRunSize] = at;
      ++w.count;
      if (w.count < kKeyRunSize) continue;
      const Key128 key = w.bits | (static_cast<Key128>(w.hex ? 0xB : 0xA) << 124);
      for (uint32_t e = Find(key); e != kNoEntry; e = entries_[e].next) {
        if (entries_[e].key == key) {
          found(w.at[(w.count - kKeyRunSize) % kKeyRunSize], at + 1);
          break;
        }
      }
    }
  }
  if (end > begin) give();
}

}  // namespace pkg::logutil
