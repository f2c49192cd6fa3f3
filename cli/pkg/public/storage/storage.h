// The storage group: object-storage buckets, named by their bucket name.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::storage {

framework::Command CMD();

}  // namespace cli::public_::storage
