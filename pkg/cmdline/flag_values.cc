#include "pkg/cmdline/flag_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "pkg/strutil/quote.h"

namespace pkg::cmdline {

using fendral::errors::Plain;
using fendral::errors::Result;

namespace {

Error SyntaxError(std::string_view fn, const std::string& text) {
  return Plain(fmt::format("strconv.{}: parsing {}: invalid syntax", fn, pkg::strutil::Quote(text)));
}

Error RangeError(std::string_view fn, const std::string& text) {
  return Plain(fmt::format("strconv.{}: parsing {}: value out of range", fn, pkg::strutil::Quote(text)));
}

// Go's base-0 integer syntax: optional sign (signed only), 0x/0o/0b prefixes,
// a leading 0 for octal, and underscores between digits when a prefix is used.
bool ParseDigits(std::string_view s, bool allow_sign, bool* negative, unsigned __int128* out, bool* overflow) {
  *negative = false;
  *overflow = false;
  if (s.empty()) return false;
  if (allow_sign && (s[0] == '+' || s[0] == '-')) {
    *negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    char c = static_cast<char>(s[1] | 0x20);
    if (c == 'x') base = 16, s.remove_prefix(2), prefixed = true;
    else if (c == 'o') base = 8, s.remove_prefix(2), prefixed = true;
    else if (c == 'b') base = 2, s.remove_prefix(2), prefixed = true;
    else base = 8, s.remove_prefix(1), prefixed = true;
  }
  if (s.empty() && base != 8) return false;
  unsigned __int128 v = 0;
  bool last_underscore = prefixed;  // "0x_1" is allowed, "_1" is not
  bool any = false;
  for (char c : s) {
    if (c == '_') {
      if (!prefixed || last_underscore && any) return false;
      last_underscore = true;
      continue;
    }
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') d = (c | 0x20) - 'a' + 10;
    else return false;
    if (d >= base) return false;
    v = v * base + d;
    if (v > (static_cast<unsigned __int128>(1) << 64)) *overflow = true;
    last_underscore = false;
    any = true;
  }
  if (last_underscore && any) return false;
  *out = v;
  return true;
}

}  // namespace

Result<int64_t> ParseInt(const std::string& text, int bits) {
  bool neg, overflow;
  unsigned __int128 v;
  if (!ParseDigits(text, true, &neg, &v, &overflow)) return SyntaxError("ParseInt", text);
  unsigned __int128 limit = static_cast<unsigned __int128>(1) << (bits - 1);
  if (overflow || (neg ? v > limit : v >= limit)) return RangeError("ParseInt", text);
  return neg ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
}

Result<uint64_t> ParseUint(const std::string& text, int bits) {
  bool neg, overflow;
  unsigned __int128 v;
  if (!ParseDigits(text, false, &neg, &v, &overflow)) return SyntaxError("ParseUint", text);
  unsigned __int128 limit = static_cast<unsigned __int128>(1) << bits;
  if (overflow || v >= limit) return RangeError("ParseUint", text);
  return static_cast<uint64_t>(v);
}

Result<bool> ParseBool(const std::string& text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") return false;
  return SyntaxError("ParseBool", text);
}

Result<double> ParseFloat(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c != '_') s += c;
  }
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return SyntaxError("ParseFloat", text);
  std::string lower;
  for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view body = lower;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body == "inf" || body == "infinity") return lower[0] == '-' ? -INFINITY : INFINITY;
  if (body == "nan") return NAN;
  if (body.find_first_not_of("0123456789.e+-x") != std::string_view::npos && body.substr(0, 2) != "0x") {
    return SyntaxError("ParseFloat", text);
  }
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return SyntaxError("ParseFloat", text);
  if (errno == ERANGE && std::isinf(v)) return RangeError("ParseFloat", text);
  return v;
}

Result<std::vector<std::string>> ReadCSV(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string field;
  size_t i = 0;
  const size_t n = text.size();
  int column = 1;
  while (true) {
    field.clear();
    if (i < n && text[i] == '"') {
      size_t start = i;
      ++i;
      while (true) {
        if (i >= n) {
          return Plain(fmt::format("parse error on line 1, column {}: extraneous or missing \" in quoted-field",
                                   static_cast<int>(start) + 1));
        }
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      if (i < n && text[i] != ',') {
        return Plain(fmt::format("parse error on line 1, column {}: extraneous or missing \" in quoted-field",
                                 static_cast<int>(i) + 1));
      }
    } else {
      while (i < n && text[i] != ',') {
        if (text[i] == '"') {
          return Plain(fmt::format("parse error on line 1, column {}: bare \" in non-quoted-field",
                                   static_cast<int>(i) + 1));
        }
        if (text[i] == '\n' || text[i] == '\r') break;
        field += text[i++];
      }
    }
    out.push_back(field);
    column = static_cast<int>(i);
    if (i >= n || text[i] != ',') break;
    ++i;
  }
  (void)column;
  return out;
}

std::string WriteCSV(const std::vector<std::string>& values) {
  std::string out;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k) out += ',';
    const std::string& v = values[k];
    bool quote = !v.empty() && (v.find_first_of(",\"\r\n") != std::string::npos || v[0] == ' ' || v[0] == '\t');
    if (!quote) {
      out += v;
      continue;
    }
    out += '"';
    for (char c : v) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

Error StringValue::Set(const std::string& text) {
  *p_ = text;
  return nullptr;
}

Error BoolValue::Set(const std::string& text) {
  auto v = ParseBool(text);
  if (!v.ok()) return v.error();
  *p_ = *v;
  return nullptr;
}

template <class T>
Error IntValue<T>::Set(const std::string& text) {
  if constexpr (std::is_signed_v<T>) {
    auto v = ParseInt(text, sizeof(T) == 4 && type_ == "int32" ? 32 : 64);
    if (!v.ok()) return v.error();
    *p_ = static_cast<T>(*v);
  } else {
    auto v = ParseUint(text, sizeof(T) * 8);
    if (!v.ok()) return v.error();
    *p_ = static_cast<T>(*v);
  }
  return nullptr;
}

template class IntValue<int>;
template class IntValue<int64_t>;
template class IntValue<uint64_t>;

Error Float64Value::Set(const std::string& text) {
  auto v = ParseFloat(text);
  if (!v.ok()) return v.error();
  *p_ = *v;
  return nullptr;
}

std::string StringSliceValue::String() const { return "[" + WriteCSV(*p_) + "]"; }

Error StringSliceValue::Set(const std::string& text) {
  auto items = ReadCSV(text);
  if (!items.ok()) return items.error();
  if (!changed_) {
    *p_ = *items;
  } else {
    p_->insert(p_->end(), items->begin(), items->end());
  }
  changed_ = true;
  return nullptr;
}

std::string StringArrayValue::String() const { return "[" + WriteCSV(*p_) + "]"; }

Error StringArrayValue::Set(const std::string& text) {
  if (!changed_) {
    *p_ = {text};
  } else {
    p_->push_back(text);
  }
  changed_ = true;
  return nullptr;
}

std::string StringToStringValue::String() const {
  std::vector<std::string> items;
  for (const auto& [k, v] : *p_) items.push_back(k + "=" + v);
  return "[" + WriteCSV(items) + "]";
}

Error StringToStringValue::Set(const std::string& text) {
  auto items = ReadCSV(text);
  if (!items.ok()) return items.error();
  std::map<std::string, std::string> parsed;
  for (const auto& item : *items) {
    auto eq = item.find('=');
    if (eq == std::string::npos) return Plain(item + " must be formatted as key=value");
    parsed[item.substr(0, eq)] = item.substr(eq + 1);
  }
  if (!changed_) {
    *p_ = std::move(parsed);
  } else {
    for (auto& [k, v] : parsed) (*p_)[k] = v;
  }
  changed_ = true;
  return nullptr;
}

}  // namespace pkg::cmdline
