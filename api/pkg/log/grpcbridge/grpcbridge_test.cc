#include "api/pkg/log/grpcbridge/grpcbridge.h"

#include <gtest/gtest.h>

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

#include "api/pkg/log/core.h"

namespace api::log::grpcbridge {
namespace {

std::shared_ptr<Logger> BufferLogger(Level level, std::shared_ptr<pkg::ioutil2::StringWriter> out) {
  EncoderConfig cfg;
  cfg.message_key = "m";
  cfg.name_key = "n";
  return std::make_shared<Logger>(NewIOCore(level, NewConsoleEncoder(cfg), std::move(out)));
}

TEST(GRPCLoggerTest, VFollowsTheDebugLevel) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  EXPECT_TRUE(ToGRPCLogger(BufferLogger(Level::kDebug, out))->V(0));
  EXPECT_TRUE(ToGRPCLogger(BufferLogger(Level::kDebug, out))->V(99));
  EXPECT_FALSE(ToGRPCLogger(BufferLogger(Level::kInfo, out))->V(0));
}

TEST(GRPCLoggerTest, RuntimeLinesReachTheRedirectedLogger) {
  auto first = std::make_shared<pkg::ioutil2::StringWriter>();
  auto second = std::make_shared<pkg::ioutil2::StringWriter>();
  RedirectGRPCLog(BufferLogger(Level::kDebug, first));
  gpr_log(GPR_INFO, "hello %d", 1);
  // The message library's diagnostics take the same way, at their levels.
  GOOGLE_LOG(WARNING) << "library warning";
  RedirectGRPCLog(BufferLogger(Level::kError, second));
  gpr_log(GPR_INFO, "dropped");
  GOOGLE_LOG(INFO) << "dropped";
  gpr_log(GPR_ERROR, "bad");
  GOOGLE_LOG(ERROR) << "library error";
  EXPECT_EQ(first->str(), "grpc\thello 1\ngrpc\tlibrary warning\n");
  EXPECT_EQ(second->str(), "grpc\tbad\ngrpc\tlibrary error\n");
  RedirectGRPCLog(NewNop());
}

// A line of the tool's own shows a peer's line ends escaped, as the
// runtime's lines do; a batch operation's metadata entries stay the lines
// the runtime makes of them.
TEST(GRPCLoggerTest, ThePeersLineEndsStartNoLine) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  RedirectGRPCLog(BufferLogger(Level::kDebug, out));
  Forward(Level::kInfo, "peer said a\r\nERROR: forged\x1b[2J");
  gpr_log(GPR_INFO, "ops[0]: SEND_INITIAL_METADATA\nkey=te value=74 't'");
  EXPECT_EQ(out->str(),
            "grpc\tpeer said a\\r\\nERROR: forged\\x1b[2J\n"
            "grpc\tops[0]: SEND_INITIAL_METADATA\nkey=te value=(1 byte left out)\n");
  RedirectGRPCLog(NewNop());
}

}  // namespace
}  // namespace api::log::grpcbridge
