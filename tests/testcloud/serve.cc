/*
 * Hands a parent process the cloud's two connection values on standard output, then blocks the
 * calling thread on standard input.
 */
#include "tests/testcloud/serve.h"

#include <unistd.h>

#include <cstdio>

namespace tests::testcloud {

void ServeUntilInputCloses(const TestCloud& cloud) {
  std::printf("endpoint=%s\n", cloud.address().c_str());
  std::printf("ca-file=%s\n", cloud.ca_file().c_str());
  // Piped output is fully buffered, so without the flush a parent would wait for lines still held
  // here.
  std::fflush(stdout);
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
}

}  // namespace tests::testcloud
