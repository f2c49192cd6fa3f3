#include "api/pkg/cliutil/tracelogs/logger.h"

#include <gtest/gtest.h>

#include <regex>

#include "api/pkg/log/grpcbridge/grpcbridge.h"

namespace api::cliutil::tracelogs {
namespace {

namespace log = api::log;

TEST(TraceLoggerTest, ConsoleLineFormat) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  auto logger = CreateLogger(LoggerParams{}, out);
  logger->Debug("Starting CLI", {log::String("version", "1.2"), log::Duration("took", std::chrono::microseconds(3))});
  logger->Named("grpc")->Info("no fields");
  std::regex line1(R"(\d\d:\d\d:\d\d\.\d{6}\tStarting CLI\t\{"version": "1\.2", "took": 3000\}\n)");
  std::regex line2(R"(\d\d:\d\d:\d\d\.\d{6}\tgrpc\tno fields\n)");
  std::string s = out->str();
  size_t nl = s.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_TRUE(std::regex_match(s.substr(0, nl + 1), line1)) << s;
  EXPECT_TRUE(std::regex_match(s.substr(nl + 1), line2)) << s;
}

TEST(TraceLoggerTest, StructuredOutputAndLayout) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  LoggerParams params;
  params.enable_structured_log_output = true;
  params.trace_log_time_layout = "%Y";
  CreateLogger(params, out)->Warn("m", {log::Int("n", 1)});
  std::regex json(R"(\{"time":"\d{4}","message":"m","n":1\}\n)");
  EXPECT_TRUE(std::regex_match(out->str(), json)) << out->str();
}

TEST(TraceLoggerTest, DebugFlagsChooseTheLoggers) {
  struct Case {
    bool debug, debug_grpc;
    bool run_on_debug, grpc_on_debug;
  } cases[] = {
      {false, false, false, false},
      {true, false, true, false},
      {false, true, false, true},
      {true, true, true, true},
  };
  for (const auto& c : cases) {
    auto debug = std::make_shared<pkg::ioutil2::StringWriter>();
    auto file = std::make_shared<pkg::ioutil2::StringWriter>();
    LoggerParams params;
    params.debug = c.debug;
    params.debug_grpc = c.debug_grpc;
    auto logger = NewLogger(params, debug, file);
    logger->Debug("run line");
    log::grpcbridge::Forward(log::Level::kDebug, "grpc line", {});
    EXPECT_EQ(debug->str().find("run line") != std::string::npos, c.run_on_debug) << c.debug << c.debug_grpc;
    EXPECT_EQ(file->str().find("run line") != std::string::npos, !c.run_on_debug);
    EXPECT_EQ(debug->str().find("\tgrpc\tgrpc line") != std::string::npos, c.grpc_on_debug);
    EXPECT_EQ(file->str().find("\tgrpc\tgrpc line") != std::string::npos, !c.grpc_on_debug);
  }
  log::grpcbridge::RedirectGRPCLog(log::NewNop());
}

}  // namespace
}  // namespace api::cliutil::tracelogs
