// The text tables that the core itself declares: lists of operations.
#pragma once

namespace cli::public_::internal::encoders {

// Registers the tables once per process; later calls do nothing.
void Register();

}  // namespace cli::public_::internal::encoders
