// The built-in flag value types: text, switches, numbers and lists, with the
// type names that help and the command tree show ("string", "bool", "int64",
// "stringSlice", ...).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pkg/cmdline/flag.h"
#include "pkg/strutil/numbers.h"

namespace pkg::cmdline {

class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  std::string String() const override { return *p_; }
  Error Set(const std::string& text) override;
  std::string Type() const override { return "string"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return {text}; }

 private:
  std::string* p_;
};

class BoolValue : public FlagValue {
 public:
  explicit BoolValue(bool* p) : p_(p) {}
  std::string String() const override { return *p_ ? "true" : "false"; }
  Error Set(const std::string& text) override;
  std::string Type() const override { return "bool"; }

 private:
  bool* p_;
};

// A 64-bit integer, signed or not: a number never reaches its target cut.
template <class T>
class IntValue : public FlagValue {
  static_assert(sizeof(T) == 8);

 public:
  IntValue(T* p, std::string type) : p_(p), type_(std::move(type)) {}
  std::string String() const override { return std::to_string(*p_); }
  Error Set(const std::string& text) override;
  std::string Type() const override { return type_; }

 private:
  T* p_;
  std::string type_;
};

class Float64Value : public FlagValue {
 public:
  explicit Float64Value(double* p) : p_(p) {}
  std::string String() const override { return pkg::strutil::FormatFloat(*p_); }
  Error Set(const std::string& text) override;
  std::string Type() const override { return "float64"; }

 private:
  double* p_;
};

class StringSliceValue : public FlagValue, public SliceValue {
 public:
  explicit StringSliceValue(std::vector<std::string>* p) : p_(p) {}
  std::string String() const override;
  Error Set(const std::string& text) override;
  std::string Type() const override { return "stringSlice"; }
  std::vector<std::string> GetSlice() const override { return *p_; }
  std::vector<std::string> GivenTexts(const std::string& text) const override;

 private:
  std::vector<std::string>* p_;
  bool changed_ = false;
};

class StringArrayValue : public FlagValue, public SliceValue {
 public:
  explicit StringArrayValue(std::vector<std::string>* p) : p_(p) {}
  std::string String() const override;
  Error Set(const std::string& text) override;
  std::string Type() const override { return "stringArray"; }
  std::vector<std::string> GetSlice() const override { return *p_; }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return {text}; }

 private:
  std::vector<std::string>* p_;
  bool changed_ = false;
};

class StringToStringValue : public FlagValue {
 public:
  explicit StringToStringValue(std::map<std::string, std::string>* p) : p_(p) {}
  std::string String() const override;
  Error Set(const std::string& text) override;
  std::string Type() const override { return "stringToString"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override;

 private:
  std::map<std::string, std::string>* p_;
  bool changed_ = false;
};

// Gives every flag of `flags` from position `first` on (in binding order) a
// share in `owner`: the variables those flags were bound to, kept in `owner`,
// then live as long as the last of the flags, in whichever set it ends up.
void ShareOwnership(FlagSet& flags, size_t first, std::shared_ptr<const void> owner);

}  // namespace pkg::cmdline
