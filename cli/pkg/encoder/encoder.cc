/*
 * Picks an encoder by format name and runs it on one command result. Messages are written directly
 * in JSON or YAML, while plain values become compact JSON first, which is then indented or
 * converted to YAML. Text output comes from whatever is registered for the value's type. Failures
 * travel back as error values, except an unknown format name, which ends the process. The resolver
 * for Any contents is shared by the whole process, so it has to be in place before an encoder
 * first needs its options.
 */
#include "cli/pkg/encoder/encoder.h"

#include "pkg/strutil/base64.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "cli/pkg/encoder/registry.h"
#include "fendral/errors/wrapper.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protoregistry/registry.h"

namespace cli::encoder {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

// "<context>: <cause>", unwrapping to the cause.
class WrappedError : public fendral::errors::ErrorValue {
 public:
  WrappedError(std::string context, Error cause) : context_(std::move(context)), cause_(std::move(cause)) {}
  std::string Text() const override { return context_ + ": " + fendral::errors::TextOf(cause_); }
  Error Unwrap() const override { return cause_; }

 private:
  std::string context_;
  Error cause_;
};

// The context is taken as it stands, with no placeholders expanded: "json to yaml" and a cause "x"
// read "json to yaml: x".
Error Wrapf(std::string context, Error cause) {
  return std::make_shared<WrappedError>(std::move(context), std::move(cause));
}

// Allocated once and never freed, so it can still be used while other statics are being destroyed.
// The reference is mutable because SetTypeResolver assigns through it; replace it only while no
// other thread is encoding.
pkg::protojson::TypeResolver& Resolver() {
  static auto* resolver = new pkg::protojson::TypeResolver(pkg::protoregistry::Prototype);
  return *resolver;
}


// A plain value as compact JSON, "<", ">" and "&" inside strings escaped.
Error WriteCompactJSON(const Json& j, std::string* out) {
  // Recurses into arrays and objects, appending to the same string. After an error that string
  // holds a partial document, so callers must drop it.
  switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: *out += "null"; return nullptr;
    case Json::value_t::boolean: *out += j.get<bool>() ? "true" : "false"; return nullptr;
    case Json::value_t::number_integer: *out += std::to_string(j.get<int64_t>()); return nullptr;
    // Kept apart from the signed case because values above the int64 maximum, such as
    // 18446744073709551615, would otherwise turn negative.
    case Json::value_t::number_unsigned: *out += std::to_string(j.get<uint64_t>()); return nullptr;
    case Json::value_t::number_float: {
      double v = j.get<double>();
      // JSON has no spelling for NaN or the infinities, so one such number anywhere in the value
      // fails the whole encoding.
      if (std::isnan(v) || std::isinf(v)) {
        return fendral::errors::Plain("cannot write " + pkg::protojson::NonFiniteWord(v) + " as a JSON number");
      }
      *out += pkg::protojson::FormatJSONFloat(v, 64);
      return nullptr;
    }
    case Json::value_t::string: *out += pkg::protojson::QuoteJSON(j.get_ref<const std::string&>(), true); return nullptr;
    case Json::value_t::binary: {
      const auto& bin = j.get_binary();
      *out += "\"" + pkg::strutil::Base64(std::string(bin.begin(), bin.end())) + "\"";
      return nullptr;
    }
    case Json::value_t::array: {
      *out += "[";
      bool first = true;
      for (const auto& e : j) {
        if (!first) *out += ",";
        first = false;
        ORU_RETURN_IF_ERROR(WriteCompactJSON(e, out));
      }
      *out += "]";
      return nullptr;
    }
    case Json::value_t::object: {
      *out += "{";
      bool first = true;
      for (const auto& [key, value] : j.items()) {
        if (!first) *out += ",";
        first = false;
        *out += pkg::protojson::QuoteJSON(key, true) + ":";
        ORU_RETURN_IF_ERROR(WriteCompactJSON(value, out));
      }
      *out += "}";
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void SetTypeResolver(pkg::protojson::TypeResolver resolver) { Resolver() = std::move(resolver); }

const pkg::protojson::MarshalOptions& JSONEncoder::EnsureMarshaler() {
  // Built once and then kept for the encoder's life. The resolver is read here and not in the
  // constructor, so an encoder that has not yet needed its options still picks up a later
  // SetTypeResolver.
  if (!options_) {
    options_ = pkg::protojson::MarshalOptions{
        .indent = "  ", .use_proto_names = !rest_, .resolver = Resolver(), .escape_html = true};
  }
  return *options_;
}

Result<std::string> JSONEncoder::Encode(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kMessageList: {
      // One array, each message written into it in one pass.
      const pkg::protojson::MarshalOptions& options = EnsureMarshaler();
      std::string out;
      // The writer appends to `out`, and one walk serves all the messages, so they land in a
      // single array. If a message fails, the partial text is dropped with `out`.
      pkg::protojson::JsonWriter writer(&out, options);
      writer.BeginArray(value.messages().size());
      pkg::protojson::MessageWalk walk(options, writer);
      for (const auto& m : value.messages()) ORU_RETURN_IF_ERROR(walk.Visit(*m));
      writer.EndArray();
      return out + "\n";
    }
    case Value::Kind::kMessage: {
      ORU_ASSIGN_OR_RETURN(std::string text, pkg::protojson::Marshal(*value.message(), EnsureMarshaler()));
      return text + "\n";
    }
    case Value::Kind::kBytes:
      return pkg::protojson::Indent("\"" + pkg::strutil::Base64(value.bytes()) + "\"", "", "  ");
    // Two steps: compact text first, then indentation. Unlike the message cases, no line end is
    // added here.
    case Value::Kind::kPlain: {
      std::string compact;
      ORU_RETURN_IF_ERROR(WriteCompactJSON(value.json(), &compact));
      return pkg::protojson::Indent(compact, "", "  ");
    }
    case Value::Kind::kNone: break;
  }
  return std::string("null");
}

Result<std::string> YAMLEncoder::Encode(const Value& value) {
  // Created with REST off, so YAML always carries the schema's field names. It is kept so that its
  // options are built only once.
  if (!json_) json_.emplace(false);
  // Messages are written straight from their fields; other values through
  // their JSON text.
  if (value.kind() == Value::Kind::kMessage) return transformer_.MessageToYAML(*value.message(), json_->EnsureMarshaler());
  if (value.kind() == Value::Kind::kMessageList) {
    // Borrowed pointers: `value` owns the messages and outlives this call.
    std::vector<const google::protobuf::Message*> messages;
    messages.reserve(value.messages().size());
    for (const auto& m : value.messages()) messages.push_back(m.get());
    return transformer_.MessagesToYAML(messages, json_->EnsureMarshaler());
  }
  // An error from the JSON step is returned as it is; only a failed conversion gets the "json to
  // yaml" prefix.
  ORU_ASSIGN_OR_RETURN(std::string json, json_->Encode(value));
  Result<std::string> yaml = transformer_.JSONToYAML(json);
  if (!yaml.ok()) return Wrapf("json to yaml", yaml.error());
  return yaml;
}

// Looks at the error itself and does not unwrap, so a NotFoundError inside a WrappedError gives
// false. A null error gives false too.
bool IsNotFound(const Error& err) { return dynamic_cast<const NotFoundError*>(err.get()) != nullptr; }

// The value matters only for text, where its type is the lookup key. JSON and YAML encoders are
// new on each call, while a text encoder is the registered object itself, shared between calls.
Result<std::shared_ptr<Encoder>> GetEncoder(const Format& format, const Value& value) {
  if (format == kFormatJSON) return std::shared_ptr<Encoder>(std::make_shared<JSONEncoder>(false));
  if (format == kFormatJSONRest) return std::shared_ptr<Encoder>(std::make_shared<JSONEncoder>(true));
  if (format == kFormatYAML) {
    return std::shared_ptr<Encoder>(std::make_shared<YAMLEncoder>(api::yamlutil::NewMarshaler({api::yamlutil::Indent(2)})));
  }
  if (format == kFormatText) {
    if (auto encoder = GlobalTextEncoderRegistry().Get(value.type())) return encoder;
    return Error(std::make_shared<NotFoundError>(value.type(), kFormatText));
  }
  std::cerr << "unexpected format: " << format << std::endl;
  std::abort();
}

Result<std::string> Encode(const Format& format, const Value& value) {
  ORU_ASSIGN_OR_RETURN(std::shared_ptr<Encoder> encoder, GetEncoder(format, value));
  return encoder->Encode(value);
}

}  // namespace cli::encoder
