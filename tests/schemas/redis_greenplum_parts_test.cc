// The Redis and Greenplum cluster parts against the test cloud, through the
// generated clients: Redis settings of the version, shards with their hosts,
// hosts; Greenplum data sources by name with updates by mask, HBA rules by
// priority, master and segment hosts; backups with restore and the logs of
// both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/redis_engine.h"
#include "zarvok/cloud/mdb/greenplum/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/hba_rule_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/pxf_service.oru.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster_service.oru.pb.h"

namespace {

namespace rd = zarvok::cloud::mdb::redis::v1;
namespace gpm = zarvok::cloud::mdb::greenplum::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// Creates a sharded Redis 7.0 cluster before each test and keeps the client, the unpacked cluster
// and its id for the test body. The host names the tests expect depend on this setup: two hosts
// exist before a test adds its own, so the next one is host-3.
class RedisPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base setup has to come first, as the next line already goes through the inherited sdk_
    // and the create call uses ctx_.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<rd::ClusterServiceClient>();
    rd::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("cache-1");
    create.set_sharded(true);
    create.mutable_config_spec()->set_version("7.0");
    create.mutable_config_spec()->mutable_redis_config_7_0()->set_maxmemory_policy(
        rd::config::RedisConfig7_0::ALLKEYS_LRU);
    // The same shard name twice is intended: it gives one shard with two hosts, not two shards.
    // The host list, the shard count and the later adding of shard2 all build on this.
    for (const char* shard : {"shard1", "shard1"}) create.add_host_specs()->set_shard_name(shard);
    auto op = clusters_.Create(ctx_, create);
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with an
    // empty id_ and the response below is not read from a failed result.
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // The operation carries the new cluster packed in its response. It is kept whole because the
    // settings test reads the config from this answer without fetching the cluster again.
    cluster_ = Unpacked<rd::Cluster>(op->response());
    id_ = cluster_.id();
  }
  // "name:ROLE@shard" of each host.
  std::vector<std::string> Hosts() {
    rd::ListClusterHostsRequest list;
    list.set_cluster_id(id_);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    // ASSERT_TRUE can't be used here, since it returns without a value and this method returns a
    // vector. A failed listing is recorded and the method goes on.
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    std::vector<std::string> out;
    // On failure the loop runs over an empty vector instead of reading a missing value. Both
    // branches end in a temporary vector, which the range-for keeps alive until the loop ends.
    for (const auto& h : hosts.ok() ? *hosts : std::vector<rd::Host>{}) {
      out.push_back(h.name() + ":" + rd::Host::Role_Name(h.role()) + "@" + h.shard_name());
    }
    return out;
  }
  // Only a placeholder until SetUp assigns the client taken from sdk_; no call may go through it
  // before that.
  rd::ClusterServiceClient clusters_{nullptr};
  rd::Cluster cluster_;
  std::string id_;
};

TEST_F(RedisPartsTest, SettingsShardsAndHosts) {
  // The policy sent at creation must come back both as the user's own setting and in the effective
  // settings.
  EXPECT_EQ(cluster_.config().redis_config_7_0().user_config().maxmemory_policy(),
            rd::config::RedisConfig7_0::ALLKEYS_LRU);
  EXPECT_EQ(cluster_.config().redis_config_7_0().effective_config().maxmemory_policy(),
            rd::config::RedisConfig7_0::ALLKEYS_LRU);
  // Hosts are numbered from 1 in the order of the specs, with the cluster id as suffix. Only the
  // first is MASTER; the second, in the same shard, is REPLICA.
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"host-1." + id_ + ":MASTER@shard1", "host-2." + id_ + ":REPLICA@shard1"}));

  rd::AddClusterShardRequest add;
  add.set_cluster_id(id_);
  add.set_shard_name("shard2");
  // The host spec names no shard, yet the host is expected in shard2 below, so it must take the
  // shard from the request itself.
  add.add_host_specs()->set_zone_id("zone-a");
  auto added = clusters_.AddShard(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  EXPECT_EQ(Unpacked<rd::Shard>(added->response()).name(), "shard2");
  // Numbering goes on across shards, so the third host of the cluster is host-3. It is expected as
  // REPLICA although it is the only host of its shard.
  EXPECT_EQ(Hosts().back(), "host-3." + id_ + ":REPLICA@shard2");
  rd::GetClusterShardRequest get;
  get.set_cluster_id(id_);
  get.set_shard_name("shard2");
  auto shard = clusters_.GetShard(ctx_, get);
  ASSERT_TRUE(shard.ok()) << TextOf(shard.error());
  EXPECT_EQ(shard->cluster_id(), id_);
  // The shard the create request's hosts name, once, and the added one.
  rd::ListClusterShardsRequest list;
  list.set_cluster_id(id_);
  auto shards = clusters_.ClusterShardsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(shards.ok()) << TextOf(shards.error());
  ASSERT_EQ(shards->size(), 2u);
  // Joining the names checks both shards and their order in one comparison.
  EXPECT_EQ((*shards)[0].name() + " " + (*shards)[1].name(), "shard1 shard2");
  rd::DeleteClusterShardRequest del;
  del.set_cluster_id(id_);
  del.set_shard_name("shard2");
  ASSERT_TRUE(clusters_.DeleteShard(ctx_, del).ok());
  // Deleting the shard takes its host along: three hosts go back to two.
  EXPECT_EQ(Hosts().size(), 2u);
  EXPECT_EQ(TextOf(clusters_.GetShard(ctx_, get).error()), "rpc error: code = NotFound desc = Shard shard2 not found");

  rd::AddClusterHostsRequest more;
  more.set_cluster_id(id_);
  more.add_host_specs()->set_shard_name("shard1");
  ASSERT_TRUE(clusters_.AddHosts(ctx_, more).ok());
  rd::UpdateClusterHostsRequest update;
  update.set_cluster_id(id_);
  auto* change = update.add_update_host_specs();
  // The added host is host-4, not host-3: the number freed with shard2 is not given out again.
  change->set_host_name("host-4." + id_);
  change->set_assign_public_ip(true);
  // The mask names the field to change, with a path relative to the host spec.
  change->mutable_update_mask()->add_paths("assign_public_ip");
  ASSERT_TRUE(clusters_.UpdateHosts(ctx_, update).ok());
  rd::DeleteClusterHostsRequest remove;
  remove.set_cluster_id(id_);
  remove.add_host_names("host-2." + id_);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, remove).ok());
  rd::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id_);
  auto left = clusters_.ClusterHostsIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(left.ok());
  ASSERT_EQ(left->size(), 2u);
  // With host-2 removed, host-1 and host-4 are left in that order, so index 1 is the host whose
  // public IP flag was updated.
  EXPECT_TRUE((*left)[1].assign_public_ip());
}

TEST_F(RedisPartsTest, BackupsRestoreAndLogs) {
  rd::BackupClusterRequest backup;
  backup.set_cluster_id(id_);
  ASSERT_TRUE(clusters_.Backup(ctx_, backup).ok());
  rd::ListClusterBackupsRequest list;
  list.set_cluster_id(id_);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  // Exactly one backup shows that it comes from the call above and that creating the cluster made
  // none.
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ((*backups)[0].source_cluster_id(), id_);
  const std::string backup_id = (*backups)[0].id();
  rd::RestoreClusterRequest restore;
  // No folder is set in this request, so the folder-1 expected below has to come from the source
  // cluster.
  restore.set_backup_id(backup_id);
  restore.set_name("cache-2");
  restore.mutable_config_spec()->set_version("7.0");
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  EXPECT_EQ(Unpacked<rd::Cluster>(restored->response()).folder_id(), "folder-1");
  // Only the backup id changes in a request that has just succeeded, which ties the error to the
  // unknown id.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  // The log entry is put straight into the test cloud under the cluster's id, the same id ListLogs
  // asks for.
  cloud_->Logs().Seed(tests::testcloud::kRedisStreamLogs, id_, {{.seconds = 100, .columns = {{"message", "ready"}}}});
  rd::ListClusterLogsRequest logs;
  logs.set_cluster_id(id_);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "ready");
}

// Creates a Greenplum cluster before each test and keeps only its id, since the tests work on what
// belongs to the cluster and not on its own settings.
class GreenplumPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<gpm::ClusterServiceClient>();
    gpm::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("warehouse-1");
    create.set_environment(gpm::Cluster::PRODUCTION);
    create.set_user_name("owner");
    create.set_user_password("password-1");
    auto op = clusters_.Create(ctx_, create);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    id_ = Unpacked<gpm::Cluster>(op->response()).id();
  }
  gpm::ClusterServiceClient clusters_{nullptr};
  std::string id_;
};

// Data sources by name: an update takes the paths of its mask below the
// data source; a delete by name.
TEST_F(GreenplumPartsTest, DataSources) {
  auto sources = sdk_->ServiceClient<gpm::PXFDatasourceServiceClient>();
  gpm::CreatePXFDatasourceRequest create;
  create.set_cluster_id(id_);
  create.mutable_datasource()->set_name("src-1");
  create.mutable_datasource()->mutable_jdbc()->set_url("jdbc:db://db-1.example.com/db1");
  create.mutable_datasource()->mutable_jdbc()->set_user("reader");
  auto made = sources.Create(ctx_, create);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  // The operation holds two packed messages: the metadata names the data source, the response
  // carries the data source itself.
  EXPECT_EQ(Unpacked<gpm::CreatePXFDatasourceMetadata>(made->metadata()).datasource_name(), "src-1");
  EXPECT_EQ(Unpacked<gpm::PXFDatasource>(made->response()).jdbc().user(), "reader");

  gpm::UpdatePXFDatasourceRequest update;
  update.set_cluster_id(id_);
  // The name picks the data source to update; it is not a new value.
  update.mutable_datasource()->set_name("src-1");
  update.mutable_datasource()->mutable_jdbc()->set_url("jdbc:db://db-2.example.com/db1");
  // This value differs from the stored one but is left out of the mask, so the user must still be
  // "reader" afterwards.
  update.mutable_datasource()->mutable_jdbc()->set_user("ignored");
  // The path starts at the request's datasource field, unlike the host update of Redis, whose path
  // starts inside the spec.
  update.mutable_update_mask()->add_paths("datasource.jdbc.url");
  auto updated = sources.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto changed = Unpacked<gpm::PXFDatasource>(updated->response());
  EXPECT_EQ(changed.jdbc().url(), "jdbc:db://db-2.example.com/db1");
  EXPECT_EQ(changed.jdbc().user(), "reader");
  update.mutable_datasource()->set_name("src-9");
  EXPECT_EQ(TextOf(sources.Update(ctx_, update).error()),
            "rpc error: code = NotFound desc = PXFDatasource src-9 not found");

  gpm::DeletePXFDatasourceRequest del;
  del.set_cluster_id(id_);
  del.set_datasource_name("src-1");
  ASSERT_TRUE(sources.Delete(ctx_, del).ok());
  gpm::ListPXFDatasourcesRequest list;
  list.set_cluster_id(id_);
  auto listed = sources.List(ctx_, list);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->datasources_size(), 0);
}

// HBA rules by priority, seeded or made, replaced whole by an update and
// all at once by a batch; master and segment hosts listed apart from seeded
// hosts.
TEST_F(GreenplumPartsTest, RulesAndHosts) {
  // These rules go directly into the store of cluster parts, not through the service. The update
  // of priority 1 and the delete of priority 2 below show that the service works on seeded rules
  // too.
  for (int priority : {1, 2}) {
    gpm::HBARule rule;
    rule.set_priority(priority);
    rule.set_database("db1");
    rule.set_user("all");
    rule.set_address("0.0.0.0/0");
    ASSERT_TRUE(cloud_->Parts().Put(id_, rule));
  }
  auto rules = sdk_->ServiceClient<gpm::HBARuleServiceClient>();
  gpm::CreateHBARuleRequest create;
  create.set_cluster_id(id_);
  create.mutable_hba_rule()->set_priority(3);
  create.mutable_hba_rule()->set_database("db2");
  ASSERT_TRUE(rules.Create(ctx_, create).ok());
  // Priority is the key of a rule within the cluster, so sending the same request again collides
  // on 3.
  EXPECT_EQ(TextOf(rules.Create(ctx_, create).error()), "rpc error: code = AlreadyExists desc = HBARule 3 already exists");
  gpm::UpdateHBARuleRequest update;
  update.set_cluster_id(id_);
  // The rule of that priority in its new form.
  update.mutable_hba_rule()->set_priority(1);
  update.mutable_hba_rule()->set_database("db3");
  update.mutable_hba_rule()->set_auth_method(gpm::HBARule::REJECT);
  ASSERT_TRUE(rules.Update(ctx_, update).ok());
  gpm::DeleteHBARuleRequest del;
  del.set_cluster_id(id_);
  del.set_priority(2);
  ASSERT_TRUE(rules.Delete(ctx_, del).ok());
  gpm::ListHBARulesAtRevisionRequest at;
  at.set_cluster_id(id_);
  at.set_revision(1);
  auto listed = rules.ListAtRevision(ctx_, at);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  // Priorities 1 and 2 were seeded, 3 was created and 2 deleted, which leaves 1 and 3 in ascending
  // order.
  ASSERT_EQ(listed->hba_rules_size(), 2);
  EXPECT_EQ(listed->hba_rules(0).auth_method(), gpm::HBARule::REJECT);
  EXPECT_EQ(listed->hba_rules(0).database(), "db3");
  // The seeded user was "all". The update carried no user and has no mask, so the whole rule was
  // replaced and the field is empty.
  EXPECT_EQ(listed->hba_rules(0).user(), "");
  EXPECT_EQ(listed->hba_rules(1).priority(), 3);
  // A batch update replaces every rule; one of a repeated priority replaces none.
  gpm::BatchUpdateHBARulesRequest batch;
  batch.set_cluster_id(id_);
  for (int priority : {5, 6}) batch.add_hba_rules()->set_priority(priority);
  ASSERT_TRUE(rules.BatchUpdate(ctx_, batch).ok());
  // The batch now holds 5, 6 and 5 again, and is refused because of the repeat.
  batch.add_hba_rules()->set_priority(5);
  EXPECT_EQ(TextOf(rules.BatchUpdate(ctx_, batch).error()), "rpc error: code = AlreadyExists desc = HBARule 5 already exists");
  gpm::ListHBARulesRequest all;
  all.set_cluster_id(id_);
  auto replaced = rules.List(ctx_, all);
  ASSERT_TRUE(replaced.ok()) << TextOf(replaced.error());
  // Rules 5 and 6 of the first batch are still there: the refused one neither cleared the list nor
  // added a third rule.
  ASSERT_EQ(replaced->hba_rules_size(), 2);
  EXPECT_EQ(replaced->hba_rules(0).priority(), 5);

  // All the pairs must deduce to the same type, or the braced list would not compile as a loop
  // range.
  for (auto [name, type] : {std::pair{"master-1", gpm::Host::MASTER}, std::pair{"segment-1", gpm::Host::SEGMENT},
                            std::pair{"segment-2", gpm::Host::SEGMENT}}) {
    gpm::Host host;
    host.set_name(name);
    host.set_cluster_id(id_);
    host.set_type(type);
    ASSERT_TRUE(cloud_->Parts().Put(id_, host));
  }
  // One request serves both calls; the method called decides which host type comes back, one
  // master or two segments.
  gpm::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id_);
  auto masters = clusters_.ListMasterHosts(ctx_, hosts);
  ASSERT_TRUE(masters.ok()) << TextOf(masters.error());
  ASSERT_EQ(masters->hosts_size(), 1);
  EXPECT_EQ(masters->hosts(0).name(), "master-1");
  auto segments = clusters_.ListSegmentHosts(ctx_, hosts);
  ASSERT_TRUE(segments.ok()) << TextOf(segments.error());
  EXPECT_EQ(segments->hosts_size(), 2);
}

TEST_F(GreenplumPartsTest, BackupsRestoreAndLogs) {
  gpm::BackupClusterRequest backup;
  backup.set_cluster_id(id_);
  ASSERT_TRUE(clusters_.Backup(ctx_, backup).ok());
  gpm::ListClusterBackupsRequest list;
  list.set_cluster_id(id_);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  ASSERT_EQ(backups->size(), 1u);
  // The backup request sets no method, so BASE is what a backup made on demand reports.
  EXPECT_EQ((*backups)[0].method(), gpm::Backup::BASE);
  gpm::RestoreClusterRequest restore;
  restore.set_backup_id((*backups)[0].id());
  // The folder differs from the source cluster's folder-1, so the check below proves that the one
  // in the request is used.
  restore.set_folder_id("folder-2");
  restore.set_name("warehouse-2");
  restore.set_environment(gpm::Cluster::PRODUCTION);
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  EXPECT_EQ(Unpacked<gpm::Cluster>(restored->response()).folder_id(), "folder-2");
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  // Two entries from different services, so that a listing without a working filter would return
  // both and fail the size check.
  cloud_->Logs().Seed(tests::testcloud::kGreenplumStreamLogs, id_,
                      {{.seconds = 100, .service_type = "GREENPLUM_PXF", .columns = {{"message", "pxf"}}},
                       {.seconds = 200, .service_type = "GREENPLUM", .columns = {{"message", "main"}}}});
  gpm::ListClusterLogsRequest logs;
  logs.set_cluster_id(id_);
  // The seeded service types are strings spelled like the names of this enum. Only the entry at
  // second 100 matches, so "pxf" is listed and "main" is not.
  logs.set_service_type(gpm::ListClusterLogsRequest::GREENPLUM_PXF);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "pxf");
}

}  // namespace
