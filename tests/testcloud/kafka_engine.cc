/*
 * Describes two managed services as constant data, one row for Kafka and one for zvdb, which the
 * shared engine code reads through the two accessor functions. The Kafka row points to a list of
 * verbs and a table of cluster parts; the zvdb row has verbs and a backup description instead of
 * parts. Nothing here runs per call, so a change in behaviour is a change of a table entry or a
 * field path.
 */
#include "tests/testcloud/kafka_engine.h"

#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace {

// Prefixes joined to the literal that follows at compile time: KF "TopicService" is
// zarvok.cloud.mdb.kafka.v1.TopicService. They are undefined again at the end.
#define KF "zarvok.cloud.mdb.kafka.v1."
#define ZV "zarvok.cloud.zvdb.v1."

constexpr std::string_view kKafkaVerbs[] = {"Create", "Update", "Start", "Stop", "Move", "RescheduleMaintenance",
    "StreamLogs", "ListLogs"};
constexpr std::string_view kZvdbVerbs[] = {"Start", "Stop", "Move"};

// Topics by topic_name, changed by the topic_spec.* paths of an update's mask.
constexpr PartKind kTopics = {
    .service = KF "TopicService",
    .type = KF "Topic",
    .owner_service = KF "ClusterService",
    .name_field = "topic_name",
    .methods = {{{"Get", PartVerb::kGet},
                 {"List", PartVerb::kList},
                 {"Create", PartVerb::kCreate, "topic_spec"},
                 {"Update", PartVerb::kUpdate, "topic_spec"},
                 {"Delete", PartVerb::kDelete}}},
    .with_owner = {{{"Create", "topic_specs"}}},
};

// Connectors by connector_name, made running and alive; a pause and a resume set their status.
constexpr PartKind kConnectors = {
    .service = KF "ConnectorService",
    .type = KF "Connector",
    .owner_service = KF "ClusterService",
    .name_field = "connector_name",
    .methods = {{{"Get", PartVerb::kGet},
                 {"List", PartVerb::kList},
                 {"Create", PartVerb::kCreate, "connector_spec"},
                 {"Update", PartVerb::kUpdate, "connector_spec"},
                 {"Delete", PartVerb::kDelete},
                 {"Pause", PartVerb::kSet, "status", {}, "PAUSED"},
                 {"Resume", PartVerb::kSet, "status", {}, "RUNNING"}}},
    .defaults = {{{"status", "RUNNING"}, {"health", "ALIVE"}}},
};

// Brokers, only listed: brokers_count of them (one where unset) in each zone of the create request.
constexpr PartKind KafkaHosts() {
  // Starts from the general host description, then replaces its methods and its link to Create, so
  // whatever Hosts put in those two fields does not count.
  PartKind kind = Hosts(KF "ClusterService", KF "Host", {}, {"role", "KAFKA"});
  kind.methods = {{{"ListHosts", PartVerb::kList}}};
  // Two zones with brokers_count 3 make six hosts; with the count unset they make two.
  kind.with_owner = {{{"Create", "config_spec.zone_id", {}, false, "config_spec.brokers_count"}}};
  return kind;
}

constexpr PartKind kKafkaParts[] = {
    kTopics,
    Users(KF "UserService", KF "User", KF "ClusterService", "permission", "topic_name"),
    kConnectors,
    KafkaHosts(),
};

}  // namespace

const EngineRow& KafkaEngine() {
  // Static, so the returned reference stays valid for the whole program.
  static constexpr EngineRow kRow = {
      .name = "kafka",
      .cluster_service = KF "ClusterService",
      .verbs = kKafkaVerbs,
      .parts = kKafkaParts,
  };
  return kRow;
}

const EngineRow& ZvdbEngine() {
  static constexpr EngineRow kRow = {
      .name = "zvdb",
      .cluster_service = ZV "DatabaseService",
      .verbs = kZvdbVerbs,
      .backups = {.cluster_service = ZV "DatabaseService",
                  .backup_service = ZV "BackupService",
                  .values = {{{"type", "USER"}, {"status", "READY"}}},
                  .owner_field = "database_id",
                  .source_field = "database_id",
                  .copy = {"backup_settings", "backup_settings"},
                  .paths = {"ListPaths", "backup_settings.source_paths"}},
  };
  return kRow;
}

#undef ZV
#undef KF

}  // namespace tests::testcloud
