// The components group end to end: the real binary, copied into an
// installation directory of its own, updating from a loopback server to
// the next release (the same program reporting version 0.123.0-next) or to
// what a hostile source serves instead.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/release_stub.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"

namespace oru::testing {
namespace {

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

bool Exists(const std::string& path) { return FileMode(path) >= 0; }

// `mode` less the test's umask, which the runs inherit.
int LessUmask(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<int>(mode & ~mask);
}

// The version the update source publishes as the latest, and its download path.
constexpr char kNext[] = "0.123.0-next";
const std::string kNextPath = std::string("/release/") + kNext + "/linux/amd64/oru";

// A fresh installation "<tmp>/zc" holding a copy of the binary.
struct Installation {
  std::string home = MakeTempDir();
  std::string dir = home + "/zc";
  std::string exe = dir + "/bin/oru";

  Installation() {
    auto r = RunBash("mkdir -p '" + dir + "/bin' '" + dir + "/.install' && cp '" + ORU_BINARY + "' '" + exe + "'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  // A `memory_mib` above 0 bounds the run's address space.
  RunResult Run(const std::string& args, long memory_mib = 0) {
    return RunBash("'" + exe + "' " + args, {{"HOME", home}, {"SHELL", "/bin/bash"}}, memory_mib);
  }
  // The installed program answers, and there is a previous installation to
  // restore or not.
  void ExpectWorking(const std::string& version, bool backup) {
    auto v = Run("version --semantic");
    EXPECT_EQ(v.exit_code, 0) << v.err;
    EXPECT_EQ(v.out, version + "\n");
    EXPECT_EQ(Exists(dir + "/.install/.backup/bin/oru"), backup);
    EXPECT_FALSE(Exists(home + "/zc-staging"));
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
  EXPECT_EQ(ModeOf(inst.dir + "/bin/docker-credential-oru"), LessUmask(0775));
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
  TestingHttpServer good({{"/release/stable", {200, "OK", kNext}},
                          {kNextPath, {200, "OK", Read(ORU_NEXT_RELEASE_BINARY)}}});
  auto r = inst.Run("components update --update-source " + good.URL());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, std::string("Installing oru ") + kNext +
                       " ...\nUpdate is complete!\nPlease reload your shell for changes to take "
                       "place.\nNow we have zsh completion. Type \"echo 'source " +
                       inst.dir + "/completion.zsh.inc' >>  ~/.zshrc\" to install it\n");
  EXPECT_EQ(ModeOf(inst.exe), 0755);
  EXPECT_EQ(ModeOf(inst.dir + "/bin/docker-credential-oru"), LessUmask(0775));
  inst.ExpectWorking(kNext, true);

  auto restore = inst.Run("components restore");
  EXPECT_EQ(restore.exit_code, 0) << restore.err;
  EXPECT_EQ(restore.err, "Restoring backup...\nRestoration done!\n");
  EXPECT_TRUE(std::ifstream(inst.dir + "/.install/.trash/bin/docker-credential-oru").good());
  inst.ExpectWorking("0.122.0", false);
}

// Whatever a source serves as the release, the installation keeps working:
// nothing that fails to arrive whole, or does not run here, is installed;
// each run within its bounds of time and memory.
TEST(ComponentsTest, HostileReleasesLeaveAWorkingInstallation) {
  using Answer = TestingHttpServer::Answer;
  const std::string ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  const std::string stub = ReleaseStub(std::string("version=") + kNext);
  struct Case {
    const char* name;
    Answer release;
    std::string error;
    // The run's address space in MiB.
    long memory_mib = 1024;
  };
  const Case cases[] = {
      {"a download that ends early without a length", {.raw = ok + "\r\n" + stub.substr(0, stub.size() / 3)},
       "does not run here"},
      {"a body shorter than its length",
       {.raw = ok + "Content-Length: " + std::to_string(stub.size()) + "\r\n\r\n" + stub.substr(0, 1000)},
       "the connection closed after 1000 of the"},
      {"a chunk size that wraps", {.raw = ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFEC\r\n"},
       "the chunks of the response body are malformed"},
      // The release is held whole in memory up to its 512 MiB limit, and
      // growing the buffer past half of it holds the old and the new one at
      // once: 1024 MiB runs out before the limit is reached.
      {"a body without a length that never ends", {.raw = ok + "\r\n", .flood = std::string(1 << 16, 'x')},
       "the response body is larger than 536870912 bytes", 2048},
      {"a chunk size line that is no number", {.raw = ok + "Transfer-Encoding: chunked\r\n\r\nZZ\r\n"},
       "the chunks of the response body are malformed"},
      {"another program", {200, "OK", Read("/bin/ls")}, "does not run here: exit status 2"},
      {"a program that crashes", {200, "OK", ReleaseStub("run=crash")}, "ended by signal Segmentation fault"},
  };
  Installation inst;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestingHttpServer source({{"/release/stable", {200, "OK", kNext}}, {kNextPath, c.release}});
    auto start = std::chrono::steady_clock::now();
    auto r = inst.Run("components update --update-source " + source.URL(), c.memory_mib);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr(c.error));
    inst.ExpectWorking("0.122.0", false);
  }
  auto restore = inst.Run("components restore");
  EXPECT_EQ(restore.exit_code, 1);
  EXPECT_THAT(restore.err, HasSubstr("there is nothing to restore to"));
}

// A release that runs is installed, whatever version it reports.
TEST(ComponentsTest, AReleaseReportingAnotherVersionIsInstalled) {
  Installation inst;
  TestingHttpServer source(
      {{"/release/stable", {200, "OK", kNext}}, {kNextPath, {200, "OK", ReleaseStub("version=0.1.0")}}});
  auto r = inst.Run("components update --update-source " + source.URL());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  inst.ExpectWorking("0.1.0", true);
}

// A release that passed its checks stays installed when its own post-update
// step fails: the report shows what it printed and how it ended, and the
// previous installation is there to restore.
TEST(ComponentsTest, FailedPostUpdateLeavesTheNewRelease) {
  Installation inst;
  const std::string release = ReleaseStub(std::string("version=") + kNext + " post-update=fail");
  TestingHttpServer source({{"/release/stable", {200, "OK", kNext}}, {kNextPath, {200, "OK", release}}});
  auto r = inst.Run("components update --update-source " + source.URL());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, std::string("Installing oru ") + kNext +
                       " ...\nERROR: release stub: cannot write the completion files\n\nexit status 1\n");
  inst.ExpectWorking(kNext, true);
  EXPECT_FALSE(Exists(inst.dir + "/.install/.trash/bin/oru"));
}

// The background update check of an ordinary command meets a source whose
// version reply never ends or wraps its chunk offset: the command is not
// disturbed, and its folder is made. The creation is slow, so that the
// command waits for the check at its end.
TEST(ComponentsTest, HostileUpdateSourceLeavesACommandAlone) {
  auto cloud = tests::testcloud::TestCloud::Start();
  cloud->SetHook("/zarvok.cloud.resourcemanager.v1.FolderService/Create", [](const tests::testcloud::RecordedCall&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  });
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const TestingHttpServer::Answer answers[] = {
      {.raw = chunked + "FFFFFFFFFFFFFFEC\r\n"},
      {.raw = "HTTP/1.1 200 OK\r\n\r\n", .flood = std::string(1 << 16, '1')},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.raw);
    TestingHttpServer source({{"/release/stable", answer}});
    cloud->ClearCalls();
    auto start = std::chrono::steady_clock::now();
    auto r = RunCase(*cloud, {.args = {"--update-source", source.URL(), "resource-manager", "folder", "create",
                                       "folder-1", "--cloud-id", "c1", "--format", "json"},
                              .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}},
                              .memory_mib = 1024});
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\"name\": \"folder-1\""));
    EXPECT_EQ(CountCalls(*cloud, "FolderService/Create"), 1u);
    EXPECT_EQ(source.Requests(), std::vector<std::string>{"GET /release/stable HTTP/1.1"});
  }
}

}  // namespace
}  // namespace oru::testing
