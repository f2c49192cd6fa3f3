// Table-driven end-to-end cases: each runs the real binary against the test
// cloud with a profile-free command line (endpoint, cloud and folder given
// as flags) and checks the exit code, the output and the calls that reached
// the cloud, with their requests in compact JSON.
//
//   RunCases(cloud, {{.name = "get by id", .args = {"resource-manager", "folder", "get", "--id", "f1"},
//                     .out = "id: f1\n...", .calls = {{"FolderService/Get", R"({"folder_id":"f1"})"}}}});
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

// One call as JSON: `method` is matched as a suffix of "/package.Service/Method";
// an empty `request` accepts any request.
struct ExpectedCall {
  std::string method;
  std::string request;
};

struct CliCase {
  std::string name;
  std::vector<std::string> args;
  std::string stdin_text;
  int exit_code = 0;
  // Exact standard output, unless `out_contains` is set.
  std::string out;
  std::string out_contains;
  // A text standard error must contain ("" checks nothing).
  std::string err_contains;
  // The calls in any order, the endpoint listing left out; checked only when
  // `check_calls` (default) is true.
  std::vector<ExpectedCall> calls;
  bool check_calls = true;
  // Run before the case (state set-up); may be empty.
  std::function<void(tests::testcloud::TestCloud&)> setup;
  // Extra environment and a home directory of the caller's.
  std::map<std::string, std::string> env;
  std::string home;
  // Secrets of the case's own that must not reach standard error or the trace log.
  std::vector<tests::testcloud::Secret> secrets;
  // Bounds of the run (RunOptions), unbounded when 0.
  long memory_mib = 0;
  long cpu_seconds = 0;
  long stack_kib = 0;
  long open_files = 0;
  // How the run's standard streams differ from pipes (RunOptions).
  bool close_stdin = false;
  std::string stdin_file;
  std::string stdout_file;
  bool stdout_read_only = false;
  bool close_stdout = false;
  bool close_stderr = false;
};

// Runs one case with "--endpoint <cloud>" put first and the cloud's client
// environment (a fixed IAM token); cases give --cloud-id, --folder-id and the
// like themselves. Checks only that every call the run made is one that the
// command it ran declares (DeclaredMethods); the rest is the caller's.
RunResult RunCase(tests::testcloud::TestCloud& cloud, const CliCase& c);

// Runs every case (each with the calls cleared first) as a SCOPED_TRACE.
void RunCases(tests::testcloud::TestCloud& cloud, const std::vector<CliCase>& cases);

// A home under `dir` whose active profile holds the cloud's address: the API
// address of commands whose own --endpoint keeps the global one to itself.
std::string ProfileHome(tests::testcloud::TestCloud& cloud, const std::string& dir);

// The cases, each run in `home`.
std::vector<CliCase> AtHome(const std::string& home, std::vector<CliCase> cases);

// A run refused before any call (the endpoint listing left out), exit code
// 1, its standard error holding `err`.
CliCase RefusedBeforeAnyCall(std::string name, std::vector<std::string> args, std::string err);
// The refusal of a flag's value that is not UTF-8, as standard error shows it.
std::string NotUTF8Value(const std::string& flag);

// The calls that reached the cloud since the last ClearCalls, as method and
// compact JSON, the endpoint listing left out.
std::vector<ExpectedCall> RecordedCalls(const tests::testcloud::TestCloud& cloud);

// The methods a command line (the words after the program name) may call,
// as the cloud records them ("/package.Service/Method"): those the command
// it runs declares for the self-check, which proves them against the
// schemas, and those any run may make on the way (the endpoint list, IAM
// tokens, operation polls, the lookups of names and ids). A command that
// declares nothing may make only the latter.
std::set<std::string> DeclaredMethods(const std::vector<std::string>& args);

// How many recorded calls' methods contain `method` ("/Read").
size_t CountCalls(const tests::testcloud::TestCloud& cloud, const std::string& method);

// A command line whose help has a golden: tests/testdata/help/<golden>.txt,
// where `golden` is the command's path with its words joined by "_"
// ("managed-mysql_user_create"). Left empty, it is made of the words of
// `args`: a command line that uses an alias gives it.
struct HelpGolden {
  std::vector<std::string> args;
  std::string golden = "";
};
using HelpGoldens = std::vector<HelpGolden>;

// Runs each command line with --help (no cloud) and compares standard output
// with its golden (see tests/support/golden.h).
void ExpectHelp(const HelpGoldens& goldens, const RunOptions& options = {});

}  // namespace oru::testing
