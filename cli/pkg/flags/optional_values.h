// Optional flag values that land in protobuf well-known messages: the
// wrappers of bool, int64 and double, Duration, Timestamp and
// google.type.TimeOfDay. An empty occurrence (--x=) leaves the field absent.
//
//   std::optional<google::protobuf::Timestamp> since;
//   TimestampVar(fs, MessageSlot::Of(&since), "since", nullptr, "Show entries since.");
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "cli/pkg/flags/message_slot.h"
#include "pkg/clock/clock.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {

// google.protobuf.BoolValue: 1, t, T, TRUE, true, True and their false
// forms; "bool" in help, so the bare flag means true.
class BoolWrapperValue : public pkg::cmdline::FlagValue {
 public:
  explicit BoolWrapperValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "bool"; }

 private:
  MessageSlot out_;
};

// google.protobuf.Int64Value: a decimal signed 64-bit integer.
class Int64WrapperValue : public pkg::cmdline::FlagValue {
 public:
  explicit Int64WrapperValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "int64"; }

 private:
  MessageSlot out_;
};

// google.protobuf.Int64Value from an integer in any base: decimal, or 0x,
// 0o, 0b or a leading 0 before the digits, "_" between digits. Unlike
// Int64WrapperValue the empty text is no number and is refused; a failed use
// keeps what the slot held.
class AnyBaseInt64WrapperValue : public pkg::cmdline::FlagValue {
 public:
  explicit AnyBaseInt64WrapperValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "int64"; }

 private:
  MessageSlot out_;
};

// google.protobuf.DoubleValue: a 64-bit floating-point number.
class DoubleWrapperValue : public pkg::cmdline::FlagValue {
 public:
  explicit DoubleWrapperValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "float64"; }

 private:
  MessageSlot out_;
};

// google.protobuf.Duration from "1h30m", "300ms", "-1.5s".
class DurationValue : public pkg::cmdline::FlagValue {
 public:
  explicit DurationValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "duration"; }

 private:
  MessageSlot out_;
};

// google.type.TimeOfDay from "H:MM:SS" or "HH:MM:SS".
class TimeOfDayValue : public pkg::cmdline::FlagValue {
 public:
  explicit TimeOfDayValue(MessageSlot out);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "timeofday"; }

 private:
  MessageSlot out_;
};

// google.protobuf.Timestamp from an RFC 3339 instant, a clock time of the
// current UTC day, or a duration before now ("2h", "3h30m ago"). In future
// mode a duration without " ago" counts forward and a clock time stays on
// today even when it has passed.
class TimestampValue : public pkg::cmdline::FlagValue {
 public:
  TimestampValue(MessageSlot out, const pkg::clock::Clock* clock = nullptr);
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "timestamp"; }

  void set_future_mode(bool on) { future_mode_ = on; }

 private:
  MessageSlot out_;
  const pkg::clock::Clock* clock_;
  bool future_mode_ = false;
};

// The options of TimestampVar.
struct TimestampOptions {
  // See TimestampValue.
  bool future_mode = false;
  // The source of "now"; null is the system clock.
  const pkg::clock::Clock* clock = nullptr;
};
inline constexpr TimestampOptions FutureMode() { return TimestampOptions{.future_mode = true}; }

// The constructors store `def` (null for absent) into the slot.
std::shared_ptr<BoolWrapperValue> NewBoolWrapperValue(MessageSlot out, const google::protobuf::Message* def);
std::shared_ptr<Int64WrapperValue> NewInt64WrapperValue(MessageSlot out, const google::protobuf::Message* def);
std::shared_ptr<DoubleWrapperValue> NewDoubleWrapperValue(MessageSlot out, const google::protobuf::Message* def);
std::shared_ptr<DurationValue> NewDurationValue(MessageSlot out, const google::protobuf::Message* def);
std::shared_ptr<TimeOfDayValue> NewTimeOfDayValue(MessageSlot out, const google::protobuf::Message* def);
std::shared_ptr<TimestampValue> NewTimestampValue(MessageSlot out, const google::protobuf::Message* def);

// Binders: store the default, register the flag under its long name.
void BoolWrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                    const google::protobuf::Message* def, std::string_view usage);
void Int64WrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                     const google::protobuf::Message* def, std::string_view usage);
void DoubleWrapperVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                      const google::protobuf::Message* def, std::string_view usage);
void DurationVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                 const google::protobuf::Message* def, std::string_view usage);
void TimeOfDayVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                  const google::protobuf::Message* def, std::string_view usage);
void TimestampVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                  const google::protobuf::Message* def, std::string_view usage, TimestampOptions options = {});

}  // namespace cli::flags
