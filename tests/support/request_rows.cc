#include "tests/support/request_rows.h"

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {

void RunRequestRows(tests::testcloud::TestCloud& cloud, const std::vector<std::string>& prefix,
                    const std::vector<std::string>& suffix, const std::string& method,
                    const std::vector<RequestRow>& rows) {
  for (const RequestRow& row : rows) {
    std::vector<std::string> args = prefix;
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.insert(args.end(), suffix.begin(), suffix.end());
    SCOPED_TRACE(::testing::PrintToString(row.args));
    cloud.ClearCalls();
    RunResult r = RunCase(cloud, {.args = args});
    std::vector<std::string> sent;
    for (const ExpectedCall& call : RecordedCalls(cloud)) {
      if (call.method.ends_with(method)) sent.push_back(call.request);
    }
    if (row.request.empty()) {
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
      EXPECT_TRUE(sent.empty()) << sent.front();
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(sent, std::vector<std::string>{row.request});
    }
  }
}

}  // namespace oru::testing
