// What every managed-database engine of the test cloud shares, by
// reflection: a cluster's configuration made from its request's config_spec
// and changed by an update's config_spec.* mask paths, and backups made by the
// cluster service's Backup that a Restore needs. An engine names these in its
// rows (test_cloud_engines.h):
//
//   {PG "ClusterService.Create", Change::kCustom, "", "", ConfigFromSpec},
//   .backups = {.cluster_service = PG "ClusterService", .backup_service = PG "BackupService"},
#pragma once

#include <array>
#include <string_view>

#include <grpcpp/support/status.h>

#include "tests/testcloud/cluster_parts.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

class TestCloud;

// Create and Restore: the cluster's `config` from the request's config_spec,
// every field by CopyShaped's rules (the settings member of the version into
// the user settings of the cluster's member of that version, with stock
// defaults and the settings in force); where the spec has a version member,
// the version text ("15", "5.7", "4.4-enterprise") chooses it, and a member
// of another version, an unknown version or neither is INVALID_ARGUMENT. The
// cluster is left running and alive.
grpc::Status ConfigFromSpec(const google::protobuf::Message& request, google::protobuf::Message* cluster);

// Update: every mask path must name a request field, and each config_spec.*
// path is applied below the cluster's config by CopyShaped's rules
// (config_spec.mysql_config_8_0.max_connections onto
// config.mysql_config_8_0.user_config.max_connections); settings of a version
// the cluster does not run are INVALID_ARGUMENT, as is an empty mask.
grpc::Status UpdateConfigFromSpec(const google::protobuf::Message& request, google::protobuf::Message* cluster);

// The cluster service's Backup makes a backup of the cluster that
// `backup_service` keeps ("backup-N", in the cluster's folder, its
// source_cluster_id the cluster's, its id in the operation's metadata), with
// the literals of `values`; its Restore, a maker row, finds the request's
// backup_id there (NOT_FOUND otherwise, making nothing) and, when the request
// names no folder, puts the new cluster in the backup's.
struct BackupRow {
  std::string_view cluster_service;  // "package.ClusterService"
  std::string_view backup_service;   // "package.BackupService"
  std::array<PartValue, 4> values = {};
};

void InstallBackups(TestCloud& cloud, const BackupRow& row);

}  // namespace tests::testcloud
