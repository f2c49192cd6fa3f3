#include "api/pkg/cliutil/fedcreds/browser/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/run_oru.h"

namespace api::cliutil::fedcreds::browser {
namespace {

// Under the Windows subsystem the address goes to "cmd.exe /c start", which
// reads it as a command line: none of its characters may end the command
// or start another.
TEST(BrowserTest, CmdExeTakesTheAddressAsOneArgument) {
  const std::string dir = oru::testing::MakeTempDir();
  const std::string args = dir + "/args";
  std::ofstream(dir + "/cmd.exe") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + "'\n";
  ::chmod((dir + "/cmd.exe").c_str(), 0755);
  const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir + ":" + path_before).c_str(), 1);
  const fendral::errors::Error err = OpenURL("https://h-1/a|b&c<d>e^f(g)?redirectUrl=http%3A%2F%2Fh", /*wsl=*/true);
  ::setenv("PATH", path_before.c_str(), 1);
  ASSERT_EQ(err, nullptr);
  EXPECT_EQ(oru::testing::ReadWholeFile(args),
            "/c\nstart\nhttps://h-1/a^|b^&c^<d^>e^^f^(g^)?redirectUrl=http%3A%2F%2Fh\n");
}

}  // namespace
}  // namespace api::cliutil::fedcreds::browser
