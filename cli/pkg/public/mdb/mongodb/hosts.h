// The keys of `--host` of the commands that describe new hosts.
#pragma once

#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"

namespace cli::public_::mdb::mongodb {

// With the "type" key (default "mongod") or not, with the "shard-name" key
// or not; every host's subnet is looked up on its own.
const hostspec::HostRows& MongoHostRows(bool type, bool shard_name);

}  // namespace cli::public_::mdb::mongodb
