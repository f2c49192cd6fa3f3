// The version-neutral settings records of brokers and topics: one row per
// field, named as the field of the versions' messages. Flags and update-mask
// paths are made from the names; the values are bound into the version-3
// message and copied, when the cluster's version is known, into the message
// of that version.
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>

#include "cli/pkg/resourcecmd/field.h"
#include "fendral/errors/error.h"

namespace cli::public_::mdb::kafka {

// One field of a record: "LogRetentionHours".
struct RecordField {
  std::string name;
  resourcecmd::ValueType type;
  std::string usage;
};

// The 18 broker settings and the 13 topic settings, in their order.
const std::vector<RecordField>& KafkaConfigRecord();
const std::vector<RecordField>& TopicConfigRecord();

// The record's flags as field rows under `prefix` ("config_spec.kafka.
// kafka_config_3"): the field name in kebab case, the path prefix + "." +
// the name in snake case. `skip` leaves out a field no flag writes.
std::vector<resourcecmd::Field> RecordRows(const std::vector<RecordField>& record, const std::string& prefix,
                                           const std::string& skip = "");

// The mask segment of a version: "2.8" -> "2_8", "3.x" -> "3", else "".
std::string VersionToConfigVersion(const std::string& version);

// The settings bound into `holder`'s version-3 member `member3`
// ("kafka_config_3") moved into the member of `version`: kept for "3." and
// more, copied by field name into the 2.8 member (`member_prefix` + "2_8")
// for "2.8" exactly; `by_name` fields (the cleanup policy) go by value name.
// Other versions: "Kafka version %q is not supported by current version of
// oru", the holder left as it was.
fendral::errors::Error CopyToVersion(google::protobuf::Message& holder, const std::string& member_prefix,
                                     const std::string& version, const std::string& by_name = "");

// Whether `holder`'s member `member` ("kafka_config_3") holds a setting: an
// enumeration other than unspecified, an optional value present (false or 0
// too) or a list with an element. A member made only as the parent of
// settings given empty holds none.
bool HoldsSettings(const google::protobuf::Message& holder, const std::string& member);

// Every path of the mask with `prefix3` ("config_spec.kafka.kafka_config_3")
// rewritten for the version, in place, order kept.
void RenameConfigPaths(google::protobuf::FieldMask& mask, const std::string& prefix3, const std::string& version);

// The mechanisms of --sasl-enabled-mechanisms: first occurrences in order;
// an unknown one is "not supported sasl mechanism: %q. Valid values: %s".
fendral::errors::Result<std::vector<int>> SaslMechanismsToGRPC(const std::vector<std::string>& texts);

}  // namespace cli::public_::mdb::kafka
