// The managed ClickHouse clients against the test cloud: a cluster's life
// through the cluster client with both resolvers, its external dictionaries
// kept in its settings, one listing through each other client, and the log
// stream read to its end.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/clickhouse_engine.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/mdb/clickhouse/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/format_schema_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/ml_model_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/user_service.oru.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/versions_service.oru.pb.h"

namespace {

namespace ch = zarvok::cloud::mdb::clickhouse::v1;
using Dictionary = ch::config::ClickhouseConfig::ExternalDictionary;
using fendral::errors::TextOf;

// Ends in a dot so that a service name can follow directly. With "ClusterService" it gives the key
// under which the store keeps rows, and with a slash before and "ClusterService/List" after, the
// path of a call.
constexpr char kService[] = "zarvok.cloud.mdb.clickhouse.v1.";

// Takes the typed message out of an operation's response or metadata. If the Any holds another
// type, the test is marked as failed with the type it did hold, and the empty M is returned, so
// the caller goes on with default values.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// Keeps what follows the last dot: a type URL ending in "clickhouse.v1.StopClusterMetadata" gives
// "StopClusterMetadata". With no dot in it, rfind gives npos, adding one wraps to zero, and the
// whole string comes back.
std::string TypeOf(const google::protobuf::Any& any) { return any.type_url().substr(any.type_url().rfind('.') + 1); }

// Builds on the base fixture's context, SDK and test cloud. Tests make their clusters through
// CreateCluster and keep the returned id, which the later requests need.
class ClickhouseClientsTest : public oru::testing::CloudClientsTest {
 protected:
  // A new cluster of the folder, by the create call; its id.
  std::string CreateCluster(const std::string& name, const std::string& folder = "folder-1") {
    ch::CreateClusterRequest create;
    create.set_folder_id(folder);
    create.set_name(name);
    create.set_environment(ch::Cluster::PRODUCTION);
    create.set_network_id("network-1");
    create.mutable_config_spec()->set_admin_password("admin-password-1");
    auto created = Clusters().Create(ctx_, create);
    // An ASSERT cannot be used here, as it returns nothing from a function that returns a string.
    // The failure is recorded instead, and the empty id returned below keeps the error from being
    // read as an operation. Callers assert that the id is not empty.
    EXPECT_TRUE(created.ok()) << TextOf(created.error());
    if (!created.ok()) return "";
    auto cluster = Unpacked<ch::Cluster>(created->response());
    // The operation names its cluster twice, in the metadata and in the response, and the two have
    // to agree. The response is read straight from the create call's answer, with no waiting step
    // between.
    EXPECT_EQ(Unpacked<ch::CreateClusterMetadata>(created->metadata()).cluster_id(), cluster.id());
    return cluster.id();
  }

  ch::ClusterServiceClient Clusters() { return sdk_->ServiceClient<ch::ClusterServiceClient>(); }
};

// The steps build on each other: the cluster is found, changed, moved, deleted, and then its
// operations are listed. A step put in, taken out or moved can change both the state read later
// and the list of operations at the end.
TEST_F(ClickhouseClientsTest, ClusterLifecycleWithBothResolvers) {
  // Checked when the test is compiled. The string_view makes this a comparison of the text and not
  // of two pointers.
  static_assert(ch::ClusterServiceClient::kServiceId == std::string_view("managed-clickhouse"));
  auto clusters = Clusters();
  const std::string id = CreateCluster("analytics");
  ASSERT_FALSE(id.empty());
  // The second cluster gives the name filter something to leave out and the listing by pages of
  // one a second page. Its id is not needed.
  CreateCluster("other");

  // By name: one filtered page of 100 in the folder; by id: one Get.
  std::string by_name, by_id;
  // The resolver writes the id it finds through the pointer given to Out, so by_name and by_id
  // have to live until Resolve has returned.
  auto name_resolver = sdk::sdkresolvers::ClickhouseClusterResolver(
      "analytics", {sdk::sdkresolvers::FolderID("folder-1"), sdk::sdkresolvers::Out(&by_name)});
  // An id needs no folder option, unlike a name, which is looked up within one folder.
  auto id_resolver = cli::resolver::ClickhouseClusterArgResolver(id, {sdk::sdkresolvers::Out(&by_id)});
  std::vector<sdk::Resolver*> resolvers = {name_resolver.get(), id_resolver.get()};
  // Both resolvers run in one call and share one error, so it is checked before either output is
  // read.
  auto err = cli::resolver::Resolve(ctx_, *sdk_, resolvers);
  ASSERT_FALSE(err) << TextOf(err);
  EXPECT_EQ(by_name, id);
  EXPECT_EQ(by_id, id);
  // Looks at the request the test cloud received, to check how the name was turned into a filter:
  // "analytics" has to arrive as name = "analytics", with the quotes. It is read before the
  // further List calls below.
  auto listed = Sent<ch::ListClustersRequest>(std::string("/") + kService + "ClusterService/List");
  EXPECT_EQ(listed.folder_id(), "folder-1");
  EXPECT_EQ(listed.filter(), "name = \"analytics\"");
  EXPECT_EQ(listed.page_size(), 100);
  std::string missing;
  // A name that matches no cluster has to come back as an error from Resolve, not as success with
  // an empty id.
  auto unknown = sdk::sdkresolvers::ClickhouseClusterResolver(
      "nowhere", {sdk::sdkresolvers::FolderID("folder-1"), sdk::sdkresolvers::Out(&missing)});
  std::vector<sdk::Resolver*> one = {unknown.get()};
  EXPECT_TRUE(cli::resolver::Resolve(ctx_, *sdk_, one));

  ch::ListClustersRequest list;
  list.set_folder_id("folder-1");
  // With one cluster to a page and two in the folder, the iterator has to follow a page token to
  // reach the second. A client that stopped after the first reply would give a size of one.
  list.set_page_size(1);
  auto all = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].status(), ch::Cluster::RUNNING);

  // The verbs: Stop and Start change the status, Move the folder, a
  // rescheduling the planned maintenance; the other two answer by their
  // options.
  ch::StopClusterRequest stop;
  stop.set_cluster_id(id);
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << TextOf(stopped.error());
  // The operation's response already carries the changed cluster, so the new status is read
  // without another Get.
  EXPECT_EQ(Unpacked<ch::Cluster>(stopped->response()).status(), ch::Cluster::STOPPED);
  ch::StartClusterRequest start;
  start.set_cluster_id(id);
  EXPECT_EQ(Unpacked<ch::Cluster>(clusters.Start(ctx_, start)->response()).status(), ch::Cluster::RUNNING);
  ch::MoveClusterRequest move;
  move.set_cluster_id(id);
  // The new folder is checked in the response and in the metadata here, and again by the Get after
  // the update, which shows that the move was stored.
  move.set_destination_folder_id("folder-2");
  auto moved = clusters.Move(ctx_, move);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(Unpacked<ch::Cluster>(moved->response()).folder_id(), "folder-2");
  EXPECT_EQ(Unpacked<ch::MoveClusterMetadata>(moved->metadata()).destination_folder_id(), "folder-2");
  ch::AddClusterZookeeperRequest zookeeper;
  zookeeper.set_cluster_id(id);
  zookeeper.mutable_resources()->set_resource_preset_id("preset-1");
  auto added = clusters.AddZookeeper(ctx_, zookeeper);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  EXPECT_EQ(Unpacked<ch::AddClusterZookeeperMetadata>(added->metadata()).cluster_id(), id);
  // Adding the hosts answers with the cluster itself, unlike RestartHosts below, whose response is
  // Empty.
  EXPECT_EQ(Unpacked<ch::Cluster>(added->response()).id(), id);
  ch::RescheduleMaintenanceRequest reschedule;
  reschedule.set_cluster_id(id);
  reschedule.set_reschedule_type(ch::RescheduleMaintenanceRequest::SPECIFIC_TIME);
  // The time only has to come back unchanged as the planned operation's delayed_until, so the same
  // number stands in the check below.
  reschedule.mutable_delayed_until()->set_seconds(1767225600);
  auto rescheduled = clusters.RescheduleMaintenance(ctx_, reschedule);
  ASSERT_TRUE(rescheduled.ok()) << TextOf(rescheduled.error());
  EXPECT_EQ(Unpacked<ch::Cluster>(rescheduled->response()).planned_operation().delayed_until().seconds(), 1767225600);
  ch::RestartClusterHostsRequest restart;
  restart.set_cluster_id(id);
  restart.add_host_names("host-1");
  auto restarted = clusters.RestartHosts(ctx_, restart);
  ASSERT_TRUE(restarted.ok()) << TextOf(restarted.error());
  // The host names of the request are echoed in the metadata, the one place to look for them,
  // since the response is Empty.
  EXPECT_EQ(Unpacked<ch::RestartClusterHostsMetadata>(restarted->metadata()).host_names(0), "host-1");
  EXPECT_TRUE(restarted->response().Is<google::protobuf::Empty>());

  ch::UpdateClusterRequest update;
  update.set_cluster_id(id);
  update.set_description("the analytics cluster");
  // The mask limits the update to the description. The request leaves the folder and the name
  // unset, and the check of folder-2 below shows that an unset field outside the mask does not
  // overwrite the stored one.
  update.mutable_update_mask()->add_paths("description");
  ASSERT_TRUE(clusters.Update(ctx_, update).ok());
  ch::GetClusterRequest get;
  get.set_cluster_id(id);
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->description(), "the analytics cluster");
  EXPECT_EQ(got->folder_id(), "folder-2");

  ch::DeleteClusterRequest del;
  del.set_cluster_id(id);
  auto deleted = clusters.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  // Sends the same Get that succeeded before the delete, so the deletion is what makes it fail.
  EXPECT_NE(TextOf(clusters.Get(ctx_, get).error()).find("NotFound"), std::string::npos);

  // The cluster is gone by now, yet its operations can still be listed by its id.
  ch::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  std::vector<std::string> metadata;
  for (const auto& op : *made) metadata.push_back(TypeOf(op.metadata()));
  // One entry for each changing call on this cluster, in the order of the calls. Get and List
  // leave no entry, and the creation of "other" is missing because it belongs to another cluster.
  // A changing call added to this test needs its metadata type at the same place here.
  EXPECT_EQ(metadata, (std::vector<std::string>{"CreateClusterMetadata", "StopClusterMetadata",
                                                "StartClusterMetadata", "MoveClusterMetadata",
                                                "AddClusterZookeeperMetadata", "RescheduleMaintenanceMetadata",
                                                "RestartClusterHostsMetadata",
                                                "UpdateClusterMetadata", "DeleteClusterMetadata"}));
}

// Makes a dictionary with a layout, a lifetime and a source all set. The update test relies on
// these values: it overrides some of them in its request and checks that the stored lifetime of
// 300 stays.
Dictionary NamedDictionary(const std::string& name) {
  Dictionary d;
  d.set_name(name);
  d.mutable_layout()->set_type(Dictionary::Layout::HASHED);
  d.set_fixed_lifetime(300);
  d.mutable_clickhouse_source()->set_host("source-1");
  d.mutable_clickhouse_source()->set_password("source-password-1");
  return d;
}

// Dictionaries live in the cluster's user settings: each change answers with
// the cluster, the listing pages them.
TEST_F(ClickhouseClientsTest, ExternalDictionariesKeptInTheCluster) {
  auto clusters = Clusters();
  const std::string id = CreateCluster("dictionaries");
  ASSERT_FALSE(id.empty());
  // Keeps the order of the list, so the comparisons below check the order as well as the names.
  auto names = [&](const std::vector<Dictionary>& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d.name());
    return out;
  };
  ch::ListClusterExternalDictionariesRequest list;
  list.set_cluster_id(id);
  // A cluster without dictionaries gives a successful, empty listing. An unknown cluster is an
  // error instead, as the last check of this test shows.
  auto empty = clusters.ClusterExternalDictionariesIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(empty.ok()) << TextOf(empty.error());
  EXPECT_TRUE(empty->empty());

  for (const char* name : {"regions", "products", "currencies"}) {
    ch::CreateClusterExternalDictionaryRequest create;
    create.set_cluster_id(id);
    *create.mutable_external_dictionary() = NamedDictionary(name);
    auto created = clusters.CreateExternalDictionary(ctx_, create);
    ASSERT_TRUE(created.ok()) << TextOf(created.error());
    EXPECT_EQ(Unpacked<ch::CreateClusterExternalDictionaryMetadata>(created->metadata()).cluster_id(), id);
    const auto cluster = Unpacked<ch::Cluster>(created->response());
    // Looks at the last entry, since a new dictionary goes to the end: on the third pass that is
    // "currencies", after "regions" and "products". The update below counts on this order when it
    // reads index 1.
    EXPECT_EQ(cluster.config().clickhouse().config().user_config().dictionaries().rbegin()->name(), name);
  }
  // A name already taken is refused. The listing that follows still has three entries, so the
  // refused call added nothing.
  ch::CreateClusterExternalDictionaryRequest again;
  again.set_cluster_id(id);
  *again.mutable_external_dictionary() = NamedDictionary("products");
  EXPECT_NE(TextOf(clusters.CreateExternalDictionary(ctx_, again).error()).find("AlreadyExists"),
            std::string::npos);

  // Paged by one: the iterator follows the tokens.
  list.set_page_size(1);
  auto three = clusters.ClusterExternalDictionariesIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(three.ok()) << TextOf(three.error());
  EXPECT_EQ(names(*three), (std::vector<std::string>{"regions", "products", "currencies"}));

  // An update takes what its mask names: the layout, and the source through
  // its oneof, not the lifetime.
  ch::UpdateClusterExternalDictionaryRequest update;
  update.set_cluster_id(id);
  *update.mutable_external_dictionary() = NamedDictionary("products");
  // From here the request differs from the stored dictionary in three ways: layout CACHE, lifetime
  // 60 and an HTTP source. Setting the HTTP source clears the ClickHouse one in the request, as
  // both belong to one oneof.
  update.mutable_external_dictionary()->mutable_layout()->set_type(Dictionary::Layout::CACHE);
  update.mutable_external_dictionary()->set_fixed_lifetime(60);
  update.mutable_external_dictionary()->mutable_http_source()->set_url("https://example.com/products.csv");
  // The two paths are written differently, one with the external_dictionary prefix and one
  // without, and both have to be understood. "source" names the oneof, not a field. The lifetime
  // is left out on purpose of the check: 60 is sent and 300 has to remain.
  update.mutable_update_mask()->add_paths("external_dictionary.layout");
  update.mutable_update_mask()->add_paths("source");
  auto updated = clusters.UpdateExternalDictionary(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<ch::UpdateClusterExternalDictionaryMetadata>(updated->metadata()).external_dictionary_name(),
            "products");
  // The unpacked cluster needs a name of its own because the reference below points into it. Taken
  // from the temporary directly, the reference would outlive the message.
  const auto answered = Unpacked<ch::Cluster>(updated->response());
  const auto& changed = answered.config().clickhouse().config().user_config();
  ASSERT_EQ(changed.dictionaries_size(), 3);
  EXPECT_EQ(changed.dictionaries(1).layout().type(), Dictionary::Layout::CACHE);
  EXPECT_EQ(changed.dictionaries(1).fixed_lifetime(), 300);
  EXPECT_EQ(changed.dictionaries(1).http_source().url(), "https://example.com/products.csv");
  // Replacing the source has to drop the old one, since a oneof holds one member at a time.
  EXPECT_FALSE(changed.dictionaries(1).has_clickhouse_source());
  // The name in the message selects the dictionary to change, so an unknown one gives NotFound and
  // does not create an entry.
  update.mutable_external_dictionary()->set_name("unknown");
  EXPECT_NE(TextOf(clusters.UpdateExternalDictionary(ctx_, update).error()).find("NotFound"), std::string::npos);

  ch::DeleteClusterExternalDictionaryRequest del;
  del.set_cluster_id(id);
  del.set_external_dictionary_name("regions");
  auto deleted = clusters.DeleteExternalDictionary(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_EQ(Unpacked<ch::Cluster>(deleted->response()).config().clickhouse().config().user_config().dictionaries_size(),
            2);
  // The same request a second time finds nothing to delete and says so, instead of passing
  // quietly.
  EXPECT_NE(TextOf(clusters.DeleteExternalDictionary(ctx_, del).error()).find("NotFound"), std::string::npos);
  // The request was set to pages of one above. The size and the token go back to their defaults so
  // that this listing starts from the first entry.
  list.set_page_size(0);
  list.set_page_token("");
  auto left = clusters.ClusterExternalDictionariesIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(names(*left), (std::vector<std::string>{"products", "currencies"}));
  list.set_cluster_id("cluster-unknown");
  EXPECT_NE(TextOf(clusters.ListExternalDictionaries(ctx_, list).error()).find("NotFound"), std::string::npos);
}

// One listing (or read) through each of the other clients, over rows the test
// puts in the store.
TEST_F(ClickhouseClientsTest, EveryOtherServiceThroughItsClient) {
  // Stores a row under the service's full name. The message is taken by value, so decltype gives a
  // plain type that make_unique accepts, and the caller's message stays usable.
  auto put = [&](const std::string& service, auto message) {
    cloud_->Put(kService + service, std::make_unique<decltype(message)>(message));
  };
  // Databases, users, format schemas and models are parts of a stored cluster.
  ch::Cluster owner;
  owner.set_id("cluster-1");
  put("ClusterService", owner);
  // Files a part under "cluster-1", the id that the listings below ask for, so that cluster is
  // stored first. A failed assert here leaves the lambda and not the test, which goes on to its
  // next line.
  auto put_part = [&](const auto& message) { ASSERT_TRUE(cloud_->Parts().Put("cluster-1", message)); };
  ch::Backup backup;
  backup.set_id("backup-1");
  // The backups are listed by folder, so the row needs the folder of the request below. Get finds
  // the same row by its id.
  backup.set_folder_id("folder-1");
  backup.add_source_shard_names("shard1");
  put("BackupService", backup);
  auto backups = sdk_->ServiceClient<ch::BackupServiceClient>();
  ch::ListBackupsRequest list_backups;
  list_backups.set_folder_id("folder-1");
  auto listed_backups = backups.BackupIterator(ctx_, list_backups).TakeAll();
  ASSERT_TRUE(listed_backups.ok()) << TextOf(listed_backups.error());
  ASSERT_EQ(listed_backups->size(), 1u);
  EXPECT_EQ((*listed_backups)[0].source_shard_names(0), "shard1");
  ch::GetBackupRequest get_backup;
  get_backup.set_backup_id("backup-1");
  EXPECT_TRUE(backups.Get(ctx_, get_backup).ok());

  ch::Database database;
  database.set_name("db1");
  database.set_cluster_id("cluster-1");
  put_part(database);
  ch::ListDatabasesRequest list_databases;
  list_databases.set_cluster_id("cluster-1");
  // The client is a temporary, which lives to the end of the full expression. TakeAll has read the
  // pages by then, so the iterator must not be kept past this line.
  auto databases = sdk_->ServiceClient<ch::DatabaseServiceClient>().DatabaseIterator(ctx_, list_databases).TakeAll();
  ASSERT_TRUE(databases.ok()) << TextOf(databases.error());
  ASSERT_EQ(databases->size(), 1u);
  EXPECT_EQ((*databases)[0].name(), "db1");

  ch::User user;
  user.set_name("alice");
  user.set_cluster_id("cluster-1");
  user.add_permissions()->set_database_name("db1");
  put_part(user);
  ch::ListUsersRequest list_users;
  list_users.set_cluster_id("cluster-1");
  // Calls List itself and not the iterator, so the rows are read from the reply's own repeated
  // field.
  auto users = sdk_->ServiceClient<ch::UserServiceClient>().List(ctx_, list_users);
  ASSERT_TRUE(users.ok()) << TextOf(users.error());
  ASSERT_EQ(users->users_size(), 1);
  EXPECT_EQ(users->users(0).permissions(0).database_name(), "db1");

  ch::FormatSchema schema;
  schema.set_name("schema-1");
  schema.set_cluster_id("cluster-1");
  schema.set_type(ch::FORMAT_SCHEMA_TYPE_PROTOBUF);
  put_part(schema);
  ch::ListFormatSchemasRequest list_schemas;
  list_schemas.set_cluster_id("cluster-1");
  auto schemas =
      sdk_->ServiceClient<ch::FormatSchemaServiceClient>().FormatSchemaIterator(ctx_, list_schemas).TakeAll();
  ASSERT_TRUE(schemas.ok()) << TextOf(schemas.error());
  ASSERT_EQ(schemas->size(), 1u);
  // The enum's value is checked, not just the name, so the schema has to come through the store
  // and the listing with its type.
  EXPECT_EQ((*schemas)[0].type(), ch::FORMAT_SCHEMA_TYPE_PROTOBUF);

  ch::MlModel model;
  model.set_name("model-1");
  model.set_cluster_id("cluster-1");
  model.set_uri("https://storage.example.com/model.bin");
  put_part(model);
  ch::ListMlModelsRequest list_models;
  list_models.set_cluster_id("cluster-1");
  auto models = sdk_->ServiceClient<ch::MlModelServiceClient>().MlModelIterator(ctx_, list_models).TakeAll();
  ASSERT_TRUE(models.ok()) << TextOf(models.error());
  ASSERT_EQ(models->size(), 1u);
  EXPECT_EQ((*models)[0].uri(), "https://storage.example.com/model.bin");

  ch::ResourcePreset preset;
  preset.set_id("preset-1");
  preset.set_cores(2);
  preset.add_zone_ids("zone-a");
  // A preset belongs to no cluster: it is put under its own service, as the backup was, and read
  // by its id.
  put("ResourcePresetService", preset);
  ch::GetResourcePresetRequest get_preset;
  get_preset.set_resource_preset_id("preset-1");
  auto got_preset = sdk_->ServiceClient<ch::ResourcePresetServiceClient>().Get(ctx_, get_preset);
  ASSERT_TRUE(got_preset.ok()) << TextOf(got_preset.error());
  EXPECT_EQ(got_preset->cores(), 2);

  // A service that only lists: its items are its reply's elements.
  for (const char* v : {"23.8", "24.3", "24.8"}) {
    ch::Version version;
    version.set_id(v);
    version.set_name(v);
    put("VersionsService", version);
  }
  ch::ListVersionsRequest list_versions;
  // Three versions in pages of two take two replies, with two items and then one. Index 2 below is
  // therefore the item that came with the second page.
  list_versions.set_page_size(2);
  auto versions =
      sdk_->ServiceClient<ch::VersionsServiceClient>().VersionsIterator(ctx_, list_versions).TakeAll();
  ASSERT_TRUE(versions.ok()) << TextOf(versions.error());
  ASSERT_EQ(versions->size(), 3u);
  EXPECT_EQ((*versions)[2].id(), "24.8");
}

// The log stream through its client, read to its end.
TEST_F(ClickhouseClientsTest, LogStreamReadToItsEnd) {
  const std::string method = std::string("/") + kService + "ClusterService/StreamLogs";
  for (int i = 1; i <= 3; ++i) {
    cloud_->Logs().Append(tests::testcloud::kClickhouseStreamLogs, "cluster-1",
                          {.seconds = i, .columns = {{"message", "line " + std::to_string(i)}}});
  }
  ch::StreamClusterLogsRequest request;
  request.set_cluster_id("cluster-1");
  request.set_service_type(ch::StreamClusterLogsRequest::CLICKHOUSE);
  // The records carry no severity, and all three are still expected back. What the test checks is
  // that the filter's text reaches the server unchanged, not that it selects records.
  request.set_filter("message.severity = 'Error'");
  auto stream = sdk_->ServiceClient<ch::ClusterServiceClient>().StreamLogs(ctx_, request);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  std::vector<std::string> lines, tokens;
  while (true) {
    auto record = (*stream)->Recv();
    // The end of the stream arrives as an error too, so it is told apart by its kind: EndOfInput
    // is the normal end, and another error fails the test. Both leave the loop.
    if (!record.ok()) {
      EXPECT_TRUE(fendral::errors::Is(record.error(), fendral::errors::EndOfInput())) << TextOf(record.error());
      break;
    }
    lines.push_back(record->record().message().at("message"));
    tokens.push_back(record->next_record_token());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 2", "line 3"}));
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Sent<ch::StreamClusterLogsRequest>(method).filter(), "message.severity = 'Error'");
}

}  // namespace
