// Payload logging: every call and stream writes one structured log entry per
// request and per response, with the method, the metadata (secret-bearing
// keys hidden by the header filter), the payload as one-line JSON and, for
// failures, the status code and status.
//
//   auto logging = LogPayloadClientMiddleware({LogPayloadClientLogger(api::insight::log::TaggedLogger(logger)), ...});
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/pkg/grpc/middleware/middleware.h"
#include "api/pkg/insight/log/field_extractor.h"
#include "api/pkg/log/logger.h"

namespace api::grpc::middleware::insight {

using ContextLoggerFunc = api::insight::log::ContextLoggerFunc;
// Appends the message's JSON to *out; on failure leaves *out as it was.
using Marshaller = std::function<fendral::errors::Error(const google::protobuf::Message&, std::string* out)>;
using HeaderFilter = std::function<bool(std::string_view key)>;

struct LogPayloadClientOptions {
  ContextLoggerFunc context_logger;
  Marshaller marshaller;
  HeaderFilter header;
};
using LogPayloadOption = std::function<void(LogPayloadClientOptions&)>;

LogPayloadOption LogPayloadClientLogger(ContextLoggerFunc logger);
LogPayloadOption LogPayloadClientMarshaler(Marshaller marshaller);
LogPayloadOption LogPayloadClientHeader(HeaderFilter header);

// Defaults: the context's logger, DefaultJSONPBMarshal, every key shown.
std::shared_ptr<ClientMiddleware> LogPayloadClientMiddleware(std::vector<LogPayloadOption> options);

// Protobuf JSON with the schema's field names on one line; nothing masked.
fendral::errors::Error DefaultJSONPBMarshal(const google::protobuf::Message& message, std::string* out);

// gRPC code to its canonical name: "OK", "CANCELLED", ... "UNAUTHENTICATED".
std::string CodeToStr(int code);

}  // namespace api::grpc::middleware::insight
