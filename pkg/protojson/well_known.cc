/*
 * Tells a message type's kind from its full name alone, by comparing what follows the package
 * prefix.
 */
#include "pkg/protojson/well_known.h"

#include <string>
#include <string_view>

namespace pkg::protojson {

WellKnown WellKnownKind(const google::protobuf::Descriptor* d) {
  const std::string& name = d->full_name();
  // Searching backwards from position 0 can match only at the very start.
  if (name.rfind("google.protobuf.", 0) != 0) return WellKnown::kNone;
  // The prefix has 16 characters, so "google.protobuf.Any" leaves "Any"; a nested
  // "Struct.FieldsEntry" keeps its dot and matches nothing below.
  std::string_view n = std::string_view(name).substr(16);
  if (n == "Any") return WellKnown::kAny;
  if (n == "Timestamp") return WellKnown::kTimestamp;
  if (n == "Duration") return WellKnown::kDuration;
  if (n == "Struct") return WellKnown::kStruct;
  if (n == "ListValue") return WellKnown::kListValue;
  if (n == "Value") return WellKnown::kValue;
  if (n == "FieldMask") return WellKnown::kFieldMask;
  if (n == "Empty") return WellKnown::kEmpty;
  // All nine share one kind, which does not tell the wrapped type.
  if (n == "BoolValue" || n == "Int32Value" || n == "Int64Value" || n == "UInt32Value" || n == "UInt64Value" ||
      n == "FloatValue" || n == "DoubleValue" || n == "StringValue" || n == "BytesValue") {
    return WellKnown::kWrapper;
  }
  return WellKnown::kNone;
}

}  // namespace pkg::protojson
