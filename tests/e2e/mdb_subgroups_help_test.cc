// The subgroups the managed-database engine template lists from the rows of
// the groups that name verbs of their own, list them in an order of their
// own or word them their own way (the others' are in their groups' help
// tests). The goldens are in tests/testdata/help: after a deliberate change
// ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is checked line by line.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

TEST(MdbSubgroupsHelpTest, Goldens) {
  ExpectHelp({
      {{"redis", "cluster"}, "managed-redis_cluster"},
      {{"redis", "hosts"}, "managed-redis_hosts"},
      {{"redis", "backup"}, "managed-redis_backup"},
      {{"redis", "resource-preset"}, "managed-redis_resource-preset"},
      {{"greenplum", "cluster"}, "managed-greenplum_cluster"},
      {{"greenplum", "backup"}, "managed-greenplum_backup"},
      {{"elasticsearch", "cluster"}, "managed-elasticsearch_cluster"},
      {{"elasticsearch", "hosts"}, "managed-elasticsearch_hosts"},
      {{"elasticsearch", "resource-preset"}, "managed-elasticsearch_resource-preset"},
      {{"kafka", "cluster"}, "managed-kafka_cluster"},
  });
}

}  // namespace
}  // namespace oru::testing
