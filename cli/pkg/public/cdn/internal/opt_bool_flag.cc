#include "cli/pkg/public/cdn/internal/opt_bool_flag.h"

#include "pkg/strutil/numbers.h"

namespace cli::public_::cdn::internal {

fendral::errors::Error OptionalBoolFlag::Set(const std::string& text) {
  ORU_ASSIGN_OR_RETURN(bool value, pkg::strutil::ParseBool(text));
  value_ = value;
  is_set_ = true;
  return {};
}

std::shared_ptr<OptionalBoolFlag> OptionalBoolVar(pkg::cmdline::FlagSet& fs, std::string_view name,
                                                  std::string_view usage) {
  auto value = std::make_shared<OptionalBoolFlag>();
  // A "bool" flag would take a bare occurrence as true; this one always
  // takes a value.
  fs.Var(value, name, "", usage)->no_opt_def_val.clear();
  return value;
}

}  // namespace cli::public_::cdn::internal
