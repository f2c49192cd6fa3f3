// The property kinds of a key=value spec: values bound to the owner's
// variables, with the forms users type inside specs (bool switches with
// yes/no, integers with 0x/0o/0b prefixes, durations, Base64, lists).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "pkg/cmdline/flag.h"

namespace cli::keyvalue {

// A property value that also accepts its key alone, without "=".
class NoValue {
 public:
  virtual ~NoValue() = default;
  virtual fendral::errors::Error SetNoValue() = 0;
};

// 1, t, T, TRUE, true, True, their false forms, and "yes" and "no"; a bare
// key is true.
class BoolValue : public pkg::cmdline::FlagValue, public NoValue {
 public:
  explicit BoolValue(bool* p) : p_(p) {}
  std::string String() const override { return *p_ ? "true" : "false"; }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "bool"; }
  fendral::errors::Error SetNoValue() override;

 private:
  bool* p_;
};

// Standard Base64 with padding; the decoded bytes are stored.
class BytesBase64Value : public pkg::cmdline::FlagValue {
 public:
  explicit BytesBase64Value(std::string* p) : p_(p) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "bytesBase64"; }

 private:
  std::string* p_;
};

class DurationValue : public pkg::cmdline::FlagValue {
 public:
  explicit DurationValue(std::chrono::nanoseconds* p) : p_(p) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "duration"; }

 private:
  std::chrono::nanoseconds* p_;
};

// Printed with four decimals ("2.5000").
class Float32Value : public pkg::cmdline::FlagValue {
 public:
  explicit Float32Value(float* p) : p_(p) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "float32"; }

 private:
  float* p_;
};

class Float64Value : public pkg::cmdline::FlagValue {
 public:
  explicit Float64Value(double* p) : p_(p) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "float64"; }

 private:
  double* p_;
};

// Integers: optional sign, decimal, 0x, 0o, 0b or leading-0 octal, "_"
// between digits. A number that does not fit the variable is refused.
class Int32Value : public pkg::cmdline::FlagValue {
 public:
  explicit Int32Value(int32_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "int32"; }

 private:
  int32_t* p_;
};

class Int64Value : public pkg::cmdline::FlagValue {
 public:
  explicit Int64Value(int64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "int64"; }

 private:
  int64_t* p_;
};

class Uint32Value : public pkg::cmdline::FlagValue {
 public:
  explicit Uint32Value(uint32_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "uint32"; }

 private:
  uint32_t* p_;
};

class Uint64Value : public pkg::cmdline::FlagValue {
 public:
  explicit Uint64Value(uint64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "uint64"; }

 private:
  uint64_t* p_;
};

class StringValue : public pkg::cmdline::FlagValue {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  std::string String() const override { return *p_; }
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "string"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return {text}; }

 private:
  std::string* p_;
};

// Split at every comma, items trimmed; the first Set replaces the list, later
// ones append ("k=[a,b],k=c" holds a, b, c).
class StringArrayValue : public pkg::cmdline::FlagValue {
 public:
  explicit StringArrayValue(std::vector<std::string>* p) : p_(p) {}
  std::string String() const override;
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "[val1,val2,...]"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override;

 private:
  std::vector<std::string>* p_;
  bool changed_ = false;
};

// Standard Base64 decoding, line ends skipped (pkg::strutil::DecodeBase64);
// "invalid Base64 at byte N" (counted from 0) on failure.
fendral::errors::Result<std::string> DecodeBase64(std::string_view text);

}  // namespace cli::keyvalue
