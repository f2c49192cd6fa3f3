// The private keys of what the run reads as a stream rather than whole (a
// body sent from a file or standard input as it is read): each is a secret of
// the run (RegisterSecret) as soon as the reads have given it, before anything
// the run writes after them can quote it.
//
//   pkg::logutil::StreamedKeys keys(kMostKeySize);
//   keys.Read(piece);  // each piece as it is read, in order
//   keys.End();        // at the end of the stream
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pkg::logutil {

// Finds the private keys of one stream in one walk over its pieces, wherever
// the reads cut them (inside an armour line, the OpenSSH opening or a PuTTY
// file's first line): the text from a key's beginning (its BEGIN armour line,
// a PuTTY key file's first line, the group of base64 that holds the OpenSSH
// format's opening bytes) to its end (its END armour line or the next BEGIN
// one, the MAC line, the end of its base64; else the end of the stream) is
// held, and registered where HoldsPrivateKey finds a key in it, as the text
// of a key file read whole is: its bytes among the run's secrets. A key's
// text is held up to `most` bytes: a longer one is dropped, and the walk goes
// on past it. Between keys a few bytes are held; each byte is looked at a few
// times. Not safe for concurrent use.
class StreamedKeys {
 public:
  explicit StreamedKeys(size_t most) : most_(most) {}
  // Takes the next piece of the stream.
  void Read(std::string_view piece);
  // The stream has ended: a key that it ends inside of is registered as far
  // as it goes, and a stream read after this starts afresh. Later calls do
  // nothing.
  void End();

 private:
  // What the walk is in: the text between keys, or a key of some kind; an
  // armour line before the walk knows whether it is a private key's.
  enum class Reading : uint8_t { kText, kArmourLine, kArmour, kPuTTY, kBody };
  // Each finds what ends what the walk is in, from scan_ on, and moves the
  // walk past it; false where the text held ends first. Step takes the one
  // of what the walk is in.
  bool Step();
  bool Begin();
  bool ArmourLine();
  bool Armour();
  bool PuTTY();
  bool Body();
  // The key's text from begin_ up to `end` is registered where it holds one,
  // and the walk goes on in the text at `next`.
  void Ended(size_t end, size_t next);

  size_t most_;
  Reading reading_ = Reading::kText;
  // In a key, its text from its beginning; between keys, the end of the text
  // that a beginning may stand in. Positions below are indexes of it.
  std::string held_;
  size_t begin_ = 0;  // where the key begins
  size_t scan_ = 0;   // where the walk goes on
  size_t found_ = 0;  // where the word the key was found by stands
  // An armoured key's END line; where a body's base64 ends so far; whether
  // a PuTTY key file's MAC line has begun.
  std::string end_line_;
  size_t body_end_ = 0;
  bool in_mac_ = false;
  // For each word a key begins with, where it stands next in held_ from
  // scan_ on, found once per piece.
  std::array<size_t, 5> next_{};
};

}  // namespace pkg::logutil
