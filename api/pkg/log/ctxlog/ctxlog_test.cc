/*
 * Checks that a context returns the very logger put into it, and otherwise one that is disabled
 * even at the fatal level.
 */
#include "api/pkg/log/ctxlog/ctxlog.h"

#include <gtest/gtest.h>

namespace api::log::ctxlog {
namespace {

TEST(CtxlogTest, CarriesTheLoggerOrGivesANopLogger) {
  auto ctx = pkg::context::Context::Background();
  EXPECT_FALSE(ContextLogger(ctx)->Enabled(Level::kFatal));
  auto mine = std::make_shared<Logger>(NewIOCore(Level::kDebug, NewJSONEncoder({}), std::make_shared<pkg::ioutil2::DiscardWriter>()));
  auto with = WithLogger(ctx, mine);
  EXPECT_EQ(ContextLogger(with), mine);
  // WithLogger left the first context unchanged.
  EXPECT_FALSE(ContextLogger(ctx)->Enabled(Level::kFatal));
}

}  // namespace
}  // namespace api::log::ctxlog
