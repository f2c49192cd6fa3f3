// The help of the container group, of each of its own subgroups (the
// cluster and node-group trees have theirs with the Kubernetes group) and of
// configure-docker. The goldens are in tests/testdata/help: after a
// deliberate change ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is
// checked line by line.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

TEST(ContainerHelpTest, Goldens) {
  ExpectHelp({
      {{"container"}},
      {{"container", "registry"}},
      {{"container", "repository"}},
      {{"container", "repository", "lifecycle-policy"}},
      {{"container", "image"}},
      {{"container", "registry", "configure-docker"}},
  });
}

}  // namespace
}  // namespace oru::testing
