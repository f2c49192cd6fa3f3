#include "pkg/logutil/matcher.h"

#include <algorithm>
#include <string>

#include "pkg/strutil/base64.h"

namespace pkg::logutil {
namespace {

uint64_t Mixed(unsigned __int128 key) {
  uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL;
  h ^= static_cast<uint64_t>(key >> 64) * 0xC2B2AE3D27D4EB4FULL;
  return h ^ (h >> 31);
}

}  // namespace

int KeySymbol(char c, bool hex) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':') return kSeparator;
  if (hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return kBreak;
  }
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return kBreak;
}

Matcher::Matcher() { Clear(); }

void Matcher::Clear() {
  entries_.clear();
  buckets_.assign(64, kNoEntry);
  std::fill(std::begin(sizes_ending_), std::end(sizes_ending_), 0);
  end_bytes_.clear();
  key_windows_ = 0;
}

uint32_t Matcher::Find(Key128 key) const { return buckets_[Mixed(key) & (buckets_.size() - 1)]; }

void Matcher::Insert(Key128 key, uint32_t id) {
  if (entries_.size() >= buckets_.size()) {
    // Twice the buckets, each entry in its new one.
    buckets_.assign(2 * buckets_.size(), kNoEntry);
    for (uint32_t e = 0; e < entries_.size(); ++e) {
      uint32_t& head = buckets_[Mixed(entries_[e].key) & (buckets_.size() - 1)];
      entries_[e].next = head;
      head = e;
    }
  }
  uint32_t& head = buckets_[Mixed(key) & (buckets_.size() - 1)];
  entries_.push_back({key, id, head});
  head = static_cast<uint32_t>(entries_.size() - 1);
}

void Matcher::AddKey(std::string_view key, uint32_t id) {
  Insert(ShortKey(key), id);
  const unsigned char end = static_cast<unsigned char>(key.back());
  if (sizes_ending_[end] == 0) end_bytes_.push_back(end);
  sizes_ending_[end] |= static_cast<uint8_t>(1u << (key.size() - 1));
}

size_t Matcher::Holding(std::string_view key) const {
  const Key128 packed = ShortKey(key);
  size_t count = 0;
  for (uint32_t e = Find(packed); e != kNoEntry; e = entries_[e].next) count += entries_[e].key == packed;
  return count;
}

void Matcher::AddWindows(const std::vector<uint8_t>& symbols, bool hex) {
  const int bits = hex ? 4 : 6;
  const Key128 mask = (static_cast<Key128>(1) << (bits * kKeyRunSize)) - 1;
  const Key128 tag = static_cast<Key128>(hex ? 0xB : 0xA) << 124;
  Key128 window = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    window = ((window << bits) | symbols[i]) & mask;
    if (i + 1 < kKeyRunSize) continue;
    const Key128 key = window | tag;
    bool known = false;
    for (uint32_t e = Find(key); e != kNoEntry && !known; e = entries_[e].next) known = entries_[e].key == key;
    if (known) continue;
    Insert(key, 0);
    ++key_windows_;
  }
}

void Matcher::AddPrivateKey(std::string_view body) {
  std::vector<uint8_t> symbols;
  auto add_base64 = [&](std::string_view base64) {
    symbols.clear();
    for (char c : base64) {
      const int symbol = KeySymbol(c, false);
      if (symbol >= 0) symbols.push_back(static_cast<uint8_t>(symbol));
    }
    AddWindows(symbols, false);
  };
  add_base64(body);
  auto decoded = pkg::strutil::DecodeBase64(body, "");
  if (!decoded.ok()) return;
  const std::string& bytes_of = *decoded;
  const std::string* bytes = &bytes_of;
  // From the second and the third byte on, as a writer of a piece of the
  // key's bytes writes them.
  for (size_t from = 1; from < 3 && from < bytes->size(); ++from) {
    add_base64(pkg::strutil::Base64(std::string_view(*bytes).substr(from)));
  }
  symbols.clear();
  for (unsigned char b : *bytes) {
    symbols.push_back(b >> 4);
    symbols.push_back(b & 0xF);
  }
  AddWindows(symbols, true);
}

}  // namespace pkg::logutil
