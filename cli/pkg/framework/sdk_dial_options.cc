#include "cli/pkg/framework/sdk_dial_options.h"

#include <cstdlib>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "api/pkg/grpc/middleware/insight/log_payload.h"
#include "api/pkg/insight/log/field_extractor.h"
#include "cli/pkg/framework/request_id.h"
#include "cli/pkg/version/version.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/retry/interceptor.h"

namespace cli::framework {

namespace insight = api::grpc::middleware::insight;
using pkg::grpcstatus::Code;

namespace {

// Two minutes: a call with all its retries ends within them, as the --retry
// help promises even of retries without a count limit. Tests shorten them
// through ORU_TEST_CALL_TIMEOUT ("300ms").
std::chrono::nanoseconds CallTimeLimit() {
  constexpr std::chrono::minutes kLimit{2};
  const char* text = std::getenv("ORU_TEST_CALL_TIMEOUT");
  if (text == nullptr || *text == 0) return kLimit;
  auto parsed = pkg::timeutil::ParseDuration(text);
  if (!parsed.ok() || *parsed <= 0) return kLimit;
  return std::chrono::nanoseconds(*parsed);
}

}  // namespace

std::vector<sdk::grpcclient::DialOption> SDKDialOptions(std::shared_ptr<api::log::Logger> logger, bool request_id,
                                                        int64_t retry_count) {
  auto logging = insight::LogPayloadClientMiddleware({
      insight::LogPayloadClientLogger(api::insight::log::TaggedLogger(logger)),
      insight::LogPayloadClientMarshaler([](const google::protobuf::Message& m, std::string* out) {
        return pkg::logutil::AppendJSONHidingSensitiveValues(&m, out);
      }),
      insight::LogPayloadClientHeader([](std::string_view key) { return pkg::logutil::HeaderIsNotSensitive(key); }),
  });
  std::vector<std::shared_ptr<api::grpc::middleware::ClientMiddleware>> chain;
  if (request_id) chain.push_back(NewRequestIDMiddleware());
  chain.push_back(logging);

  std::vector<sdk::grpcclient::UnaryInterceptor> unary;
  // With no retries the call is tried once, still within the time limit:
  // a server that takes the call and never answers ends it there too.
  unary.push_back(sdk::retry::Interceptor({
      sdk::retry::WithMax(retry_count),
      sdk::retry::WithCodes({Code::kUnavailable, Code::kDeadlineExceeded}),
      sdk::retry::WithBackoff(sdk::retry::DefaultBackoff()),
      sdk::retry::WithTimeLimit(CallTimeLimit()),
  }));
  unary.push_back(api::grpc::middleware::ChainUnary(chain));
  return {
      sdk::grpcclient::WithUnaryInterceptor(api::grpc::middleware::ChainUnaryInterceptors(std::move(unary))),
      sdk::grpcclient::WithStreamInterceptor(api::grpc::middleware::ChainStream(chain)),
      sdk::grpcclient::WithMaxReceiveMessageSize(10485760),
      sdk::grpcclient::WithUserAgent("ORU/" + cli::version::String()),
  };
}

}  // namespace cli::framework
