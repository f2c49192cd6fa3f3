/*
 * Runs the command line's binary on tables of cases and compares its exit code, output and calls
 * with what each case expects. RunCases clears the cloud's call record, has RunCase start the
 * binary, then pairs the expected calls with those RecordedCalls reads back. RunCase also holds
 * the run to its command's declared methods, which DeclaredMethods takes from the in-process
 * command tree rather than from the binary. The cloud's record is the state these functions share,
 * so set-up calls must be cleared before a run and the record read before the next clearing.
 */
#include "tests/support/cli_cases.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "cli/pkg/framework/global_params.h"
#include "cli/pkg/framework/masked_args.h"
#include "cli/pkg/public/cmd.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/protojson/printer.h"
#include "sdk/core_schemas.h"
#include "sdk/operation/operation.h"
#include "tests/support/golden.h"

namespace oru::testing {

namespace {

std::string Describe(const std::vector<ExpectedCall>& calls) {
  std::string out;
  for (const auto& c : calls) out += "  " + c.method + " " + c.request + "\n";
  return out;
}

bool Matches(const ExpectedCall& want, const ExpectedCall& got) {
  // The length test has to come first: the sizes are unsigned, so a longer expected method would
  // wrap the subtraction and make compare throw. "FolderService/Get" fits any recorded path that
  // ends in it.
  if (got.method.size() < want.method.size() ||
      got.method.compare(got.method.size() - want.method.size(), want.method.size(), want.method) != 0) {
    return false;
  }
  return want.request.empty() || want.request == got.request;
}

// "package.Service.Method" as the cloud records it.
std::string WirePath(const std::string& method) {
  // The last dot is the one before the method, as the package has dots too: "a.b.Service.Get"
  // becomes "/a.b.Service/Get".
  const size_t dot = method.rfind('.');
  return "/" + method.substr(0, dot) + "/" + method.substr(dot + 1);
}

// Fails the test for every call from the `from`-th on that the command line
// does not declare.
void ExpectDeclared(const tests::testcloud::TestCloud& cloud, size_t from, const std::vector<std::string>& args) {
  const std::vector<tests::testcloud::RecordedCall> calls = cloud.Calls();
  // Calls before `from` belong to earlier runs. Leaving here also spares a run without calls the
  // two command trees that DeclaredMethods builds.
  if (calls.size() <= from) return;
  const std::set<std::string> declared = DeclaredMethods(args);
  // A set, so that a method polled many times is reported once.
  std::set<std::string> undeclared;
  for (size_t i = from; i < calls.size(); ++i) {
    if (!declared.contains(calls[i].method)) undeclared.insert(calls[i].method);
  }
  // The text is built only when the expectation fails, since gtest evaluates what is streamed into
  // it only then.
  EXPECT_TRUE(undeclared.empty()) << [&] {
    std::string text = "the run of";
    for (const auto& word : args) text += " " + word;
    text += "\nmade calls that its command does not declare among its uses (Described::Uses):\n";
    for (const auto& m : undeclared) text += "  " + m + "\n";
    return text;
  }();
}

}  // namespace

std::set<std::string> DeclaredMethods(const std::vector<std::string>& args) {
  // These constants are inserted as they are, already in the recorded form, while lookup and
  // declared methods are dotted and go through WirePath.
  std::set<std::string> out = {std::string(sdk::kEndpointListMethod), std::string(sdk::kIamTokenCreateMethod),
                               std::string(sdk::kIamTokenCreateForServiceAccountMethod),
                               std::string(sdk::operation::kOperationGetMethod)};
  for (std::string_view method : cli::resolver::LookupMethods()) out.insert(WirePath(std::string(method)));
  auto walked = cli::public_::CMD();
  // With the global flags bound, the walk can tell a flag's value from a command word: "--format
  // json resource-manager folder" leads to the folder group.
  walked->flag_binder = cli::framework::BindGlobalFlags;
  const std::vector<std::string> path = cli::framework::CommandPath(*walked, args);
  // The command is read from a tree whose flags nothing has bound.
  auto root = cli::public_::CMD();
  cli::framework::Command* cmd = root->Find(path);
  // Words that lead to no command still leave the methods open to all runs.
  if (cmd == nullptr) return out;
  // A group has no runner or one that is not Described; the cast then gives null and nothing is
  // added.
  if (auto* described = dynamic_cast<const cli::resourcecmd::Described*>(cmd->bind_runner.get())) {
    for (const auto& use : described->Uses()) out.insert(WirePath(use.method));
  }
  return out;
}

size_t CountCalls(const tests::testcloud::TestCloud& cloud, const std::string& method) {
  size_t n = 0;
  // The comparison adds 0 or 1. The match is a substring, so "/Read" counts "/ReadAll" as well,
  // and the endpoint listing is never counted because RecordedCalls drops it.
  for (const auto& call : RecordedCalls(cloud)) n += call.method.find(method) != std::string::npos;
  return n;
}

std::vector<ExpectedCall> RecordedCalls(const tests::testcloud::TestCloud& cloud) {
  std::vector<ExpectedCall> out;
  for (const auto& call : cloud.Calls()) {
    if (call.method.find("ApiEndpointService") != std::string::npos) continue;
    std::string json;
    // A call is represented by its first request, so later messages of a stream are not compared;
    // a call without requests gets an empty text.
    if (!call.requests.empty()) {
      auto text = pkg::protojson::Marshal(*call.requests[0], {.use_proto_names = true});
      // A request that cannot be printed keeps its call in the list, where it still counts as
      // unexpected unless a case accepts it.
      json = text.ok() ? *text : "<unprintable>";
    }
    out.push_back({call.method, json});
  }
  return out;
}

RunResult RunCase(tests::testcloud::TestCloud& cloud, const CliCase& c) {
  std::vector<std::string> args = {"--endpoint", cloud.address()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto env = cloud.ClientEnvironment();
  // Applied after the cloud's own variables, so a case can replace one of them.
  for (const auto& [k, v] : c.env) env[k] = v;
  // RunCase does not clear the record, so a direct caller may have calls in it already; the count
  // marks where this run's begin.
  const size_t before = cloud.Calls().size();
  RunResult r = RunOru(args, {.stdin_text = c.stdin_text,
                              .env = env,
                              .home = c.home,
                              .secrets = c.secrets,
                              .close_stdin = c.close_stdin,
                              .stdin_file = c.stdin_file,
                              .stdout_file = c.stdout_file,
                              .stdout_read_only = c.stdout_read_only,
                              .close_stdout = c.close_stdout,
                              .close_stderr = c.close_stderr,
                              .memory_mib = c.memory_mib,
                              .cpu_seconds = c.cpu_seconds,
                              .stack_kib = c.stack_kib,
                              .open_files = c.open_files});
  ExpectDeclared(cloud, before, args);
  return r;
}

void RunCases(tests::testcloud::TestCloud& cloud, const std::vector<CliCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup) c.setup(cloud);
    // Clearing comes after the set-up, whose own calls would otherwise be reported as unexpected.
    cloud.ClearCalls();
    RunResult r = RunCase(cloud, c);
    EXPECT_EQ(r.exit_code, c.exit_code) << "stdout:\n" << r.out << "stderr:\n" << r.err;
    // With `out_contains` set, `out` is ignored. With both empty, standard output must be empty.
    if (!c.out_contains.empty()) {
      EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.err_contains.empty()) EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
    // Skips the comparison with `calls` alone; RunCase has already checked the run against the
    // declared methods.
    if (!c.check_calls) continue;
    std::vector<ExpectedCall> got = RecordedCalls(cloud);
    // The pairing below uses up this copy, while `got` stays whole for the failure text.
    std::vector<ExpectedCall> unmatched = got;
    std::vector<ExpectedCall> missing;
    for (const auto& want : c.calls) {
      // Takes the first recorded call that fits, and each recorded call serves once, so a call
      // made twice is listed twice. List exact requests before open ones: with Get f1 and Get f2
      // recorded, an open Get listed first takes f1, and a following Get f1 is reported missing.
      auto it = std::find_if(unmatched.begin(), unmatched.end(), [&](const auto& g) { return Matches(want, g); });
      if (it == unmatched.end()) {
        missing.push_back(want);
      } else {
        unmatched.erase(it);
      }
    }
    EXPECT_TRUE(missing.empty() && unmatched.empty())
        << "missing:\n" << Describe(missing) << "unexpected:\n" << Describe(unmatched) << "all:\n" << Describe(got);
  }
}

std::string ProfileHome(tests::testcloud::TestCloud& cloud, const std::string& dir) {
  const std::string home = dir + "/profile-home";
  // Both commands work on the same home, the profile being created before the address is set. A
  // failure is reported but the path is still returned.
  EXPECT_EQ(RunOru({"config", "profile", "create", "p1"}, {.home = home}).exit_code, 0);
  EXPECT_EQ(RunOru({"config", "set", "endpoint", cloud.address()}, {.home = home}).exit_code, 0);
  return home;
}

std::vector<CliCase> AtHome(const std::string& home, std::vector<CliCase> cases) {
  // Replaces a home that a case had already set.
  for (auto& c : cases) c.home = home;
  return cases;
}

CliCase RefusedBeforeAnyCall(std::string name, std::vector<std::string> args, std::string err) {
  // As `check_calls` stays true, the empty `calls` makes any recorded call a failure, and the
  // empty `out` demands that nothing is printed to standard output.
  return CliCase{
      .name = std::move(name), .args = std::move(args), .exit_code = 1, .err_contains = std::move(err), .calls = {}};
}

std::string NotUTF8Value(const std::string& flag) { return "ERROR: value of --" + flag + " is not valid UTF-8\n"; }

void ExpectHelp(const HelpGoldens& goldens, const RunOptions& options) {
  for (const auto& [args, golden] : goldens) {
    std::vector<std::string> help = args;
    help.push_back("--help");
    SCOPED_TRACE(::testing::PrintToString(help));
    auto r = RunOru(help, options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string name = golden;
    if (name.empty()) {
      // The separator is left out while the name is still empty: {"managed-mysql", "user",
      // "create"} gives "managed-mysql_user_create", with no leading "_".
      for (const auto& word : args) name += (name.empty() ? "" : "_") + word;
    }
    ExpectGolden("help/" + name + ".txt", r.out);
  }
}

}  // namespace oru::testing
