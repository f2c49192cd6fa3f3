#include "cli/pkg/argname/arg_name.h"

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::argname {

void ArgName::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage) {
  // A name is text, whatever it names.
  pkg::cmdline::MarkText(*fs.String(&name_, "name", "", "", usage));
}

fendral::errors::Error ArgName::Parse(const std::vector<std::string>& args) {
  if (args.empty()) return nullptr;
  if (!name_.empty()) {
    return cli::framework::clierrors::New("positional argument can not be used with flag '--name'");
  }
  name_ = args[0];
  return nullptr;
}

}  // namespace cli::argname
