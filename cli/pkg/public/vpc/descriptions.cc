#include "cli/pkg/public/vpc/descriptions.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::vpc {

const resolver::Description& SubnetDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "subnet", "Subnet name.", "Subnet id.", sdk::sdkresolvers::SubnetResolver, resolver::SubnetArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::vpc
