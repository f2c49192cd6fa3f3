/*
 * Gets the password a command sends from its flag, from input or from a generator. BindFlags has
 * to come first, as Check and Resolve work on the flag set and config it stores. Resolve repeats
 * Check before it reads or prints, then takes the first source that applies; with none, the create
 * form yields an empty password and the add form prompts for one. Reading goes through
 * ReadPasswordFromInput, which picks the terminal or the pipe, and what was read is then put to
 * the group's rule.
 */
#include "cli/pkg/password/password.h"

#include <fmt/format.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hider.h"

namespace cli::password {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// A password read from input is bounded as a password file is.
constexpr int64_t kPasswordLimit = pkg::fs::InputLimit(pkg::fs::InputKind::kKeyOrCertificate);

// An empty password means "none" and is not checked.
Result<std::string> CheckPassword(const ConfigPasswordFlag& config, std::string password) {
  if (password.empty()) return std::string();
  // A config without Validate accepts any password; calling an empty std::function would throw.
  if (config.Validate) ORU_RETURN_IF_ERROR(config.Validate(password));
  return password;
}

// What the command line alone tells: at most one of `flags`, and a password
// typed there checked.
Error CheckGiven(const pkg::cmdline::FlagSet& fs, const std::vector<std::string>& flags,
                 const ConfigPasswordFlag& config, const std::string& password) {
  // Counts the flags given, not their values, so --password= together with --generate-password is
  // refused although the password is empty.
  ORU_RETURN_IF_ERROR(cli::flags::MaxOneFlagChanged(fs, flags));
  return CheckPassword(config, password).error();
}

// config.Generate must be set. When the write fails, the error is returned in place of the
// password, so a command does not go on with one the user was not shown.
Result<std::string> Generate(const ConfigPasswordFlag& config, const PasswordIO& io) {
  std::string password = config.Generate();
  // The user sees the password; the trace log does not.
  ORU_RETURN_IF_ERROR(pkg::ioutil2::WriteSecret(*io.out, fmt::format("Password: {}\n", password),
                                                fmt::format("Password: {}\n", pkg::cmdline::kHiddenValue)));
  return password;
}

}  // namespace

// The flag set fills this object's members through the pointers given here, so the object has to
// stay at its address until parsing is over.
void CreateCmdWithPassword::BindFlags(pkg::cmdline::FlagSet& fs, ConfigPasswordFlag config) {
  // The lines below read config_, because the parameter is moved from here.
  config_ = std::move(config);
  fs_ = &fs;
  // The password is sent as text.
  pkg::cmdline::Flag* password =
      fs.String(&password_, config_.FlagPassword, "", "",
                fmt::format("Password for entity. Usage of --{} is more secure", config_.FlagReadPassword));
  password->secret = true;
  pkg::cmdline::MarkText(*password);
  fs.Bool(&read_password_, config_.FlagReadPassword, "", false, "Read password for entity from input");
  fs.Bool(&generate_password_, config_.FlagGeneratePassword, "", false, "Generate random password");
}

Error CreateCmdWithPassword::Check() const { return CheckGiven(*fs_, Flags(), config_, password_); }

// The error about too many flags names them in this order.
std::vector<std::string> CreateCmdWithPassword::Flags() const {
  return {config_.FlagPassword, config_.FlagReadPassword, config_.FlagGeneratePassword};
}

Result<std::string> CreateCmdWithPassword::Resolve(framework::Deps& deps) { return Resolve(IOFromDeps(deps)); }

Result<std::string> CreateCmdWithPassword::Resolve(const PasswordIO& io) {
  ORU_RETURN_IF_ERROR(Check());
  // Check has already put this password to the rule. An empty --password= falls through and, as no
  // other flag can be set beside it, ends as no password.
  if (!password_.empty()) return password_;
  if (read_password_) {
    ORU_ASSIGN_OR_RETURN(std::string password, ReadPasswordFromInput(io));
    return CheckPassword(config_, std::move(password));
  }
  if (generate_password_) return Generate(config_, io);
  return std::string();
}

// Registers nothing for FlagReadPassword, since reading is what Resolve does when neither flag
// supplies a password.
void AddPasswordCmd::BindFlags(pkg::cmdline::FlagSet& fs, ConfigPasswordFlag config) {
  config_ = std::move(config);
  fs_ = &fs;
  pkg::cmdline::Flag* password =
      fs.String(&password_, config_.FlagPassword, "", "",
                "New password for entity. It is not secure to specify password in command line. To avoid it you "
                "can omit this flag and enter password when prompted.");
  password->secret = true;
  pkg::cmdline::MarkText(*password);
  fs.Bool(&generate_password_, config_.FlagGeneratePassword, "", false, "Generate random password");
}

Error AddPasswordCmd::Check() const { return CheckGiven(*fs_, Flags(), config_, password_); }

std::vector<std::string> AddPasswordCmd::Flags() const { return {config_.FlagPassword, config_.FlagGeneratePassword}; }

Result<std::string> AddPasswordCmd::Resolve(framework::Deps& deps) { return Resolve(IOFromDeps(deps)); }

Result<std::string> AddPasswordCmd::Resolve(const PasswordIO& io) {
  ORU_RETURN_IF_ERROR(Check());
  // Tests the value, not whether the flag was given, so --password= goes on to the prompt.
  if (!password_.empty()) return password_;
  if (generate_password_) return Generate(config_, io);
  ORU_ASSIGN_OR_RETURN(std::string password, ReadPasswordFromInput(io));
  return CheckPassword(config_, std::move(password));
}

Result<std::string> ReadPasswordFromInput(framework::Deps& deps) { return ReadPasswordFromInput(IOFromDeps(deps)); }

Result<std::string> ReadPasswordFromInput(const PasswordIO& io) {
  // The lambda gathers failures of the prompt, the terminal and the pipe in one Result, so "read
  // password error" is added in a single place.
  Result<std::string> password = [&]() -> Result<std::string> {
    ORU_RETURN_IF_ERROR(io.out->Write("Please, enter a password:\n"));
    // When read_terminal is set, io.in is left unread.
    if (io.read_terminal) return io.read_terminal();
    return ReadPasswordFromPipe(*io.in);
  }();
  if (!password.ok()) return cli::framework::clierrors::WithMessage(password.error(), "read password error");
  return password;
}

Result<std::string> ReadPasswordFromPipe(framework::Deps& deps) { return ReadPasswordFromPipe(deps.Stdin()); }

Result<std::string> ReadPasswordFromPipe(pkg::ioutil2::Reader& in) {
  ORU_ASSIGN_OR_RETURN(std::string line, pkg::ioutil2::ReadLine(in, kPasswordLimit, pkg::ioutil2::kStdinName));
  // Carriage returns are dropped wherever they stand, not just before the line feed: "se\rcret"
  // gives "secret".
  std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
  // Registered after the stripping, so the secret on record is the very text that is returned.
  pkg::logutil::RegisterSecret(line);
  return line;
}

}  // namespace cli::password
