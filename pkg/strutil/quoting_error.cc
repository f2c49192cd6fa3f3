#include "pkg/strutil/quoting_error.h"

#include <cstdio>
#include <cstdlib>

#include "pkg/strutil/quote.h"

namespace pkg::strutil {

TextPiece Input(std::string_view text) { return {.text = std::string(text), .input = true}; }

TextPiece QuotedInput(std::string_view text) { return {.text = std::string(text), .input = true, .quoted = true}; }

std::string JoinPieces(const std::vector<TextPiece>& pieces) {
  std::string out;
  for (const TextPiece& p : pieces) out += p.quoted ? Quote(p.text) : p.text;
  return out;
}

namespace quoting_internal {

std::vector<TextPiece> Format(std::string_view format, std::vector<std::vector<TextPiece>> args) {
  const std::string_view whole = format;
  std::vector<TextPiece> pieces;
  size_t next = 0;
  while (!format.empty()) {
    const size_t at = format.find("{}");
    if (at != 0) pieces.push_back({.text = std::string(format.substr(0, at))});
    if (at == std::string_view::npos) break;
    if (next == args.size()) break;
    for (TextPiece& p : args[next++]) pieces.push_back(std::move(p));
    format.remove_prefix(at + 2);
  }
  if (next != args.size() || format.find("{}") != std::string_view::npos) {
    std::fprintf(stderr, "oru: the error text \"%.*s\" does not have one \"{}\" per argument\n",
                 static_cast<int>(whole.size()), whole.data());
    std::abort();
  }
  return pieces;
}

}  // namespace quoting_internal

std::vector<TextPiece> ErrorPieces(const fendral::errors::Error& err) {
  if (const auto* quoting = dynamic_cast<const QuotesInput*>(err.get())) return quoting->pieces();
  return {Input(err->Text())};
}

std::optional<std::vector<TextPiece>> PiecesShowing(const fendral::errors::Error& err, const ShowInput& show) {
  const auto* quoting = dynamic_cast<const QuotesInput*>(err.get());
  if (!quoting) return std::nullopt;
  std::vector<TextPiece> pieces = quoting->pieces();
  for (TextPiece& p : pieces) {
    if (p.input) p.text = show(p.text);
  }
  return pieces;
}

}  // namespace pkg::strutil
