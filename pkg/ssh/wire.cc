/*
 * Messages are written by appending big-endian fields to one string and read by shrinking a view
 * from the front. A read checks its size against the bytes left before consuming them, and the
 * compound reads build on the simpler ones, so a failure carries through. Strings that are read
 * are views into the message, which must outlive them.
 */
#include "pkg/ssh/wire.h"

namespace pkg::ssh {

Builder& Builder::Byte(uint8_t value) {
  out_.push_back(static_cast<char>(value));
  return *this;
}

Builder& Builder::Bool(bool value) { return Byte(value ? 1 : 0); }

Builder& Builder::U32(uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((value >> shift) & 0xff));
  return *this;
}

Builder& Builder::String(std::string_view value) {
  U32(static_cast<uint32_t>(value.size()));
  out_.append(value);
  return *this;
}

// Bytes 00 80 lose the zero and then get it back, since 0x80 alone would read as negative: the
// length is 2. Zero becomes a length of 0 with no bytes.
Builder& Builder::Mpint(std::string_view magnitude) {
  while (!magnitude.empty() && magnitude.front() == '\0') magnitude.remove_prefix(1);
  const bool pad = !magnitude.empty() && (static_cast<uint8_t>(magnitude.front()) & 0x80) != 0;
  U32(static_cast<uint32_t>(magnitude.size() + (pad ? 1 : 0)));
  if (pad) out_.push_back('\0');
  out_.append(magnitude);
  return *this;
}

Builder& Builder::Raw(std::string_view bytes) {
  out_.append(bytes);
  return *this;
}

bool Parser::Byte(uint8_t* out) {
  if (rest_.empty()) return false;
  *out = static_cast<uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return true;
}

bool Parser::Bool(bool* out) {
  uint8_t b = 0;
  if (!Byte(&b)) return false;
  *out = b != 0;
  return true;
}

bool Parser::U32(uint32_t* out) {
  if (rest_.size() < 4) {
    // Dropping the leftover bytes makes later reads fail too, so none can pick up from the middle
    // of a field.
    rest_ = {};
    return false;
  }
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(rest_[i]);
  rest_.remove_prefix(4);
  *out = v;
  return true;
}

bool Parser::U64(uint64_t* out) {
  uint32_t high = 0, low = 0;
  if (!U32(&high) || !U32(&low)) return false;
  *out = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

bool Parser::String(std::string_view* out) {
  uint32_t len = 0;
  if (!U32(&len)) return false;
  if (len > rest_.size()) {
    rest_ = {};
    return false;
  }
  *out = rest_.substr(0, len);
  rest_.remove_prefix(len);
  return true;
}

bool Parser::NameList(std::vector<std::string>* out) {
  std::string_view list;
  if (!String(&list)) return false;
  out->clear();
  while (!list.empty()) {
    size_t comma = list.find(',');
    out->emplace_back(list.substr(0, comma));
    // A trailing comma adds no name: "a,b," gives two, while "a,,b" gives three, the middle one
    // empty.
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return true;
}

std::string_view BlobType(std::string_view blob) {
  Parser p(blob);
  std::string_view type;
  return p.String(&type) ? type : std::string_view();
}

}  // namespace pkg::ssh
