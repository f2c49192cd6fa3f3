/*
 * Supplies the descriptions through which kms commands take their key argument, one for each kind
 * of key. Each joins a flag stem and its help texts with two resolvers, the first for names and
 * the second for ids, and the pair must belong to the same kind of key.
 */
#include "cli/pkg/public/kms/descriptions.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::kms {

// The pointer is set once, even with several threads calling, and the object is never deleted. A
// DataSpec can therefore keep the address in its key member, and no destructor runs at exit while
// something still refers to it.
const resolver::Description& SymmetricKeyDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("symmetric-key", "Symmetric key name.", "Symmetric key id.",
                                                     sdk::sdkresolvers::SymmetricKeyResolver,
                                                     resolver::SymmetricKeyArgResolver));
  return *kDesc;
}

const resolver::Description& AsymmetricEncryptionKeyDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "asymmetric-encryption-key", "Asymmetric encryption key name.", "Asymmetric encryption key id.",
          sdk::sdkresolvers::AsymmetricEncryptionKeyResolver, resolver::AsymmetricEncryptionKeyArgResolver));
  return *kDesc;
}

const resolver::Description& AsymmetricSignatureKeyDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "asymmetric-signature-key", "Asymmetric signature key name.", "Asymmetric signature key id.",
          sdk::sdkresolvers::AsymmetricSignatureKeyResolver, resolver::AsymmetricSignatureKeyArgResolver));
  return *kDesc;
}

}  // namespace cli::public_::kms
