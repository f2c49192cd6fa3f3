// The managed Kafka service of the test cloud and the zvdb databases, as two
// engine rows (test_cloud_engines.h), all by reflection. Kafka: Create keeps
// the request's config_spec as the cluster's config, Update applies its
// config_spec.* mask paths there, Start, Stop, Move and RescheduleMaintenance
// change the cluster; topics, users (with grant and revoke of permissions by
// topic) and connectors (paused and resumed) are cluster parts, those of a
// create request's specs included, and the brokers that a create request
// asks for in each of its zones are its hosts; ListLogs and StreamLogs serve
// seeded records. zvdb: databases started, stopped and moved; Backup makes a
// backup that BackupService keeps, with the paths it holds, and Restore
// needs one.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kKafkaStreamLogs = "zarvok.cloud.mdb.kafka.v1.ClusterService.StreamLogs";

const EngineRow& KafkaEngine();
const EngineRow& ZvdbEngine();

}  // namespace tests::testcloud
