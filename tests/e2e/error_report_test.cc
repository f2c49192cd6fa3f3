// The error report of a failed call end to end: which request ids it names,
// with the values the test cloud sent and the client sent.
#include <gtest/gtest.h>

#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

constexpr char kGet[] = "/zarvok.cloud.resourcemanager.v1.FolderService/Get";

TEST(ErrorReportE2ETest, RequestIdsOfTheFailedCall) {
  struct Case {
    const char* name;
    grpc::StatusCode code;
    bool debug;
    bool cloud_sends_ids;
    // The ids shown, in order; none means no ids block at all.
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"not found names every id", grpc::StatusCode::NOT_FOUND, false, true,
       {"server-request-id", "client-request-id", "server-trace-id", "client-trace-id"}},
      {"a cloud that sends no ids leaves the client's", grpc::StatusCode::NOT_FOUND, false, false,
       {"client-request-id", "client-trace-id"}},
      {"invalid argument names none", grpc::StatusCode::INVALID_ARGUMENT, false, true, {}},
      {"--debug names them on every error", grpc::StatusCode::INVALID_ARGUMENT, true, true,
       {"server-request-id", "client-request-id", "server-trace-id", "client-trace-id"}},
      {"--debug without the cloud's ids", grpc::StatusCode::ALREADY_EXISTS, true, false,
       {"client-request-id", "client-trace-id"}},
  };
  auto cloud = tests::testcloud::TestCloud::Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud->SetHandler(kGet, tests::testcloud::FailWith(c.code, "refused"));
    cloud->SendRequestIds(c.cloud_sends_ids);
    cloud->ClearCalls();
    std::vector<std::string> args = {"--endpoint", cloud->address(), "resource-manager", "folder", "get",
                                     "--id", "folder-1"};
    if (c.debug) args.insert(args.begin(), "--debug");
    auto env = cloud->ClientEnvironment();
    env["ORU_TEST_X_CLIENT_TRACE_ID"] = "trace-1";
    auto r = RunOru(args, {.env = env});
    EXPECT_EQ(r.exit_code, 1);
    auto calls = cloud->Calls(kGet);
    ASSERT_EQ(calls.size(), 1u);
    const auto& call = calls[0];
    std::map<std::string, std::string> values = {
        {"server-request-id", call.ResponseHeader("x-request-id")},
        {"client-request-id", call.Header("x-client-request-id")},
        {"server-trace-id", call.ResponseHeader("x-server-trace-id")},
        {"client-trace-id", "trace-1"},
    };
    if (c.shown.empty()) {
      EXPECT_EQ(r.err.find("-id: "), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("please send the following trace file"), std::string::npos) << r.err;
      continue;
    }
    std::string block = "\n\n";
    std::string names;
    for (const auto& name : c.shown) {
      ASSERT_FALSE(values[name].empty()) << name;
      block += name + ": " + values[name] + "\n";
      names += (names.empty() ? "" : ", ") + name;
    }
    block += "\nUse " + names + " for investigation of issues in cloud support\n";
    block += c.debug ? "Trace log is written to: " : "If you are going to ask for help of cloud support, please send";
    EXPECT_NE(r.err.find("refused\n" + block), std::string::npos) << "want:\n" << block << "\ngot:\n" << r.err;
  }
}

}  // namespace
}  // namespace oru::testing
