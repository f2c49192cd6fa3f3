// The PostgreSQL clients against the test cloud: a call through every
// client, the cluster's life with its settings, hosts, databases and users,
// backups and restore, the log stream to its end, to a failure and held open
// until the client cancels, and the passwords masked in the payload log
// while the cloud receives them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logcore/logcore.h"
#include "cli/pkg/framework/sdk_dial_options.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/ioutil2/writer.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/postgresql_engine.h"
#include "zarvok/cloud/mdb/postgresql/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/user_service.oru.pb.h"

namespace {

namespace pg = zarvok::cloud::mdb::postgresql::v1;
using fendral::errors::TextOf;
using tests::testcloud::LogEntry;
using tests::testcloud::kPostgreSQLStreamLogs;

// Every iterator the generator names, and no client for the performance
// diagnostics service (the build has no header for it).
using Iterators = std::tuple<pg::ClusterIterator, pg::ClusterBackupsIterator, pg::ClusterHostsIterator,
                             pg::ClusterLogsIterator, pg::ClusterOperationsIterator, pg::BackupIterator,
                             pg::DatabaseIterator, pg::ResourcePresetIterator, pg::UserIterator>;
// Both clients look their endpoint up under this one id, so a single missing "managed-postgresql"
// entry disables them together. MissingEndpoint below relies on the same text in its expected
// error.
static_assert(pg::ClusterServiceClient::kServiceId == std::string_view("managed-postgresql"));
static_assert(pg::UserServiceClient::kServiceId == std::string_view("managed-postgresql"));

using oru::testing::Unpacked;

// Takes any range whose elements have name() and role(), and keeps the order of the input, so the
// expectations built on it check order as well as content. A first host of cluster X that is the
// master comes out as "host-1.X:MASTER".
template <typename T>
std::vector<std::string> HostNames(const T& hosts) {
  std::vector<std::string> names;
  for (const auto& h : hosts) names.push_back(h.name() + ":" + pg::Host::Role_Name(h.role()));
  return names;
}

// The base fixture supplies ctx_, sdk_ and cloud_; this class adds a cluster client and the
// request and host helpers that the tests share. Calls go through the clients, while cloud_ lets a
// test look behind them at stored parts and received calls.
class PostgresqlClientsTest : public oru::testing::CloudClientsTest {
 protected:
  // Returns a fresh message by value, so a test may change its copy freely. Other tests depend on
  // its contents: two host specs make host-1 and host-2, alice owns db1 and holds one permission
  // on it, and max_connections is 200 where the default is 100.
  pg::CreateClusterRequest CreateRequest() {
    pg::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("orders");
    create.set_environment(pg::Cluster::PRODUCTION);
    create.set_network_id("network-1");
    auto* spec = create.mutable_config_spec();
    spec->set_version("15");
    spec->mutable_postgresql_config_15()->mutable_max_connections()->set_value(200);
    spec->mutable_resources()->set_resource_preset_id("preset-small");
    // One spec per host, with only the zone set. The names are generated by the cloud, and the
    // lifecycle test expects the first host to become the master and the second a replica.
    for (const char* zone : {"zone-a", "zone-b"}) create.add_host_specs()->set_zone_id(zone);
    auto* db = create.add_database_specs();
    db->set_name("db1");
    db->set_owner("alice");
    auto* user = create.add_user_specs();
    user->set_name("alice");
    user->set_password("alice-password-1");
    // This first grant counts in DatabasesAndUsers, where adding db3 brings alice to two
    // permissions.
    user->add_permissions()->set_database_name("db1");
    return create;
  }
  // Creates the cluster of CreateRequest; its id.
  std::string CreateCluster() {
    auto op = clusters_.Create(ctx_, CreateRequest());
    // EXPECT is used because the fatal ASSERT macros return without a value and cannot stand in a
    // function that returns a string. After a failure the caller goes on with an empty id.
    EXPECT_TRUE(op.ok()) << TextOf(op.error());
    return op.ok() ? Unpacked<pg::Cluster>(op->response()).id() : "";
  }
  // Reads the hosts through the iterator instead of one ListHosts call and gives them as
  // "name:role". A failed listing is reported here and yields an empty list, so the caller's
  // comparison then fails too.
  std::vector<std::string> Hosts(const std::string& cluster_id) {
    pg::ListClusterHostsRequest list;
    list.set_cluster_id(cluster_id);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    return hosts.ok() ? HostNames(*hosts) : std::vector<std::string>{};
  }

  void SetUp() override {
    // The base goes first because the next line already uses sdk_.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<pg::ClusterServiceClient>();
  }

  // Holds no connection until SetUp replaces it with a client of sdk_. MissingEndpoint assigns it
  // again after changing the service list.
  pg::ClusterServiceClient clusters_{nullptr};
};

// Create builds the cluster from its spec, with the settings member of its
// version and the hosts, databases and users of the specs; Update applies
// its mask into the settings of that version only; the verbs answer with the
// changed cluster; a delete drops the parts.
TEST_F(PostgresqlClientsTest, ClusterLifecycle) {
  auto created = clusters_.Create(ctx_, CreateRequest());
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto cluster = Unpacked<pg::Cluster>(created->response());
  const std::string id = cluster.id();
  EXPECT_EQ(Unpacked<pg::CreateClusterMetadata>(created->metadata()).cluster_id(), id);
  EXPECT_EQ(cluster.status(), pg::Cluster::RUNNING);
  // A reference into the named cluster message, which stays alive to the end of the test. It reads
  // the version 15 member, the one that CreateRequest filled.
  const auto& set = cluster.config().postgresql_config_15();
  EXPECT_EQ(cluster.config().version(), "15");
  EXPECT_EQ(set.user_config().max_connections().value(), 200);
  EXPECT_EQ(set.default_config().max_connections().value(), 100);
  // The effective settings are the defaults overlaid with the user's: max_connections is 200 from
  // the user over the default 100, and work_mem, which the user left out, equals the default.
  EXPECT_EQ(set.effective_config().max_connections().value(), 200);
  EXPECT_EQ(set.effective_config().work_mem().value(), set.default_config().work_mem().value());
  EXPECT_EQ(cluster.config().resources().resource_preset_id(), "preset-small");
  EXPECT_EQ(Hosts(id), (std::vector<std::string>{"host-1." + id + ":MASTER", "host-2." + id + ":REPLICA"}));

  // This one message serves three calls. Its mask holds "description" at index 0 and a settings
  // path at index 1, and the two refused calls below replace only index 1.
  pg::UpdateClusterRequest update;
  update.set_cluster_id(id);
  update.set_description("orders of the shop");
  update.mutable_config_spec()->mutable_postgresql_config_15()->mutable_work_mem()->set_value(8388608);
  update.mutable_update_mask()->add_paths("description");
  update.mutable_update_mask()->add_paths("config_spec.postgresql_config_15.work_mem");
  auto updated = clusters_.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  // Declared as a value, so the settings are copied out of the unpacked response and do not depend
  // on how long that temporary message lives.
  const auto changed = Unpacked<pg::Cluster>(updated->response()).config().postgresql_config_15();
  EXPECT_EQ(changed.user_config().work_mem().value(), 8388608);
  // The update message carries no max_connections, yet 200 remains, because the mask names only
  // work_mem inside the settings. Replacing the whole settings member would lose it.
  EXPECT_EQ(changed.user_config().max_connections().value(), 200);
  EXPECT_EQ(changed.effective_config().work_mem().value(), 8388608);
  // Settings of another version, and an unknown path, are refused and change nothing.
  update.mutable_update_mask()->set_paths(1, "config_spec.postgresql_config_14.work_mem");
  EXPECT_EQ(TextOf(clusters_.Update(ctx_, update).error()),
            "rpc error: code = InvalidArgument desc = config_spec.postgresql_config_14.work_mem: the cluster runs "
            "version 15");
  // The path at index 0 is still valid here, so one bad path is enough for the whole update to be
  // refused.
  update.mutable_update_mask()->set_paths(1, "config_spec.no_such_field");
  EXPECT_NE(TextOf(clusters_.Update(ctx_, update).error()).find("unknown field path"), std::string::npos);

  pg::StopClusterRequest stop;
  stop.set_cluster_id(id);
  auto stopped = clusters_.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(Unpacked<pg::Cluster>(stopped->response()).status(), pg::Cluster::STOPPED);
  // Starting again after the stop matters for the later Get, which expects RUNNING.
  pg::StartClusterRequest start;
  start.set_cluster_id(id);
  ASSERT_TRUE(clusters_.Start(ctx_, start).ok());
  pg::MoveClusterRequest move;
  move.set_cluster_id(id);
  move.set_destination_folder_id("folder-2");
  auto moved = clusters_.Move(ctx_, move);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(Unpacked<pg::MoveClusterMetadata>(moved->metadata()).destination_folder_id(), "folder-2");
  pg::RescheduleMaintenanceRequest reschedule;
  reschedule.set_cluster_id(id);
  // The SPECIFIC_TIME type goes with delayed_until; the same second must come back in the
  // cluster's planned operation.
  reschedule.set_reschedule_type(pg::RescheduleMaintenanceRequest::SPECIFIC_TIME);
  reschedule.mutable_delayed_until()->set_seconds(1900000000);
  auto rescheduled = clusters_.RescheduleMaintenance(ctx_, reschedule);
  ASSERT_TRUE(rescheduled.ok());
  EXPECT_EQ(Unpacked<pg::Cluster>(rescheduled->response()).planned_operation().delayed_until().seconds(), 1900000000);
  // The request names no host, so the cloud picks the new master. With two hosts the roles simply
  // swap: host-1 turns from MASTER to REPLICA and host-2 the other way.
  pg::StartClusterFailoverRequest failover;
  failover.set_cluster_id(id);
  ASSERT_TRUE(clusters_.StartFailover(ctx_, failover).ok());
  EXPECT_EQ(Hosts(id), (std::vector<std::string>{"host-1." + id + ":REPLICA", "host-2." + id + ":MASTER"}));

  // A separate read shows that the changes were stored and not just echoed in the operation
  // responses: the folder from Move, the status from Start, and the description from the one
  // update that was accepted.
  pg::GetClusterRequest get;
  get.set_cluster_id(id);
  auto got = clusters_.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->folder_id(), "folder-2");
  EXPECT_EQ(got->status(), pg::Cluster::RUNNING);
  EXPECT_EQ(got->description(), "orders of the shop");
  pg::ListClustersRequest list;
  list.set_folder_id("folder-2");
  // The filter is an expression with the value in double quotes, hence the escapes. Finding the
  // cluster in folder-2 also shows that listing follows the move.
  list.set_filter("name = \"orders\"");
  auto listed = clusters_.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->size(), 1u);

  pg::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto operations = clusters_.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(operations.ok());
  std::vector<std::string> kinds;
  // Keeps only the message name of the packed metadata, the part after the last dot: a type URL
  // ending in "v1.StopClusterMetadata" gives "StopClusterMetadata".
  for (const auto& op : *operations) kinds.push_back(op.metadata().type_url().substr(op.metadata().type_url().rfind('.') + 1));
  // Operations come oldest first. UpdateClusterMetadata appears once although Update was called
  // three times, so a refused call leaves no operation behind. Any new changing call added above
  // must get its entry here, in order.
  EXPECT_EQ(kinds, (std::vector<std::string>{"CreateClusterMetadata", "UpdateClusterMetadata", "StopClusterMetadata",
                                             "StartClusterMetadata", "MoveClusterMetadata",
                                             "RescheduleMaintenanceMetadata", "StartClusterFailoverMetadata"}));

  pg::DeleteClusterRequest del;
  del.set_cluster_id(id);
  ASSERT_TRUE(clusters_.Delete(ctx_, del).ok());
  // Looks into the cloud's own store, since the API answers NotFound for a deleted cluster and
  // could not show whether its hosts are really gone.
  EXPECT_TRUE(cloud_->Parts().Parts(id, "zarvok.cloud.mdb.postgresql.v1.Host").empty());
  pg::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id);
  EXPECT_EQ(TextOf(clusters_.ListHosts(ctx_, hosts).error()),
            "rpc error: code = NotFound desc = Cluster " + id + " not found");
}

// A version text with the 1C suffix names its own settings member; a spec
// without a version is refused.
TEST_F(PostgresqlClientsTest, VersionChoosesTheSettingsMember) {
  auto create = CreateRequest();
  create.mutable_config_spec()->set_version("14-1c");
  // The settings members form a protobuf oneof, so touching the 14-1c member drops the version 15
  // settings that CreateRequest put there. That is why max_connections is expected to be the
  // default 100 below and not 200.
  create.mutable_config_spec()->mutable_postgresql_config_14_1c()->mutable_work_mem()->set_value(1048576);
  auto created = clusters_.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto cluster = Unpacked<pg::Cluster>(created->response());
  const auto& config = cluster.config();
  // Checked fatally before reading the member, because the getter of a oneof member that is not
  // set returns an empty default message and the later failures would mislead.
  ASSERT_EQ(config.postgresql_config_case(), pg::ClusterConfig::kPostgresqlConfig141C);
  EXPECT_EQ(config.postgresql_config_14_1c().effective_config().work_mem().value(), 1048576);
  EXPECT_EQ(config.postgresql_config_14_1c().default_config().max_connections().value(), 100);

  create.mutable_config_spec()->clear_version();
  // The settings are cleared along with the version, so the refusal is about the missing version
  // alone and not about a member that disagrees with it.
  create.mutable_config_spec()->clear_postgresql_config();
  EXPECT_EQ(TextOf(clusters_.Create(ctx_, create).error()),
            "rpc error: code = InvalidArgument desc = config_spec.version is required");
}

// Hosts: added with generated names, updated each by its own mask (settings
// merged into the host's), deleted by name.
TEST_F(PostgresqlClientsTest, Hosts) {
  const std::string id = CreateCluster();
  pg::AddClusterHostsRequest add;
  add.set_cluster_id(id);
  add.add_host_specs()->set_zone_id("zone-b");
  auto added = clusters_.AddHosts(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  // The cluster starts with host-1 and host-2, so the next generated name is host-3. The metadata
  // is the place where the caller learns it.
  const std::string third = "host-3." + id;
  EXPECT_EQ(Unpacked<pg::AddClusterHostsMetadata>(added->metadata()).host_names(0), third);

  pg::UpdateClusterHostsRequest update;
  update.set_cluster_id(id);
  auto* first = update.add_update_host_specs();
  first->set_host_name(third);
  first->set_replication_source("host-2." + id);
  // The priority is filled in but left out of this host's mask, so has_priority() must stay false
  // below.
  first->mutable_priority()->set_value(5);
  first->mutable_config_spec()->mutable_postgresql_config_15()->mutable_work_mem()->set_value(2097152);
  first->mutable_update_mask()->add_paths("replication_source");
  first->mutable_update_mask()->add_paths("config_spec.postgresql_config_15.work_mem");
  // Each spec in the request has its own mask. This one names only assign_public_ip, so the
  // replication source "ignored" must not reach host-1.
  auto* second = update.add_update_host_specs();
  second->set_host_name("host-1." + id);
  second->set_assign_public_ip(true);
  second->set_replication_source("ignored");
  second->mutable_update_mask()->add_paths("assign_public_ip");
  auto updated = clusters_.UpdateHosts(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<pg::UpdateClusterHostsMetadata>(updated->metadata()).host_names_size(), 2);
  // Reads the stored hosts directly, in the order they were added: index 0 is host-1 and index 2
  // is host-3. The type name given here is what makes the downcasts to pg::Host below valid.
  auto hosts = cloud_->Parts().Parts(id, "zarvok.cloud.mdb.postgresql.v1.Host");
  // Fatal, because the next lines index up to 2.
  ASSERT_EQ(hosts.size(), 3u);
  const auto& one = static_cast<const pg::Host&>(*hosts[0]);
  const auto& three = static_cast<const pg::Host&>(*hosts[2]);
  EXPECT_TRUE(one.assign_public_ip());
  EXPECT_EQ(one.replication_source(), "");
  EXPECT_EQ(three.replication_source(), "host-2." + id);
  EXPECT_FALSE(three.has_priority());
  EXPECT_EQ(three.config().postgresql_config_15().work_mem().value(), 2097152);
  EXPECT_EQ(three.zone_id(), "zone-b");

  // A change naming an unknown host changes nothing.
  update.mutable_update_host_specs(1)->set_host_name("host-9." + id);
  EXPECT_EQ(TextOf(clusters_.UpdateHosts(ctx_, update).error()),
            "rpc error: code = NotFound desc = Host host-9." + id + " not found");
  pg::DeleteClusterHostsRequest del;
  del.set_cluster_id(id);
  del.add_host_names(third);
  del.add_host_names("host-1." + id);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, del).ok());
  // The master host-1 is among the deleted, and the host that is left keeps its REPLICA role:
  // deletion in this cloud does not promote anyone.
  EXPECT_EQ(Hosts(id), (std::vector<std::string>{"host-2." + id + ":REPLICA"}));
}

// Databases and users are kept per cluster and name; a grant joins the
// user's permissions once, a revoke takes it away; a password change is
// taken but never shown.
TEST_F(PostgresqlClientsTest, DatabasesAndUsers) {
  const std::string id = CreateCluster();
  auto databases = sdk_->ServiceClient<pg::DatabaseServiceClient>();
  pg::CreateDatabaseRequest create_db;
  create_db.set_cluster_id(id);
  create_db.mutable_database_spec()->set_name("db2");
  create_db.mutable_database_spec()->set_owner("alice");
  auto db_op = databases.Create(ctx_, create_db);
  ASSERT_TRUE(db_op.ok()) << TextOf(db_op.error());
  EXPECT_EQ(Unpacked<pg::CreateDatabaseMetadata>(db_op->metadata()).database_name(), "db2");
  EXPECT_EQ(Unpacked<pg::Database>(db_op->response()).cluster_id(), id);
  // Sends the very same request again; names are unique within a cluster.
  EXPECT_EQ(TextOf(databases.Create(ctx_, create_db).error()),
            "rpc error: code = AlreadyExists desc = Database db2 already exists");
  pg::UpdateDatabaseRequest rename;
  rename.set_cluster_id(id);
  // The current name selects the database, and the new name is taken through its own mask path.
  // After this db2 is gone and the cluster holds db1 and db3.
  rename.set_database_name("db2");
  rename.set_new_database_name("db3");
  rename.mutable_update_mask()->add_paths("new_database_name");
  ASSERT_TRUE(databases.Update(ctx_, rename).ok());
  pg::ListDatabasesRequest list_db;
  list_db.set_cluster_id(id);
  auto dbs = databases.DatabaseIterator(ctx_, list_db).TakeAll();
  ASSERT_TRUE(dbs.ok());
  ASSERT_EQ(dbs->size(), 2u);
  EXPECT_EQ((*dbs)[0].name() + " " + (*dbs)[1].name(), "db1 db3");
  pg::DeleteDatabaseRequest del_db;
  del_db.set_cluster_id(id);
  // Alice still has her permission on db1 after this. The grant checks below count on that, as
  // deleting a database does not touch the permissions of users.
  del_db.set_database_name("db1");
  ASSERT_TRUE(databases.Delete(ctx_, del_db).ok());
  pg::GetDatabaseRequest get_db;
  get_db.set_cluster_id(id);
  get_db.set_database_name("db1");
  EXPECT_EQ(TextOf(databases.Get(ctx_, get_db).error()), "rpc error: code = NotFound desc = Database db1 not found");

  auto users = sdk_->ServiceClient<pg::UserServiceClient>();
  pg::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id);
  grant.set_user_name("alice");
  grant.mutable_permission()->set_database_name("db3");
  // The first pass adds db3 to the db1 permission, making two; the second repeats the grant and
  // must still give two, not three.
  for (int i = 0; i < 2; ++i) {
    auto granted = users.GrantPermission(ctx_, grant);
    ASSERT_TRUE(granted.ok()) << TextOf(granted.error());
    EXPECT_EQ(Unpacked<pg::User>(granted->response()).permissions_size(), 2);
  }
  pg::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id);
  revoke.set_user_name("alice");
  // A revoke names the database directly, without the permission message that a grant uses. Of db1
  // and db3 only db3 is left.
  revoke.set_database_name("db1");
  auto revoked = users.RevokePermission(ctx_, revoke);
  ASSERT_TRUE(revoked.ok());
  const auto user = Unpacked<pg::User>(revoked->response());
  ASSERT_EQ(user.permissions_size(), 1);
  EXPECT_EQ(user.permissions(0).database_name(), "db3");

  pg::UpdateUserRequest update;
  update.set_cluster_id(id);
  update.set_user_name("alice");
  update.set_password("alice-password-2");
  update.set_conn_limit(20);
  update.mutable_update_mask()->add_paths("password");
  update.mutable_update_mask()->add_paths("conn_limit");
  auto updated = users.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<pg::User>(updated->response()).conn_limit(), 20);
  pg::ListUsersRequest list_users;
  list_users.set_cluster_id(id);
  auto listed = users.UserIterator(ctx_, list_users).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name(), "alice");
  pg::DeleteUserRequest del_user;
  del_user.set_cluster_id(id);
  del_user.set_user_name("alice");
  ASSERT_TRUE(users.Delete(ctx_, del_user).ok());
  pg::GetUserRequest get_user;
  // Neither this cluster nor, by now, the user exists. The error names the cluster, so the cluster
  // is looked up before the user.
  get_user.set_cluster_id("cluster-none");
  get_user.set_user_name("alice");
  EXPECT_EQ(TextOf(users.Get(ctx_, get_user).error()), "rpc error: code = NotFound desc = Cluster cluster-none not found");
}

// Backup makes a backup that the cluster and the backup service list; a
// restore makes a cluster in the backup's folder, with the hosts of its specs.
TEST_F(PostgresqlClientsTest, BackupsRestoreAndPresets) {
  const std::string id = CreateCluster();
  pg::BackupClusterRequest backup;
  backup.set_cluster_id(id);
  auto backed_up = clusters_.Backup(ctx_, backup);
  ASSERT_TRUE(backed_up.ok()) << TextOf(backed_up.error());
  // The id of the new backup is read from the operation's metadata, and everything below finds the
  // backup by it.
  const std::string backup_id = Unpacked<pg::BackupClusterMetadata>(backed_up->metadata()).backup_id();
  ASSERT_FALSE(backup_id.empty());
  pg::ListClusterBackupsRequest of_cluster;
  of_cluster.set_cluster_id(id);
  auto listed = clusters_.ClusterBackupsIterator(ctx_, of_cluster).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), backup_id);

  auto backups = sdk_->ServiceClient<pg::BackupServiceClient>();
  pg::GetBackupRequest get;
  get.set_backup_id(backup_id);
  auto got = backups.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->source_cluster_id(), id);
  EXPECT_EQ(got->folder_id(), "folder-1");
  EXPECT_EQ(got->type(), pg::Backup::MANUAL);
  pg::ListBackupsRequest in_folder;
  in_folder.set_folder_id("folder-1");
  auto all = backups.BackupIterator(ctx_, in_folder).TakeAll();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 1u);

  // The request has no folder set, which leaves the backup's folder-1 to be used. One host spec is
  // given although the source has two hosts, so the expected single master shows that hosts come
  // from the specs and not from the backup.
  pg::RestoreClusterRequest restore;
  restore.set_backup_id(backup_id);
  restore.set_name("orders-copy");
  restore.set_environment(pg::Cluster::PRESTABLE);
  restore.set_network_id("network-1");
  restore.mutable_config_spec()->set_version("15");
  restore.add_host_specs()->set_zone_id("zone-a");
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  const std::string copy = Unpacked<pg::Cluster>(restored->response()).id();
  EXPECT_EQ(Unpacked<pg::RestoreClusterMetadata>(restored->metadata()).backup_id(), backup_id);
  pg::GetClusterRequest get_copy;
  get_copy.set_cluster_id(copy);
  auto copied = clusters_.Get(ctx_, get_copy);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(copied->folder_id(), "folder-1");
  EXPECT_EQ(copied->name(), "orders-copy");
  EXPECT_EQ(Hosts(copy), (std::vector<std::string>{"host-1." + copy + ":MASTER"}));
  // Reuses the request that has just succeeded, so the unknown backup id is the only reason left
  // for the refusal.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  pg::DeleteBackupRequest del;
  del.set_backup_id(backup_id);
  ASSERT_TRUE(backups.Delete(ctx_, del).ok());
  // The same Get succeeded before the deletion, so the changed answer comes from the delete.
  EXPECT_EQ(TextOf(backups.Get(ctx_, get).error()), "rpc error: code = NotFound desc = Backup " + backup_id + " not found");

  auto presets = sdk_->ServiceClient<pg::ResourcePresetServiceClient>();
  auto all_presets = presets.ResourcePresetIterator(ctx_, pg::ListResourcePresetsRequest()).TakeAll();
  ASSERT_TRUE(all_presets.ok());
  EXPECT_EQ(all_presets->size(), 2u);
  pg::GetResourcePresetRequest preset;
  preset.set_resource_preset_id("preset-medium");
  auto medium = presets.Get(ctx_, preset);
  ASSERT_TRUE(medium.ok()) << TextOf(medium.error());
  EXPECT_EQ(medium->cores(), 4);
}

// Adds seeded log records and a reader to the cluster client. No cluster is created: the records
// are stored under the bare id "cluster-1", and the stream tests need nothing more.
class PostgresqlLogStreamTest : public PostgresqlClientsTest {
 protected:
  void SetUp() override {
    PostgresqlClientsTest::SetUp();
    // Seeded anew for each test. The records get the tokens "1", "2" and "3" by position, and the
    // expectations of all the stream tests build on these times, service types and columns.
    cloud_->Logs().Seed(kPostgreSQLStreamLogs, "cluster-1",
                        {{.seconds = 100, .service_type = "POSTGRESQL", .columns = {{"message", "one"}, {"hostname", "h1"}}},
                         {.seconds = 200, .service_type = "POOLER", .columns = {{"text", "two"}}},
                         {.seconds = 300, .service_type = "POSTGRESQL", .columns = {{"message", "three"}}}});
  }
  pg::StreamClusterLogsRequest Request() {
    pg::StreamClusterLogsRequest req;
    req.set_cluster_id("cluster-1");
    return req;
  }
  // The records of one stream, read to its end: "<seconds>:<token>:<columns>" each.
  std::vector<std::string> Read(const pg::StreamClusterLogsRequest& req, std::string* end = nullptr) {
    auto stream = clusters_.StreamLogs(ctx_, req);
    EXPECT_TRUE(stream.ok()) << TextOf(stream.error());
    std::vector<std::string> got;
    if (!stream.ok()) return got;
    // Leaves only when Recv fails, which is also how a normal end is reported. A stream that is
    // held open would therefore block here, so the follow test calls Recv itself.
    while (true) {
      auto record = (*stream)->Recv();
      if (!record.ok()) {
        // A clean end arrives as the EndOfInput error and becomes "end"; any other error is given
        // as its status text, so a test can tell a finished stream from a broken one.
        if (end) *end = fendral::errors::Is(record.error(), fendral::errors::EndOfInput()) ? "end" : TextOf(record.error());
        return got;
      }
      std::string columns;
      // Iteration order of a protobuf map is unspecified. Copying it into a std::map sorts by key,
      // so the first record reads "hostname=h1,message=one" in every run.
      for (const auto& [k, v] : std::map<std::string, std::string>(record->record().message().begin(),
                                                                    record->record().message().end())) {
        columns += (columns.empty() ? "" : ",") + k + "=" + v;
      }
      got.push_back(std::to_string(record->record().timestamp().seconds()) + ":" + record->next_record_token() + ":" +
                    columns);
    }
  }
};

TEST_F(PostgresqlLogStreamTest, RecordsThenTheEndOrTheStatus) {
  std::string end;
  EXPECT_EQ(Read(Request(), &end),
            (std::vector<std::string>{"100:1:hostname=h1,message=one", "200:2:text=two", "300:3:message=three"}));
  EXPECT_EQ(end, "end");

  // The stream delivers two records and then fails with this status instead of the third. What was
  // received before the failure is still returned.
  cloud_->Logs().BreakAfter(kPostgreSQLStreamLogs, "cluster-1", 2,
                            grpc::Status(grpc::StatusCode::UNAVAILABLE, "log store restarting"));
  EXPECT_EQ(Read(Request(), &end), (std::vector<std::string>{"100:1:hostname=h1,message=one", "200:2:text=two"}));
  EXPECT_EQ(end, "rpc error: code = Unavailable desc = log store restarting");
  // Resumed from the last token, the next stream runs to its end.
  auto resume = Request();
  // A token names the last record already received, and reading goes on after it: "2" gives only
  // the record with token 3. The expected clean end shows that the break does not hit this next
  // stream.
  resume.set_record_token("2");
  EXPECT_EQ(Read(resume, &end), (std::vector<std::string>{"300:3:message=three"}));
  EXPECT_EQ(end, "end");
}

TEST_F(PostgresqlLogStreamTest, RequestFilters) {
  // Each case changes a fresh request, so no filter carries over into the next one; what labels a
  // failure.
  struct Case {
    const char* what;
    std::function<void(pg::StreamClusterLogsRequest&)> set;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"service type", [](auto& r) { r.set_service_type(pg::StreamClusterLogsRequest::POOLER); }, {"200:2:text=two"}},
      {"from inclusive, to exclusive",
       [](auto& r) {
         // The range is half open: the record at 200 is in, the one at 300 is out, and the one at
         // 100 lies before it.
         r.mutable_from_time()->set_seconds(200);
         r.mutable_to_time()->set_seconds(300);
       },
       {"200:2:text=two"}},
      {"columns", [](auto& r) { r.add_column_filter("hostname"); },
       {"100:1:hostname=h1", "200:2:", "300:3:"}},
      {"token", [](auto& r) { r.set_record_token("1"); }, {"200:2:text=two", "300:3:message=three"}},
      {"token at the end", [](auto& r) { r.set_record_token("3"); }, {}},
  };
  // Two results are easy to misread. A column filter trims records but does not drop them, so
  // those without a hostname appear as "200:2:" with no columns. A token equal to the last record
  // is valid and gives an empty stream.
  for (const auto& c : cases) {
    auto req = Request();
    c.set(req);
    EXPECT_EQ(Read(req), c.want) << c.what;
  }
  auto bad = Request();
  // Only three records exist, so 4 is past the last valid token. The stream still opens, and the
  // refusal comes from the first Recv, which is why Read can report it through end.
  bad.set_record_token("4");
  std::string end;
  EXPECT_TRUE(Read(bad, &end).empty());
  EXPECT_EQ(end, "rpc error: code = InvalidArgument desc = invalid record token 4");
}

// A followed stream sends records as they are appended, until the client
// cancels: Recv ends at once and the cloud records the cancellation.
TEST_F(PostgresqlLogStreamTest, HeldStreamEndsWhenTheClientCancels) {
  // Set before the stream is opened, so that it waits for more records after the last one instead
  // of ending.
  cloud_->Logs().Follow(kPostgreSQLStreamLogs, "cluster-1");
  // A child context, so canceling the stream leaves ctx_ usable for the rest of the fixture.
  auto [ctx, cancel] = ctx_.WithCancel();
  auto req = Request();
  // Skips the three seeded records; the first Recv must then return the appended one, with token
  // 4.
  req.set_record_token("3");
  auto stream = clusters_.StreamLogs(ctx, req);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  cloud_->Logs().Append(kPostgreSQLStreamLogs, "cluster-1", {.seconds = 400, .columns = {{"message", "four"}}});
  auto fourth = (*stream)->Recv();
  ASSERT_TRUE(fourth.ok()) << TextOf(fourth.error());
  EXPECT_EQ(fourth->next_record_token(), "4");

  using Clock = std::chrono::steady_clock;
  Clock::time_point canceled;
  // Recv blocks this thread, so the cancel has to come from another. The short sleep gives Recv
  // time to start waiting; if the cancel came first, Recv would still have to report it.
  std::thread canceler([&, cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Written by the canceler and read by the test only after join(), which orders the two
    // accesses without a lock. It is taken before cancel(), so the measured time covers the whole
    // cancellation.
    canceled = Clock::now();
    cancel();
  });
  auto held = (*stream)->Recv();
  // Taken before the join, so that waiting for the thread does not count toward the measured time.
  auto ended = Clock::now();
  canceler.join();
  EXPECT_EQ(TextOf(held.error()), "rpc error: code = Canceled desc = context canceled");
  EXPECT_LT(ended - canceled, oru::testing::kHangGuard);
  const std::string path = "/zarvok.cloud.mdb.postgresql.v1.ClusterService/StreamLogs";
  // The server learns of the cancellation on its own time, perhaps after the client's Recv has
  // returned, so its record is polled for and not checked once.
  EXPECT_TRUE(oru::testing::WaitUntil(
      [&] {
        auto calls = cloud_->Calls(path);
        return calls.size() == 1 && calls[0].cancelled;
      },
      std::chrono::milliseconds(10)));
}

// Without a "managed-postgresql" endpoint every method fails with the getter's
// error and sends nothing; a stream does not open.
TEST_F(PostgresqlClientsTest, MissingEndpoint) {
  cloud_->SetServiceIds({"iam"});
  // The client is taken again after the service list has changed, so that its endpoint is looked
  // up against the new list.
  clusters_ = sdk_->ServiceClient<pg::ClusterServiceClient>();
  auto stream = clusters_.StreamLogs(ctx_, pg::StreamClusterLogsRequest());
  EXPECT_NE(TextOf(stream.error()).find("Service \"managed-postgresql\" is not available"), std::string::npos)
      << TextOf(stream.error());
  // The failure comes from the endpoint lookup on the client side, so no call may have arrived at
  // the cloud.
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.mdb.postgresql.v1.ClusterService/StreamLogs").empty());
}

// The cluster resolver rows: by name one List in the folder with the name
// filter and page size 100, by id one Get.
TEST_F(PostgresqlClientsTest, ResolverRows) {
  // Leaves two clusters called "twins" in folder-1 and one called "orders" in folder-2, which
  // gives the cases below a unique name, an ambiguous one and one that is absent from the folder.
  for (const char* folder : {"folder-1", "folder-1", "folder-2"}) {
    auto create = CreateRequest();
    create.set_folder_id(folder);
    create.set_name(std::string(folder) == "folder-2" ? "orders" : "twins");
    ASSERT_TRUE(clusters_.Create(ctx_, create).ok());
  }
  namespace names = sdk::sdkresolvers;
  struct Case {
    const char* name;
    const char* folder;
    std::string want;  // the id found, or the error
  };
  const Case cases[] = {
      {"orders", "folder-2", "cluster-"},
      {"orders", "folder-1", "cluster with name \"orders\" not found"},
      {"twins", "folder-1", "multiple cluster items with name \"twins\" found in the folder \"folder-1\""},
      {"orders", "", "can't resolve cluster without folder id specified"},
  };
  for (const Case& c : cases) {
    std::string id;
    // The resolver writes the found id through this pointer, so id has to outlive the Resolve
    // call.
    std::vector<names::ResolveOption> opts = {names::Out(&id)};
    // An empty folder in a case means that the option is left out altogether, which leads to the
    // "without folder id" error.
    if (*c.folder) opts.push_back(names::FolderID(c.folder));
    auto resolver = names::PostgreSQLClusterResolver(c.name, opts);
    fendral::errors::Error err = sdk_->Resolve(ctx_, {resolver.get()});
    // Generated ids vary, so a success is compared by its first eight characters, "cluster-",
    // while an error is compared in full.
    EXPECT_EQ(err ? TextOf(err) : id.substr(0, 8), c.want) << c.name << " in " << c.folder;
  }
  // Forgets the List calls of the loop above, so the request checked below is the one that by_name
  // sends.
  cloud_->ClearCalls();
  std::string orders;
  auto by_name = names::PostgreSQLClusterResolver("orders", {names::FolderID("folder-2"), names::Out(&orders)});
  ASSERT_EQ(sdk_->Resolve(ctx_, {by_name.get()}), nullptr);
  EXPECT_EQ(Sent<pg::ListClustersRequest>("/zarvok.cloud.mdb.postgresql.v1.ClusterService/List").ShortDebugString(),
            "folder_id: \"folder-2\" page_size: 100 filter: \"name = \\\"orders\\\"\"");
  // Takes an id instead of a name and needs no folder. An existing id comes back unchanged; an
  // unknown one yields the cloud's own NotFound error.
  auto by_id = cli::resolver::PostgreSQLClusterArgResolver(orders);
  ASSERT_EQ(by_id->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id->ID(), orders);
  auto missing = cli::resolver::PostgreSQLClusterArgResolver("cluster-none");
  EXPECT_EQ(TextOf(missing->Run(ctx_, *sdk_, {})), "rpc error: code = NotFound desc = Cluster cluster-none not found");
}

// Hands out the same token on every call, so the SDK built below gets its token without any
// exchange.
class FixedToken : public sdk::NonExchangeableCredentials {
 public:
  fendral::errors::Result<sdk::CreateIamTokenResponse> IAMToken(const pkg::context::Context&) override {
    return sdk::CreateIamTokenResponse{"t1.fixed", std::nullopt};
  }
};

// Through the tool's call chain the payload log shows every password masked
// while the cloud receives it as sent.
TEST_F(PostgresqlClientsTest, PasswordsMaskedInThePayloadLog) {
  // Shared between the logger, which writes into it, and the test, which reads the whole text
  // after the last call.
  auto log = std::make_shared<pkg::ioutil2::StringWriter>();
  auto logger = std::make_shared<api::log::Logger>(api::log::NewIOCore(
      api::log::Level::kDebug, api::log::NewConsoleEncoder(api::log::logcore::DefaultEncoderConfig()), log));
  // A second SDK is needed because the logging is installed through the dial options when the SDK
  // is built. It trusts the test cloud's certificate authority and talks to the same cloud as
  // sdk_, so cloud_ sees its calls.
  auto sdk = sdk::SDK::Build(ctx_,
                             {.Credentials = std::make_shared<FixedToken>(),
                              .DialContextTimeout = oru::testing::kHangGuard,
                              .TLSConfig = sdk::TLSConfig{.RootCAs = cloud_->ca_pem()},
                              .Endpoint = cloud_->address()},
                             cli::framework::SDKDialOptions(logger, true, 0));
  ASSERT_TRUE(sdk.ok());
  auto clusters = (*sdk)->ServiceClient<pg::ClusterServiceClient>();
  // Here the password sits deep in the request, inside an element of the repeated user specs, so
  // the masking has to reach nested messages and not just top-level fields.
  auto created = clusters.Create(ctx_, CreateRequest());
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const std::string id = Unpacked<pg::Cluster>(created->response()).id();
  auto users = (*sdk)->ServiceClient<pg::UserServiceClient>();
  pg::CreateUserRequest create;
  create.set_cluster_id(id);
  create.mutable_user_spec()->set_name("bob");
  create.mutable_user_spec()->set_password("bob-password-1");
  ASSERT_TRUE(users.Create(ctx_, create).ok());
  pg::UpdateUserRequest update;
  update.set_cluster_id(id);
  update.set_user_name("bob");
  update.set_password("bob-password-2");
  update.mutable_update_mask()->add_paths("password");
  ASSERT_TRUE(users.Update(ctx_, update).ok());
  // Sends a further update with the password left empty while the mask still names it. It accounts
  // for the second of the two Update calls counted below.
  update.clear_password();
  ASSERT_TRUE(users.Update(ctx_, update).ok());

  const std::string text = log->str();
  for (const char* secret : {"alice-password-1", "bob-password-1", "bob-password-2"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  // Without this check an empty log would pass the loop above. Finding the mask text proves that
  // payloads were logged and a password was replaced in them.
  EXPECT_NE(text.find(R"("password":"*** hidden ***")"), std::string::npos) << text;
  auto sent = cloud_->Calls("/zarvok.cloud.mdb.postgresql.v1.UserService/Update");
  ASSERT_EQ(sent.size(), 2u);
  // The first recorded call is the one with the password. The real value here shows that masking
  // works on what is logged and leaves the outgoing message alone.
  EXPECT_EQ(static_cast<const pg::UpdateUserRequest&>(sent[0].request()).password(), "bob-password-2");
  EXPECT_EQ(oru::testing::SentRequest<pg::CreateClusterRequest>(*cloud_, "/zarvok.cloud.mdb.postgresql.v1.ClusterService/Create")
                .user_specs(0)
                .password(),
            "alice-password-1");
}

}  // namespace
