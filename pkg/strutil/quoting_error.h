// Errors whose texts quote input they were given (a flag's value, a field or a
// key of it). Such an error knows where it quotes the input, so that input
// which must not be shown (a secret) is hidden exactly there, never inside the
// error's own words.
//
//   return QuotingErrorf("invalid key-value pair '{}'", Input(field));
//   PiecesShowing(err, hide)  // the pieces of "invalid key-value pair '*** hidden ***'"
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/error.h"

namespace pkg::strutil {

// A stretch of a quoting error's text: the error's own words, or input it
// quotes (`input`), written as it stands or, when `quoted`, as Quote writes it.
struct TextPiece {
  std::string text;
  bool input = false;
  bool quoted = false;
};

// Input as an argument of QuotingErrorf: written as it stands, or as Quote
// writes it.
TextPiece Input(std::string_view text);
TextPiece QuotedInput(std::string_view text);

// What an error kind that says where it quotes its input offers: the pieces
// its text is made of.
class QuotesInput {
 public:
  virtual ~QuotesInput() = default;
  virtual const std::vector<TextPiece>& pieces() const = 0;
};

// The text of the pieces, each piece of input written as it is quoted.
std::string JoinPieces(const std::vector<TextPiece>& pieces);

class QuotingError : public fendral::errors::ErrorValue, public QuotesInput {
 public:
  explicit QuotingError(std::vector<TextPiece> pieces) : pieces_(std::move(pieces)) {}
  std::string Text() const override { return JoinPieces(pieces_); }
  const std::vector<TextPiece>& pieces() const override { return pieces_; }

 private:
  std::vector<TextPiece> pieces_;
};

namespace quoting_internal {

inline std::vector<TextPiece> PiecesOf(TextPiece piece) { return {std::move(piece)}; }
inline std::vector<TextPiece> PiecesOf(std::vector<TextPiece> pieces) { return pieces; }
template <class T>
std::vector<TextPiece> PiecesOf(const T& words) {
  return {TextPiece{fmt::format("{}", words)}};
}

std::vector<TextPiece> Format(std::string_view format, std::vector<std::vector<TextPiece>> args);

}  // namespace quoting_internal

// The pieces of `format` with each "{}" taken by the next argument: input
// (Input, QuotedInput), the pieces of another error's text (PiecesShowing), or
// anything fmt writes, which is the text's own words. A count of arguments
// other than that of the "{}" aborts (a programming error).
template <class... Args>
std::vector<TextPiece> QuotingPieces(std::string_view format, const Args&... args) {
  return quoting_internal::Format(format, {quoting_internal::PiecesOf(args)...});
}

// The pieces of an error's text, to stand inside another quoting error: its
// own pieces when it says where it quotes its input, else its whole text as
// input (a text of unknown make is hidden whole where input is).
std::vector<TextPiece> ErrorPieces(const fendral::errors::Error& err);

// A QuotingError of the pieces of QuotingPieces.
template <class... Args>
fendral::errors::Error QuotingErrorf(std::string_view format, const Args&... args) {
  return std::make_shared<QuotingError>(QuotingPieces(format, args...));
}

// How input is shown: a secret's stand-in, a masked form or the input itself.
using ShowInput = std::function<std::string(std::string_view input)>;

// The pieces of the text of an error that says where it quotes its input
// (QuotesInput), each piece of input as `show` gives it and still marked as
// input; nullopt for an error of another kind.
std::optional<std::vector<TextPiece>> PiecesShowing(const fendral::errors::Error& err, const ShowInput& show);

}  // namespace pkg::strutil
