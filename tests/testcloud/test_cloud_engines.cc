#include "tests/testcloud/test_cloud_engines.h"

#include "tests/testcloud/dataproc_engine.h"
#include "tests/testcloud/postgresql_engine.h"
#include "tests/testcloud/search_engine.h"

namespace tests::testcloud {

namespace {

constexpr EngineFn kDefaultEngines[] = {
    PostgreSQLEngine,
    ElasticsearchEngine,
    OpenSearchEngine,
    DataprocEngine,
};

}  // namespace

std::span<const EngineFn> DefaultEngines() { return kDefaultEngines; }

void InstallEngines(TestCloud& cloud, ClusterParts& parts, LogStreams& logs) {
  for (EngineFn engine : DefaultEngines()) {
    const EngineRow& row = engine();
    parts.Install(cloud, row.parts);
    logs.Install(cloud, row.log_streams);
    for (const Effect& e : row.effects) cloud.AddEffect(e);
    for (std::string_view m : row.makers) cloud.AddMaker(m);
    for (const ChildList& c : row.child_lists) cloud.AddChildList(c);
    if (row.install != nullptr) row.install(cloud, parts);
  }
}

}  // namespace tests::testcloud
