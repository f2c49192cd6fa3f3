// The zone a hand-written dns command names, and the opening of its run:
// the SDK, the configuration, then the zone resolved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "sdk/sdk.h"

namespace cli::public_::dns {

class ZoneArg {
 public:
  // The positional name or id with --id and --name.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The SDK and the configuration, then the zone resolved; errors are
  // returned unchanged, a resolution error before any other call.
  fendral::errors::Result<sdk::SDK*> Resolve(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args);
  const std::string& ID() const { return arg_->ID(); }

 private:
  std::shared_ptr<resolver::Arg> arg_;
};

}  // namespace cli::public_::dns
