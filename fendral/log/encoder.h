// Entry encoders: the JSON encoder (compact or with spaces after ':' and ',')
// and the console encoder (tab-separated time, level, name, caller and
// message, then the fields as one spaced JSON object).
//
//   auto enc = NewConsoleEncoder(cfg);
//   Result<std::string> line = enc->EncodeEntry(entry, fields);
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/log/entry.h"
#include "fendral/log/field.h"
#include "fendral/errors/error.h"

namespace fendral::log {

// A value that a time or duration encoder produces: a string (quoted in JSON)
// or a number.
struct Primitive {
  enum class Kind { kString, kFloat, kInt };
  Kind kind = Kind::kInt;
  std::string string;
  double floating = 0;
  int64_t integer = 0;

  static Primitive Str(std::string s) { return {Kind::kString, std::move(s), 0, 0}; }
  static Primitive Float(double f) { return {Kind::kFloat, {}, f, 0}; }
  static Primitive Int(int64_t i) { return {Kind::kInt, {}, 0, i}; }
};

using TimeEncoder = std::function<Primitive(TimePoint)>;
using DurationEncoder = std::function<Primitive(std::chrono::nanoseconds)>;

enum class LevelEncoding { kLowercase, kCapital };
enum class CallerEncoding { kShort, kFull };

// Encoder settings. An empty key leaves its element out of every entry.
struct EncoderConfig {
  std::string message_key;
  std::string level_key;
  std::string time_key;
  std::string name_key;
  std::string caller_key;
  std::string function_key;
  std::string stacktrace_key;
  std::string line_ending = "\n";
  LevelEncoding level_encoder = LevelEncoding::kLowercase;
  // Missing: entry times are nanoseconds since the epoch in JSON and left out
  // of console lines; field times are nanoseconds since the epoch.
  TimeEncoder time_encoder;
  // Missing: integer nanoseconds.
  DurationEncoder duration_encoder;
  CallerEncoding caller_encoder = CallerEncoding::kShort;
  // Between the elements of a console line; empty means one tab.
  std::string console_separator;
};

// The size from which a raw JSON field (RawJson) stands in a Line as its
// own text rather than copied into the line: a copy of a smaller one (a
// page of a list) costs less than the writers' reading the line in pieces.
inline constexpr size_t kInsertedSize = 1 << 20;

// An entry's line as an encoder makes it: its own text, and the texts of
// its large raw JSON fields standing in it (kInsertedSize), referred to
// rather than copied, so that a large request or reply is not held twice
// to be logged. It refers to the fields it was made of.
struct Line {
  struct Inserted {
    size_t at;  // the bytes of `text` that go before it
    std::string_view text;
  };
  std::string text;
  std::vector<Inserted> inserted;  // in the order of their places

  // The line's pieces in order: runs of `text` and the inserted texts.
  std::vector<std::string_view> Pieces() const;
  // The line whole.
  std::string Joined() &&;
};

class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual std::unique_ptr<Encoder> Clone() const = 0;
  // Adds a context field that every later entry carries.
  virtual void AddField(const Field& field) = 0;
  // The whole line for an entry and its own fields.
  virtual fendral::errors::Result<std::string> EncodeEntry(const Entry& entry, std::span<const Field> fields) const = 0;
  // The same line, its large raw JSON fields inserted (Line); by default
  // EncodeEntry's text, whole.
  virtual fendral::errors::Result<Line> EncodeLine(const Entry& entry, std::span<const Field> fields) const;
};

std::unique_ptr<Encoder> NewJSONEncoder(EncoderConfig config, bool spaced = false);
std::unique_ptr<Encoder> NewConsoleEncoder(EncoderConfig config);

// Value encoders.
// Floating-point seconds since the Unix epoch.
Primitive EpochTimeEncoder(TimePoint t);
// Floating-point seconds.
Primitive SecondsDurationEncoder(std::chrono::nanoseconds d);
// Integer nanoseconds.
Primitive NanosDurationEncoder(std::chrono::nanoseconds d);

// JSON building blocks shared by the encoders.
namespace json {
// Appends s as a JSON string, quotes included; invalid UTF-8 becomes \ufffd.
void AppendString(std::string& buf, std::string_view s);
// Appends f as the shortest fixed-point text ("NaN", "+Inf", "-Inf" quoted).
void AppendFloat(std::string& buf, double f);
// Appends `"key": value` (or compact), after a separator when buf holds
// anything from `start` on (the fields of buf start there).
void AppendField(std::string& buf, const Field& field, const EncoderConfig& config, bool spaced, size_t start = 0);
// Whether a field stands in a Line as its own text: a large raw JSON one.
bool IsInserted(const Field& field);
// AppendField into a line's text, a large raw JSON field inserted there.
void AppendField(Line& line, const Field& field, const EncoderConfig& config, bool spaced, size_t start = 0);
}  // namespace json

}  // namespace fendral::log
