/*
 * Turns flag text into protobuf well-known messages and back, writing through a MessageSlot so
 * that the values need not know where the message lives. The factories check the slot's type and
 * store the default, and the binders register the result on a flag set. Each Set parses before it
 * touches the slot, so refused text leaves the earlier value in place, and an accepted one
 * replaces the whole message. String gives empty text for an absent message.
 */
#include "cli/pkg/flags/optional_values.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/clock_time.h"
#include "pkg/timeutil/duration.h"
#include "pkg/strutil/numbers.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/protojson/scalar_text.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::flags {

using pkg::strutil::ParseInt;
using pkg::strutil::FormatFloat;

using fendral::errors::Error;
using google::protobuf::Message;
namespace clierrors = cli::framework::clierrors;

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

// Field names here are fixed by the program, so an unknown one means the slot holds the wrong
// message type, and the process ends.
const google::protobuf::FieldDescriptor* FieldOf(const Message& m, const char* name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (!f) {
    std::fprintf(stderr, "message %s has no field %s\n", m.GetDescriptor()->full_name().c_str(), name);
    std::abort();
  }
  return f;
}

// Covers both integer widths in use: the seconds of a Duration or Timestamp are int64, while nanos
// and the parts of a TimeOfDay are int32. Fields of other types must not be passed.
int64_t GetInt(const Message& m, const char* name) {
  const auto* f = FieldOf(m, name);
  const auto* r = m.GetReflection();
  return f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT64 ? r->GetInt64(m, f) : r->GetInt32(m, f);
}

void SetInt(Message* m, const char* name, int64_t v) {
  const auto* f = FieldOf(*m, name);
  const auto* r = m->GetReflection();
  if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT64) {
    r->SetInt64(m, f, v);
  } else {
    // The cast does not check the range, so callers must pass a value that fits 32 bits.
    r->SetInt32(m, f, static_cast<int32_t>(v));
  }
}

// Stores a count of nanoseconds as seconds and nanos of one sign.
void SetSecondsNanos(Message* m, __int128 total_nanos) {
  // Division truncates toward zero and the remainder takes the dividend's sign, as Duration
  // requires: -1.5s is -1500000000 ns and becomes seconds -1, nanos -500000000.
  SetInt(m, "seconds", static_cast<int64_t>(total_nanos / kNanosPerSecond));
  SetInt(m, "nanos", static_cast<int64_t>(total_nanos % kNanosPerSecond));
}

std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t b = s.find_first_not_of(kSpace);
  // Text of blanks alone ends here; substr would throw if given npos as its start.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// Checks the type before the default is stored and moves the slot last, after both uses. A null
// default clears the slot, so binding a flag drops whatever the destination held.
template <class V>
std::shared_ptr<V> Make(MessageSlot out, std::string_view type, const Message* def) {
  out.ExpectType(type);
  out.Assign(def);
  return std::make_shared<V>(std::move(out));
}

}  // namespace

BoolWrapperValue::BoolWrapperValue(MessageSlot out) : out_(std::move(out)) {}

// Keeps absent apart from false: an absent wrapper prints as empty text, a present one holding
// false as "false".
std::string BoolWrapperValue::String() const {
  const Message* m = out_.Get();
  if (!m) return "";
  return m->GetReflection()->GetBool(*m, FieldOf(*m, "value")) ? "true" : "false";
}

Error BoolWrapperValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  ORU_ASSIGN_OR_RETURN(bool v, pkg::strutil::ParseBool(text));
  Message* m = out_.Replace();
  m->GetReflection()->SetBool(m, FieldOf(*m, "value"), v);
  return nullptr;
}

Int64WrapperValue::Int64WrapperValue(MessageSlot out) : out_(std::move(out)) {}

std::string Int64WrapperValue::String() const {
  const Message* m = out_.Get();
  return m ? std::to_string(GetInt(*m, "value")) : "";
}

Error Int64WrapperValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  ORU_ASSIGN_OR_RETURN(int64_t v, ParseInt(text, 10, 64));
  SetInt(out_.Replace(), "value", v);
  return nullptr;
}

// Checks the type itself, where the other values get that from Make. It stores no default, so a
// message already in the slot stays.
AnyBaseInt64WrapperValue::AnyBaseInt64WrapperValue(MessageSlot out) : out_(std::move(out)) {
  out_.ExpectType("google.protobuf.Int64Value");
}

std::string AnyBaseInt64WrapperValue::String() const {
  const Message* m = out_.Get();
  return m ? std::to_string(GetInt(*m, "value")) : "";
}

// Base 0 lets the prefix choose the base, so "0x10" gives 16, which the base 10 of
// Int64WrapperValue does not allow. Empty text goes to the parser like any other, so this flag
// cannot clear its slot.
Error AnyBaseInt64WrapperValue::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(int64_t v, ParseInt(text, 0, 64));
  SetInt(out_.Replace(), "value", v);
  return nullptr;
}

DoubleWrapperValue::DoubleWrapperValue(MessageSlot out) : out_(std::move(out)) {}

std::string DoubleWrapperValue::String() const {
  const Message* m = out_.Get();
  return m ? FormatFloat(m->GetReflection()->GetDouble(*m, FieldOf(*m, "value"))) : "";
}

Error DoubleWrapperValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  ORU_ASSIGN_OR_RETURN(double v, pkg::strutil::ParseFloat(text));
  Message* m = out_.Replace();
  m->GetReflection()->SetDouble(m, FieldOf(*m, "value"), v);
  return nullptr;
}

DurationValue::DurationValue(MessageSlot out) : out_(std::move(out)) {}

std::string DurationValue::String() const {
  const Message* m = out_.Get();
  if (!m) return "";
  // Computed in 128 bits because int64 seconds times a billion can overflow 64.
  __int128 total = static_cast<__int128>(GetInt(*m, "seconds")) * kNanosPerSecond + GetInt(*m, "nanos");
  // The formatter takes int64 nanoseconds, about 292 years either way. A longer duration prints as
  // that limit, while the stored message keeps its real value.
  if (total > INT64_MAX) total = INT64_MAX;
  if (total < INT64_MIN) total = INT64_MIN;
  return pkg::timeutil::FormatDuration(static_cast<int64_t>(total));
}

Error DurationValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  ORU_ASSIGN_OR_RETURN(int64_t ns, pkg::timeutil::ParseDuration(text));
  SetSecondsNanos(out_.Replace(), ns);
  return nullptr;
}

TimeOfDayValue::TimeOfDayValue(MessageSlot out) : out_(std::move(out)) {}

std::string TimeOfDayValue::String() const {
  const Message* m = out_.Get();
  if (!m) return "";
  // The compact text form: fields in order, zero ones left out.
  std::string out;
  // 15:00:05 prints as "hours:15 seconds:5", and midnight, with all fields zero, as empty text.
  for (const char* name : {"hours", "minutes", "seconds", "nanos"}) {
    int64_t v = GetInt(*m, name);
    if (v == 0) continue;
    if (!out.empty()) out += ' ';
    out += fmt::format("{}:{}", name, v);
  }
  return out;
}

Error TimeOfDayValue::Set(const std::string& text) {
  if (text.empty()) {
    out_.Clear();
    return nullptr;
  }
  auto t = ParseClockTime(text);
  if (!t.ok()) {
    return clierrors::Quotingf("invalid timeofday: {}\nExpect time of day in format HH:MM:SS, example:  15:04:05\nError: {}",
                               pkg::strutil::QuotedInput(text), pkg::strutil::ErrorPieces(t.error()));
  }
  Message* m = out_.Replace();
  SetInt(m, "hours", t->hours);
  SetInt(m, "minutes", t->minutes);
  SetInt(m, "seconds", t->seconds);
  SetInt(m, "nanos", 0);
  return nullptr;
}

// The clock is kept as a pointer, so one passed in must outlive the value; null selects the system
// clock.
TimestampValue::TimestampValue(MessageSlot out, const pkg::clock::Clock* clock)
    : out_(std::move(out)), clock_(clock ? clock : &pkg::clock::RealClock::Instance()) {}

// Only the seconds are passed on, so a fraction of a second held in the slot does not show.
std::string TimestampValue::String() const {
  const Message* m = out_.Get();
  return m ? FormatRFC3339UTC(GetInt(*m, "seconds")) : "";
}

// Tries three readings in order, an RFC 3339 time, a clock time and a duration, and the first that
// parses wins. All produce nanoseconds since the epoch in 128 bits, which leaves room for dates
// that 64-bit nanoseconds cannot hold.
Error TimestampValue::Set(const std::string& raw) {
  // Tested before trimming: only truly empty text clears the slot, while blanks alone go on to the
  // parsers.
  if (raw.empty()) {
    out_.Clear();
    return nullptr;
  }
  const std::string_view text = TrimSpace(raw);
  const __int128 now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->Now().time_since_epoch()).count();
  std::optional<__int128> at;  // nanoseconds since the epoch
  // An RFC 3339 time reads as a document's Timestamp does.
  if (google::protobuf::Timestamp t; pkg::protojson::TimestampOfText(text, &t)) {
    at = static_cast<__int128>(t.seconds()) * kNanosPerSecond + t.nanos();
  } else if (auto c = ParseClockTime(text); c.ok()) {
    constexpr __int128 kDay = __int128{86400} * kNanosPerSecond;
    // Adding a day before the second remainder rounds down for times before 1970 too: one second
    // before the epoch has remainder -1, becomes 86399 seconds into its day, and the day starts at
    // -86400.
    __int128 day_start = now - ((now % kDay) + kDay) % kDay;
    __int128 v = day_start + (static_cast<__int128>(c->hours) * 3600 + c->minutes * 60 + c->seconds) * kNanosPerSecond +
                 c->nanos;
    // A clock time still to come today means yesterday's: at 10:00 UTC, "15:04:05" is yesterday
    // afternoon, but today's in future mode. A time equal to now stays today.
    if (v > now && !future_mode_) v -= kDay;
    at = v;
  } else {
    std::string_view rel = text;
    bool ago = false;
    // The length test comes first because size() - 4 would wrap around on shorter text and make
    // substr throw.
    if (rel.size() >= 4 && rel.substr(rel.size() - 4) == " ago") {
      rel.remove_suffix(4);
      ago = true;
    }
    // Trimmed again, since "2h  ago" with two blanks leaves one behind after the suffix is cut.
    if (auto d = pkg::timeutil::ParseDuration(TrimSpace(rel)); d.ok()) {
      // " ago" wins over future mode. The duration's own sign still counts, so "-2h" in the
      // default mode lies two hours ahead.
      at = future_mode_ && !ago ? now + *d : now - *d;
    }
  }
  if (!at) {
    return clierrors::Quotingf(
        "invalid timestamp: {}\nExpect: timestamp in HH:MM:SS format or RFC-3339, or duration since now.\n"
        "Examples: '15:04:05', '2006-01-02T15:04:05Z', '2h', '3h30m ago'",
        pkg::strutil::QuotedInput(text));
  }
  // A Timestamp's nanos must not be negative, unlike a Duration's, so a negative remainder borrows
  // one second: -1.5s splits into -1 and -500000000, then becomes seconds -2, nanos 500000000.
  __int128 seconds = *at / kNanosPerSecond;
  __int128 nanos = *at % kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    --seconds;
  }
  Message* m = out_.Replace();
  SetInt(m, "seconds", static_cast<int64_t>(seconds));
  SetInt(m, "nanos", static_cast<int64_t>(nanos));
  return nullptr;
}

std::shared_ptr<BoolWrapperValue> NewBoolWrapperValue(MessageSlot out, const Message* def) {
  return Make<BoolWrapperValue>(std::move(out), "google.protobuf.BoolValue", def);
}
std::shared_ptr<Int64WrapperValue> NewInt64WrapperValue(MessageSlot out, const Message* def) {
  return Make<Int64WrapperValue>(std::move(out), "google.protobuf.Int64Value", def);
}
std::shared_ptr<DoubleWrapperValue> NewDoubleWrapperValue(MessageSlot out, const Message* def) {
  return Make<DoubleWrapperValue>(std::move(out), "google.protobuf.DoubleValue", def);
}
std::shared_ptr<DurationValue> NewDurationValue(MessageSlot out, const Message* def) {
  return Make<DurationValue>(std::move(out), "google.protobuf.Duration", def);
}
std::shared_ptr<TimeOfDayValue> NewTimeOfDayValue(MessageSlot out, const Message* def) {
  return Make<TimeOfDayValue>(std::move(out), "google.type.TimeOfDay", def);
}
std::shared_ptr<TimestampValue> NewTimestampValue(MessageSlot out, const Message* def) {
  return Make<TimestampValue>(std::move(out), "google.protobuf.Timestamp", def);
}

void BoolWrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                    std::string_view usage) {
  // The bare flag is read as "true". The other binders set no such text, so Set gets no stand-by
  // value from them.
  fs.Var(NewBoolWrapperValue(std::move(out), def), name, "", usage)->no_opt_def_val = "true";
}
void Int64WrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                     std::string_view usage) {
  fs.Var(NewInt64WrapperValue(std::move(out), def), name, "", usage);
}
void DoubleWrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                      std::string_view usage) {
  fs.Var(NewDoubleWrapperValue(std::move(out), def), name, "", usage);
}
void DurationVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                 std::string_view usage) {
  fs.Var(NewDurationValue(std::move(out), def), name, "", usage);
}
void TimeOfDayVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                  std::string_view usage) {
  fs.Var(NewTimeOfDayValue(std::move(out), def), name, "", usage);
}
// Repeats the steps of Make, which passes only the slot to the constructor and so could not hand
// over the clock. The type check and the default must come before the slot is moved, and the mode
// must be set before the value itself is moved into the flag set.
void TimestampVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name, const Message* def,
                  std::string_view usage, TimestampOptions options) {
  out.ExpectType("google.protobuf.Timestamp");
  out.Assign(def);
  auto value = std::make_shared<TimestampValue>(std::move(out), options.clock);
  value->set_future_mode(options.future_mode);
  fs.Var(std::move(value), name, "", usage);
}

}  // namespace cli::flags
