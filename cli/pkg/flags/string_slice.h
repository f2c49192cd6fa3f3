// A list flag value that behaves like the one it wraps but names its type
// "value[,value]" in help.
#pragma once

#include <memory>

#include "pkg/cmdline/flag.h"

namespace cli::flags {

class StringSliceValue : public pkg::cmdline::FlagValue, public pkg::cmdline::SliceValue {
 public:
  explicit StringSliceValue(std::shared_ptr<pkg::cmdline::FlagValue> inner) : inner_(std::move(inner)) {}
  std::string String() const override { return inner_->String(); }
  fendral::errors::Error Set(const std::string& text) override { return inner_->Set(text); }
  std::string Type() const override { return "value[,value]"; }
  std::vector<std::string> GetSlice() const override;
  std::vector<std::string> GivenTexts(const std::string& text) const override { return inner_->GivenTexts(text); }

 private:
  std::shared_ptr<pkg::cmdline::FlagValue> inner_;
};

std::shared_ptr<pkg::cmdline::FlagValue> WrapStringSlice(std::shared_ptr<pkg::cmdline::FlagValue> inner);

}  // namespace cli::flags
