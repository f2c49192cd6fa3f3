/*
 * Checks both probes against a device that is no terminal, then against a pseudo-terminal opened
 * with a known window size.
 */
#include "api/pkg/cliutil/terminal/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace api::cliutil::terminal {
namespace {

TEST(TerminalTest, RegularFileIsNoTerminal) {
  int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(IsTerminal(fd));
  auto size = GetSize(fd);
  ASSERT_FALSE(size.ok());
  EXPECT_EQ(fendral::errors::TextOf(size.error()), "inappropriate ioctl for device");
  ::close(fd);
}

TEST(TerminalTest, PseudoTerminalReportsItsSize) {
  int master = -1, slave = -1;
  struct winsize ws = {};
  // Columns and rows differ, so exchanging ws_col and ws_row in GetSize would fail the checks
  // below.
  ws.ws_col = 132;
  ws.ws_row = 40;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  EXPECT_TRUE(IsTerminal(slave));
  auto size = GetSize(slave);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->width, 132);
  EXPECT_EQ(size->height, 40);
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace api::cliutil::terminal
