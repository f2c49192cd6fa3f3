/*
 * Parses byte sizes with binary units, prints them back, and wraps both as flag values. Text goes
 * through ParseByteSize as an unsigned 64-bit count, then through ToSigned, since both kinds of
 * target hold int64. ByteSizeValue writes to a caller's variable, while ByteSizeWrappedValue goes
 * through a message slot that can also be absent. The registration functions at the end differ in
 * the target and in what a number without a unit means.
 */
#include "cli/pkg/flags/byte_size.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::flags {

using pkg::strutil::ParseInt;

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

Error ByteSizeError(std::string_view text, std::string_view cause) {
  return pkg::strutil::QuotingErrorf("cannot parse {} as a byte size: {}", pkg::strutil::QuotedInput(text), cause);
}

// Gives the power of two for a unit, so "kb" is 10 and a count is scaled by shifting left. The
// unit must already be in lower case; an unknown one gives -1, as 0 stands for plain bytes.
int UnitShift(const std::string& unit) {
  static constexpr std::pair<std::string_view, int> kUnits[] = {
      {"", 0},           {"b", 0},          {"byte", 0},      {"k", 10},         {"kb", 10},
      {"kilo", 10},      {"kilobyte", 10},  {"kilobytes", 10}, {"m", 20},        {"mb", 20},
      {"mega", 20},      {"megabyte", 20},  {"megabytes", 20}, {"g", 30},        {"gb", 30},
      {"giga", 30},      {"gigabyte", 30},  {"gigabytes", 30}, {"t", 40},        {"tb", 40},
      {"tera", 40},      {"terabyte", 40},  {"terabytes", 40}, {"p", 50},        {"pb", 50},
      {"peta", 50},      {"petabyte", 50},  {"petabytes", 50}, {"e", 60},        {"eb", 60},
  };
  for (const auto& [name, shift] : kUnits) {
    if (name == unit) return shift;
  }
  return -1;
}

bool IsPlainInteger(std::string_view text) { return ParseInt(text, 10, 64).ok(); }

// A count of 2^63 bytes or more does not fit the signed targets.
Result<int64_t> ToSigned(std::string_view text, uint64_t v) {
  if (v > static_cast<uint64_t>(INT64_MAX)) return ByteSizeError(text, "value out of range");
  return static_cast<int64_t>(v);
}

}  // namespace

Result<uint64_t> ParseByteSize(std::string_view text) {
  uint64_t val = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') {
      if (i == 0) return ByteSizeError(text, "invalid syntax");
      break;
    }
    const uint64_t d = static_cast<uint64_t>(c - '0');
    constexpr uint64_t kMax = ~uint64_t{0};
    // Tested before multiplying, because unsigned overflow would wrap silently. The largest value
    // is 18446744073709551615, so after 1844674407370955161 a last digit of 5 still fits and 6 is
    // refused.
    if (val > kMax / 10 || (val == kMax / 10 && d > kMax % 10)) return ByteSizeError(text, "value out of range");
    val = val * 10 + d;
  }
  std::string_view unit = text.substr(i);
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t b = unit.find_first_not_of(kSpace);
  // Trims blanks on both sides, so "10 gb " has the unit "gb"; nothing but blanks counts as no
  // unit, which means bytes.
  unit = b == std::string_view::npos ? std::string_view() : unit.substr(b, unit.find_last_not_of(kSpace) - b + 1);
  // Must run before the unit is lowered: "Kb" would turn into "kb" and be taken as kilobytes.
  for (std::string_view bits : {"Kb", "Mb", "Gb", "Tb", "Pb", "Eb"}) {
    if (unit == bits) {
      return ByteSizeError(text, "unit with capital unit prefix and lower case unit (b) - bits, not bytes ");
    }
  }
  int shift = UnitShift(pkg::strutil::ToLower(unit));
  if (shift < 0) return ByteSizeError(text, "invalid syntax");
  // Shifting the maximum right gives the largest count that survives the left shift. For "EB" that
  // is 15, so "16EB" fails here, while "8EB" passes and is refused by ToSigned as 2^63.
  if (shift > 0 && val > (~uint64_t{0} >> shift)) return ByteSizeError(text, "value out of range");
  return val << shift;
}

std::string FormatByteSize(uint64_t bytes) {
  // Zero is divisible by every unit and would otherwise print as "0EB".
  if (bytes == 0) return "0B";
  static constexpr std::pair<int, std::string_view> kUnits[] = {
      {60, "EB"}, {50, "PB"}, {40, "TB"}, {30, "GB"}, {20, "MB"}, {10, "KB"}};
  // Goes from the largest unit down and stops at the first exact divisor, so nothing is rounded:
  // 1572864 is not a whole number of MB and prints as "1536KB", and 1500 falls through to "1500B".
  for (const auto& [shift, unit] : kUnits) {
    uint64_t size = uint64_t{1} << shift;
    if (bytes % size == 0) return fmt::format("{}{}", bytes / size, unit);
  }
  return fmt::format("{}B", bytes);
}

std::string ByteSizeValue::String() const { return FormatByteSize(static_cast<uint64_t>(*value_)); }

Error ByteSizeValue::Set(const std::string& text) {
  std::string t = text;
  // With the multiplier "GB", "10" is parsed as "10GB" and stores 10737418240; "10KB" is not a
  // plain integer and keeps its own unit. Errors quote the text with the suffix added.
  if (IsPlainInteger(t)) t += multiplier_;
  ORU_ASSIGN_OR_RETURN(uint64_t v, ParseByteSize(t));
  ORU_ASSIGN_OR_RETURN(*value_, ToSigned(t, v));
  return nullptr;
}

std::string ByteSizeWrappedValue::String() const {
  const auto* m = out_.Get();
  // An absent value prints as empty text, the same text that makes Set clear the slot.
  if (!m) return "";
  return FormatByteSize(static_cast<uint64_t>(m->GetReflection()->GetInt64(*m, m->GetDescriptor()->FindFieldByName("value"))));
}

Error ByteSizeWrappedValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  auto v = ParseByteSize(text);
  // Joins the two ways to fail, bad text and a count too large for int64, so that both get the
  // message with the example below.
  Result<int64_t> count = v.ok() ? ToSigned(text, *v) : Result<int64_t>(v.error());
  if (!count.ok()) {
    return cli::framework::clierrors::Quotingf(
        "invalid byte size: {}\nExpect byte size as number with a unit suffix, example: 640KB\nError: {}",
        pkg::strutil::QuotedInput(text), pkg::strutil::ErrorPieces(count.error()));
  }
  // The slot is replaced only once the count is known to be good, so refused text leaves the
  // earlier value in place.
  auto* m = out_.Replace();
  m->GetReflection()->SetInt64(m, m->GetDescriptor()->FindFieldByName("value"), *count);
  return nullptr;
}

std::shared_ptr<ByteSizeValue> NewByteSizeValue(uint64_t def, std::string multiplier, int64_t* target) {
  auto value = std::make_shared<ByteSizeValue>(target, std::move(multiplier));
  // The default is in bytes whatever the multiplier: FormatByteSize adds a unit, so Set doesn't
  // append another. 10 << 30 goes in as "10GB". A default of 2^63 or more fails and ends the
  // program.
  if (Error err = value->Set(FormatByteSize(def))) {
    std::fprintf(stderr, "invalid default byte size: %s\n", err->Text().c_str());
    std::abort();
  }
  return value;
}

std::shared_ptr<ByteSizeWrappedValue> NewByteSizeWrappedValue(MessageSlot out, const google::protobuf::Message* def) {
  // String and Set look up the field "value" by name and access it as an int64, which relies on
  // this message type.
  out.ExpectType("google.protobuf.Int64Value");
  out.Assign(def);
  return std::make_shared<ByteSizeWrappedValue>(std::move(out));
}

void ByteSizeVar(SetVar& fs, int64_t* target, std::string_view name, uint64_t def, std::string_view usage) {
  fs.Var(NewByteSizeValue(def, "GB", target), name, usage);
}

void StrictByteSizeVar(SetVar& fs, int64_t* target, std::string_view name, uint64_t def, std::string_view usage) {
  fs.Var(NewByteSizeValue(def, "", target), name, usage);
}

void ByteSizeWrappedVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                        const google::protobuf::Message* def, std::string_view usage) {
  // No multiplier is involved on this path, so "640" means 640 bytes.
  fs.Var(NewByteSizeWrappedValue(std::move(out), def), name, "", usage);
}

}  // namespace cli::flags
