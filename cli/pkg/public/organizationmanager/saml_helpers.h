// Pieces the organization-manager commands share: the one-line text form of
// a message in table cells and the commands' common start (SDK, then
// configuration).
//
//   RunStart run;
//   ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
#pragma once

#include <string>

#include <google/protobuf/message.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/one_line_text.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "sdk/sdk.h"

namespace cli::public_::organizationmanager {

using encoder::OneLineText;

// The SDK and the run's configuration, in this order; an error of either is
// returned unchanged.
struct RunStart {
  sdk::SDK* sdk = nullptr;
  config::Config config;

  fendral::errors::Error Load(const pkg::context::Context& ctx, framework::Deps& deps);
};

}  // namespace cli::public_::organizationmanager
