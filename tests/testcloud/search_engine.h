// The managed Elasticsearch and OpenSearch services of the test cloud, as two
// engine rows (test_cloud_engines.h): Create and Restore make a cluster's
// configuration from its config_spec and leave it running, Restore makes a
// cluster as Create does, Start, Stop and Move change it, and ListBackups
// gives the backups made from it. OpenSearch node groups live inside the
// cluster's configuration (config.opensearch.node_groups and
// config.dashboards.node_groups) and are added, changed by their update mask
// and removed one at a time; node-group names are unique within a cluster
// across both parts.
#pragma once

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

const EngineRow& ElasticsearchEngine();
const EngineRow& OpenSearchEngine();

}  // namespace tests::testcloud
