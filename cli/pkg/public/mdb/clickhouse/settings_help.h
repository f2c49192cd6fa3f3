// The usages of the two settings flags, each with its table of keys: the
// cluster's `--set` (ClickhouseConfig) and the user's `--settings`
// (UserSettings). Made from constant rows when a command asks for them.
#pragma once

#include <string>

namespace cli::public_::mdb::clickhouse {

std::string ClusterSettingsUsage();
std::string UserSettingsUsage();

}  // namespace cli::public_::mdb::clickhouse
