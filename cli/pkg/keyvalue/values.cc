/*
 * Turns the text of a key's value into typed data and back. Each Set parses its text and writes
 * through p_ into a variable the owner keeps, so that variable must outlive the value object.
 * String reads the same variable and shows whatever it holds before the first Set. The narrower
 * integer kinds rely on the bit size given to the parser for their range check, and lists are
 * split the same way for storing and for GivenTexts.
 */
#include "cli/pkg/keyvalue/values.h"

#include <cmath>

#include <fmt/format.h>

#include "pkg/timeutil/duration.h"
#include "pkg/strutil/numbers.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::keyvalue {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::strutil::Input;

namespace {

std::string FormatFixed4(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return fmt::format("{:.4f}", v);
}

// An unsigned number of `bits` bits: read with its sign like a signed one, and
// refused when negative or too large rather than wrapped.
Result<uint64_t> ParseUnsigned(const std::string& text, int bits) {
  // A leading minus goes through the signed parser, so "-0" is accepted as 0, "-5" is a range
  // error and malformed text gets the signed parser's own error.
  if (!text.empty() && text[0] == '-') {
    ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 64));
    if (v != 0) return pkg::strutil::NumRangeError("an unsigned integer", text);
    return uint64_t{0};
  }
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  auto v = pkg::strutil::ParseUint(digits, 0, bits);
  if (!v.ok()) {
    // The kind of failure is recognised by the parser's message, so rewording "out of range" there
    // would turn range errors into syntax errors here. Both errors carry the full text, including
    // a plus sign removed above.
    if (v.error()->Text().find("out of range") != std::string::npos) return pkg::strutil::NumRangeError("an unsigned integer", text);
    return pkg::strutil::NumSyntaxError("an unsigned integer", text);
  }
  return *v;
}

}  // namespace

Result<std::string> DecodeBase64(std::string_view text) { return pkg::strutil::DecodeBase64(text); }

Error BoolValue::Set(const std::string& text) {
  // Only lower-case "yes" and "no" are matched here; other spellings are left to ParseBool.
  if (text == "yes") {
    *p_ = true;
    return nullptr;
  }
  if (text == "no") {
    *p_ = false;
    return nullptr;
  }
  auto v = pkg::strutil::ParseBool(text);
  if (!v.ok()) return framework::clierrors::Quotingf("value should be 'true' or 'false', but not '{}'", Input(text));
  *p_ = *v;
  return nullptr;
}

Error BoolValue::SetNoValue() {
  *p_ = true;
  return nullptr;
}

std::string BytesBase64Value::String() const { return pkg::strutil::Base64(*p_); }

Error BytesBase64Value::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(*p_, DecodeBase64(text));
  return nullptr;
}

std::string DurationValue::String() const { return pkg::timeutil::FormatDuration(p_->count()); }

Error DurationValue::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(int64_t ns, pkg::timeutil::ParseDuration(text));
  *p_ = std::chrono::nanoseconds(ns);
  return nullptr;
}

std::string Float32Value::String() const { return FormatFixed4(*p_); }

Error Float32Value::Set(const std::string& text) {
  auto v = pkg::strutil::ParseFloat(text);
  // Beyond the 64-bit range is still an error; beyond 32 bits becomes infinite.
  if (!v.ok()) return v.error();
  *p_ = static_cast<float>(*v);
  return nullptr;
}

std::string Float64Value::String() const { return FormatFixed4(*p_); }

Error Float64Value::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(*p_, pkg::strutil::ParseFloat(text));
  return nullptr;
}

Error Int32Value::Set(const std::string& text) {
  // The limit of 32 bits makes the narrowing cast below lossless.
  ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 32));
  *p_ = static_cast<int32_t>(v);
  return nullptr;
}

Error Int64Value::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(*p_, pkg::strutil::ParseInt(text, 0, 64));
  return nullptr;
}

Error Uint32Value::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(uint64_t v, ParseUnsigned(text, 32));
  *p_ = static_cast<uint32_t>(v);
  return nullptr;
}

// Read as a signed 64-bit number is: above 9223372036854775807 it is out of
// range.
Error Uint64Value::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(*p_, ParseUnsigned(text, 63));
  return nullptr;
}

Error StringValue::Set(const std::string& text) {
  *p_ = text;
  return nullptr;
}

std::string StringArrayValue::String() const {
  // An empty list prints as "[]", and items are joined without quoting.
  std::string out = "[";
  for (size_t i = 0; i < p_->size(); ++i) {
    if (i) out += ",";
    out += (*p_)[i];
  }
  return out + "]";
}

namespace {

// The items of a list value: split at every comma, each trimmed.
std::vector<std::string> ListItems(const std::string& text) {
  // There is always at least one item: empty text gives one empty string, and "a,,b" gives "a", ""
  // and "b". After a trailing comma start equals the text's size, which substr still accepts, so
  // "a," ends with an empty item.
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string_view item = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                               : comma - start);
    items.emplace_back(TrimSpace(item));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace

Error StringArrayValue::Set(const std::string& text) {
  std::vector<std::string> items = ListItems(text);
  // Only the first call drops what the list held before, such as a default; changed_ then makes
  // later calls append.
  if (!changed_) p_->clear();
  p_->insert(p_->end(), items.begin(), items.end());
  changed_ = true;
  return nullptr;
}

std::vector<std::string> StringArrayValue::GivenTexts(const std::string& text) const { return ListItems(text); }

}  // namespace cli::keyvalue
