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

  explicit WireFields(std::string_view bytes)
      : bytes_of_(bytes), input_(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())) {}

  // Reads the next field: false at the end of the bytes, or at bytes that
  // are not well formed, after which ok() is false. A group's fields are
  // skipped whole.
  bool Next() {
    if (!ok_) return false;
    // The end of the bytes is found here, where reading the stream past it
    // would take the stream's slower path.
    if (static_cast<size_t>(input_.CurrentPosition()) == bytes_of_.size()) return false;
    const uint32_t tag = input_.ReadTag();
    if (tag == 0) {
      ok_ = false;
      return false;
    }
    number_ = static_cast<int>(google::protobuf::internal::WireFormatLite::GetTagFieldNumber(tag));
    type_ = google::protobuf::internal::WireFormatLite::GetTagWireType(tag);
    switch (type_) {
      case WireType::WIRETYPE_VARINT:
        ok_ = input_.ReadVarint64(&number_value_);
        break;
      case WireType::WIRETYPE_FIXED64:
        ok_ = input_.ReadLittleEndian64(&number_value_);
        break;
      case WireType::WIRETYPE_FIXED32: {
        uint32_t v = 0;
        ok_ = input_.ReadLittleEndian32(&v);
        number_value_ = v;
        break;
      }
      case WireType::WIRETYPE_LENGTH_DELIMITED: {
        uint32_t size = 0;
        ok_ = input_.ReadVarint32(&size);
        const size_t at = static_cast<size_t>(input_.CurrentPosition());
        ok_ = ok_ && size <= bytes_of_.size() - at;
        if (ok_) {
          bytes_ = bytes_of_.substr(at, size);
          ok_ = input_.Skip(static_cast<int>(size));
        }
        break;
      }
      case WireType::WIRETYPE_START_GROUP:
        ok_ = google::protobuf::internal::WireFormatLite::SkipField(&input_, tag);
        break;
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
  std::string_view bytes_of_;
  google::protobuf::io::CodedInputStream input_;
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
