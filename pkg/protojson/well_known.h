// Which of the well-known types, whose JSON forms are their own, a message
// type is: the printer writes them so and the reader of messages reads them
// so.
#pragma once

#include <google/protobuf/descriptor.h>

namespace pkg::protojson {

enum class WellKnown { kNone, kAny, kTimestamp, kDuration, kWrapper, kStruct, kListValue, kValue, kFieldMask, kEmpty };

// kNone for every type outside the package google.protobuf and for those
// of it without a form of their own.
WellKnown WellKnownKind(const google::protobuf::Descriptor* d);

}  // namespace pkg::protojson
