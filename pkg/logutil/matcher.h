// The one search of the run's secrets in a text: a pass over the text finds
// every place where the short key of a secret stands (a few bytes of it that
// every spelling of the secret holds as they are), and every run of a private
// key's characters (KeySearch), however many secrets and keys there are.
//
//   Matcher matcher;
//   matcher.AddKey("cret-123", 7);                  // the secret in slot 7
//   matcher.AddPrivateKey(der, public_texts);        // a key's bytes
//   matcher.ScanKeys(text, [&](size_t at, uint32_t id) { ... });
//   matcher.ScanPrivateKeys(text, [&](size_t begin, size_t end) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/logutil/key_search.h"

namespace pkg::logutil {

// The most bytes a short key holds.
inline constexpr size_t kMaxKeySize = 8;
// The most bytes ending keys that the matcher looks for one by one.
inline constexpr size_t kFewEndBytes = 8;

// Not safe for concurrent use while one adds to it; any number of scans may
// run at once.
class Matcher {
 public:
  Matcher();

  // Adds a key of 1 to kMaxKeySize bytes for the id.
  void AddKey(std::string_view key, uint32_t id);
  // How many ids hold the key already: one look-up, however many they are.
  size_t Holding(std::string_view key) const;

  // Adds a private key by its bytes and the texts of its public half
  // (KeySearch::Add).
  void AddPrivateKey(std::string_view bytes, const std::vector<std::string>& public_texts) {
    keys_.Add(bytes, public_texts);
  }
  bool HoldsPrivateKeys() const { return !keys_.empty(); }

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
        const uint32_t e = Find(ShortKey(text.substr(at, size)));
        if (e == kNoEntry) continue;
        for (uint32_t h = entries_[e].holders; h != kNoEntry; h = holders_[h].next) key(at, holders_[h].id);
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
  // the text that is to be hidden (KeySearch::Runs), in order; with `tail`,
  // tells where the text's end may lie inside one.
  template <class Run>
  void ScanPrivateKeys(std::string_view text, Run run, KeyTail* tail = nullptr) const {
    for (const auto& [begin, end] : keys_.Runs(text, tail)) run(begin, end);
  }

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
  static uint64_t Mixed(Key128 key) {
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(key >> 64) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 31);
  }
  // The entry of the key; kNoEntry where no id holds it.
  uint32_t Find(Key128 key) const {
    for (uint32_t e = buckets_[Mixed(key) & (buckets_.size() - 1)]; e != kNoEntry; e = entries_[e].next) {
      if (entries_[e].key == key) return e;
    }
    return kNoEntry;
  }

  // One entry a key, whatever the number of ids that hold it: those are a
  // list of their own, the last added first.
  struct Entry {
    Key128 key;
    uint32_t holders;  // the first of holders_
    uint32_t count;    // how many holders
    uint32_t next;     // the next entry of the same bucket
  };
  struct Holder {
    uint32_t id;
    uint32_t next;  // kNoEntry after the last
  };
  std::vector<Entry> entries_;
  std::vector<Holder> holders_;
  std::vector<uint32_t> buckets_;  // the first entry of each, a power of two of them
  // For each byte, the sizes of the short keys that end with it: bit k for
  // a key of k + 1 bytes.
  uint8_t sizes_ending_[256];
  std::vector<unsigned char> end_bytes_;  // the bytes that end a key, each once
  KeySearch keys_;
};

}  // namespace pkg::logutil
