// The per-run trace log end to end: where it goes, what it is named, what it
// holds, and that the real output never depends on it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <re2/re2.h>

#include "tests/support/nss_wrapper.h"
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

// With ORU_CLI_DEBUG the command line is logged, every secret hidden: a
// flag that carries a password shows none of its value, whatever its
// spelling, also where the words name no command, and so does every error
// the log holds.
TEST(TraceLogTest, LoggedCommandLineHidesSecrets) {
  struct Case {
    std::vector<std::string> args;
    std::string logged;
    int exit_code = 0;
    // A text of the report that quotes the words as they were typed.
    std::string typed = "";
  } cases[] = {
      {{"--token", "tok-1", "version"}, R"(["oru","--token","*** hidden ***","version"])"},
      {{"version", "--token=tok-1"}, R"(["oru","version","--token=*** hidden ***"])"},
      {{"config", "set", "token", "tok-1"}, R"(["oru","config","set","token","*** hidden ***"])"},
      {{"config", "set", "folder-id", "folder-1"}, R"(["oru","config","set","folder-id","folder-1"])"},
      {{"managed-postgresql", "cluster", "create", "--user", "name=u,password=tok-1,tok-1-tail"},
       R"(["oru","managed-postgresql","cluster","create","--user","*** hidden ***"])",
       1},
      {{"managed-postgresql", "cluster", "create", "--user=name=u,pasword=tok-1"},
       R"(["oru","managed-postgresql","cluster","create","--user=*** hidden ***"])",
       1},
      {{"---token", "tok-1", "version"}, R"(["oru","---token","*** hidden ***","version"])", 1},
      {{"iot", "mqtt", "publish", "-xPtok-1"}, R"(["oru","iot","mqtt","publish","-xP*** hidden ***"])", 1},
      {{"managed-postgresql", "usr", "create", "u", "--password=tok-1"},
       R"(["oru","managed-postgresql","usr","create","u","--password=*** hidden ***"])",
       1},
      {{"config", "--", "set", "token", "tok-1"},
       R"(["oru","config","--","set","token","*** hidden ***"])",
       1,
       "Unknown command 'set token tok-1' for 'oru config'"},
      {{"__complete", "managed-postgresql", "user", "create", "u", "--password", "tok-1", ""},
       R"(["oru","__complete","managed-postgresql","user","create","u","--password","*** hidden ***",""])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    std::string home = MakeTempDir();
    auto r = RunOru(c.args, {.env = {{"ORU_CLI_DEBUG", "1"}}, .home = home});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    std::string dir = home + "/.config/zarvok-cloud/logs";
    auto names = DirEntries(dir);
    ASSERT_EQ(names.size(), 1u);
    std::string log = Read(dir + "/" + names[0]);
    EXPECT_NE(log.find("Command line args\t{\"args\": " + c.logged + "}"), std::string::npos) << log;
    if (!c.typed.empty()) {
      ASSERT_NE(log.find(c.typed), std::string::npos) << log;
      log.erase(log.find(c.typed), c.typed.size());
    }
    EXPECT_EQ(log.find("tok-1"), std::string::npos) << log;
  }
}

// Runs `oru version` without HOME, in a mount namespace whose password
// database gives the account the home `account_home` (empty: none at all).
RunResult RunWithoutHomeVariable(const std::string& account_home, const std::string& tmp) {
  std::string passwd = tmp + "/passwd";
  std::ofstream(passwd) << "root:x:0:0:root:" << account_home << ":/bin/sh\n";
  return RunBash("unshare -m sh -c 'mount --bind \"$PW\" /etc/passwd && exec env -u HOME \"$ORU\" version'",
                 {{"PW", passwd}, {"ORU", ORU_BINARY}, {"TMPDIR", tmp}, {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}});
}

TEST(TraceLogTest, WithoutHomeTheAccountsHomeThenAPrivateDirectory) {
  if (getuid() != 0 || RunBash("unshare -m true", {{"PATH", "/usr/bin:/bin"}}).exit_code != 0) {
    GTEST_SKIP() << "needs a mount namespace to give the account a home of the test's own";
  }
  std::string tmp = MakeTempDir();
  std::string home = tmp + "/account-home";
  auto r = RunWithoutHomeVariable(home, tmp);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Zarvok Rudud CLI 0.122.0 linux/amd64\n");
  EXPECT_EQ(DirEntries(home + "/.config/zarvok-cloud/logs").size(), 1u) << "the log is kept and rotated under the home";
  EXPECT_EQ(DirEntries(tmp).size(), 2u) << "nothing else in the temporary directory";

  // No home at all: a fresh private directory, never a shared one.
  std::string bare = MakeTempDir();
  r = RunWithoutHomeVariable("", bare);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  int private_dirs = 0;
  for (const auto& name : DirEntries(bare)) {
    if (name == "passwd") continue;
    EXPECT_NE(name, "logs") << "no shared logs directory";
    struct stat st {};
    ASSERT_EQ(stat((bare + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
    ++private_dirs;
  }
  EXPECT_EQ(private_dirs, 1);
}

// Without any home (no HOME, an account without one through nss_wrapper)
// the logs of every run go to one private directory of the user's in
// TMPDIR, rotated as a home's are. What takes that name without being
// safely the user's is left alone: each run then gets a fresh private
// directory, without a word.
TEST(TraceLogTest, WithoutAnyHomeOneRotatedDirectoryOfTheUsers) {
  auto no_home = [](const std::string& tmp) {
    auto env = PasswdHomeEnv("");
    env["HOME"] = "";
    env["TMPDIR"] = tmp;
    env["ORU_CLI_KEEP_LOG_FILES"] = "3";
    return env;
  };
  const std::string own_name = "oru_logs_" + std::to_string(::geteuid());
  std::string tmp = MakeTempDir();
  for (int run = 0; run < 5; ++run) {
    auto r = RunOru({"version"}, {.env = no_home(tmp)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(DirEntries(tmp), std::vector<std::string>{own_name}) << "one directory for every run";
  EXPECT_EQ(FileMode(tmp + "/" + own_name), 0700);
  EXPECT_EQ(DirEntries(tmp + "/" + own_name).size(), 3u) << "rotated to ORU_CLI_KEEP_LOG_FILES";

  struct Row {
    std::string name;
    std::function<void(const std::string& own)> make;  // what takes the name
  };
  const std::vector<Row> rows = {
      {"a symbolic link to a directory of the user's",
       [](const std::string& own) { std::filesystem::create_directory_symlink(MakeTempDir(), own); }},
      {"a file", [](const std::string& own) { std::ofstream(own) << "x"; }},
      {"a directory others may read",
       [](const std::string& own) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0755);
       }},
      {"a directory anyone may write",
       [](const std::string& own) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0777);
       }},
      {"a directory its group may read",
       [](const std::string& own) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0750);
       }},
      {"a directory of another user's",
       [](const std::string& own) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0700);
         if (::geteuid() == 0) (void)::chown(own.c_str(), 1234, 1234);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.name == "a directory of another user's" && ::geteuid() != 0) continue;  // needs root to give it away
    tmp = MakeTempDir();
    const std::string own = tmp + "/" + own_name;
    row.make(own);
    const auto before = std::filesystem::symlink_status(own);
    for (int run = 0; run < 2; ++run) {
      auto r = RunOru({"version"}, {.env = no_home(tmp)});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }
    // A run given its trace log's path makes no directory for it.
    const std::string named = MakeTempDir() + "/trace.log";
    ASSERT_EQ(RunOru({"--trace-log", named, "version"}, {.env = no_home(tmp)}).exit_code, 0);
    EXPECT_FALSE(ReadWholeFile(named).empty());
    int fresh = 0;
    for (const auto& name : DirEntries(tmp)) {
      if (name == own_name) continue;
      // The program name, "_logs" and nine random digits.
      EXPECT_TRUE(RE2::FullMatch(name, "oru_logs[0-9]{9}")) << name;
      EXPECT_EQ(FileMode(tmp + "/" + name), 0700) << name;
      EXPECT_EQ(DirEntries(tmp + "/" + name).size(), 1u) << name;
      ++fresh;
    }
    EXPECT_EQ(fresh, 2) << "a fresh directory for each run";
    const auto after = std::filesystem::symlink_status(own);
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    if (std::filesystem::is_directory(own)) {
      EXPECT_EQ(DirEntries(own), std::vector<std::string>{}) << "nothing written through it";
    }
  }
}

// The path the user names is opened as given: through their link, the
// file it leads to is truncated and holds the run's log.
TEST(TraceLogTest, ANamedPathThatIsALinkLeadsToItsFile) {
  std::string dir = MakeTempDir();
  std::string target = dir + "/real.log";
  std::ofstream(target) << "previous run";
  ASSERT_EQ(symlink(target.c_str(), (dir + "/trace.log").c_str()), 0);
  auto r = RunOru({"--trace-log", dir + "/trace.log", "version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Zarvok Rudud CLI 0.122.0 linux/amd64\n");
  EXPECT_EQ(r.err, "") << "no warning, no log elsewhere";
  struct stat st {};
  ASSERT_EQ(lstat((dir + "/trace.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string log = Read(target);
  EXPECT_EQ(log.find("previous run"), std::string::npos) << log;
  EXPECT_NE(log.find("Starting CLI"), std::string::npos) << log;
}

// The trace log never holds the run: a named pipe that no one reads is
// refused as it is opened (the log goes to a file of its own), and a file
// whose writes fail is left after one warning, whoever wrote to it.
TEST(TraceLogTest, ALogThatCannotBeWrittenNeverHoldsTheRun) {
  const std::string pipe = MakeTempDir() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string warning;
  };
  const std::vector<Row> rows = {
      {"a named pipe that no one reads, past what a pipe holds",
       {"--trace-log", pipe, "command-tree"},
       "WARN: unable to write trace log to file \"" + pipe + "\": cannot open " + pipe + ": no such device or address"},
      {"a file that takes no byte, written by both streams and the logger",
       {"--trace-log", "/dev/full", "--debug", "version"},
       "WARN: unable to write trace log: cannot write /dev/full: no space left on device\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = RunOru(row.args, {.home = MakeTempDir()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out, "");
    const size_t at = r.err.find(row.warning);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("unable to write trace log", at + row.warning.size()), std::string::npos) << r.err;
  }
}

TEST(TraceLogTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  auto r = RunBash(std::string(ORU_BINARY) + " --help | head -c 1 >/dev/null; echo \"${PIPESTATUS[0]}\"",
                   {{"HOME", MakeTempDir()}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == "0\n" || r.out == "141\n") << r.out;
}

}  // namespace
}  // namespace oru::testing
