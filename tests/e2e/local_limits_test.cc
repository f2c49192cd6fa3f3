// What the machine a run happens on may hold against it: a limit on the
// size of the files it writes, a home that is not a directory, a profiles
// file stamped past the years the clock holds. Each run is bounded in
// processor and wall-clock time and either does its work with a warning on a
// line of its own, or fails with a clear error that leaves the user's files
// as they were and nothing beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "pkg/strutil/quote.h"
#include "tests/support/cli_cases.h"
#include "tests/testcloud/kms_handlers.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace rm = ::zarvok::cloud::resourcemanager::v1;

// The sanitizers' checks make each run several times as costly.
#ifdef __SANITIZE_ADDRESS__
constexpr long kCpuSeconds = 40;
#else
constexpr long kCpuSeconds = 10;
#endif
constexpr int kFolders = 40;

// Whether every line of the text is ended, and each warning and error
// report starts a line of its own.
bool LinesAreWhole(const std::string& err) {
  if (!err.empty() && err.back() != '\n') return false;
  for (const char* start : {"WARN: ", "ERROR: "}) {
    for (size_t at = err.find(start); at != std::string::npos; at = err.find(start, at + 1)) {
      if (at > 0 && err[at - 1] != '\n') return false;
    }
  }
  return true;
}

class LocalLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    for (int i = 1; i <= kFolders; ++i) {
      auto f = std::make_unique<rm::Folder>();
      f->set_id("folder-" + std::to_string(i));
      f->set_cloud_id("cloud-1");
      f->set_name("name-" + std::to_string(i));
      cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    }
  }

  // Runs oru with `args` under the shell's `ulimit` options `limits` (such
  // as "-f 1": files of at most 1 KiB), its home `home` and standard output
  // into `out_file` when one is given, else collected. Every line of standard
  // error is whole unless `whole_lines` is false (the warnings of opening the
  // trace log end with no line end).
  RunResult Run(const std::string& limits, const std::string& home, const std::vector<std::string>& args,
                const std::string& out_file = "", bool whole_lines = true) {
    std::string script = "ulimit -t " + std::to_string(kCpuSeconds) + " " + limits + " && exec " +
                         pkg::strutil::ShellQuote(ORU_BINARY);
    for (const auto& a : args) script += " " + pkg::strutil::ShellQuote(a);
    if (!out_file.empty()) script += " >" + pkg::strutil::ShellQuote(out_file);
    auto env = cloud_->ClientEnvironment();
    env["HOME"] = home;
    env["TMPDIR"] = MakeTempDir();
    RunResult r = RunBash(script, env);
    if (whole_lines) EXPECT_TRUE(LinesAreWhole(r.err)) << r.err;
    return r;
  }

  std::vector<std::string> List(const std::string& format) {
    return {"--endpoint", cloud_->address(), "--cloud-id", "cloud-1", "resource-manager", "folder", "list",
            "--format", format};
  }

  std::unique_ptr<TestCloud> cloud_;
};

// A file-size limit is a full disk: a trace log that reaches it is a
// warning and the command does its work; output or a profile that cannot be
// written whole fails the run, and a profile write leaves the old file and
// nothing beside it.
TEST_F(LocalLimitsTest, FileSizeLimit) {
  const std::string last = "name-" + std::to_string(kFolders);
  {
    SCOPED_TRACE("the trace log at the limit");
    const std::string home = MakeTempDir();
    RunResult r = Run("-f 1", home, List("text"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("| " + last + " "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("WARN: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("file too large\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("output to a file at the limit");
    const std::string home = MakeTempDir();
    const std::string out = MakeTempDir() + "/folders.json";
    RunResult r = Run("-f 1", home, List("json"), out);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: output write failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("file too large"), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("a profile that outgrows the limit");
    const std::string home = MakeTempDir();
    const std::string dir = home + "/.config/zarvok-cloud";
    ASSERT_EQ(RunOru({"config", "set", "folder-id", "folder-1"}, {.home = home}).exit_code, 0);
    const std::string before = ReadWholeFile(dir + "/config.yaml");
    RunResult r = Run("-f 1", home, {"config", "set", "folder-id", std::string(2000, 'f')});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("file too large"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(dir + "/config.yaml"), before);
    std::vector<std::string> names = DirEntries(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.yaml", "logs"}));
  }
}

// A file with a second name is written where it is, so that both names keep
// leading to it: past the limit it keeps its old content whole, and the
// error says so.
TEST_F(LocalLimitsTest, FileSizeLimitInPlace) {
  {
    SCOPED_TRACE("a profile with two names that outgrows the limit");
    const std::string home = MakeTempDir();
    const std::string dir = home + "/.config/zarvok-cloud";
    ASSERT_EQ(RunOru({"config", "set", "folder-id", "folder-1"}, {.home = home}).exit_code, 0);
    ASSERT_EQ(::link((dir + "/config.yaml").c_str(), (home + "/hard.yaml").c_str()), 0);
    const std::string before = ReadWholeFile(dir + "/config.yaml");
    RunResult r = Run("-f 1", home, {"config", "set", "folder-id", std::string(2000, 'f')});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + dir + "/config.yaml: file too large; the file is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadWholeFile(home + "/hard.yaml"), before);
    std::vector<std::string> names = DirEntries(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.yaml", "logs"}));
  }
  {
    SCOPED_TRACE("decrypted data into an output with two names");
    tests::testcloud::KmsHandlers::Install(*cloud_);
    const std::string home = MakeTempDir();
    const std::string dir = MakeTempDir();
    auto kms = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--endpoint", cloud_->address(), "--folder-id", "folder-1", "kms"});
      return args;
    };
    ASSERT_EQ(Run("", home, kms({"symmetric-key", "create", "--name", "key-1"})).exit_code, 0);
    std::ofstream(dir + "/plain") << std::string(6000, 'p');
    ASSERT_EQ(Run("", home,
                  kms({"symmetric-crypto", "encrypt", "key-1", "--plaintext-file", dir + "/plain", "--ciphertext-file",
                       dir + "/cipher"}))
                  .exit_code,
              0);
    const std::string old(3000, 'o');
    std::ofstream(dir + "/out") << old;
    ASSERT_EQ(::link((dir + "/out").c_str(), (dir + "/out-2").c_str()), 0);
    RunResult r = Run("-f 4", home,
                      kms({"symmetric-crypto", "decrypt", "key-1", "--ciphertext-file", dir + "/cipher",
                           "--plaintext-file", dir + "/out"}));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + dir + "/out: file too large; the file is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadWholeFile(dir + "/out-2"), old);
  }
}

// A home that is a file: the trace log cannot rotate there, and the warning
// says so, with no line end of its own, before the error report of a folder
// that is not there.
TEST_F(LocalLimitsTest, HomeThatIsAFile) {
  const std::string home = MakeTempDir() + "/home";
  std::ofstream(home) << "not a directory";
  RunResult r =
      Run("", home, {"--endpoint", cloud_->address(), "resource-manager", "folder", "get", "folder-404"}, "", false);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err.rfind("WARN: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("not a directoryERROR: "), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(home), "not a directory");
}

// A profiles file stamped past the years the clock holds, either way, reads
// and is rewritten as any other.
TEST_F(LocalLimitsTest, ProfilesFileStampedBeyondTheClock) {
  for (time_t stamp : {time_t{10413792000}, time_t{-10413792000}}) {
    SCOPED_TRACE(stamp);
    const std::string home = MakeTempDir();
    const std::string profiles = home + "/.config/zarvok-cloud/config.yaml";
    ASSERT_EQ(RunOru({"config", "set", "folder-id", "folder-1"}, {.home = home}).exit_code, 0);
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, profiles.c_str(), times, 0), 0);
    RunResult get = Run("", home, {"config", "get", "folder-id"});
    EXPECT_EQ(get.exit_code, 0) << get.err;
    EXPECT_EQ(get.out, "folder-1\n");
    RunResult set = Run("", home, {"config", "set", "cloud-id", "cloud-1"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    RunResult list = Run("", home, List("text"));
    EXPECT_EQ(list.exit_code, 0) << list.err;
  }
}

}  // namespace
}  // namespace oru::testing
