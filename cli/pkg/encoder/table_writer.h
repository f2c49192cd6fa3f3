// A bordered text table: rules of "+" and "-" above the header, below it
// and below the last row; header cells centred and upper-cased; body cells
// right-aligned when they look numeric and left-aligned otherwise; cells
// wrapped at 30 columns, shorter cells of a row padded with blank lines:
//
//   +----+---------+
//   | ID |  NAME   |
//   +----+---------+
//   | a1 | default |
//   +----+---------+
//
// Every header and cell is printed with its control characters made visible
// (VisibleText), so a value from the server cannot drive the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli::encoder {

// Column alignment codes.
inline constexpr int kAlignDefault = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignLeft = 3;

class TableWriter {
 public:
  struct Settings {
    bool auto_format_headers = true;  // "_" and "." to blanks, trimmed, upper case
    bool auto_wrap = true;
    bool reflow = true;      // join a cell's lines before wrapping
    int col_width = 30;      // the wrap limit in display columns
    bool header_line = true;
    bool row_line = false;   // a rule after every row
  };

  Settings& settings() { return settings_; }

  void SetHeader(const std::vector<std::string>& keys);
  // Codes other than 1 to 3 count as 0 (automatic).
  void SetColumnAlignment(const std::vector<int>& keys);
  void Append(std::vector<std::string> row);
  // Append, moving the texts out of `row`, so that a caller may fill the
  // same row again for the next.
  void AppendFrom(std::span<std::string> row);
  // Room for that many rows of that many cells, when the caller knows them.
  void Reserve(size_t rows, size_t columns);
  std::string Render();

 private:
  // One printed line of a cell and its display width.
  struct Line {
    std::string text;
    int width = 0;
  };
  // A cell's lines. Most cells are one line, which is kept in place: a table
  // of many rows makes no list for each of its cells.
  class Cell {
   public:
    void push_back(Line line) {
      if (count_++ == 0) {
        first_ = std::move(line);
      } else {
        rest_.push_back(std::move(line));
      }
    }
    size_t size() const { return count_; }
    const Line& operator[](size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }

   private:
    size_t count_ = 0;
    Line first_;
    std::vector<Line> rest_;
  };

  Cell ParseDimension(std::string text, size_t col, size_t row_slot);
  void PrintLine(std::string* out) const;
  void PrintHeading(std::string* out) const;
  void PrintRow(std::span<const Cell> columns, size_t row_slot, std::string* out);

  Settings settings_;
  std::vector<Cell> headers_;
  // The rows' cells one after the other, and where each row ends.
  std::vector<Cell> cells_;
  std::vector<size_t> row_ends_;
  std::vector<int> columns_align_;
  std::vector<int> widths_;   // by column
  std::vector<int> heights_;  // by row slot: 0 is the header, 1 + n row n
};

// The display width: East Asian wide characters count two, combining and
// control characters none; ANSI colour sequences are skipped.
int DisplayWidth(std::string_view s);

// Splits text at blanks and packs the words into lines of at most `limit`
// columns (raised to the widest word), minimising raggedness.
std::vector<std::string> WrapString(std::string_view s, int limit);

// The candidate lines that this thread's wrapping of texts has weighed since
// the thread began (a line packed first-fit counts one for each of its
// words): what a test of the wrapping's cost counts.
size_t WeighedLines();

}  // namespace cli::encoder
