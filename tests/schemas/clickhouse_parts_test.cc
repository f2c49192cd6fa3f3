// The ClickHouse cluster parts against the test cloud, through the generated
// clients: the cluster's settings from its create request, shards with their
// hosts and settings, shard groups, format schemas, ML models, hosts,
// databases, users with grant and revoke, backups with restore, and the logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/clickhouse_engine.h"
#include "tests/testcloud/log_streams.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/format_schema_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/ml_model_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/user_service.oru.pb.h"

namespace {

namespace ch = zarvok::cloud::mdb::clickhouse::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// Each test starts with a fresh cluster: shard1 with two hosts, the database db1 and the user
// user-1. The tests refer to these names directly, so a change in SetUp reaches into all of them.
class ClickhousePartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since the next lines already use its SDK and context.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<ch::ClusterServiceClient>();
    ch::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("cluster-1");
    create.set_shard_name("shard1");
    auto* settings = create.mutable_config_spec()->mutable_clickhouse()->mutable_config();
    // This value is followed by the shard test: 50 is expected in the cluster's user settings, in
    // its effective settings, and in those of shard1.
    settings->mutable_max_concurrent_queries()->set_value(50);
    // Two hosts, which come to be named host-1 and host-2, both in shard1 although the specs name
    // no shard. The next host added in a test is therefore host-3.
    for (const char* zone : {"zone-a", "zone-b"}) create.add_host_specs()->set_zone_id(zone);
    create.add_database_specs()->set_name("db1");
    create.add_user_specs()->set_name("user-1");
    auto op = clusters_.Create(ctx_, create);
    // A fatal failure in SetUp makes gtest skip the test's body, so the tests can rely on a
    // cluster id.
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // A copy of the cluster as the create call answered it. It does not follow later changes, so a
    // test that changes the cluster has to read it again.
    cluster_ = Unpacked<ch::Cluster>(op->response());
    id_ = cluster_.id();
  }
  // "name@shard" of each host.
  std::vector<std::string> Hosts() {
    ch::ListClusterHostsRequest list;
    list.set_cluster_id(id_);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    std::vector<std::string> out;
    // After a failed listing the loop runs over an empty vector, so the error is not read as a
    // list. The failure has been recorded by then, and the caller gets no hosts.
    for (const auto& h : hosts.ok() ? *hosts : std::vector<ch::Host>{}) out.push_back(h.name() + "@" + h.shard_name());
    return out;
  }
  // The fixture is constructed before SetUp runs, and the client needs an argument to be
  // constructed. The null stands there until SetUp assigns the real client.
  ch::ClusterServiceClient clusters_{nullptr};
  ch::Cluster cluster_;
  std::string id_;
};

// A cluster comes with the shard its create request names, a shard with its
// hosts and its settings set; an update's mask changes its user settings; a
// delete takes its hosts with it.
TEST_F(ClickhousePartsTest, ShardsWithTheirHosts) {
  EXPECT_EQ(cluster_.config().clickhouse().config().user_config().max_concurrent_queries().value(), 50);
  EXPECT_EQ(cluster_.config().clickhouse().config().effective_config().max_concurrent_queries().value(), 50);
  // A host's name is its number, a dot and the cluster's id, so the expected names have to be
  // built from id_.
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-1." + id_ + "@shard1", "host-2." + id_ + "@shard1"}));

  ch::AddClusterShardRequest add;
  add.set_cluster_id(id_);
  add.set_shard_name("shard2");
  // The weight of 3 and the timeout of 5 are the values that the update further down has to leave
  // alone.
  add.mutable_config_spec()->mutable_clickhouse()->mutable_weight()->set_value(3);
  add.mutable_config_spec()->mutable_clickhouse()->mutable_config()->mutable_keep_alive_timeout()->set_value(5);
  add.add_host_specs()->set_zone_id("zone-c");
  auto added = clusters_.AddShard(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  const auto shard = Unpacked<ch::Shard>(added->response());
  EXPECT_EQ(shard.name(), "shard2");
  EXPECT_EQ(shard.config().clickhouse().weight().value(), 3);
  EXPECT_EQ(shard.config().clickhouse().config().user_config().keep_alive_timeout().value(), 5);
  EXPECT_EQ(Unpacked<ch::AddClusterShardMetadata>(added->metadata()).shard_name(), "shard2");
  // The numbers run on across the shards: the first host of shard2 is host-3 and not host-1.
  EXPECT_EQ(Hosts().back(), "host-3." + id_ + "@shard2");
  // Sends the unchanged request again. The whole text is compared, so the code, the kind of part
  // and the name all have to match.
  EXPECT_EQ(TextOf(clusters_.AddShard(ctx_, add).error()),
            "rpc error: code = AlreadyExists desc = Shard shard2 already exists");

  ch::UpdateClusterShardRequest update;
  update.set_cluster_id(id_);
  update.set_shard_name("shard2");
  update.mutable_config_spec()->mutable_clickhouse()->mutable_config()->mutable_max_connections()->set_value(64);
  // The weight is set in the request but not named in the mask. 64 connections have to arrive,
  // while the weight has to stay 3 and not become 9.
  update.mutable_config_spec()->mutable_clickhouse()->mutable_weight()->set_value(9);
  update.mutable_update_mask()->add_paths("config_spec.clickhouse.config.max_connections");
  auto updated = clusters_.UpdateShard(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  ch::GetClusterShardRequest get;
  get.set_cluster_id(id_);
  get.set_shard_name("shard2");
  // Reads the shard again instead of trusting the update's answer, so the checks below see what
  // was stored.
  auto got = clusters_.GetShard(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  const auto& set = got->config().clickhouse().config();
  EXPECT_EQ(set.user_config().max_connections().value(), 64);
  EXPECT_EQ(set.effective_config().max_connections().value(), 64);
  // The mask's path ends at max_connections, so the other settings in the same message keep their
  // values. A path that ended at config would name the whole message.
  EXPECT_EQ(set.user_config().keep_alive_timeout().value(), 5);
  EXPECT_EQ(got->config().clickhouse().weight().value(), 3);
  // Replaces the one path in place, so the mask holds nothing but the unknown field. It has to be
  // refused with an error, not skipped.
  update.mutable_update_mask()->set_paths(0, "config_spec.clickhouse.no_such_field");
  EXPECT_NE(TextOf(clusters_.UpdateShard(ctx_, update).error()).find("unknown field path"), std::string::npos);

  // The create request's shard, with the cluster's settings, and the added one.
  ch::ListClusterShardsRequest list;
  list.set_cluster_id(id_);
  auto shards = clusters_.ClusterShardsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(shards.ok()) << TextOf(shards.error());
  ASSERT_EQ(shards->size(), 2u);
  // Joining the names checks both shards and their order in one comparison.
  EXPECT_EQ((*shards)[0].name() + " " + (*shards)[1].name(), "shard1 shard2");
  EXPECT_EQ((*shards)[0].config().clickhouse().config().effective_config().max_concurrent_queries().value(), 50);
  ch::DeleteClusterShardRequest del;
  del.set_cluster_id(id_);
  del.set_shard_name("shard2");
  ASSERT_TRUE(clusters_.DeleteShard(ctx_, del).ok());
  // The shard's own host, host-3, goes with it, and the two hosts of shard1 stay.
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-1." + id_ + "@shard1", "host-2." + id_ + "@shard1"}));
  // Uses the Get request that found the shard before the delete.
  EXPECT_EQ(TextOf(clusters_.GetShard(ctx_, get).error()), "rpc error: code = NotFound desc = Shard shard2 not found");
}

// Shard groups, format schemas and ML models, each named by its request's
// own field: made, read, changed by their masks and deleted.
TEST_F(ClickhousePartsTest, NamedParts) {
  ch::CreateClusterShardGroupRequest group;
  group.set_cluster_id(id_);
  group.set_shard_group_name("group-1");
  // The group refers to shard1, which the fixture's create request made.
  group.add_shard_names("shard1");
  ASSERT_TRUE(clusters_.CreateShardGroup(ctx_, group).ok());
  ch::UpdateClusterShardGroupRequest regroup;
  regroup.set_cluster_id(id_);
  regroup.set_shard_group_name("group-1");
  regroup.set_description("all shards");
  // The update request has no shard names. As the mask names the description alone, the group has
  // to keep shard1, which the joined text below checks together with the new description.
  regroup.mutable_update_mask()->add_paths("description");
  ASSERT_TRUE(clusters_.UpdateShardGroup(ctx_, regroup).ok());
  ch::ListClusterShardGroupsRequest groups;
  groups.set_cluster_id(id_);
  auto listed = clusters_.ClusterShardGroupsIterator(ctx_, groups).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name() + " " + (*listed)[0].description() + " " + (*listed)[0].shard_names(0),
            "group-1 all shards shard1");
  ch::DeleteClusterShardGroupRequest ungroup;
  ungroup.set_cluster_id(id_);
  ungroup.set_shard_group_name("group-1");
  ASSERT_TRUE(clusters_.DeleteShardGroup(ctx_, ungroup).ok());
  ch::GetClusterShardGroupRequest get_group;
  get_group.set_cluster_id(id_);
  get_group.set_shard_group_name("group-1");
  // The message speaks of "ShardGroup", so the error tells a missing group from a missing shard.
  EXPECT_EQ(TextOf(clusters_.GetShardGroup(ctx_, get_group).error()),
            "rpc error: code = NotFound desc = ShardGroup group-1 not found");

  auto schemas = sdk_->ServiceClient<ch::FormatSchemaServiceClient>();
  ch::CreateFormatSchemaRequest schema;
  schema.set_cluster_id(id_);
  schema.set_format_schema_name("schema-1");
  schema.set_type(ch::FORMAT_SCHEMA_TYPE_PROTOBUF);
  schema.set_uri("https://storage.example.com/schema-1.proto");
  auto made = schemas.Create(ctx_, schema);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  // The name goes in as format_schema_name and is expected under the same field in the operation's
  // metadata.
  EXPECT_EQ(Unpacked<ch::CreateFormatSchemaMetadata>(made->metadata()).format_schema_name(), "schema-1");
  ch::UpdateFormatSchemaRequest reschema;
  reschema.set_cluster_id(id_);
  reschema.set_format_schema_name("schema-1");
  reschema.set_uri("https://storage.example.com/schema-2.proto");
  // The request gives a new address and leaves the type unset. The checks after the Get show both
  // halves of the mask's rule: the address is the new one, and the type is still PROTOBUF.
  reschema.mutable_update_mask()->add_paths("uri");
  ASSERT_TRUE(schemas.Update(ctx_, reschema).ok());
  ch::GetFormatSchemaRequest get_schema;
  get_schema.set_cluster_id(id_);
  get_schema.set_format_schema_name("schema-1");
  auto got_schema = schemas.Get(ctx_, get_schema);
  ASSERT_TRUE(got_schema.ok()) << TextOf(got_schema.error());
  EXPECT_EQ(got_schema->uri(), "https://storage.example.com/schema-2.proto");
  EXPECT_EQ(got_schema->type(), ch::FORMAT_SCHEMA_TYPE_PROTOBUF);
  ch::DeleteFormatSchemaRequest del_schema;
  del_schema.set_cluster_id(id_);
  del_schema.set_format_schema_name("schema-1");
  ASSERT_TRUE(schemas.Delete(ctx_, del_schema).ok());
  // The earlier Get request is sent again. Here it is enough that the call fails, and the error's
  // text is not compared.
  EXPECT_FALSE(schemas.Get(ctx_, get_schema).ok());

  auto models = sdk_->ServiceClient<ch::MlModelServiceClient>();
  ch::CreateMlModelRequest model;
  model.set_cluster_id(id_);
  model.set_ml_model_name("model-1");
  model.set_type(ch::ML_MODEL_TYPE_FELBRIN);
  model.set_uri("https://storage.example.com/model-1.bin");
  ASSERT_TRUE(models.Create(ctx_, model).ok());
  ch::GetMlModelRequest get_model;
  get_model.set_cluster_id(id_);
  get_model.set_ml_model_name("model-1");
  auto got_model = models.Get(ctx_, get_model);
  ASSERT_TRUE(got_model.ok()) << TextOf(got_model.error());
  // The request's ml_model_name comes back as the model's plain name, and the model carries the id
  // of the cluster it was made in.
  EXPECT_EQ(got_model->name(), "model-1");
  EXPECT_EQ(got_model->cluster_id(), id_);
}

// Databases and users of the create request, grant and revoke by database,
// hosts added, changed and deleted.
TEST_F(ClickhousePartsTest, DatabasesUsersAndHosts) {
  auto databases = sdk_->ServiceClient<ch::DatabaseServiceClient>();
  ch::GetDatabaseRequest get_db;
  get_db.set_cluster_id(id_);
  get_db.set_database_name("db1");
  // The database was not created in this test: it comes from the database spec in the fixture's
  // create request.
  ASSERT_TRUE(databases.Get(ctx_, get_db).ok());
  ch::CreateDatabaseRequest create_db;
  create_db.set_cluster_id(id_);
  create_db.mutable_database_spec()->set_name("db2");
  ASSERT_TRUE(databases.Create(ctx_, create_db).ok());
  ch::DeleteDatabaseRequest del_db;
  del_db.set_cluster_id(id_);
  del_db.set_database_name("db1");
  ASSERT_TRUE(databases.Delete(ctx_, del_db).ok());
  // Deleting db1 leaves db2, which the grant below names.
  EXPECT_EQ(TextOf(databases.Get(ctx_, get_db).error()), "rpc error: code = NotFound desc = Database db1 not found");

  auto users = sdk_->ServiceClient<ch::UserServiceClient>();
  ch::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id_);
  grant.set_user_name("user-1");
  grant.mutable_permission()->set_database_name("db2");
  ASSERT_TRUE(users.GrantPermission(ctx_, grant).ok());
  // Granting the same permission twice succeeds and adds no second entry. The user was created
  // without permissions, so the count is one after both calls.
  auto again = users.GrantPermission(ctx_, grant);
  ASSERT_TRUE(again.ok()) << TextOf(again.error());
  EXPECT_EQ(Unpacked<ch::User>(again->response()).permissions_size(), 1);
  ch::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id_);
  revoke.set_user_name("user-1");
  // A revoke names the database directly, where the grant wraps the name in a permission message.
  revoke.set_database_name("db2");
  auto revoked = users.RevokePermission(ctx_, revoke);
  ASSERT_TRUE(revoked.ok()) << TextOf(revoked.error());
  EXPECT_EQ(Unpacked<ch::User>(revoked->response()).permissions_size(), 0);
  ch::UpdateUserRequest update_user;
  update_user.set_cluster_id(id_);
  update_user.set_user_name("user-1");
  update_user.mutable_settings()->mutable_readonly()->set_value(1);
  // The path goes through the settings message to a single field. The value is then read back by a
  // separate Get.
  update_user.mutable_update_mask()->add_paths("settings.readonly");
  ASSERT_TRUE(users.Update(ctx_, update_user).ok());
  ch::GetUserRequest get_user;
  get_user.set_cluster_id(id_);
  get_user.set_user_name("user-1");
  auto user = users.Get(ctx_, get_user);
  ASSERT_TRUE(user.ok()) << TextOf(user.error());
  EXPECT_EQ(user->settings().readonly().value(), 1);
  ch::DeleteUserRequest del_user;
  del_user.set_cluster_id(id_);
  del_user.set_user_name("user-1");
  ASSERT_TRUE(users.Delete(ctx_, del_user).ok());
  EXPECT_FALSE(users.Get(ctx_, get_user).ok());

  ch::AddClusterHostsRequest add;
  add.set_cluster_id(id_);
  auto* spec = add.add_host_specs();
  spec->set_zone_id("zone-c");
  // The host is placed in the existing shard by name. It becomes host-3, as the fixture's cluster
  // has used the first two numbers.
  spec->set_shard_name("shard1");
  ASSERT_TRUE(clusters_.AddHosts(ctx_, add).ok());
  ch::DeleteClusterHostsRequest del;
  del.set_cluster_id(id_);
  // Hosts are deleted by their full names, with the cluster's id after the dot. The new host was
  // added before this, so the shard still has one when the first two are gone.
  del.add_host_names("host-1." + id_);
  del.add_host_names("host-2." + id_);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, del).ok());
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-3." + id_ + "@shard1"}));
}

// Backup makes a backup the cluster lists; a restore needs it; the logs list
// the seeded records.
TEST_F(ClickhousePartsTest, BackupsRestoreAndLogs) {
  ch::BackupClusterRequest backup;
  backup.set_cluster_id(id_);
  // The cluster starts without backups, so the listing below has to show exactly one, with the
  // type MANUAL for a backup asked for by a call.
  ASSERT_TRUE(clusters_.Backup(ctx_, backup).ok());
  ch::ListClusterBackupsRequest list;
  list.set_cluster_id(id_);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ((*backups)[0].type(), ch::Backup::MANUAL);
  // The id is given by the cloud, so the test takes it from the listing for the restore to use.
  const std::string backup_id = (*backups)[0].id();

  ch::RestoreClusterRequest restore;
  restore.set_backup_id(backup_id);
  restore.set_name("cluster-2");
  restore.add_host_specs()->set_zone_id("zone-a");
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  // The restore answers with the new cluster, already running, under the name from the restore
  // request and not that of the cluster backed up.
  const auto copy = Unpacked<ch::Cluster>(restored->response());
  EXPECT_EQ(copy.name(), "cluster-2");
  EXPECT_EQ(copy.status(), ch::Cluster::RUNNING);
  // Nothing but the backup id changes from the request that succeeded, so the missing backup is
  // what the error is about.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  // The records are stored under this cluster's id, one at second 100 and one at second 200.
  cloud_->Logs().Seed(tests::testcloud::kClickhouseStreamLogs, id_,
                      {{.seconds = 100, .columns = {{"message", "one"}}}, {.seconds = 200, .columns = {{"message", "two"}}}});
  ch::ListClusterLogsRequest logs;
  logs.set_cluster_id(id_);
  // The listing starts at second 150, between the two records: 100 is too early and 200 is in, so
  // "two" comes back alone. No end time is set.
  logs.mutable_from_time()->set_seconds(150);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "two");
}

}  // namespace
