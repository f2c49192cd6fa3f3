/*
 * Keeps short keys in a hash table chained by vector indices, and notes for each last byte which
 * key sizes end with it, so that a scan looks up only what that byte allows.
 */
#include "pkg/logutil/matcher.h"

#include <algorithm>

namespace pkg::logutil {

Matcher::Matcher() { Clear(); }

void Matcher::Clear() {
  entries_.clear();
  holders_.clear();
  // The count must stay a nonzero power of two, even with no entries, since look-ups mask the hash
  // with the count less one.
  buckets_.assign(64, kNoEntry);
  std::fill(std::begin(sizes_ending_), std::end(sizes_ending_), 0);
  end_bytes_.clear();
  keys_.Clear();
}

void Matcher::AddKey(std::string_view key, uint32_t id) {
  const Key128 packed = ShortKey(key);
  uint32_t e = Find(packed);
  if (e == kNoEntry) {
    if (entries_.size() >= buckets_.size()) {
      // Twice the buckets, each entry in its new one.
      buckets_.assign(2 * buckets_.size(), kNoEntry);
      // Entries keep their indices, so holder lists stay valid; only the bucket chains are
      // rebuilt.
      for (uint32_t other = 0; other < entries_.size(); ++other) {
        uint32_t& head = buckets_[Mixed(entries_[other].key) & (buckets_.size() - 1)];
        entries_[other].next = head;
        head = other;
      }
    }
    // Taken after any growth, which would leave an earlier reference dangling.
    uint32_t& head = buckets_[Mixed(packed) & (buckets_.size() - 1)];
    entries_.push_back({packed, kNoEntry, 0, head});
    e = head = static_cast<uint32_t>(entries_.size() - 1);
  }
  // An id added twice for one key is listed and counted twice.
  holders_.push_back({id, entries_[e].holders});
  entries_[e].holders = static_cast<uint32_t>(holders_.size() - 1);
  ++entries_[e].count;
  const unsigned char end = static_cast<unsigned char>(key.back());
  if (sizes_ending_[end] == 0) end_bytes_.push_back(end);
  // A 3-byte key sets bit 2; an 8-byte key takes the top bit.
  sizes_ending_[end] |= static_cast<uint8_t>(1u << (key.size() - 1));
}

size_t Matcher::Holding(std::string_view key) const {
  const uint32_t e = Find(ShortKey(key));
  return e == kNoEntry ? 0 : entries_[e].count;
}

}  // namespace pkg::logutil
