// Included by every generated schema file, whose calls to protobuf's
// AssignDescriptors tools/protoindex replaces by these: a file's first use
// registers it under the process-wide schema lock (see registry.cc), so no
// registration runs while another thread reads what it writes.
#pragma once

#include <mutex>

#include <google/protobuf/generated_message_reflection.h>
#include <google/protobuf/message.h>

namespace pkg::protoregistry::internal {

// Registers `table` (and every file it imports) under the schema lock; what
// registry.cc's lookups call too.
void RegisterLocked(const google::protobuf::internal::DescriptorTable* table);

// `registered` is the file's own flag, so that once the file is registered
// a call costs what protobuf's own once-check costs.
inline void AssignDescriptors(std::once_flag* registered, const google::protobuf::internal::DescriptorTable* table) {
  std::call_once(*registered, [table] { RegisterLocked(table); });
}

inline google::protobuf::Metadata AssignDescriptors(std::once_flag* registered,
                                                    const google::protobuf::internal::DescriptorTable* (*table)(),
                                                    google::protobuf::internal::once_flag* once,
                                                    const google::protobuf::Metadata& metadata) {
  std::call_once(*registered, [table] { RegisterLocked(table()); });
  return google::protobuf::internal::AssignDescriptors(table, once, metadata);
}

}  // namespace pkg::protoregistry::internal
