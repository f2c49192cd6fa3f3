// The group's engine row and what its commands share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::public_::mdb::redis {

// The shards subgroup.
framework::Command ShardsCMD();

// How a Redis cluster is named on the command line.
const resolver::Description& ClusterDescription();
// The group's engine row.
const engine::Engine& RedisEngine();

// The text line of a log record.
std::string FormatRedisLogLine(const engine::LogRecord& record);

// The settings sets shown with only the user's settings unless get's
// --full: the unversioned one and those of 6.2 and 7.0; the older sets
// stay whole.
void ShortenConfig(google::protobuf::Message& cluster);

// The hand-written cluster and hosts commands.
std::shared_ptr<framework::BindRunner> ClusterCreate(bool restore);
std::shared_ptr<framework::BindRunner> ClusterUpdate();
std::shared_ptr<framework::BindRunner> ClusterUpdateConfig();
// One mask for every named host; a sharded cluster's hosts take no replica
// priority, so one given for them is refused.
std::shared_ptr<framework::BindRunner> HostsUpdate();

// The keys of `--host`: with the shard name (create, hosts add) or without
// it (restore); shards add takes no shard name and refuses a priority.
const hostspec::HostRows& HostRows(bool shard_name);
const hostspec::HostRows& ShardHostRows();
// What a host's owner sets on it, as keys of `--host` and as flags of
// hosts update: its public address and its replica priority.
const std::vector<resourcecmd::Field>& HostSettingRows();

}  // namespace cli::public_::mdb::redis
