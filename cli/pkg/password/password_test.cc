/*
 * Runs the flags of both password commands and the pipe reader against scripted input, and
 * compares passwords, error messages and printed text exactly. CommandLine binds a command to its
 * own flag set, parses the arguments and connects in-memory streams, so that one Resolve call
 * stands for a whole run. Messages turns the result into a list of user messages to compare. The
 * strength rule is the real ValidatePassword, while the generator returns a fixed text, which
 * keeps the expected output constant.
 */
#include "cli/pkg/password/password.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/password/rules.h"

namespace cli::password {
namespace {

namespace clierrors = cli::framework::clierrors;

ConfigPasswordFlag IoTFlags() {
  return ConfigPasswordFlag{
      .FlagPassword = "password",
      .FlagReadPassword = "read-password",
      .FlagGeneratePassword = "generate-password",
      .Validate = [](const std::string& p) -> fendral::errors::Error {
        // The rule answers yes or no; a null error means the password is accepted, and the message
        // here is the one the weak cases expect.
        return ValidatePassword(p) ? nullptr : clierrors::New("weak password");
      },
      .Generate = [] { return std::string("Generated-Passw0rd"); },
  };
}

// One command line against a create or add-password flag set, with scripted
// input.
template <class Cmd>
struct CommandLine {
  // Flags are bound before parsing because Parse writes into cmd. A parse failure is kept in
  // parse_error for the test to look at, as a constructor has no result to return.
  CommandLine(std::vector<std::string> args, std::string input) : in(std::move(input)) {
    cmd.BindFlags(fs, IoTFlags());
    parse_error = fs.Parse(args);
    // With read_terminal left empty, reading takes the pipe path over `in`. The struct now holds
    // pointers to its own members, so a copy would still use the streams of the first object.
    io = PasswordIO{.in = &in, .out = &out, .read_terminal = {}};
  }
  fendral::errors::Result<std::string> Resolve() { return cmd.Resolve(io); }

  pkg::cmdline::FlagSet fs{"create"};
  Cmd cmd;
  fendral::errors::Error parse_error;
  pkg::ioutil2::StringReader in;
  pkg::ioutil2::StringWriter out;
  PasswordIO io;
};

// Success gives an empty list, so a case that expects no messages also expects the run to succeed.
std::vector<std::string> Messages(const fendral::errors::Result<std::string>& r) {
  return r.ok() ? std::vector<std::string>{} : clierrors::ExtractMessages(r.error());
}

TEST(CreateCmdWithPasswordTest, Flags) {
  CommandLine<CreateCmdWithPassword> run({}, "");
  // The name of the read flag inside this text comes from the config, not from a fixed string.
  EXPECT_EQ(run.fs.Lookup("password")->usage, "Password for entity. Usage of --read-password is more secure");
  EXPECT_EQ(run.fs.Lookup("read-password")->usage, "Read password for entity from input");
  EXPECT_EQ(run.fs.Lookup("generate-password")->usage, "Generate random password");
  EXPECT_TRUE(run.fs.Lookup("password")->secret);
}

// Where the output keeps a copy (the trace log), the copy of a generated
// password is the placeholder.
TEST(CreateCmdWithPasswordTest, GeneratedPasswordIsASecret) {
  // Implements both interfaces and keeps the two texts of a secret write apart: `shown` gets the
  // real one, `kept` the placeholder.
  struct Recorder : pkg::ioutil2::Writer, pkg::ioutil2::SecretWriter {
    std::string shown, kept;
    // Ordinary text has no placeholder, so both copies get the same data.
    fendral::errors::Error Write(std::string_view data) override { return WriteSecret(data, data); }
    fendral::errors::Error WriteSecret(std::string_view data, std::string_view placeholder) override {
      shown += data;
      kept += placeholder;
      return nullptr;
    }
  } out;
  CommandLine<CreateCmdWithPassword> run({"--generate-password"}, "");
  // Replaces the StringWriter set by the constructor, and has to happen before Resolve, which
  // prints through io.out.
  run.io.out = &out;
  ASSERT_TRUE(run.Resolve().ok());
  EXPECT_EQ(out.shown, "Password: Generated-Passw0rd\n");
  EXPECT_EQ(out.kept, "Password: *** hidden ***\n");
}

TEST(CreateCmdWithPasswordTest, Resolve) {
  // The accepted password "abcdefghijklA1" sits right at the limit of the rule: 12 lower-case
  // letters, one upper-case letter and one digit make 14 characters of three groups.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string want_password;
    std::vector<std::string> want_messages;
    std::string want_output;
  } cases[] = {
      {"nothing given sends no password", {}, "", "", {}, ""},
      {"flag", {"--password", "abcdefghijklA1"}, "", "abcdefghijklA1", {}, ""},
      {"weak flag", {"--password", "short"}, "", "", {"weak password"}, ""},
      {"empty flag is no password", {"--password="}, "", "", {}, ""},
      {"read", {"--read-password"}, "abcdefghijklA1\r\nrest", "abcdefghijklA1", {}, "Please, enter a password:\n"},
      {"read empty line", {"--read-password"}, "\n", "", {}, "Please, enter a password:\n"},
      {"read weak", {"--read-password"}, "weak", "", {"weak password"}, "Please, enter a password:\n"},
      {"read nothing",
       {"--read-password"},
       "",
       "",
       {"read password error", "end of input"},
       "Please, enter a password:\n"},
      // Bounded as a password file is: a line at the bound reaches the rule,
      // one byte more is refused, naming the bound.
      {"read at the bound",
       {"--read-password"},
       std::string(16 << 20, 'a') + "\n",
       "",
       {"weak password"},
       "Please, enter a password:\n"},
      {"read past the bound",
       {"--read-password"},
       std::string((16 << 20) + 1, 'a') + "\n",
       "",
       {"read password error", "cannot read the input: it is larger than the limit of 16 MiB"},
       "Please, enter a password:\n"},
      {"generate", {"--generate-password"}, "", "Generated-Passw0rd", {}, "Password: Generated-Passw0rd\n"},
      {"conflict",
       {"--password=", "--generate-password"},
       "",
       "",
       {"maximum one of '--password', '--read-password' or '--generate-password' should be set"},
       ""},
  };
  for (const Case& c : cases) {
    // The cases share the assertions below, so a failure needs the name of its case.
    SCOPED_TRACE(c.what);
    CommandLine<CreateCmdWithPassword> run(c.args, c.input);
    // Holds for the conflict case too: two flags together parse well, and it is Resolve that
    // refuses them.
    ASSERT_EQ(run.parse_error, nullptr);
    auto got = run.Resolve();
    EXPECT_EQ(Messages(got), c.want_messages);
    // A failed result has no password to compare; for those cases the messages above decide.
    if (got.ok()) {
      EXPECT_EQ(*got, c.want_password);
    }
    // Compared after failures as well: a failed read leaves the prompt behind, while a conflict or
    // a weak flag is refused before anything is printed.
    EXPECT_EQ(run.out.str(), c.want_output);
  }
}

// Both sources are present, and the terminal has to win. Taking "piped" instead would fail, as its
// five characters are too short for the rule.
TEST(CreateCmdWithPasswordTest, ReadsTheTerminalWhenThereIsOne) {
  CommandLine<CreateCmdWithPassword> run({"--read-password"}, "piped\n");
  run.io.read_terminal = [] { return fendral::errors::Result<std::string>(std::string("abcdefghijklA1")); };
  auto got = run.Resolve();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "abcdefghijklA1");
}

TEST(AddPasswordCmdTest, FlagsAndResolve) {
  CommandLine<AddPasswordCmd> bound({}, "");
  // The config names a read flag, but this command does not register it.
  EXPECT_EQ(bound.fs.Lookup("read-password"), nullptr);
  EXPECT_TRUE(bound.fs.Lookup("password")->secret);
  EXPECT_EQ(bound.fs.Lookup("password")->usage,
            "New password for entity. It is not secure to specify password in command line. To avoid it you can "
            "omit this flag and enter password when prompted.");

  CommandLine<AddPasswordCmd> prompted({}, "abcdefghijklA1\n");
  auto read = prompted.Resolve();
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "abcdefghijklA1");
  EXPECT_EQ(prompted.out.str(), "Please, enter a password:\n");

  // An empty flag value leads to the prompt here, and the input has nothing to read. The create
  // command given the same argument succeeds with no password.
  CommandLine<AddPasswordCmd> exhausted({"--password="}, "");
  EXPECT_EQ(Messages(exhausted.Resolve()), (std::vector<std::string>{"read password error", "end of input"}));

  CommandLine<AddPasswordCmd> generated({"--generate-password"}, "");
  auto gen = generated.Resolve();
  ASSERT_TRUE(gen.ok());
  EXPECT_EQ(generated.out.str(), "Password: Generated-Passw0rd\n");

  // "x" would also be weak, but the number of flags is checked before the password, so the
  // conflict is the error reported.
  CommandLine<AddPasswordCmd> conflict({"--password=x", "--generate-password"}, "");
  EXPECT_EQ(Messages(conflict.Resolve()),
            (std::vector<std::string>{"maximum one of '--password' or '--generate-password' should be set"}));
  EXPECT_EQ(conflict.out.str(), "");
}

TEST(ReadPasswordFromPipeTest, LineEndsAndEndOfInput) {
  struct Case {
    std::string input;
    std::string want;
  } cases[] = {
      {"secret\r\n", "secret"},
      {"se\rcret\nmore", "secret"},
      {"secret", "secret"},  // the end of input ends a password
      {"\r", ""},            // a byte was read, so no error
  };
  for (const Case& c : cases) {
    pkg::ioutil2::StringReader in(c.input);
    auto got = ReadPasswordFromPipe(in);
    ASSERT_TRUE(got.ok()) << c.input;
    EXPECT_EQ(*got, c.want);
  }
  // Input without a single byte is an error, unlike the lone carriage return above.
  pkg::ioutil2::StringReader empty("");
  auto none = ReadPasswordFromPipe(empty);
  ASSERT_FALSE(none.ok());
  // The pipe reader returns the bare cause; "read password error" is put before it in
  // ReadPasswordFromInput.
  EXPECT_EQ(none.error(), fendral::errors::EndOfInput());
}

}  // namespace
}  // namespace cli::password
