// Table-driven cases of commands that run in-process under a test root (the
// groups not on the command line yet, mounted there as released), against
// the test cloud, in the profile of FolderDeps with JSON output.
//
//   RunInProcessCases(*cloud, sdk, [] { return Root(); },
//                     {{.name = "get", .args = {"thing", "get", "t1"},
//                       .calls = {{"things.v1.ThingService/Get", R"({"thing_id":"t1"})"}}}});
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "sdk/sdk.h"
#include "tests/support/cli_cases.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

struct InProcessCase {
  std::string name;
  std::vector<std::string> args;
  // The error's text contains this; empty: success.
  std::string error;
  // The calls in any order (the lookups of a name run at once), each method
  // after "/zarvok.cloud.": "logging.v1.ExportService/Run".
  std::vector<ExpectedCall> calls;
};

// Runs each case on a fresh root from `make_root`, with the calls cleared
// first, as a SCOPED_TRACE.
void RunInProcessCases(tests::testcloud::TestCloud& cloud, const std::shared_ptr<sdk::SDK>& sdk,
                       const std::function<cli::framework::Command()>& make_root,
                       const std::vector<InProcessCase>& cases);

}  // namespace oru::testing
