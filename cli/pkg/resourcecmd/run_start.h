// The start of every run: the SDK and the run's configuration, with the
// organization of a kind scoped by --organization-id.
//
//   ORU_RETURN_IF_ERROR(pieces::Start(ctx, deps, sdk_, config_));
#pragma once

#include <functional>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;

// --organization-id of a kind in an organization.
class OrganizationFlag {
 public:
  explicit OrganizationFlag(bool scoped) : scoped_(scoped) {}
  // Binds the flag for a scoped kind.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  bool scoped() const { return scoped_; }
  // For a scoped kind, the run's organization becomes the flag's when it was
  // given.
  void Apply(config::Config& config) const;

 private:
  bool scoped_;
  cmdcommon::OrganizationCmd organization_;
};

// The command's own checks that come once the SDK is taken and before the
// configuration is (a list limit, a flag rule); null: none.
using AfterSDK = std::function<Error()>;

// The start of every run: the SDK and then the run's configuration, into the
// command's own fields, `after_sdk` between them; the first error is
// returned unchanged.
Error Start(const framework::Context& ctx, framework::Deps& deps, sdk::SDK*& sdk, config::Config& config,
            const AfterSDK& after_sdk = nullptr);
// The same with the organization of a kind scoped by --organization-id.
Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization, sdk::SDK*& sdk,
            config::Config& config, const AfterSDK& after_sdk = nullptr);

}  // namespace cli::resourcecmd::pieces
