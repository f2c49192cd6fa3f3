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
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/error.h"

namespace pkg::strutil {

// A stretch of a quoting error's text: the error's own words, or input it
// quotes (`input`), written as it stands or, when `quoted`, as Quote writes it.
// Input bound for a secret (`secret`: a field the logs mask, or a message
// holding one, as the reader that quotes it tells) is never written: its
// place holds "*** hidden ***" in every text made of the pieces.
struct TextPiece {
  std::string text;
  bool input = false;
  bool quoted = false;
  bool secret = false;
};

// Input as an argument of QuotingErrorf: written as it stands, or as Quote
// writes it.
TextPiece Input(std::string_view text);
TextPiece QuotedInput(std::string_view text);
// The piece of input, bound for a secret when `secret` is true.
TextPiece Bound(TextPiece input, bool secret);

// What an error kind that says where it quotes its input offers: the pieces
// its text is made of.
class QuotesInput {
 public:
  virtual ~QuotesInput() = default;
  virtual const std::vector<TextPiece>& pieces() const = 0;
  // An error of the same kind made of other pieces.
  virtual fendral::errors::Error WithPieces(std::vector<TextPiece> pieces) const = 0;
};

// The text of the pieces, each piece of input written as it is quoted, a
// secret's as "*** hidden ***".
std::string JoinPieces(const std::vector<TextPiece>& pieces);

class QuotingError : public fendral::errors::ErrorValue, public QuotesInput {
 public:
  explicit QuotingError(std::vector<TextPiece> pieces) : pieces_(std::move(pieces)) {}
  std::string Text() const override { return JoinPieces(pieces_); }
  const std::vector<TextPiece>& pieces() const override { return pieces_; }
  fendral::errors::Error WithPieces(std::vector<TextPiece> pieces) const override {
    return std::make_shared<QuotingError>(std::move(pieces));
  }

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

// What fmt checks each argument as: a field of its own ("{}" or "{1}") with
// no format spec, whatever the argument's type.
struct Field {};
template <class T>
struct FieldOf {
  using type = Field;
};

}  // namespace quoting_internal
}  // namespace pkg::strutil

// A field of a quoting error's format takes no spec.
template <>
struct fmt::formatter<pkg::strutil::quoting_internal::Field> {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    if (ctx.begin() != ctx.end() && *ctx.begin() != '}') ctx.on_error("a quoting error's field takes no format spec");
    return ctx.begin();
  }
  auto format(const pkg::strutil::quoting_internal::Field&, fmt::format_context& ctx) const { return ctx.out(); }
};

namespace pkg::strutil {
namespace quoting_internal {

// Walks a format that fmt has checked against fields of no spec: `words`
// gets each stretch of the format's own text (an escaped brace as the one
// brace it stands for), `field` each field's argument index, in order.
template <class Words, class OnField>
constexpr void Walk(std::string_view format, Words words, OnField field) {
  size_t next = 0;
  size_t start = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '{' && c != '}') continue;
    words(format.substr(start, i - start));
    if (c == '}' || format[i + 1] == '{') {
      words(format.substr(i, 1));
      start = ++i + 1;
      continue;
    }
    size_t j = i + 1;
    size_t id = 0;
    bool given = false;
    for (; format[j] != '}' && format[j] != ':'; ++j) {
      id = id * 10 + static_cast<size_t>(format[j] - '0');
      given = true;
    }
    while (format[j] != '}') ++j;
    field(given ? id : next++);
    i = j;
    start = j + 1;
  }
  words(format.substr(start));
}

// Not constexpr: a format that leaves an argument out names it in the
// compiler's error.
inline void AnArgumentHasNoField() {}

std::vector<TextPiece> Format(std::string_view format, const std::vector<std::vector<TextPiece>>& args);

}  // namespace quoting_internal

// The format of a quoting error, checked when compiling as fmt checks its
// own: every field ("{}", or "{0}" by index) has an argument and no format
// spec, and every argument has a field. A mismatch fails the build.
template <class... Args>
class QuotingFormat {
 public:
  template <class S>
  consteval QuotingFormat(const S& text) : text_(text) {  // NOLINT: converts from a literal, as fmt's does
    const fmt::format_string<typename quoting_internal::FieldOf<Args>::type...> checked(text);
    (void)checked;
    bool used[sizeof...(Args) + 1] = {};
    quoting_internal::Walk(
        text_, [](std::string_view) {}, [&used](size_t id) { used[id] = true; });
    for (size_t id = 0; id < sizeof...(Args); ++id) {
      if (!used[id]) quoting_internal::AnArgumentHasNoField();
    }
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// The pieces of `format` with each field taken by its argument: input
// (Input, QuotedInput), the pieces of another error's text (PiecesShowing), or
// anything fmt writes, which is the text's own words.
template <class... Args>
std::vector<TextPiece> QuotingPieces(QuotingFormat<std::type_identity_t<Args>...> format, const Args&... args) {
  return quoting_internal::Format(format.text(), {quoting_internal::PiecesOf(args)...});
}

// The pieces of an error's text, to stand inside another quoting error: its
// own pieces when it says where it quotes its input, else its whole text as
// input (a text of unknown make is hidden whole where input is).
std::vector<TextPiece> ErrorPieces(const fendral::errors::Error& err);

// A QuotingError of the pieces of QuotingPieces.
template <class... Args>
fendral::errors::Error QuotingErrorf(QuotingFormat<std::type_identity_t<Args>...> format, const Args&... args) {
  return std::make_shared<QuotingError>(QuotingPieces<Args...>(format, args...));
}

// How input is shown: a secret's stand-in, a masked form or the input itself.
using ShowInput = std::function<std::string(std::string_view input)>;

// The pieces of the text of an error that says where it quotes its input
// (QuotesInput), each piece of input as `show` gives it and still marked as
// input (a secret's stays hidden); nullopt for an error of another kind.
std::optional<std::vector<TextPiece>> PiecesShowing(const fendral::errors::Error& err, const ShowInput& show);

// The error with each piece of input it quotes as `show` gives it, of the
// same kind; an error that does not say where it quotes its input as it is.
fendral::errors::Error ErrorShowing(const fendral::errors::Error& err, const ShowInput& show);

}  // namespace pkg::strutil

