#include "cli/cmd/oru/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/request_id.h"
#include "cli/pkg/public/cmd.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/hider.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"

namespace cli::cmd::oru {
namespace {

using pkg::grpcstatus::Code;

TEST(PrefixWriterTest, OnePrefixPerLineAcrossWrites) {
  auto sink = std::make_shared<pkg::ioutil2::StringWriter>();
  PrefixWriter w("out> ", std::make_shared<TraceLogLines>(sink));
  ASSERT_EQ(w.Write("ab"), nullptr);
  ASSERT_EQ(w.Write("c\nd"), nullptr);
  EXPECT_EQ(sink->str(), "out> abc\nout> d");
  // Writes that end a line, hold empty lines, or are empty.
  ASSERT_EQ(w.Write("\n"), nullptr);
  ASSERT_EQ(w.Write(""), nullptr);
  ASSERT_EQ(w.Write("e\n\nf\n"), nullptr);
  ASSERT_EQ(w.Write("g"), nullptr);
  EXPECT_EQ(sink->str(), "out> abc\nout> d\nout> e\nout> \nout> f\nout> g");
}

// The trace-log file as a run's writers share it: the copies of the two
// streams and the loggers' entries.
struct SharedTraceLog {
  std::shared_ptr<pkg::ioutil2::StringWriter> sink = std::make_shared<pkg::ioutil2::StringWriter>();
  std::shared_ptr<TraceLogLines> lines = std::make_shared<TraceLogLines>(sink);
  PrefixWriter out{"out> ", lines};
  PrefixWriter err{"err> ", lines};
  fendral::errors::Error Entry(std::string_view text) { return lines->Write(this, "", text); }
};

// Every entry of the trace log starts on its own line, whatever the output
// before it held: a line left open is ended before another writer's text,
// and the open line's writer starts a new prefixed line when it goes on.
TEST(PrefixWriterTest, EntriesStartOnTheirOwnLines) {
  SharedTraceLog log;
  ASSERT_EQ(log.out.Write("\x01\x02raw"), nullptr);
  ASSERT_EQ(log.Entry("2024-01-01 DEBUG entry\n"), nullptr);
  ASSERT_EQ(log.out.Write("more"), nullptr);
  ASSERT_EQ(log.err.Write("ERROR: e\n"), nullptr);
  EXPECT_TRUE(log.lines->LineOpen() == false);
  ASSERT_EQ(log.out.Write("tail"), nullptr);
  EXPECT_TRUE(log.lines->LineOpen());
  ASSERT_EQ(log.out.Write(" end\n"), nullptr);
  EXPECT_EQ(log.sink->str(),
            "out> \x01\x02raw\n"
            "2024-01-01 DEBUG entry\n"
            "out> more\n"
            "err> ERROR: e\n"
            "out> tail end\n");
}

// A private key that one write of a writer leaves open is hidden in that
// writer's next writes up to its end; the others' texts are their own.
TEST(PrefixWriterTest, AKeyLeftOpenGoesOnInItsWritersNextWrite) {
  SharedTraceLog log;
  ASSERT_EQ(log.out.Write("| d1 | -----BEGIN RSA PRIVATE KEY----- |\n"), nullptr);
  ASSERT_EQ(log.Entry("entry MIIE\n"), nullptr);
  ASSERT_EQ(log.err.Write("ERROR: MIIE\n"), nullptr);
  ASSERT_EQ(log.out.Write("|    | MIIEowIBAAKCAQEA                |\n"), nullptr);
  ASSERT_EQ(log.out.Write("|    | -----END RSA PRIVATE KEY-----   |\n| d2 | data |\n"), nullptr);
  EXPECT_EQ(log.sink->str(),
            "out> | d1 | *** hidden ***\n"
            "entry MIIE\n"
            "err> ERROR: MIIE\n"
            "out> *** hidden ***\n"
            "out> *** hidden ***   |\n"
            "out> | d2 | data |\n");
}

// The run's secrets reach the trace log hidden, whichever writer's text
// holds them: a stream's copy or a logger's entry; also a secret that one
// write of a writer begins and its next ends, whatever the other writers
// write between. What a writer's hider holds at the end is written by End,
// a secret's head in it hidden.
TEST(PrefixWriterTest, TheRunsSecretsAreHiddenInEveryWritersText) {
  pkg::logutil::ForgetSecrets();
  pkg::logutil::RegisterSecret("Pa55:w0rd");
  pkg::logutil::RegisterSecret("t1.Secret.Token-1");
  SharedTraceLog log;
  ASSERT_EQ(log.err.Write("ERROR: unknown output format 'Pa55:w0rd'\n"), nullptr);
  ASSERT_EQ(log.Entry("entry {\"message\":\"password Pa55:w0rd refused\"}\n"), nullptr);
  ASSERT_EQ(log.out.Write("echo tok=t1.Secr"), nullptr);
  ASSERT_EQ(log.Entry("entry\n"), nullptr);
  ASSERT_EQ(log.out.Write("et.Token-1 rest\n"), nullptr);
  ASSERT_EQ(log.err.Write("ERROR: t1.Sec"), nullptr);
  log.lines->End();
  pkg::logutil::ForgetSecrets();
  EXPECT_EQ(log.sink->str(),
            "err> ERROR: unknown output format '*** hidden ***'\n"
            "entry {\"message\":\"password *** hidden *** refused\"}\n"
            "out> echo tok=\n"
            "entry\n"
            "out> *** hidden *** rest\n"
            "err> ERROR: *** hidden ***");
}

// A logger's entry written in pieces (a large request standing in it as its
// own text) is the text the pieces make, hidden as that text is written
// whole: a secret inside a piece or across two is hidden, and the line that
// another writer left open is ended before it, as before a whole entry.
TEST(PrefixWriterTest, AnEntryInPiecesIsWrittenAsTheTextTheyMake) {
  pkg::logutil::ForgetSecrets();
  pkg::logutil::RegisterSecret("Pa55:w0rd");
  pkg::logutil::RegisterSecret("t1.Secret.Token-1");
  const std::vector<std::string_view> pieces = {"entry {\"request\": ", "{\"a\":\"t1.Secr",
                                                "et.Token-1\",\"b\":\"Pa55:w0rd\"}", "", "}\n"};
  std::string whole;
  for (std::string_view piece : pieces) whole += piece;
  SharedTraceLog in_pieces, at_once;
  for (SharedTraceLog* log : {&in_pieces, &at_once}) ASSERT_EQ(log->out.Write("open"), nullptr);
  ASSERT_EQ(in_pieces.lines->WritePieces(&in_pieces, "", pieces), nullptr);
  ASSERT_EQ(at_once.Entry(whole), nullptr);
  for (SharedTraceLog* log : {&in_pieces, &at_once}) {
    ASSERT_EQ(log->out.Write(" more\n"), nullptr);
    log->lines->End();
  }
  pkg::logutil::ForgetSecrets();
  EXPECT_EQ(in_pieces.sink->str(),
            "out> open\n"
            "entry {\"request\": {\"a\":\"*** hidden ***\",\"b\":\"*** hidden ***\"}}\n"
            "out>  more\n");
  EXPECT_EQ(in_pieces.sink->str(), at_once.sink->str());
}

TEST(RunTest, KeepLogFileNum) {
  const std::vector<std::pair<const char*, int64_t>> cases = {
      {nullptr, 30}, {"", 30}, {"x", 30}, {"0", 0}, {"-3", -3}, {"7", 7},
      // 64 bits, not the low 32 of them; past 64 bits it is no number
      {"4294967298", 4294967298}, {"9223372036854775808", 30},
      // decimal digits only, as written
      {" 7", 30}, {"1_0", 30}, {"0x10", 30}};
  for (const auto& [value, want] : cases) {
    if (value) setenv("ORU_CLI_KEEP_LOG_FILES", value, 1);
    else unsetenv("ORU_CLI_KEEP_LOG_FILES");
    EXPECT_EQ(KeepLogFileNum(), want) << (value ? value : "unset");
  }
  unsetenv("ORU_CLI_KEEP_LOG_FILES");
}

TEST(RunTest, LogFileNameWordsStopAtTheFirstValue) {
  EXPECT_EQ(FilterArgsForLogFileName({"compute", "instance", "get", "my.vm", "x"}),
            (std::vector<std::string>{"compute", "instance", "get"}));
  EXPECT_EQ(FilterArgsForLogFileName({"-x"}), std::vector<std::string>{});
}

// The report for each kind of error, with --debug off.
TEST(ErrorReportTest, Variants) {
  auto call = [](Code code) { return framework::clierrors::WrapRPCError(pkg::grpcstatus::Error(code, "D")); };
  struct Case {
    const char* name;
    fendral::errors::Error err;
    bool debug;
    std::string report;
  };
  const std::string ids = "\n\nclient-trace-id: trace-id\n\nUse client-trace-id for investigation of issues in cloud support\n";
  const std::string hint = "If you are going to ask for help of cloud support, please send the following trace file: t.log\n";
  const std::vector<Case> cases = {
      {"user error", framework::clierrors::New("bad input"), false, "ERROR: bad input\n"},
      {"user error with debug", framework::clierrors::New("bad input"), true,
       "ERROR: bad input\n" + ids + "Trace log is written to: t.log\n"},
      {"not found asks for ids", call(Code::kNotFound), false,
       "ERROR: rpc error: code = NotFound desc = D\n" + ids + hint},
      {"invalid argument does not", call(Code::kInvalidArgument), false,
       "ERROR: rpc error: code = InvalidArgument desc = D\n"},
      {"already exists does not", call(Code::kAlreadyExists), false, "ERROR: rpc error: code = AlreadyExists desc = D\n"},
      {"operation error shows its id",
       framework::clierrors::WrapRPCError(
           framework::clierrors::WithOperationID(pkg::grpcstatus::Error(Code::kInternal, "D"), "op1")),
       false,
       "ERROR: rpc error: code = Internal desc = D; operation-id: op1\n\n\noperation-id: op1\nclient-trace-id: "
       "trace-id\n\nUse operation-id, client-trace-id for investigation of issues in cloud support\n" +
           hint},
      {"a call's request ids in the table's order",
       framework::clierrors::WrapRPCError(std::make_shared<framework::ErrorWithAllRequestIDs>(
           pkg::grpcstatus::Error(Code::kNotFound, "D"), framework::ServerErrorInfo{"client-1", "server-1", "trace-1"})),
       false,
       "ERROR: rpc error: code = NotFound desc = D\n\n\nserver-request-id: server-1\nclient-request-id: client-1\n"
       "server-trace-id: trace-1\nclient-trace-id: trace-id\n\nUse server-request-id, client-request-id, "
       "server-trace-id, client-trace-id for investigation of issues in cloud support\n" +
           hint},
  };
  for (const auto& c : cases) {
    ::oru::testing::FakeDeps deps;
    deps.debug = c.debug;
    HandleError(deps, "t.log", c.err, "trace-id");
    EXPECT_EQ(deps.err.str(), c.report) << c.name;
  }
}

// An exception that escapes a command, or a task the command started, ends
// the run with one line in this tool's words and exit code 1 instead of an
// abort, and the trace log holds that line. Each row runs in a child
// process (forked: the test has started no thread) with a home of its own.
TEST(LastNetTest, AnEscapedExceptionIsAnInternalError) {
  struct Row {
    std::string name;
    std::function<void()> body;
    std::string logged;  // further words of the trace log
  } rows[] = {
      {"thrown by the command", [] { throw std::out_of_range("x"); }, "\"exception\": \"std::out_of_range\""},
      {"not a standard exception", [] { throw 42; }, "\"exception\": \"int\""},
      {"thrown by a task the command started", [] { std::thread([] { throw std::runtime_error("x"); }).join(); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string home = ::oru::testing::MakeTempDir();
    auto run = [&] {
      setenv("HOME", home.c_str(), 1);
      InstallLastNet();
      RunEnvironment env;
      env.Args = {"boom"};
      env.Stdin = std::make_shared<pkg::ioutil2::FdReader>(STDIN_FILENO);
      env.Stdout = std::make_shared<pkg::ioutil2::FdWriter>(STDOUT_FILENO);
      env.Stderr = std::make_shared<pkg::ioutil2::FdWriter>(STDERR_FILENO);
      const int code = MainRetCode(env, [&] {
        auto root = public_::CMD();
        root->sub_commands.push_back(framework::Command{
            .use = "boom",
            .run = [&](const framework::Context&, framework::Deps&, const framework::Args&)
                -> fendral::errors::Result<encoder::Value> {
              row.body();
              return encoder::Value();
            }});
        return root;
      });
      std::_Exit(code);
    };
    const std::string line = std::string("ERROR: ") + kInternalErrorText + "\n";
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), ::testing::Eq(line));
    auto logs = ::oru::testing::DirEntries(home + "/.config/zarvok-cloud/logs");
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ::oru::testing::ReadWholeFile(home + "/.config/zarvok-cloud/logs/" + logs[0]);
    EXPECT_NE(log.find("err> " + line), std::string::npos) << log;
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace cli::cmd::oru
