#include "cli/pkg/public/kms/descriptions.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::kms {

const resolver::Description& SymmetricKeyDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("symmetric-key", "Symmetric key name.", "Symmetric key id.",
                                                     sdk::sdkresolvers::SymmetricKeyResolver,
                                                     resolver::SymmetricKeyArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::kms
