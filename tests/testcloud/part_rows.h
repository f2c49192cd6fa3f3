// The cluster-part rows that most managed-database engines share, as
// functions of the engine's names, so that an engine's table reads
//
//   constexpr PartKind kParts[] = {
//       Databases(MY "DatabaseService", MY "Database", MY "ClusterService"),
//       Users(MY "UserService", MY "User", MY "ClusterService", "permission"),
//       Hosts(MY "ClusterService", MY "Host", {"role", "MASTER"}, {"role", "REPLICA"}),
//   };
//
// and an engine that differs changes the row it gets (a method more, another
// source of parts).
#pragma once

#include <string_view>

#include "tests/testcloud/cluster_parts.h"

namespace tests::testcloud {

// Databases by database_name: Get, List, Create from database_spec, Delete;
// those of the create request's database_specs too.
constexpr PartKind Databases(std::string_view service, std::string_view type, std::string_view owner) {
  return {.service = service,
          .type = type,
          .owner_service = owner,
          .name_field = "database_name",
          .methods = {{{"Get", PartVerb::kGet},
                       {"List", PartVerb::kList},
                       {"Create", PartVerb::kCreate, "database_spec"},
                       {"Delete", PartVerb::kDelete}}},
          .with_owner = {{{"Create", "database_specs"}}}};
}

// Users by user_name: Get, List, Create from user_spec, Update by mask,
// Delete, and grants of permissions by database; `revoke` is the revoke
// request's field, a permission or its database's name. Those of the create
// request's user_specs too.
constexpr PartKind Users(std::string_view service, std::string_view type, std::string_view owner,
                         std::string_view revoke) {
  return {.service = service,
          .type = type,
          .owner_service = owner,
          .name_field = "user_name",
          .methods = {{{"Get", PartVerb::kGet},
                       {"List", PartVerb::kList},
                       {"Create", PartVerb::kCreate, "user_spec"},
                       {"Update", PartVerb::kUpdate},
                       {"Delete", PartVerb::kDelete},
                       {"GrantPermission", PartVerb::kGrant, "permission", "permissions", "database_name"},
                       {"RevokePermission", PartVerb::kRevoke, revoke, "permissions", "database_name"}}},
          .with_owner = {{{"Create", "user_specs"}}}};
}

// Hosts of the cluster service by host_name ("host-N.<cluster>" when a spec
// names none): ListHosts, AddHosts from host_specs, DeleteHosts by
// host_names, UpdateHosts by update_host_specs each with its mask; those of
// the create and restore requests' host_specs too. A new host is alive, the
// cluster's first takes `first` and the others `other` (unless empty).
constexpr PartKind Hosts(std::string_view service, std::string_view type, PartValue first = {},
                         PartValue other = {}) {
  return {.service = service,
          .type = type,
          .owner_service = service,
          .name_field = "host_name",
          .methods = {{{"ListHosts", PartVerb::kList},
                       {"AddHosts", PartVerb::kCreate, "host_specs"},
                       {"DeleteHosts", PartVerb::kDelete, "host_names"},
                       {"UpdateHosts", PartVerb::kUpdate, "update_host_specs"}}},
          .with_owner = {{{"Create", "host_specs"}, {"Restore", "host_specs"}}},
          .defaults = {{{"health", "ALIVE"}, other}},
          .first = first,
          .generated_name = "host-{n}.{owner}"};
}

// Shards of the cluster service by shard_name, each made from its add
// request: GetShard, ListShards, AddShard, DeleteShard.
constexpr PartKind Shards(std::string_view service, std::string_view type) {
  return {.service = service,
          .type = type,
          .owner_service = service,
          .name_field = "shard_name",
          .methods = {{{"GetShard", PartVerb::kGet},
                       {"ListShards", PartVerb::kList},
                       {"AddShard", PartVerb::kCreate},
                       {"DeleteShard", PartVerb::kDelete}}},
          .renames = {{{"shard_name", "name"}}}};
}

// Hosts that come and go with their shards: also those of AddShard's
// host_specs, which take its shard_name, and gone with DeleteShard's.
constexpr PartKind ShardHosts(PartKind hosts) {
  hosts.with_owner[2] = {"AddShard", "host_specs", "shard_name"};
  hosts.dropped_with = {"DeleteShard", "shard_name"};
  return hosts;
}

}  // namespace tests::testcloud
