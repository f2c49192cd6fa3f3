// Reading a password from the terminal without echo, and the run's password
// streams.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cli/pkg/encoder/encoder.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/password/password.h"
#include "pkg/crypto/wipe.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hider.h"

namespace cli::password {

using fendral::errors::Result;

namespace {

// What failed and the system's reason.
fendral::errors::Error TerminalError(std::string_view what) {
  return fendral::errors::Plain(std::string(what) + ": " + pkg::fs::ErrnoText(errno));
}

}  // namespace

Result<std::string> ReadTerminalPassword(int fd, const std::function<fendral::errors::Error()>& prompt) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return TerminalError("cannot read the terminal settings");
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) return TerminalError("cannot switch off echo on the terminal");
  if (prompt) {
    if (fendral::errors::Error err = prompt()) {
      tcsetattr(fd, TCSANOW, &saved);
      return err;
    }
  }

  // The password grows in a buffer that is wiped before each move to a
  // bigger one and when the read ends; the result takes it over.
  std::string line;
  pkg::crypto::WipeOnExit wipe(&line);
  line.reserve(256);
  Result<std::string> result = std::string();
  while (true) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = TerminalError("cannot read the terminal");
      break;
    }
    if (n == 0) {
      result = line.empty() ? Result<std::string>(fendral::errors::EndOfInput()) : Result<std::string>(std::move(line));
      break;
    }
    if (c == '\n') {
      result = std::move(line);
      break;
    }
    if (c == '\b') {
      if (!line.empty()) line.pop_back();
    } else if (c != '\r') {
      if (line.size() == line.capacity()) {
        std::string bigger;
        bigger.reserve(2 * line.capacity());
        bigger.append(line);
        pkg::crypto::Wipe(line);
        line.swap(bigger);
      }
      line += c;
    }
  }
  tcsetattr(fd, TCSANOW, &saved);
  if (result.ok()) pkg::logutil::RegisterSecret(*result);
  return result;
}

PasswordIO IOFromDeps(framework::Deps& deps) {
  // In yaml and json standard output holds the document alone: a generated
  // password is shown on standard error there (never in the trace log).
  const std::string format = deps.OutputFormat();
  const bool document =
      format == encoder::kFormatYAML || format == encoder::kFormatJSON || format == encoder::kFormatJSONRest;
  pkg::ioutil2::Writer* out = document ? &deps.Stderr() : &deps.Stdout();
  PasswordIO io{.in = &deps.Stdin(), .out = out, .read_terminal = {}};
  if (isatty(STDIN_FILENO)) io.read_terminal = [] { return ReadTerminalPassword(STDIN_FILENO); };
  return io;
}

}  // namespace cli::password
