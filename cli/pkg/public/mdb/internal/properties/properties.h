// Key rows: the keys of a managed database's key=value specifications
// (`--host zone-id=z1,priority=5`) and the plain flags that set the same
// fields (`hosts update --priority 5`) are field-flag rows of resourcecmd,
// each writing one field of a message by reflection. Every engine lists its
// own rows; the binding is this one copy.
//
//   const std::vector<resourcecmd::Field> kRows = {
//       {.flag = "replication-source", .usage = "Host name of the replication source.", .path = "replication_source"},
//       {.flag = "priority", .type = ValueType::kInt64Value, .usage = "Priority of the host as a replica.",
//        .any_base = true}};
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

// A row here takes `flag`, `type`, `usage`, `path`, `secret`, `trimmed` and
// `any_base` as a command's row does, with these value types:
//   kString, kBool (a bare key or flag means true), kInteger (a 64-bit
//   integer, base from its prefix: 0x, 0o, 0b, 0), kInt64Value with
//   any_base (the same into a google.protobuf.Int64Value, set only when
//   given), kEnum, kItemList (values written [a,b] or repeated; the first use
//   replaces what the field held), kBoolValue, kGigabytes.
// A dotted path reaches into a message field, which is made only when the
// key is given (so `settings.lock_timeout` sends settings only when one of
// them is given). Any other type or option aborts when the rows are bound.

// The field a row writes.
std::string FieldOf(const resourcecmd::Field& row);

// Declares every row on a key=value spec's property set, writing into
// `target`, which must outlive the set. Booleans take the spec's forms
// (yes and no besides the command line's).
void Bind(keyvalue::FlagSet& fs, google::protobuf::Message& target, const std::vector<resourcecmd::Field>& rows);
// The same as flags of a command, with the command line's boolean forms.
void Bind(pkg::cmdline::FlagSet& fs, google::protobuf::Message& target, const std::vector<resourcecmd::Field>& rows);

// The rows with their paths under `prefix`, for a command built by
// resourcecmd whose request holds the message there ("user_spec.": the
// settings flags of a user create).
std::vector<resourcecmd::Field> Fields(const std::vector<resourcecmd::Field>& rows, const std::string& prefix);

}  // namespace cli::public_::mdb::properties
