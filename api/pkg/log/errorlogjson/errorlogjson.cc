/*
 * Builds one JSON line from two encoders that both read the same entry. The outer one writes the
 * entry's own keys, the inner one an object that is spliced in under "fields". Context fields
 * gather in the inner encoder before the call, and the call's own fields join them there, except
 * "unixtime", which goes to the outer one.
 */
#include "api/pkg/log/errorlogjson/errorlogjson.h"

#include "api/pkg/log/logcore/logcore.h"

namespace api::log::errorlogjson {

namespace {

EncoderConfig OutConfig() {
  EncoderConfig cfg;
  cfg.message_key = "message";
  cfg.level_key = "level";
  cfg.time_key = "timestamp";
  cfg.name_key = "name";
  cfg.caller_key = "caller";
  cfg.level_encoder = LevelEncoding::kCapital;
  cfg.time_encoder = logcore::ISO8610WithMicroTimeEncoder;
  cfg.duration_encoder = logcore::MillisecondsDurationEncoder;
  cfg.caller_encoder = CallerEncoding::kShort;
  return cfg;
}

EncoderConfig FieldsConfig() {
  EncoderConfig cfg;
  cfg.stacktrace_key = "stacktrace";
  cfg.time_encoder = logcore::ISO8610WithMicroTimeEncoder;
  cfg.duration_encoder = logcore::MillisecondsDurationEncoder;
  cfg.caller_encoder = CallerEncoding::kShort;
  return cfg;
}

class errorLogJSONEncoder : public Encoder {
 public:
  errorLogJSONEncoder(std::shared_ptr<const Encoder> out, std::unique_ptr<Encoder> fields)
      : out_(std::move(out)), fields_(std::move(fields)) {}

  std::unique_ptr<Encoder> Clone() const override {
    // The outer encoder can be shared, as no field is added to it; the inner one holds context, so
    // each clone needs its own.
    return std::make_unique<errorLogJSONEncoder>(out_, fields_->Clone());
  }

  // Context fields belong with the other fields.
  void AddField(const Field& field) override { fields_->AddField(field); }

  fendral::errors::Result<std::string> EncodeEntry(const Entry& entry, std::span<const Field> fields) const override {
    const Field* unixtime = nullptr;
    Fields rest;
    rest.reserve(fields.size());
    for (const auto& f : fields) {
      if (f.key == "unixtime") {
        // Points into the caller's span; of several such fields the last wins. One added through
        // AddField stays nested.
        unixtime = &f;
      } else {
        rest.push_back(f);
      }
    }
    std::span<const Field> head;
    if (unixtime != nullptr) head = std::span<const Field>(unixtime, 1);
    ORU_ASSIGN_OR_RETURN(std::string line, out_->EncodeEntry(entry, head));
    // Cuts the closing "}\n" to reopen the object: {"message":"m"}\n becomes {"message":"m", ready
    // for the next key.
    line.resize(line.size() >= 2 ? line.size() - 2 : 0);
    line += ",\"fields\":";
    ORU_ASSIGN_OR_RETURN(std::string body, fields_->EncodeEntry(entry, rest));
    // The inner line end would otherwise split the record in two.
    if (!body.empty() && body.back() == '\n') body.pop_back();
    line += body;
    line += "}\n";
    return line;
  }

 private:
  std::shared_ptr<const Encoder> out_;
  std::unique_ptr<Encoder> fields_;
};

}  // namespace

std::unique_ptr<Encoder> NewErrorLogJSONEncoder() {
  return std::make_unique<errorLogJSONEncoder>(NewJSONEncoder(OutConfig()), NewJSONEncoder(FieldsConfig()));
}

}  // namespace api::log::errorlogjson
