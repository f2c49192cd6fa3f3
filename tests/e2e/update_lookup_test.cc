// Update commands that look their object up before they build the update
// mask: with nothing to change and an object that does not exist, the answer
// is the lookup's not-found error, not "no fields to update". The network
// load balancer's target group builds its mask first and keeps that answer.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

TEST(UpdateLookupTest, TheLookupComesBeforeTheMask) {
  auto cloud = TestCloud::Start();
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string cluster = "ERROR: cluster with name \"nope\" not found";
  const std::string named = "ERROR: cluster with id or name \"nope\" not found";
  const std::vector<Row> rows = {
      {{"application-load-balancer", "target-group", "update", "--name", "nope"},
       "ERROR: alb target group with name \"nope\" not found"},
      {{"dataproc", "cluster", "update", "--name", "nope"}, cluster},
      {{"dataproc", "cluster", "update", "--name", "nope", "--decommission-timeout", "30"}, cluster},
      {{"managed-kafka", "topic", "update", "t1", "--cluster-name", "nope"}, cluster},
      {{"managed-kafka", "user", "update", "u1", "--cluster-name", "nope"}, cluster},
      {{"managed-postgresql", "hosts", "update", "h1", "--cluster-name", "nope"}, cluster},
      {{"managed-mysql", "hosts", "update", "h1", "--cluster-name", "nope"}, cluster},
      {{"managed-postgresql", "cluster", "update-config", "nope"}, named},
      {{"managed-postgresql", "hosts", "update-config", "h1", "--cluster-name", "nope"}, cluster},
      {{"managed-mysql", "cluster", "update-config", "nope"}, named},
      {{"managed-mongodb", "cluster", "update-config", "nope"}, named},
      {{"managed-redis", "hosts", "update", "h1", "--cluster-name", "nope"}, cluster},
      {{"managed-redis", "cluster", "update-config", "nope"}, named},
      {{"managed-clickhouse", "shards", "update-config", "s1", "--cluster-name", "nope"}, cluster},
      {{"managed-elasticsearch", "extension", "update", "e1", "--cluster-name", "nope"}, cluster},
  };
  std::vector<CliCase> cases;
  for (const auto& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--folder-id", "folder-1"});
    std::string name;
    for (const auto& a : row.args) name += (name.empty() ? "" : " ") + a;
    cases.push_back({.name = name, .args = args, .exit_code = 1, .err_contains = row.err, .check_calls = false});
  }
  // The mask first: nothing is looked up.
  cases.push_back({.name = "network load balancer target group",
                   .args = {"load-balancer", "target-group", "update", "--name", "nope", "--folder-id", "folder-1"},
                   .exit_code = 1,
                   .err_contains = "ERROR: no fields to update",
                   .calls = {}});
  RunCases(*cloud, cases);
}

}  // namespace
}  // namespace oru::testing
