/*
 * Supplies encoder defaults, wrappers around an Encoder and a Core, and a Writer that feeds a
 * Logger. Both wrappers hold the object they wrap, adjust the field list and pass the call on.
 * They wrap again whatever Clone or With returns, so derived loggers keep the behaviour. Field
 * flattening runs through one recursive helper, which both the core wrapper and the public
 * function use.
 */
#include "api/pkg/log/logcore/logcore.h"

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "api/pkg/log/time_layout.h"
#include "fendral/errors/wrapper.h"

namespace api::log::logcore {

namespace {

class addUnixtime : public Encoder {
 public:
  explicit addUnixtime(std::unique_ptr<Encoder> inner) : inner_(std::move(inner)) {}
  // The clone is wrapped again; returning the inner clone alone would lose the extra field on
  // everything encoded through it.
  std::unique_ptr<Encoder> Clone() const override { return std::make_unique<addUnixtime>(inner_->Clone()); }
  void AddField(const Field& field) override { inner_->AddField(field); }
  // The fields arrive as a read-only view, so they are copied before the extra one is appended.
  // The cast drops the fraction: an entry at 1700000000999 ms gets 1700000000.
  fendral::errors::Result<std::string> EncodeEntry(const Entry& entry, std::span<const Field> fields) const override {
    Fields all(fields.begin(), fields.end());
    all.push_back(Int64("unixtime", std::chrono::duration_cast<std::chrono::seconds>(entry.time.time_since_epoch()).count()));
    return inner_->EncodeEntry(entry, all);
  }

 private:
  std::unique_ptr<Encoder> inner_;
};

class flatenErrFieldsCore : public Core {
 public:
  explicit flatenErrFieldsCore(std::shared_ptr<Core> inner) : inner_(std::move(inner)) {}
  bool Enabled(Level level) const override { return inner_->Enabled(level); }
  // Context fields go to the inner core here and are not part of later Write calls, so this is the
  // place to flatten them. The result is wrapped again so that fields given to later writes are
  // flattened as well.
  std::shared_ptr<Core> With(std::span<const Field> fields) const override {
    auto flat = FlattenErrFields(fields);
    return std::make_shared<flatenErrFieldsCore>(flat ? inner_->With(*flat) : inner_->With(fields));
  }
  fendral::errors::Error Write(const Entry& entry, std::span<const Field> fields) override {
    auto flat = FlattenErrFields(fields);
    return flat ? inner_->Write(entry, *flat) : inner_->Write(entry, fields);
  }
  fendral::errors::Error Sync() override { return inner_->Sync(); }

 private:
  std::shared_ptr<Core> inner_;
};

// The innermost error with the joined message in front of its text.
fendral::errors::Error AddMessage(const std::string& message, const fendral::errors::Error& err) {
  // With no message the error object itself is kept, and a null error stays null. Otherwise the
  // result is a new plain error holding text only: "M" and "T" give "M: T".
  if (message.empty() || !err) return err;
  return fendral::errors::Plain(message + ": " + err->Text());
}

// Only the outermost error object is tested. A null error makes the cast yield null, so it counts
// as an ordinary field.
bool IsWrapperError(const Field& f) {
  return f.type == FieldType::kError && dynamic_cast<const fendral::errors::ErrorWithFields*>(f.error.get()) != nullptr;
}

void AppendFlattened(Fields& out, std::span<const Field> fields) {
  for (const auto& f : fields) {
    if (!IsWrapperError(f)) {
      out.push_back(f);
      continue;
    }
    fendral::errors::Unwrapped u = fendral::errors::UnwrapAll(f.error);
    out.push_back(NamedError(f.key, AddMessage(u.message, u.cause)));
    // The gathered fields may themselves hold errors with fields, hence the recursion. They land
    // directly after their error and before the next field of the list.
    AppendFlattened(out, u.fields);
  }
}

class loggerWriter : public pkg::ioutil2::Writer {
 public:
  loggerWriter(std::shared_ptr<Logger> logger, Level level) : logger_(std::move(logger)), level_(level) {}
  fendral::errors::Error Write(std::string_view data) override {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    size_t b = data.find_first_not_of(kSpace);
    // A blank chunk becomes an empty message and is still logged. Without this branch substr would
    // throw, as its start would be npos. For "  some text \n" the first and last kept positions
    // are 2 and 10, so 9 characters remain.
    if (b == std::string_view::npos) {
      data = {};
    } else {
      data = data.substr(b, data.find_last_not_of(kSpace) - b + 1);
    }
    // Logger::Log ends the process for panic and fatal levels even when they are disabled;
    // checking first means a disabled level does nothing here.
    if (logger_->Enabled(level_)) logger_->Log(level_, data, {}, Caller{});
    return nullptr;
  }

 private:
  std::shared_ptr<Logger> logger_;
  Level level_;
};

}  // namespace

EncoderConfig DefaultEncoderConfig() {
  EncoderConfig cfg;
  cfg.message_key = "log_message";
  cfg.level_key = "level";
  cfg.time_key = "timestamp";
  cfg.name_key = "log";
  cfg.caller_key = "caller";
  cfg.stacktrace_key = "stacktrace";
  cfg.level_encoder = LevelEncoding::kCapital;
  cfg.time_encoder = ISO8610WithMicroTimeEncoder;
  cfg.duration_encoder = MillisecondsDurationEncoder;
  cfg.caller_encoder = CallerEncoding::kShort;
  return cfg;
}

Primitive ISO8610WithMicroTimeEncoder(TimePoint t) {
  // %6F writes its own dot, and only when digits remain, so the layout has no dot after %S.
  return Primitive::Str(FormatTime(t, "%Y-%m-%dT%H:%M:%S%6F%Z"));
}

Primitive MillisecondsDurationEncoder(std::chrono::nanoseconds d) {
  // 1500 microseconds are 1500000 ns, which gives 1.5.
  return Primitive::Float(static_cast<double>(d.count()) / 1e6);
}

std::unique_ptr<Encoder> AddUnixtime(std::unique_ptr<Encoder> inner) {
  return std::make_unique<addUnixtime>(std::move(inner));
}

std::shared_ptr<Core> NewCore(Level level, std::shared_ptr<Encoder> encoder, std::shared_ptr<pkg::ioutil2::Writer> out) {
  return NewIOCore(level, std::move(encoder), std::move(out));
}

std::shared_ptr<Core> NewFlattenErrFieldsCore(std::shared_ptr<Core> inner) {
  return std::make_shared<flatenErrFieldsCore>(std::move(inner));
}

// An empty optional lets callers pass their original span on without copying it.
std::optional<Fields> FlattenErrFields(std::span<const Field> fields) {
  bool any = false;
  for (const auto& f : fields) any = any || IsWrapperError(f);
  if (!any) return std::nullopt;
  Fields out;
  out.reserve(fields.size() + 2);
  AppendFlattened(out, fields);
  return out;
}

void ReplaceGlobals(std::shared_ptr<Logger> logger) {
  ReplaceGlobalLogger(logger);
  grpcbridge::RedirectGRPCLog(logger);
}

std::shared_ptr<pkg::ioutil2::Writer> NewLoggerWriter(std::shared_ptr<Logger> logger, Level level) {
  return std::make_shared<loggerWriter>(std::move(logger), level);
}

}  // namespace api::log::logcore
