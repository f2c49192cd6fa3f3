/*
 * Runs the naming, rotation and opening of trace logs on real directories under the test's own
 * root. The name tests call the functions alone; the others go through a fixture that gives
 * params_ a fake clock, a file system wrapper and a string writer. A test sets up old logs or
 * failures first, calls LogFile or RotateLogs, then looks at the directory, the returned file's
 * name and the collected warnings. Expected names can be written out in full because the clock
 * moves only when a test sets it.
 */
#include "api/pkg/cliutil/tracelogs/log_file.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "pkg/fs/path_error.h"
#include "pkg/logutil/own_words.h"

namespace api::cliutil::tracelogs {
namespace {

namespace stdfs = std::filesystem;
using std::chrono::hours;

// A local time as a clock time.
pkg::clock::Time LocalTime(int year, int month, int day, int hour, int min, int sec, int millis) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // A negative value lets mktime work out whether daylight saving applies. With 0, a summer time
  // would come back from localtime_r an hour later in zones that have it, and the expected names
  // would not match.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(millis);
}

TEST(TraceLogNameTest, LimitFileLength) {
  std::string at_limit(251, 'a');
  EXPECT_EQ(LimitFileLength(at_limit), at_limit);

  // 185 + 67 = 252 bytes, one past the limit. The result is 185 kept bytes, 2 dashes and 64 hex
  // digits, 251 again.
  std::string over = std::string(185, 'p') + std::string(67, 't');
  std::string limited = LimitFileLength(over);
  ASSERT_EQ(limited.size(), 251u);
  // The SHA-256 of the 67 cut bytes.
  EXPECT_EQ(limited, std::string(185, 'p') + "--" + "255bac6d5aa16d872889842ba992ecccf5c81fd503f872d0ea99666d644983bf");

  // Only the tail is hashed: equal tails give equal hashes, other tails others.
  std::string other_head = std::string(185, 'q') + std::string(67, 't');
  // Offset 187 skips the 185 kept bytes and the "--", which leaves the hash alone.
  EXPECT_EQ(LimitFileLength(other_head).substr(187), limited.substr(187));
  std::string other_tail = std::string(185, 'p') + std::string(67, 'u');
  EXPECT_NE(LimitFileLength(other_tail), limited);
}

TEST(TraceLogNameTest, TraceLogFileName) {
  auto t = LocalTime(2024, 3, 5, 14, 7, 9, 42);
  EXPECT_EQ(TraceLogFileName({"compute", "instance", "list"}, t, "oru"),
            "2024-03-05T14-07-09.042-oru_compute_instance_list.txt");
  // The underscore after the program name is written even when there are no words.
  EXPECT_EQ(TraceLogFileName({}, t, "oru"), "2024-03-05T14-07-09.042-oru_.txt");
  // The time, program and separators take 28 bytes, so the name is 328 before shortening. It is
  // cut to 251 and ".txt" is added afterwards, giving 255; shortening after the suffix would hash
  // it away and rotation would no longer recognise the file.
  std::string long_name = TraceLogFileName({std::string(300, 'w')}, t, "oru");
  EXPECT_EQ(long_name.size(), 255u);
  EXPECT_TRUE(IsTraceLogFileName(long_name));
}

TEST(TraceLogNameTest, IsTraceLogFileName) {
  // The shortest match is 29 bytes: 24 of time stamp and dash, one free character, 4 of suffix.
  // The third name has 28 and fails on length; the one with two millisecond digits is long enough
  // but has a dash at index 22, where a digit must stand.
  const std::pair<const char*, bool> cases[] = {
      {"2024-03-05T14-07-09.042-oru_.txt", true},
      {"2024-03-05T14-07-09.042-other_tool_words.txt", true},
      {"2024-03-05T14-07-09.042-.txt", false},   // nothing between "-" and ".txt"
      {"1999-03-05T14-07-09.042-oru_.txt", false},  // not a 20xx year
      {"2024-03-05T14-07-09.04-oru_.txt", false},
      {"2024-03-05T14-07-09.042-oru_.log", false},
      {"notes.txt", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(IsTraceLogFileName(name), want) << name;
}

// A file system that lets a test fail single operations and move the
// temporary directory.
class TestFs : public Fs {
 public:
  // NewFallbackDir asks TempDir for its parent directory, so setting this keeps fallback logs
  // inside the test's root.
  std::string temp_dir;
  // Matched as whole strings against the joined path, so an entry must be spelled exactly as
  // LogFile builds it.
  std::set<std::string> fail_open;   // paths whose open fails with EACCES
  std::set<std::string> fail_remove;  // paths whose removal fails with EACCES
  bool fail_read_dir = false;
  // Holds each path Remove was asked for, in order, including those whose removal then fails.
  std::vector<std::string> removed;

  std::string TempDir() const override { return temp_dir; }
  fendral::errors::Result<std::unique_ptr<pkg::fs::File>> OpenFile(const std::string& path, int flags,
                                                                   pkg::fs::Mode mode) override {
    // EACCES is not "exists already", so OpenLog gives up at once instead of trying "-2", "-3" and
    // so on, and LogFile turns to the fallback directory.
    if (fail_open.count(path)) return pkg::fs::MakePathError("open", path, EACCES);
    return Fs::OpenFile(path, flags, mode);
  }
  fendral::errors::Result<std::vector<pkg::fs::DirEntry>> ReadDir(const std::string& path) override {
    // BaseNamesSorted takes a missing directory for an empty one; a permission error is needed to
    // reach its failure path.
    if (fail_read_dir) return pkg::fs::MakePathError("open", path, EACCES);
    return Fs::ReadDir(path);
  }
  fendral::errors::Error Remove(const std::string& path) override {
    removed.push_back(path);
    if (fail_remove.count(path)) return pkg::fs::MakePathError("remove", path, EACCES);
    return Fs::Remove(path);
  }
};

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the roots of different tests apart, and clearing the root first drops
    // whatever an interrupted run left there.
    root_ = stdfs::path(::testing::TempDir()) /
            ("tracelogs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    stdfs::remove_all(root_);
    // Only "tmp" is made here, since the fallback needs an existing parent. The config directory
    // stays absent, so LogFile has to create it and "logs" itself.
    stdfs::create_directories(root_ / "tmp");
    fs_->temp_dir = (root_ / "tmp").string();
    params_.config_dir = (root_ / "config").string();
    params_.args_file_name = {"config", "list"};
    params_.stderr_writer = stderr_;
    // params_ holds a plain pointer to the fixture's clock, so a later clock_.Set shows in the
    // next LogFile call.
    params_.clock = &clock_;
    params_.fs = fs_;
  }
  void TearDown() override { stdfs::remove_all(root_); }

  std::string LogDir() const { return (root_ / "config" / "logs").string(); }

  // Makes a trace log in the log directory stamped `age` before now.
  std::string MakeOldLog(pkg::clock::Duration age, const std::string& word = "old") {
    stdfs::create_directories(LogDir());
    // Rotation judges age by the time in the name and never reads the file's own times, so a file
    // written just now can pass for one weeks old.
    std::string name = TraceLogFileName({word}, clock_.Now() - age, "oru");
    std::ofstream(stdfs::path(LogDir()) / name) << "old";
    return name;
  }

  std::set<std::string> LogDirNames() const {
    std::set<std::string> names;
    // Lists directories and unrelated files too, so tests can see that rotation left them alone.
    for (const auto& e : stdfs::directory_iterator(LogDir())) names.insert(e.path().filename().string());
    return names;
  }

  static pkg::fs::Mode ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }

  stdfs::path root_;
  // The 5 milliseconds must appear as ".005" in names, which also checks the zero padding that
  // keeps names sorting by time.
  pkg::clock::FakeClock clock_{LocalTime(2025, 6, 15, 10, 30, 0, 5)};
  std::shared_ptr<TestFs> fs_ = std::make_shared<TestFs>();
  std::shared_ptr<pkg::ioutil2::StringWriter> stderr_ = std::make_shared<pkg::ioutil2::StringWriter>();
  LoggerParams params_;
};

TEST_F(LogFileTest, CreatesLogDirAndNamedFile) {
  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok()) << file.error()->Text();
  std::string want = LogDir() + "/2025-06-15T10-30-00.005-oru_config_list.txt";
  EXPECT_EQ((*file)->Name(), want);
  EXPECT_EQ(ModeOf(LogDir()), 0700u);
  EXPECT_EQ(ModeOf(want), 0600u);
  EXPECT_EQ(stderr_->str(), "");

  // Opened for reading and writing.
  ASSERT_EQ((*file)->Write("line\n"), nullptr);
  std::ifstream in(want);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "line");
}

// Runs started in the same millisecond: each gets a file of its own, and
// what the first wrote stays.
TEST_F(LogFileTest, SameMillisecondRunsKeepTheirOwnFiles) {
  const std::string base = LogDir() + "/2025-06-15T10-30-00.005-oru_config_list";
  std::vector<std::shared_ptr<pkg::fs::File>> files;
  // The clock stands still, so all three runs make up the same name. The first gets it, the second
  // finds it taken and tries "-2", the third finds both taken and ends at "-3".
  for (int run = 0; run < 3; ++run) {
    auto file = LogFile(params_, "oru");
    ASSERT_TRUE(file.ok()) << file.error()->Text();
    ASSERT_EQ((*file)->Write("run " + std::to_string(run)), nullptr);
    files.push_back(*file);
  }
  EXPECT_EQ(files[0]->Name(), base + ".txt");
  EXPECT_EQ(files[1]->Name(), base + "-2.txt");
  EXPECT_EQ(files[2]->Name(), base + "-3.txt");
  for (int run = 0; run < 3; ++run) {
    std::ifstream in(files[run]->Name());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "run " + std::to_string(run));
    EXPECT_EQ(ModeOf(files[run]->Name()), 0600u);
    // Still a trace log for rotation.
    EXPECT_TRUE(IsTraceLogFileName(stdfs::path(files[run]->Name()).filename().string()));
  }
  // A name at the length limit stays within it.
  params_.args_file_name = {std::string(300, 'w')};
  auto first = LogFile(params_, "oru");
  // The first name's stem is already 251 bytes, so adding "-2" makes 253 and it is shortened
  // again. Both names share their first 185 bytes and differ in the hash of the rest.
  auto second = LogFile(params_, "oru");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE((*first)->Name(), (*second)->Name());
  EXPECT_EQ(stdfs::path((*second)->Name()).filename().string().size(), 255u);
  EXPECT_EQ(stderr_->str(), "");
}

// A system clock set past either end of the time type (2300, 1640) reads as
// that end: the new file is named in its year, and rotation reckons the age
// of the old ones from it.
TEST_F(LogFileTest, ClockBeyondTheTimeRange) {
  struct Case {
    int64_t seconds;
    std::string year;
    bool old_log_kept;
  } cases[] = {{10413792000, "2261-", false}, {-10413792000, "1678-", true}};
  // Seen from 2261, the age threshold sorts after the 2025 name and the old log goes; seen from
  // 1678 it sorts before that name and the log stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    stdfs::remove_all(LogDir());
    const std::string old = TraceLogFileName({"old"}, LocalTime(2025, 6, 15, 10, 30, 0, 5), "oru");
    stdfs::create_directories(LogDir());
    std::ofstream(stdfs::path(LogDir()) / old) << "old";
    clock_.Set(pkg::clock::FromUnix(c.seconds, 0));
    auto file = LogFile(params_, "oru");
    ASSERT_TRUE(file.ok()) << file.error()->Text();
    const std::string name = stdfs::path((*file)->Name()).filename().string();
    EXPECT_EQ(name.substr(0, 5), c.year) << name;
    EXPECT_EQ(LogDirNames().count(old), c.old_log_kept ? 1u : 0u);
    EXPECT_EQ(stderr_->str(), "");
  }
}

TEST_F(LogFileTest, LogDirOverridesConfigDir) {
  // Neither level exists yet, so this also needs missing parents to be made. No "logs" is appended
  // to a log_dir that is given.
  params_.log_dir = (root_ / "elsewhere" / "deep").string();
  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(stdfs::path((*file)->Name()).parent_path(), root_ / "elsewhere" / "deep");
}

TEST_F(LogFileTest, RotationByCountLeavesRoomForTheNewFile) {
  std::vector<std::string> old;
  // Counting down makes old[0] the five-hour-old log and old[4] the one-hour-old one, the same
  // oldest-first order that rotation works in.
  for (int i = 5; i >= 1; --i) old.push_back(MakeOldLog(hours(i)));
  // Its name has the shape of an old trace log, so only the directory check keeps it from being
  // counted and removed.
  stdfs::create_directories(stdfs::path(LogDir()) / "2020-01-01T00-00-00.000-dir.txt");
  std::ofstream(stdfs::path(LogDir()) / "unrelated.txt") << "keep";
  // Keeping 3 leaves room for 2 old logs beside the new one, so 5 - 2 = 3 are dropped: old[0] to
  // old[2].
  params_.keep_log_files = 3;

  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(LogDirNames(), (std::set<std::string>{old[3], old[4], stdfs::path((*file)->Name()).filename().string(),
                                                  "2020-01-01T00-00-00.000-dir.txt", "unrelated.txt"}));
  EXPECT_EQ(stderr_->str(), "");
}

TEST_F(LogFileTest, CountBelowOneKeepsAHundred) {
  for (int i = 100; i >= 1; --i) MakeOldLog(std::chrono::minutes(i));
  // The default of 100 allows 99 old logs. The first pass drops one of the 100; the second finds
  // 99 and must drop none.
  for (int keep : {0, -5}) {
    params_.keep_log_files = keep;
    ASSERT_EQ(RotateLogs(params_, LogDir()), nullptr);
    EXPECT_EQ(LogDirNames().size(), 99u) << keep;
  }
}

TEST_F(LogFileTest, ACountPastThirtyTwoBitsKeepsEveryLog) {
  for (int i = 5; i >= 1; --i) MakeOldLog(hours(i));
  // This is 2^32 + 2. Cut to 32 bits it would read as 2, and four of the five logs would be
  // removed.
  params_.keep_log_files = int64_t{4294967298};
  ASSERT_EQ(RotateLogs(params_, LogDir()), nullptr);
  EXPECT_EQ(LogDirNames().size(), 5u);
}

TEST_F(LogFileTest, RotationByAge) {
  // The two ages lie a day either side of the 30-day default, and two files are far too few for
  // the count limit to act.
  std::string old31 = MakeOldLog(hours(24 * 31), "a");
  std::string old29 = MakeOldLog(hours(24 * 29), "b");
  ASSERT_EQ(RotateLogs(params_, LogDir()), nullptr);
  EXPECT_EQ(LogDirNames(), std::set<std::string>{old29});

  params_.keep_log_days = 2;
  // The two-day threshold reads 2025-06-13T10-30-00.005. This log is stamped 09-30 that day and
  // goes, the next one 11-30 and stays; the 29-day-old log left from above goes as well.
  MakeOldLog(hours(24 * 2 + 1), "c");
  std::string fresh = MakeOldLog(hours(24 * 2 - 1), "d");
  ASSERT_EQ(RotateLogs(params_, LogDir()), nullptr);
  EXPECT_EQ(LogDirNames(), std::set<std::string>{fresh});
}

TEST_F(LogFileTest, MissingLogDirIsNoRotationError) {
  // A first run has no log directory yet, and this must not produce a rotation warning.
  auto names = BaseNamesSorted(params_, LogDir());
  ASSERT_TRUE(names.ok());
  EXPECT_TRUE(names->empty());
  EXPECT_EQ(RotateLogs(params_, LogDir()), nullptr);
}

TEST_F(LogFileTest, RotationFailuresWarnAndGoOn) {
  fs_->fail_read_dir = true;
  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok());
  // The text is built in layers: LogFile's words, then those BaseNamesSorted wraps around the
  // cause, then the path error itself. No line end follows.
  EXPECT_EQ(stderr_->str(), "WARN: unable to rotate logs: failed to read log file directory: cannot open " + LogDir() +
                                ": permission denied");
  EXPECT_EQ(stdfs::path((*file)->Name()).parent_path(), stdfs::path(LogDir()));
}

TEST_F(LogFileTest, RemovalTriesEveryFileAndReportsTheFirstFailure) {
  std::string a = MakeOldLog(hours(24 * 40), "a");
  std::string b = MakeOldLog(hours(24 * 39), "b");
  std::string c = MakeOldLog(hours(24 * 38), "c");
  // The two oldest logs fail and come first in the sorted order, so the removal of c shows that
  // the loop goes on after a failure, and the error must name a, not b.
  fs_->fail_remove = {LogDir() + "/" + a, LogDir() + "/" + b};
  auto err = RotateLogs(params_, LogDir());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot remove " + LogDir() + "/" + a + ": permission denied");
  EXPECT_EQ(LogDirNames(), (std::set<std::string>{a, b}));
}

TEST_F(LogFileTest, AlreadyRemovedFileIsNoError) {
  std::string a = MakeOldLog(hours(24 * 40));
  // Another run removes the file between listing and removal.
  class RacingFs : public Fs {
   public:
    fendral::errors::Error Remove(const std::string& path) override {
      // The first call really removes the file, so the second, whose result RotateLogs sees,
      // reports that it does not exist.
      Fs::Remove(path);
      return Fs::Remove(path);
    }
  };
  params_.fs = std::make_shared<RacingFs>();
  EXPECT_EQ(RotateLogs(params_, LogDir()), nullptr);
}

TEST_F(LogFileTest, TracePathIsUsedExactlyAndTruncated) {
  std::string path = (root_ / "exact" / "trace.log").string();
  stdfs::create_directories(root_ / "exact");
  std::ofstream(path) << "previous run";
  MakeOldLog(hours(24 * 40));
  auto file = LogFile({.trace_path = path, .stderr_writer = stderr_, .clock = &clock_, .fs = fs_}, "oru");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)->Name(), path);
  // Nothing has been written yet, so an empty file shows that opening it cut off the earlier
  // contents.
  EXPECT_EQ(stdfs::file_size(path), 0u);
  EXPECT_TRUE(fs_->removed.empty());  // no rotation for an exact path
}

TEST_F(LogFileTest, UncreatableTracePathFallsBackSilently) {
  // A plain file in the middle of the path makes MkdirAll fail. LogFile then skips the open along
  // with its warning, which is why standard error stays empty below.
  std::ofstream(root_ / "plain") << "a file, not a directory";
  params_.trace_path = (root_ / "plain" / "sub" / "trace.log").string();
  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok());
  stdfs::path got((*file)->Name());
  // The fallback keeps the last part of the requested path as the file name; only the directory
  // changes.
  EXPECT_EQ(got.filename(), "trace.log");
  EXPECT_EQ(got.parent_path().parent_path(), root_ / "tmp");
  std::string dir = got.parent_path().filename().string();
  ASSERT_EQ(dir.size(), std::string("oru_logs").size() + 9) << dir;
  EXPECT_EQ(dir.substr(0, 8), "oru_logs");
  EXPECT_EQ(dir.find_first_not_of("0123456789", 8), std::string::npos);
  EXPECT_EQ(ModeOf(got.parent_path().string()), 0700u);
  EXPECT_EQ(ModeOf(got.string()), 0600u);
  EXPECT_EQ(stderr_->str(), "");
}

// The paths it names, the one it warns of and the one it opens, are the
// tool's own words wherever the run writes them.
TEST_F(LogFileTest, UnopenableFileWarnsAndFallsBack) {
  // Clears words told by earlier tests, so that the matches below come from this call of LogFile.
  pkg::logutil::ForgetOwnWords();
  std::string want = LogDir() + "/2025-06-15T10-30-00.005-oru_config_list.txt";
  fs_->fail_open = {want};
  auto file = LogFile(params_, "oru");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(stderr_->str(),
            "WARN: unable to write trace log to file \"" + want + "\": cannot open " + want + ": permission denied");
  EXPECT_EQ(stdfs::path((*file)->Name()).filename(), stdfs::path(want).filename());
  EXPECT_EQ(stdfs::path((*file)->Name()).parent_path().parent_path(), root_ / "tmp");
  // The two paths are told at different places: the failed one just before the warning, the
  // fallback one when its file is opened.
  for (const std::string& named : {want, (*file)->Name()}) {
    const std::string line = "file " + named + ".";
    // The piece starts inside the path, at the slash before the file name, so the check covers
    // part of a told word within a longer line.
    const size_t piece = line.find("/2025-06-15");
    EXPECT_TRUE(pkg::logutil::InsideOwnWord(line, piece, piece + 12)) << named;
  }
  pkg::logutil::ForgetOwnWords();
}

TEST_F(LogFileTest, FallbackFailureIsReturned) {
  params_.trace_path = (root_ / "tmp" / "trace.log").string();
  // The fallback directory is made in a parent that must already exist, so a missing one makes the
  // last resort fail too.
  fs_->temp_dir = (root_ / "missing").string();
  fs_->fail_open = {params_.trace_path};
  auto file = LogFile(params_, "oru");
  ASSERT_FALSE(file.ok());
  // Only the start is compared, because random digits follow "oru_logs" in the directory's name.
  EXPECT_TRUE(fendral::errors::TextOf(file.error())
                  .starts_with("cannot create the directory " + (root_ / "missing").string() + "/oru_logs"))
      << file.error()->Text();
}

}  // namespace
}  // namespace api::cliutil::tracelogs
