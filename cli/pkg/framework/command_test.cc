/*
 * Runs small command trees in process through Execute and compares the errors, output and hooks
 * they leave behind. Tree supplies a fixed hierarchy whose leaves return canned values, so what
 * the tests observe is the parsing, dispatch and encoding around them. GroupsTree supplies the
 * same hierarchy in two forms, with groups built on demand or up front, and the last test runs
 * both side by side. Runs do not share a tree or a FakeDeps: each one gets a new pair, so flag
 * values and captured output cannot leak from one case into the next.
 */
#include "cli/pkg/framework/command.h"

#include <gtest/gtest.h>

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/global_params.h"
#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"
#include "tests/support/fake_deps.h"

namespace cli::framework {
namespace {

using google::protobuf::Duration;
using google::protobuf::Timestamp;
using oru::testing::Execute;
using oru::testing::FakeDeps;

Duration Seconds(int64_t s) {
  Duration d;
  d.set_seconds(s);
  return d;
}

// Yields 1 s, 2 s, then the end of input, then a value nobody must see.
class ThreeStream : public encoder::Stream {
 public:
  // The outcome is split over three channels: the returned bool, the value and the error. A
  // consumer has to look at the error as well as the bool, because the third call returns true
  // while reporting the end of input.
  bool Next(encoder::Value* value, Error* err) override {
    // Counting before the value is chosen makes the first call see 1 and yield 1 s.
    ++n_;
    *err = nullptr;
    // Calls 1 and 2 give 1 s and 2 s, call 3 gives only the end of input, and call 4 gives 99 s. A
    // reader that runs past the end would therefore print "99s" and break the exact output
    // expected in ResultsInEachFormat.
    if (n_ <= 2) *value = encoder::Value::Of(Seconds(n_));
    else if (n_ == 3) *err = fendral::errors::EndOfInput();
    else *value = encoder::Value::Of(Seconds(99));
    // Stays true through the fourth call, so the bool alone does not stop a reader before the 99 s
    // value.
    return n_ <= 4;
  }

 private:
  int n_ = 0;
};

// Adapts a function without parameters to the signature of a command's run. The closure holds its
// own copy of fn, so it can be called long after the temporary lambda passed in is gone. Context,
// dependencies and arguments are dropped, so a leaf's result cannot depend on them.
RunFunc Returning(std::function<Result<encoder::Value>()> fn) {
  return [fn](const Context&, Deps&, const Args&) { return fn(); };
}

// Builds a new tree on each call and hands ownership to the caller. The leaves cover the kinds of
// result a run can give: a single message, a uniform list, a mixed list, raw bytes, a stream, an
// empty value and an error. Several tests compare whole listings, so adding, renaming or
// reordering a visible command under "compute" changes their expected texts.
std::unique_ptr<Command> Tree() {
  auto root = std::make_unique<Command>(Command{
      .use = "oru",
      .short_help = "Test root",
      .sub_commands = {
          Command{
              .use = "compute",
              .aliases = {"c"},
              .short_help = "Manage compute resources",
              .sub_commands = {
                  Command{.use = "instance",
                          .short_help = "Manage instances",
                          .sub_commands = {Command{.use = "get <ID>",
                                                   .short_help = "Show an instance",
                                                   .args = pkg::cmdline::MaximumNArgs(1),
                                                   .run = Returning([] { return encoder::Value::Of(Seconds(90)); })},
                                           Command{.use = "list",
                                                   .short_help = "List instances",
                                                   .run = Returning([] {
                                                     // A list of one type, unlike the one in "mixed".
                                                     // FailuresBecomeCallErrors relies on Duration having
                                                     // no text encoder for lists.
                                                     return encoder::Value::List<Duration>({Seconds(1)});
                                                   })},
                                           Command{.use = "mixed",
                                                   .short_help = "List a duration and a stamp",
                                                   .run = Returning([] {
                                                     Timestamp stamp;
                                                     // 60 seconds after the epoch, which prints as
                                                     // 1970-01-01T00:01:00Z.
                                                     stamp.set_seconds(60);
                                                     return encoder::Value::Mixed(
                                                         {std::make_shared<Duration>(Seconds(1)),
                                                          std::make_shared<Timestamp>(stamp)});
                                                   })}}},
                  Command{.use = "raw",
                          .short_help = "Print raw bytes",
                          .run = Returning([] { return encoder::Value::RawBytes("raw-bytes"); })},
                  Command{.use = "stream",
                          .short_help = "Print a stream",
                          .run = Returning([] { return encoder::Value::Streamed(std::make_shared<ThreeStream>()); })},
                  Command{.use = "fail",
                          .short_help = "Fail with a call error",
                          .run = Returning([]() -> Result<encoder::Value> {
                            // The code and the message both reappear in the final text, "rpc
                            // error: code = NotFound desc = gone".
                            return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kNotFound, "gone");
                          })},
                  Command{.use = "secret-cmd", .run = Returning([] { return encoder::Value(); }), .hidden = true},
                  Command{.use = "future", .run = Returning([] { return encoder::Value(); }), .unreleased = true},
              }},
      },
      .flag_binder = BindGlobalFlags,
  });
  return root;
}

// Covers usage mistakes at a group and at a leaf. The texts echo the path as typed: the alias "c"
// gives "oru c", not "oru compute". Words after an unknown name are joined to it, as in 'bogus x',
// and the list of available commands leaves out the hidden and the unreleased one.
TEST(CommandTest, GroupTexts) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"compute"},
       "command name argument expected\nUsage:\n  oru compute <group|command> [optional flags]\n\n"
       "For detailed information on this command and its flags, run:\n  oru compute --help\n"},
      // A group ignores flags it does not define.
      {{"c", "--bogus"},
       "command name argument expected\nUsage:\n  oru c <group|command> [optional flags]\n\n"
       "For detailed information on this command and its flags, run:\n  oru c --help\n"},
      {{"c", "bogus", "x"},
       "Unknown command 'bogus x' for 'oru c'\n\nAvailable commands for 'oru c':\n    instance\n    raw\n    stream\n"
       "    fail\n\nSee 'oru c --help' for help and examples."},
      {{"compute", "instance", "get", "a", "b"},
       "accepts at most 1 arg(s), received 2\n\nUsage: oru compute instance get <ID>\n"
       "For detailed information on this command and its flags, run: oru compute instance get --help"},
  };
  for (const auto& c : cases) {
    FakeDeps deps;
    auto root = Tree();
    Error err = Execute(*root, deps, c.args);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(clierrors::IsClientSideError(err));
    // Comparing with a vector of one element also checks that the error carries a single message,
    // not just that the text occurs somewhere.
    EXPECT_EQ(clierrors::ExtractMessages(err), std::vector<std::string>{c.message});
  }
}

// A leaf rejects a flag it does not know, where a group lets it pass. An unreleased command is
// reported as if it did not exist, while a hidden one is merely left out of listings and still
// runs.
TEST(CommandTest, LeafFlagErrorsAndUnreleasedCommands) {
  FakeDeps deps;
  auto root = Tree();
  Error err = Execute(*root, deps, {"compute", "raw", "--bogus"});
  // Has to be an ASSERT: the next line dereferences err, which is null when the run succeeds.
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "unknown flag: --bogus");

  FakeDeps deps2;
  auto root2 = Tree();
  err = Execute(*root2, deps2, {"compute", "future"});
  ASSERT_NE(err, nullptr);
  // Looks for a part of the text because the full message goes on with the list of available
  // commands.
  EXPECT_NE(err->Text().find("Unknown command 'future' for 'oru compute'"), std::string::npos) << err->Text();

  FakeDeps deps3;
  auto root3 = Tree();
  EXPECT_EQ(Execute(*root3, deps3, {"compute", "secret-cmd"}), nullptr) << "hidden commands are callable";
}

// Checks output byte for byte, trailing newlines included. Raw bytes come out unchanged whatever
// the format, while encoded results end with an empty line. "get" runs without an ID here, since
// MaximumNArgs(1) also accepts none.
TEST(CommandTest, ResultsInEachFormat) {
  struct Case {
    std::vector<std::string> args;
    std::string format;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"compute", "raw"}, "json", "raw-bytes"},
      {{"compute", "raw"}, "text", "raw-bytes"},
      {{"compute", "instance", "get"}, "text", "90s\n\n"},
      {{"compute", "instance", "get"}, "json", "\"90s\"\n\n"},
      {{"compute", "stream"}, "json", "\"1s\"\n\n\"2s\"\n\n"},
      // In yaml each streamed result is a document of its own; a single one is not marked.
      {{"compute", "stream"}, "yaml", "---\n1s\n\n---\n2s\n\n"},
      {{"compute", "instance", "get"}, "yaml", "90s\n\n"},
      // A list of several types has no table: text prints it as YAML.
      {{"compute", "instance", "mixed"}, "text", "- 1s\n- \"1970-01-01T00:01:00Z\"\n\n"},
  };
  for (const auto& c : cases) {
    FakeDeps deps;
    // Set on the fake directly, so no format flag or profile takes part in these cases.
    deps.format = c.format;
    auto root = Tree();
    EXPECT_EQ(Execute(*root, deps, c.args), nullptr);
    EXPECT_EQ(deps.out.str(), c.out) << c.args.back() << " " << c.format;
  }
}

// Contrasts two failures after a command has started: a result that cannot be encoded does not ask
// for trace ids, while a failed call does.
TEST(CommandTest, FailuresBecomeCallErrors) {
  FakeDeps deps;
  auto root = Tree();
  Error err = Execute(*root, deps, {"compute", "instance", "list"});
  ASSERT_NE(err, nullptr);
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // check and leaves the rest of the text free.
  EXPECT_EQ(err->Text().rfind("result encode failed: there is no text encoder for type list of google.protobuf.Duration", 0),
            0u)
      << err->Text();
  EXPECT_FALSE(clierrors::NeedTraceIDs(err));
  // The log field names the type as the message does.
  std::string type;
  // The predicate accepts every error, so unwrapping is not cut short at some layer. If several
  // fields are named "type", the last one wins.
  for (const auto& f : fendral::errors::UnwrapWhile(err, [](const Error&) { return true; }).fields) {
    if (f.key == "type") type = f.string;
  }
  EXPECT_EQ(type, "list of google.protobuf.Duration");

  FakeDeps deps2;
  auto root2 = Tree();
  err = Execute(*root2, deps2, {"compute", "fail"});
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(clierrors::IsRPCError(err));
  EXPECT_TRUE(clierrors::NeedTraceIDs(err));
  EXPECT_EQ(clierrors::ExtractMessages(err), std::vector<std::string>{"rpc error: code = NotFound desc = gone"});
}

// The checks the flags' binders add run once the line is parsed, before
// the command runs: a failing one is the run's error and the command never
// runs; with none failing it runs as it would.
TEST(CommandTest, TheFlagsChecksRunBeforeTheCommand) {
  // Counts its runs so the test can tell a refused command from one that ran.
  class Checked : public BindRunner {
   public:
    void BindFlags(pkg::cmdline::FlagSet& fs) override {
      // The flag writes straight into zone_, so the runner must live as long as the flag set is in
      // use.
      fs.String(&zone_, "zone", "", "", "");
      // Only registered here; zone_ still holds its default until the line is parsed, so the value
      // must be read inside the closure.
      fs.AddCheck([this]() -> Error {
        if (zone_ == "bad") return clierrors::New("zone 'bad' is refused");
        return nullptr;
      });
    }
    Result<encoder::Value> Run(const Context&, Deps&, const Args&) override {
      ++runs;
      return encoder::Value();
    }
    int runs = 0;

   private:
    std::string zone_;
  };
  // An empty second string means that no error is expected, which also decides the expected number
  // of runs below: 0 for "bad", 1 for "good".
  for (const auto& [zone, err] : std::vector<std::pair<std::string, std::string>>{
           {"bad", "zone 'bad' is refused"},
           {"good", ""},
       }) {
    // Shared ownership keeps the runner reachable after it is given to the command, so its counter
    // can be read once the run is over.
    auto runner = std::make_shared<Checked>();
    Command root{.use = "oru", .sub_commands = {Command{.use = "zone", .bind_runner = runner}}};
    FakeDeps deps;
    Error got = Execute(root, deps, {"zone", "--zone", zone});
    EXPECT_EQ(got ? got->Text() : "", err);
    EXPECT_EQ(runner->runs, err.empty() ? 1 : 0);
    if (got) {
      EXPECT_TRUE(clierrors::IsClientSideError(got));
    }
  }
}

TEST(CommandTest, GroupAndLeafHelp) {
  FakeDeps deps;
  auto root = Tree();
  ASSERT_EQ(Execute(*root, deps, {"compute", "--help"}), nullptr);
  // Both sides are cut to 300 characters, so anything the help prints beyond that is not compared.
  // "instance" is listed under Groups because it has commands of its own.
  EXPECT_EQ(deps.out.str().substr(0, 300),
            std::string("Manage compute resources\n\nUsage:\n  oru compute <group|command>\n\nAliases:\n  c\n\n"
                        "Groups:\n  instance    Manage instances\n\nCommands:\n  raw         Print raw bytes\n"
                        "  stream      Print a stream\n  fail        Fail with a call error\n\n"
                        "Use \"oru help [command]\" for more information about a command and global flags.\n")
                .substr(0, 300));

  FakeDeps deps2;
  auto root2 = Tree();
  ASSERT_EQ(Execute(*root2, deps2, {"help", "compute", "instance", "get"}), nullptr);
  const std::string& help = deps2.out.str();
  // Pins the start of the text up to the "Global Flags" heading; the flags themselves may change
  // without breaking this test.
  EXPECT_EQ(help.rfind("Show an instance\n\nUsage:\n  oru compute instance get <ID>\n\nGlobal Flags:\n", 0), 0u) << help;
}

// A root with two groups, made on demand (noting each group made) or
// declared whole; the pre-run hook notes the path of the executing command.
std::unique_ptr<Command> GroupsTree(bool on_demand, std::vector<std::string>* made, std::string* hooked) {
  auto group = [&](const std::string& name) {
    // Captures name and made by value: for an on-demand group this closure runs after GroupsTree
    // has returned, when references to its parameters would dangle.
    auto commands = [name, made] {
      // The tree declared whole passes null, as there is nothing to record for it.
      if (made) made->push_back(name);
      return std::vector<Command>{
          Command{.use = "get <ID>", .short_help = "Show one", .run = Returning([] { return encoder::Value(); })},
          Command{.use = "hidden", .run = Returning([] { return encoder::Value(); }), .hidden = true},
      };
    };
    // The alias is the first letter, so "b get x" reaches "beta". Group names must therefore
    // differ in their first letter.
    Command g{.use = name, .aliases = {name.substr(0, 1)}, .short_help = "Manage " + name + "s"};
    // On demand, the closure itself is stored and nothing is built yet; otherwise it is called at
    // once and its result stored.
    if (on_demand) g.make_sub_commands = commands;
    else g.sub_commands = commands();
    return g;
  };
  auto root = std::make_unique<Command>(Command{
      .use = "oru",
      .short_help = "Test root",
      .sub_commands = {group("alpha"), group("beta"),
                       Command{.use = "version", .short_help = "Show the version",
                               .run = Returning([] { return encoder::Value(); })}},
      .flag_binder = BindGlobalFlags,
      .persistent_pre_run =
          [hooked](const Context&, Command* cmd, const Args&) -> Error {
            // Walks from the command up to the root, putting each name in front: "get", then "beta
            // get", then "oru beta get". The string must start empty, and the parent links of
            // commands made on demand must be set before the hook runs.
            for (Command* c = cmd; c; c = c->parent) *hooked = c->Name() + (hooked->empty() ? "" : " ") + *hooked;
            return nullptr;
          },
  });
  return root;
}

// A group made on demand is made only when the run enters it, and every
// text, completion and hook is the same as with the group declared whole.
TEST(CommandTest, GroupsAreMadeWhenTheRunEntersThem) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> made;
  };
  // The second member lists the groups that must be made, in order; a group the line does not
  // enter must be absent.
  const std::vector<Case> cases = {
      {{"version"}, {}},
      // The root's help and completion list the groups from their constructors.
      {{"--help"}, {}},
      {{"__complete", ""}, {}},
      {{"unknown"}, {}},
      {{"alpha"}, {"alpha"}},
      {{"alpha", "bogus"}, {"alpha"}},
      {{"b", "get", "x"}, {"beta"}},
      {{"help", "beta", "get"}, {"beta"}},
      {{"__complete", "alpha", ""}, {"alpha"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> made;
    std::string lazy_hook, whole_hook;
    FakeDeps lazy_deps, whole_deps;
    auto lazy = GroupsTree(true, &made, &lazy_hook);
    auto whole = GroupsTree(false, nullptr, &whole_hook);
    Error lazy_err = Execute(*lazy, lazy_deps, c.args);
    Error whole_err = Execute(*whole, whole_deps, c.args);
    const std::string line = c.args.back();
    // Compares the whole list, so a group made twice in one run fails as well.
    EXPECT_EQ(made, c.made) << line;
    EXPECT_EQ(lazy_deps.out.str(), whole_deps.out.str()) << line;
    EXPECT_EQ(lazy_deps.err.str(), whole_deps.err.str()) << line;
    // Compares texts because the two runs create separate error objects; a null error counts as an
    // empty text.
    EXPECT_EQ(lazy_err ? lazy_err->Text() : "", whole_err ? whole_err->Text() : "") << line;
    EXPECT_EQ(lazy_hook, whole_hook) << line;
  }
}

}  // namespace
}  // namespace cli::framework
