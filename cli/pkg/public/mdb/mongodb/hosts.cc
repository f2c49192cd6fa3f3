// The keys of `--host`, and the shards subgroup.
#include "cli/pkg/public/mdb/mongodb/hosts.h"

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::mongodb {

namespace {

// Builds one variant of the `--host` rows. The pushes fix the row order: shard-name, when asked
// for, stands ahead of zone-id in `before`, and assign-public-ip goes into `after`.
hostspec::HostRows MakeHostRows(bool type, bool shard_name) {
  hostspec::HostRows rows;
  if (shard_name) rows.before.push_back({.flag = "shard-name", .usage = "Host shard name."});
  rows.before.push_back({.flag = "zone-id", .usage = "ID of the availability zone where the new host should reside."});
  rows.after.push_back({.flag = "assign-public-ip",
                        .type = rc::ValueType::kBool,
                        .usage = "Assign a public IP address to the host being added."});
  // `at` matches the index zone-id has in `before`: 1 when shard-name was pushed ahead of it, 0
  // when zone-id is the first row. A new row pushed ahead of zone-id shifts that index, so the two
  // have to change together.
  if (type) {
    rows.type = hostspec::TypeKey{
        .def = "mongod",
        .usage = "Type of the host to be created. Supported values: 'mongod', 'mongos', 'mongocfg', 'mongoinfra'.",
        .error = "unknown host type: '{}', supported values: 'mongod', 'mongos', 'mongocfg', 'mongoinfra'",
        .at = shard_name ? size_t{1} : size_t{0}};
  }
  rows.subnets_each_alone = true;
  return rows;
}

}  // namespace

const hostspec::HostRows& MongoHostRows(bool type, bool shard_name) {
  // All four variants are built once, on the first call, and never deleted, so a returned
  // reference stays valid until the process ends.
  static const auto* const kRows = new std::vector<hostspec::HostRows>{
      MakeHostRows(false, false), MakeHostRows(false, true), MakeHostRows(true, false), MakeHostRows(true, true)};
  // The index counts 2 for type and 1 for shard_name, so the list above must keep its order: type
  // alone gives 2, the MakeHostRows(true, false) entry, and both together give 3.
  return (*kRows)[(type ? 2 : 0) + (shard_name ? 1 : 0)];
}

// Get, add and delete work on the shard kind, while list goes through the cluster kind and reads
// its items from the `shards` field of the ListShards answer. The hosts of a new shard are
// described without the type and shard-name keys, hence MongoHostRows(false, false) in add.
framework::Command ShardsCMD() {
  const engine::Engine& mongo = MongoDBEngine();
  const rc::Kind shard = engine::ShardKind(mongo);
  encoder::MustRegisterFieldTable(shard.resource, {{"NAME", "name"}});
  const std::string flags = rc::kAllFlags;
  return Command{
      .use = "shards",
      .aliases = {"shard"},
      .short_help = "Manage shards in a MongoDB cluster.",
      .sub_commands = {
          Command{.use = "get <SHARD-NAME> [<SHARD-NAME>...]" + flags,
                  .short_help = "Get information about a shard in a MongoDB cluster.",
                  .bind_runner = rc::Get(shard, "GetShard")},
          rc::ListLeaf(
              "List shards for a MongoDB cluster.",
              rc::ListItems(engine::ClusterKind(mongo, rc::Naming::kFlagPair),
                            {.method = "ListShards", .items_field = "shards", .paging = rc::Paging::kOnePage})),
          rc::Leaf("add <SHARD-NAME>" + flags, "Create new shard for the cluster in the specified availability zones.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Create(shard, {.method = "AddShard",
                                                  .extras = {engine::HostSpecsExtra(
                                                      std::string(kPackage) + "HostSpec", MongoHostRows(false, false),
                                                      "Configurations for MongoDB hosts that should be added to the "
                                                      "shard.")},
                                                  .arg_path = "shard_name"}),
                               {"name", "cluster-id", "cluster-name", "async"})),
          Command{.use = "delete <SHARD-NAME> [<SHARD-NAME>]" + flags,
                  .short_help = "Delete a shard.",
                  .bind_runner = rc::Delete(shard, {.method = "DeleteShard"})},
      }};
}

}  // namespace cli::public_::mdb::mongodb
