/*
 * Renders log entries as JSON objects or as separated console text with a trailing JSON object of
 * fields. Both encoders write fields through the same json helpers, and keep the fields given to
 * AddField as ready-made text that is spliced into later lines. Large raw JSON values are not
 * written into the line's text but set aside with the offset where they belong. EncodeLine hands
 * out that split form, while EncodeEntry joins it into one string.
 */
#include "fendral/log/encoder.h"

#include <charconv>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace fendral::log {

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t ValidSequenceLength(std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length. 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could
  // only begin overlong forms, so they give 0.
  size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  // The length test must come before s[i + 1] is read, as the sequence may be cut off by the end
  // of the text.
  if (n == 0 || b > 0xF4 || i + n > s.size()) return 0;
  auto c1 = static_cast<unsigned char>(s[i + 1]);
  if ((c1 & 0xC0) != 0x80) return 0;
  if (n == 3) {
    // After 0xE0 a second byte below 0xA0 is an overlong form; after 0xED one above 0x9F is a
    // surrogate, such as ED A0 80 for U+D800.
    if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 > 0x9F)) return 0;
  } else if (n == 4) {
    // The same for four bytes: overlong forms after 0xF0, and code points above U+10FFFF after
    // 0xF4.
    if ((b == 0xF0 && c1 < 0x90) || (b == 0xF4 && c1 > 0x8F)) return 0;
  }
  for (size_t k = 2; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

void AppendPrimitive(std::string& buf, const Primitive& p) {
  switch (p.kind) {
    case Primitive::Kind::kString: AppendString(buf, p.string); break;
    case Primitive::Kind::kFloat: AppendFloat(buf, p.floating); break;
    case Primitive::Kind::kInt: buf += std::to_string(p.integer); break;
  }
}

}  // namespace

// Appends s as a quoted JSON string that is valid UTF-8 whatever the input bytes are.
void AppendString(std::string& buf, std::string_view s) {
  buf += '"';
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b != '\\' && b != '"') {
        buf += static_cast<char>(b);
      } else if (b == '\\' || b == '"') {
        buf += '\\';
        buf += static_cast<char>(b);
      } else if (b == '\n') {
        buf += "\\n";
      } else if (b == '\r') {
        buf += "\\r";
      } else if (b == '\t') {
        buf += "\\t";
      } else {
        buf += "\\u00";
        buf += kHex[b >> 4];
        buf += kHex[b & 0xF];
      }
      ++i;
      continue;
    }
    size_t n = ValidSequenceLength(s, i);
    if (n == 0) {
      // Only one byte is skipped, so valid text right after a bad byte is kept. ED A0 80 therefore
      // gives three replacement characters.
      buf += "\\ufffd";
      ++i;
      continue;
    }
    buf.append(s.substr(i, n));
    i += n;
  }
  buf += '"';
}

// JSON has no numbers for NaN and the infinities, so they are written as strings.
void AppendFloat(std::string& buf, double f) {
  if (std::isnan(f)) {
    buf += "\"NaN\"";
  } else if (std::isinf(f)) {
    buf += f > 0 ? "\"+Inf\"" : "\"-Inf\"";
  } else {
    // Fixed notation never uses an exponent, so 1e21 is written with all its 22 digits. The
    // largest double needs 309 digits and the tiniest ones a little over 320 places, so the buffer
    // holds any value.
    char tmp[400];
    auto res = std::to_chars(tmp, tmp + sizeof(tmp), f, std::chars_format::fixed);
    buf.append(tmp, res.ptr);
  }
}

namespace {

// The separator before a field, when buf holds anything from `start` on,
// and its key.
void AppendKey(std::string& buf, const Field& f, bool spaced, size_t start) {
  if (buf.size() > start) buf += spaced ? ", " : ",";
  AppendString(buf, f.key);
  buf += spaced ? ": " : ":";
}

}  // namespace

bool IsInserted(const Field& f) { return f.type == FieldType::kRawJson && f.string.size() >= kInsertedSize; }

// Writes the key as usual but records a large raw value instead of copying it. Its offset is the
// text's length right after the key, so whatever is appended next follows the value.
void AppendField(Line& line, const Field& f, const EncoderConfig& config, bool spaced, size_t start) {
  if (!IsInserted(f)) {
    AppendField(line.text, f, config, spaced, start);
    return;
  }
  AppendKey(line.text, f, spaced, start);
  line.inserted.push_back({.at = line.text.size(), .text = f.string});
}

void AppendField(std::string& buf, const Field& f, const EncoderConfig& config, bool spaced, size_t start) {
  // Must return before the key is written, or a skipped field would leave a separator and a key
  // without a value.
  if (f.type == FieldType::kSkip) return;
  AppendKey(buf, f, spaced, start);
  switch (f.type) {
    case FieldType::kSkip: break;
    case FieldType::kString: AppendString(buf, f.string); break;
    case FieldType::kInt64: buf += std::to_string(f.integer); break;
    case FieldType::kUint64: buf += std::to_string(f.unsigned_integer); break;
    case FieldType::kFloat64: AppendFloat(buf, f.floating); break;
    case FieldType::kBool: buf += f.integer != 0 ? "true" : "false"; break;
    // Durations and times are held as nanoseconds in f.integer. With SecondsDurationEncoder
    // 1500000000 is written as 1.5; with no encoder the integer itself is written.
    case FieldType::kDuration:
      if (config.duration_encoder) {
        AppendPrimitive(buf, config.duration_encoder(std::chrono::nanoseconds(f.integer)));
      } else {
        buf += std::to_string(f.integer);
      }
      break;
    case FieldType::kTime:
      if (config.time_encoder) {
        AppendPrimitive(buf, config.time_encoder(TimePoint(std::chrono::duration_cast<TimePoint::duration>(
                                 std::chrono::nanoseconds(f.integer)))));
      } else {
        buf += std::to_string(f.integer);
      }
      break;
    // The error's text becomes one JSON string, so the tab and quotes of a wrapper's own fields
    // are escaped inside it.
    case FieldType::kError: AppendString(buf, f.error ? f.error->Text() : "<nil>"); break;
    // Written as it stands, with no check, so the line is valid JSON only if this value is.
    case FieldType::kRawJson: buf += f.string; break;
    case FieldType::kJson:
      if (f.json) {
        // Dumped compactly on one line even when spaced is set; invalid UTF-8 is replaced, where
        // the default handler would throw.
        buf += f.json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      } else {
        buf += "null";
      }
      break;
  }
}

}  // namespace json

// Cuts the text at each recorded offset. Text {"r":} with a value at 5 gives {"r":, then the
// value, then }. Offsets never decrease, because fields are recorded while the text only grows.
// The views into text last only as long as this Line is alive and unchanged.
std::vector<std::string_view> Line::Pieces() const {
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * inserted.size() + 1);
  size_t from = 0;
  for (const Inserted& field : inserted) {
    // Skips an empty stretch, so no empty piece is produced.
    if (field.at > from) pieces.push_back(std::string_view(text).substr(from, field.at - from));
    pieces.push_back(field.text);
    from = field.at;
  }
  if (from < text.size()) pieces.push_back(std::string_view(text).substr(from));
  return pieces;
}

// Uses up the line: with nothing set aside the text is moved out uncopied, else the total size is
// reserved before the pieces are appended.
std::string Line::Joined() && {
  if (inserted.empty()) return std::move(text);
  size_t size = text.size();
  for (const Inserted& field : inserted) size += field.text.size();
  std::string whole;
  whole.reserve(size);
  for (std::string_view piece : Pieces()) whole += piece;
  return whole;
}

// The fallback for an encoder that supplies only EncodeEntry: the whole line is one text with
// nothing set aside.
fendral::errors::Result<Line> Encoder::EncodeLine(const Entry& entry, std::span<const Field> fields) const {
  ORU_ASSIGN_OR_RETURN(std::string text, EncodeEntry(entry, fields));
  return Line{.text = std::move(text)};
}

namespace {

std::string CallerText(const Caller& c, CallerEncoding enc) {
  std::string_view file = c.file;
  if (enc == CallerEncoding::kShort) {
    size_t last = file.rfind('/');
    if (last != std::string_view::npos && last > 0) {
      size_t prev = file.rfind('/', last - 1);
      if (prev != std::string_view::npos) file = file.substr(prev + 1);
    }
  }
  return fmt::format("{}:{}", file, c.line);
}

std::string_view LevelText(Level level, LevelEncoding enc) {
  return enc == LevelEncoding::kCapital ? CapitalLevelName(level) : LevelName(level);
}

// Writes one JSON object per entry, leaving out the members whose key is empty in the config.
// Names are not checked for duplicates, so a field that repeats a context key appears twice.
class JSONEncoder : public Encoder {
 public:
  JSONEncoder(EncoderConfig config, bool spaced) : config_(std::move(config)), spaced_(spaced) {}

  // The copy has its own context_, so fields added to a clone do not reach the encoder it came
  // from.
  std::unique_ptr<Encoder> Clone() const override { return std::make_unique<JSONEncoder>(*this); }

  // Rendered once here rather than for each entry. This writes to a plain string, so even a large
  // raw value is copied into the context.
  void AddField(const Field& field) override { json::AppendField(context_, field, config_, spaced_); }

  fendral::errors::Result<std::string> EncodeEntry(const Entry& e, std::span<const Field> fields) const override {
    return EncodeJSONLine(e, fields).Joined();
  }

  fendral::errors::Result<Line> EncodeLine(const Entry& e, std::span<const Field> fields) const override {
    return EncodeJSONLine(e, fields);
  }

 private:
  Line EncodeJSONLine(const Entry& e, std::span<const Field> fields) const {
    Line line;
    // Refers to the same string that AppendField measures for its offsets, so members must be
    // written through this and not through a separate buffer.
    std::string& body = line.text;
    body += '{';
    // The object's members start after its brace.
    constexpr size_t kStart = 1;
    auto key = [&](const std::string& k) {
      if (body.size() > kStart) body += spaced_ ? ", " : ",";
      json::AppendString(body, k);
      body += spaced_ ? ": " : ":";
    };
    if (!config_.level_key.empty()) {
      key(config_.level_key);
      json::AppendString(body, LevelText(e.level, config_.level_encoder));
    }
    if (!config_.time_key.empty()) {
      key(config_.time_key);
      if (config_.time_encoder) {
        json::AppendPrimitive(body, config_.time_encoder(e.time));
      } else {
        body += std::to_string(
            std::chrono::duration_cast<std::chrono::nanoseconds>(e.time.time_since_epoch()).count());
      }
    }
    if (!e.logger_name.empty() && !config_.name_key.empty()) {
      key(config_.name_key);
      json::AppendString(body, e.logger_name);
    }
    if (e.caller.defined) {
      if (!config_.caller_key.empty()) {
        key(config_.caller_key);
        json::AppendString(body, CallerText(e.caller, config_.caller_encoder));
      }
      if (!config_.function_key.empty()) {
        key(config_.function_key);
        json::AppendString(body, e.caller.function);
      }
    }
    if (!config_.message_key.empty()) {
      key(config_.message_key);
      json::AppendString(body, e.message);
    }
    // context_ holds members separated from each other but with no braces and no leading
    // separator, so one is added if the object already has a member.
    if (!context_.empty()) {
      if (body.size() > kStart) body += spaced_ ? ", " : ",";
      body += context_;
    }
    for (const auto& f : fields) json::AppendField(line, f, config_, spaced_, kStart);
    if (!e.stack.empty() && !config_.stacktrace_key.empty()) {
      key(config_.stacktrace_key);
      json::AppendString(body, e.stack);
    }
    body += '}';
    body += config_.line_ending;
    return line;
  }

  EncoderConfig config_;
  bool spaced_;
  std::string context_;
};

// Unlike AppendPrimitive in json, strings go in without quotes or escaping.
void AppendConsolePrimitive(std::string& line, const Primitive& p) {
  switch (p.kind) {
    case Primitive::Kind::kString: line += p.string; break;
    case Primitive::Kind::kFloat: json::AppendFloat(line, p.floating); break;
    case Primitive::Kind::kInt: line += std::to_string(p.integer); break;
  }
}

// Writes the entry's parts as bare text between separators, then the context and fields as one
// spaced JSON object, then the stack on lines of its own.
class ConsoleEncoder : public Encoder {
 public:
  explicit ConsoleEncoder(EncoderConfig config) : config_(std::move(config)) {
    if (config_.console_separator.empty()) config_.console_separator = "\t";
  }

  std::unique_ptr<Encoder> Clone() const override { return std::make_unique<ConsoleEncoder>(*this); }

  void AddField(const Field& field) override { json::AppendField(context_, field, config_, true); }

  fendral::errors::Result<std::string> EncodeEntry(const Entry& e, std::span<const Field> fields) const override {
    return EncodeConsoleLine(e, fields).Joined();
  }

  fendral::errors::Result<Line> EncodeLine(const Entry& e, std::span<const Field> fields) const override {
    return EncodeConsoleLine(e, fields);
  }

 private:
  Line EncodeConsoleLine(const Entry& e, std::span<const Field> fields) const {
    const std::string& sep = config_.console_separator;
    Line pieces;
    std::string& line = pieces.text;
    bool first = true;
    // Writes the separator due before an element, so it must be called only when that element is
    // really going to be written.
    auto elem = [&]() -> std::string& {
      if (!first) line += sep;
      first = false;
      return line;
    };
    // Without a time encoder the time is left out here, whereas the JSON encoder falls back to
    // integer nanoseconds.
    if (!config_.time_key.empty() && config_.time_encoder) AppendConsolePrimitive(elem(), config_.time_encoder(e.time));
    if (!config_.level_key.empty()) elem() += LevelText(e.level, config_.level_encoder);
    if (!e.logger_name.empty() && !config_.name_key.empty()) elem() += e.logger_name;
    if (e.caller.defined) {
      if (!config_.caller_key.empty()) elem() += CallerText(e.caller, config_.caller_encoder);
      if (!config_.function_key.empty()) elem() += e.caller.function;
    }
    if (!config_.message_key.empty()) {
      if (!line.empty()) line += sep;
      // The message is not escaped, so a newline in it breaks the line.
      line += e.message;
    }
    // The fields go straight into the line, whose room is made first: a
    // field (a page of a list) is copied once, a large one not at all.
    size_t room = line.size() + sep.size() + context_.size() + e.stack.size() + config_.line_ending.size() + 4;
    // An estimate only: a longer result just makes the string grow. A value that will be set aside
    // counts as 0, since it never enters this text.
    for (const auto& f : fields) room += f.key.size() + (json::IsInserted(f) ? 0 : f.string.size()) + 32;
    line.reserve(room);
    // The length to return to if the object turns out empty, which cannot be told beforehand
    // because fields may be of the skip kind. For "plain" and a tab, before is 5 and start is 7;
    // if the size is still 7 after the fields, the text is cut back to "plain".
    const size_t before = line.size();
    if (!line.empty()) line += sep;
    line += '{';
    const size_t start = line.size();
    line += context_;
    for (const auto& f : fields) json::AppendField(pieces, f, config_, true, start);
    if (line.size() == start) {
      // No recorded offset can lie in the part cut off, as a field set aside has written its key
      // and made the text longer than start.
      line.resize(before);
    } else {
      line += '}';
    }
    if (!e.stack.empty() && !config_.stacktrace_key.empty()) {
      line += '\n';
      line += e.stack;
    }
    line += config_.line_ending;
    return pieces;
  }

  EncoderConfig config_;
  std::string context_;
};

}  // namespace

std::unique_ptr<Encoder> NewJSONEncoder(EncoderConfig config, bool spaced) {
  return std::make_unique<JSONEncoder>(std::move(config), spaced);
}

std::unique_ptr<Encoder> NewConsoleEncoder(EncoderConfig config) {
  return std::make_unique<ConsoleEncoder>(std::move(config));
}

Primitive EpochTimeEncoder(TimePoint t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  // A double cannot hold present-day epoch times to the nanosecond, so the last few hundred
  // nanoseconds are rounded.
  return Primitive::Float(static_cast<double>(ns) / 1e9);
}

Primitive SecondsDurationEncoder(std::chrono::nanoseconds d) {
  return Primitive::Float(static_cast<double>(d.count()) / 1e9);
}

// Stays an integer, so no precision is lost, unlike the seconds form.
Primitive NanosDurationEncoder(std::chrono::nanoseconds d) { return Primitive::Int(d.count()); }

}  // namespace fendral::log
