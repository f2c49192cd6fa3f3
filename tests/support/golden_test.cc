#include "tests/support/golden.h"

#include <gtest/gtest.h>

namespace oru::testing {
namespace {

// The hunk a golden mismatch shows: context around the changed lines, the
// ranges counted as a unified diff counts them, a missing last line feed
// marked, and long runs of changes cut short.
TEST(GoldenTest, FirstDifference) {
  const struct {
    const char* what;
    std::string want;
    std::string got;
    size_t max_lines;
    std::string diff;
  } cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", 20, ""},
      {"a line in the middle, three lines of context each side", "a\nb\nc\nd\ne\nf\ng\nh\n",
       "a\nb\nc\nd\nX\nf\ng\nh\n", 20, "@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+X\n f\n g\n h\n"},
      {"a line added at the end", "a\n", "a\nb\n", 20, "@@ -1,1 +1,2 @@\n a\n+b\n"},
      {"an empty golden", "", "x\n", 20, "@@ -0,0 +1,1 @@\n+x\n"},
      {"the last line feed missing", "a\nb\n", "a\nb", 20,
       "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"changes beyond the limit", "a\nb\nc\n", "x\ny\nz\n", 1,
       "@@ -1,3 +1,3 @@\n-a\n-... (2 more)\n+x\n+... (2 more)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstDifference(c.want, c.got, c.max_lines), c.diff) << c.what;
  }
}

}  // namespace
}  // namespace oru::testing
