// Field names of the version-neutral settings records as flags and mask
// paths, and the copy of a record into the message of a Kafka version by
// field name.
#pragma once

#include <set>
#include <string>

#include <google/protobuf/message.h>

namespace cli::public_::mdb::kafka::reflectutil {

// "LogFlushIntervalMs" -> "log-flush-interval-ms" / "log_flush_interval_ms";
// "ABCDef" -> "abc-def", "userID" -> "user-id".
std::string ToKebabCase(const std::string& name);
std::string ToSnakeCase(const std::string& name);

// Copies every field of `src` into the field of the same name of `dst`,
// except those named in `except`: a present value as it is, an absent one
// stays absent, a list keeps its elements, an enumeration its number. A
// field of `src` that `dst` lacks aborts the run (a programming error).
void CopyConfigFields(const google::protobuf::Message& src, google::protobuf::Message& dst,
                      const std::set<std::string>& except = {});

}  // namespace cli::public_::mdb::kafka::reflectutil
