#include "cli/pkg/keyvalue/spec_reader.h"

#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/genutil/utf8.h"

namespace cli::keyvalue {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = cli::framework::clierrors;

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

bool IsSpaceAt(std::string_view s, size_t i, size_t* len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) {
    *len = 1;
    return true;
  }
  // U+0085 and U+00A0, the other Latin-1 spaces.
  if (c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) == 0x85 ||
                                        static_cast<unsigned char>(s[i + 1]) == 0xA0)) {
    *len = 2;
    return true;
  }
  return false;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  size_t len;
  while (!s.empty() && IsSpaceAt(s, 0, &len)) s.remove_prefix(len);
  while (!s.empty()) {
    if (IsSpaceAt(s, s.size() - 1, &len)) {
      s.remove_suffix(1);
    } else if (s.size() >= 2 && IsSpaceAt(s, s.size() - 2, &len) && len == 2) {
      s.remove_suffix(2);
    } else {
      break;
    }
  }
  return s;
}

Result<std::string> QuoteListValuesForCSV(std::string_view text) {
  std::string out = "\"";
  bool in_square = false;
  bool in_brace = false;
  // A double quote is an ordinary character of its property ("role=vi\"ew"
  // reads as vi"ew), and two in a row read as one ("vi\"\"ew" too). A single
  // one right before a comma or a line end is refused: the record reader
  // would end the property there or run it on into the next.
  size_t last_quote = 0;     // the offset of the latest one
  bool after_quote = false;  // the character written last was a single double quote
  auto unexpected = [&](std::string_view why) {
    return clierrors::Newf("unexpected double quote at pos {}: {}", last_quote, why);
  };
  // Writes `c`, found at offset `at`, as a character of a property.
  auto write = [&](char c, size_t at) -> Error {
    if (after_quote) {
      if (c == ',') return unexpected("a double quote right before a comma");
      if (c == '\n' || c == '\r') return unexpected("a double quote right before a line end");
    }
    // The second of a pair closes it: what follows the pair is free.
    after_quote = c == '"' && !after_quote;
    if (after_quote) last_quote = at;
    out += c;
    return nullptr;
  };
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(text, i);
    // A spec is text: one whose bytes are not UTF-8 is refused whole, for
    // the flag holding it to name; its value is never shown.
    if (n == 0) return Error(std::make_shared<pkg::genutil::InvalidUTF8Error>("the spec text", std::string(text)));
    char c = text[i];
    if (n > 1) {
      out += text.substr(i, n);
      after_quote = false;
    } else if (c == '[' || c == '{') {
      bool& inside = c == '[' ? in_square : in_brace;
      if (inside) {
        return clierrors::Newf(
            "unexpected open bracket '{0}' at pos {1}: there is another open bracket '{0}' before, without matching "
            "close",
            c, i);
      }
      inside = true;
    } else if (c == ']' || c == '}') {
      bool& inside = c == ']' ? in_square : in_brace;
      if (!inside) {
        return clierrors::Newf(
            "unexpected close bracket '{}' at pos {}: there is no open bracket '{}' before without matching close", c,
            i, c == ']' ? '[' : '{');
      }
      inside = false;
    } else if (c == ',' && !in_square && !in_brace) {
      if (after_quote) return unexpected("a double quote right before a comma");
      out += "\",\"";
    } else if (Error err = write(c, i)) {
      return err;
    }
    i += n;
  }
  if (in_square) return clierrors::New("there is open bracket '[' without matching close");
  if (in_brace) return clierrors::New("there is open bracket '{' without matching close");
  out += '"';
  return out;
}

std::vector<std::string> ReadLenientCSVRecord(std::string_view raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  std::vector<std::string> fields;
  size_t pos = 0;
  const size_t n = text.size();
  while (true) {
    std::string field;
    if (pos < n && text[pos] == '"') {
      ++pos;
      while (true) {
        size_t q = text.find('"', pos);
        if (q == std::string::npos) {
          field += text.substr(pos);
          fields.push_back(std::move(field));
          return fields;
        }
        field += text.substr(pos, q - pos);
        pos = q + 1;
        if (pos < n && text[pos] == '"') {
          field += '"';
          ++pos;
        } else if (pos < n && text[pos] == ',') {
          ++pos;
          break;
        } else if (pos >= n || text[pos] == '\n') {
          fields.push_back(std::move(field));
          return fields;
        } else {
          field += '"';
        }
      }
      fields.push_back(std::move(field));
      continue;
    }
    size_t end = pos;
    while (end < n && text[end] != ',' && text[end] != '\n') ++end;
    fields.push_back(text.substr(pos, end - pos));
    if (end >= n || text[end] == '\n') return fields;
    pos = end + 1;
  }
}

Result<SpecValues> ReadSpec(std::string_view text) {
  text = TrimSpace(text);
  if (!text.empty() && text.back() == ',') text.remove_suffix(1);
  SpecValues out;
  if (text.empty()) return out;
  ORU_ASSIGN_OR_RETURN(std::string quoted, QuoteListValuesForCSV(text));
  std::unordered_map<std::string, size_t> position;  // of each key in `out`
  for (const std::string& field : ReadLenientCSVRecord(quoted)) {
    size_t eq = field.find('=');
    std::string key(TrimSpace(std::string_view(field).substr(0, eq)));
    std::optional<std::string> value;
    if (eq != std::string::npos) value = std::string(TrimSpace(std::string_view(field).substr(eq + 1)));
    auto [it, inserted] = position.try_emplace(key, out.size());
    if (inserted) out.emplace_back(std::move(key), std::vector<std::optional<std::string>>{});
    out[it->second].second.push_back(std::move(value));
  }
  return out;
}

}  // namespace cli::keyvalue
