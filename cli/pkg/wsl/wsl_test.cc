/*
 * Checks the version test on files written to a temporary directory, covering both spellings,
 * texts that must not match and a file that does not exist.
 */
#include "cli/pkg/wsl/wsl.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace cli::wsl {
namespace {

TEST(WslTest, VersionText) {
  auto dir = std::filesystem::path(::testing::TempDir()) / "wsl_test";
  std::filesystem::create_directories(dir);
  const std::pair<const char*, bool> cases[] = {
      {"Linux version 5.15.90.1-microsoft-standard-WSL2", true},
      {"Linux version 4.4.0-19041-Microsoft", true},
      {"Linux version 6.1.0-18-amd64 (builder@build.test)", false},
      {"Linux version MICROSOFT", false},  // only the two spellings count
  };
  for (const auto& [text, want] : cases) {
    // The unnamed stream closes at the end of the statement, so the text is on file before it is
    // read; opening it again drops the previous case's text.
    std::ofstream(dir / "version") << text;
    EXPECT_EQ(IsWSLAt((dir / "version").string()), want) << text;
  }
  EXPECT_FALSE(IsWSLAt((dir / "missing").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cli::wsl
