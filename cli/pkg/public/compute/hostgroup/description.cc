#include "cli/pkg/public/compute/common/description.h"

#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::compute::hostgroup {

const resolver::Description& Description() {
  static const resolver::Description* const kDesc = new resolver::Description(
      common::FolderKindDescription("host-group", "Host group name.", "Host group id.",
                                    sdk::sdkresolvers::HostGroupResolver, resolver::HostGroupArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::compute::hostgroup
