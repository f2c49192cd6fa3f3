// The paging rule on its own: which tokens end a walk, and its page bound.
#include "sdk/pkg/grpcclient/page_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdk::grpcclient {
namespace {

TEST(PageWalkTest, ATokenFollowedBeforeEndsTheWalk) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> tokens;  // the replies' tokens, in order
    int failing;                      // the page that fails, 0 for none
  };
  const std::vector<Case> cases = {
      {"new tokens, then the end", "", {"a", "b", "c", ""}, 0},
      {"an empty token is the end however often it comes", "", {"", ""}, 0},
      {"the same token twice in a row", "", {"a", "a"}, 2},
      {"a loop back over several pages", "", {"a", "b", "c", "b"}, 4},
      {"the token the walk started from", "s", {"a", "s"}, 2},
      {"a second walk begins afresh", "", {"a"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageWalk walk("sample.List");
    walk.Begin("a");
    walk.Begin(c.start);
    int failed = 0;
    for (size_t i = 0; i < c.tokens.size() && failed == 0; ++i) {
      if (walk.Follow(c.tokens[i])) failed = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(failed, c.failing);
  }
}

TEST(PageWalkTest, AWalkEndsAtItsPageBound) {
  PageWalk walk("sample.List");
  walk.Begin("");
  for (size_t i = 1; i < PageWalk::kMaxPages; ++i) ASSERT_EQ(walk.Follow("t" + std::to_string(i)), nullptr) << i;
  auto err = walk.Follow("last");
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Text().find("after 100000 pages"), std::string::npos) << err->Text();
  // The last page of a walk that long is still its end.
  PageWalk ends("sample.List");
  for (size_t i = 1; i < PageWalk::kMaxPages; ++i) ASSERT_EQ(ends.Follow("t" + std::to_string(i)), nullptr);
  EXPECT_EQ(ends.Follow(""), nullptr);
}

}  // namespace
}  // namespace sdk::grpcclient
