// How key-management objects are named on the command line: a key by id, or
// by its name in the profile's folder.
//
//   auto key = kms::SymmetricKeyDescription().BindFlag(fs);  // --symmetric-key-id/-name
#pragma once

#include "cli/pkg/resolver/arg.h"

namespace cli::public_::kms {

// Each built on first use and kept for the life of the program.
const resolver::Description& SymmetricKeyDescription();
const resolver::Description& AsymmetricEncryptionKeyDescription();
const resolver::Description& AsymmetricSignatureKeyDescription();

}  // namespace cli::public_::kms
