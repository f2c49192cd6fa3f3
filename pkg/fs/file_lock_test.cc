#include "pkg/fs/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/background_process.h"
#include "tests/support/hang_guard.h"
#include "tests/support/other_user.h"
#include "tests/support/run_oru.h"

namespace pkg::fs {
namespace {

namespace stdfs = std::filesystem;
using fendral::errors::Error;
using fendral::errors::TextOf;
using oru::testing::AsUser;
using oru::testing::CanBecomeAnyUser;
using oru::testing::DirEntries;
using oru::testing::FileMode;
using oru::testing::MakeTempDir;
using oru::testing::ReadWholeFile;
using oru::testing::RunBash;
using oru::testing::WaitStatus;
using oru::testing::WithFileBound;

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A child process that takes the lock of `path` and, once it holds it,
// writes the first half of new content under the temporary name and stops
// until it is killed: a writer cut off in the middle.
pid_t StartStuckWriter(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    auto lock = FileLock::Acquire(path);
    if (!lock.ok()) ::_exit(3);
    int fd = ::open(Join(Dir(path), "." + Base(path) + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::write(fd, "half of", 7);
    (void)!::write(ready[1], "x", 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char c;
  EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the writer did not get the lock";
  ::close(ready[0]);
  return pid;
}

TEST(FileLockTest, WaitsWithABoundAndTheKernelDropsAKilledHoldersLock) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/state.json";
  WriteText(path, "old");
  pid_t writer = StartStuckWriter(path);
  ASSERT_GT(writer, 0);

  auto start = std::chrono::steady_clock::now();
  auto blocked = FileLock::Acquire(path, {.wait = std::chrono::milliseconds(300)});
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(TextOf(blocked.error()), "timed out after 0.3 s waiting for another run to finish changing '" + path +
                                         "' (it holds the lock file '" + dir + "/.state.json.lock')");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, oru::testing::kHangGuard);

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  // The file is as before; the cut-off write left its temporary file.
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(Sorted(DirEntries(dir)), (std::vector<std::string>{".state.json.lock", ".state.json.tmp", "state.json"}));

  // The lock is free at once: a wait of none takes it.
  auto lock = FileLock::Acquire(path, {.wait = std::chrono::milliseconds(0)});
  ASSERT_TRUE(lock.ok()) << TextOf(lock.error());
  ASSERT_EQ(lock->Replace("new"), nullptr);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(FileMode(path), 0600);
  // The next writer removed what the killed one left, and the lock file
  // goes with its lock.
  EXPECT_EQ(Sorted(DirEntries(dir)), (std::vector<std::string>{".state.json.lock", "state.json"}));
  EXPECT_EQ(FileMode(dir + "/.state.json.lock"), 0600);
  auto other = FileLock::Acquire(dir + "/other.json");
  ASSERT_TRUE(other.ok());
  *lock = std::move(*other);
  EXPECT_EQ(Sorted(DirEntries(dir)), (std::vector<std::string>{".other.json.lock", "state.json"}));
}

// Writers in many processes each add one to a counter many times: no
// update is lost although every holder removes the lock file it locked,
// and nothing is left beside the file at the end.
TEST(FileLockTest, ConcurrentWritersLoseNoUpdateAndLeaveNothingBehind) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/counter";
  WriteText(path, "0");
  constexpr int kWriters = 8, kRounds = 40;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kRounds; ++i) {
        auto lock = FileLock::Acquire(path, {.wait = oru::testing::kHangGuard});
        if (!lock.ok()) ::_exit(3);
        const int value = std::stoi(ReadWholeFile(path));
        if (lock->Replace(std::to_string(value + 1)) != nullptr) ::_exit(4);
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(ReadWholeFile(path), std::to_string(kWriters * kRounds));
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"counter"});
}

// How long a child of the test below has to do its part: to take the lock,
// or to end once it is signalled.
constexpr auto kChildTime = oru::testing::kHangGuard;

// One round of the test below with `signo`, run by a process whose signal
// listener has not started: what went wrong, a line each, or nothing. The
// holder and the waiter start from the signal's default handling, which is
// what a signal that ends the process means: one that the test program was
// started ignoring (as a script's background job ignores SIGINT) would stay
// ignored in them. A child that does not end in time is killed, and said so.
std::string SignalEndsHolderAndWaiter(int signo) {
  std::string problems;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "\n";
  };
  auto ended_by_signal = [&](pid_t pid, const std::string& who) {
    const std::optional<int> status = WaitStatus(pid, kChildTime);
    if (!status) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return expect(false,
                    who + " did not end within " + std::to_string(kChildTime.count()) + " s of the signal: killed");
    }
    expect(WIFSIGNALED(*status) && WTERMSIG(*status) == signo,
           who + " did not end by the signal: " + std::to_string(*status));
  };
  auto entries = [](const std::string& dir) {
    std::string names;
    for (const auto& name : Sorted(DirEntries(dir))) names += " " + name;
    return names;
  };
  ::signal(signo, SIG_DFL);
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/state.json";
  int ready[2];
  if (::pipe(ready) != 0) return "no pipe\n";
  pid_t holder = ::fork();
  if (holder == 0) {
    auto lock = FileLock::Acquire(path);
    if (!lock.ok()) ::_exit(3);
    (void)!::write(ready[1], "x", 1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  pollfd got{.fd = ready[0], .events = POLLIN, .revents = 0};
  char c;
  const bool held = ::poll(&got, 1, static_cast<int>(kChildTime.count() * 1000)) == 1 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!held) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    return "the holder did not get the lock\n";
  }

  pid_t waiter = ::fork();
  if (waiter == 0) {
    auto lock = FileLock::Acquire(path, {.wait = oru::testing::kHangGuard});
    ::_exit(lock.ok() ? 0 : 3);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(waiter, signo);
  ended_by_signal(waiter, "the waiter");
  expect(entries(dir) == " .state.json.lock", "the waiter left" + entries(dir));

  ::kill(holder, signo);
  ended_by_signal(holder, "the holder");
  expect(entries(dir).empty(), "the holder left" + entries(dir));
  return problems;
}

// A SIGINT, SIGTERM or SIGHUP that ends the process removes the lock file it
// holds, and still ends it by that signal; one that ends a process waiting
// for another holder leaves that holder's lock alone. Each round runs in a
// process started afresh (a death test), which signals only the holder and
// the waiter it forks: forked from a process whose signal listener runs
// already (this one, after an earlier lock), they would hand their signals
// to that listener, which would end the process running the tests.
TEST(FileLockTest, ASignalEndingTheProcessRemovesOnlyTheLockItHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signo));
    EXPECT_EXIT(
        {
          const std::string problems = SignalEndsHolderAndWaiter(signo);
          std::fputs(problems.c_str(), stderr);
          std::fflush(stderr);
          ::_exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
  }
}

TEST(FileLockTest, TheLockIsHeldUntilTheObjectGoes) {
  const std::string path = MakeTempDir() + "/config.yaml";
  {
    auto first = FileLock::Acquire(path);
    ASSERT_TRUE(first.ok());
    FileLock moved = std::move(*first);
    // Another open file description of the same process waits too.
    EXPECT_FALSE(FileLock::Acquire(path, {.wait = std::chrono::milliseconds(20)}).ok());
  }
  EXPECT_TRUE(FileLock::Acquire(path, {.wait = std::chrono::milliseconds(20)}).ok());
  EXPECT_EQ(DirEntries(stdfs::path(path).parent_path()), std::vector<std::string>{});
}

// The lock of a file that another program writes too, taken as that
// program takes it: the file's name with ".lock", made exclusively and held
// while it is there, named after a link at the path when links are not
// followed. One that is there is another writer's: waited for, and left
// alone after the wait, or when it took the place of this run's own.
TEST(FileLockTest, ACreatedLockFileIsHeldWhileItIsThere) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/config";
  std::filesystem::create_symlink("elsewhere/config", path);
  const LockOptions options = {.wait = std::chrono::milliseconds(50),
                               .follow_links = false,
                               .what = "kubeconfig",
                               .kind = LockKind::kCreated};
  const std::string held = "kubeconfig '" + path + "' is locked by another writer: lock file '" + path +
                           ".lock' exists; remove it if no other command is changing the kubeconfig";
  {
    auto lock = FileLock::Acquire(path, options);
    ASSERT_TRUE(lock.ok()) << TextOf(lock.error());
    EXPECT_EQ(FileMode(path + ".lock"), 0600);
    auto second = FileLock::Acquire(path, options);
    ASSERT_FALSE(second.ok());
    EXPECT_NE(fendral::errors::As<LockHeldError>(second.error()), nullptr);
    EXPECT_EQ(TextOf(second.error()), held);
    // A waiter gets the lock once its holder lets it go.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      FileLock gone = std::move(*lock);
    });
    auto waited = FileLock::Acquire(path, {.wait = oru::testing::kHangGuard,
                                           .follow_links = false,
                                           .what = "kubeconfig",
                                           .kind = LockKind::kCreated});
    release.join();
    EXPECT_TRUE(waited.ok()) << TextOf(waited.error());
  }
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config"});

  WriteText(path + ".lock", "");
  auto refused = FileLock::Acquire(path, options);
  EXPECT_EQ(TextOf(refused.error()), held);
  EXPECT_EQ(Sorted(DirEntries(dir)), (std::vector<std::string>{"config", "config.lock"}));
  ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);

  {
    auto lock = FileLock::Acquire(path, options);
    ASSERT_TRUE(lock.ok()) << TextOf(lock.error());
    ASSERT_EQ(::unlink((path + ".lock").c_str()), 0);
    WriteText(path + ".lock", "another writer's");
  }
  EXPECT_EQ(ReadWholeFile(path + ".lock"), "another writer's");
}

TEST(FileLockTest, ReplaceModesAndLeftovers) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/kubeconfig";
  WriteText(path, "old", 0640);
  // A stale temporary file with a wide mode, and leftovers of the earlier
  // random names; a look-alike of another length is someone else's.
  WriteText(dir + "/.kubeconfig.tmp", "stale", 0666);
  WriteText(dir + "/.kubeconfig.tmp-a1B2c3", "stale");
  WriteText(dir + "/.kubeconfig.tmp-abc", "keep");
  auto lock = FileLock::Acquire(path);
  ASSERT_TRUE(lock.ok());
  ASSERT_EQ(lock->Replace("kept mode", {.keep_mode = true}), nullptr);
  EXPECT_EQ(ReadWholeFile(path), "kept mode");
  EXPECT_EQ(FileMode(path), 0640);
  EXPECT_EQ(Sorted(DirEntries(dir)),
            (std::vector<std::string>{".kubeconfig.lock", ".kubeconfig.tmp-abc", "kubeconfig"}));

  ASSERT_EQ(lock->Replace("given mode", {.mode = 0644}), nullptr);
  EXPECT_EQ(FileMode(path), 0644);
  ASSERT_EQ(lock->Replace("own temporary", {.temporary = path + ".tmp"}), nullptr);
  EXPECT_EQ(ReadWholeFile(path), "own temporary");
  EXPECT_FALSE(stdfs::exists(path + ".tmp"));

  // A write that fails leaves the target as it was.
  stdfs::create_directory(dir + "/.kubeconfig.tmp");
  EXPECT_NE(lock->Replace("blocked"), nullptr);
  EXPECT_EQ(ReadWholeFile(path), "own temporary");
}

// A file that keeps what it has and has a second name (a hard link the user
// made) is written where it is: both names show the new content, and the
// file keeps its inode, mode and group; nothing is left beside it.
TEST(FileLockTest, AFileWithTwoNamesKeepsBoth) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/config.yaml";
  WriteText(path, "old content, longer than the new", 0640);
  ASSERT_EQ(::link(path.c_str(), (dir + "/hard.yaml").c_str()), 0);
  if (::geteuid() == 0) ASSERT_EQ(::chown(path.c_str(), 0, 4321), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    auto lock = FileLock::Acquire(path);
    ASSERT_TRUE(lock.ok());
    ASSERT_EQ(lock->Replace("new", {.keep_mode = true}), nullptr);
  }
  EXPECT_EQ(ReadWholeFile(dir + "/hard.yaml"), "new");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Sorted(DirEntries(dir)), (std::vector<std::string>{"config.yaml", "hard.yaml"}));
}

// A file open as the run's standard input, output or error is one more name
// of it: it is written in place, whether or not it keeps what it has, so
// that the stream still leads to it. What the run printed there before is
// overwritten, and what it prints afterwards follows the new content, an
// output opened without O_APPEND included.
TEST(FileLockTest, AFileOpenAsAStandardStreamIsWrittenInPlace) {
  struct Row {
    std::string name;
    int fd;
    int flags;
    bool keep_mode;
    std::string content;  // the file's afterwards
    bool locked = true;   // written under its lock, or through a temporary file alone
    std::string named;    // the name locked, as it stands; the file's own when empty
  };
  const std::vector<Row> rows = {
      {"standard output appended to", STDOUT_FILENO, O_WRONLY | O_APPEND, true, "new, then later\n"},
      {"standard output written from its start", STDOUT_FILENO, O_WRONLY, true, "new, then later\n"},
      {"standard error, the file replaced whole otherwise", STDERR_FILENO, O_WRONLY | O_APPEND, false,
       "new, then later\n"},
      {"standard input", STDIN_FILENO, O_RDONLY, true, "new, then "},
      {"standard output, written without a lock", STDOUT_FILENO, O_WRONLY | O_APPEND, false, "new, then later\n",
       false},
      // A descriptor's own name has no directory to take a lock file.
      {"standard output by its descriptor's name", STDOUT_FILENO, O_WRONLY | O_APPEND, true, "new, then later\n", true,
       "/dev/fd/1"},
      {"standard input by its descriptor's name", STDIN_FILENO, O_RDONLY, true, "new, then ", true, "/proc/self/fd/0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/config.yaml";
    WriteText(path, "", 0600);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string got = oru::testing::InChild([&]() -> std::string {
      const int fd = ::open(path.c_str(), row.flags);
      if (fd < 0 || ::dup2(fd, row.fd) != row.fd) return "no stream";
      if (row.fd != STDIN_FILENO && ::write(row.fd, "printed before the write\n", 25) != 25) return "no write";
      if (!row.locked) {
        if (Error err = ReplaceThroughTemporary(path, "new, then ", 0600, "")) return err->Text();
      } else {
        auto lock = row.named.empty() ? FileLock::Acquire(path) : FileLock::Acquire(row.named, {.follow_links = false});
        if (!lock.ok()) return TextOf(lock.error());
        if (Error err = lock->Replace("new, then ", {.keep_mode = row.keep_mode})) return err->Text();
      }
      if (row.fd != STDIN_FILENO && ::write(row.fd, "later\n", 6) != 6) return "no write";
      return "";
    });
    EXPECT_EQ(got, "");
    EXPECT_EQ(ReadWholeFile(path), row.content);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config.yaml"});
  }
}

// A file that keeps what it has is replaced only where the new file can be
// the old one in everything but its content; otherwise it is written in
// place, and keeps its inode with all that hangs on it: its access control
// list and other extended attributes, its owner, its mount. A file that the
// writer may not write is refused, as open(2) refuses it.
TEST(FileLockTest, AReplacementKeepsEverythingButTheContent) {
  constexpr uid_t kUser = 1234;
  struct Row {
    std::string name;
    // Makes the file (and its directory) the row is about.
    std::function<void(const std::string& dir, const std::string& path)> make;
    bool as_user = false;  // written by kUser instead of the test's own user
    bool bound = false;    // another file bound over the file
    bool in_place = true;  // the file keeps its inode; false: replaced
    std::string error;     // with {path} for the file; empty: written
  };
  auto shell = [](const std::string& script) { ASSERT_EQ(RunBash(script).exit_code, 0) << script; };
  const std::vector<Row> rows = {
      {.name = "a plain file of the writer's own is replaced",
       .make = [](const std::string&, const std::string& path) { WriteText(path, "old", 0640); },
       .in_place = false},
      {.name = "a file with an access control list",
       .make =
           [&](const std::string&, const std::string& path) {
             WriteText(path, "old", 0640);
             shell("setfacl -m u:1234:r,g::-,m::r " + path);
           }},
      {.name = "a file with an extended attribute",
       .make =
           [&](const std::string&, const std::string& path) {
             WriteText(path, "old", 0640);
             shell("setfattr -n user.tag -v blue " + path);
           }},
      {.name = "a list that the directory gives every new file alike is replaced",
       .make =
           [&](const std::string& dir, const std::string& path) {
             shell("setfacl -d -m u:1234:r " + dir);
             WriteText(path, "old", 0640);
           },
       .in_place = false},
      {.name = "a file of another owner in a shared directory",
       .make =
           [](const std::string& dir, const std::string& path) {
             ::chmod(dir.c_str(), 0777);
             WriteText(path, "old", 0666);
             ASSERT_EQ(::chown(path.c_str(), 1235, 2000), 0);
           },
       .as_user = true},
      {.name = "a file its owner made read-only is refused",
       .make =
           [](const std::string& dir, const std::string& path) {
             ::chmod(dir.c_str(), 0777);
             WriteText(path, "old", 0400);
             ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
           },
       .as_user = true,
       .error = "cannot open {path}: permission denied"},
      {.name = "a file the writer may not read, in a directory that takes no new file, is refused, naming it",
       .make =
           [](const std::string& dir, const std::string& path) {
             ::chmod(dir.c_str(), 0755);
             WriteText(path, "old", 0600);
           },
       .as_user = true,
       .error = "cannot open {path}: permission denied"},
      {.name = "the writer's own file in a directory that takes no new file",
       .make =
           [](const std::string& dir, const std::string& path) {
             ::chmod(dir.c_str(), 0755);
             WriteText(path, "old", 0600);
             ASSERT_EQ(::chown(path.c_str(), kUser, kUser), 0);
           },
       .as_user = true},
      {.name = "a file bound over another, as into a container",
       .make = [](const std::string&, const std::string& path) { WriteText(path, "old", 0600); },
       .bound = true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.as_user && !CanBecomeAnyUser()) {
      std::cout << "skipped, only root may write as another user: " << row.name << "\n";
      continue;
    }
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/config.yaml";
    row.make(dir, path);
    // Bound: the file at `path` is `source` in another directory.
    const std::string source = MakeTempDir() + "/source.yaml";
    if (row.bound) WriteText(source, "old", 0600);
    const std::string attributes = RunBash("getfattr -d -m - -h " + path).out;
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    auto write = [&] {
      auto lock = FileLock::Acquire(path);
      if (!lock.ok()) return TextOf(lock.error());
      Error err = lock->Replace("new", {.keep_mode = true});
      return err ? err->Text() : "";
    };
    std::string error;
    struct stat after {};
    auto write_and_look = [&] {
      error = row.as_user ? AsUser(kUser, kUser, write) : write();
      EXPECT_EQ(::stat(path.c_str(), &after), 0);
      EXPECT_EQ(RunBash("getfattr -d -m - -h " + path).out, attributes);
    };
    if (!row.bound) {
      write_and_look();
    } else if (!WithFileBound(source, path, [&] {
                 ASSERT_EQ(::stat(path.c_str(), &before), 0);
                 write_and_look();
               })) {
      std::cout << "skipped, no mount namespace here: " << row.name << "\n";
      continue;
    }
    std::string expected = row.error;
    if (size_t at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(ReadWholeFile(row.bound ? source : path), expected.empty() ? "new" : "old");
    EXPECT_EQ(after.st_ino == before.st_ino, row.in_place || !expected.empty());
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config.yaml"});
  }
}

// A write never leaves what the file's reader, bounded by the same limit,
// would refuse: up to the limit it is written and reads back; past it the
// old file and its directory stay as they were.
TEST(FileLockTest, ReplaceRefusesWhatTheReaderWouldRefuse) {
  struct Case {
    int64_t limit;
    size_t size;
    std::string refusal;  // empty: written
  } cases[] = {
      {16, 16, ""},
      {16, 17, "16 bytes"},
      {kSmallFileLimit, static_cast<size_t>(kSmallFileLimit), ""},
      {kSmallFileLimit, static_cast<size_t>(kSmallFileLimit) + 1, "16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + ", " + std::to_string(c.size));
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/state.json";
    WriteText(path, "old", 0600);
    const std::string data(c.size, 'x');
    {
      auto lock = FileLock::Acquire(path);
      ASSERT_TRUE(lock.ok());
      Error err = c.limit == kSmallFileLimit ? lock->Replace(data) : lock->Replace(data, {.limit = c.limit});
      if (c.refusal.empty()) {
        ASSERT_EQ(err, nullptr) << TextOf(err);
        auto back = ReadFile(OsFileSystem::Instance(), path, c.limit);
        ASSERT_TRUE(back.ok()) << TextOf(back.error());
        EXPECT_EQ(back->size(), c.size);
        continue;
      }
      EXPECT_EQ(TextOf(err), "cannot write " + path + ": it would be larger than the limit of " + c.refusal +
                                 " that it is read with; the file is left as it was");
    }
    EXPECT_TRUE(ReadWholeFile(path) == "old") << "the file changed";
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"state.json"});
  }
}

TEST(FileLockTest, LinksAreFollowedToAnExistingDirectory) {
  const std::string dir = MakeTempDir();
  stdfs::create_directories(dir + "/dotfiles");
  stdfs::create_symlink("dotfiles/config.yaml", dir + "/relative");
  stdfs::create_symlink(dir + "/relative", dir + "/chain");
  stdfs::create_symlink(dir + "/missing/tree/config.yaml", dir + "/dangling");
  struct Case {
    std::string path;
    std::string resolved;  // empty: an error naming the path
  } cases[] = {
      {dir + "/plain", dir + "/plain"},                           // no link
      {dir + "/relative", dir + "/dotfiles/config.yaml"},         // read from the link's directory
      {dir + "/chain", dir + "/dotfiles/config.yaml"},            // a chain of links
      {dir + "/dangling", ""},                                    // its target's directory is missing
  };
  for (const auto& c : cases) {
    auto got = ResolveLinks(c.path);
    if (c.resolved.empty()) {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(TextOf(got.error()), "'" + c.path + "' is a symbolic link to '" + dir +
                                         "/missing/tree/config.yaml', whose directory does not exist");
    } else {
      ASSERT_TRUE(got.ok()) << c.path << ": " << TextOf(got.error());
      EXPECT_EQ(*got, c.resolved);
    }
  }
  // The lock and the write go to the link's target; the link stays.
  auto lock = FileLock::Acquire(dir + "/chain", {.make_dir = 0755});
  ASSERT_TRUE(lock.ok());
  EXPECT_EQ(lock->Path(), dir + "/dotfiles/config.yaml");
  ASSERT_EQ(lock->Replace("through"), nullptr);
  EXPECT_TRUE(stdfs::is_symlink(dir + "/chain"));
  EXPECT_EQ(ReadWholeFile(dir + "/chain"), "through");
  EXPECT_TRUE(stdfs::exists(dir + "/dotfiles/.config.yaml.lock"));
  // No directory is made for a dangling link's target.
  EXPECT_FALSE(FileLock::Acquire(dir + "/dangling", {.make_dir = 0755}).ok());
  EXPECT_FALSE(stdfs::exists(dir + "/missing"));
}

// A name that leaves no room for the lock file's "." and ".lock" beside it:
// an existing file is locked itself, and a missing one is made (0600) for a
// writer, refused otherwise, naming it; where the temporary file's "." and
// ".tmp" do not fit either, a file that keeps what it has is written in
// place, and a replacement is refused with the file as it was.
TEST(FileLockTest, ANameWithNoRoomBesideIt) {
  struct Case {
    size_t length;  // of the file's name
    bool exists;
    bool create;           // LockOptions::create
    std::string refused;   // the lock's refusal, {path} for the path; empty: locked
    std::string replaced;  // the refusal of a Replace that keeps nothing; empty: written
  } cases[] = {
      {249, false, false, "", ""},  // ".<name>.lock" is 255 bytes: beside it
      {250, true, false, "", ""},   // locked itself; ".<name>.tmp" still fits
      {250, false, false,
       "cannot lock {path}: its name is too long for a lock file beside it, and there is no file yet to lock itself",
       ""},
      {250, false, true, "", ""},  // made, then locked itself
      {251, true, false, "",
       "cannot write {path}: its name is too long for a temporary file beside it; the file is left as it was"},
      {256, false, false, "cannot open {path}: file name too long", ""},  // the name itself is too long
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.exists ? ", existing" : ", missing") + (c.create ? ", made" : ""));
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/" + std::string(c.length, 'n');
    auto fill = [&](std::string text) { return text.replace(text.find("{path}"), 6, path); };
    if (c.exists) WriteText(path, "old", 0640);
    const LockOptions options = {.wait = std::chrono::milliseconds(50), .create = c.create};
    if (!c.refused.empty()) {
      auto lock = FileLock::Acquire(path, options);
      ASSERT_FALSE(lock.ok());
      EXPECT_EQ(TextOf(lock.error()), fill(c.refused));
      EXPECT_TRUE(DirEntries(dir).empty());
      continue;
    }
    {
      auto lock = FileLock::Acquire(path, options);
      ASSERT_TRUE(lock.ok()) << TextOf(lock.error());
      auto second = FileLock::Acquire(path, options);
      ASSERT_FALSE(second.ok()) << "a second holder got in";
      EXPECT_NE(TextOf(second.error()).find("timed out"), std::string::npos) << TextOf(second.error());
      ASSERT_EQ(lock->Replace("kept", {.keep_mode = true}), nullptr);
      EXPECT_EQ(ReadWholeFile(path), "kept");
      EXPECT_EQ(FileMode(path), c.exists ? 0640 : 0600);
      Error replaced = lock->Replace("new");
      if (c.replaced.empty()) {
        ASSERT_EQ(replaced, nullptr) << TextOf(replaced);
        EXPECT_EQ(ReadWholeFile(path), "new");
      } else {
        EXPECT_EQ(TextOf(replaced), fill(c.replaced));
        EXPECT_EQ(ReadWholeFile(path), "kept");
      }
    }
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{Base(path)});
  }

  // A file made for a write that never came goes with the lock.
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/" + std::string(250, 'n');
  ASSERT_TRUE(FileLock::Acquire(path, {.create = true}).ok());
  EXPECT_TRUE(DirEntries(dir).empty());
}

// Writers that all find the long-named file missing at once: one makes it,
// all lock that one file in turn, and no update is lost.
TEST(FileLockTest, WritersMakingTheLongNamedFileAtOnceShareIt) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/" + std::string(251, 'n');
  constexpr int kWriters = 6;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) != 0) ::_exit(2);
      int code = 3;
      if (auto lock = FileLock::Acquire(path, {.create = true}); lock.ok()) {
        const std::string old = ReadWholeFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        code = lock->Replace(old + "x", {.keep_mode = true}) == nullptr ? 0 : 4;
      }
      ::_exit(code);
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // all start at once
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(ReadWholeFile(path), std::string(kWriters, 'x'));
  EXPECT_EQ(FileMode(path), 0600);
  EXPECT_EQ(DirEntries(dir), std::vector<std::string>{Base(path)});
}

}  // namespace
}  // namespace pkg::fs
