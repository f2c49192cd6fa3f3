// Private keys in text, told by one recogniser: where a public key is wanted
// a private one is refused, and no message or log line the tool writes shows
// one (each key, and the word it stands in, becomes "*** hidden ***").
//
//   if (pkg::logutil::HoldsPrivateKey(text)) return refusal;
//   if (auto hidden = pkg::logutil::HidePrivateKeys(line)) line = *hidden;
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pkg::logutil {

// Whether the text holds a private key in one of its common forms, anywhere
// in it: a PEM or OpenSSH armour ("-----BEGIN OPENSSH PRIVATE KEY-----",
// "-----BEGIN PRIVATE KEY-----", any label before "PRIVATE KEY", and the
// four-dash "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----") that starts a
// value or is closed by its end armour further on; a PuTTY key file's first
// line ("PuTTY-User-Key-File-") that starts a value or is followed by its
// private lines; or the base64 of the OpenSSH private key format's opening
// bytes where a value starts. A value starts at the start of the text or of
// a line, or after a quote, "=" or ":", blanks between allowed; a line end
// written as an escape ("\n" in a quoted or JSON text) counts as one. Words
// of an armour inside a line of prose are not a key, nor is the base64 magic
// inside a word (a public key's comment "note-b3Bl…").
bool HoldsPrivateKey(std::string_view text);

// The text with every private key it holds hidden: the key with the word it
// is part of, up to the blanks, quotes, commas and "=" around it, becomes
// kHiddenText, so that a quoted value (`"ssh-keys=u:<key>"`, `'<key>'`, an
// item of a JSON list) keeps its key and quotes and the rest of the text
// stays as it was. A key's end is its end armour, a PuTTY file's MAC line or,
// where none follows, the next quote (the end of the quoted value it is in)
// or the end of the text. A key file's JSON object goes whole. Texts of the
// escaped forms (Go-quoted, JSON-escaped at any depth) are read as they are.
// Nothing when the text holds no key, which is told by a few searches.
std::optional<std::string> HidePrivateKeys(std::string_view text);

}  // namespace pkg::logutil
