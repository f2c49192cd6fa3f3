/*
 * Each probe puts one question to the kernel and keeps no state; GetSize reads errno straight
 * after ioctl, before another call can overwrite it.
 */
#include "api/pkg/cliutil/terminal/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "pkg/fs/path_error.h"

namespace api::cliutil::terminal {

bool IsTerminal(int fd) {
  struct termios attrs;
  return ::tcgetattr(fd, &attrs) == 0;
}

fendral::errors::Result<Size> GetSize(int fd) {
  struct winsize ws;
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return fendral::errors::Plain(pkg::fs::ErrnoText(errno));
  return Size{.width = ws.ws_col, .height = ws.ws_row};
}

}  // namespace api::cliutil::terminal
