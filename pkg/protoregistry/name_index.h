// The full-name index of every schema file compiled into the program, written
// at build time by tools/protoindex into the build tree. Constant data sorted
// by (name, kind), so start-up does no work for it; use registry.h instead.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace google::protobuf::internal {
struct DescriptorTable;
}  // namespace google::protobuf::internal

namespace pkg::protoregistry {

struct MessageReaders;

// What a full name in the index names.
enum class Kind : std::uint8_t { kFile, kMessage, kEnum, kService, kExtension };

namespace internal {

struct IndexEntry {
  std::string_view name;  // full name, or the file name for kFile
  Kind kind;
  const google::protobuf::internal::DescriptorTable* table;  // of the file that defines it
  const MessageReaders* readers = nullptr;                   // of a message's class (field_readers.h)
};

// Sorted by (name, kind); empty when the program carries no schemas.
std::span<const IndexEntry> NameIndex();

// The table of every indexed file, each once.
std::span<const google::protobuf::internal::DescriptorTable* const> FileTables();

}  // namespace internal
}  // namespace pkg::protoregistry
