// Turns a command's result into the bytes written to standard output, by the
// output format of the run: JSON (schema or JSON field names), YAML, or the
// text encoder registered for the result's type (usually a table).
//
//   ORU_ASSIGN_OR_RETURN(std::string out, encoder::Encode("yaml", value));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/pkg/yamlutil/marshaler.h"
#include "cli/pkg/encoder/value.h"
#include "fendral/errors/error.h"
#include "pkg/protojson/printer.h"

namespace cli::encoder {

// The name of an output format: one of the constants below.
using Format = std::string;
inline constexpr const char kFormatText[] = "text";
inline constexpr const char kFormatYAML[] = "yaml";
inline constexpr const char kFormatJSON[] = "json";
inline constexpr const char kFormatJSONRest[] = "json-rest";

class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual fendral::errors::Result<std::string> Encode(const Value& value) = 0;
};

// A plain function used as an Encoder.
class EncoderFunc : public Encoder {
 public:
  using Fn = std::function<fendral::errors::Result<std::string>(const Value&)>;
  explicit EncoderFunc(Fn fn) : fn_(std::move(fn)) {}
  fendral::errors::Result<std::string> Encode(const Value& value) override { return fn_(value); }

 private:
  Fn fn_;
};

// JSON with two spaces of indentation. Messages use the schema's field names,
// or with REST the JSON names. Messages and lists of them end with a line end.
class JSONEncoder : public Encoder {
 public:
  explicit JSONEncoder(bool rest = false) : rest_(rest) {}
  fendral::errors::Result<std::string> Encode(const Value& value) override;
  // The options messages are written with, made on first use.
  const pkg::protojson::MarshalOptions& EnsureMarshaler();

 private:
  bool rest_;
  std::optional<pkg::protojson::MarshalOptions> options_;
};

// YAML of the JSON form with schema field names; messages are written
// straight from their fields.
class YAMLEncoder : public Encoder {
 public:
  explicit YAMLEncoder(api::yamlutil::Marshaler transformer) : transformer_(std::move(transformer)) {}
  fendral::errors::Result<std::string> Encode(const Value& value) override;

 private:
  std::optional<JSONEncoder> json_;
  api::yamlutil::Marshaler transformer_;
};

// No encoder of the format for the value's type.
class NotFoundError : public fendral::errors::ErrorValue {
 public:
  NotFoundError(std::string typ, std::string format) : typ_(std::move(typ)), format_(std::move(format)) {}
  std::string Text() const override { return "there is no " + format_ + " encoder for type " + ShownTypeName(typ_); }
  const std::string& type() const { return typ_; }
  const std::string& format() const { return format_; }

 private:
  std::string typ_;
  std::string format_;
};

bool IsNotFound(const fendral::errors::Error& err);

// The encoder of the format for the value. An unknown format aborts: the
// configuration admits only the four names above.
fendral::errors::Result<std::shared_ptr<Encoder>> GetEncoder(const Format& format, const Value& value);

// GetEncoder, then its Encode of the value.
fendral::errors::Result<std::string> Encode(const Format& format, const Value& value);

// The resolver of the message types inside Any for every JSON encoder made
// afterwards (every type compiled in, by default). Set once at start-up.
void SetTypeResolver(pkg::protojson::TypeResolver resolver);

}  // namespace cli::encoder
