#include "cli/pkg/public/dns/zone_arg.h"

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/public/compute/common/run.h"
#include "cli/pkg/public/dns/dns.h"

namespace cli::public_::dns {

void ZoneArg::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  arg_ = ZoneDescription().BindArg(flags);
}

fendral::errors::Result<sdk::SDK*> ZoneArg::Resolve(const framework::Context& ctx, framework::Deps& deps,
                                                    const framework::Args& args) {
  return compute::common::GetSDKAndResolve(ctx, deps, *arg_, args);
}

}  // namespace cli::public_::dns
