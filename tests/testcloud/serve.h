// The test cloud as a program of its own (the demo's, a benchmark's): what
// a client needs printed, then served until standard input closes.
#pragma once

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// Prints "endpoint=<address>" and "ca-file=<path>" and returns once the
// program's standard input has closed.
void ServeUntilInputCloses(const TestCloud& cloud);

}  // namespace tests::testcloud
