/*
 * Covers the environment switch, the skip mark on command groups and the full pair of hooks. The
 * last test runs against a local HTTP server and sleeps past the one-second threshold, so that the
 * outcome does not depend on how fast the check is.
 */
#include "cli/pkg/components/update_checker.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/testing_http_server.h"
#include "pkg/fs/fs.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"

namespace cli::components {
namespace {

using oru::testing::TestingHttpServer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Points the check at the test's own server and lets a test switch updates off between runs, as
// both fields are read at each call.
class SourceDeps : public oru::testing::FakeDeps {
 public:
  std::string source;
  bool disabled = false;
  std::string UpdateSource() const override { return source; }
  bool UserDisabledUpdate() const override { return disabled; }
};

TEST(UpdateCheckerTest, OnlyInteractiveRunsWithoutTheExactWordFalse) {
  struct Case {
    const char* env;  // null: unset
    bool interactive;
    bool on;
  };
  // Only the exact lower-case word turns the check off: "False" and "0" leave it on.
  const Case cases[] = {{nullptr, true, true}, {"false", true, false}, {"False", true, true},
                        {"0", true, true},     {nullptr, false, false}};
  for (const auto& c : cases) {
    if (c.env) {
      ::setenv("ORU_CLI_UPDATE_CHECK", c.env, 1);
    } else {
      ::unsetenv("ORU_CLI_UPDATE_CHECK");
    }
    EXPECT_EQ(UpdateCheckEnabled(c.interactive), c.on) << (c.env ? c.env : "unset");
  }
  ::unsetenv("ORU_CLI_UPDATE_CHECK");
}

TEST(UpdateCheckerTest, SkipMarkCoversTheWholeGroup) {
  framework::Command root{.use = "oru",
                          .sub_commands = {{.use = "components", .sub_commands = {{.use = "update"}},
                                            .skip_update_check = true},
                                           {.use = "version"}}};
  // The links are set once the tree is in place, since they point at the elements themselves.
  for (auto& g : root.sub_commands) {
    g.parent = &root;
    for (auto& c : g.sub_commands) c.parent = &g;
  }
  // "update" has no mark of its own; the climb finds it on "components". "version" climbs to the
  // root and finds none.
  EXPECT_TRUE(UpdateDisabled(root.sub_commands[0].sub_commands[0]));
  EXPECT_FALSE(UpdateDisabled(root.sub_commands[1]));
}

TEST(UpdateCheckerTest, NoticeAfterALongCommandWhenOutdated) {
  TestingHttpServer srv({{"/release/stable", {200, "OK", "99.0.0"}}});
  std::string dir = oru::testing::MakeTempDir();
  SourceDeps deps;
  deps.source = srv.URL();
  deps.config_path = dir + "/config.yaml";
  framework::Command cmd{.use = "version", .deps = &deps};
  auto ctx = pkg::context::Context::Background();

  UpdateChecker checker;
  ASSERT_EQ(checker.PreRun(ctx, &cmd, {}), nullptr);
  // 1050 ms is above the threshold, so PostRun waits for the result instead of giving up when it
  // is not there yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));  // a command of more than a second waits
  ASSERT_EQ(checker.PostRun(ctx, &cmd, {}), nullptr);
  EXPECT_THAT(deps.err.str(), StartsWith("There is a new oru version '99.0.0' available. Current version: '"));
  EXPECT_THAT(deps.err.str(), HasSubstr("self-update is not available"));
  EXPECT_EQ(srv.Requests().size(), 1u);

  // The record keeps the next run from asking again; --disable-update skips it all.
  size_t printed = deps.err.str().size();
  // A fresh checker with the same config path: the request count stays at 1 and the output does
  // not grow.
  UpdateChecker second;
  second.PreRun(ctx, &cmd, {});
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  second.PostRun(ctx, &cmd, {});
  EXPECT_EQ(srv.Requests().size(), 1u);
  EXPECT_EQ(deps.err.str().size(), printed);
  // The stored record is deleted as well, so only the switch can explain that no request follows.
  // No sleep is needed, because PreRun starts no thread here.
  deps.disabled = true;
  ::unlink((dir + "/.last_update_check.json").c_str());
  UpdateChecker off;
  off.PreRun(ctx, &cmd, {});
  off.PostRun(ctx, &cmd, {});
  EXPECT_EQ(deps.err.str().size(), printed);
  EXPECT_EQ(srv.Requests().size(), 1u);
}

}  // namespace
}  // namespace cli::components
