// A boolean flag with three states: not given, true or false. It always takes
// an explicit value (--use-next=true, --use-next false), so a bare flag
// consumes the next word.
//
//   OptionalBoolFlag use_next;
//   use_next.Bind(fs, "use-next", "Specifies if use the next origin from the list.");
//   if (use_next.IsSet()) request.mutable_use_next()->set_value(use_next.Value());
#pragma once

#include <string>
#include <string_view>

#include "pkg/cmdline/flag.h"

namespace cli::public_::cdn::internal {

class OptionalBoolFlag : public pkg::cmdline::FlagValue {
 public:
  std::string String() const override { return value_ ? "true" : "false"; }
  // 1, t, T, TRUE, true, True and their false forms; anything else is an
  // error and leaves the flag unset.
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "bool"; }

  bool IsSet() const { return is_set_; }
  bool Value() const { return value_; }

 private:
  bool is_set_ = false;
  bool value_ = false;
};

// Binds a fresh OptionalBoolFlag under `name` and returns it.
std::shared_ptr<OptionalBoolFlag> OptionalBoolVar(pkg::cmdline::FlagSet& fs, std::string_view name,
                                                  std::string_view usage);

}  // namespace cli::public_::cdn::internal
