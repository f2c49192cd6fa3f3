// Folders for the benchmarks of long lists.
//
//   tests::testcloud::PutBenchFolders(*cloud, 10000);
#pragma once

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// `count` active folders in the cloud "bench-cloud": "bench-folder-N", named
// "bench-N", made one second apart from 1700000001 on (N from 1).
void PutBenchFolders(TestCloud& cloud, int count);

}  // namespace tests::testcloud
