// The group's engine row and what its commands share: how a MongoDB cluster
// is named on the command line, the server roles, the version's spec member
// and the line a log record prints as.
#pragma once

#include <array>
#include <string>
#include <utility>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::mdb::mongodb {

// The subgroups the group builds itself.
framework::Command DatabaseCMD();
framework::Command UserCMD();
framework::Command ShardsCMD();

// The cluster commands built in cluster_write.cc and update_config.cc.
std::shared_ptr<framework::BindRunner> ClusterCreate();
std::shared_ptr<framework::BindRunner> ClusterRestore();
std::shared_ptr<framework::BindRunner> ClusterUpdate();
std::shared_ptr<framework::BindRunner> ClusterUpdateConfig();
std::shared_ptr<framework::BindRunner> ClusterEnableSharding();

// How a MongoDB cluster is named on the command line.
const resolver::Description& ClusterDescription();
// The group's engine row.
const engine::Engine& MongoDBEngine();

// The package of the group's schema, with its trailing dot.
inline constexpr char kPackage[] = "zarvok.cloud.mdb.mongodb.v1.";

// The roles whose settings `--set` keys may name by a prefix, in the order
// their settings are written.
inline constexpr std::array<const char*, 3> kSettingsRoles = {"mongod", "mongos", "mongocfg"};

// "mongocfg.net.x" -> {"mongocfg", "net.x"}; the whole key lower-cased; a
// first part that is no settings role stays in the path of mongod.
std::pair<std::string, std::string> GetPrefixFromFlag(const std::string& key);

// "5.0" -> "mongodb_spec_5_0", the member of ConfigSpec that holds a plain
// version's spec; any other text is the error "unknown or undefined Mongo DB
// version: <text>".
fendral::errors::Result<std::string> SpecMember(const std::string& version);
// "config_spec." and the member.
fendral::errors::Result<std::string> GetMongoConfigUpdateMaskPrefix(const std::string& version);
// The six plain versions.
const std::vector<std::string>& Versions();

// The text line of a server log record.
std::string FormatMongoDBLogLine(const engine::LogRecord& record);

}  // namespace cli::public_::mdb::mongodb
