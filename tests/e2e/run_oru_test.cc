// The runner of the real program: a run that ends without reading its
// standard input must not take the test program down with it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

TEST(RunOruTest, InputLeftUnreadEndsOnlyTheRun) {
  // Far more than a pipe holds: the writes meet a closed pipe.
  auto r = RunOru({"version"}, {.stdin_text = std::string(8 << 20, 'x')});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(" CLI "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace oru::testing
