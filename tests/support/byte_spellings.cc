#include "tests/support/byte_spellings.h"

#include <cstdint>

#include <fmt/format.h>

#include "pkg/protojson/utf8.h"
#include "pkg/strutil/base64.h"

namespace oru::testing {
namespace {

bool Printable(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// "\n" for a line end and the others JSON and most languages name.
const char* NamedEscape(unsigned char b) {
  switch (b) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default:
      return nullptr;
  }
}

std::string BytesLiteral(std::string_view bytes) {
  const char quote =
      bytes.find('\'') != std::string_view::npos && bytes.find('"') == std::string_view::npos ? '"' : '\'';
  std::string out = std::string("b") + quote;
  for (unsigned char b : bytes) {
    if (b == '\\' || b == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b == '\n' || b == '\r' || b == '\t') {
      out += NamedEscape(b);
    } else if (Printable(b)) {
      out += static_cast<char>(b);
    } else {
      out += fmt::format("\\x{:02x}", b);
    }
  }
  return out + quote;
}

std::string QuotedString(std::string_view bytes) {
  std::string out = "\"";
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[at]);
    int size = 1;
    const int32_t cp = b >= 0x80 ? pkg::protojson::DecodeCodePoint(bytes, at, &size) : b;
    if (b == '\\' || b == '"') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b == '\a') {
      out += "\\a";
    } else if (b == '\v') {
      out += "\\v";
    } else if (NamedEscape(b) != nullptr) {
      out += NamedEscape(b);
    } else if (Printable(b)) {
      out += static_cast<char>(b);
    } else if (cp < 0 || cp < 0x80) {
      out += fmt::format("\\x{:02x}", b);
    } else if (cp < 0xA0) {
      out += fmt::format("\\u{:04x}", cp);
    } else {
      out.append(bytes.substr(at, static_cast<size_t>(size)));
    }
    at += static_cast<size_t>(size);
  }
  return out + "\"";
}

std::string Octal(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (Printable(b) && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += fmt::format("\\{:03o}", b);
    }
  }
  return out;
}

// A character below 0x80 as a JSON string writes it: the quote and the
// backslash behind one, the controls escaped.
void AppendJSON(std::string& out, unsigned char c) {
  if (c == '\\' || c == '"') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (NamedEscape(c) != nullptr) {
    out += NamedEscape(c);
  } else if (c < 0x20) {
    out += fmt::format("\\u{:04x}", c);
  } else {
    out += static_cast<char>(c);
  }
}

std::string JSONBytes(std::string_view bytes, bool raw) {
  std::string out = "\"";
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      AppendJSON(out, b);
    } else if (!raw) {
      out += fmt::format("\\u{:04x}", b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out + "\"";
}

}  // namespace

std::string Spelled(std::string_view bytes, ByteWriter writer) {
  switch (writer) {
    case ByteWriter::kBytesLiteral:
      return BytesLiteral(bytes);
    case ByteWriter::kQuotedString:
      return QuotedString(bytes);
    case ByteWriter::kOctal:
      return Octal(bytes);
    case ByteWriter::kJSONBytes:
      return JSONBytes(bytes, false);
    case ByteWriter::kJSONBytesRaw:
      return JSONBytes(bytes, true);
    case ByteWriter::kHexDashes: {
      std::string out;
      for (unsigned char b : bytes) out += fmt::format("{}{:02X}", out.empty() ? "" : "-", b);
      return out;
    }
  }
  return "";
}

std::string QuotedAgain(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      AppendJSON(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string PercentEncoded(std::string_view base64) {
  std::string out;
  for (char c : base64) {
    if (c == '+' || c == '/' || c == '=') {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

StreamedKey NewStreamedKey() {
  std::string der;
  for (uint32_t draw = 29; der.size() < 1190;) {
    draw = draw * 1103515245 + 12345;
    der += static_cast<char>(draw >> 16);
  }
  const std::string body = pkg::strutil::Base64(der);
  StreamedKey key{.pem = "-----BEGIN PRIVATE KEY-----\n"};
  for (size_t at = 0; at < body.size(); at += 64) key.pem += body.substr(at, 64) + "\n";
  key.pem += "-----END PRIVATE KEY-----\n";
  std::string hex;
  for (unsigned char b : der.substr(501, 40)) hex += fmt::format("{:02x}", b);
  const std::string literal = Spelled(der.substr(700, 40), ByteWriter::kBytesLiteral);
  key.runs = {{"its Base64", body.substr(401, 80)},
              {"its hex", hex},
              {"its bytes escaped", literal.substr(2, literal.size() - 3)}};
  return key;
}

}  // namespace oru::testing
