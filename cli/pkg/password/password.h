// The flags of commands that create an entity with a password or add one to
// it: the password on the command line, read from input without echo, or
// generated and printed.
//
//   password::CreateCmdWithPassword password_;
//   password_.BindFlags(fs, kRegistryPasswordFlags);
//   ORU_ASSIGN_OR_RETURN(std::string pw, password_.Resolve(deps));  // empty: send none
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "pkg/ioutil2/writer.h"

namespace cli::framework {
class Deps;
}

namespace cli::password {

// The flag names and rules of one command group.
struct ConfigPasswordFlag {
  std::string FlagPassword;
  std::string FlagReadPassword;
  std::string FlagGeneratePassword;
  // The group's check of a non-empty password; its error is the command's.
  std::function<fendral::errors::Error(const std::string& password)> Validate;
  // Makes a new password; every group uses GeneratePassword.
  std::function<std::string()> Generate;
};

// Where passwords are read and generated ones printed.
struct PasswordIO {
  pkg::ioutil2::Reader* in = nullptr;
  pkg::ioutil2::Writer* out = nullptr;
  // Reads one line without echo; set when standard input is a terminal.
  std::function<fendral::errors::Result<std::string>()> read_terminal;
};

// The run's streams; reads the process's terminal when standard input is one.
PasswordIO IOFromDeps(framework::Deps& deps);

// For create commands: --<password>, --<read-password>, --<generate-password>.
class CreateCmdWithPassword {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs, ConfigPasswordFlag config);
  // What the command line alone tells, for a command to tell it before it
  // looks anything up: at most one of the three flags, and a password given
  // by the flag checked. Resolve tells it too.
  fendral::errors::Error Check() const;
  // The password to send, empty for none. At most one of the three flags may
  // be given.
  fendral::errors::Result<std::string> Resolve(framework::Deps& deps);
  fendral::errors::Result<std::string> Resolve(const PasswordIO& io);

 private:
  // The three flags, of which one at most may be given.
  std::vector<std::string> Flags() const;

  std::string password_;
  bool read_password_ = false;
  bool generate_password_ = false;
  ConfigPasswordFlag config_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// For add-password and update commands: --<password> or
// --<generate-password>; with neither the password is read from input.
class AddPasswordCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs, ConfigPasswordFlag config);
  // As CreateCmdWithPassword's, over the two flags.
  fendral::errors::Error Check() const;
  fendral::errors::Result<std::string> Resolve(framework::Deps& deps);
  fendral::errors::Result<std::string> Resolve(const PasswordIO& io);

 private:
  // The two flags, of which one at most may be given.
  std::vector<std::string> Flags() const;

  std::string password_;
  bool generate_password_ = false;
  ConfigPasswordFlag config_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// Writes "Please, enter a password:" and reads one line, from the terminal
// without echo when there is one. Failures are the user error "read password
// error" followed by the cause.
fendral::errors::Result<std::string> ReadPasswordFromInput(framework::Deps& deps);
fendral::errors::Result<std::string> ReadPasswordFromInput(const PasswordIO& io);

// Reads up to a line feed (not part of the password), dropping carriage
// returns; the end of the input ends the password, or is the error when
// nothing at all was read. The password is a secret of the run
// (pkg::logutil::RegisterSecret) from its reading on, before any call. A
// line of more than 16 MiB, the bound of a password file, is refused as soon
// as it passes the bound ("cannot read the input: it is larger than the
// limit of 16 MiB").
fendral::errors::Result<std::string> ReadPasswordFromPipe(framework::Deps& deps);
fendral::errors::Result<std::string> ReadPasswordFromPipe(pkg::ioutil2::Reader& in);

// Reads one line from the terminal on `fd` with echo switched off, restoring
// the terminal's settings afterwards; the line is a secret of the run from
// its reading on. `prompt`, when given, is written once echo is off, so
// nothing typed in answer to it can be echoed.
fendral::errors::Result<std::string> ReadTerminalPassword(
    int fd, const std::function<fendral::errors::Error()>& prompt = {});

}  // namespace cli::password
