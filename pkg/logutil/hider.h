// The one hider of what the run writes to standard error, the trace log and
// any other log: private keys (PrivateKeyHider) and the run's secrets (the
// tokens it sends, the values it sends in masked fields, the values that the
// command line's quoting shows hidden) become "*** hidden ***".
//
//   pkg::logutil::RegisterSecret(token);            // where the run holds one
//   pkg::logutil::Hider hider;                      // one per stream
//   if (auto hidden = hider.Hide(piece)) piece = *hidden;
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pkg/logutil/private_key.h"

namespace pkg::logutil {

// Values shorter than this many bytes ("a", "1", "-", ".") are hidden only
// where they stand quoted whole ('x', "x"): as bare words they are no secret
// worth the prose, numbers and punctuation they would take with them.
inline constexpr size_t kBareSecretMinSize = 4;

// Adds a value to the run's secrets; an empty or known value does nothing.
// Cheap when the value is known already. Safe from any task.
void RegisterSecret(std::string_view value);
// The same for a value that the run reads apart (an address, from a word
// that the command line's quoting shows hidden): each of its words too,
// split where it holds neither a letter, a digit nor "_", of
// kBareSecretMinSize bytes or more, is hidden where it stands quoted whole,
// as a reader of the value quotes it apart (the port of an address).
void RegisterReadSecret(std::string_view value);
// Forgets every secret: a run starts with none. Safe from any task.
void ForgetSecrets();

// The text with every secret of the run hidden where it stands whole: as
// typed or as Quote escapes it, not joined to a letter, digit or "_" beside
// it, nor to a word by a "-", ".", "/", "+" or "@" between them ("abc" in
// "abc-def", "." in "0.122.0"); an escaped line end or tab before it ("\n"
// in a JSON text) parts it from the word before. Secrets that overlap are
// hidden under one "*** hidden ***", and one that "*** hidden ***" holds is
// not hidden again inside it. None when nothing is hidden.
std::optional<std::string> HideSecrets(std::string_view text);

// The one function every writer of standard error and of a log calls, one
// per stream: HidePrivateKeys for the stream's pieces (PrivateKeyHider),
// then HideSecrets. A text written whole uses a hider of its own. Not safe
// for concurrent use.
class Hider {
 public:
  std::optional<std::string> Hide(std::string_view piece);

 private:
  PrivateKeyHider keys_;
};

}  // namespace pkg::logutil
