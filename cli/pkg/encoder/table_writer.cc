#include "cli/pkg/encoder/table_writer.h"

#include <climits>
#include <regex>

#include <utf8proc.h>

#include "pkg/protojson/utf8.h"

namespace cli::encoder {

namespace {

constexpr int kHeaderRow = -1;
constexpr int kPenalty = 100000;

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, size_t from, size_t to, std::string_view sep) {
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

int WidthOf(std::string_view s) {
  int width = 0;
  for (size_t i = 0; i < s.size();) {
    int size;
    int32_t cp = pkg::protojson::DecodeCodePoint(s, i, &size);
    i += size;
    if (cp < 0) {
      width += 1;
    } else if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) {
      width += utf8proc_charwidth(cp);
    }
  }
  return width;
}

// Strips \033[...m and \033[...K colour sequences.
std::string StripANSI(std::string_view s) {
  if (s.find('\033') == std::string_view::npos) return std::string(s);
  static const std::regex* re = new std::regex("\033\\[(?:[0-9]{1,3}(?:;[0-9]{1,3})*)?[m|K]");
  return std::regex_replace(std::string(s), *re, "");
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

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

std::string PadCenter(const std::string& s, int width) {
  int gap = width - DisplayWidth(s);
  if (gap <= 0) return s;
  int left = gap / 2;
  return Repeat(" ", left) + s + Repeat(" ", gap - left);
}

std::string PadRight(const std::string& s, int width) {
  int gap = width - DisplayWidth(s);
  return gap > 0 ? s + Repeat(" ", gap) : s;
}

std::string PadLeft(const std::string& s, int width) {
  int gap = width - DisplayWidth(s);
  return gap > 0 ? Repeat(" ", gap) + s : s;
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

// Minimum-raggedness line breaking: the cost of a line is the square of its
// slack plus a penalty when it overflows; the last line costs nothing.
std::vector<std::pair<size_t, size_t>> WrapWords(const std::vector<std::string>& words, int spc, int lim) {
  const size_t n = words.size();
  std::vector<int> width(n);
  for (size_t i = 0; i < n; ++i) width[i] = WidthOf(words[i]);
  const auto length = [&](size_t i, size_t j) {  // words i..j inclusive
    int l = 0;
    for (size_t k = i; k <= j; ++k) l += width[k] + (k > i ? spc : 0);
    return l;
  };
  std::vector<size_t> nbrk(n);
  std::vector<long long> cost(n, INT_MAX);
  for (size_t ii = n; ii-- > 0;) {
    if (length(ii, n - 1) <= lim) {
      cost[ii] = 0;
      nbrk[ii] = n;
      continue;
    }
    int len = width[ii];
    for (size_t j = ii + 1; j < n; ++j) {
      long long d = lim - len;
      long long c = d * d + cost[j];
      if (len > lim) c += kPenalty;
      if (c < cost[ii]) {
        cost[ii] = c;
        nbrk[ii] = j;
      }
      len += spc + width[j];
    }
  }
  std::vector<std::pair<size_t, size_t>> lines;
  for (size_t i = 0; i < n; i = nbrk[i]) lines.emplace_back(i, nbrk[i]);
  return lines;
}

}  // namespace

int DisplayWidth(std::string_view s) { return WidthOf(StripANSI(s)); }

std::vector<std::string> WrapString(std::string_view s, int limit) {
  std::string text(s);
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  std::vector<std::string> words = Split(text, ' ');
  for (const auto& w : words) limit = std::max(limit, DisplayWidth(w));
  std::vector<std::string> lines;
  for (const auto& [from, to] : WrapWords(words, 1, limit)) lines.push_back(Join(words, from, to, " "));
  return lines;
}

std::vector<std::string> TableWriter::ParseDimension(std::string_view text, int col, int row) {
  std::vector<std::string> raw = Split(text, '\n');
  int max_width = 0;
  for (const auto& line : raw) max_width = std::max(max_width, DisplayWidth(line));
  if (settings_.auto_wrap) {
    max_width = std::min(max_width, settings_.col_width);
    int new_max = max_width;
    std::vector<std::string> wrapped;
    if (settings_.reflow) raw = {Join(raw, 0, raw.size(), " ")};
    for (size_t i = 0; i < raw.size(); ++i) {
      std::vector<std::string> para = WrapString(raw[i], max_width);
      for (const auto& line : para) new_max = std::max(new_max, DisplayWidth(line));
      if (i > 0) wrapped.push_back(" ");
      wrapped.insert(wrapped.end(), para.begin(), para.end());
    }
    raw = std::move(wrapped);
    max_width = new_max;
  }
  auto cs = cs_.find(col);
  if (cs == cs_.end() || cs->second < max_width || cs->second == 0) cs_[col] = max_width;
  int h = static_cast<int>(raw.size());
  auto rs = rs_.find(row);
  if (rs == rs_.end() || rs->second < h || rs->second == 0) rs_[row] = h;
  return raw;
}

void TableWriter::SetHeader(const std::vector<std::string>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) headers_.push_back(ParseDimension(keys[i], static_cast<int>(i), kHeaderRow));
}

void TableWriter::SetColumnAlignment(const std::vector<int>& keys) {
  for (int v : keys) columns_align_.push_back(v == kAlignCenter || v == kAlignLeft || v == kAlignRight ? v : kAlignDefault);
}

void TableWriter::Append(const std::vector<std::string>& row) {
  int n = static_cast<int>(lines_.size());
  std::vector<std::vector<std::string>> line;
  for (size_t i = 0; i < row.size(); ++i) line.push_back(ParseDimension(row[i], static_cast<int>(i), n));
  lines_.push_back(std::move(line));
}

void TableWriter::PrintLine(std::string* out) const {
  out->append("+");
  for (const auto& [col, width] : cs_) out->append(Repeat("-", width + 2) + "+");
  out->append("\n");
}

void TableWriter::PrintHeading(std::string* out) const {
  if (headers_.empty()) return;
  int end = static_cast<int>(cs_.size()) - 1;
  int max = rs_.count(kHeaderRow) ? rs_.at(kHeaderRow) : 0;
  for (int x = 0; x < max; ++x) {
    out->append("|");
    for (int y = 0; y <= end; ++y) {
      std::string h;
      if (y < static_cast<int>(headers_.size()) && x < static_cast<int>(headers_[y].size())) h = headers_[y][x];
      if (settings_.auto_format_headers) h = Title(h);
      out->append(" " + PadCenter(h, cs_.at(y)) + " |");
    }
    out->append("\n");
  }
  if (settings_.header_line) PrintLine(out);
}

void TableWriter::PrintRow(std::vector<std::vector<std::string>> columns, int row, std::string* out) {
  int max = rs_[row];
  size_t total = columns.size();
  if (columns_align_.size() < total) columns_align_.assign(total, kAlignDefault);
  for (auto& cell : columns) {
    while (static_cast<int>(cell.size()) < max) cell.push_back("  ");
  }
  for (int x = 0; x < max; ++x) {
    for (size_t y = 0; y < total; ++y) {
      out->append("| ");
      const std::string& s = columns[y][x];
      int width = cs_[static_cast<int>(y)];
      switch (columns_align_[y]) {
        case kAlignCenter: out->append(PadCenter(s, width)); break;
        case kAlignRight: out->append(PadLeft(s, width)); break;
        case kAlignLeft: out->append(PadRight(s, width)); break;
        default: out->append(LooksNumeric(TrimSpace(s)) ? PadLeft(s, width) : PadRight(s, width));
      }
      out->append(" ");
    }
    out->append("|\n");
  }
  if (settings_.row_line) PrintLine(out);
}

std::string TableWriter::Render() {
  std::string out;
  PrintLine(&out);
  PrintHeading(&out);
  for (size_t i = 0; i < lines_.size(); ++i) PrintRow(lines_[i], static_cast<int>(i), &out);
  if (!settings_.row_line) PrintLine(&out);
  return out;
}

}  // namespace cli::encoder
