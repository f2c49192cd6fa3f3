/*
 * Builds the managed-kafka command, also reachable as kafka, and gives the framework a callback
 * that assembles the six subgroups when it is called, not while this command is being built.
 */
#include "cli/pkg/public/mdb/kafka/kafka.h"

#include "cli/pkg/public/mdb/kafka/cluster_cmd.h"

namespace cli::public_::mdb::kafka {

framework::Command CMD() {
  return framework::Command{
      .use = "managed-kafka",
      .aliases = {"kafka"},
      .short_help = "Manage Apache Kafka clusters, brokers, topics, users and connectors.",
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{ClusterCMD(),   TopicCMD(),       UserCMD(),
                                                   ConnectorCMD(), MirrormakerCMD(), S3SinkCMD()};
          },
  };
}

}  // namespace cli::public_::mdb::kafka
