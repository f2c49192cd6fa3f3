#include "cli/pkg/encoder/table_writer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include <utf8proc.h>

#include "cli/pkg/encoder/visible_text.h"
#include "pkg/protojson/utf8.h"

namespace cli::encoder {

namespace {

constexpr size_t kHeaderSlot = 0;
constexpr long long kPenalty = 100000;
// The candidate lines the minimum-raggedness wrapping of one text may weigh
// before it packs the text greedily instead: a bound on the time a cell of
// megabytes can take, far above what any real cell needs.
constexpr long long kWrapBudget = 20'000'000;

// WeighedLines.
thread_local size_t g_weighed_lines = 0;

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

template <class Parts>
std::string Join(const Parts& parts, size_t from, size_t to, std::string_view sep) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

bool IsSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpaceChar(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpaceChar(s.back())) s.remove_suffix(1);
  return s;
}

// The length of the text's leading run of printable ASCII, " " to "~":
// eight bytes at a time while a word holds no byte below " " (the first
// test) and none above "~" (the second), then byte by byte.
size_t PrintableASCIIPrefix(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (uint64_t w; i + 8 <= s.size(); i += 8) {
    std::memcpy(&w, s.data() + i, sizeof w);
    if ((((w - kOnes * 0x20) & ~w) | ((w + kOnes * (0x7F - 0x7E)) | w)) & kHighs) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) - 0x20u < 0x5Fu) ++i;
  return i;
}

int WidthOf(std::string_view s) {
  // ASCII printables are one column each.
  size_t i = PrintableASCIIPrefix(s);
  int width = static_cast<int>(i);
  while (i < s.size()) {
    int size;
    int32_t cp = pkg::protojson::DecodeCodePoint(s, i, &size);
    i += size;
    if (cp < 0) {
      width += 1;
    } else if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) {
      width += cp < 0x7F ? 1 : utf8proc_charwidth(cp);
    }
  }
  return width;
}

// Strips \033[...m and \033[...K colour sequences.
// A sequence is ESC, "[", optionally numbers of one to three digits joined
// by ";", and one of "m", "|" or "K". Scanned in one pass, so a cell of any
// length costs no stack.
std::string StripANSI(std::string_view s) {
  auto digits = [&](size_t i) {
    size_t n = 0;
    while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9') ++n;
    return n;
  };
  // The length of the sequence at s[i], or 0 when there is none.
  auto sequence = [&](size_t i) -> size_t {
    if (s[i] != '\033' || i + 1 >= s.size() || s[i + 1] != '[') return 0;
    size_t j = i + 2;
    if (size_t n = digits(j); n > 0) {
      if (n > 3) return 0;
      j += n;
      while (j < s.size() && s[j] == ';') {
        n = digits(j + 1);
        if (n == 0 || n > 3) return 0;
        j += 1 + n;
      }
    }
    if (j < s.size() && (s[j] == 'm' || s[j] == '|' || s[j] == 'K')) return j + 1 - i;
    return 0;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (size_t n = sequence(i)) {
      i += n;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Header auto-format: "_" and "." become blanks, surrounding blanks go,
// letters are upper-cased; a header that empties keeps one blank.
std::string Title(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '_' || c == '.') c = ' ';
  }
  std::string_view trimmed = TrimSpace(s);
  if (trimmed.empty() && !name.empty()) return " ";
  std::string out;
  for (size_t i = 0; i < trimmed.size();) {
    int size;
    int32_t cp = pkg::protojson::DecodeCodePoint(trimmed, i, &size);
    if (cp < 0) {
      out.push_back(trimmed[i]);
    } else {
      pkg::protojson::AppendCodePoint(&out, utf8proc_toupper(cp));
    }
    i += size;
  }
  return out;
}

void PadCenter(std::string* out, std::string_view s, int s_width, int width) {
  int gap = width - s_width;
  int left = gap > 0 ? gap / 2 : 0;
  out->append(left, ' ');
  out->append(s);
  if (gap > 0) out->append(gap - left, ' ');
}

void PadRight(std::string* out, std::string_view s, int s_width, int width) {
  out->append(s);
  if (width > s_width) out->append(width - s_width, ' ');
}

void PadLeft(std::string* out, std::string_view s, int s_width, int width) {
  if (width > s_width) out->append(width - s_width, ' ');
  out->append(s);
}

// ^-*\d*\.?\d*$
bool LooksNumeric(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '-') ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < s.size() && s[i] == '.') ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i == s.size();
}

// Words packed first-fit: each line takes words while they fit the limit.
std::vector<std::pair<size_t, size_t>> WrapGreedily(const std::vector<int>& width, int spc, int lim) {
  std::vector<std::pair<size_t, size_t>> lines;
  const size_t n = width.size();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    long long len = width[i];
    while (j < n && len + spc + width[j] <= lim) len += spc + width[j++];
    lines.emplace_back(i, j);
    i = j;
  }
  g_weighed_lines += n;
  return lines;
}

// Minimum-raggedness line breaking: the cost of a line is the square of its
// slack plus a penalty when it overflows; the last line costs nothing. Ties
// go to the earliest break. Runs in time linear in the words times the words
// a line can hold; past kWrapBudget candidate lines it packs greedily.
std::vector<std::pair<size_t, size_t>> WrapWords(const std::vector<int>& width, int spc, int lim) {
  const size_t n = width.size();
  // suffix[i]: the width of words i..n-1 on one line.
  std::vector<long long> suffix(n + 1, 0);
  for (size_t i = n; i-- > 0;) suffix[i] = width[i] + (i + 1 < n ? spc + suffix[i + 1] : 0);
  std::vector<size_t> nbrk(n);
  std::vector<long long> cost(n, INT_MAX);
  long long budget = kWrapBudget;
  for (size_t ii = n; ii-- > 0;) {
    nbrk[ii] = ii + 1;
    if (suffix[ii] <= lim) {
      cost[ii] = 0;
      nbrk[ii] = n;
      continue;
    }
    long long len = width[ii];
    for (size_t j = ii + 1; j < n; ++j) {
      long long d = lim - len;
      long long c = d * d + cost[j];
      if (len > lim) c += kPenalty;
      if (c < cost[ii]) {
        cost[ii] = c;
        nbrk[ii] = j;
      }
      // Longer lines only overflow more: none of them can cost less.
      if (len > lim && d * d + kPenalty >= cost[ii]) break;
      if (--budget == 0) {
        g_weighed_lines += kWrapBudget;
        return WrapGreedily(width, spc, lim);
      }
      len += spc + width[j];
    }
  }
  g_weighed_lines += kWrapBudget - budget;
  std::vector<std::pair<size_t, size_t>> lines;
  for (size_t i = 0; i < n; i = nbrk[i]) lines.emplace_back(i, nbrk[i]);
  return lines;
}

// The lines of one paragraph and the widest of them.
std::vector<std::string> WrapParagraph(std::string_view s, int limit, int* widest) {
  std::string text(s);
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::vector<std::string_view> words = Split(text, ' ');
  std::vector<int> width(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    width[i] = WidthOf(words[i]);
    limit = std::max(limit, width[i]);
  }
  std::vector<std::string> lines;
  *widest = 0;
  for (const auto& [from, to] : WrapWords(width, 1, limit)) {
    int w = static_cast<int>(to - from) - 1;
    for (size_t k = from; k < to; ++k) w += width[k];
    *widest = std::max(*widest, w);
    lines.push_back(Join(words, from, to, " "));
  }
  return lines;
}

}  // namespace

int DisplayWidth(std::string_view s) {
  if (s.find('\033') != std::string_view::npos) return WidthOf(StripANSI(s));
  return WidthOf(s);
}

std::vector<std::string> WrapString(std::string_view s, int limit) {
  int widest;
  return WrapParagraph(VisibleText(s), limit, &widest);
}

size_t WeighedLines() { return g_weighed_lines; }

TableWriter::Cell TableWriter::ParseDimension(std::string text, size_t col, size_t row_slot) {
  Cell cell;
  int max_width = 0;
  // A text of printable ASCII alone (most cells) is shown as it is, one
  // column a byte: one scan settles its width.
  bool one_line;
  if (PrintableASCIIPrefix(text) == text.size()) {
    one_line = true;
    max_width = static_cast<int>(text.size());
  } else {
    MakeVisible(text);
    // Past here the text holds no control character but line feeds, so its
    // width is WidthOf's.
    one_line = text.find('\n') == std::string::npos;
    if (one_line) max_width = WidthOf(text);
  }
  if (one_line && (max_width <= settings_.col_width || !settings_.auto_wrap)) {
    // One line that fits: wrapping leaves it as it is.
    cell.push_back({std::move(text), max_width});
  } else {
    std::vector<std::string_view> raw = Split(text, '\n');
    max_width = 0;
    for (const auto& line : raw) max_width = std::max(max_width, WidthOf(line));
    if (settings_.auto_wrap) {
      max_width = std::min(max_width, settings_.col_width);
      int new_max = max_width;
      std::string joined;
      if (settings_.reflow) {
        joined = Join(raw, 0, raw.size(), " ");
        raw = {joined};
      }
      for (size_t i = 0; i < raw.size(); ++i) {
        int widest;
        std::vector<std::string> para = WrapParagraph(raw[i], max_width, &widest);
        new_max = std::max(new_max, widest);
        if (i > 0) cell.push_back({" ", 1});
        for (auto& line : para) {
          const int w = WidthOf(line);
          cell.push_back({std::move(line), w});
        }
      }
      max_width = new_max;
    } else {
      for (const auto& line : raw) cell.push_back({std::string(line), WidthOf(line)});
    }
  }
  if (widths_.size() <= col) widths_.resize(col + 1, 0);
  widths_[col] = std::max(widths_[col], max_width);
  if (heights_.size() <= row_slot) heights_.resize(row_slot + 1, 0);
  heights_[row_slot] = std::max(heights_[row_slot], static_cast<int>(cell.size()));
  return cell;
}

void TableWriter::SetHeader(const std::vector<std::string>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) headers_.push_back(ParseDimension(keys[i], i, kHeaderSlot));
}

void TableWriter::SetColumnAlignment(const std::vector<int>& keys) {
  for (int v : keys) columns_align_.push_back(v == kAlignCenter || v == kAlignLeft || v == kAlignRight ? v : kAlignDefault);
}

void TableWriter::Append(std::vector<std::string> row) { AppendFrom(row); }

void TableWriter::Reserve(size_t rows, size_t columns) {
  cells_.reserve(rows * columns);
  row_ends_.reserve(rows);
  heights_.reserve(rows + 1);
}

void TableWriter::AppendFrom(std::span<std::string> row) {
  const size_t slot = row_ends_.size() + 1;
  if (heights_.size() <= slot) heights_.resize(slot + 1, 0);
  for (size_t i = 0; i < row.size(); ++i) cells_.push_back(ParseDimension(std::move(row[i]), i, slot));
  row_ends_.push_back(cells_.size());
}

void TableWriter::PrintLine(std::string* out) const {
  out->push_back('+');
  for (int width : widths_) {
    out->append(width + 2, '-');
    out->push_back('+');
  }
  out->push_back('\n');
}

void TableWriter::PrintHeading(std::string* out) const {
  if (headers_.empty()) return;
  const int max = heights_.empty() ? 0 : heights_[kHeaderSlot];
  for (int x = 0; x < max; ++x) {
    out->push_back('|');
    for (size_t y = 0; y < widths_.size(); ++y) {
      std::string_view h;
      if (y < headers_.size() && x < static_cast<int>(headers_[y].size())) h = headers_[y][x].text;
      std::string shown = settings_.auto_format_headers ? Title(h) : std::string(h);
      out->push_back(' ');
      PadCenter(out, shown, DisplayWidth(shown), widths_[y]);
      out->append(" |");
    }
    out->push_back('\n');
  }
  if (settings_.header_line) PrintLine(out);
}

void TableWriter::PrintRow(std::span<const Cell> columns, size_t row_slot, std::string* out) {
  const int max = heights_[row_slot];
  const size_t total = columns.size();
  if (columns_align_.size() < total) columns_align_.assign(total, kAlignDefault);
  // A cell with fewer lines than the row is filled with lines of two blanks.
  static const Line kFiller{"  ", 2};
  for (int x = 0; x < max; ++x) {
    for (size_t y = 0; y < total; ++y) {
      out->append("| ");
      const Line& s = x < static_cast<int>(columns[y].size()) ? columns[y][x] : kFiller;
      const int width = widths_[y];
      switch (columns_align_[y]) {
        case kAlignCenter: PadCenter(out, s.text, s.width, width); break;
        case kAlignRight: PadLeft(out, s.text, s.width, width); break;
        case kAlignLeft: PadRight(out, s.text, s.width, width); break;
        default:
          if (LooksNumeric(TrimSpace(s.text))) {
            PadLeft(out, s.text, s.width, width);
          } else {
            PadRight(out, s.text, s.width, width);
          }
      }
      out->push_back(' ');
    }
    out->append("|\n");
  }
  if (settings_.row_line) PrintLine(out);
}

std::string TableWriter::Render() {
  std::string out;
  PrintLine(&out);
  PrintHeading(&out);
  for (size_t i = 0, begin = 0; i < row_ends_.size(); begin = row_ends_[i++]) {
    PrintRow(std::span<const Cell>(cells_).subspan(begin, row_ends_[i] - begin), i + 1, &out);
  }
  if (!settings_.row_line) PrintLine(&out);
  return out;
}

}  // namespace cli::encoder
