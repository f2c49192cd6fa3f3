// Every move end to end: its destination folder flags are checked before
// anything is looked up, the moved object's name included.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// The words of every command that moves an object to another folder.
const std::vector<std::vector<std::string>>& Moves() {
  static const auto* const kMoves = new std::vector<std::vector<std::string>>{
      {"compute", "instance", "move"},
      {"compute", "disk", "move"},
      {"vpc", "network", "move"},
      {"vpc", "subnet", "move"},
      {"vpc", "security-group", "move"},
      {"vpc", "route-table", "move"},
      {"vpc", "address", "move"},
      {"vpc", "gateway", "move"},
      {"zvdb", "database", "move"},
      {"managed-postgresql", "cluster", "move"},
      {"managed-mysql", "cluster", "move"},
      {"managed-mongodb", "cluster", "move"},
      {"managed-clickhouse", "cluster", "move"},
      {"managed-redis", "cluster", "move"},
      {"managed-kafka", "cluster", "move"},
  };
  return *kMoves;
}

TEST(MoveTest, TheDestinationFlagsAreCheckedBeforeAnyCall) {
  auto cloud = TestCloud::Start();
  struct Destination {
    std::string name;
    std::vector<std::string> flags;
    std::string err;
  } destinations[] = {
      {"neither flag", {}, "ERROR: either --destination-folder-id or --destination-folder-name are required\n"},
      {"both flags",
       {"--destination-folder-id", "folder-2", "--destination-folder-name", "prod", "--cloud-id", "cloud-1"},
       "ERROR: only one of --destination-folder-id or --destination-folder-name should be passed\n"},
  };
  std::vector<CliCase> cases;
  for (const auto& words : Moves()) {
    for (const auto& d : destinations) {
      // The object by its name, which would be looked up in the folder.
      std::vector<std::string> args = words;
      args.insert(args.end(), {"object-1", "--folder-id", "folder-1"});
      args.insert(args.end(), d.flags.begin(), d.flags.end());
      cases.push_back({.name = words[0] + " " + words[1] + ": " + d.name,
                       .args = std::move(args),
                       .exit_code = 1,
                       .out = "",
                       .err_contains = d.err,
                       .calls = {}});
    }
  }
  RunCases(*cloud, cases);
}

}  // namespace
}  // namespace oru::testing
