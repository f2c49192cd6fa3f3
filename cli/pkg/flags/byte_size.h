// Byte sizes written with units ("640KB", "10 gb", "2tera"; binary units)
// and printed in the largest unit that divides them ("10GB", "1536KB", "0B").
//
//   int64_t size = 0;
//   ByteSizeVar(flags, &size, "size", 10ull << 30, "Disk size; a plain number is taken in GB.");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/message_slot.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {

// Reads a byte size: digits, then a unit after optional blanks. Errors name
// the text and the cause: invalid syntax, value out of range, or the
// bits-not-bytes text for "Kb", "Mb", ...
fendral::errors::Result<uint64_t> ParseByteSize(std::string_view text);
std::string FormatByteSize(uint64_t bytes);

// A signed byte count; `multiplier` ("GB" or empty) is appended to a plain integer.
class ByteSizeValue : public pkg::cmdline::FlagValue {
 public:
  ByteSizeValue(int64_t* value, std::string multiplier) : value_(value), multiplier_(std::move(multiplier)) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "byteSize"; }

 private:
  int64_t* value_;
  std::string multiplier_;
};

// A byte count in an optional google.protobuf.Int64Value; empty is absent.
class ByteSizeWrappedValue : public pkg::cmdline::FlagValue {
 public:
  explicit ByteSizeWrappedValue(MessageSlot out) : out_(std::move(out)) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "byteSize"; }

 private:
  MessageSlot out_;
};

// Aborts when the default cannot be set (a programming error).
std::shared_ptr<ByteSizeValue> NewByteSizeValue(uint64_t def, std::string multiplier, int64_t* target);
std::shared_ptr<ByteSizeWrappedValue> NewByteSizeWrappedValue(MessageSlot out, const google::protobuf::Message* def);

// A plain integer means gigabytes.
void ByteSizeVar(SetVar& fs, int64_t* target, std::string_view name, uint64_t def, std::string_view usage);
// A plain integer means bytes.
void StrictByteSizeVar(SetVar& fs, int64_t* target, std::string_view name, uint64_t def, std::string_view usage);
void ByteSizeWrappedVar(pkg::cmdline::FlagSet& fs, MessageSlot out, std::string_view name,
                        const google::protobuf::Message* def, std::string_view usage);

}  // namespace cli::flags
