#include "cli/pkg/public/compute/common/named_create.h"

#include "cli/pkg/public/compute/common/run.h"
#include "cli/pkg/public/compute/compute.h"

namespace cli::public_::compute::common {

void NamedCreate::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view name_usage,
                            std::string_view description_usage) {
  name.BindFlags(fs, name_usage);
  fs.String(&description, "description", "", "", description_usage);
  flags::StringMapVar(fs, &labels, "labels", {}, kLabelsUsage);
}

fendral::errors::Result<std::pair<sdk::SDK*, config::Config>> NamedCreate::Open(const pkg::context::Context& ctx,
                                                                                framework::Deps& deps,
                                                                                const std::vector<std::string>& args) {
  ORU_ASSIGN_OR_RETURN(auto opened, GetSDKAndConfig(ctx, deps));
  ORU_RETURN_IF_ERROR(name.Parse(args));
  return opened;
}

}  // namespace cli::public_::compute::common
