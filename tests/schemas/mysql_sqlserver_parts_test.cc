// The MySQL and SQL Server clusters with their parts against the test cloud,
// through the generated clients: the config made from the create request's
// settings and changed by update paths, hosts, databases and users of the
// create request and of their own methods, grant and revoke, backups and
// restore, the operations of a cluster's parts, and the logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/mysql_engine.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/user_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/user_service.oru.pb.h"

namespace {

namespace my = zarvok::cloud::mdb::mysql::v1;
namespace ss = zarvok::cloud::mdb::sqlserver::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// "name:ROLE" of each host.
template <typename T>
std::vector<std::string> Hosts(const T& hosts) {
  // Role_Name is a static of the host's message type, and decay_t strips the const reference from
  // h to reach it. One helper therefore serves the MySQL and the SQL Server hosts. The order of
  // the reply is kept, so comparing with a vector checks the order of the hosts too.
  std::vector<std::string> out;
  for (const auto& h : hosts) out.push_back(h.name() + ":" + std::decay_t<decltype(h)>::Role_Name(h.role()));
  return out;
}

// "database:ROLE,ROLE" of each permission.
template <typename U, typename Names>
std::string Permissions(const U& user, Names role_name) {
  // The role printer is passed in because the enum is called Privilege in the MySQL API and Role
  // in the SQL Server one.
  std::string out;
  for (const auto& p : user.permissions()) {
    // The space goes in only when out already holds an entry. A permission without roles still
    // prints its colon: db1 with none and db2 with two give "db1: db2:SELECT,INSERT". A missing
    // permission and an empty one thus look different.
    out += (out.empty() ? "" : " ") + p.database_name() + ":";
    for (int i = 0; i < p.roles_size(); ++i) out += (i ? "," : "") + role_name(p.roles(i));
  }
  return out;
}

// Fixture for the MySQL tests. SetUp makes just the clients; each test calls CreateCluster first
// and passes the returned id to the later calls.
class MysqlPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because the lines below already use sdk_.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<my::ClusterServiceClient>();
    users_ = sdk_->ServiceClient<my::UserServiceClient>();
    databases_ = sdk_->ServiceClient<my::DatabaseServiceClient>();
  }
  // Creates the cluster that the MySQL tests expect: version 8.0, two hosts, db1, and user-1 with
  // a permission on db1. The check is an EXPECT because ASSERT macros need a void function. After
  // a failed create the caller goes on with an empty id.
  std::string CreateCluster() {
    my::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("cluster-1");
    auto* spec = create.mutable_config_spec();
    spec->set_version("8.0");
    // The config test looks for this 300 in both the user settings and the effective ones.
    spec->mutable_mysql_config_8_0()->mutable_max_connections()->set_value(300);
    spec->mutable_resources()->set_resource_preset_id("preset-1");
    // Two specs give two hosts, and the tests count on their order: the first is listed as host-1
    // with the role MASTER, the second as host-2 with REPLICA.
    for (const char* zone : {"zone-a", "zone-b"}) create.add_host_specs()->set_zone_id(zone);
    create.add_database_specs()->set_name("db1");
    auto* user = create.add_user_specs();
    user->set_name("user-1");
    user->set_password("password-1");
    // No roles are added, so Permissions prints this entry as "db1:". The later expectations build
    // on that text.
    user->add_permissions()->set_database_name("db1");
    auto op = clusters_.Create(ctx_, create);
    EXPECT_TRUE(op.ok()) << TextOf(op.error());
    // The cluster is unpacked from the operation straight away, with no polling, so the operation
    // must already be finished when Create returns.
    return op.ok() ? Unpacked<my::Cluster>(op->response()).id() : "";
  }
  // Returns an empty vector when the listing fails, so the caller's comparison with the expected
  // hosts fails as well, next to the error text.
  std::vector<std::string> HostList(const std::string& id) {
    my::ListClusterHostsRequest list;
    list.set_cluster_id(id);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    return hosts.ok() ? Hosts(*hosts) : std::vector<std::string>{};
  }
  // Returns a default User on failure. Its permissions are empty, so a caller that expects "db1:"
  // fails too.
  my::User GetUser(const std::string& id, const std::string& name) {
    my::GetUserRequest get;
    get.set_cluster_id(id);
    get.set_user_name(name);
    auto user = users_.Get(ctx_, get);
    EXPECT_TRUE(user.ok()) << TextOf(user.error());
    return user.ok() ? *user : my::User();
  }

  // The clients start out with nullptr and are replaced in SetUp; no call may go through them
  // before that.
  my::ClusterServiceClient clusters_{nullptr};
  my::UserServiceClient users_{nullptr};
  my::DatabaseServiceClient databases_{nullptr};
};

// Create turns the version's settings into the cluster's user settings and
// its specs into hosts, databases and users; Update changes the settings of
// the version the cluster runs only.
TEST_F(MysqlPartsTest, ConfigFromTheSpecAndUpdatePaths) {
  const std::string id = CreateCluster();
  my::GetClusterRequest get;
  get.set_cluster_id(id);
  auto cluster = clusters_.Get(ctx_, get);
  ASSERT_TRUE(cluster.ok()) << TextOf(cluster.error());
  // The reference points into the reply held by cluster, which has to stay alive while set is
  // used. If the reply carried another version's settings, this accessor would give a default
  // message and the checks for 300 would fail.
  const auto& set = cluster->config().mysql_config_8_0();
  EXPECT_EQ(cluster->config().version(), "8.0");
  EXPECT_EQ(cluster->config().resources().resource_preset_id(), "preset-1");
  EXPECT_EQ(set.user_config().max_connections().value(), 300);
  EXPECT_EQ(set.effective_config().max_connections().value(), 300);
  EXPECT_EQ(cluster->status(), my::Cluster::RUNNING);
  // Host names are made of a number and the cluster id, counted from 1 in the order of the specs.
  EXPECT_EQ(HostList(id), (std::vector<std::string>{"host-1." + id + ":MASTER", "host-2." + id + ":REPLICA"}));
  EXPECT_EQ(Permissions(GetUser(id, "user-1"), [](int r) { return my::Permission::Privilege_Name(r); }), "db1:");

  my::UpdateClusterRequest update;
  update.set_cluster_id(id);
  update.mutable_config_spec()->mutable_mysql_config_8_0()->mutable_max_connections()->set_value(500);
  // The path starts at the request's root, so it includes config_spec and the field of the
  // version, not just the setting's name.
  update.mutable_update_mask()->add_paths("config_spec.mysql_config_8_0.max_connections");
  auto updated = clusters_.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<my::Cluster>(updated->response()).config().mysql_config_8_0().effective_config().max_connections().value(),
            500);
  // Replaces the sole path and leaves the rest of the request alone. It still carries the 8.0
  // setting of 500, so the refusal comes from the path, which names a version other than the
  // cluster's.
  update.mutable_update_mask()->set_paths(0, "config_spec.mysql_config_5_7.max_connections");
  EXPECT_EQ(TextOf(clusters_.Update(ctx_, update).error()),
            "rpc error: code = InvalidArgument desc = config_spec.mysql_config_5_7.max_connections: the cluster runs "
            "version 8.0");
}

// Databases and users per cluster and name, hosts by their batch methods, and
// every part's operation in the cluster's list.
TEST_F(MysqlPartsTest, PartsAndTheirOperations) {
  const std::string id = CreateCluster();
  my::CreateDatabaseRequest create_db;
  create_db.set_cluster_id(id);
  create_db.mutable_database_spec()->set_name("db2");
  auto db = databases_.Create(ctx_, create_db);
  ASSERT_TRUE(db.ok()) << TextOf(db.error());
  EXPECT_EQ(Unpacked<my::Database>(db->response()).cluster_id(), id);
  // The same request is sent a second time, so the name db2 is already taken in this cluster.
  EXPECT_EQ(TextOf(databases_.Create(ctx_, create_db).error()),
            "rpc error: code = AlreadyExists desc = Database db2 already exists");
  my::DeleteDatabaseRequest del_db;
  del_db.set_cluster_id(id);
  // user-1 has a permission on db1. Deleting the database leaves that permission in place, which
  // is why the expectations further down still begin with "db1:".
  del_db.set_database_name("db1");
  ASSERT_TRUE(databases_.Delete(ctx_, del_db).ok());
  my::ListDatabasesRequest list_db;
  list_db.set_cluster_id(id);
  auto dbs = databases_.DatabaseIterator(ctx_, list_db).TakeAll();
  ASSERT_TRUE(dbs.ok());
  // A fatal check, because the next line indexes the first element.
  ASSERT_EQ(dbs->size(), 1u);
  EXPECT_EQ((*dbs)[0].name(), "db2");
  my::GetDatabaseRequest get_db;
  get_db.set_cluster_id(id);
  get_db.set_database_name("db1");
  EXPECT_EQ(TextOf(databases_.Get(ctx_, get_db).error()), "rpc error: code = NotFound desc = Database db1 not found");

  my::UpdateUserRequest update_user;
  update_user.set_cluster_id(id);
  update_user.set_user_name("user-1");
  update_user.set_password("password-2");
  update_user.mutable_connection_limits()->mutable_max_user_connections()->set_value(7);
  // Filled in but left out of the mask below. The update must not apply it, and the permissions
  // are expected to read "db1:" afterwards.
  update_user.add_permissions()->set_database_name("ignored");
  update_user.mutable_update_mask()->add_paths("password");
  // Naming the whole message is enough to carry the nested limit of 7 over.
  update_user.mutable_update_mask()->add_paths("connection_limits");
  ASSERT_TRUE(users_.Update(ctx_, update_user).ok());
  auto user = GetUser(id, "user-1");
  EXPECT_EQ(user.connection_limits().max_user_connections().value(), 7);
  auto roles = [](int r) { return my::Permission::Privilege_Name(r); };
  EXPECT_EQ(Permissions(user, roles), "db1:");

  my::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id);
  grant.set_user_name("user-1");
  grant.mutable_permission()->set_database_name("db2");
  grant.mutable_permission()->add_roles(my::Permission::SELECT);
  grant.mutable_permission()->add_roles(my::Permission::INSERT);
  ASSERT_TRUE(users_.GrantPermission(ctx_, grant).ok());
  // The second grant asks for SELECT and DELETE, so it overlaps the first one in SELECT. Grants
  // add up per database without duplicates: SELECT,INSERT plus SELECT,DELETE gives
  // SELECT,INSERT,DELETE, with the new role at the end.
  grant.mutable_permission()->set_roles(1, my::Permission::DELETE);
  auto granted = users_.GrantPermission(ctx_, grant);
  ASSERT_TRUE(granted.ok()) << TextOf(granted.error());
  EXPECT_EQ(Permissions(Unpacked<my::User>(granted->response()), roles), "db1: db2:SELECT,INSERT,DELETE");
  my::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id);
  revoke.set_user_name("user-1");
  revoke.mutable_permission()->set_database_name("db2");
  // Revoking one role keeps the others of that database, leaving INSERT,DELETE.
  revoke.mutable_permission()->add_roles(my::Permission::SELECT);
  ASSERT_TRUE(users_.RevokePermission(ctx_, revoke).ok());
  EXPECT_EQ(Permissions(GetUser(id, "user-1"), roles), "db1: db2:INSERT,DELETE");
  // A revoke without roles takes away the whole entry for db2. Were just its roles removed, the
  // text would be "db1: db2:" rather than "db1:".
  revoke.mutable_permission()->clear_roles();
  ASSERT_TRUE(users_.RevokePermission(ctx_, revoke).ok());
  EXPECT_EQ(Permissions(GetUser(id, "user-1"), roles), "db1:");

  my::AddClusterHostsRequest add;
  add.set_cluster_id(id);
  add.add_host_specs()->set_zone_id("zone-c");
  auto added = clusters_.AddHosts(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  // The new host's name is read from the operation's metadata. The numbering goes on after the two
  // hosts made by CreateCluster.
  EXPECT_EQ(Unpacked<my::AddClusterHostsMetadata>(added->metadata()).host_names(0), "host-3." + id);
  my::UpdateClusterHostsRequest update_hosts;
  update_hosts.set_cluster_id(id);
  auto* change = update_hosts.add_update_host_specs();
  change->set_host_name("host-3." + id);
  change->set_priority(9);
  // Like the permission above, this value is not in the mask, which here belongs to the single
  // host's change. The priority becomes 9 while the replication source stays empty.
  change->set_replication_source("host-1." + id);
  change->mutable_update_mask()->add_paths("priority");
  ASSERT_TRUE(clusters_.UpdateHosts(ctx_, update_hosts).ok());
  my::DeleteClusterHostsRequest del_hosts;
  del_hosts.set_cluster_id(id);
  // Removes the host that was MASTER. The list below expects both remaining hosts as REPLICA, so
  // the test cloud promotes neither, and the names host-2 and host-3 are not renumbered.
  del_hosts.add_host_names("host-1." + id);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, del_hosts).ok());
  my::ListClusterHostsRequest list_hosts;
  list_hosts.set_cluster_id(id);
  auto hosts = clusters_.ClusterHostsIterator(ctx_, list_hosts).TakeAll();
  ASSERT_TRUE(hosts.ok());
  EXPECT_EQ(Hosts(*hosts), (std::vector<std::string>{"host-2." + id + ":REPLICA", "host-3." + id + ":REPLICA"}));
  EXPECT_EQ((*hosts)[1].priority(), 9);
  EXPECT_EQ((*hosts)[1].replication_source(), "");
  del_hosts.set_host_names(0, "host-9." + id);
  EXPECT_EQ(TextOf(clusters_.DeleteHosts(ctx_, del_hosts).error()),
            "rpc error: code = NotFound desc = Host host-9." + id + " not found");

  my::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto operations = clusters_.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(operations.ok());
  std::vector<std::string> kinds;
  // Keeps what follows the last dot of the type URL, which is the bare message name. Without a
  // dot, rfind gives npos, adding 1 wraps to 0, and the whole URL is kept.
  for (const auto& op : *operations) kinds.push_back(op.metadata().type_url().substr(op.metadata().type_url().rfind('.') + 1));
  // One entry per successful change, oldest first. The refused calls, the second create of db2 and
  // the delete of host-9, leave no operation behind. A new successful change earlier in the test
  // needs its entry here.
  EXPECT_EQ(kinds, (std::vector<std::string>{"CreateClusterMetadata", "CreateDatabaseMetadata", "DeleteDatabaseMetadata",
                                             "UpdateUserMetadata", "GrantUserPermissionMetadata",
                                             "GrantUserPermissionMetadata", "RevokeUserPermissionMetadata",
                                             "RevokeUserPermissionMetadata", "AddClusterHostsMetadata",
                                             "UpdateClusterHostsMetadata", "DeleteClusterHostsMetadata"}));
}

// Backup makes a backup the cluster lists; a restore needs it and takes its folder.
TEST_F(MysqlPartsTest, BackupAndRestore) {
  const std::string id = CreateCluster();
  my::BackupClusterRequest backup;
  backup.set_cluster_id(id);
  auto backed_up = clusters_.Backup(ctx_, backup);
  ASSERT_TRUE(backed_up.ok()) << TextOf(backed_up.error());
  // The id of the new backup is taken from the metadata; the listing and the restore below both
  // depend on it.
  const std::string backup_id = Unpacked<my::BackupClusterMetadata>(backed_up->metadata()).backup_id();
  my::ListClusterBackupsRequest list;
  list.set_cluster_id(id);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ((*backups)[0].id(), backup_id);
  EXPECT_EQ((*backups)[0].type(), my::Backup::MANUAL);

  my::RestoreClusterRequest restore;
  restore.set_backup_id(backup_id);
  restore.set_name("cluster-2");
  // Names a version other than the source cluster's 8.0 and gives no settings for it. The copy
  // must still have its settings case chosen by this version, which the check on mysql_config_case
  // shows.
  restore.mutable_config_spec()->set_version("5.7");
  restore.add_host_specs()->set_zone_id("zone-a");
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  const auto copy = Unpacked<my::Cluster>(restored->response());
  EXPECT_EQ(copy.config().mysql_config_case(), my::ClusterConfig::kMysqlConfig57);
  // The hosts come from the restore request, not from the backup: one spec gives one host,
  // although the source has two. Numbering starts again at 1 in the new cluster.
  EXPECT_EQ(HostList(copy.id()), (std::vector<std::string>{"host-1." + copy.id() + ":MASTER"}));
  my::GetClusterRequest get;
  get.set_cluster_id(copy.id());
  auto got = clusters_.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  // The restore request sets no folder, so this value can come only from the backup's side.
  EXPECT_EQ(got->folder_id(), "folder-1");
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");
}

// ListLogs pages the seeded records by the request's filters; StreamLogs
// serves the same records.
TEST_F(MysqlPartsTest, Logs) {
  const std::string id = CreateCluster();
  // Seeded under the stream's key, yet ListLogs has to return these records as well. Two service
  // types are mixed so that a filter has something to leave out.
  cloud_->Logs().Seed(tests::testcloud::kMySQLStreamLogs, id,
                      {{.seconds = 100, .service_type = "MYSQL_ERROR", .columns = {{"message", "one"}}},
                       {.seconds = 200, .service_type = "MYSQL_GENERAL", .columns = {{"message", "two"}}},
                       {.seconds = 300, .service_type = "MYSQL_ERROR", .columns = {{"message", "three"}}}});
  // One ListLogs call: what labels a failure, want holds the messages in order, and next is the
  // expected token, empty when no page follows.
  struct Case {
    const char* what;
    my::ListClusterLogsRequest::ServiceType type;
    int64_t page_size;
    std::string page_token;
    std::vector<std::string> want;
    std::string next;
  };
  // Page size 0 sets no limit here, so all three records come at once. With size 2 the first page
  // ends after "two" and returns token "2", the number of records already passed. Sending "2" back
  // starts at the third record, and the empty token then marks the end.
  const Case cases[] = {
      {"all", my::ListClusterLogsRequest::SERVICE_TYPE_UNSPECIFIED, 0, "", {"one", "two", "three"}, ""},
      {"by type", my::ListClusterLogsRequest::MYSQL_ERROR, 0, "", {"one", "three"}, ""},
      {"first page", my::ListClusterLogsRequest::SERVICE_TYPE_UNSPECIFIED, 2, "", {"one", "two"}, "2"},
      {"next page", my::ListClusterLogsRequest::SERVICE_TYPE_UNSPECIFIED, 2, "2", {"three"}, ""},
  };
  for (const Case& c : cases) {
    my::ListClusterLogsRequest req;
    req.set_cluster_id(id);
    req.set_service_type(c.type);
    req.set_page_size(c.page_size);
    req.set_page_token(c.page_token);
    auto logs = clusters_.ListLogs(ctx_, req);
    ASSERT_TRUE(logs.ok()) << TextOf(logs.error());
    std::vector<std::string> got;
    for (const auto& r : logs->logs()) got.push_back(r.message().at("message"));
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(logs->next_page_token(), c.next) << c.what;
  }
  my::StreamClusterLogsRequest stream_req;
  stream_req.set_cluster_id(id);
  // The token counts like the page token: "1" skips the first record, so the stream opens with
  // "two" and hands out "2" as the place to resume.
  stream_req.set_record_token("1");
  auto stream = clusters_.StreamLogs(ctx_, stream_req);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  auto record = (*stream)->Recv();
  ASSERT_TRUE(record.ok()) << TextOf(record.error());
  EXPECT_EQ(record->record().message().at("message"), "two");
  EXPECT_EQ(record->next_record_token(), "2");
}

// Fixture for the SQL Server test. Unlike the MySQL one it creates the cluster in SetUp; a fatal
// failure there keeps the test body from running.
class SqlserverPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<ss::ClusterServiceClient>();
    ss::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("cluster-1");
    // The version has to match the settings field filled on the next line, as each edition has a
    // field of its own.
    create.mutable_config_spec()->set_version("2019ent");
    create.mutable_config_spec()->mutable_sqlserver_config_2019ent()->mutable_audit_level()->set_value(2);
    create.add_host_specs()->set_zone_id("zone-a");
    create.add_database_specs()->set_name("db1");
    auto op = clusters_.Create(ctx_, create);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // A snapshot from the create response. Later changes do not show in it, so the test reads
    // hosts and backups through new calls.
    cluster_ = Unpacked<ss::Cluster>(op->response());
  }
  ss::ClusterServiceClient clusters_{nullptr};
  ss::Cluster cluster_;
};

// The edition's settings, databases restored from a kept backup, imported
// and exported, users with grant and revoke, hosts, backups and logs.
TEST_F(SqlserverPartsTest, ClusterAndParts) {
  const std::string id = cluster_.id();
  EXPECT_EQ(cluster_.config().sqlserver_config_2019ent().user_config().audit_level().value(), 2);
  EXPECT_EQ(cluster_.config().sqlserver_config_2019ent().effective_config().audit_level().value(), 2);

  auto databases = sdk_->ServiceClient<ss::DatabaseServiceClient>();
  ss::RestoreDatabaseRequest restore;
  restore.set_cluster_id(id);
  restore.set_database_name("db2");
  restore.set_from_database("db1");
  restore.set_backup_id("backup-1");
  restore.mutable_time()->set_seconds(100);
  // The cluster has no backup yet, so creating it did not make one. The request is kept and sent
  // again unchanged after the backup, which shows that the missing backup was the sole obstacle.
  EXPECT_EQ(TextOf(databases.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-1 not found");
  ss::BackupClusterRequest backup_first;
  backup_first.set_cluster_id(id);
  // The id is not read from the reply: the restore request already names backup-1, so the first
  // backup of a fresh test cloud has to get that id.
  ASSERT_TRUE(clusters_.Backup(ctx_, backup_first).ok());
  auto restored = databases.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  EXPECT_EQ(Unpacked<ss::Database>(restored->response()).name(), "db2");
  EXPECT_EQ(Unpacked<ss::RestoreDatabaseMetadata>(restored->metadata()).database_name(), "db2");
  // db3 does not exist before this call; the import itself creates it.
  ss::ImportDatabaseBackupRequest import;
  import.set_cluster_id(id);
  import.set_database_name("db3");
  import.set_s3_bucket("bucket-1");
  import.add_files("db3.bak");
  auto imported = databases.ImportBackup(ctx_, import);
  ASSERT_TRUE(imported.ok()) << TextOf(imported.error());
  EXPECT_EQ(Unpacked<ss::Database>(imported->response()).cluster_id(), id);
  ss::ExportDatabaseBackupRequest exp;
  exp.set_cluster_id(id);
  exp.set_database_name("db3");
  exp.set_s3_bucket("bucket-1");
  auto exported = databases.ExportBackup(ctx_, exp);
  ASSERT_TRUE(exported.ok()) << TextOf(exported.error());
  EXPECT_EQ(Unpacked<ss::Database>(exported->response()).name(), "db3");
  // Export needs an existing database and, unlike import, does not create one.
  exp.set_database_name("db9");
  EXPECT_EQ(TextOf(databases.ExportBackup(ctx_, exp).error()), "rpc error: code = NotFound desc = Database db9 not found");
  ss::ListDatabasesRequest list_db;
  list_db.set_cluster_id(id);
  auto dbs = databases.DatabaseIterator(ctx_, list_db).TakeAll();
  ASSERT_TRUE(dbs.ok());
  // db1 from the create request, db2 from the restore and db3 from the import. The failed restore
  // and the failed export added nothing.
  EXPECT_EQ(dbs->size(), 3u);

  auto users = sdk_->ServiceClient<ss::UserServiceClient>();
  ss::CreateUserRequest create_user;
  create_user.set_cluster_id(id);
  create_user.mutable_user_spec()->set_name("user_1");
  create_user.mutable_user_spec()->set_password("password-1");
  ASSERT_TRUE(users.Create(ctx_, create_user).ok());
  ss::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id);
  grant.set_user_name("user_1");
  grant.mutable_permission()->set_database_name("db2");
  grant.mutable_permission()->add_roles(ss::Permission::DB_OWNER);
  ASSERT_TRUE(users.GrantPermission(ctx_, grant).ok());
  ss::GetUserRequest get_user;
  get_user.set_cluster_id(id);
  get_user.set_user_name("user_1");
  // The enum is called Role here, so the MySQL test's printer does not fit.
  auto roles = [](int r) { return ss::Permission::Role_Name(r); };
  auto user = users.Get(ctx_, get_user);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(Permissions(*user, roles), "db2:DB_OWNER");
  ss::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id);
  revoke.set_user_name("user_1");
  // No roles are given, which drops the whole db2 entry as in MySQL. The user had no other
  // permission, so the text becomes empty.
  revoke.mutable_permission()->set_database_name("db2");
  ASSERT_TRUE(users.RevokePermission(ctx_, revoke).ok());
  // Read again, since the earlier reply still holds the permission from before the revoke.
  user = users.Get(ctx_, get_user);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(Permissions(*user, roles), "");

  ss::UpdateClusterHostsRequest update_hosts;
  update_hosts.set_cluster_id(id);
  auto* change = update_hosts.add_update_host_specs();
  change->set_host_name("host-1." + id);
  change->set_assign_public_ip(true);
  // The flag takes effect through this mask, which belongs to the one host's change.
  change->mutable_update_mask()->add_paths("assign_public_ip");
  ASSERT_TRUE(clusters_.UpdateHosts(ctx_, update_hosts).ok());
  ss::ListClusterHostsRequest list_hosts;
  list_hosts.set_cluster_id(id);
  auto hosts = clusters_.ClusterHostsIterator(ctx_, list_hosts).TakeAll();
  ASSERT_TRUE(hosts.ok()) << TextOf(hosts.error());
  EXPECT_EQ(Hosts(*hosts), (std::vector<std::string>{"host-1." + id + ":MASTER"}));
  EXPECT_TRUE((*hosts)[0].assign_public_ip());

  ss::ListClusterBackupsRequest list_backups;
  list_backups.set_cluster_id(id);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list_backups).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  // Just the backup made for the restore; importing and exporting databases added none to the
  // cluster's list.
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ((*backups)[0].source_cluster_id(), id);

  // The record has no service type and the request below sets no filter, so it is listed. Its 100
  // seconds must come back as the timestamp.
  cloud_->Logs().Seed(tests::testcloud::kSQLServerListLogs, id, {{.seconds = 100, .columns = {{"message", "ready"}}}});
  ss::ListClusterLogsRequest logs;
  logs.set_cluster_id(id);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).timestamp().seconds(), 100);
}

}  // namespace
