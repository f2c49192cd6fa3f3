// Fields of a protobuf message named by a dotted path of field names, for code
// that fills a request from the names in its tables:
//
//   pkg::protofield::SetString(request, "config_spec.version", "7");
//
// A path the message type lacks is a programming error: it aborts, naming the
// path and the type that lacks the field.
#pragma once

#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace google::protobuf {
class Descriptor;
class Message;
class FieldDescriptor;
}  // namespace google::protobuf

namespace pkg::protofield {

// The message that holds the last field of `path` within `m`, with that field
// in `*field`; the singular message fields on the way are set. Aborts when a
// name is not a field of its message, or a name before the last is not a
// singular message field.
google::protobuf::Message* ParentOf(google::protobuf::Message& m, std::string_view path,
                                    const google::protobuf::FieldDescriptor** field);

// The field at `path` in messages of `type`, each name before the last one
// of a message field; null where the path leads nowhere.
const google::protobuf::FieldDescriptor* FieldAt(const google::protobuf::Descriptor* type, std::string_view path);

// Sets the singular string field at `path`; a field of another kind aborts.
void SetString(google::protobuf::Message& m, std::string_view path, const std::string& value);

// Merges `from` into `to`, a message of the same type that may come from
// another pool (a request built by reflection, a part built as a generated
// message), through the wire form. Reading that form refuses a string that
// is not UTF-8: such a string in `from` is refused first, leaving `to` as it
// was, with a pkg::genutil::InvalidUTF8Error that names its field within
// `from` and keeps the value, for the run to tell where it was given.
// Messages of different types abort.
fendral::errors::Error MergeAcross(const google::protobuf::Message& from, google::protobuf::Message* to);

}  // namespace pkg::protofield
