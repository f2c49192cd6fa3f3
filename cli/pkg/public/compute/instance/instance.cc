/*
 * Builds the objects that the instance commands share: the description that binds the instance
 * argument, the kind that points at that description, and one error value. Each is made on first
 * use and never freed, so references to it stay valid until the process ends. Both BindFlags
 * methods fill arg_ from the description and must run before the argument is resolved.
 */
#include "cli/pkg/public/compute/instance/instance.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/common/description.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::instance {

const resolver::Description& InstanceDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(common::FolderKindDescription(
      "instance", "Instance name.", "Instance id.", sdk::sdkresolvers::InstanceResolver, resolver::InstanceArgResolver));
  return *kDesc;
}

const resourcecmd::Kind& InstanceKind() {
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .description = &InstanceDescription(),
      .service = kService,
      .id_field = "instance_id",
      .resource = "zarvok.cloud.compute.v1.Instance",
  };
  return *kKind;
}

const fendral::errors::Error& ErrNotCOI() {
  // A single object for the whole process is what lets callers compare by identity.
  static const fendral::errors::Error* const kErr =
      new fendral::errors::Error(framework::clierrors::New("not created with Docker container optimized image"));
  return *kErr;
}

void InstanceCmd::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  arg_ = InstanceDescription().BindArg(flags);
}

void InstanceCmdMultiple::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  arg_ = resolver::MultipleObjectsArg{.FlagArg = InstanceDescription().BindArg(flags), .Args = {}};
}

}  // namespace cli::public_::compute::instance
