// The one hider of what the run writes to standard error, the trace log and
// any other log: private keys (PrivateKeyHider) and the run's secrets (the
// tokens it sends, the values it sends in masked fields, the values that the
// command line's quoting shows hidden) become "*** hidden ***".
//
//   pkg::logutil::RegisterSecret(token);            // where the run holds one
//   pkg::logutil::RegisterBase64Secret(user_pass);  // one it sends in Base64
//   pkg::logutil::Hider hider;                      // one per stream
//   if (auto hidden = hider.Hide(piece)) piece = *hidden;
//   write(hider.End());                             // at the stream's end
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pkg/logutil/matcher.h"
#include "pkg/logutil/private_key.h"

namespace pkg::logutil {

// Values shorter than this many bytes ("a", "1", "-", ".") are hidden only
// where they stand quoted whole ('x', "x"): as bare words they are no secret
// worth the prose, numbers and punctuation they would take with them.
inline constexpr size_t kBareSecretMinSize = 4;
// Values of this many bytes or more are hidden wherever their bytes stand,
// whatever stands beside them ("rid-<token>", "<token>x", a length byte
// before it that reads as a letter). A shorter value is hidden only where it
// stands whole as a word: up to seven bytes a value is the size of the
// words, numbers and versions the run's lines are made of ("0.122.0",
// "linux", "amd64", "default"), which hiding it inside other words would
// cut into; from eight bytes on it is too long to stand inside them by
// chance, and as long as the shortest passwords people are asked to choose.
inline constexpr size_t kSecretAnywhereSize = 8;

// Adds a value to the run's secrets; an empty or known value does nothing.
// The value is a secret as the text a person means by it: without the
// white space around it (any character Unicode names white space: blanks,
// tabs, line ends, a no-break space, as a file's last line, a blank line
// after it or a text copied from a web page leaves them), the invisible
// format characters there (a byte order mark, a zero-width space, a word
// joiner: strutil::IsInvisibleFormat), in any mix, or a pair of quotes
// around that; and as given, where what it was given with at either end
// is the secret's only where no word of the text stands beyond it (in
// "password S of u1" a peer's blanks part the value from its words, in
// "' S '" they are the value's); its lines ended either way ("\n" or
// "\r\n", HideSecrets). A private key in its armour is also a secret as
// what it is, its bytes, wherever a run of kKeyRunSize of their characters
// or more stands in a spelling of them (Base64, hex, the bytes escaped as a
// quoted literal writes them) and holds bytes that no encoding of its
// public key holds (KeySearch). A text of public keys alone is no secret.
// Costs about the value's size in time and memory, and a look-up when the
// value is known already. Safe from any task.
void RegisterSecret(std::string_view value);
// The same for a value that the run sends written in Base64 (the user and
// password of a Basic authorisation header), or that a peer may write so
// (a secret's bytes): the value and its Base64 are both secrets.
void RegisterBase64Secret(std::string_view value);
// The same for a value that the run reads apart (an address, from a word
// that the command line's quoting shows hidden): each of its words too,
// split where it holds neither a letter, a digit nor "_", of
// kBareSecretMinSize bytes or more, is hidden where it stands quoted whole,
// as a reader of the value quotes it apart (the port of an address).
void RegisterReadSecret(std::string_view value);
// The same for a value the run only received from a peer (in a masked field
// of a reply): it is hidden as any other, but never where it stands as one
// of the run's own words (own_words.h), a label, method or field name that
// the peer's value happens to spell. A value the run registers otherwise
// too is hidden as that one.
void RegisterReceivedSecret(std::string_view value);
// Forgets every secret: a run starts with none. Safe from any task.
void ForgetSecrets();

// The text with every secret of the run hidden, found in one pass over the
// text however many secrets the run holds (Matcher; a secret that holds no
// ASCII letter, digit or "-._~" is looked for on its own, and so is each
// where the text writes one of those as a character reference): one of
// kSecretAnywhereSize bytes or more wherever it stands; a shorter one where it stands whole,
// not joined to a letter, digit or "_" beside it, nor to a word by a "-",
// ".", "/", "+" or "@" between them ("abc" in "abc-def", "." in
// "0.122.0"), an escaped line end or tab before it ("\n" in a JSON text)
// parting it from the word before. A secret is found in every spelling the
// run's lines give a value: as it is, percent-encoded, and escaped as a
// quoted, JSON, C or Go literal writes it ("\"", "\n", "\303\244",
// "\xc3\xa4", "\u00e4"), once or quoted again inside another literal, as
// a character reference as HTML reads one (character_reference.h: "&amp;",
// "&AMP;", "&#039;", "&#x0027;", "&auml;") and with a space form-encoded
// ("+"); each of its characters is read in any of these, as one is not
// always escaped alike by every writer, and each of its line ends as "\n"
// or "\r\n". Secrets that overlap are hidden under one
// "*** hidden ***", and one that "*** hidden ***" holds is not hidden again
// inside it, nor one that stands strictly inside one of the run's own words
// (own_words.h): a password of eight letters inside a command's name; one
// only received not where it stands as an own word either. None when
// nothing is hidden.
std::optional<std::string> HideSecrets(std::string_view text);

// For a text cut at a bound (a peer's reply quoted up to its first N
// bytes), called where the cut is made: where its end lies inside a secret
// of the run, the secret is hidden from where it begins, "*** hidden ***"
// then ending the text. The end lies inside a secret where the text ends
// with kBareSecretMinSize bytes of its head or more, in the spellings
// HideSecrets reads, perhaps cut inside the spelling of the next character;
// a shorter head is left, as one may end any text by chance. The secrets
// that the text holds whole are hidden where it is written.
void HideCutSecret(std::string* text);

// The one function every writer of standard error and of a log calls, one
// per stream: HidePrivateKeys for the stream's pieces (PrivateKeyHider),
// then HideSecrets of the pieces as one text. A secret that a piece begins
// and the next goes on with (a reply's body read in pieces, a job's log
// page by page) is hidden whole: where a piece ends with what may begin a
// secret (kBareSecretMinSize bytes of its head or more, as HideCutSecret
// reads a head, but not the whole of it), that much is held back until the
// next piece completes the secret or shows it is none, or the stream ends;
// a shorter head is written, as one may end any text by chance, and the
// rest of the secret hidden where the next piece goes on with it. A private
// key's run of characters (KeySearch) is hidden across pieces as in one
// text: what may begin or go on with one at a piece's end (KeyTail: its
// first characters, too few to be a run as yet, an escape cut short) is
// held until the next piece completes it or shows it is none; a run that
// goes on to a piece's end is written hidden, what stands after it held,
// and where the next piece goes on with it, the rest is hidden with no
// "*** hidden ***" of its own. A piece that ends with no character that
// may spell a piece of a key holds nothing for keys. What is held is at
// most kMaxHeldSize bytes. Not safe for concurrent use.
//
//   if (auto shown = hider.Hide(piece)) piece = *shown;  // for each piece
//   write(hider.End());                                  // at the end
class Hider {
 public:
  // How a piece stands in its stream: as a peer's text reaches it, in
  // pieces cut wherever they fall (a job's log page, a reply's body as it
  // arrives), or as a text of the tool's own, written whole (a message, a
  // progress line), whose end cuts no run of a key's characters and so
  // holds nothing back for one.
  enum class Piece { kReceived, kOwn };
  // What the stream is to write for the piece: what was held before and the
  // piece, hidden, less what is held back now. None where that is the piece
  // as it is; perhaps empty.
  std::optional<std::string> Hide(std::string_view piece, Piece kind = Piece::kReceived);
  // The same as a view, so that a large piece written as it stands is not
  // copied: of the piece, or of its first bytes, where that is what the
  // stream is to write, else of a text the hider keeps until its next call.
  std::string_view HideInPlace(std::string_view piece, Piece kind = Piece::kReceived);
  // At the stream's end, or where it is to write out all it was given: what
  // is held, the head of a secret that it ends with hidden (HideCutSecret).
  // Empty when nothing is held.
  std::string End();
  // Whether anything is held.
  bool Holding() const { return !held_.empty(); }

 private:
  // Keeps the end of the text written for the last piece where it may end
  // inside a secret's head; else none.
  void Wrote(std::string_view text);

  PrivateKeyHider keys_;
  std::string written_;  // the end of what was written, as given, or none
  std::string held_;     // what is held, as given
  std::string joined_;   // what was written last, what was held and the piece, as one text
  std::string shown_;    // what HideInPlace gave last, where it is no view of the piece or of that
  // Whether what was written ends inside a key's run, hidden, that the
  // next piece may go on with.
  bool in_key_run_ = false;
};

// The most bytes a Hider holds back: past it, the head that the pieces end
// with is written hidden (HideCutSecret), and the rest of a secret longer
// than that shows where the next pieces hold it.
inline constexpr size_t kMaxHeldSize = 1 << 20;

// A text written whole: its private keys and the run's secrets hidden, its
// end read as no cut. None where nothing is hidden.
std::optional<std::string> HideText(std::string_view text);

}  // namespace pkg::logutil
