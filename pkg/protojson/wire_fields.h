// A message's wire form read one field at a time, and the few pieces of it
// that the holder of a Struct's members writes: the printer shows a held
// Struct (message_reader.h, HoldJsonStruct) from these, without a message.
//
//   WireFields fields(bytes);
//   while (fields.Next()) if (fields.number() == 1) key = fields.bytes();
//   if (!fields.ok()) return refused;
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace pkg::protojson {

class WireFields {
 public:
  using WireType = google::protobuf::internal::WireFormatLite::WireType;

  explicit WireFields(std::string_view bytes) : bytes_of_(bytes) {}

  // Reads the next field: false at the end of the bytes, or at bytes that
  // are not well formed, after which ok() is false. A group's fields are
  // skipped whole. Read by hand: the fields of a held Struct are a great
  // many small ones.
  bool Next() {
    if (!ok_ || at_ == bytes_of_.size()) return false;
    uint64_t tag = 0;
    ok_ = Varint(&tag) && tag <= UINT32_MAX &&
          google::protobuf::internal::WireFormatLite::GetTagFieldNumber(static_cast<uint32_t>(tag)) != 0;
    if (!ok_) return false;
    number_ =
        static_cast<int>(google::protobuf::internal::WireFormatLite::GetTagFieldNumber(static_cast<uint32_t>(tag)));
    type_ = google::protobuf::internal::WireFormatLite::GetTagWireType(static_cast<uint32_t>(tag));
    switch (type_) {
      case WireType::WIRETYPE_VARINT:
        ok_ = Varint(&number_value_);
        break;
      case WireType::WIRETYPE_FIXED64:
        ok_ = Fixed(8);
        break;
      case WireType::WIRETYPE_FIXED32:
        ok_ = Fixed(4);
        break;
      case WireType::WIRETYPE_LENGTH_DELIMITED: {
        uint64_t size = 0;
        ok_ = Varint(&size) && size <= bytes_of_.size() - at_ && size <= INT32_MAX;
        if (ok_) {
          bytes_ = bytes_of_.substr(at_, size);
          at_ += size;
        }
        break;
      }
      case WireType::WIRETYPE_START_GROUP: {
        // Groups, which nothing here writes, are skipped by the library.
        const std::string_view rest = bytes_of_.substr(at_);
        google::protobuf::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(rest.data()),
                                                     static_cast<int>(rest.size()));
        ok_ = google::protobuf::internal::WireFormatLite::SkipField(&input, static_cast<uint32_t>(tag));
        at_ += static_cast<size_t>(input.CurrentPosition());
        break;
      }
      default:
        ok_ = false;
    }
    return ok_;
  }

  bool ok() const { return ok_; }
  int number() const { return number_; }
  WireType type() const { return type_; }
  // The value of a varint, fixed64 or fixed32 field.
  uint64_t number_value() const { return number_value_; }
  // The bytes of a length-delimited field, within the bytes read.
  std::string_view bytes() const { return bytes_; }

 private:
  // A varint of at most ten bytes, the tenth holding one bit.
  bool Varint(uint64_t* value) {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == bytes_of_.size()) return false;
      const auto byte = static_cast<unsigned char>(bytes_of_[at_++]);
      if (shift == 63 && byte > 1) return false;
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        *value = v;
        return true;
      }
    }
    return false;
  }
  // A little-endian number of `size` bytes.
  bool Fixed(size_t size) {
    if (bytes_of_.size() - at_ < size) return false;
    number_value_ = 0;
    for (size_t k = size; k-- > 0;) number_value_ = number_value_ << 8 | static_cast<unsigned char>(bytes_of_[at_ + k]);
    at_ += size;
    return true;
  }

  std::string_view bytes_of_;
  size_t at_ = 0;
  bool ok_ = true;
  int number_ = 0;
  WireType type_ = WireType::WIRETYPE_VARINT;
  uint64_t number_value_ = 0;
  std::string_view bytes_;
};

// The head of a length-delimited field of `number` whose bytes are `size`
// long: its tag and their length, as the message library writes them, put
// at `out` (room for kMaxWireHead bytes); returns its size.
inline constexpr size_t kMaxWireHead = 10;
inline size_t PutWireHead(int number, size_t size, char* out) {
  using Lite = google::protobuf::internal::WireFormatLite;
  auto* head = reinterpret_cast<uint8_t*>(out);
  uint8_t* end = google::protobuf::io::CodedOutputStream::WriteTagToArray(
      Lite::MakeTag(number, Lite::WIRETYPE_LENGTH_DELIMITED), head);
  end = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(size), end);
  return static_cast<size_t>(end - head);
}

}  // namespace pkg::protojson
