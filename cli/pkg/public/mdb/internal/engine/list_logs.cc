// list-logs: the cluster's log read through the log record streamer, each
// record a line in text output and the record itself in the other formats.
#include <csignal>
#include <optional>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/output/streamer.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "fendral/errors/wrapper.h"
#include "pkg/interrupt/interrupt.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace cli::public_::mdb::engine {

const std::string& LogRecord::operator[](const std::string& key) const {
  static const std::string* const kEmpty = new std::string();
  auto it = message.find(key);
  return it == message.end() ? *kEmpty : it->second;
}

namespace {

// The fields of the log requests and replies in the engines' schemas.
constexpr char kServiceType[] = "service_type";
constexpr char kColumns[] = "column_filter";
constexpr char kFilter[] = "filter";
constexpr char kFrom[] = "from_time";
constexpr char kTo[] = "to_time";
constexpr char kToken[] = "record_token";
constexpr char kRecord[] = "record";
constexpr char kNextToken[] = "next_record_token";

constexpr char kFollowUsage[] =
    "Enable 'tail -f' semantics - load logs as they appear until interrupted. Exclusive with 'until' flag.";

// The record's time and columns, as the line formats read them.
struct RecordView {
  explicit RecordView(const gp::Message& record) {
    const gp::FieldDescriptor* ts = record.GetDescriptor()->FindFieldByName("timestamp");
    if (ts != nullptr && record.GetReflection()->HasField(record, ts)) {
      timestamp.CopyFrom(record.GetReflection()->GetMessage(record, ts));
      view.timestamp = &timestamp;
    }
    view.message = rc::pieces::GetStringMap(record, "message");
  }
  gp::Timestamp timestamp;
  LogRecord view;
};

class RecordStream : public output::RecordStream {
 public:
  explicit RecordStream(std::shared_ptr<sdk::grpcclient::ClientStream> stream) : stream_(std::move(stream)) {}
  Error Recv(gp::Message* record) override { return stream_->RecvMsg(record); }

 private:
  std::shared_ptr<sdk::grpcclient::ClientStream> stream_;
};

// Reads the stream for the streamer's task; after Run has returned only that
// task touches the request.
class LogsHandler : public output::StreamHandler {
 public:
  LogsHandler(const Engine& engine, sdk::SDK& sdk, std::shared_ptr<gp::Message> request, std::string method)
      : engine_(engine), sdk_(sdk), request_(std::move(request)), method_(std::move(method)) {}

  std::unique_ptr<gp::Message> ConstructMessage() override {
    const gp::Descriptor* reply = rc::pieces::MethodOrDie(method_)->output_type();
    return std::unique_ptr<gp::Message>(pkg::protoregistry::Prototype(reply->full_name())->New());
  }

  std::pair<encoder::Value, std::string> OnReceivedMessage(std::shared_ptr<gp::Message> reply) override {
    const gp::Reflection* r = reply->GetReflection();
    const gp::Descriptor* d = reply->GetDescriptor();
    std::shared_ptr<const gp::Message> record(reply, &r->GetMessage(*reply, d->FindFieldByName(kRecord)));
    const std::string next = r->GetString(*reply, d->FindFieldByName(kNextToken));
    // In text output the line holds the record's values as the cloud sent
    // them: unchanged in a file or a pipe, escaped only on a terminal.
    encoder::Value value = encoder::Value::Of(record);
    value.AsReceived();
    // The line is made once, though the output and the trace log both ask.
    auto line = std::make_shared<std::optional<std::string>>();
    value.WithPreEncode([record, line, format = Format()](const std::string& f) -> std::pair<std::string, encoder::Value> {
      if (f != "text") return {f, encoder::Value::Of(record)};
      if (!*line) *line = format(RecordView(*record).view);
      return {f, encoder::Value::RawBytes(**line)};
    });
    return {std::move(value), next};
  }

  Result<std::unique_ptr<output::RecordStream>> OpenStream(const pkg::context::Context& ctx,
                                                           const std::string& position) override {
    if (!position.empty()) rc::pieces::SetString(*request_, kToken, position);
    ORU_ASSIGN_OR_RETURN(auto call, sdk::reflectcall::DynamicCall::For(method_));
    ORU_ASSIGN_OR_RETURN(auto stream, call.OpenServerStream(ctx, sdk_, *request_, {}));
    return std::unique_ptr<output::RecordStream>(std::make_unique<RecordStream>(std::move(stream)));
  }

 private:
  // The line format of the request's service type.
  LogLineFormat Format() const {
    const gp::FieldDescriptor* f = request_->GetDescriptor()->FindFieldByName(kServiceType);
    if (f == nullptr) return engine_.logs.formats.front().second;
    const gp::EnumValueDescriptor* type = request_->GetReflection()->GetEnum(*request_, f);
    for (const auto& [name, format] : engine_.logs.formats) {
      if (name == type->name()) return format;
    }
    return engine_.logs.formats.front().second;
  }

  const Engine& engine_;
  sdk::SDK& sdk_;
  std::shared_ptr<gp::Message> request_;
  std::string method_;
};

class ListLogsCmd : public internal::ClusterCmd {
 public:
  explicit ListLogsCmd(const Engine& engine) : ClusterCmd(engine, rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    arg_.BindFlags(fs);
    limit_.BindFlags(fs);
    const gp::Descriptor* type = rc::pieces::MethodOrDie(Method(engine_.logs.method))->input_type();
    request_.reset(pkg::protoregistry::Prototype(type->full_name())->New());
    // An engine whose log has one service (Kafka) takes no --service-type.
    if (HasServiceType()) {
      auto service_type = flags::EnumTarget::Field(request_.get(), kServiceType);
      const gp::EnumValueDescriptor* def =
          service_type.descriptor->FindValueByName(engine_.logs.default_service_type);
      flags::CommandLineFlags values(fs);
      flags::EnumVar(values, service_type, "service-type", def ? def->number() : 0,
                     engine_.logs.service_type_usage);
    }
    fs.StringSlice(&columns_, "columns", "", {}, engine_.logs.columns_usage);
    fs.String(&filter_, "filter", "", "", engine_.logs.filter_usage);
    flags::TimestampVar(fs, flags::MessageSlot::Field(request_.get(), kFrom), "since", nullptr,
                        engine_.logs.since_usage);
    flags::TimestampVar(fs, flags::MessageSlot::Field(request_.get(), kTo), "until", nullptr,
                        engine_.logs.until_usage);
    fs.Bool(&follow_, "follow", "", false, kFollowUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The flags are told before the cluster is looked up.
    gp::Message& req = *request_;
    for (const auto& c : columns_) req.GetReflection()->AddString(&req, req.GetDescriptor()->FindFieldByName(kColumns), c);
    rc::pieces::SetString(req, kFilter, filter_);
    const bool until = req.GetReflection()->HasField(req, req.GetDescriptor()->FindFieldByName(kTo));
    if (follow_) {
      if (until) {
        constexpr char kExclusive[] = "flags 'until' and 'follow' are exclusive and cannot be set together";
        return engine_.logs.follow_until_user_error ? framework::clierrors::New(kExclusive)
                                                    : fendral::errors::New(kExclusive);
      }
      // Following without a limit of the user's has none.
      if (!fs_->Changed("limit")) limit_.Limit = 0;
    } else if (!until) {
      // A plain listing ends at the moment of the command.
      ORU_RETURN_IF_ERROR(fs_->Set("until", "0h"));
    }
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    rc::pieces::SetString(req, kind_.id_field, arg_.ID());
    // Ctrl-C cancels the call (or the pause before a reopen); the streamer
    // hands that error on as its last value and the run reports it.
    auto [stream_ctx, cancel] = ctx.WithCancel();
    pkg::interrupt::CancelOnInterrupt(cancel, {SIGINT});
    auto handler = std::make_shared<LogsHandler>(engine_, *sdk_, request_, Method(engine_.logs.method));
    return encoder::Value::Streamed(output::NewStreamer(stream_ctx, deps, std::move(handler), limit_.Limit));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method(engine_.logs.method),
        .request_fields = {kind_.id_field, kColumns, kFilter, kFrom, kTo, kToken},
        .reply_fields = {kRecord, kNextToken, std::string(kRecord) + ".timestamp", std::string(kRecord) + ".message"},
        .typed_fields = {{kFilter, rc::ValueType::kString},
                         {kColumns, rc::ValueType::kCommaList},
                         {kFrom, rc::ValueType::kTimestamp},
                         {kTo, rc::ValueType::kTimestamp}},
        .fills = {{"filter", kFilter}, {"columns", kColumns}}};
    if (HasServiceType()) {
      use.request_fields.push_back(kServiceType);
      use.typed_fields.emplace_back(kServiceType, rc::ValueType::kEnum);
    }
    return {use};
  }

 private:
  bool HasServiceType() const {
    return rc::pieces::MethodOrDie(Method(engine_.logs.method))->input_type()->FindFieldByName(kServiceType) !=
           nullptr;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  listcmd::LimitFlag limit_;
  std::shared_ptr<gp::Message> request_;
  std::vector<std::string> columns_;
  std::string filter_;
  bool follow_ = false;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ListLogs(const Engine& engine) { return std::make_shared<ListLogsCmd>(engine); }

}  // namespace cli::public_::mdb::engine
