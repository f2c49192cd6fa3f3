/*
 * Runs LookPath against a real directory tree. The fixture builds the tree and makes it the
 * working directory, then a table of rows looks names up with explicit search paths, so the
 * process's PATH plays no part.
 */
#include "pkg/exec/look_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace pkg::exec {
namespace {

namespace fs = std::filesystem;

class LookPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/lookpath-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real directory
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const char* d : {"a", "b", "rel"}) fs::create_directories(dir_ + "/" + d);
    Tool(dir_ + "/b/tool", 0755);
    Tool(dir_ + "/a/tool", 0644);  // not executable: skipped
    // A working tool that the relative entries would reach if they were searched; without it their
    // row would pass for want of a file.
    Tool(dir_ + "/rel/tool", 0755);
    // Directories normally carry execute bits, so it takes the regular-file check to reject this
    // one.
    fs::create_directories(dir_ + "/a/dir-tool");
    old_cwd_ = fs::current_path();
    // The rows with relative names resolve from here. The working directory belongs to the whole
    // process, hence the saved one.
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Goes back before the removal, so that the process is not left standing in a deleted
    // directory.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  static void Tool(const std::string& path, int mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
  }

  std::string dir_;
  fs::path old_cwd_;
};

TEST_F(LookPathTest, SearchPathEntries) {
  struct Row {
    std::string name, file, search_path, want, error;
  };
  const std::vector<Row> rows = {
      {"first executable match wins", "tool", dir_ + "/a:" + dir_ + "/b", dir_ + "/b/tool", ""},
      {"a directory of the name is skipped", "dir-tool", dir_ + "/a", "", "on the search path"},
      {"empty entries are not the working directory", "tool", "::" + dir_ + "/a", "", "on the search path"},
      {"relative entries are skipped", "tool", "rel:./rel", "", "cannot find program \"tool\" on the search path"},
      {"an absolute name is used as it is", dir_ + "/b/tool", "", dir_ + "/b/tool", ""},
      {"a relative name with a slash is used from the working directory", "./rel/tool", dir_ + "/b", "./rel/tool", ""},
      {"a relative name that is not executable", "a/tool", dir_ + "/b", "", "not an executable file"},
      {"a relative name that is a directory", "a/dir-tool", dir_ + "/b", "", "not an executable file"},
      {"an empty name", "", dir_ + "/b", "", "on the search path"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto got = LookPath(row.file, row.search_path);
    // An empty error marks a row that must succeed with exactly want; otherwise error is a part of
    // the expected message and want is not looked at.
    if (row.error.empty()) {
      ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
      EXPECT_EQ(*got, row.want);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_NE(fendral::errors::TextOf(got.error()).find(row.error), std::string::npos)
          << fendral::errors::TextOf(got.error());
    }
  }
}

}  // namespace
}  // namespace pkg::exec
