#include "cli/pkg/cmdcommon/internal/accessspec/subject.h"

#include <gtest/gtest.h>

namespace cli::cmdcommon::accessspec {
namespace {

TEST(SubjectTest, ParsesTypeAndIdAtTheFirstColon) {
  auto s = ParseSubject("a:b:c");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->type(), "a");
  EXPECT_EQ(s->id(), "b:c");
  for (const char* bad : {"abc", ":x", "x:", ""}) {
    auto r = ParseSubject(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error()->Text(), std::string("expect subject in TYPE:ID format, but got \"") + bad + "\"");
  }
}

TEST(SubjectTest, AccountsComeBeforeTheSwitchAndTheRawText) {
  EXPECT_EQ(SubjectText("sa", "ua", true, "x:y"), "serviceAccount:sa");
  EXPECT_EQ(SubjectText("", "ua", true, "x:y"), "userAccount:ua");
  EXPECT_EQ(SubjectText("", "", true, "x:y"), "system:allAuthenticatedUsers");
  EXPECT_EQ(SubjectText("", "", false, "x:y"), "x:y");
}

}  // namespace
}  // namespace cli::cmdcommon::accessspec
