// The managed Elasticsearch and OpenSearch services of the test cloud, as two
// engine rows (test_cloud_engines.h): Create and Restore make a cluster's
// configuration from its config_spec and leave it running, Restore makes a
// cluster as Create does from a backup that BackupService keeps, Backup
// makes one, Start, Stop and Move change the cluster, and ListBackups gives
// the backups made from it; ListLogs and StreamLogs serve seeded records.
// Elasticsearch hosts (those of a create or restore request included),
// extensions by id (Update sets `active`), users and auth providers by name
// are cluster parts, as are OpenSearch hosts (seeded). OpenSearch node groups
// live inside the cluster's configuration (config.opensearch.node_groups and
// config.dashboards.node_groups) and are added, changed by their update mask
// and removed one at a time; node-group names are unique within a cluster
// across both parts.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kElasticsearchStreamLogs = "zarvok.cloud.mdb.elasticsearch.v1.ClusterService.StreamLogs";
inline constexpr std::string_view kOpenSearchStreamLogs = "zarvok.cloud.mdb.opensearch.v1.ClusterService.StreamLogs";

const EngineRow& ElasticsearchEngine();
const EngineRow& OpenSearchEngine();

}  // namespace tests::testcloud
