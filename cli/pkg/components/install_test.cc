/*
 * Runs whole updates and restores on a throwaway installation and judges them by the files left on
 * disk. The fixture lays out an old installation, and UpdateTo serves one answer from a loopback
 * server and passes its address to PerformUpdate. The releases are real programs from ReleaseStub,
 * because an update executes what it downloaded. The remaining tests cover the directory layout,
 * the ELF header check and CopyFile.
 */
#include "cli/pkg/components/install.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/components/file_copy.h"
#include "pkg/fs/fs.h"
#include "tests/support/hang_guard.h"
#include "tests/support/release_stub.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"

namespace cli::components {
namespace {

using oru::testing::TestingHttpServer;
using fendral::errors::TextOf;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, so comparing with expected content also
// fails when the file is missing.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed and flushed at the end of its statement. chmod then sets the
// exact mode, whatever the umask.
void Write(const std::string& path, const std::string& data, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  ::chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Gives -1 when the file cannot be examined, which equals no real mode.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Gives each test its own temporary root with an installation "zc" in it. Staging appears as
// "zc-staging" in the same root, so leftovers are easy to look for.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = oru::testing::MakeTempDir();
    inst_ = root_ + "/zc";
    auto& fs = pkg::fs::OsFileSystem::Instance();
    fs.MkdirAll(inst_ + "/bin", 0755);
    fs.MkdirAll(inst_ + "/.install", 0755);
    fs.MkdirAll(inst_ + "/logs", 0755);
    Write(inst_ + "/bin/oru", "old release", 0755);
    Write(inst_ + "/logs/a.log", "log line");
    Write(inst_ + "/path.bash.inc", "snippet");
    // Not among the files an update carries over, so its absence afterwards shows that the
    // directory was replaced and not patched.
    Write(inst_ + "/completion.bash.inc", "old completion");
    exec_ = inst_ + "/bin/oru";
    release_a_ = oru::testing::ReleaseStub("version=9.9.9 build=a");
    release_b_ = oru::testing::ReleaseStub("version=9.9.9 build=b");
    // Guards the other tests: a stub without a valid header would be refused before it is ever
    // run, and two equal stubs could not show which release is installed.
    ASSERT_TRUE(IsLinuxAmd64Executable(release_a_));
    ASSERT_NE(release_a_, release_b_);
  }

  // Updates to release 9.9.9 served as `answer`, within `limit`.
  fendral::errors::Error UpdateTo(const TestingHttpServer::Answer& answer,
                                  std::chrono::milliseconds limit = oru::testing::kHangGuard) {
    // The server lives only for this call. The address is kept in url_ so that tests can look for
    // it in the error text.
    TestingHttpServer srv({{"/release/9.9.9/linux/amd64/oru", answer}});
    url_ = srv.URL() + "/release/9.9.9/linux/amd64/oru";
    // One deadline covers both the download and the trial run of the staged program.
    auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(limit);
    auto err = PerformUpdate(ctx, exec_, url_);
    cancel();
    return err;
  }
  fendral::errors::Error UpdateTo(const std::string& body) { return UpdateTo({200, "OK", body}); }

  // The release members hold the programs' bytes, not paths.
  std::string root_, inst_, exec_, url_, release_a_, release_b_;
};

// Nothing that fails to download whole, or that does not run here,
// replaces the installation; each row within seconds.
TEST_F(InstallTest, RefusedDownloadsLeaveInstallationUntouched) {
  using Answer = TestingHttpServer::Answer;
  struct Case {
    const char* name;
    Answer answer;
    std::string error;
  };
  // Ends without the blank line, so that a row can add headers of its own before closing the head.
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  // The rows fail at different stages. Forty bytes are fewer than the 64 of an ELF header, so that
  // row fails the header check, while a third of a release keeps its header and fails only when
  // run. The chunk size FFFFFFFFFFFFFFEC is 2^64 - 20: added to an offset of 20 or more, it wraps
  // past zero. /bin/ls is a valid executable, but exits with 2 on the unknown option --semantic.
  const Case cases[] = {
      {"an error page", {200, "OK", "<html>oops</html>"}, "is not a linux/amd64 executable"},
      {"a truncated executable", {200, "OK", release_a_.substr(0, 40)}, "is not a linux/amd64 executable"},
      {"not found", {404, "Not Found", ""}, " returned 404 Not Found"},
      // Without a length nothing tells a short body from a whole one, but
      // the program does not run.
      {"a body cut short without a length", {.raw = head + "\r\n" + release_a_.substr(0, release_a_.size() / 3)},
       "does not run here"},
      {"a body shorter than its length",
       {.raw = head + "Content-Length: " + std::to_string(release_a_.size()) + "\r\n\r\n" + release_a_.substr(0, 500)},
       "the connection closed after 500 of the"},
      {"a chunk size that wraps the offset",
       {.raw = head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFEC\r\n", .flood = std::string(65536, 'x')},
       "the chunks of the response body are malformed"},
      {"a chunk size line that is no number", {.raw = head + "Transfer-Encoding: chunked\r\n\r\nZZ\r\n"},
       "the chunks of the response body are malformed"},
      {"another program", {200, "OK", Read("/bin/ls")}, "does not run here: exit status 2"},
      {"a program that crashes", {200, "OK", oru::testing::ReleaseStub("run=crash")},
       "does not run here: ended by signal"},
      {"a program that writes without end", {200, "OK", oru::testing::ReleaseStub("run=flood")},
       "does not run here: stopped after writing more than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    fendral::errors::Error err = UpdateTo(c.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    ASSERT_NE(err, nullptr);
    EXPECT_THAT(TextOf(err), HasSubstr(url_));
    EXPECT_THAT(TextOf(err), HasSubstr(c.error));
    // Equality means that the DownloadError is the outermost error, so no prefix was put before
    // its text.
    EXPECT_EQ(fendral::errors::As<DownloadError>(err), err.get());
    EXPECT_EQ(Read(exec_), "old release");
    // Neither directory may remain: the refusal comes before the old installation is touched, and
    // the staging area is removed.
    EXPECT_FALSE(Exists(root_ + "/zc-staging"));
    EXPECT_FALSE(Exists(BackupDir(inst_)));
  }
  // A program that never answers is stopped when the update's time is up.
  auto start = std::chrono::steady_clock::now();
  // Three seconds is less than kStagedRunLimit, so it is the context's deadline that stops the
  // program.
  fendral::errors::Error hung = UpdateTo({200, "OK", oru::testing::ReleaseStub("run=hang")}, std::chrono::seconds(3));
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  EXPECT_THAT(TextOf(hung), HasSubstr("does not run here: stopped after running for"));
  EXPECT_EQ(Read(exec_), "old release");
}

// Follows the generations: the old release gives way to a, then to b with a as backup and the old
// one dropped. The restore brings a back with b in the trash, a second restore finds nothing, and
// a new update clears that trash.
TEST_F(InstallTest, UpdatesKeepOneGenerationAndRestoreOnce) {
  ASSERT_EQ(UpdateTo(release_a_), nullptr);
  EXPECT_EQ(Read(exec_), release_a_);
  // The mode comes from the replaced executable, as the download carries none.
  EXPECT_EQ(ModeOf(exec_), 0755);
  EXPECT_EQ(Read(inst_ + "/logs/a.log"), "log line");
  EXPECT_EQ(Read(inst_ + "/path.bash.inc"), "snippet");
  EXPECT_FALSE(Exists(inst_ + "/completion.bash.inc"));
  EXPECT_EQ(Read(BackupDir(inst_) + "/bin/oru"), "old release");
  EXPECT_FALSE(Exists(root_ + "/zc-staging"));

  ASSERT_EQ(UpdateTo(release_b_), nullptr);
  EXPECT_EQ(Read(exec_), release_b_);
  EXPECT_EQ(Read(BackupDir(inst_) + "/bin/oru"), release_a_);
  EXPECT_FALSE(Exists(BackupDir(BackupDir(inst_))));

  ASSERT_EQ(RestoreAt(exec_), nullptr);
  EXPECT_EQ(Read(exec_), release_a_);
  EXPECT_EQ(Read(TrashDir(inst_) + "/bin/oru"), release_b_);
  // A restore moves the backup rather than copying it, so it can be used only once.
  EXPECT_FALSE(Exists(BackupDir(inst_)));
  EXPECT_EQ(TextOf(RestoreAt(exec_)), "there is nothing to restore to. Has something been changed?");

  ASSERT_EQ(UpdateTo(release_b_), nullptr);
  EXPECT_FALSE(Exists(TrashDir(inst_)));
  // The trash is cleared before the old installation becomes the backup, so it must not turn up
  // there either.
  EXPECT_FALSE(Exists(TrashDir(BackupDir(inst_))));

  // A release that runs is installed whatever version it reports.
  const std::string other = oru::testing::ReleaseStub("version=9.9.8");
  // The address still names 9.9.9 while the stub reports 9.9.8.
  ASSERT_EQ(UpdateTo(other), nullptr);
  EXPECT_EQ(Read(exec_), other);
}

TEST_F(InstallTest, RestoreChecksTheBackupAndClearsLeftoverStaging) {
  // A plain file in the backup's place exists, so the answer is "malformed" and not "nothing to
  // restore".
  Write(BackupDir(inst_), "not a directory");
  EXPECT_EQ(TextOf(RestoreAt(exec_)), "backup dir is malformed");
  ::unlink(BackupDir(inst_).c_str());

  ASSERT_EQ(UpdateTo(release_a_), nullptr);
  // A directory cannot be renamed onto one that is not empty, so the restore succeeds only if it
  // removes this leftover first.
  pkg::fs::OsFileSystem::Instance().MkdirAll(root_ + "/zc-staging/junk", 0755);
  ASSERT_EQ(RestoreAt(exec_), nullptr);
  EXPECT_EQ(Read(exec_), "old release");
  EXPECT_FALSE(Exists(root_ + "/zc-staging"));
}

TEST(InstallDirTest, LayoutAndMarker) {
  EXPECT_EQ(InstallDir("/opt/zc/bin/oru"), "/opt/zc");
  EXPECT_EQ(StagingDir("/opt/zc"), "/opt/zc-staging");
  auto dir = oru::testing::MakeTempDir();
  EXPECT_FALSE(IsProperInstallDir(dir));
  // The marker must be a directory; a file of that name does not count.
  Write(dir + "/.install", "file, not directory");
  EXPECT_FALSE(IsProperInstallDir(dir));
  ::unlink((dir + "/.install").c_str());
  ::mkdir((dir + "/.install").c_str(), 0755);
  EXPECT_TRUE(IsProperInstallDir(dir));
}

TEST(ElfCheckTest, OnlyX8664Executables) {
  // Uses the machine's own /bin/true as the valid sample, so the test needs an x86-64 Linux host.
  // Each variant below changes a single header byte.
  std::string elf = Read("/bin/true");
  std::string arm = elf;
  arm[18] = 183;  // EM_AARCH64
  std::string relocatable = elf;
  relocatable[16] = 1;  // ET_REL
  std::string elf32 = elf;
  elf32[4] = 1;
  EXPECT_TRUE(IsLinuxAmd64Executable(elf));
  // The script is 18 bytes long and the last string is empty, so both fail the size check before
  // any header field is read.
  for (const std::string& bad : {arm, relocatable, elf32, std::string("#!/bin/sh\necho hi\n"), std::string()}) {
    EXPECT_FALSE(IsLinuxAmd64Executable(bad));
  }
}

TEST(FileCopyTest, CopiesModeRefusesDirectoriesAndSkipsItself) {
  auto dir = oru::testing::MakeTempDir();
  Write(dir + "/a", "data", 0640);
  ASSERT_EQ(CopyFile(dir + "/a", dir + "/b"), nullptr);
  EXPECT_EQ(Read(dir + "/b"), "data");
  EXPECT_EQ(ModeOf(dir + "/b"), 0640);
  // Copying a file onto itself must leave it alone: truncating the destination would empty the
  // source.
  EXPECT_EQ(CopyFile(dir + "/a", dir + "/a"), nullptr);
  EXPECT_EQ(Read(dir + "/a"), "data");
  ::mkdir((dir + "/d").c_str(), 0700);
  // The messages give the last path component only, with the mode in quotes.
  EXPECT_EQ(TextOf(CopyFile(dir + "/d", dir + "/c")), "CopyFile: non-regular source file d (\"drwx------\")");
  EXPECT_EQ(TextOf(CopyFile(dir + "/a", dir + "/d")), "CopyFile: non-regular destination file d (\"drwx------\")");
}

}  // namespace
}  // namespace cli::components
