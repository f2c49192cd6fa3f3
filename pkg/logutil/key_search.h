// The search of the run's private keys in a text by their bytes: a key is
// found wherever a run of kKeyRunSize of its characters or more stands, in
// the spellings writers give bytes (Base64 of either alphabet, hex, the
// escapes of a quoted literal), and hidden where that run holds bytes that
// no text of its public half does.
//
//   KeySearch keys;
//   keys.Add(der, {spki, ssh_blob});  // a key's bytes and its public texts
//   for (auto [begin, end] : keys.Runs(text)) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pkg::logutil {

// The fewest characters of a private key's spelling that are hidden where
// they stand in a run.
inline constexpr size_t kKeyRunSize = 16;
// The fewest bytes of a key, outside what its public texts hold, that a run
// holds to be hidden: its public key's encodings, quoted where they stand,
// share stretches with the key's bytes (the algorithm's name, the modulus,
// the curve's point), and a stretch that goes on by chance for a byte or
// two past them is theirs too.
inline constexpr size_t kFewestSecretBytes = 4;

// Where a text's end may lie inside a run of a key's characters that a text
// written after it goes on with, as a stream's next piece may (KeySearch::
// Runs).
struct KeyTail {
  static constexpr size_t kNone = std::string_view::npos;
  // Where what may begin a run at the text's end begins, kNone where its end
  // holds none: characters of a key's spelling that go on to the end but
  // are too few as yet to be a run, or hold too few of its secret bytes;
  // the characters the text ends with, where they spell bits that a key
  // holds; an escape, a percent-encoding, a character reference or a
  // character beyond ASCII that the end cuts short.
  size_t open = kNone;
  // Where a run that goes on to the text's end, and may go on past it, ends:
  // the end of its last character, only what may stand between a key's
  // characters (blanks, line ends) after it. kNone where no run does.
  size_t run_end = kNone;
};

// Not safe for concurrent use while one adds to it; any number of searches
// may run at once.
class KeySearch {
 public:
  KeySearch();

  // Adds a key by its bytes (the DER of a PEM key, an OpenSSH key's own
  // format) and the texts of its public half (its public key's encodings,
  // an OpenSSH key's head): each of the key's bytes that a stretch of eight
  // or more it shares with one of those holds is no secret of it. A key
  // added before, or too short to stand in a run, adds nothing. Costs a few
  // bytes for each of the key's.
  void Add(std::string_view bytes, const std::vector<std::string>& public_texts);
  bool empty() const { return keys_.empty(); }
  void Clear();

  // Each run of a key's characters in the text that holds
  // kFewestSecretBytes bytes of it or more, from its first character to its
  // last (a Base64 run with the padding that ends it), in order, runs that
  // touch or overlap (of two spellings, two pieces of a key) joined. A
  // key's bytes are read as:
  // - Base64 of either alphabet ("+/" or "-_") or hex of either case, from
  //   any character of the key's bits on, with blanks, tabs, line ends and
  //   colons between the characters (and "-" between hex digits, as some
  //   writers join bytes), each character as it stands or spelled as the
  //   hider reads a secret's: percent-encoded, backslash-escaped once or
  //   quoted again ("\/", "\u002b", "\\n" for a line end), or as a
  //   character reference;
  // - its bytes themselves, each as it stands or escaped as a quoted
  //   literal writes bytes: "\xhh", octal "\ooo", the named escapes ("\n",
  //   "\t", "\0", "\\", "\'", "\""), "\u00hh" for a byte as JSON writes a
  //   text of one character a byte, or "\uhhhh" for the UTF-8 bytes of a
  //   code point, as a writer that escapes what it cannot print writes them;
  //   a character beyond ASCII as its UTF-8 bytes, or as its code point for
  //   one below U+0100; each escape once or quoted again.
  // Reads each byte of the text a bounded number of times. With `tail`,
  // tells too where the text's end may lie inside a run (KeyTail).
  std::vector<std::pair<size_t, size_t>> Runs(std::string_view text, KeyTail* tail = nullptr) const;

 private:
  struct Key {
    std::string bytes;
    std::vector<bool> secret;  // for each byte, whether no public text holds it
  };
  class Scan;

  // Calls `each(key, at)` for each place `at` of a key whose four bytes
  // there are `chunk`: places a multiple of four from the key's start.
  template <class Each>
  void EachPlace(uint32_t chunk, Each each) const;
  void Insert(uint32_t place);
  void Insert(uint32_t place, uint32_t chunk);
  // Whether some key holds the 16 bits from an even bit of its on.
  bool HoldsWindow(uint32_t bits) const { return (windows_[bits >> 6] >> (bits & 63)) & 1; }
  // The key a place is of, and the place's first byte in it.
  std::pair<size_t, size_t> KeyOf(uint32_t place) const;

  std::deque<Key> keys_;
  // Where each key starts among all keys' places of four bytes.
  std::vector<uint32_t> bases_;
  uint32_t places_ = 0;
  std::set<std::string_view> known_;  // the bytes of each key
  // Open addressing over the places whose chunks are indexed: 0 for an
  // empty slot, else 1 + the place; beside each, eight bits of its chunk's
  // hash, which most slots a search meets differ in.
  std::vector<uint32_t> slots_;
  std::vector<uint8_t> tags_;
  size_t used_ = 0;
  // One bit for each value of 16 bits: whether some key holds it from an
  // even bit of its bytes on, where every spelling of a key's bits starts
  // (Base64's six bits, hex's four, a byte's eight, from any byte on).
  // Tells, of the few characters that end a text, whether they may be a
  // piece of a key.
  std::vector<uint64_t> windows_;
};

}  // namespace pkg::logutil
