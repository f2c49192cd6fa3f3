#include "cli/pkg/framework/sdk_dial_options.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "api/pkg/grpc/middleware/insight/log_payload.h"
#include "cli/pkg/framework/request_id.h"
#include "cli/pkg/version/version.h"
#include "pkg/logutil/hide.h"
#include "sdk/pkg/retry/interceptor.h"

namespace cli::framework {

namespace insight = api::grpc::middleware::insight;
using pkg::grpcstatus::Code;

namespace {

// Masks, in a copy, the credential fields of the token service's messages
// wherever they occur.
void HideCredentials(google::protobuf::Message* m) {
  const auto* r = m->GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  r->ListFields(*m, &fields);
  for (const auto* f : fields) {
    if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (f->is_repeated()) {
        for (int i = 0; i < r->FieldSize(*m, f); ++i) HideCredentials(r->MutableRepeatedMessage(m, f, i));
      } else {
        HideCredentials(r->MutableMessage(m, f));
      }
      continue;
    }
    if (f->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) continue;
    const std::string& name = f->name();
    std::string value = r->GetString(*m, f);
    if (name == "iam_token") {
      r->SetString(m, f, pkg::logutil::HideIAMToken(value));
    } else if (name == "jwt") {
      r->SetString(m, f, pkg::logutil::HideJWTCredential(value));
    } else if (name == "zarvok_passport_oauth_token" || name == "private_key") {
      r->SetString(m, f, std::string(pkg::logutil::kHiddenText));
    }
  }
}

// Masked protobuf JSON of a message for the trace log.
// The schemas' own masker (HideSensitive over the sensitivity options) is not
// linked yet; until it is, only the credential fields of the token service
// are masked here, so that no token or key reaches the log in the clear.
fendral::errors::Result<std::string> JSONHidingSensitiveValuesMarshaler(const google::protobuf::Message& message) {
  std::unique_ptr<google::protobuf::Message> copy(message.New());
  copy->CopyFrom(message);
  HideCredentials(copy.get());
  return insight::DefaultJSONPBMarshal(*copy);
}

}  // namespace

std::vector<sdk::grpcclient::DialOption> SDKDialOptions(std::shared_ptr<api::log::Logger> logger, bool request_id,
                                                        int retry_count) {
  auto logging = insight::LogPayloadClientMiddleware({
      insight::LogPayloadClientLogger(insight::TaggedLogger(logger)),
      insight::LogPayloadClientMarshaler(JSONHidingSensitiveValuesMarshaler),
      insight::LogPayloadClientHeader([](std::string_view key) { return pkg::logutil::HeaderIsNotSensitive(key); }),
  });
  std::vector<std::shared_ptr<api::grpc::middleware::ClientMiddleware>> chain;
  if (request_id) chain.push_back(NewRequestIDMiddleware());
  chain.push_back(logging);

  std::vector<sdk::grpcclient::UnaryInterceptor> unary;
  if (retry_count != 0) {
    unary.push_back(sdk::retry::Interceptor({
        sdk::retry::WithMax(retry_count),
        sdk::retry::WithCodes({Code::kUnavailable, Code::kDeadlineExceeded}),
        sdk::retry::WithBackoff(sdk::retry::DefaultBackoff()),
    }));
  }
  unary.push_back(api::grpc::middleware::ChainUnary(chain));
  return {
      sdk::grpcclient::WithUnaryInterceptor(api::grpc::middleware::ChainUnaryInterceptors(std::move(unary))),
      sdk::grpcclient::WithStreamInterceptor(api::grpc::middleware::ChainStream(chain)),
      sdk::grpcclient::WithMaxReceiveMessageSize(10485760),
      sdk::grpcclient::WithUserAgent("ORU/" + cli::version::String()),
  };
}

}  // namespace cli::framework
