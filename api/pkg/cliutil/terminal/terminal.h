// Terminal probes of a file descriptor: whether it is a terminal, and the
// size of its window.
//
//   bool tty = api::cliutil::terminal::IsTerminal(STDOUT_FILENO);
//   auto size = api::cliutil::terminal::GetSize(STDOUT_FILENO);  // size->width
#pragma once

#include "fendral/errors/error.h"

namespace api::cliutil::terminal {

// True when fd refers to a terminal (its terminal attributes can be read).
bool IsTerminal(int fd);

struct Size {
  int width = 0;   // columns
  int height = 0;  // rows
};

// The window size of the terminal behind fd; the system error (such as
// "inappropriate ioctl for device") when fd is no terminal.
fendral::errors::Result<Size> GetSize(int fd);

}  // namespace api::cliutil::terminal
