#include "tests/support/in_process_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_deps.h"

namespace oru::testing {

void RunInProcessCases(tests::testcloud::TestCloud& cloud, const std::shared_ptr<sdk::SDK>& sdk,
                       const std::function<cli::framework::Command()>& make_root,
                       const std::vector<InProcessCase>& cases) {
  for (const InProcessCase& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.ClearCalls();
    cli::framework::Command root = make_root();
    FolderDeps deps;
    deps.sdk = sdk;
    deps.format = "json";
    auto err = Execute(root, deps, c.args);
    if (c.error.empty()) {
      EXPECT_EQ(err, nullptr) << fendral::errors::TextOf(err);
    } else {
      EXPECT_NE(fendral::errors::TextOf(err).find(c.error), std::string::npos) << fendral::errors::TextOf(err);
    }
    std::vector<std::string> got, want;
    for (const auto& call : RecordedCalls(cloud)) got.push_back(call.method + " " + call.request);
    for (const auto& call : c.calls) want.push_back("/zarvok.cloud." + call.method + " " + call.request);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace oru::testing
