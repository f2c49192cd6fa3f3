// Property rows: the keys of a managed database's key=value specifications
// (`--host zone-id=z1,priority=5`) and the plain flags that set the same
// fields (`hosts update --priority 5`), each one row that writes one field of
// a message by reflection. Every engine lists its own rows; the binding is
// this one copy.
//
//   const std::vector<Property> kRows = {
//       {.name = "replication-source", .usage = "Host name of the replication source.", .field = "replication_source"},
//       {.name = "priority", .kind = Kind::kInt64Value, .usage = "Priority of the host as a replica."}};
//   properties::Bind(spec_flags, *host_spec, kRows);   // a key=value spec
//   properties::Bind(command_flags, *template_spec, kRows);   // command-line flags
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resourcecmd/field.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::mdb::properties {

enum class Kind {
  kString,      // the text as typed
  kBool,        // a bare key (or flag) means true
  kInt64,       // a 64-bit integer, base from its prefix (0x, 0o, 0b, 0)
  kInt64Value,  // the same into a google.protobuf.Int64Value, set only when given
  kEnum,        // an enumeration value by name, any case, "-" for "_"
  kItemList,    // values written [a,b] (or repeated), one element of a repeated
                // message field each, the value in the element's first field
  kBoolValue,   // a switch into a google.protobuf.BoolValue, set only when given
  kByteSize,    // a byte size with units into a 64-bit integer; a bare number counts GB
};

// One key or flag.
//   name: the key or the flag's name ("replication-source").
//   field: the message's field it writes; empty: the name with "-" as "_".
//     A dotted path reaches into a message field, which is made only when
//     the key is given (so `settings.lock_timeout` sends settings only when
//     one of them is given).
//   trimmed: an enumeration also takes its names without the prefix common
//     to all of them.
struct Property {
  std::string name;
  Kind kind = Kind::kString;
  std::string usage;
  std::string field;
  bool trimmed = false;
  bool secret = false;  // the value never reaches a log or an error message
};

// The field a row writes.
std::string FieldOf(const Property& row);

// Declares every row on a key=value spec's property set, writing into
// `target`, which must outlive the set. Booleans take the spec's forms
// (yes and no besides the command line's).
void Bind(keyvalue::FlagSet& fs, google::protobuf::Message& target, const std::vector<Property>& rows);
// The same as flags of a command, with the command line's boolean forms.
void Bind(pkg::cmdline::FlagSet& fs, google::protobuf::Message& target, const std::vector<Property>& rows);

// The rows as field-flag rows of a command whose request holds the message
// at `prefix` ("user_spec.": the settings flags of a user create), for the
// commands built by resourcecmd.
std::vector<resourcecmd::Field> Fields(const std::vector<Property>& rows, const std::string& prefix);

}  // namespace cli::public_::mdb::properties
