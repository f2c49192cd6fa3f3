#include "cli/pkg/argname/arg_name.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/genutil/utf8.h"
#include "pkg/protojson/utf8.h"

namespace cli::argname {

void ArgName::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage) {
  // A name is text, whatever it names.
  pkg::cmdline::MarkText(*fs.String(&name_, "name", "", "", usage));
}

namespace {

// A name that is not text names nothing the service would take; the run
// tells it by the flag or the argument it came from.
fendral::errors::Error TextRefusal(const std::string& name) {
  if (!pkg::protojson::ValidUTF8(name)) return std::make_shared<pkg::genutil::InvalidUTF8Error>("the name", name);
  return nullptr;
}

}  // namespace

fendral::errors::Error ArgName::Parse(const std::vector<std::string>& args) {
  if (!args.empty()) {
    if (!name_.empty()) {
      return cli::framework::clierrors::New("positional argument can not be used with flag '--name'");
    }
    name_ = args[0];
  }
  return TextRefusal(name_);
}

fendral::errors::Error ArgName::ArgTextRefusal(const std::vector<std::string>& args) const {
  return args.empty() ? nullptr : TextRefusal(args[0]);
}

}  // namespace cli::argname
