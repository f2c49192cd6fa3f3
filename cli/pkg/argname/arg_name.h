// The name of a resource to create, given either with --name or as the first
// positional argument (but not both).
//
//   argname::ArgName name_;
//   name_.BindFlags(fs, "Name of the registry.");
//   ORU_RETURN_IF_ERROR(name_.Parse(args));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::argname {

class ArgName {
 public:
  // Binds --name (no short form, default empty) with the command's usage text.
  void BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage);
  // Takes the first positional argument as the name; a non-empty --name
  // together with a positional argument is a user error, and a name that is
  // not UTF-8 a pkg::genutil::InvalidUTF8Error that keeps it.
  fendral::errors::Error Parse(const std::vector<std::string>& args);
  // What Parse refuses of a positional name alone, which no other flag
  // decides: one that is not UTF-8. For a command that parses its name
  // after looking other objects up, to tell it before.
  fendral::errors::Error ArgTextRefusal(const std::vector<std::string>& args) const;
  const std::string& Value() const { return name_; }

 private:
  std::string name_;
};

}  // namespace cli::argname
