#include "pkg/fs/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include <cstdlib>

#include "pkg/fs/path_error.h"

namespace pkg::fs {
namespace {

namespace stdfs = std::filesystem;

class OsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests run in parallel processes: each gets a directory of its own.
    std::string tmpl = (stdfs::path(::testing::TempDir()) / "os_fs_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { stdfs::remove_all(root_); }

  std::string root_;
  FileSystem& fs_ = OsFileSystem::Instance();
};

TEST_F(OsFileSystemTest, MkdirAll) {
  std::string deep = root_ + "/a/b/c";
  ASSERT_EQ(fs_.MkdirAll(deep, 0700), nullptr);
  EXPECT_EQ(fs_.MkdirAll(deep, 0700), nullptr);  // existing: fine
  auto info = fs_.Stat(root_ + "/a/b");
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info->is_dir);
  EXPECT_EQ(info->mode, 0700u);

  std::ofstream(root_ + "/file") << "x";
  auto err = fs_.MkdirAll(root_ + "/file/sub", 0700);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot create the directory " + root_ + "/file: not a directory");
}

TEST_F(OsFileSystemTest, OpenWriteReadRemove) {
  std::string path = root_ + "/f.txt";
  auto file = fs_.OpenFile(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(file.ok());
  ASSERT_EQ((*file)->Write("hello"), nullptr);
  ASSERT_EQ((*file)->Close(), nullptr);

  auto again = fs_.OpenFile(path, O_RDONLY, 0);
  ASSERT_TRUE(again.ok());
  char buf[16];
  auto n = (*again)->Read(buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "hello");
  EXPECT_TRUE(fendral::errors::Is((*again)->Read(buf).error(), fendral::errors::EndOfInput()));

  ASSERT_EQ(fs_.Remove(path), nullptr);
  auto err = fs_.Remove(path);
  EXPECT_TRUE(IsNotExist(err));
  EXPECT_EQ(err->Text(), "cannot remove " + path + ": no such file or directory");
  EXPECT_TRUE(IsNotExist(fs_.OpenFile(path, O_RDONLY, 0).error()));
}

// A stamp the clock cannot hold (2300-01-01) reads as the end of its
// range, from the path and from the open file alike.
TEST_F(OsFileSystemTest, StampBeyondTheClockRange) {
  const std::string path = root_ + "/stamped";
  std::ofstream(path) << "x";
  constexpr time_t kStamp = 10413792000;
  const struct timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  if (st.st_mtim.tv_sec != kStamp) GTEST_SKIP() << "the file system cannot hold the stamp";
  auto info = fs_.Stat(path);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->mod_time, pkg::clock::FromUnix(std::numeric_limits<int64_t>::max(), 0));
  auto file = fs_.OpenFile(path, O_RDONLY, 0);
  ASSERT_TRUE(file.ok());
  auto opened = (*file)->Stat();
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->mod_time, info->mod_time);
}

TEST_F(OsFileSystemTest, ReadDirIsSortedAndTellsKinds) {
  std::ofstream(root_ + "/b") << "x";
  stdfs::create_directory(root_ + "/a");
  auto entries = fs_.ReadDir(root_);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "a");
  EXPECT_TRUE((*entries)[0].is_dir);
  EXPECT_EQ((*entries)[1].name, "b");
  EXPECT_TRUE((*entries)[1].is_regular);
  EXPECT_TRUE(IsNotExist(fs_.ReadDir(root_ + "/none").error()));
}

TEST_F(OsFileSystemTest, MkdirTempMakesFreshDirectories) {
  auto a = MkdirTemp(fs_, root_, "oru_logs");
  auto b = MkdirTemp(fs_, root_, "oru_logs");
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_NE(*a, *b);
  EXPECT_EQ(Base(*a).size(), 8u + 9u);
  EXPECT_EQ(fs_.Stat(*a)->mode, 0700u);
}

// What is opened is read whole within the limit, whatever its kind: a FIFO
// without a writer at once (as empty), a device or a link to one up to the
// limit; a regular file over the limit is refused before it is read.
TEST_F(OsFileSystemTest, ReadFileTakesWhatOpensWithinTheLimit) {
  std::ofstream(root_ + "/small") << "12345";
  ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
  stdfs::create_symlink("/dev/zero", root_ + "/zero-link");
  stdfs::create_directory(root_ + "/dir");
  struct Case {
    std::string path;
    int64_t limit;
    std::string text;   // what is read
    std::string error;  // empty: read
  } cases[] = {
      {root_ + "/small", 5, "12345", ""},
      {root_ + "/small", 4, "", "cannot read " + root_ + "/small: it is larger than the limit of 4 bytes"},
      {root_ + "/fifo", kSmallFileLimit, "", ""},
      {"/dev/null", kSmallFileLimit, "", ""},
      {"/dev/zero", 4096, "", "cannot read /dev/zero: it is larger than the limit of 4 KiB"},
      {root_ + "/zero-link", 4096, "", "cannot read " + root_ + "/zero-link: it is larger than the limit of 4 KiB"},
      {root_ + "/dir", kSmallFileLimit, "", "cannot read " + root_ + "/dir: is a directory"},
      {root_ + "/none", kSmallFileLimit, "", "cannot open " + root_ + "/none: no such file or directory"},
  };
  for (const auto& c : cases) {
    auto text = ReadFile(fs_, c.path, c.limit);
    if (c.error.empty()) {
      ASSERT_TRUE(text.ok()) << c.path << ": " << text.error()->Text();
      EXPECT_EQ(*text, c.text);
    } else {
      ASSERT_FALSE(text.ok()) << c.path;
      EXPECT_EQ(text.error()->Text(), c.error);
    }
  }
  // A pipe whose writer gives its bytes later is waited for.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(pipe_fds[1], "late", 4), 4);
    ::close(pipe_fds[1]);
  });
  auto piped = ReadFile(fs_, "/proc/self/fd/" + std::to_string(pipe_fds[0]), 16);
  writer.join();
  ::close(pipe_fds[0]);
  ASSERT_TRUE(piped.ok()) << piped.error()->Text();
  EXPECT_EQ(*piped, "late");
  // A file that reports no size (as the kernel's own files do) is still
  // bound while it is read.
  auto proc = ReadFile(fs_, "/proc/self/status", 16);
  ASSERT_FALSE(proc.ok());
  EXPECT_EQ(proc.error()->Text(), "cannot read /proc/self/status: it is larger than the limit of 16 bytes");
}

TEST(PathTest, DirBaseJoin) {
  EXPECT_EQ(Dir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(Dir("c.txt"), ".");
  EXPECT_EQ(Dir("/c.txt"), "/");
  EXPECT_EQ(Base("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(Join("/a/", "b"), "/a/b");
  EXPECT_EQ(Join("/a", "b"), "/a/b");
  EXPECT_EQ(Join(".", "b"), "b");
}

// The umask is read, not changed: it stays what the process set.
TEST(CreationModeTest, TakesTheUmaskAway) {
  const mode_t old = ::umask(0277);
  EXPECT_EQ(CreationMode(0600), 0400u);
  EXPECT_EQ(CreationMode(0644), 0400u);
  ::umask(022);
  EXPECT_EQ(CreationMode(0600), 0600u);
  EXPECT_EQ(CreationMode(0664), 0644u);
  EXPECT_EQ(::umask(old), 022u);
}

}  // namespace
}  // namespace pkg::fs
