// The components group end to end: the real binary, copied into an
// installation directory of its own, updating from a loopback server.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/components/testing_http_server.h"
#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

using cli::components::TestingHttpServer;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// A fresh installation "<tmp>/zc" holding a copy of the binary.
struct Installation {
  std::string home = MakeTempDir();
  std::string dir = home + "/zc";
  std::string exe = dir + "/bin/oru";

  Installation() {
    auto r = RunBash("mkdir -p '" + dir + "/bin' '" + dir + "/.install' && cp '" + ORU_BINARY + "' '" + exe + "'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  RunResult Run(const std::string& args) {
    return RunBash("'" + exe + "' " + args, {{"HOME", home}, {"SHELL", "/bin/bash"}});
  }
};

TEST(ComponentsTest, StandaloneBinaryCannotUpdate) {
  auto r = RunOru({"components", "update", "extra", "words"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("ERROR: But oru seems to be installed as a standalone binary, thus self-update is not "
                               "available.\nPlease reinstall oru following the instructions on the page "));
  EXPECT_THAT(r.err, HasSubstr("/cli/quickstart#install"));
}

TEST(ComponentsTest, HelpHidesPostUpdate) {
  auto r = RunOru({"components", "--help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("update"));
  EXPECT_THAT(r.out, HasSubstr("restore"));
  EXPECT_THAT(r.out, Not(HasSubstr("post-update")));
}

TEST(ComponentsTest, RestoreWithoutBackupAndPostUpdate) {
  Installation inst;
  auto restore = inst.Run("components restore");
  EXPECT_EQ(restore.exit_code, 1);
  EXPECT_EQ(restore.err, "Restoring backup...\nERROR: there is nothing to restore to. Has something been changed?\n");

  auto post = inst.Run("components post-update");
  EXPECT_EQ(post.exit_code, 0) << post.err;
  EXPECT_EQ(post.err, "Now we have zsh completion. Type \"echo 'source " + inst.dir +
                          "/completion.zsh.inc' >>  ~/.zshrc\" to install it");
  EXPECT_EQ(ModeOf(inst.dir + "/bin/docker-credential-oru"), 0755);
  EXPECT_EQ(ModeOf(inst.dir + "/completion.bash.inc"), 0644);
  EXPECT_EQ(ModeOf(inst.dir + "/completion.zsh.inc"), 0644);
  EXPECT_EQ(inst.Run("components post-update").err, "");
}

TEST(ComponentsTest, UpdateFromLoopbackSource) {
  Installation inst;
  {
    TestingHttpServer latest({{"/release/stable", {200, "OK", "0.0.1\n"}}});
    auto r = inst.Run("components update --update-source " + latest.URL());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "Current version is the latest, no need to update.\n");
    EXPECT_THAT(Read(inst.home + "/.config/zarvok-cloud/.last_update_check.json"), HasSubstr("check-timestamp"));
  }
  {
    TestingHttpServer bad({{"/release/stable", {200, "OK", "99.0.0"}},
                           {"/release/99.0.0/linux/amd64/oru", {200, "OK", "<html>not a program</html>"}}});
    auto r = inst.Run("components update --update-source " + bad.URL());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr("is not a linux/amd64 executable"));
    EXPECT_FALSE(std::ifstream(inst.dir + "/.install/.backup/bin/oru").good());
    EXPECT_FALSE(std::ifstream(inst.home + "/zc-staging").good());
  }
  TestingHttpServer good({{"/release/stable", {200, "OK", "99.0.0"}},
                          {"/release/99.0.0/linux/amd64/oru", {200, "OK", Read(ORU_RELEASE_BINARY)}}});
  auto r = inst.Run("components update --update-source " + good.URL());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "Installing oru 99.0.0 ...\nUpdate is complete!\nPlease reload your shell for changes to take "
                   "place.\nNow we have zsh completion. Type \"echo 'source " +
                       inst.dir + "/completion.zsh.inc' >>  ~/.zshrc\" to install it\n");
  EXPECT_EQ(ModeOf(inst.exe), 0755);
  EXPECT_EQ(ModeOf(inst.dir + "/bin/docker-credential-oru"), 0755);
  EXPECT_TRUE(std::ifstream(inst.dir + "/.install/.backup/bin/oru").good());

  auto restore = inst.Run("components restore");
  EXPECT_EQ(restore.exit_code, 0) << restore.err;
  EXPECT_EQ(restore.err, "Restoring backup...\nRestoration done!\n");
  EXPECT_TRUE(std::ifstream(inst.dir + "/.install/.trash/bin/docker-credential-oru").good());
}

}  // namespace
}  // namespace oru::testing
