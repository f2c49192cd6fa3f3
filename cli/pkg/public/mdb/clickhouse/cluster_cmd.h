// The group's engine row and what its commands share: how a ClickHouse
// cluster is named on the command line, its parts as kinds, the line a
// server log record prints as, and the flags of its own beside the rows.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::public_::mdb::clickhouse {

// The subgroups the group builds itself, in the group's order.
framework::Command ClusterCMD();
framework::Command ShardsCMD();
framework::Command ShardGroupsCMD();
framework::Command DatabaseCMD();
framework::Command UserCMD();
framework::Command MlModelCMD();
framework::Command FormatSchemaCMD();
framework::Command VersionCMD();

// How a ClickHouse cluster is named on the command line.
const resolver::Description& ClusterDescription();
// The group's engine row.
const engine::Engine& ClickhouseEngine();

// The three resource flags of a host kind ("<prefix>resource-preset",
// "<prefix>disk-size", "<prefix>disk-type") into the Resources at `path`.
struct ResourceUsages {
  std::string preset, size, type;
};
struct ResourceDefaults {
  std::string preset, size, type;
};
std::vector<resourcecmd::Field> ResourceRows(const std::string& flag_prefix, const std::string& path,
                                             const ResourceUsages& usages, const ResourceDefaults& defaults);
// The usages of create's and shards add's ClickHouse resources.
const ResourceUsages& ClickhouseResourceUsages();

// create's (true) or restore's configuration flags, the access switches
// aside.
std::vector<resourcecmd::Field> ConfigFlags(bool create);
// update's configuration flags, the access switches aside.
std::vector<resourcecmd::Field> UpdateConfigFlags();

// The keys of --host of each command that takes hosts.
const hostspec::HostRows& CreateHostRows();
const hostspec::HostRows& AddHostRows();
const hostspec::HostRows& ShardHostRows();
const hostspec::HostRows& ZookeeperHostRows();

// "<host>: <time> [ <thread> ] {<query id>} <<severity>> <component>: <message>".
std::string FormatClickhouseLogLine(const engine::LogRecord& record);

// The commands that change one list of the cluster's ClickHouse settings.
std::shared_ptr<framework::BindRunner> SetCompression();
std::shared_ptr<framework::BindRunner> ClearCompression();
std::shared_ptr<framework::BindRunner> AddGraphiteRollup();
std::shared_ptr<framework::BindRunner> RemoveGraphiteRollup();

// The external dictionaries' commands, and the text of one cell of their
// table ("SOURCE", "STRUCTURE", "LIFETIME", "LAYOUT TYPE").
std::shared_ptr<framework::BindRunner> ListExternalDictionaries();
std::shared_ptr<framework::BindRunner> AddExternalDictionary();
std::shared_ptr<framework::BindRunner> RemoveExternalDictionary();
std::string DictionaryCellJson(const google::protobuf::Message& dict, const std::string& column);

// The users' --settings and --quota of create; update (its own mask); the
// quota commands.
std::shared_ptr<resourcecmd::Extra> UserCreateSettings();
std::shared_ptr<framework::BindRunner> UserUpdate();
std::shared_ptr<framework::BindRunner> UserAddQuota();
std::shared_ptr<framework::BindRunner> UserUpdateQuota();
std::shared_ptr<framework::BindRunner> UserRemoveQuota();

// --admin-password, --read-admin-password, --generate-admin-password: a
// password given, read from input or generated, into the config spec's
// admin_password (nothing when none of them is given). In an update the
// three flags change one mask path.
std::shared_ptr<resourcecmd::Extra> AdminPassword();
// --cloud-storage and the four settings of the object storage. In create and
// restore the settings count only with --cloud-storage, which alone decides
// whether cloud_storage is sent; in an update (`update`) each given flag
// sets its field under its own mask path.
std::shared_ptr<resourcecmd::Extra> CloudStorage(bool update);
// restore's --backup-id: the first id the backup restored, the others the
// additional ones, in order.
std::shared_ptr<resourcecmd::Extra> BackupIds();

}  // namespace cli::public_::mdb::clickhouse
