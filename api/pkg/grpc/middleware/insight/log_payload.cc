#include "api/pkg/grpc/middleware/insight/log_payload.h"

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include "api/pkg/grpc/util/status.h"
#include "api/pkg/log/ctxlog/ctxlog.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/own_words.h"
#include "pkg/protojson/printer.h"
#include "pkg/protoregistry/registry.h"

namespace api::grpc::middleware::insight {

using namespace api::grpc::call;  // NOLINT: the call vocabulary
using fendral::errors::Error;

std::string CodeToStr(int code) {
  static const char* const kNames[] = {"OK",
                                       "CANCELLED",
                                       "UNKNOWN",
                                       "INVALID_ARGUMENT",
                                       "DEADLINE_EXCEEDED",
                                       "NOT_FOUND",
                                       "ALREADY_EXISTS",
                                       "PERMISSION_DENIED",
                                       "RESOURCE_EXHAUSTED",
                                       "FAILED_PRECONDITION",
                                       "ABORTED",
                                       "OUT_OF_RANGE",
                                       "UNIMPLEMENTED",
                                       "INTERNAL",
                                       "UNAVAILABLE",
                                       "DATA_LOSS",
                                       "UNAUTHENTICATED"};
  if (code < 0 || code > 16) return "Code(" + std::to_string(code) + ")";
  return kNames[code];
}

fendral::errors::Error DefaultJSONPBMarshal(const google::protobuf::Message& message, std::string* out) {
  return pkg::protojson::MarshalAppend(message, {.use_proto_names = true}, out);
}

LogPayloadOption LogPayloadClientLogger(ContextLoggerFunc logger) {
  return [logger](LogPayloadClientOptions& o) { o.context_logger = logger; };
}
LogPayloadOption LogPayloadClientMarshaler(Marshaller marshaller) {
  return [marshaller](LogPayloadClientOptions& o) { o.marshaller = marshaller; };
}
LogPayloadOption LogPayloadClientHeader(HeaderFilter header) {
  return [header](LogPayloadClientOptions& o) { o.header = header; };
}

namespace {

class LogHelper {
 public:
  explicit LogHelper(LogPayloadClientOptions o) : o_(std::move(o)) {}

  void Log(const Context& ctx, bool request, const std::string& method, const google::protobuf::Message* payload,
           const Error& err, const Metadata* header, const Metadata* trailer) const {
    // The names of the payload's fields are the tool's own, here and in the
    // field paths of a refusal.
    if (payload != nullptr) pkg::logutil::TellOwnMessage(payload->GetDescriptor());
    auto logger = o_.context_logger(ctx);
    if (!logger || !logger->Enabled(api::log::Level::kInfo)) return;
    std::string message = request ? "Request " : "Response";
    if (auto dot = method.rfind('.'); dot != std::string::npos && dot + 1 < method.size()) {
      message += " " + method.substr(dot + 1);
    }
    // The line's label is the tool's own, whatever a peer's values spell.
    pkg::logutil::TellOwnWord(message);
    // The entry is written as text: the payload, the large part, goes in as
    // the marshaller wrote it rather than parsed and written again.
    std::string entry = "{\"method\":" + Dump(method);
    if (auto h = Filtered(header); !h.empty()) entry += ",\"header\":" + Dump(h);
    if (auto t = Filtered(trailer); !t.empty()) entry += ",\"trailer\":" + Dump(t);
    if (payload != nullptr) {
      entry += ",\"payload\":";
      AppendJsonText(o_.marshaller, *payload, &entry);
    }
    if (err) {
      auto [status, found] = api::grpc::util::StatusFromError(err);
      if (found) {
        entry += ",\"status_code\":" + Dump(CodeToStr(static_cast<int>(status.code)));
        entry += ",\"error\":" + Dump(StatusJson(status));
      } else {
        entry += ",\"error\":" + Dump(fendral::errors::TextOf(err));
      }
    }
    entry += "}";
    logger->Info(message, {api::log::RawJson(request ? "request" : "response", std::move(entry))});
  }

 private:
  // Compact, as the log writes JSON values.
  static std::string Dump(const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  // The marshaller's object as it wrote it, straight into the entry, when it
  // is one line of it; anything else through Json.
  void AppendJsonText(const Marshaller& marshaller, const google::protobuf::Message& m, std::string* out) const {
    const size_t at = out->size();
    if (!marshaller(m, out)) {
      const std::string_view text = std::string_view(*out).substr(at);
      if (text.size() >= 2 && text.front() == '{' && text.back() == '}' && text.find('\n') == std::string_view::npos) {
        return;
      }
      out->resize(at);
    }
    *out += Dump(Json(m, marshaller));
  }

  // Parsed keeping the marshaller's order, so fields stay in schema order.
  nlohmann::ordered_json Json(const google::protobuf::Message& m, const Marshaller& marshaller) const {
    std::string text;
    if (auto e = marshaller(m, &text)) return fendral::errors::TextOf(e);
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::ordered_json(text) : parsed;
  }

  // The status as google.rpc.Status through the marshaller, so that
  // sensitive fields of its details are masked.
  nlohmann::ordered_json StatusJson(const pkg::grpcstatus::Status& status) const {
    if (const auto* prototype = pkg::protoregistry::Prototype("google.rpc.Status")) {
      std::unique_ptr<google::protobuf::Message> m(prototype->New());
      if (status.details.empty() || m->ParseFromString(status.details)) {
        const auto* d = m->GetDescriptor();
        m->GetReflection()->SetInt32(m.get(), d->FindFieldByName("code"), static_cast<int>(status.code));
        m->GetReflection()->SetString(m.get(), d->FindFieldByName("message"), status.message);
        return Json(*m, o_.marshaller);
      }
    }
    nlohmann::ordered_json out;
    out["code"] = static_cast<int>(status.code);
    if (!status.message.empty()) out["message"] = status.message;
    return out;
  }

  nlohmann::ordered_json Filtered(const Metadata* md) const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (md == nullptr) return out;
    for (const auto& [k, values] : *md) {
      out[k] = o_.header(k) ? values : std::vector<std::string>{std::string(pkg::logutil::kHiddenText)};
    }
    return out;
  }

  LogPayloadClientOptions o_;
};

class LoggingClientStream : public ClientStream {
 public:
  LoggingClientStream(std::shared_ptr<ClientStream> stream, std::shared_ptr<const LogHelper> helper, std::string method)
      : stream_(std::move(stream)), helper_(std::move(helper)), method_(std::move(method)) {}
  fendral::errors::Result<Metadata> Header() override { return stream_->Header(); }
  Metadata Trailer() override { return stream_->Trailer(); }
  Error CloseSend() override { return stream_->CloseSend(); }
  const Context& context() const override { return stream_->context(); }
  Error SendMsg(const google::protobuf::Message& m) override {
    Error err = stream_->SendMsg(m);
    if (!err) helper_->Log(stream_->context(), true, method_, &m, nullptr, nullptr, nullptr);
    return err;
  }
  Error RecvMsg(google::protobuf::Message* m) override {
    Error err = stream_->RecvMsg(m);
    std::optional<Metadata> header;
    if (!header_rcvd_) {
      header_rcvd_ = true;
      if (auto h = stream_->Header(); h.ok()) header = *h;
    }
    std::optional<Metadata> trailer;
    if (err) trailer = stream_->Trailer();
    bool end = fendral::errors::Is(err, fendral::errors::EndOfInput());
    helper_->Log(stream_->context(), false, method_, err ? nullptr : m, end ? nullptr : err,
                 header ? &*header : nullptr, trailer ? &*trailer : nullptr);
    return err;
  }

 private:
  std::shared_ptr<ClientStream> stream_;
  std::shared_ptr<const LogHelper> helper_;
  std::string method_;
  bool header_rcvd_ = false;
};

class LogPayloadMiddleware : public ClientMiddleware {
 public:
  explicit LogPayloadMiddleware(LogPayloadClientOptions o) : helper_(std::make_shared<LogHelper>(std::move(o))) {}

  Error InterceptUnary(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                       google::protobuf::Message* reply, const Conn& conn, const UnaryInvoker& invoker,
                       const CallOptions& opts) override {
    CallOptions with = opts;
    auto header = std::make_shared<Metadata>();
    auto trailer = std::make_shared<Metadata>();
    with.header.push_back(header);
    with.trailer.push_back(trailer);
    Metadata outgoing = OutgoingMetadata(ctx);
    helper_->Log(ctx, true, method, &request, nullptr, &outgoing, nullptr);
    Error err = invoker(ctx, method, request, reply, conn, with);
    helper_->Log(ctx, false, method, reply, err, header.get(), trailer.get());
    return err;
  }

  fendral::errors::Result<std::shared_ptr<ClientStream>> InterceptStream(const Context& ctx, const StreamDesc& desc,
                                                                         const Conn& conn, const std::string& method,
                                                                         const Streamer& streamer,
                                                                         const CallOptions& opts) override {
    Metadata outgoing = OutgoingMetadata(ctx);
    helper_->Log(ctx, true, method, nullptr, nullptr, &outgoing, nullptr);
    auto stream = streamer(ctx, desc, conn, method, opts);
    if (!stream.ok()) return stream.error();
    return std::shared_ptr<ClientStream>(std::make_shared<LoggingClientStream>(*stream, helper_, method));
  }

 private:
  std::shared_ptr<const LogHelper> helper_;
};

}  // namespace

std::shared_ptr<ClientMiddleware> LogPayloadClientMiddleware(std::vector<LogPayloadOption> options) {
  LogPayloadClientOptions o{
      .context_logger = [](const pkg::context::Context& ctx) { return api::log::ctxlog::ContextLogger(ctx); },
      .marshaller = DefaultJSONPBMarshal,
      .header = [](std::string_view) { return true; },
  };
  for (auto& opt : options) opt(o);
  return std::make_shared<LogPayloadMiddleware>(std::move(o));
}

}  // namespace api::grpc::middleware::insight
