/*
 * One CSV record is parsed from a text, or written as one. The reader pulls lines from a cursor
 * and walks each with a shrinking view, while a line number and a byte column advance beside it
 * for the error messages. A quoted value may pull in further lines, and once the record ends only
 * line ends may follow. The writer quotes the values that need it and adds no line end of its own.
 */
#include "pkg/strutil/csv.h"

#include <fmt/format.h>

#include "pkg/strutil/quoting_error.h"

namespace pkg::strutil {

using fendral::errors::Result;

namespace {

constexpr std::string_view kBareQuote = "a double quote inside an unquoted value";
constexpr std::string_view kLoneQuote = "a lone double quote inside a quoted value";
constexpr std::string_view kUnclosed = "the text ends inside a quoted value";
constexpr std::string_view kLineEnd = "a line end outside a quoted value";

// Reads lines the way the record reader sees them: "\r\n" ends as "\n".
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Whether nothing but line ends is left.
  bool OnlyLineEndsLeft() const { return text_.find_first_not_of("\r\n") == std::string_view::npos; }
  // The line keeps its "\n", so that a quoted value running over lines keeps its line breaks. A
  // last line without "\n" loses one trailing "\r" instead.
  bool Next(std::string* line) {
    if (text_.empty()) return false;
    size_t nl = text_.find('\n');
    if (nl == std::string_view::npos) {
      *line = std::string(text_);
      text_ = {};
      if (!line->empty() && line->back() == '\r') line->pop_back();
    } else {
      *line = std::string(text_.substr(0, nl + 1));
      text_.remove_prefix(nl + 1);
      if (line->size() >= 2 && (*line)[line->size() - 2] == '\r') line->erase(line->size() - 2, 1);
    }
    return true;
  }

 private:
  std::string_view text_;
};

// Subtracted from a line's size to leave out its line end; a line whose size equals it is blank.
size_t LengthNL(std::string_view s) { return !s.empty() && s.back() == '\n' ? 1 : 0; }

// It names where the fault is, never the text read.
fendral::errors::Error ParseError(int start_line, int line, size_t column, std::string_view what) {
  std::string text = fmt::format("{} at line {}, column {}", what, line, column);
  // Added only when a quoted value has carried the record past its first line.
  if (start_line != line) text += fmt::format(" of the record that starts on line {}", start_line);
  return QuotingErrorf("{}", text);
}

}  // namespace

Result<std::vector<std::string>> ReadCSVRecord(std::string_view text) {
  Lines lines(text);
  std::string buf;
  int line_no = 0;
  while (true) {
    // Empty text, or one of blank lines alone, gives a record with no fields rather than an error.
    if (!lines.Next(&buf)) return std::vector<std::string>{};
    ++line_no;
    if (buf.size() != LengthNL(buf)) break;  // empty lines are skipped
  }
  const int start_line = line_no;
  std::vector<std::string> fields;
  std::string_view line = buf;
  size_t col = 1;  // 1-based byte column of `line`'s start
  while (true) {
    // An empty rest also lands here, so a comma at the end of the line yields a final empty field.
    if (line.empty() || line[0] != '"') {
      size_t i = line.find(',');
      std::string_view field = i == std::string_view::npos ? line.substr(0, line.size() - LengthNL(line))
                                                           : line.substr(0, i);
      // In a,b"c the second field starts at column 3 and the quote is at offset 1, so column 4 is
      // reported.
      if (size_t j = field.find('"'); j != std::string_view::npos) {
        return ParseError(start_line, line_no, col + j, kBareQuote);
      }
      fields.emplace_back(field);
      if (i == std::string_view::npos) {
        // Text after the record's line end would be dropped unread.
        if (!lines.OnlyLineEndsLeft()) return ParseError(start_line, line_no, col + field.size(), kLineEnd);
        break;
      }
      line.remove_prefix(i + 1);
      col += i + 1;
      continue;
    }
    // A quoted field, possibly across lines.
    std::string field;
    line.remove_prefix(1);
    col += 1;
    std::string next_buf;
    while (true) {
      size_t i = line.find('"');
      if (i != std::string_view::npos) {
        field += line.substr(0, i);
        line.remove_prefix(i + 1);
        col += i + 1;
        // Two quotes in a row stand for one in the value, and the field goes on.
        if (!line.empty() && line[0] == '"') {
          field += '"';
          line.remove_prefix(1);
          col += 1;
        } else if (!line.empty() && line[0] == ',') {
          line.remove_prefix(1);
          col += 1;
          // Leaves only the inner loop; the field is stored below and the next one starts after
          // the comma.
          break;
        } else if (LengthNL(line) == line.size()) {
          if (!lines.OnlyLineEndsLeft()) return ParseError(start_line, line_no, col, kLineEnd);
          fields.push_back(std::move(field));
          return fields;
        } else {
          // The column has already moved past the quote, so one is taken off: "a"b reports column
          // 3.
          return ParseError(start_line, line_no, col - 1, kLoneQuote);
        }
      } else if (!line.empty()) {
        field += line;
        col += line.size();
        if (!lines.Next(&next_buf)) {
          // With the text used up, an empty line sends the next pass to the unclosed error, its
          // column just past the last byte read.
          line = {};
          continue;
        }
        // The view must be set again after the move, since it pointed into the old contents of the
        // buffer; these are already copied into the field.
        buf = std::move(next_buf);
        line = buf;
        ++line_no;
        col = 1;
      } else {
        return ParseError(start_line, line_no, col, kUnclosed);
      }
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) out += ',';
    const std::string& f = fields[k];
    // Besides separators, quotes and line ends, a leading blank forces quoting, including the
    // two-byte UTF-8 forms of U+0085 and U+00A0. An empty value is written bare.
    bool quote = !f.empty() && (f == "\\." || f.find_first_of(",\"\r\n") != std::string::npos || f[0] == ' ' ||
                                f[0] == '\t' || f[0] == '\v' || f[0] == '\f' ||
                                f.compare(0, 2, "\u0085") == 0 || f.compare(0, 2, "\u00a0") == 0);
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      // A quote inside the value is doubled, which the reader turns back into one: a"b is written
      // as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace pkg::strutil
