// What the group's commands share: how a Kafka cluster is named on the
// command line, the engine row, and the subgroups.
#pragma once

#include <string>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::mdb::kafka {

#define KAFKA_PACKAGE "zarvok.cloud.mdb.kafka.v1."

framework::Command ClusterCMD();
framework::Command TopicCMD();
framework::Command UserCMD();
framework::Command ConnectorCMD();
framework::Command MirrormakerCMD();
framework::Command S3SinkCMD();

const resolver::Description& ClusterDescription();
const engine::Engine& KafkaEngine();

// The log line of a record: "host - origin: [severity] time message".
std::string FormatKafkaLogLine(const engine::LogRecord& record);

// The cluster's Kafka version, read with one Get.
fendral::errors::Result<std::string> ClusterVersion(const framework::Context& ctx, sdk::SDK& sdk,
                                                    const std::string& cluster_id);

}  // namespace cli::public_::mdb::kafka
