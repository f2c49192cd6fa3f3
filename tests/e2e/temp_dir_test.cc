// The temporary directories of the tests go with the test, suite or program
// that made them, with whatever the runs of oru put into them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

constexpr char kProbe[] = "ORU_TEMP_DIR_PROBE";

// Runs only inside TempDirTest, which starts this program again with kProbe set.
class TempDirProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv(kProbe)) suite_dir_ = MakeTempDir();
  }
  void SetUp() override {
    if (!std::getenv(kProbe)) GTEST_SKIP() << "run by TempDirTest";
  }
  static inline std::string suite_dir_;
  static inline std::string first_dir_;
};

TEST_F(TempDirProbe, First) {
  first_dir_ = MakeTempDir();
  std::ofstream(first_dir_ + "/file") << "x";
  // A home of its own with a trace log in it, then a trace log that falls
  // back to a new directory in the test's TMPDIR.
  EXPECT_EQ(RunOru({"version"}).exit_code, 0);
  EXPECT_EQ(RunOru({"--trace-log", "/dev/null/logs/trace.log", "version"}).exit_code, 0);
}

TEST_F(TempDirProbe, Second) {
  EXPECT_FALSE(std::filesystem::exists(first_dir_)) << "the first test's directory went with it";
  EXPECT_TRUE(std::filesystem::is_directory(suite_dir_)) << "the suite's directory stays for the suite";
}

TEST(TempDirTest, NothingIsLeftBehind) {
  std::string tmp = MakeTempDir();
  auto r = RunBash(ThisTestProgram() + " --gtest_filter='TempDirProbe.*'",
                   {{"TMPDIR", tmp}, {"HOME", "/nonexistent"}, {kProbe, "1"}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 2 tests."), std::string::npos) << r.out;
  EXPECT_EQ(DirEntries(tmp), std::vector<std::string>{});
}

}  // namespace
}  // namespace oru::testing
