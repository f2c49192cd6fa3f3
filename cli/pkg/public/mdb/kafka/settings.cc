/*
 * Describes the Kafka broker and topic settings as tables, turns a table into command-line flag
 * rows, and fits the bound values to the Kafka version chosen. Settings are bound into the
 * version-3 message first; CopyToVersion then keeps that member or moves its contents to the 2.8
 * one, and RenameConfigPaths makes the same move for the field mask, so the two need the same
 * version string. Each row name yields both a flag and a field path, which ties the tables to the
 * names of the protobuf fields.
 */
#include "cli/pkg/public/mdb/kafka/settings.h"

#include <algorithm>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/kafka/internal/enum/enum.h"
#include "cli/pkg/public/mdb/kafka/internal/reflectutil/reflectutil.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/field.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::mdb::kafka {

namespace {

// The property name here is display text alone; the flag and path come from the row's own name, so
// the two spellings must be kept in step by hand.
std::string Broker(const std::string& property, const std::string& sentence) {
  return "Allows to set Kafka cluster configuration property \"" + property + "\". " + sentence;
}

std::string Topic(const std::string& property, const std::string& sentence) {
  return "Allows to set topic configuration property \"" + property + "\". " + sentence;
}

}  // namespace

// Row names are CamelCase forms of the message's field names: "LogRetentionMs" gives the flag
// "log-retention-ms" and the field "log_retention_ms". Renaming a row therefore changes the
// command line and the mask path together.
const std::vector<RecordField>& KafkaConfigRecord() {
  // Built once on the first call and deliberately left undestroyed, so the returned reference
  // stays valid even while other static objects are being torn down at exit.
  static const auto* const kRows = new std::vector<RecordField>{
      {"CompressionType", ValueType::kEnum,
       Broker("compression.type", "Possible values are: gzip, snappy, lz4, zstd, producer, uncompressed.")},
      {"LogFlushIntervalMessages", ValueType::kInt64Value,
       Broker("log.flush.interval.messages",
              "The number of messages accumulated on a log partition before messages are flushed to disk.")},
      {"LogFlushIntervalMs", ValueType::kInt64Value,
       Broker("log.flush.interval.ms",
              "The maximum time in ms that a message in any topic is kept in memory before flushed to disk.")},
      {"LogFlushSchedulerIntervalMs", ValueType::kInt64Value,
       Broker("log.flush.scheduler.interval.ms",
              "The frequency in ms that the log flusher checks whether any log needs to be flushed to disk.")},
      {"LogRetentionBytes", ValueType::kInt64Value,
       Broker("log.retention.bytes", "The maximum size of the log before deleting it.")},
      {"LogRetentionHours", ValueType::kInt64Value,
       Broker("log.retention.hours", "The number of hours to keep a log file before deleting it.")},
      {"LogRetentionMinutes", ValueType::kInt64Value,
       Broker("log.retention.minutes", "The number of minutes to keep a log file before deleting it.")},
      {"LogRetentionMs", ValueType::kInt64Value,
       Broker("log.retention.ms", "The number of milliseconds to keep a log file before deleting it.")},
      {"LogSegmentBytes", ValueType::kInt64Value,
       Broker("log.segment.bytes", "The maximum size of a single log file.")},
      {"LogPreallocate", ValueType::kOptionalBool,
       Broker("log.preallocate", "Should pre allocate file when create new segment?")},
      {"AutoCreateTopicsEnable", ValueType::kOptionalBool,
       Broker("auto.create.topics.enable", "Enable auto creation of topic on the server.")},
      {"NumPartitions", ValueType::kInt64Value,
       Broker("num.partitions", "Default number of partitions per topic on the whole cluster.")},
      {"DefaultReplicationFactor", ValueType::kInt64Value,
       Broker("default.replication.factor", "Default replication factor of the topic on the whole cluster.")},
      {"MessageMaxBytes", ValueType::kInt64Value,
       Broker("message.max.bytes",
              "This is the largest size of the message that can be received by the broker from a producer. Must be "
              "not more then \"replica.fetch.max.bytes\" configuration property of this Kafka cluster. Default value: "
              "1048588.")},
      {"ReplicaFetchMaxBytes", ValueType::kInt64Value,
       Broker("replica.fetch.max.bytes",
              "Buffer size for inter-broker message replication. Must be not less then \"message.max.bytes\" "
              "configuration property of this Kafka cluster and \"max.message.bytes\" configuration property of all "
              "topics into this Kafka cluster. Default value: 1048576.")},
      {"SslCipherSuites", ValueType::kCommaList,
       Broker("ssl.cipher.suites", "List of all valid cipher suites for this cluster, separated by comma.")},
      {"OffsetsRetentionMinutes", ValueType::kInt64Value,
       Broker("offsets.retention.minutes",
              "Offset storage time after a consumer group loses all its consumers. Default value: 10080.")},
      {"SaslEnabledMechanisms", ValueType::kCommaList,
       Broker("sasl.enabled.mechanisms",
              "List of all valid sasl enabled mechanisms for this cluster, separated by comma.")},
  };
  return *kRows;
}

// Works like KafkaConfigRecord, with the same lifetime. CompressionType appears in both tables and
// yields the same flag, "compression-type", so rows of the two records cannot share a command
// unless that one is skipped in one of them.
const std::vector<RecordField>& TopicConfigRecord() {
  static const auto* const kRows = new std::vector<RecordField>{
      {"CleanupPolicy", ValueType::kEnum,
       Topic("cleanup.policy", "Possible values are: compact, delete, compact_and_delete.")},
      {"CompressionType", ValueType::kEnum,
       Topic("compression.type", "Possible values are: gzip, snappy, lz4, zstd, producer, uncompressed.")},
      {"DeleteRetentionMs", ValueType::kInt64Value,
       Topic("delete.retention.ms",
             "The amount of time in milliseconds to retain delete tombstone markers for log compacted topics.")},
      {"FileDeleteDelayMs", ValueType::kInt64Value,
       Topic("file.delete.delay.ms", "The time to wait before deleting a file from the filesystem.")},
      {"FlushMessages", ValueType::kInt64Value,
       Topic("flush.messages",
             "The number of messages accumulated on a log partition before messages are flushed to disk.")},
      {"FlushMs", ValueType::kInt64Value,
       Topic("flush.ms",
             "The maximum time in milliseconds that a message in the topic is kept in memory before flushed to "
             "disk.")},
      {"MinCompactionLagMs", ValueType::kInt64Value,
       Topic("min.compaction.lag.ms",
             "The minimum time in milliseconds a message will remain uncompacted in the log.")},
      {"RetentionBytes", ValueType::kInt64Value,
       Topic("retention.bytes",
             "The maximum size a partition can grow to before Kafka will discard old log segments to free up space "
             "if the `delete` [cleanup_policy] is in effect. It is helpful if you need to control the size of log "
             "due to limited disk space.")},
      {"RetentionMs", ValueType::kInt64Value,
       Topic("retention.ms", "The number of milliseconds to keep a log segment's file before deleting it.")},
      {"MaxMessageBytes", ValueType::kInt64Value,
       Topic("max.message.bytes", "The largest record batch size allowed in topic.")},
      {"MinInsyncReplicas", ValueType::kInt64Value,
       Topic("min.insync.replicas",
             "This configuration specifies the minimum number of replicas that must acknowledge a write to topic "
             "for the write to be considered successful (when a producer sets acks to \"all\").")},
      {"SegmentBytes", ValueType::kInt64Value,
       Topic("segment.bytes",
             "This configuration controls the segment file size for the log. Retention and cleaning is always done "
             "a file at a time so a larger segment size means fewer files but less granular control over "
             "retention.")},
      {"Preallocate", ValueType::kOptionalBool,
       Topic("preallocate", "True if we should preallocate the file on disk when creating a new log segment.")},
  };
  return *kRows;
}

// Makes one flag row per setting, in table order. `prefix` is the path of the message holding the
// record, without a trailing dot: with "a.config_3", the row RetentionMs gets the path
// "a.config_3.retention_ms".
std::vector<resourcecmd::Field> RecordRows(const std::vector<RecordField>& record, const std::string& prefix,
                                           const std::string& skip) {
  std::vector<resourcecmd::Field> rows;
  for (const RecordField& f : record) {
    // `skip` is compared with the table's spelling, such as "CleanupPolicy", not with the flag or
    // the field name. An empty `skip` leaves out nothing, as no row has an empty name.
    if (f.name == skip) continue;
    rows.push_back({.flag = reflectutil::ToKebabCase(f.name),
                    .type = f.type,
                    .usage = f.usage,
                    .path = prefix + "." + reflectutil::ToSnakeCase(f.name),
                    .bare_usage = f.type == ValueType::kEnum,
                    .trimmed = f.type == ValueType::kEnum});
  }
  return rows;
}

// Gives the suffix that a version has in field names: "2.8" becomes "2_8", while "3.5" and "3"
// both become "3", since one message serves the whole 3 line. Other input, the empty string
// included, gives an empty suffix. This only translates; CopyToVersion is where unsupported
// versions are refused.
std::string VersionToConfigVersion(const std::string& version) {
  if (version.empty()) return "";
  if (version[0] == '2') {
    std::string out = version;
    // Just the first dot is replaced, so "2.8.1" would become "2_8.1".
    const size_t dot = out.find('.');
    if (dot != std::string::npos) out[dot] = '_';
    return out;
  }
  if (version[0] == '3') return "3";
  return "";
}

// Makes `holder` carry the record in the member that belongs to `version`. `member_prefix` ends
// right before the version suffix, so "config_" selects the members "config_3" and "config_2_8",
// and `holder` must have both. `by_name`, when not empty, is the protobuf name of a single enum
// field to be matched by value name instead of by number.
fendral::errors::Error CopyToVersion(gp::Message& holder, const std::string& member_prefix, const std::string& version,
                                     const std::string& by_name) {
  const gp::Descriptor* d = holder.GetDescriptor();
  const gp::Reflection* r = holder.GetReflection();
  const gp::FieldDescriptor* v3 = d->FindFieldByName(member_prefix + "3");
  // The dot is required: "3.5" passes, while a bare "3" falls through to the error below.
  if (version.size() >= 2 && version.rfind("3.", 0) == 0) {
    // Bound into the version-3 message already; a record given nothing
    // still chooses it.
    r->MutableMessage(&holder, v3);
    return {};
  }
  // Checked before anything is moved, so an unsupported version leaves `holder` as it was.
  if (version != "2.8") {
    return framework::clierrors::Newf("Kafka version {} is not supported by current version of oru",
                                      pkg::strutil::Quote(version));
  }
  const gp::FieldDescriptor* v28 = d->FindFieldByName(member_prefix + "2_8");
  // The record needs a copy of its own because choosing the 2.8 member below destroys the
  // version-3 message that GetMessage refers to. If the version-3 member was never set, GetMessage
  // returns the default instance and the copy is simply empty.
  std::unique_ptr<gp::Message> record(r->GetMessage(holder, v3).New());
  record->CopyFrom(r->GetMessage(holder, v3));
  gp::Message* target = r->MutableMessage(&holder, v28);  // clears the version-3 member
  // The field named by `by_name` is held back here, since a plain copy would carry its number into
  // an enum that may number the values differently.
  reflectutil::CopyConfigFields(*record, *target, by_name.empty() ? std::set<std::string>{} : std::set<std::string>{by_name});
  if (!by_name.empty()) {
    const gp::FieldDescriptor* from = record->GetDescriptor()->FindFieldByName(by_name);
    // An unset field reads as its default value, so the name of that value must exist in the 2.8
    // enum too.
    const gp::EnumValueDescriptor* value = record->GetReflection()->GetEnum(*record, from);
    const gp::FieldDescriptor* to = target->GetDescriptor()->FindFieldByName(by_name);
    const gp::EnumValueDescriptor* same = to->enum_type()->FindValueByName(value->name());
    // By this point `holder` has already been switched to the 2.8 member and the other fields are
    // copied, so after this error its contents no longer match what was passed in.
    if (same == nullptr) {
      return framework::clierrors::Newf("Cleanup policy {} is not supported by Kafka {}", value->name(), version);
    }
    // `same` comes from the target's own enum, which gives the right number for 2.8 even where
    // version 3 uses another.
    target->GetReflection()->SetEnum(target, to, same);
  }
  return {};
}

// Tells whether the record in `member` has at least one setting. Presence of the member is not
// enough, because CopyToVersion creates an empty record just to choose the version. `member` must
// name a singular message field of `holder`.
bool HoldsSettings(const gp::Message& holder, const std::string& member) {
  const gp::FieldDescriptor* f = holder.GetDescriptor()->FindFieldByName(member);
  const gp::Reflection* r = holder.GetReflection();
  if (!r->HasField(holder, f)) return false;
  const gp::Message& record = r->GetMessage(holder, f);
  std::vector<const gp::FieldDescriptor*> set;
  // ListFields reports just the fields that are set: an empty list, or an enum without explicit
  // presence left at zero, does not count, whereas a present wrapper message counts even when the
  // value inside is 0.
  record.GetReflection()->ListFields(record, &set);
  return !set.empty();
}

// Moves mask paths from the version-3 member to that of `version`. With `prefix3` "a.config_3" and
// version "2.8", "a.config_3.flush_ms" becomes "a.config_2_8.flush_ms"; with "3.5" the paths come
// out unchanged.
void RenameConfigPaths(gp::FieldMask& mask, const std::string& prefix3, const std::string& version) {
  // Drops the final "3" of `prefix3` and puts the version's suffix in its place, so `prefix3` has
  // to end in that digit.
  const std::string to = prefix3.substr(0, prefix3.size() - 1) + VersionToConfigVersion(version);
  for (std::string& path : *mask.mutable_paths()) {
    // The prefix is searched for anywhere in the path and its first occurrence replaced; paths
    // without it, such as those of other settings, are kept as they are.
    const size_t at = path.find(prefix3);
    if (at != std::string::npos) path.replace(at, prefix3.size(), to);
  }
}

// Converts the texts to enum numbers in order of first appearance and stops at the first one that
// names no mechanism. An empty list gives an empty result, not an error.
fendral::errors::Result<std::vector<int>> SaslMechanismsToGRPC(const std::vector<std::string>& texts) {
  std::vector<int> out;
  for (const std::string& text : texts) {
    const int n = enumnames::FindSaslMechanism(text);
    // Zero stands for both an unknown name and the unspecified value, so "unspecified" cannot be
    // requested explicitly either.
    if (n == 0) {
      return framework::clierrors::Newf("not supported sasl mechanism: {}. Valid values: {}", pkg::strutil::Quote(text),
                                        enumnames::AllValidSaslMechanisms());
    }
    // Duplicates are found by number, not by text, so "scram-sha-256" followed by "SCRAM_SHA_256"
    // adds one entry. The linear search suits a result that can be no longer than the enum's list
    // of values.
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  }
  return out;
}

}  // namespace cli::public_::mdb::kafka
