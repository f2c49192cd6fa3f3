// The data processing service of the test cloud, as one engine row
// (test_cloud_engines.h), all by reflection: Create makes the cluster
// running with the image version and Hadoop settings of its config spec,
// and the subclusters of the spec (kept by the subcluster service, which
// serves them by plain methods) with their hosts (cluster parts, listed by
// ListHosts); Update applies mask paths below "config_spec.hadoop" to the
// cluster's Hadoop settings; Start and Stop change its status; Delete takes
// its subclusters along. UI links are cluster parts that tests seed. A job
// made by plain methods is done at once, a cancelled one CANCELLED; jobs
// that run while their output is read are dataproc_jobs.h.
#pragma once

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

const EngineRow& DataprocEngine();

}  // namespace tests::testcloud
