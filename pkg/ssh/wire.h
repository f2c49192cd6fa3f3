// The SSH wire encoding (bytes, booleans, 32-bit numbers, strings, mpints
// and name-lists), written into and read from a message.
//
//   std::string msg = Builder().Byte(5).String("ssh-userauth").Take();
//   Parser p(msg); uint8_t type; std::string_view name;
//   if (!p.Byte(&type) || !p.String(&name)) return fendral::errors::Plain("malformed message");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pkg::ssh {

class Builder {
 public:
  Builder& Byte(uint8_t value);
  Builder& Bool(bool value);
  Builder& U32(uint32_t value);
  Builder& String(std::string_view value);
  // A non-negative number from its big-endian bytes: leading zero bytes
  // dropped, one zero byte put back when the top bit is set.
  Builder& Mpint(std::string_view magnitude);
  // Bytes as they are, with no length.
  Builder& Raw(std::string_view bytes);
  const std::string& data() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads fields in order; a read past the end fails and leaves the parser
// failed.
class Parser {
 public:
  explicit Parser(std::string_view data) : rest_(data) {}
  bool Byte(uint8_t* out);
  bool Bool(bool* out);
  bool U32(uint32_t* out);
  bool U64(uint64_t* out);
  bool String(std::string_view* out);
  // A comma-separated list of names, split.
  bool NameList(std::vector<std::string>* out);
  bool empty() const { return rest_.empty(); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// The type a key's wire form names (its first string); empty when it has none.
std::string_view BlobType(std::string_view blob);

}  // namespace pkg::ssh
