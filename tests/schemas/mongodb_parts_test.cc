// The MongoDB cluster parts against the test cloud, through the generated
// clients: the version's settings of the create request in the cluster's
// settings sets, shards with their hosts, hosts of the create request and of
// sharding, databases and users with grant and revoke, backups with restore,
// and the logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/mongodb_engine.h"
#include "zarvok/cloud/mdb/mongodb/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/user_service.oru.pb.h"

namespace {

namespace mdb = zarvok::cloud::mdb::mongodb::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// SetUp runs before each test, so each one starts with its own 6.0 cluster: two hosts outside a
// shard, database db1, and user1 without permissions. The counts and host numbers expected in the
// tests start from this state.
class MongodbPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base goes first because the next line already takes a client from its sdk_.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<mdb::ClusterServiceClient>();
    mdb::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("cluster-1");
    create.mutable_config_spec()->set_version("6.0");
    auto* mongod = create.mutable_config_spec()->mutable_mongodb_spec_6_0()->mutable_mongod();
    // 0.5 has an exact binary form, so the tests may compare it with plain equality.
    mongod->mutable_config()->mutable_operation_profiling()->mutable_slow_op_sample_rate()->set_value(0.5);
    mongod->mutable_resources()->set_resource_preset_id("preset-1");
    // The order of the zones decides the roles: the host for zone-a comes out as PRIMARY and the
    // one for zone-b as SECONDARY.
    for (const char* zone : {"zone-a", "zone-b"}) create.add_host_specs()->set_zone_id(zone);
    create.add_database_specs()->set_name("db1");
    auto* user = create.add_user_specs();
    user->set_name("user1");
    user->set_password("password-1");
    auto op = clusters_.Create(ctx_, create);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
    // id_.
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // This copy shows the cluster as it was created and is not refreshed. A test that changes the
    // cluster has to read the reply of its own call.
    cluster_ = Unpacked<mdb::Cluster>(op->response());
    id_ = cluster_.id();
  }
  // "name:ROLE@shard" of each host.
  std::vector<std::string> Hosts() {
    mdb::ListClusterHostsRequest list;
    list.set_cluster_id(id_);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    // The fatal form cannot be used in a function that returns a value. After an error the loop
    // below walks an empty vector, so the caller sees an empty list besides this failure.
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    std::vector<std::string> out;
    for (const auto& h : hosts.ok() ? *hosts : std::vector<mdb::Host>{}) {
      // A host outside a shard ends in a bare "@", as in "host-1.<id>:PRIMARY@"; one in shard2
      // ends in "@shard2".
      out.push_back(h.name() + ":" + mdb::Host::Role_Name(h.role()) + "@" + h.shard_name());
    }
    return out;
  }
  // The client cannot be used until SetUp assigns it, since the SDK it comes from belongs to the
  // base's own set-up.
  mdb::ClusterServiceClient clusters_{nullptr};
  mdb::Cluster cluster_;
  std::string id_;
};

// The version's settings land in the member of that version; an update path
// changes them there, and one of another version is refused.
TEST_F(MongodbPartsTest, SettingsOfTheVersion) {
  // The create request sent one set of settings, and the cluster shows it twice: as the user's
  // settings and as the effective ones. Both copies are checked.
  const auto& mongod = cluster_.config().mongodb_6_0().mongod();
  EXPECT_EQ(cluster_.config().version(), "6.0");
  EXPECT_EQ(mongod.config().user_config().operation_profiling().slow_op_sample_rate().value(), 0.5);
  EXPECT_EQ(mongod.config().effective_config().operation_profiling().slow_op_sample_rate().value(), 0.5);
  EXPECT_EQ(mongod.resources().resource_preset_id(), "preset-1");

  mdb::UpdateClusterRequest update;
  update.set_cluster_id(id_);
  // Only the mode is filled in; the sample rate stays unset in this request. Since the mask names
  // the mode alone, the stored 0.5 has to survive, which the last effective_config check confirms.
  update.mutable_config_spec()->mutable_mongodb_spec_6_0()->mutable_mongod()->mutable_config()->mutable_operation_profiling()->set_mode(
      mdb::config::MongodConfig6_0::OperationProfiling::ALL);
  update.mutable_update_mask()->add_paths("config_spec.mongodb_spec_6_0.mongod.config.operation_profiling.mode");
  auto updated = clusters_.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  // The unpacked cluster needs a name of its own because set refers to a part inside it.
  const mdb::Cluster updated_cluster = Unpacked<mdb::Cluster>(updated->response());
  const auto& set = updated_cluster.config().mongodb_6_0().mongod().config();
  EXPECT_EQ(set.effective_config().operation_profiling().mode(), mdb::config::MongodConfig6_0::OperationProfiling::ALL);
  EXPECT_EQ(set.effective_config().operation_profiling().slow_op_sample_rate().value(), 0.5);
  // The path is replaced at index 0, not added, so the mask holds only the 5.0 path. The refusal
  // thus cannot come from the 6.0 path that was accepted just before.
  update.mutable_update_mask()->set_paths(0, "config_spec.mongodb_spec_5_0.mongod.config");
  EXPECT_EQ(TextOf(clusters_.Update(ctx_, update).error()),
            "rpc error: code = InvalidArgument desc = config_spec.mongodb_spec_5_0.mongod.config: the cluster runs "
            "version 6.0");
}

// Shards with their hosts; sharding adds its hosts; a shard's delete takes
// its hosts; hosts are added, changed by their masks and deleted.
TEST_F(MongodbPartsTest, ShardsAndHosts) {
  // Hosts are numbered through the whole cluster in order of creation. Create made 1 and 2,
  // sharding adds 3, the shard adds 4, and the host added at the end becomes 5.
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-1." + id_ + ":PRIMARY@", "host-2." + id_ + ":SECONDARY@"}));
  mdb::EnableClusterShardingRequest sharding;
  sharding.set_cluster_id(id_);
  // The one MONGOS host becomes host-3. It joins no shard and is listed as SECONDARY.
  sharding.add_host_specs()->set_type(mdb::Host::MONGOS);
  ASSERT_TRUE(clusters_.EnableSharding(ctx_, sharding).ok());
  mdb::AddClusterShardRequest add;
  add.set_cluster_id(id_);
  add.set_shard_name("shard2");
  add.add_host_specs()->set_zone_id("zone-c");
  auto added = clusters_.AddShard(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  EXPECT_EQ(Unpacked<mdb::Shard>(added->response()).name(), "shard2");
  EXPECT_EQ(Unpacked<mdb::Shard>(added->response()).cluster_id(), id_);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-1." + id_ + ":PRIMARY@", "host-2." + id_ + ":SECONDARY@",
                                               "host-3." + id_ + ":SECONDARY@", "host-4." + id_ + ":SECONDARY@shard2"}));
  mdb::GetClusterShardRequest get;
  get.set_cluster_id(id_);
  get.set_shard_name("shard2");
  ASSERT_TRUE(clusters_.GetShard(ctx_, get).ok());
  mdb::ListClusterShardsRequest list;
  list.set_cluster_id(id_);
  auto shards = clusters_.ClusterShardsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(shards.ok()) << TextOf(shards.error());
  // Only shard2 is listed: enabling sharding did not turn the cluster's existing hosts into a
  // shard of their own.
  EXPECT_EQ(shards->size(), 1u);
  mdb::DeleteClusterShardRequest del;
  del.set_cluster_id(id_);
  del.set_shard_name("shard2");
  ASSERT_TRUE(clusters_.DeleteShard(ctx_, del).ok());
  // Four hosts less host-4, which belonged to shard2, leaves three.
  EXPECT_EQ(Hosts().size(), 3u);
  get.set_shard_name("shard-none");
  EXPECT_EQ(TextOf(clusters_.GetShard(ctx_, get).error()), "rpc error: code = NotFound desc = Shard shard-none not found");

  mdb::UpdateClusterHostsRequest update;
  update.set_cluster_id(id_);
  auto* change = update.add_update_host_specs();
  change->set_host_name("host-2." + id_);
  change->mutable_hidden()->set_value(true);
  change->set_assign_public_ip(true);
  // The request also sets hidden, but the mask names assign_public_ip alone, and that is the field
  // read back below.
  change->mutable_update_mask()->add_paths("assign_public_ip");
  ASSERT_TRUE(clusters_.UpdateHosts(ctx_, update).ok());
  mdb::DeleteClusterHostsRequest remove;
  remove.set_cluster_id(id_);
  // With host-4 already gone, removing host-1 and host-3 leaves only host-2, the host updated
  // above. That is why the first element can be checked for the public address.
  remove.add_host_names("host-1." + id_);
  remove.add_host_names("host-3." + id_);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, remove).ok());
  mdb::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id_);
  auto left = clusters_.ClusterHostsIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(left.ok());
  ASSERT_EQ(left->size(), 1u);
  EXPECT_TRUE((*left)[0].assign_public_ip());
  mdb::AddClusterHostsRequest more;
  more.set_cluster_id(id_);
  more.add_host_specs()->set_zone_id("zone-a");
  ASSERT_TRUE(clusters_.AddHosts(ctx_, more).ok());
  // Numbers are not given out again: 1, 3 and 4 are free, yet the new host is 5. It is SECONDARY
  // although the primary was deleted, so adding a host does not pick a new primary.
  EXPECT_EQ(Hosts().back(), "host-5." + id_ + ":SECONDARY@");
}

// Databases and users of the create request and of their own services;
// grants join roles, a revoke by database drops them.
TEST_F(MongodbPartsTest, DatabasesAndUsers) {
  auto databases = sdk_->ServiceClient<mdb::DatabaseServiceClient>();
  mdb::CreateDatabaseRequest create_db;
  create_db.set_cluster_id(id_);
  create_db.mutable_database_spec()->set_name("db2");
  ASSERT_TRUE(databases.Create(ctx_, create_db).ok());
  mdb::ListDatabasesRequest list_db;
  list_db.set_cluster_id(id_);
  auto dbs = databases.DatabaseIterator(ctx_, list_db).TakeAll();
  ASSERT_TRUE(dbs.ok()) << TextOf(dbs.error());
  // One database comes from the create request in SetUp and one from the call above.
  ASSERT_EQ(dbs->size(), 2u);
  mdb::DeleteDatabaseRequest del_db;
  del_db.set_cluster_id(id_);
  // db1 is the one deleted; db2 has to stay because the grants below name it.
  del_db.set_database_name("db1");
  ASSERT_TRUE(databases.Delete(ctx_, del_db).ok());
  mdb::GetDatabaseRequest get_db;
  get_db.set_cluster_id(id_);
  get_db.set_database_name("db2");
  ASSERT_TRUE(databases.Get(ctx_, get_db).ok());

  auto users = sdk_->ServiceClient<mdb::UserServiceClient>();
  mdb::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id_);
  grant.set_user_name("user1");
  grant.mutable_permission()->set_database_name("db2");
  grant.mutable_permission()->add_roles("read");
  ASSERT_TRUE(users.GrantPermission(ctx_, grant).ok());
  // The request is sent a second time with its only role replaced. It carries just "readWrite", so
  // the "read" in the result must come from the first grant. Both land in one permission because
  // the database is the same.
  grant.mutable_permission()->set_roles(0, "readWrite");
  auto granted = users.GrantPermission(ctx_, grant);
  ASSERT_TRUE(granted.ok()) << TextOf(granted.error());
  const auto user = Unpacked<mdb::User>(granted->response());
  ASSERT_EQ(user.permissions_size(), 1);
  EXPECT_EQ(std::vector<std::string>(user.permissions(0).roles().begin(), user.permissions(0).roles().end()),
            (std::vector<std::string>{"read", "readWrite"}));
  mdb::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id_);
  revoke.set_user_name("user1");
  // No roles are given, only the database, so the whole permission goes and the count drops from 1
  // to 0.
  revoke.set_database_name("db2");
  auto revoked = users.RevokePermission(ctx_, revoke);
  ASSERT_TRUE(revoked.ok()) << TextOf(revoked.error());
  EXPECT_EQ(Unpacked<mdb::User>(revoked->response()).permissions_size(), 0);
  mdb::UpdateUserRequest update;
  update.set_cluster_id(id_);
  update.set_user_name("user1");
  // After the revoke the user has no permissions, so the entry found at index 0 further down can
  // only be the one this update wrote. It names a database and no roles.
  update.add_permissions()->set_database_name("db2");
  update.mutable_update_mask()->add_paths("permissions");
  ASSERT_TRUE(users.Update(ctx_, update).ok());
  mdb::ListUsersRequest list_users;
  list_users.set_cluster_id(id_);
  auto listed = users.UserIterator(ctx_, list_users).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  // Only user1 exists, and this check has to pass before the first element is read.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].permissions(0).database_name(), "db2");
  mdb::DeleteUserRequest del_user;
  del_user.set_cluster_id(id_);
  del_user.set_user_name("user1");
  // The NotFound text below is expected for the same user name, so it shows that the delete took
  // effect.
  ASSERT_TRUE(users.Delete(ctx_, del_user).ok());
  mdb::GetUserRequest get_user;
  get_user.set_cluster_id(id_);
  get_user.set_user_name("user1");
  EXPECT_EQ(TextOf(users.Get(ctx_, get_user).error()), "rpc error: code = NotFound desc = User user1 not found");
}

// Backup makes a backup the cluster lists and a restore needs; the logs list
// the seeded records of a service type.
TEST_F(MongodbPartsTest, BackupsAndLogs) {
  mdb::BackupClusterRequest backup;
  backup.set_cluster_id(id_);
  ASSERT_TRUE(clusters_.Backup(ctx_, backup).ok());
  mdb::ListClusterBackupsRequest list;
  list.set_cluster_id(id_);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  // Exactly one backup means that creating the cluster did not make one by itself.
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ((*backups)[0].type(), mdb::Backup::MANUAL);
  mdb::RestoreClusterRequest restore;
  // The id comes from the listing, so the restore also shows that a listed backup can be found
  // again by its id.
  restore.set_backup_id((*backups)[0].id());
  restore.set_name("cluster-2");
  restore.mutable_config_spec()->set_version("6.0");
  ASSERT_TRUE(clusters_.Restore(ctx_, restore).ok());
  // Nothing but the backup id changes from the restore that worked, so the error is about the
  // backup and not about the name or the version.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  // The two records differ in service type as well as in time and text. Asking for MONGOS has to
  // give "two" alone; without the filter there would be two records.
  cloud_->Logs().Seed(tests::testcloud::kMongodbStreamLogs, id_,
                      {{.seconds = 100, .service_type = "MONGOD", .columns = {{"message", "one"}}},
                       {.seconds = 200, .service_type = "MONGOS", .columns = {{"message", "two"}}}});
  mdb::ListClusterLogsRequest logs;
  logs.set_cluster_id(id_);
  logs.set_service_type(mdb::ListClusterLogsRequest::MONGOS);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "two");
}

}  // namespace
