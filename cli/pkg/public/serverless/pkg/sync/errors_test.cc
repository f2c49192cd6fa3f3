#include "cli/pkg/public/serverless/pkg/sync/errors.h"

#include <gtest/gtest.h>

namespace cli::public_::serverless::pkgsync {
namespace {

// Each error is one value, so callers may compare with it.
TEST(ChannelErrorsTest, EachIsOneValue) {
  struct Case {
    const fendral::errors::Error& (*make)();
    const char* text;
  };
  const Case cases[] = {{ErrChannelClosed, "closed"}, {ErrAlreadyClosed, "already closed"}};
  for (const Case& c : cases) {
    ASSERT_NE(c.make(), nullptr);
    EXPECT_EQ(c.make(), c.make()) << c.text;
    EXPECT_EQ(fendral::errors::TextOf(c.make()), c.text);
  }
  EXPECT_NE(ErrChannelClosed(), ErrAlreadyClosed());
}

}  // namespace
}  // namespace cli::public_::serverless::pkgsync
