/*
 * Checks that ORU_ASSIGN_OR_RETURN hands on values and stops at the first error.
 */
#include "fendral/errors/error.h"

#include <gtest/gtest.h>

namespace fendral::errors {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Plain("odd");
  return n / 2;
}

Result<int> Quarter(int n) {
  ORU_ASSIGN_OR_RETURN(int h, Half(n));
  ORU_ASSIGN_OR_RETURN(int q, Half(h));
  return q;
}

TEST(ResultTest, PropagatesTheFirstError) {
  EXPECT_EQ(*Quarter(8), 2);
  // Half(6) gives 3, so the error comes from the second Half.
  auto r = Quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()->Text(), "odd");
}

}  // namespace
}  // namespace fendral::errors
