// Server settings set by field path: the update-config commands of every
// managed-database group take repeated `--set key=value` pairs, where a key
// is a dotted path of field names inside the engine's settings message.
//
//   ORU_ASSIGN_OR_RETURN(auto settings, dynamicconfig::Join(set_flags));
//   ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*config, settings));
//   *request.mutable_update_mask() = dynamicconfig::BuildFieldMask("config_spec.postgresql_config_15", settings);
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>

#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::mdb::dynamicconfig {

using Settings = std::map<std::string, std::string>;

// The types of the messages a flag's pairs are written into, looked up when
// they are wanted.
using SettingsTypes = std::function<std::vector<const google::protobuf::Descriptor*>()>;

// Binds the repeatable `--<name>` of key=value pairs that SetFields writes
// into messages of `types`: a secret flag when any of them holds a field the
// logs mask, which a key may name (asked when the flag's secrecy is wanted,
// pkg::cmdline::IsSecret), and text, a value that is not UTF-8 refused as
// it is parsed, unless a key may reach a bytes field of one of them.
void BindSettingsFlag(pkg::cmdline::FlagSet& fs, std::vector<Settings>* occurrences, std::string_view name,
                      std::string_view usage, SettingsTypes types);

// One map of every occurrence's pairs; a key given in two occurrences is the
// user error `Duplicate config key: "<key>"`.
fendral::errors::Result<Settings> Join(const std::vector<Settings>& occurrences);

// Writes every pair into `message` by reflection; the first user error ends
// it (pairs already written stay, and the caller drops the message).
fendral::errors::Error SetFields(google::protobuf::Message& message, const Settings& settings);

// The keys as mask paths under `prefix` (none when empty), sorted byte-wise.
google::protobuf::FieldMask BuildFieldMask(const std::string& prefix, const Settings& settings);

}  // namespace cli::public_::mdb::dynamicconfig
