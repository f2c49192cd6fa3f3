/*
 * Builds, joins and rewrites the pieces that make up a quoting error's text. Format splits a
 * message into its own words and its arguments' pieces; JoinPieces turns them into text, and
 * PiecesShowing and ErrorShowing replace the input among them.
 */
#include "pkg/strutil/quoting_error.h"

#include "pkg/logutil/hide.h"
#include "pkg/logutil/own_words.h"
#include "pkg/strutil/quote.h"

namespace pkg::strutil {

TextPiece Input(std::string_view text) { return {.text = std::string(text), .input = true}; }

TextPiece QuotedInput(std::string_view text) { return {.text = std::string(text), .input = true, .quoted = true}; }

TextPiece Bound(TextPiece input, bool secret) {
  input.secret = secret;
  return input;
}

std::string JoinPieces(const std::vector<TextPiece>& pieces) {
  std::string out;
  for (const TextPiece& p : pieces) {
    // Replaced before quoting, so a quoted secret still appears between quotes and its length and
    // escapes do not show.
    const std::string_view text = p.secret ? pkg::logutil::kHiddenText : std::string_view(p.text);
    out += p.quoted ? Quote(text) : std::string(text);
  }
  return out;
}

namespace quoting_internal {

std::vector<TextPiece> Format(std::string_view format, const std::vector<std::vector<TextPiece>>& args) {
  std::vector<TextPiece> pieces;
  Walk(
      format,
      [&pieces](std::string_view words) {
        // Walk also reports empty stretches, such as the one before a field that opens the format.
        if (words.empty()) return;
        // The format's own text, never input: a secret the run holds is
        // hidden where the error quotes it, not inside these words.
        pkg::logutil::TellOwnWord(words);
        pieces.push_back({.text = std::string(words)});
      },
      [&](size_t id) { pieces.insert(pieces.end(), args[id].begin(), args[id].end()); });
  return pieces;
}

}  // namespace quoting_internal

std::vector<TextPiece> ErrorPieces(const fendral::errors::Error& err) {
  // Finds the interface whatever the concrete error class; err must not be null, since the
  // fallback reads its text.
  if (const auto* quoting = dynamic_cast<const QuotesInput*>(err.get())) return quoting->pieces();
  return {Input(err->Text())};
}

std::optional<std::vector<TextPiece>> PiecesShowing(const fendral::errors::Error& err, const ShowInput& show) {
  const auto* quoting = dynamic_cast<const QuotesInput*>(err.get());
  if (!quoting) return std::nullopt;
  // A copy, so the original error keeps its text.
  std::vector<TextPiece> pieces = quoting->pieces();
  for (TextPiece& p : pieces) {
    // `show` is never called with a secret, and the flags stay as they were, so the result can be
    // passed through again.
    if (p.input && !p.secret) p.text = show(p.text);
  }
  return pieces;
}

fendral::errors::Error ErrorShowing(const fendral::errors::Error& err, const ShowInput& show) {
  std::optional<std::vector<TextPiece>> pieces = PiecesShowing(err, show);
  if (!pieces) return err;
  // The cast cannot give null here: having pieces means the same cast succeeded in PiecesShowing.
  return dynamic_cast<const QuotesInput*>(err.get())->WithPieces(std::move(*pieces));
}

}  // namespace pkg::strutil
