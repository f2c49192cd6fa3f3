// The per-run trace log end to end: where it goes, what it is named, what it
// holds, and that the real output never depends on it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(TraceLogTest, NamedByCommandWordsOnlyAndTeed) {
  std::string home = MakeTempDir();
  auto r = RunOru({"version", "extra-value"}, {.home = home});
  EXPECT_EQ(r.exit_code, 1);
  std::string dir = home + "/.config/zarvok-cloud/logs";
  auto names = DirEntries(dir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("-oru_version.txt"), std::string::npos) << names[0];
  EXPECT_EQ(names[0].find("extra"), std::string::npos) << "argument values never name the file";
  struct stat st {};
  ASSERT_EQ(stat((dir + "/" + names[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string log = Read(dir + "/" + names[0]);
  EXPECT_NE(log.find("Starting CLI"), std::string::npos) << log;
  EXPECT_NE(log.find("err> ERROR: unknown command \"extra-value\" for \"oru version\"\n"), std::string::npos) << log;
}

TEST(TraceLogTest, WithoutAHomeLogsGoToAPrivateDirectory) {
  std::string tmp = MakeTempDir();
  auto r = RunOru({"version"}, {.env = {{"HOME", ""}, {"TMPDIR", tmp}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Zarvok Rudud CLI 0.122.0 linux/amd64\n");
  for (const auto& name : DirEntries(tmp)) {
    EXPECT_NE(name, "logs") << "no shared logs directory";
    struct stat st {};
    ASSERT_EQ(stat((tmp + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
  }
}

TEST(TraceLogTest, ALinkWhereTheLogGoesIsNotFollowed) {
  std::string dir = MakeTempDir();
  std::string target = dir + "/victim";
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), (dir + "/trace.log").c_str()), 0);
  auto r = RunOru({"--trace-log", dir + "/trace.log", "version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Zarvok Rudud CLI 0.122.0 linux/amd64\n");
  EXPECT_EQ(Read(target), "keep");
}

TEST(TraceLogTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  auto r = RunBash(std::string(ORU_BINARY) + " --help | head -c 1 >/dev/null; echo \"${PIPESTATUS[0]}\"",
                   {{"HOME", MakeTempDir()}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == "0\n" || r.out == "141\n") << r.out;
}

}  // namespace
}  // namespace oru::testing
