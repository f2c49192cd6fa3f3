// The help of the commands whose flags stand in an order of their group's
// own (the object, --async and the group's extras where the group puts them,
// not where the generic builders would). The goldens are in
// tests/testdata/help: after a deliberate change ORU_UPDATE_GOLDENS=1
// rewrites them, and the flags in the diff are checked against the group's
// order.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

TEST(FlagOrderHelpTest, Goldens) {
  ExpectHelp({
      {{"load-balancer", "target-group", "update"}},
      {{"load-balancer", "target-group", "add-targets"}},
      {{"load-balancer", "target-group", "remove-targets"}},
      {{"load-balancer", "network-load-balancer", "create"}},
      {{"load-balancer", "network-load-balancer", "update"}},
      {{"load-balancer", "network-load-balancer", "attach-target-group"}},
      {{"load-balancer", "network-load-balancer", "detach-target-group"}},
      {{"load-balancer", "network-load-balancer", "add-listener"}},
      {{"load-balancer", "network-load-balancer", "remove-listener"}},
      {{"application-load-balancer", "virtual-host", "create"}},
      {{"application-load-balancer", "virtual-host", "update"}},
      {{"desktops", "group", "add-access-bindings"}},
      {{"desktops", "group", "remove-access-bindings"}},
      {{"organization-manager", "group", "list-access-bindings"}},
      {{"organization-manager", "group", "set-access-bindings"}},
      {{"dataproc", "cluster", "update"}},
      {{"dataproc", "cluster", "stop"}},
      {{"iot", "registry", "zvds-export", "add"}},
      {{"iot", "device", "create"}},
      {{"iot", "device", "update"}},
      {{"iot", "broker", "update"}},
      {{"managed-clickhouse", "cluster", "create"}},
      {{"compute", "disk", "move"}},
      {{"compute", "instance", "move"}},
      {{"compute", "instance", "create-with-container"}},
      {{"compute", "instance", "update-container"}},
      {{"managed-postgresql", "cluster", "move"}},
      {{"managed-mysql", "cluster", "move"}},
      {{"managed-clickhouse", "cluster", "move"}},
      {{"managed-mongodb", "cluster", "move"}},
      {{"managed-redis", "cluster", "move"}},
      {{"managed-redis", "cluster", "start-failover"}},
      {{"managed-kafka", "cluster", "move"}},
      {{"managed-kafka", "cluster", "update"}},
      {{"serverless", "container", "update"}},
      {{"serverless", "function", "update"}},
      {{"managed-opensearch", "cluster", "backup"}},
  });
}

}  // namespace
}  // namespace oru::testing
