// The managed MongoDB clients against the test cloud: a cluster's life
// through the cluster client, one call through each other client, the log
// stream read to its end, and the cluster resolvers.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "fendral/errors/error.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/mongodb_engine.h"
#include "zarvok/cloud/mdb/mongodb/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/user_service.oru.pb.h"

namespace {

namespace mdb = zarvok::cloud::mdb::mongodb::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

using MongodbClientsTest = oru::testing::CloudClientsTest;

// A single cluster runs through the whole test, so the blocks depend on their order. The id taken
// after Create goes into each later request, the final Get expects what Stop, Start, Move,
// EnableSharding and RescheduleMaintenance left behind, and Delete has to come last.
TEST_F(MongodbClientsTest, ClusterLifecycle) {
  // Compared at compile time, so a changed service id breaks the build before a test runs.
  static_assert(mdb::ClusterServiceClient::kServiceId == std::string_view("managed-mongodb"));
  auto clusters = sdk_->ServiceClient<mdb::ClusterServiceClient>();

  mdb::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("mongo-1");
  create.set_environment(mdb::Cluster::PRODUCTION);
  create.set_network_id("network-1");
  // The version text and the spec member filled on the next line have to name the same version,
  // here 6.0 and mongodb_spec_6_0.
  create.mutable_config_spec()->set_version("6.0");
  create.mutable_config_spec()->mutable_mongodb_spec_6_0()->mutable_mongod()->mutable_resources()->set_disk_size(
      10737418240);
  create.add_database_specs()->set_name("db1");
  auto* user = create.add_user_specs();
  user->set_name("user1");
  user->set_password("password-1");
  create.add_host_specs()->set_zone_id("zone-a");
  // Create gives an operation, and its response is unpacked straight away: the test cloud answers
  // with finished operations, so no step here polls or waits.
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // The request carries no id, so the cloud assigns one. The check that it is not empty is fatal
  // because the later requests would otherwise name no cluster.
  const std::string id = Unpacked<mdb::Cluster>(created->response()).id();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Unpacked<mdb::Cluster>(created->response()).status(), mdb::Cluster::RUNNING);
  EXPECT_EQ(Unpacked<mdb::CreateClusterMetadata>(created->metadata()).cluster_id(), id);

  mdb::ListClustersRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"mongo-1\"");
  // TakeAll drains the iterator and gives either the full list or an error, so success is checked
  // before the size, and the size before the first element is indexed.
  auto listed = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), id);

  // The verbs that change the stored cluster.
  mdb::StopClusterRequest stop;
  stop.set_cluster_id(id);
  // Stop goes before Start because the cluster was created RUNNING. In this order each verb has to
  // change the status; a Start alone would pass even if it did nothing.
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << TextOf(stopped.error());
  EXPECT_EQ(Unpacked<mdb::Cluster>(stopped->response()).status(), mdb::Cluster::STOPPED);
  mdb::StartClusterRequest start;
  start.set_cluster_id(id);
  auto started = clusters.Start(ctx_, start);
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(Unpacked<mdb::Cluster>(started->response()).status(), mdb::Cluster::RUNNING);
  mdb::MoveClusterRequest move;
  move.set_cluster_id(id);
  // From here on the cluster belongs to folder-2. The Get further down and the name resolver both
  // rely on it, so neither may run before the move.
  move.set_destination_folder_id("folder-2");
  auto moved = clusters.Move(ctx_, move);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(Unpacked<mdb::MoveClusterMetadata>(moved->metadata()).destination_folder_id(), "folder-2");
  mdb::EnableClusterShardingRequest shard;
  shard.set_cluster_id(id);
  shard.mutable_mongos()->mutable_resources()->set_resource_preset_id("preset-1");
  shard.add_host_specs()->set_type(mdb::Host::MONGOS);
  auto sharded = clusters.EnableSharding(ctx_, shard);
  ASSERT_TRUE(sharded.ok()) << TextOf(sharded.error());
  EXPECT_EQ(Unpacked<mdb::EnableClusterShardingMetadata>(sharded->metadata()).cluster_id(), id);
  // The operation's response is empty, so the effect on the cluster shows only later, in the
  // sharded flag that Get returns.
  EXPECT_TRUE(sharded->response().Is<google::protobuf::Empty>());

  mdb::RescheduleMaintenanceRequest reschedule;
  reschedule.set_cluster_id(id);
  reschedule.set_reschedule_type(mdb::RescheduleMaintenanceRequest::SPECIFIC_TIME);
  // The same seconds are expected back under planned_operation in the Get below; that is how the
  // test knows the new time was stored with the cluster.
  reschedule.mutable_delayed_until()->set_seconds(1700000000);
  ASSERT_TRUE(clusters.RescheduleMaintenance(ctx_, reschedule).ok());

  mdb::GetClusterRequest get;
  get.set_cluster_id(id);
  // This one read checks the sum of the earlier verbs: the time from the reschedule, the folder
  // from the move, the sharded flag, RUNNING from Start after Stop, and a name that none of them
  // may have touched.
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->planned_operation().delayed_until().seconds(), 1700000000);
  EXPECT_EQ(got->name(), "mongo-1");
  EXPECT_EQ(got->folder_id(), "folder-2");
  EXPECT_TRUE(got->sharded());
  EXPECT_EQ(got->status(), mdb::Cluster::RUNNING);

  // The host verbs answer by their options: the hosts in the metadata, an
  // empty response.
  mdb::RestartHostsRequest restart;
  restart.set_cluster_id(id);
  // The cloud names a cluster's own hosts in the form "host-1.<cluster id>", so plain "host-1" is
  // not one of them. The call still succeeds, because the name is only carried over from the
  // request into the metadata.
  restart.add_host_names("host-1");
  auto restarted = clusters.RestartHosts(ctx_, restart);
  ASSERT_TRUE(restarted.ok()) << TextOf(restarted.error());
  // The metadata is kept in a local so that begin() and end() in the comparison below come from
  // the same message.
  auto meta = Unpacked<mdb::RestartHostsMetadata>(restarted->metadata());
  EXPECT_EQ(meta.cluster_id(), id);
  EXPECT_EQ(std::vector<std::string>(meta.host_names().begin(), meta.host_names().end()),
            std::vector<std::string>{"host-1"});
  EXPECT_TRUE(restarted->response().Is<google::protobuf::Empty>());
  mdb::ResetupHostsRequest resetup;
  resetup.set_cluster_id(id);
  resetup.add_host_names("host-2");
  auto set_up = clusters.ResetupHosts(ctx_, resetup);
  ASSERT_TRUE(set_up.ok());
  EXPECT_EQ(Unpacked<mdb::ResetupHostsMetadata>(set_up->metadata()).host_names(0), "host-2");
  mdb::StepdownHostsRequest stepdown;
  stepdown.set_cluster_id(id);
  stepdown.add_host_names("host-3");
  auto stepped = clusters.StepdownHosts(ctx_, stepdown);
  ASSERT_TRUE(stepped.ok());
  EXPECT_EQ(Unpacked<mdb::StepdownHostsMetadata>(stepped->metadata()).host_names(0), "host-3");

  // The resolvers find it by name in its folder and by id.
  std::string by_name, by_id;
  // The resolver looks in folder-2, where the move put the cluster; folder-1 would no longer find
  // it. Run writes the found id through the Out pointer, so by_name has to outlive the call, and a
  // null result means success.
  auto name_resolver =
      sdk::sdkresolvers::MongoDBClusterResolver("mongo-1", {sdk::sdkresolvers::FolderID("folder-2"),
                                                            sdk::sdkresolvers::Out(&by_name)});
  ASSERT_EQ(name_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_name, id);
  auto id_resolver = cli::resolver::MongoDBClusterArgResolver(id, {sdk::sdkresolvers::Out(&by_id)});
  ASSERT_EQ(id_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, id);
  // The iterator at the start sent a List with the same filter, so the last recorded call is the
  // one to read. The id resolver ran after the name resolver and therefore may not have sent a
  // List with another filter.
  const auto lookups = cloud_->Calls("/zarvok.cloud.mdb.mongodb.v1.ClusterService/List");
  ASSERT_FALSE(lookups.empty());
  // A cast to a reference throws when the recorded request has another type, which fails the test
  // instead of reading a wrong message.
  const auto& lookup = dynamic_cast<const mdb::ListClustersRequest&>(lookups.back().request());
  EXPECT_EQ(lookup.filter(), "name = \"mongo-1\"");
  EXPECT_EQ(lookup.page_size(), 100);

  mdb::DeleteClusterRequest remove;
  remove.set_cluster_id(id);
  auto removed = clusters.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  // The same request succeeded before the delete, so a failure now can only come from the cluster
  // being gone.
  EXPECT_FALSE(clusters.Get(ctx_, get).ok());
}

// No call here creates a backup or a preset. Both are put straight into the cloud's store under
// the full name of their service, which is where that service's client then finds them.
TEST_F(MongodbClientsTest, OneCallThroughEachOtherClient) {
  auto backup = std::make_unique<mdb::Backup>();
  backup->set_id("backup-1");
  backup->set_folder_id("folder-1");
  backup->set_type(mdb::Backup::MANUAL);
  // Put takes over the message, so backup is null after this line and the later checks go through
  // the client or through Stored.
  cloud_->Put("zarvok.cloud.mdb.mongodb.v1.BackupService", std::move(backup));
  auto preset = std::make_unique<mdb::ResourcePreset>();
  preset->set_id("preset-1");
  preset->set_cores(2);
  cloud_->Put("zarvok.cloud.mdb.mongodb.v1.ResourcePresetService", std::move(preset));

  auto backups = sdk_->ServiceClient<mdb::BackupServiceClient>();
  mdb::ListBackupsRequest list_backups;
  list_backups.set_folder_id("folder-1");
  auto listed = backups.BackupIterator(ctx_, list_backups).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].type(), mdb::Backup::MANUAL);
  mdb::DeleteBackupRequest delete_backup;
  delete_backup.set_backup_id("backup-1");
  auto deleted = backups.Delete(ctx_, delete_backup);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_EQ(Unpacked<mdb::DeleteBackupMetadata>(deleted->metadata()).backup_id(), "backup-1");
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  // The store held exactly the one backup put above, so an empty store shows that the delete
  // removed it and did not merely answer well.
  EXPECT_TRUE(cloud_->Stored("zarvok.cloud.mdb.mongodb.v1.BackupService").empty());

  auto presets = sdk_->ServiceClient<mdb::ResourcePresetServiceClient>();
  mdb::GetResourcePresetRequest get_preset;
  get_preset.set_resource_preset_id("preset-1");
  auto got = presets.Get(ctx_, get_preset);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->cores(), 2);

  // Databases and users of a cluster that has none.
  auto owner = std::make_unique<mdb::Cluster>();
  owner->set_id("cluster-1");
  cloud_->Put("zarvok.cloud.mdb.mongodb.v1.ClusterService", std::move(owner));
  mdb::ListDatabasesRequest list_databases;
  list_databases.set_cluster_id("cluster-1");
  // The client and the iterator are temporaries that live until the end of this statement. TakeAll
  // has to be called within it, and only its result is kept.
  auto databases = sdk_->ServiceClient<mdb::DatabaseServiceClient>().DatabaseIterator(ctx_, list_databases).TakeAll();
  ASSERT_TRUE(databases.ok()) << TextOf(databases.error());
  EXPECT_TRUE(databases->empty());
  mdb::ListUsersRequest list_users;
  list_users.set_cluster_id("cluster-1");
  // List is the single call without paging, unlike the iterator above, so the users are counted in
  // the reply message itself.
  auto users = sdk_->ServiceClient<mdb::UserServiceClient>().List(ctx_, list_users);
  ASSERT_TRUE(users.ok()) << TextOf(users.error());
  EXPECT_EQ(users->users_size(), 0);
  // An empty reply would look the same for a wrong cluster, so the request the cloud received is
  // checked as well.
  EXPECT_EQ(Sent<mdb::ListUsersRequest>("/zarvok.cloud.mdb.mongodb.v1.UserService/List").cluster_id(), "cluster-1");
}

// The stream client sends its one request and gives every record, then the
// end of the stream.
TEST_F(MongodbClientsTest, LogStreamReadToItsEnd) {
  for (int i = 1; i <= 3; ++i) {
    cloud_->Logs().Append(tests::testcloud::kMongodbStreamLogs, "cluster-1",
                          {.seconds = i, .service_type = "MONGOS", .columns = {{"message", "line " + std::to_string(i)}}});
  }
  mdb::StreamClusterLogsRequest request;
  request.set_cluster_id("cluster-1");
  request.set_service_type(mdb::StreamClusterLogsRequest::MONGOS);
  // The client is a temporary that is gone after this statement, while the stream is read long
  // after it. The stream must therefore not need the client object to stay alive.
  auto stream = sdk_->ServiceClient<mdb::ClusterServiceClient>().StreamLogs(ctx_, request);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  std::vector<std::string> tokens;
  // Only a failed Recv leaves the loop. The regular end arrives as the EndOfInput error; another
  // error is reported with its text and also ends the loop, so a broken stream cannot spin here.
  for (;;) {
    auto record = (*stream)->Recv();
    if (!record.ok()) {
      EXPECT_TRUE(fendral::errors::Is(record.error(), fendral::errors::EndOfInput())) << TextOf(record.error());
      break;
    }
    tokens.push_back(record->next_record_token());
    EXPECT_EQ(record->record().message().at("message"), "line " + record->next_record_token());
  }
  // The comparison covers order and count together: a lost, repeated or swapped record changes the
  // list.
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "3"}));
  auto sent = Sent<mdb::StreamClusterLogsRequest>("/zarvok.cloud.mdb.mongodb.v1.ClusterService/StreamLogs");
  EXPECT_EQ(sent.service_type(), mdb::StreamClusterLogsRequest::MONGOS);
}

}  // namespace
