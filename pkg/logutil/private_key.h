// Private keys in text, told by one recogniser: where a public key is wanted
// a private one is refused, and no message or log line the tool writes shows
// one (each key, from the start of the word it stands in, becomes
// "*** hidden ***").
//
//   if (pkg::logutil::HoldsPrivateKey(text)) return refusal;
//   if (auto hidden = hider.Hide(piece)) piece = *hidden;  // one hider per stream
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkg::logutil {

// The first line of a PuTTY key file, and the name of its last, the MAC.
inline constexpr std::string_view kPuTTYHeader = "PuTTY-User-Key-File-";
inline constexpr std::string_view kPuTTYMAC = "Private-MAC:";
// The base64 characters that the OpenSSH private key format's opening bytes
// (pkg::ssh::kOpenSSHKeyOpening) alone make, for each of the three places in
// a group of three bytes the opening may start at: each character whose six
// bits are all the opening's. Bytes that hold the opening have the base64 of
// one of them; a key's own body, which starts with it, the first, which is
// that of "openssh-key-v1" alone (a body cut short after the name is a
// key's too). Each is looked for by a letter that ordinary text seldom
// holds, at `anchor`; `before` is the number of bytes before the opening in
// its group, whose base64 takes `lead` characters before the spelling.
struct OpeningSpelling {
  std::string_view text;
  size_t anchor;
  size_t before;
  size_t lead;
};
inline constexpr OpeningSpelling kOpeningSpellings[] = {
    {"b3BlbnNzaC1rZXktdjE", 13, 0, 0},  // no byte before the opening in its group: 'X'
    {"9wZW5zc2gta2V5LXYxA", 15, 1, 2},  // one byte before it: 'X'
    {"vcGVuc3NoLWtleS12MQ", 10, 2, 3},  // two bytes before it: 'W'
};

// Whether the text holds a private key in one of its common forms, where a
// key would stand in it: a PEM or OpenSSH armour ("-----BEGIN OPENSSH
// PRIVATE KEY-----", "-----BEGIN PRIVATE KEY-----", any label before
// "PRIVATE KEY", and the four-dash "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY
// ----") that starts a value or is closed by its end armour further on; a
// PuTTY key file's first line ("PuTTY-User-Key-File-") that starts a value or
// is followed by its private lines; or, wherever it stands, base64 whose
// bytes hold the OpenSSH private key format's opening bytes
// ("openssh-key-v1" and its zero byte), whatever bytes come before them in
// it (a key's body, a key type's field, a word of its own). A value starts at the
// start of the text or of a line, or after a quote, "=" or ":", blanks
// between allowed; a line end written as an escape ("\n" in a quoted or
// JSON text) counts as one, except inside the double quotes of a public
// key's options, where it is part of the option.
// A key that stands whole inside a line's public key is part of it,
// whatever its options and comment hold: an authorized_keys line (options or
// none, a key type, the base64 of the whole wire form of a key of that type
// and nothing more, any comment), alone or after a login and a colon (where
// the login is no part of it). Words of an armour inside a line of prose
// are not a key. Time and memory grow with the text alone.
bool HoldsPrivateKey(std::string_view text);

// The text with every private key it holds hidden: a BEGIN armour, the
// OpenSSH magic and a PuTTY key file as above, the armour and the magic
// wherever they stand. The key, from the start of the word it is part of
// (after the blank, quote, comma or "=" before it) to the key's own end,
// becomes kHiddenText, so that a quoted value (`"ssh-keys=u:<key>"`,
// `'<key>'`, an item of a JSON list, `[-Z <key>]:`) keeps its quotes and
// what follows the key, and the rest of the text stays as it was. A key's
// end is its end armour or a PuTTY file's MAC line; where none follows, the
// next quote (the end of the quoted value it is in) or the end of the text.
// An OpenSSH body without its armour ends with its base64 lines. A key
// file's JSON object goes whole. Texts of the escaped forms
// (Go-quoted, JSON-escaped at any depth) are read as they are. Nothing when
// the text holds no key, which is told by a few searches.
std::optional<std::string> HidePrivateKeys(std::string_view text);

// The bytes of each private key in its armour that the text holds (a PEM or
// OpenSSH file, the value of a masked field): what its body's base64 spells,
// read without the armour, its headers and its line ends (as they stand or
// escaped). A body ends at the next armour line, its own end or the next
// key's beginning. None for a text that holds no armoured key. Costs about
// the text's length.
std::vector<std::string> PrivateKeyBytes(std::string_view text);

// Whether the text is public keys alone: one or more lines that each are an
// authorized_keys line (options or none, a key type and the base64 of a
// key of that type, any comment), alone or after a login and a colon, with
// blank lines between them. A public key is no secret.
bool IsPublicKeyText(std::string_view text);

// HidePrivateKeys for the pieces of one stream, written one after the other:
// a key that a piece begins and does not end (no end armour, MAC line or
// quote before the piece's end; a body whose base64 runs to it) is hidden in
// the pieces after it as well, up to its end. Where a hidden key runs from
// one piece into the next, the next shows no kHiddenText of its own for it.
// Not safe for concurrent use.
class PrivateKeyHider {
 public:
  std::optional<std::string> Hide(std::string_view piece);

  // A key that the pieces so far began and did not end, and what ends it.
  struct Open {
    enum class Kind { kNone, kArmour, kPuTTY, kBody };
    Kind kind = Kind::kNone;
    bool five_dashes = true;      // an armour's: its end armour has five dashes or four,
    std::string label;            // and this label
    bool after_line_end = false;  // a body's: the pieces so far end with a line end of it
    size_t left = 0;              // a body's: the Base64 characters it has yet, 0 where untold
    // An untold body's Base64 characters so far (while they are few), from
    // the start of its opening's group, that many bytes before the opening,
    // to read its length from as the next piece goes on with them.
    std::string read;
    size_t before = 0;
  };

 private:
  Open open_;
  // Whether the pieces so far end inside a hidden key that goes on.
  bool in_key_ = false;
};

}  // namespace pkg::logutil
