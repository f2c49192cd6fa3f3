// The Kafka cluster parts and the zvdb backups against the test cloud,
// through the generated clients: a cluster's settings kept from its create
// request and changed by mask, its brokers as hosts in each zone, topics,
// users with their permissions by topic, connectors paused and resumed, and
// the logs; zvdb backups made from a database, the paths they hold, and
// restores that need a kept backup.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/kafka_engine.h"
#include "tests/testcloud/log_streams.h"
#include "zarvok/cloud/mdb/kafka/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/connector_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/topic_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/user_service.oru.pb.h"
#include "zarvok/cloud/zvdb/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/zvdb/v1/database_service.oru.pb.h"

namespace {

namespace kafka = zarvok::cloud::mdb::kafka::v1;
namespace zvdb = zarvok::cloud::zvdb::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// Fixture that makes a cluster of its own for each test. gtest builds a new fixture object and
// runs SetUp before every test body, so a test may change or delete the cluster named by id_ and
// the next one still starts from a newly created one.
class KafkaPartsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base must be set up first, because sdk_ comes from it and is used on the next line.
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<kafka::ClusterServiceClient>();
    kafka::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("kafka-1");
    auto* config = create.mutable_config_spec();
    config->set_version("3.5");
    config->mutable_kafka()->mutable_kafka_config_3()->mutable_num_partitions()->set_value(6);
    // Two zones with a brokers_count of 2 give 2 x 2 = 4 hosts, the number SettingsAndHosts
    // expects.
    config->add_zone_id("zone-a");
    config->add_zone_id("zone-b");
    config->mutable_brokers_count()->set_value(2);
    // Tests count on this topic being there already: Topics lists it ahead of the one it makes and
    // then deletes it, and user1's permission below names it.
    create.add_topic_specs()->set_name("topic-1");
    auto* user = create.add_user_specs();
    user->set_name("user1");
    user->set_password("password-1");
    auto* permission = user->add_permissions();
    permission->set_topic_name("topic-1");
    permission->set_role(kafka::Permission::ACCESS_ROLE_PRODUCER);
    auto op = clusters_.Create(ctx_, create);
    // A fatal failure here leaves SetUp at once and gtest skips the test body, so neither the
    // response below nor an empty id_ is used after a failed create.
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // Read straight from the returned operation, with no polling: the tests need the operation to
    // carry its response when the call returns.
    cluster_ = Unpacked<kafka::Cluster>(op->response());
    id_ = cluster_.id();
  }
  // Holds nullptr until SetUp assigns a real client, so it must not be called before then.
  kafka::ClusterServiceClient clusters_{nullptr};
  // The cluster as the create response gave it. Later updates and deletes don't refresh it, so use
  // it only for checks of the initial state.
  kafka::Cluster cluster_;
  std::string id_;
};

// The config is the create request's own; the brokers are the hosts, named
// by the cloud, brokers_count of them in each zone; an update by mask
// changes one setting; the cluster's parts go with it.
TEST_F(KafkaPartsTest, SettingsAndHosts) {
  EXPECT_EQ(cluster_.status(), kafka::Cluster::RUNNING);
  EXPECT_EQ(cluster_.config().version(), "3.5");
  EXPECT_EQ(cluster_.config().kafka().kafka_config_3().num_partitions().value(), 6);
  kafka::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id_);
  auto listed = clusters_.ClusterHostsIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  std::vector<std::string> got;
  for (const auto& h : *listed) {
    // Folding name, zone, role and health into one string per host lets a single vector comparison
    // check all four, and a mismatch prints the whole host.
    got.push_back(h.name() + "@" + h.zone_id() + ":" + kafka::Host::Role_Name(h.role()) + ":" +
                  kafka::Host::Health_Name(h.health()));
  }
  // Host numbers run on across zones instead of restarting: zone-a has 1 and 2, zone-b has 3 and
  // 4. The comparison goes element by element, so the listing order is checked too.
  EXPECT_EQ(got, (std::vector<std::string>{"host-1." + id_ + "@zone-a:KAFKA:ALIVE", "host-2." + id_ + "@zone-a:KAFKA:ALIVE",
                                           "host-3." + id_ + "@zone-b:KAFKA:ALIVE", "host-4." + id_ + "@zone-b:KAFKA:ALIVE"}));

  kafka::UpdateClusterRequest update;
  update.set_cluster_id(id_);
  update.mutable_config_spec()->mutable_kafka()->mutable_kafka_config_3()->mutable_log_retention_hours()->set_value(12);
  // The path starts at the request's own field, config_spec. Only this setting is named, so
  // num_partitions, which the request leaves unset, has to stay at 6; an update that replaced the
  // whole config would lose it.
  update.mutable_update_mask()->add_paths("config_spec.kafka.kafka_config_3.log_retention_hours");
  auto updated = clusters_.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  // const auto copies the nested message, so the two checks below don't depend on how long the
  // unpacked cluster lives.
  const auto changed = Unpacked<kafka::Cluster>(updated->response()).config().kafka().kafka_config_3();
  EXPECT_EQ(changed.log_retention_hours().value(), 12);
  EXPECT_EQ(changed.num_partitions().value(), 6);

  kafka::DeleteClusterRequest del;
  del.set_cluster_id(id_);
  ASSERT_TRUE(clusters_.Delete(ctx_, del).ok());
  // The same request that listed four hosts above now fails on the cluster itself: after a delete
  // the hosts are answered with NotFound, not with an empty list.
  EXPECT_EQ(TextOf(clusters_.ListHosts(ctx_, hosts).error()),
            "rpc error: code = NotFound desc = Cluster " + id_ + " not found");
}

TEST_F(KafkaPartsTest, Topics) {
  auto topics = sdk_->ServiceClient<kafka::TopicServiceClient>();
  kafka::CreateTopicRequest create;
  create.set_cluster_id(id_);
  create.mutable_topic_spec()->set_name("topic-2");
  create.mutable_topic_spec()->mutable_partitions()->set_value(3);
  create.mutable_topic_spec()->mutable_replication_factor()->set_value(2);
  create.mutable_topic_spec()->mutable_topic_config_3()->set_cleanup_policy(kafka::TopicConfig3::CLEANUP_POLICY_COMPACT);
  auto made = topics.Create(ctx_, create);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  EXPECT_EQ(Unpacked<kafka::CreateTopicMetadata>(made->metadata()).topic_name(), "topic-2");
  // The request is sent a second time unchanged, so the name alone being taken is enough for
  // AlreadyExists.
  EXPECT_EQ(TextOf(topics.Create(ctx_, create).error()),
            "rpc error: code = AlreadyExists desc = Topic topic-2 already exists");

  kafka::UpdateTopicRequest update;
  update.set_cluster_id(id_);
  update.set_topic_name("topic-2");
  update.mutable_topic_spec()->mutable_partitions()->set_value(12);
  // A decoy value: the mask below names only the partitions, so 12 is taken while the replication
  // factor stays at the 2 from the create, not 9.
  update.mutable_topic_spec()->mutable_replication_factor()->set_value(9);
  update.mutable_update_mask()->add_paths("topic_spec.partitions");
  auto updated = topics.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto topic = Unpacked<kafka::Topic>(updated->response());
  EXPECT_EQ(topic.partitions().value(), 12);
  EXPECT_EQ(topic.replication_factor().value(), 2);
  EXPECT_EQ(topic.cluster_id(), id_);
  // The update request doesn't carry the cleanup policy at all, so this shows that unnamed fields
  // survive as well as ones sent but left out of the mask.
  EXPECT_EQ(topic.topic_config_3().cleanup_policy(), kafka::TopicConfig3::CLEANUP_POLICY_COMPACT);

  // The create request's topic first, then the made one.
  kafka::ListTopicsRequest list;
  list.set_cluster_id(id_);
  // With two topics and one per page, the iterator has to follow a page token to collect both, so
  // TakeAll is tested across a page boundary.
  list.set_page_size(1);
  auto listed = topics.TopicIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  // Fatal because the next line indexes both elements.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].name() + " " + (*listed)[1].name(), "topic-1 topic-2");

  kafka::DeleteTopicRequest del;
  del.set_cluster_id(id_);
  del.set_topic_name("topic-1");
  ASSERT_TRUE(topics.Delete(ctx_, del).ok());
  kafka::GetTopicRequest get;
  get.set_cluster_id(id_);
  get.set_topic_name("topic-1");
  EXPECT_EQ(TextOf(topics.Get(ctx_, get).error()), "rpc error: code = NotFound desc = Topic topic-1 not found");
  // The topic name is still the deleted topic-1, so both lookups would fail; the expected text
  // shows that the cluster is reported first.
  get.set_cluster_id("cluster-none");
  EXPECT_EQ(TextOf(topics.Get(ctx_, get).error()), "rpc error: code = NotFound desc = Cluster cluster-none not found");
}

// Users keep no password; grants join and revokes take permissions by topic.
TEST_F(KafkaPartsTest, UsersAndPermissions) {
  auto users = sdk_->ServiceClient<kafka::UserServiceClient>();
  // Reads the user afresh through Get on each call, so the checks see what the service kept and
  // not what an operation returned. The permissions are joined in their stored order as
  // "topic:ROLE" with a space between, so order matters in the expected strings.
  auto permissions = [&](const std::string& name) {
    kafka::GetUserRequest get;
    get.set_cluster_id(id_);
    get.set_user_name(name);
    auto user = users.Get(ctx_, get);
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void and
    // this lambda returns a string.
    EXPECT_TRUE(user.ok()) << TextOf(user.error());
    std::string out;
    for (const auto& p : user.ok() ? user->permissions() : decltype(user->permissions()){}) {
      out += (out.empty() ? "" : " ") + p.topic_name() + ":" + kafka::Permission::AccessRole_Name(p.role());
    }
    return out;
  };
  EXPECT_EQ(permissions("user1"), "topic-1:ACCESS_ROLE_PRODUCER");

  kafka::CreateUserRequest create;
  create.set_cluster_id(id_);
  create.mutable_user_spec()->set_name("user2");
  create.mutable_user_spec()->set_password("password-2");
  ASSERT_TRUE(users.Create(ctx_, create).ok());
  kafka::GrantUserPermissionRequest grant;
  grant.set_cluster_id(id_);
  grant.set_user_name("user2");
  grant.mutable_permission()->set_topic_name("topic-1");
  grant.mutable_permission()->set_role(kafka::Permission::ACCESS_ROLE_CONSUMER);
  auto granted = users.GrantPermission(ctx_, grant);
  ASSERT_TRUE(granted.ok()) << TextOf(granted.error());
  EXPECT_EQ(Unpacked<kafka::GrantUserPermissionMetadata>(granted->metadata()).user_name(), "user2");
  // user2 was created without permissions, so the first grant leaves exactly one.
  EXPECT_EQ(Unpacked<kafka::User>(granted->response()).permissions_size(), 1);
  // Only the topic changes; the consumer role set above is sent again. No topic-2 is made in this
  // test, so the grant is expected to pass without the topic existing.
  grant.mutable_permission()->set_topic_name("topic-2");
  ASSERT_TRUE(users.GrantPermission(ctx_, grant).ok());
  EXPECT_EQ(permissions("user2"), "topic-1:ACCESS_ROLE_CONSUMER topic-2:ACCESS_ROLE_CONSUMER");

  kafka::RevokeUserPermissionRequest revoke;
  revoke.set_cluster_id(id_);
  revoke.set_user_name("user2");
  // No role is set here: the topic name alone picks the permission to take away, and the one for
  // topic-2 stays.
  revoke.mutable_permission()->set_topic_name("topic-1");
  ASSERT_TRUE(users.RevokePermission(ctx_, revoke).ok());
  EXPECT_EQ(permissions("user2"), "topic-2:ACCESS_ROLE_CONSUMER");

  // An update replaces the permissions its mask names; its password is taken, not kept.
  kafka::UpdateUserRequest update;
  update.set_cluster_id(id_);
  update.set_user_name("user1");
  update.set_password("password-3");
  // The role is left unset, so it reads back as ACCESS_ROLE_UNSPECIFIED. The producer permission
  // on topic-1 disappears because the whole list is replaced, unlike a grant, which adds to it.
  update.add_permissions()->set_topic_name("topic-3");
  update.mutable_update_mask()->add_paths("password");
  update.mutable_update_mask()->add_paths("permissions");
  ASSERT_TRUE(users.Update(ctx_, update).ok());
  EXPECT_EQ(permissions("user1"), "topic-3:ACCESS_ROLE_UNSPECIFIED");

  kafka::DeleteUserRequest del;
  del.set_cluster_id(id_);
  del.set_user_name("user1");
  ASSERT_TRUE(users.Delete(ctx_, del).ok());
  kafka::ListUsersRequest list;
  list.set_cluster_id(id_);
  auto left = users.UserIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(left.ok()) << TextOf(left.error());
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ((*left)[0].name(), "user2");
  // Reuses the earlier revoke with only the user changed; user1 was deleted above, so the error
  // names the user and not the permission.
  revoke.set_user_name("user1");
  EXPECT_EQ(TextOf(users.RevokePermission(ctx_, revoke).error()), "rpc error: code = NotFound desc = User user1 not found");
}

// Connectors are made running, keep no secret of their spec, and are paused
// and resumed by name.
TEST_F(KafkaPartsTest, Connectors) {
  auto connectors = sdk_->ServiceClient<kafka::ConnectorServiceClient>();
  kafka::CreateConnectorRequest create;
  create.set_cluster_id(id_);
  // Points into create, so filling spec fills the request; the same holds for mm below.
  auto* spec = create.mutable_connector_spec();
  spec->set_name("mirror-1");
  spec->mutable_tasks_max()->set_value(2);
  auto* mm = spec->mutable_connector_config_mirrormaker();
  mm->set_topics("topic-.*");
  mm->mutable_source_cluster()->set_alias("source");
  mm->mutable_source_cluster()->mutable_external_cluster()->set_bootstrap_servers("broker-1.example.com:9092");
  mm->mutable_source_cluster()->mutable_external_cluster()->set_sasl_password("sasl-secret-1");
  mm->mutable_target_cluster()->set_alias("target");
  // The bare call is the whole effect: it marks the empty message as present, which
  // has_this_cluster() checks after the create.
  mm->mutable_target_cluster()->mutable_this_cluster();
  auto made = connectors.Create(ctx_, create);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  const auto connector = Unpacked<kafka::Connector>(made->response());
  EXPECT_EQ(connector.status(), kafka::Connector::RUNNING);
  EXPECT_EQ(connector.health(), kafka::Connector::ALIVE);
  EXPECT_EQ(connector.connector_config_mirrormaker().source_cluster().external_cluster().bootstrap_servers(),
            "broker-1.example.com:9092");
  EXPECT_TRUE(connector.connector_config_mirrormaker().target_cluster().has_this_cluster());

  kafka::GetConnectorRequest get;
  get.set_cluster_id(id_);
  get.set_connector_name("mirror-1");
  kafka::PauseConnectorRequest pause;
  pause.set_cluster_id(id_);
  pause.set_connector_name("mirror-1");
  kafka::ResumeConnectorRequest resume;
  resume.set_cluster_id(id_);
  resume.set_connector_name("mirror-1");
  using Op = fendral::errors::Result<zarvok::cloud::operation::Operation>;
  // The rows run in order on one connector, each starting from the state the last one left. "pause
  // again" therefore pauses a connector that is already paused, which must succeed and keep it
  // PAUSED, and the resume after it must bring back RUNNING. The lambdas capture the requests by
  // reference.
  const struct {
    const char* verb;
    std::function<Op()> call;
    kafka::Connector::Status status;
  } cases[] = {
      {"pause", [&] { return connectors.Pause(ctx_, pause); }, kafka::Connector::PAUSED},
      {"pause again", [&] { return connectors.Pause(ctx_, pause); }, kafka::Connector::PAUSED},
      {"resume", [&] { return connectors.Resume(ctx_, resume); }, kafka::Connector::RUNNING},
  };
  for (const auto& c : cases) {
    // Adds the row's verb to any failure message, since all rows share the same assertion lines.
    SCOPED_TRACE(c.verb);
    Op op = c.call();
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // Pause and resume carry different metadata types, so the row's expected status chooses which
    // one to unpack: PAUSED means a pause, anything else a resume.
    EXPECT_EQ(c.status == kafka::Connector::PAUSED
                  ? Unpacked<kafka::PauseConnectorMetadata>(op->metadata()).connector_name()
                  : Unpacked<kafka::ResumeConnectorMetadata>(op->metadata()).connector_name(),
              "mirror-1");
    EXPECT_EQ(Unpacked<kafka::Connector>(op->response()).status(), c.status);
    // Read back through Get, so a status that was set only in the operation's response would be
    // caught.
    auto kept = connectors.Get(ctx_, get);
    ASSERT_TRUE(kept.ok()) << TextOf(kept.error());
    EXPECT_EQ(kept->status(), c.status);
  }
  // Must come after the loop: the pause rows hold this request by reference and would otherwise
  // send the unknown name.
  pause.set_connector_name("mirror-9");
  EXPECT_EQ(TextOf(connectors.Pause(ctx_, pause).error()),
            "rpc error: code = NotFound desc = Connector mirror-9 not found");

  kafka::UpdateConnectorRequest update;
  update.set_cluster_id(id_);
  update.set_connector_name("mirror-1");
  update.mutable_connector_spec()->mutable_tasks_max()->set_value(4);
  // Sent but not named in the mask, so the topics pattern must still be "topic-.*" while tasks_max
  // goes from 2 to 4.
  update.mutable_connector_spec()->mutable_connector_config_mirrormaker()->set_topics("ignored");
  update.mutable_update_mask()->add_paths("connector_spec.tasks_max");
  auto updated = connectors.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<kafka::Connector>(updated->response()).tasks_max().value(), 4);
  EXPECT_EQ(Unpacked<kafka::Connector>(updated->response()).connector_config_mirrormaker().topics(), "topic-.*");

  kafka::DeleteConnectorRequest del;
  del.set_cluster_id(id_);
  del.set_connector_name("mirror-1");
  ASSERT_TRUE(connectors.Delete(ctx_, del).ok());
  kafka::ListConnectorsRequest list;
  list.set_cluster_id(id_);
  auto left = connectors.List(ctx_, list);
  ASSERT_TRUE(left.ok()) << TextOf(left.error());
  EXPECT_EQ(left->connectors_size(), 0);
}

TEST_F(KafkaPartsTest, Logs) {
  // No call in this test writes log lines, so two records are placed straight into the test
  // cloud's stream under the cluster's id, at seconds 100 and 200.
  cloud_->Logs().Seed(tests::testcloud::kKafkaStreamLogs, id_,
                      {{.seconds = 100, .columns = {{"message", "started"}}},
                       {.seconds = 200, .columns = {{"message", "ready"}}}});
  kafka::ListClusterLogsRequest list;
  list.set_cluster_id(id_);
  // One record per page out of two: the page holds "started", the earlier one, and the token must
  // be non-empty because "ready" is still to come.
  list.set_page_size(1);
  auto listed = clusters_.ListLogs(ctx_, list);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "started");
  EXPECT_FALSE(listed->next_page_token().empty());
}

// Fixture that makes a serverless database for the test through the generated client and keeps
// only its id and the client.
class ZvdbBackupsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    CloudClientsTest::SetUp();
    databases_ = sdk_->ServiceClient<zvdb::DatabaseServiceClient>();
    zvdb::CreateDatabaseRequest create;
    create.set_folder_id("folder-1");
    create.set_name("db-1");
    // Called for its effect alone: it marks the empty serverless message as present in the
    // request.
    create.mutable_serverless_database();
    auto op = databases_.Create(ctx_, create);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    id_ = Unpacked<zvdb::Database>(op->response()).id();
  }
  zvdb::DatabaseServiceClient databases_{nullptr};
  std::string id_;
};

// A backup of the database that the backup service keeps with the paths it
// holds, listed by page; a restore into the database needs a kept backup.
TEST_F(ZvdbBackupsTest, BackupPathsAndRestore) {
  zvdb::BackupDatabaseRequest backup;
  backup.set_database_id(id_);
  backup.mutable_backup_settings()->set_name("backup-of-db-1");
  // Three paths on purpose: read two at a time below, they give one full page and one partial
  // page.
  for (const char* path : {"/db-1/a", "/db-1/b", "/db-1/c"}) backup.mutable_backup_settings()->add_source_paths(path);
  auto made = databases_.Backup(ctx_, backup);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  EXPECT_EQ(Unpacked<zvdb::Database>(made->response()).id(), id_);
  // The operation's response is the database, so the new backup's id is taken from the metadata;
  // every later lookup in this test depends on it.
  const std::string backup_id = Unpacked<zvdb::BackupDatabaseMetadata>(made->metadata()).backup_id();
  ASSERT_FALSE(backup_id.empty());

  auto backups = sdk_->ServiceClient<zvdb::BackupServiceClient>();
  zvdb::GetBackupRequest get;
  get.set_backup_id(backup_id);
  auto kept = backups.Get(ctx_, get);
  ASSERT_TRUE(kept.ok()) << TextOf(kept.error());
  EXPECT_EQ(kept->database_id(), id_);
  // The backup request names no folder; this is the folder the database was created in.
  EXPECT_EQ(kept->folder_id(), "folder-1");
  EXPECT_EQ(kept->backup_settings().name(), "backup-of-db-1");
  EXPECT_EQ(kept->type(), zvdb::Backup::USER);

  zvdb::ListPathsRequest paths;
  paths.set_backup_id(backup_id);
  paths.set_page_size(2);
  auto page = backups.ListPaths(ctx_, paths);
  ASSERT_TRUE(page.ok()) << TextOf(page.error());
  EXPECT_EQ(std::vector<std::string>(page->paths().begin(), page->paths().end()),
            (std::vector<std::string>{"/db-1/a", "/db-1/b"}));
  // The rest of the request stays as it was, so the second page continues after "/db-1/b" and has
  // only one path left, and its empty token ends the list.
  paths.set_page_token(page->next_page_token());
  auto rest = backups.ListPaths(ctx_, paths);
  ASSERT_TRUE(rest.ok()) << TextOf(rest.error());
  ASSERT_EQ(rest->paths_size(), 1);
  EXPECT_EQ(rest->paths(0), "/db-1/c");
  EXPECT_EQ(rest->next_page_token(), "");
  paths.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(backups.ListPaths(ctx_, paths).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  zvdb::RestoreBackupRequest restore;
  restore.set_backup_id(backup_id);
  restore.set_database_id(id_);
  restore.set_target_path("/restored");
  // The restore goes into the same database the backup was made from, so the response must carry
  // the same id, while the backup's id again comes from the metadata.
  auto restored = databases_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  EXPECT_EQ(Unpacked<zvdb::Database>(restored->response()).id(), id_);
  EXPECT_EQ(Unpacked<zvdb::RestoreBackupMetadata>(restored->metadata()).backup_id(), backup_id);
  // An unknown backup restores nothing and leaves the database be.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(databases_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");
  zvdb::GetDatabaseRequest database;
  database.set_database_id(id_);
  EXPECT_TRUE(databases_.Get(ctx_, database).ok());
  zvdb::ListDatabasesRequest all;
  all.set_folder_id("folder-1");
  auto listed = databases_.DatabaseIterator(ctx_, all).TakeAll();
  ASSERT_TRUE(listed.ok());
  // Still one database in the folder: neither the backup nor the two restore calls, one good and
  // one refused, added another.
  EXPECT_EQ(listed->size(), 1u);
}

}  // namespace
