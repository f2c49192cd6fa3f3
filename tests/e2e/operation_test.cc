// The operation group end to end: the real binary against the test cloud.
#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <google/protobuf/duration.pb.h>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/operation/operation_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using zarvok::cloud::operation::GetOperationRequest;
using zarvok::cloud::operation::Operation;

// Every test gets its own cloud, and SetUp gives it one Get handler that picks its answer by the
// operation id alone. A test therefore chooses its scenario by the id it passes to Run, then
// checks the output, the exit code and the calls that the cloud recorded. Tests that need other
// behaviour replace this handler, or add a hook that runs beside it.
class OperationGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    cloud_->SetHandler("/zarvok.cloud.operation.OperationService/Get", [this](const RecordedCall& call, Reply& reply) {
      // The cast to a reference throws if the request is of another type, so a wrong message can't
      // be read as an empty id.
      const auto& request = dynamic_cast<const GetOperationRequest&>(call.request());
      Operation op;
      op.set_id(request.operation_id());
      op.set_description("Create thing");
      op.set_created_by("user1");
      // This is 2023-04-05 06:07:08 in UTC, the text that the table in the get test expects.
      op.mutable_created_at()->set_seconds(1680674828);
      // Done is the default for the ids below; "pending" and "forever" override it.
      op.set_done(true);
      if (request.operation_id() == "ok") {
        google::protobuf::Duration d;
        d.set_seconds(90);
        // The response is packed as an Any, so the client has to unpack it by its type. A wait on
        // "ok" then prints these 90 seconds as "90s".
        op.mutable_response()->PackFrom(d);
      } else if (request.operation_id() == "pending") {
        // Done on the second poll; the server asks for the next poll at
        // once, which a wait grants once (later ones follow a second apart).
        int n = ++polls_;
        // Poll 1 gives n = 1 and an unfinished operation; poll 2 gives n = 2 and a finished one.
        op.set_done(n >= 2);
        // The response is set only once the operation is done. An empty duration still counts as a
        // response and prints as "0s".
        if (n >= 2) op.mutable_response()->PackFrom(google::protobuf::Duration());
        reply.header.emplace("x-operation-poll-interval", "0");
      } else if (request.operation_id() == "forever") {
        // No poll ever finishes this one, so a wait on it lasts until a signal ends it.
        op.set_done(false);
      } else if (request.operation_id() == "bad") {
        // The call itself succeeds and carries an operation that failed. Code 8 is the gRPC status
        // ResourceExhausted, the name that the wait test looks for.
        op.mutable_error()->set_code(8);
        op.mutable_error()->set_message("quota exceeded");
      } else {
        // This returns before anything is added to the reply, so an unknown id yields a status and
        // no message.
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "operation not found");
      }
      reply.Add()->CopyFrom(op);
      return grpc::Status::OK;
    });
  }

  // The arguments come by value, so adding the endpoint doesn't change the caller's list. The
  // endpoint flag goes in front of the command words, and the environment comes from the same
  // cloud.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--endpoint", cloud_->address()});
    return RunOru(args, {.env = cloud_->ClientEnvironment()});
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  // Counts the polls of "pending" here and of "stuck" in a later handler. It is atomic because
  // handlers may run on other threads than the test, and it starts at zero for each test because
  // each has a new fixture.
  std::atomic<int> polls_{0};
};

TEST_F(OperationGroupTest, GetOnePrintsYamlAndTwoPrintATable) {
  // With one id the operation prints as a message. Only two of its lines are checked, which leaves
  // the order and the other fields open.
  auto one = Run({"operation", "get", "ok"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_NE(one.out.find("id: ok\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("description: Create thing\n"), std::string::npos) << one.out;

  auto two = Run({"operation", "get", "ok", "bad"});
  // Getting a failed operation is still a success: "bad" shows its error in the status column and
  // the exit code stays 0.
  ASSERT_EQ(two.exit_code, 0) << two.err;
  // The whole output is compared, so column widths, padding and the closing blank line all count.
  // MODIFIED AT is blank because the handler sets no such time.
  EXPECT_EQ(two.out,
            "+-----+---------------------+------------+-------------+-----------------------+--------------+\n"
            "| ID  |     CREATED AT      | CREATED BY | MODIFIED AT |        STATUS         | DESCRIPTION  |\n"
            "+-----+---------------------+------------+-------------+-----------------------+--------------+\n"
            "| ok  | 2023-04-05 06:07:08 | user1      |             | DONE                  | Create thing |\n"
            "| bad | 2023-04-05 06:07:08 | user1      |             | ERROR: quota exceeded | Create thing |\n"
            "+-----+---------------------+------------+-------------+-----------------------+--------------+\n\n");
}

TEST_F(OperationGroupTest, GetFailsOnTheFirstMissingIdAndPrintsNothing) {
  // "ok" exists and comes first, yet nothing of it may be printed once "missing" fails.
  auto r = Run({"operation", "get", "ok", "missing"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // report to begin with the error line.
  EXPECT_EQ(r.err.rfind("ERROR: rpc error: code = NotFound desc = operation not found\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("client-trace-id: "), std::string::npos) << r.err;
}

TEST_F(OperationGroupTest, WaitPrintsTheResponseOrTheFailureWithItsId) {
  // The handler would answer "ignored" with not found, so a wait that also looked at the second id
  // would fail here.
  auto ok = Run({"operation", "wait", "ok", "ignored"});
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(ok.out, "90s\n\n");
  // "ok" is done on its first poll, hence one call. The count is read before the next run, which
  // would add its own call to the same record.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.operation.OperationService/Get").size(), 1u) << "only the first id";

  auto bad = Run({"operation", "wait", "bad"});
  EXPECT_EQ(bad.exit_code, 1);
  // The numeric code of the operation's error is printed by its gRPC name, in the form of a failed
  // call, with the operation's id in front.
  EXPECT_NE(bad.err.find("ERROR: operation (id=bad) failed: rpc error: code = ResourceExhausted desc = quota exceeded"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("operation-id: bad\n"), std::string::npos) << bad.err;
}

TEST_F(OperationGroupTest, WaitPollsAPendingOperationUntilDone) {
  auto r = Run({"operation", "wait", "pending", "--format", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // In JSON a duration is a string, so the quotes belong to the output.
  EXPECT_EQ(r.out, "\"0s\"\n\n");
  EXPECT_EQ(r.err, "") << "a wait under half a second shows no progress";
  // The first poll finds the operation unfinished and the second finds it done, and no further
  // poll may follow.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.operation.OperationService/Get").size(), 2u);
}

TEST_F(OperationGroupTest, AnInterruptStopsTheWaitAndPrintsTheOperation) {
  // The interrupt comes 1.5 s after the first poll, however slow the start.
  const std::string home = MakeTempDir();
  const std::string waiting = home + "/waiting";
  // The file tells the shell script that the first poll has reached the cloud. Later polls just
  // write the same file again. The path is captured by value, so the hook doesn't depend on the
  // local variable.
  cloud_->SetHook("/zarvok.cloud.operation.OperationService/Get",
                  [waiting](const RecordedCall&) { std::ofstream(waiting) << "1"; });
  std::string cmd;
  // Each variable becomes a prefix of the command, so it holds for the program and not for the
  // rest of the script. Single quotes keep the shell from expanding the values, which must not
  // contain a single quote themselves.
  for (const auto& [k, v] : cloud_->ClientEnvironment()) cmd += k + "='" + v + "' ";
  // The program runs in the background so that the script can go on and signal it. The script
  // keeps its process id, waits for the file, sleeps, interrupts it and then collects its exit
  // status with `wait`.
  cmd += std::string(ORU_BINARY) + " --endpoint " + cloud_->address() + " operation wait forever & pid=$!; " +
         ShellWaitForFile(waiting) + "sleep 1.5; kill -INT $pid; wait $pid; echo \"exit=$?\"";
  auto r = RunBash(cmd, {{"HOME", home}, {"PATH", "/usr/bin:/bin"}});
  // An interrupt is not a failure: the last known state of the operation is printed and the exit
  // code is 0. The "exit=" line comes from the script.
  EXPECT_EQ(r.out, "id: forever\n\nexit=0\n") << r.err;
  // The 1.5 seconds before the interrupt leave time for the one-second progress mark.
  EXPECT_NE(r.err.find("...1s"), std::string::npos) << "non-interactive progress: " << r.err;
}

// A server that stops answering: a call with all its retries has a time
// limit (shortened here to 300 ms), so the run ends in an error, naming the
// operation when it was polled. A single attempt has none of its own: with
// retries off, a server that answers late is waited for.
TEST_F(OperationGroupTest, AServerThatStopsAnsweringEndsTheCall) {
  const std::string get = "/zarvok.cloud.operation.OperationService/Get";
  // The flag is shared with the handler, so it stays alive if a handler is still sleeping when the
  // test body returns.
  auto released = std::make_shared<std::atomic<bool>>(false);
  // This replaces the fixture's handler, so "ok" and the other ids lose their meaning in this
  // test.
  cloud_->SetHandler(get, [this, released](const RecordedCall& call, Reply& reply) {
    const auto& request = dynamic_cast<const GetOperationRequest&>(call.request());
    Operation op;
    op.set_id(request.operation_id());
    // The counter moves only for "stuck", because the id is compared first. Its first poll sees 0
    // and is answered; the second sees 1 and falls through to the silent part below.
    if (request.operation_id() == "stuck" && polls_++ == 0) {
      // Only the id is set, so the operation counts as unfinished and the wait has to poll again.
      reply.Add()->CopyFrom(op);
      reply.header.emplace("x-operation-poll-interval", "0");
      return grpc::Status::OK;
    }
    if (request.operation_id() == "late") {
      // This lies between the two bounds in use: 1.5 s is well past 300 ms but well within 5 s.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      reply.Add()->CopyFrom(op);
      return grpc::Status::OK;
    }
    // Silence lasts until the test releases it, or at most about 10 seconds (1000 sleeps of 10
    // ms), so a handler can't block forever.
    for (int i = 0; i < 1000 && !*released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return grpc::Status(grpc::StatusCode::INTERNAL, "released");
  });
  struct Row {
    std::vector<std::string> args;
    // How many calls must reach the cloud, counting retries and polls.
    size_t calls;
    int exit_code;
    // A part of the error output. The rows that succeed leave it empty, and it isn't looked at for
    // them.
    std::string err;
    std::string ids;  // of the error report
    std::string out;
    // The bound on a call and its retries.
    std::string bound = "300ms";
  };
  // Retries share one bound with the first attempt. An unanswered first attempt uses up all 300
  // ms, so even "--retry 5" makes a single call. "stuck" may appear in one row only, because its
  // counter isn't reset between rows.
  const std::vector<Row> rows = {
      // The first poll answers; the next one gets no answer within the
      // limit, which leaves no time for its retry.
      {{"--retry", "1", "operation", "wait", "stuck"},
       2,
       1,
       "ERROR: operation (id=stuck) poll fail: rpc error: code = DeadlineExceeded desc = no answer from the server "
       "within 300ms, retries included",
       "operation-id: stuck\n",
       ""},
      {{"--retry", "5", "operation", "get", "other"},
       1,
       1,
       "ERROR: rpc error: code = DeadlineExceeded desc = no answer from the server within 300ms, retries included\n",
       "client-request-id: ",
       ""},
      // Without retries the call is bounded all the same.
      {{"--retry", "0", "operation", "get", "other"},
       1,
       1,
       "ERROR: rpc error: code = DeadlineExceeded desc = no answer from the server within 300ms, retries included\n",
       "client-request-id: ",
       ""},
      // A slow answer within the bound is waited for, however many retries.
      {{"--retry", "0", "operation", "get", "late"}, 1, 0, "", "", "id: late\n", "5s"},
      {{"--retry", "3", "operation", "get", "late"}, 1, 0, "", "", "id: late\n", "5s"},
  };
  for (const Row& row : rows) {
    // The label takes the retry count from the second argument and the id from the last, so every
    // row has to begin with "--retry" and a number.
    SCOPED_TRACE("--retry " + row.args[1] + " " + row.args.back());
    // The rows share one cloud, so earlier calls must go before this row's are counted.
    cloud_->ClearCalls();
    std::vector<std::string> args = {"--endpoint", cloud_->address()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto env = cloud_->ClientEnvironment();
    // The bound is set per row through the environment: 300 ms for the silent ids and 5 s for the
    // late one.
    env["ORU_TEST_CALL_TIMEOUT"] = row.bound;
    const auto start = std::chrono::steady_clock::now();
    auto r = RunOru(args, {.env = env});
    // The time limit catches a run that ends only because the handler gave up or was released.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    // Failing rows are checked by their error report, the others by what they print.
    if (row.exit_code != 0) {
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(row.ids), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.out.find(row.out), std::string::npos) << r.out;
    }
    // For "late" this is 1 even with three retries: slowness within the bound doesn't start a
    // second attempt.
    EXPECT_EQ(cloud_->Calls(get).size(), row.calls);
  }
  *released = true;
}

// SIGTERM during a wait (a script's time limit) ends the run by that signal,
// with nothing written after the progress.
TEST_F(OperationGroupTest, ATerminatedWaitEndsByTheSignal) {
  std::atomic<int> seen{0};
  cloud_->SetHook("/zarvok.cloud.operation.OperationService/Get", [&](const RecordedCall&) { ++seen; });
  const std::string dir = MakeTempDir();
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = dir;
  BackgroundProcess oru({ORU_BINARY, "--endpoint", cloud_->address(), "operation", "wait", "forever"}, env,
                        dir + "/out", dir + "/err");
  // The signal has to arrive during the wait and not during start-up, so the test first waits for
  // a poll to reach the cloud.
  WaitUntil([&] { return seen > 0; }, std::chrono::milliseconds(10));
  // Without a poll the rest would test something else, so the test stops here.
  ASSERT_GT(seen, 0);
  // Long enough for the one-second progress mark, which the check of the error output needs.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  oru.Signal(SIGTERM);
  // Death by a signal is reported the way a shell does it, as 128 plus the signal number: 143 for
  // SIGTERM.
  EXPECT_EQ(oru.Wait(kHangGuard), 128 + SIGTERM);
  // Unlike an interrupt, this signal doesn't make the program print the operation.
  EXPECT_EQ(oru.Out(), "");
  const std::string err = oru.Err();
  EXPECT_EQ(err.rfind("...1s", 0), 0u) << err;
  // Only dots, digits and "s" may appear. "...1s" passes, while an added "ERROR" would be found at
  // its first letter.
  EXPECT_EQ(err.find_first_not_of(".0123456789s"), std::string::npos) << err;
}

TEST_F(OperationGroupTest, UnavailableIsRetriedUnlessRetriesAreOff) {
  const std::string get = "/zarvok.cloud.operation.OperationService/Get";
  cloud_->SetHandler(get, tests::testcloud::FailWith(grpc::StatusCode::UNAVAILABLE, "try later"));
  auto off = Run({"--retry", "0", "operation", "get", "x"});
  EXPECT_EQ(off.exit_code, 1);
  // With retries off, the first failure is final.
  EXPECT_EQ(cloud_->Calls(get).size(), 1u);

  // Without this the count below would include the call of the first run.
  cloud_->ClearCalls();
  auto on = Run({"--retry", "2", "operation", "get", "x"});
  EXPECT_EQ(on.exit_code, 1);
  EXPECT_NE(on.err.find("code = Unavailable desc = try later"), std::string::npos) << on.err;
  auto calls = cloud_->Calls(get);
  ASSERT_EQ(calls.size(), 3u) << "the first attempt and two retries";
  std::set<std::string> request_ids;
  for (const auto& c : calls) {
    // The key stays the same over all attempts, which marks them as one request, while each
    // attempt has its own request id.
    EXPECT_EQ(c.Header("idempotency-key"), calls[0].Header("idempotency-key"));
    request_ids.insert(c.Header("x-client-request-id"));
  }
  EXPECT_EQ(request_ids.size(), 3u) << "a new request id per attempt";
  // The comparison above would also hold if the header were missing everywhere, so its presence is
  // checked separately.
  EXPECT_FALSE(calls[0].Header("idempotency-key").empty());

  // A count past 32 bits is a count of retries, not its low bits (0, none).
  cloud_->ClearCalls();
  auto answered = std::make_shared<std::atomic<int>>(0);
  cloud_->SetHandler(get, [answered](const tests::testcloud::RecordedCall&, tests::testcloud::Reply&) {
    // The counter is raised before the comparison: calls 1 and 2 are unavailable and call 3 is not
    // found. That last status isn't retried, which ends a run that has billions of retries left.
    return ++*answered <= 2 ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "try later")
                            : grpc::Status(grpc::StatusCode::NOT_FOUND, "no such operation");
  });
  // This is 2 to the power of 32, whose low 32 bits are all zero. Cut to 32 bits it would mean no
  // retries, and the run would stop after one call.
  auto wide = Run({"--retry", "4294967296", "operation", "get", "x"});
  EXPECT_EQ(wide.exit_code, 1);
  EXPECT_NE(wide.err.find("no such operation"), std::string::npos) << wide.err;
  EXPECT_EQ(cloud_->Calls(get).size(), 3u) << "two retriable failures retried, then the answer that ends it";
}

TEST_F(OperationGroupTest, AServiceMissingFromTheEndpointListIsNamed) {
  // The new list leaves out "operation", so the command has no endpoint to call.
  cloud_->SetServiceIds({"iam", "resource-manager"});
  auto r = Run({"operation", "get", "ok"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("ERROR: Service 'operation' required for this command group, but it is not available in your "
                        "Rudud region.\n",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("If you are going to ask for help of cloud support"), std::string::npos) << r.err;
}

TEST_F(OperationGroupTest, CallsCarryTraceIdAndTokenThatTheTraceLogHides) {
  std::string home = MakeTempDir();
  auto r = RunOru({"--endpoint", cloud_->address(), "--debug", "operation", "get", "ok"},
                  {.env = [&] {
                    auto env = cloud_->ClientEnvironment("token-42");
                    // A fixed trace id lets the test compare the header exactly.
                    env["ORU_TEST_X_CLIENT_TRACE_ID"] = "trace-42";
                    return env;
                  }(),
                   .home = home});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto calls = cloud_->Calls("/zarvok.cloud.operation.OperationService/Get");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Header("x-client-trace-id"), "trace-42");
  EXPECT_EQ(calls[0].Header("authorization"), "Bearer token-42");
  EXPECT_FALSE(calls[0].Header("x-client-request-id").empty());
  // The token reached the cloud but neither the trace log nor the debug output.
  EXPECT_EQ(r.err.find("token-42"), std::string::npos) << r.err;
  auto marker = r.err.find("Trace log is written to: ");
  ASSERT_NE(marker, std::string::npos) << r.err;
  // The marker text is 25 characters long, so the path starts right after it and is then cut at
  // the end of the line.
  std::string path = r.err.substr(marker + 25);
  path = path.substr(0, path.find('\n'));
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This also proves that the log was found and has content; an empty string would pass the token
  // check below.
  EXPECT_NE(log.find("operation_id"), std::string::npos) << "the payload is logged";
  EXPECT_EQ(log.find("token-42"), std::string::npos) << log;
}

// A command and the call of it that the cloud answers with a done operation
// that holds nothing.
struct WaitRow {
  // Needs at least three words, because WaitCases builds the case name from the first three.
  std::vector<std::string> args;
  std::string method;
};

// The rows as cases in the profile's folder, each expecting `want` of its run.
std::vector<CliCase> WaitCases(const std::vector<WaitRow>& rows, const CliCase& want) {
  std::vector<CliCase> cases;
  for (const WaitRow& row : rows) {
    // Each case starts as a copy of the expected result, and only what differs per row is filled
    // in.
    CliCase c = want;
    c.name = row.args[0] + " " + row.args[1] + " " + row.args[2];
    c.args = row.args;
    c.args.insert(c.args.end(), {"--folder-id", "folder-1"});
    // These tests are about how the result is handled, so the requests aren't compared.
    c.check_calls = false;
    // The method name is copied into the setup function, which therefore doesn't depend on the
    // row.
    c.setup = [method = row.method](tests::testcloud::TestCloud& cloud) {
      cloud.SetHandler(method, tests::testcloud::DoneWithoutResponse());
    };
    cases.push_back(std::move(c));
  }
  return cases;
}

// The commands whose wait expects a response of a given type: an operation
// that finishes without one is an error, not an empty success. One row per
// command.
TEST(WaitResultTest, AMissingResponseIsAnError) {
  auto cloud = tests::testcloud::TestCloud::Start();
  const std::vector<WaitRow> rows = {
      {{"safebin", "secret", "delete", "--id", "secret-1"}, "/zarvok.cloud.safebin.v1.SecretService/Delete"},
      {{"safebin", "secret", "activate", "--id", "secret-1"}, "/zarvok.cloud.safebin.v1.SecretService/Activate"},
      {{"safebin", "secret", "deactivate", "--id", "secret-1"}, "/zarvok.cloud.safebin.v1.SecretService/Deactivate"},
      {{"kms", "symmetric-key", "delete", "--id", "key-1"}, "/zarvok.cloud.kms.v1.SymmetricKeyService/Delete"},
      {{"kms", "asymmetric-encryption-key", "delete", "--id", "key-1"},
       "/zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService/Delete"},
      {{"kms", "asymmetric-signature-key", "delete", "--id", "key-1"},
       "/zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService/Delete"},
      {{"certificate-manager", "certificate", "delete", "--id", "cert-1"},
       "/zarvok.cloud.certificatemanager.v1.CertificateService/Delete"},
      // The logging deletes expect the empty response, which must be there.
      {{"logging", "group", "delete", "--id", "group-1"}, "/zarvok.cloud.logging.v1.LogGroupService/Delete"},
      {{"logging", "sink", "delete", "--id", "sink-1"}, "/zarvok.cloud.logging.v1.SinkService/Delete"},
      {{"loadtesting", "test", "stop", "test-1"}, "/zarvok.cloud.loadtesting.api.v1.TestService/Stop"},
  };
  // Every row must fail with the same message, although the cloud reports each operation as done
  // without an error.
  RunCases(*cloud, WaitCases(rows, {.exit_code = 1, .err_contains = "operation response is missing"}));
}

// The commands whose wait expects no response type: an operation that
// finishes without a response is a success that prints nothing. One row per
// command.
TEST(WaitResultTest, NoExpectedResponseTakesAnOperationWithoutOne) {
  auto cloud = tests::testcloud::TestCloud::Start();
  const std::vector<std::string> to_folder = {"--destination-folder-id", "folder-2"};
  // Appends the shared flags to a row's own words: "vpc network move --id net-1" gains
  // "--destination-folder-id folder-2". The first list is taken by value, so it can be extended
  // and returned.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<WaitRow> rows = {
      {with({"vpc", "network", "move", "--id", "net-1"}, to_folder), "/zarvok.cloud.vpc.v1.NetworkService/Move"},
      {with({"vpc", "subnet", "move", "--id", "subnet-1"}, to_folder), "/zarvok.cloud.vpc.v1.SubnetService/Move"},
      {with({"vpc", "route-table", "move", "--id", "rt-1"}, to_folder), "/zarvok.cloud.vpc.v1.RouteTableService/Move"},
      {with({"vpc", "security-group", "move", "--id", "sg-1"}, to_folder),
       "/zarvok.cloud.vpc.v1.SecurityGroupService/Move"},
      {with({"vpc", "address", "move", "--id", "addr-1"}, to_folder), "/zarvok.cloud.vpc.v1.AddressService/Move"},
      {with({"vpc", "gateway", "move", "--id", "gw-1"}, to_folder), "/zarvok.cloud.vpc.v1.GatewayService/Move"},
      {with({"zvdb", "database", "move", "--id", "db-1"}, to_folder), "/zarvok.cloud.zvdb.v1.DatabaseService/Move"},
      {with({"compute", "instance", "move", "--id", "inst-1"}, to_folder),
       "/zarvok.cloud.compute.v1.InstanceService/Move"},
      {{"compute", "instance", "start", "--id", "inst-1"}, "/zarvok.cloud.compute.v1.InstanceService/Start"},
      {{"dns", "zone", "update-private-networks", "--id", "zone-1", "--add-network-ids", "net-1"},
       "/zarvok.cloud.dns.v1.DnsZoneService/UpdatePrivateNetworks"},
      {{"backup", "policy", "create", "--name", "policy-1"}, "/zarvok.cloud.backup.v1.PolicyService/Create"},
      {{"audit-trails", "trail", "create", "trail-1", "--destination-log-group-id", "group-1", "--service-account-id",
        "sa-1", "--filter-all-folder-id", "folder-1"},
       "/zarvok.cloud.audittrails.v1.TrailService/Create"},
      {{"audit-trails", "trail", "update", "--id", "trail-1", "--description", "d"},
       "/zarvok.cloud.audittrails.v1.TrailService/Update"},
  };
  // The same kind of cloud answer as in the test above, but here the output must be exactly empty.
  RunCases(*cloud, WaitCases(rows, {.out = ""}));
}

}  // namespace
}  // namespace oru::testing
