// The Elasticsearch and OpenSearch cluster parts against the test cloud,
// through the generated clients: hosts, extensions by id, users and auth
// providers by name, backups that a restore needs, the logs, and the name
// in a node-group operation's metadata.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/search_engine.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/auth_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/extension_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/user_service.oru.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/cluster_service.oru.pb.h"

namespace {

namespace es = zarvok::cloud::mdb::elasticsearch::v1;
namespace os = zarvok::cloud::mdb::opensearch::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

// Gives each test its own cluster in the test cloud, then drives one group of that cluster's parts
// through the generated clients: change something with one call, read it back with another,
// compare. SetUp leaves the cluster's id in id_, and the requests in the tests name the cluster by
// it; sdk_, ctx_ and cloud_ come from the base fixture. Numbered names such as host-3 and
// extension-1 follow from the calls made before them, so adding or reordering a create changes
// what later checks must expect. The OpenSearch test stands on the base fixture directly and makes
// its own cluster.
class ElasticsearchPartsTest : public oru::testing::CloudClientsTest {
 protected:
  // The base SetUp runs before sdk_ and ctx_ are used here. If an ASSERT below fails, GoogleTest
  // skips the test body, so no test goes on without a created cluster.
  void SetUp() override {
    CloudClientsTest::SetUp();
    clusters_ = sdk_->ServiceClient<es::ClusterServiceClient>();
    es::CreateClusterRequest create;
    create.set_folder_id("folder-1");
    create.set_name("search-1");
    create.mutable_config_spec()->set_version("7.17");
    // The order of the specs decides the numbering: MASTER_NODE comes first and becomes host-1,
    // DATA_NODE becomes host-2, as HostsAndExtensions expects.
    for (auto type : {es::Host::MASTER_NODE, es::Host::DATA_NODE}) create.add_host_specs()->set_type(type);
    auto op = clusters_.Create(ctx_, create);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // The operation returned by Create already carries the cluster in its response, so the id is
    // read without polling.
    id_ = Unpacked<es::Cluster>(op->response()).id();
  }
  // "name:TYPE" of each host of `cluster`.
  std::vector<std::string> Hosts(const std::string& cluster) {
    es::ListClusterHostsRequest list;
    list.set_cluster_id(cluster);
    auto hosts = clusters_.ClusterHostsIterator(ctx_, list).TakeAll();
    // EXPECT rather than ASSERT, because a fatal assertion returns no value and would not compile
    // in a function that returns a vector.
    EXPECT_TRUE(hosts.ok()) << TextOf(hosts.error());
    std::vector<std::string> out;
    // After a failed listing the loop walks an empty vector instead of dereferencing an error, so
    // the caller's comparison then sees no hosts.
    for (const auto& h : hosts.ok() ? *hosts : std::vector<es::Host>{}) out.push_back(h.name() + ":" + es::Host::Type_Name(h.type()));
    return out;
  }
  // Starts out null and is replaced in SetUp, once sdk_ can be asked for a client.
  es::ClusterServiceClient clusters_{nullptr};
  std::string id_;
};

// Hosts keep their numbers when others go: with host-3 added and host-2 deleted the list reads 1
// and 3, not 1 and 2. The second half follows one extension by its id through create, update, get
// and delete.
TEST_F(ElasticsearchPartsTest, HostsAndExtensions) {
  EXPECT_EQ(Hosts(id_), (std::vector<std::string>{"host-1." + id_ + ":MASTER_NODE", "host-2." + id_ + ":DATA_NODE"}));
  es::AddClusterHostsRequest add;
  add.set_cluster_id(id_);
  add.add_host_specs()->set_type(es::Host::DATA_NODE);
  auto added = clusters_.AddHosts(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  // The operation's metadata names the added host, so a caller learns host-3 without listing
  // again.
  EXPECT_EQ(Unpacked<es::AddClusterHostsMetadata>(added->metadata()).host_names(0), "host-3." + id_);
  es::DeleteClusterHostsRequest del;
  del.set_cluster_id(id_);
  del.add_host_names("host-2." + id_);
  ASSERT_TRUE(clusters_.DeleteHosts(ctx_, del).ok());
  EXPECT_EQ(Hosts(id_), (std::vector<std::string>{"host-1." + id_ + ":MASTER_NODE", "host-3." + id_ + ":DATA_NODE"}));

  auto extensions = sdk_->ServiceClient<es::ExtensionServiceClient>();
  es::CreateExtensionRequest create;
  create.set_cluster_id(id_);
  create.set_name("dictionary-1");
  create.set_uri("https://storage.example.com/dictionary-1.zip");
  auto made = extensions.Create(ctx_, create);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  const auto extension = Unpacked<es::Extension>(made->response());
  EXPECT_EQ(extension.id(), "extension-1");
  EXPECT_EQ(extension.name(), "dictionary-1");
  EXPECT_TRUE(extension.active());
  EXPECT_EQ(Unpacked<es::CreateExtensionMetadata>(made->metadata()).extension_id(), "extension-1");
  // No field mask is set and the name is left out, yet the Get below must still find
  // "dictionary-1" beside the new active value.
  es::UpdateExtensionRequest update;
  update.set_cluster_id(id_);
  update.set_extension_id("extension-1");
  update.set_active(false);
  ASSERT_TRUE(extensions.Update(ctx_, update).ok());
  es::GetExtensionRequest get;
  get.set_cluster_id(id_);
  get.set_extension_id("extension-1");
  auto got = extensions.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_FALSE(got->active());
  EXPECT_EQ(got->name(), "dictionary-1");
  es::DeleteExtensionRequest remove;
  remove.set_cluster_id(id_);
  remove.set_extension_id("extension-1");
  ASSERT_TRUE(extensions.Delete(ctx_, remove).ok());
  // The same get request succeeded before the delete, so the deletion alone accounts for NotFound.
  // The whole text is compared, wording included.
  EXPECT_EQ(TextOf(extensions.Get(ctx_, get).error()),
            "rpc error: code = NotFound desc = Extension extension-1 not found");
}

// The provider steps build on each other, so their order matters. The list goes from "native
// saml-1" to "saml-1", then to "native saml-2 saml-3", and ends as "native".
TEST_F(ElasticsearchPartsTest, UsersAndAuthProviders) {
  auto users = sdk_->ServiceClient<es::UserServiceClient>();
  es::CreateUserRequest create_user;
  create_user.set_cluster_id(id_);
  create_user.mutable_user_spec()->set_name("user-1");
  create_user.mutable_user_spec()->set_password("password-1");
  ASSERT_TRUE(users.Create(ctx_, create_user).ok());
  es::GetUserRequest get_user;
  get_user.set_cluster_id(id_);
  get_user.set_user_name("user-1");
  auto user = users.Get(ctx_, get_user);
  ASSERT_TRUE(user.ok()) << TextOf(user.error());
  EXPECT_EQ(user->cluster_id(), id_);
  es::DeleteUserRequest del_user;
  del_user.set_cluster_id(id_);
  del_user.set_user_name("user-1");
  ASSERT_TRUE(users.Delete(ctx_, del_user).ok());
  // Reuses the request that found the user above; here the failure itself is checked, not its
  // text.
  EXPECT_FALSE(users.Get(ctx_, get_user).ok());

  auto auth = sdk_->ServiceClient<es::AuthServiceClient>();
  // Lists the providers afresh on each call and joins their names with single spaces, in the order
  // the service returns them. An empty list gives an empty string.
  auto names = [&] {
    es::ListAuthProvidersRequest list;
    list.set_cluster_id(id_);
    auto all = auth.AuthProvidersIterator(ctx_, list).TakeAll();
    EXPECT_TRUE(all.ok()) << TextOf(all.error());
    std::string out;
    for (const auto& p : all.ok() ? *all : std::vector<es::AuthProvider>{}) out += (out.empty() ? "" : " ") + p.name();
    return out;
  };
  es::AddAuthProvidersRequest add;
  add.set_cluster_id(id_);
  add.add_providers()->set_name("native");
  add.add_providers()->set_name("saml-1");
  auto added = auth.AddProviders(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  EXPECT_EQ(Unpacked<es::AddAuthProvidersMetadata>(added->metadata()).names_size(), 2);
  EXPECT_EQ(names(), "native saml-1");
  // The provider in the body carries no name; the request's own name field selects the target. The
  // Get below checks that the stored name is still "saml-1".
  es::UpdateAuthProviderRequest update;
  update.set_cluster_id(id_);
  update.set_name("saml-1");
  update.mutable_provider()->set_description("company sign-in");
  update.mutable_provider()->set_enabled(true);
  ASSERT_TRUE(auth.UpdateProvider(ctx_, update).ok());
  es::GetAuthProviderRequest get;
  get.set_cluster_id(id_);
  get.set_name("saml-1");
  auto provider = auth.GetProvider(ctx_, get);
  ASSERT_TRUE(provider.ok()) << TextOf(provider.error());
  EXPECT_EQ(provider->description(), "company sign-in");
  EXPECT_EQ(provider->name(), "saml-1");
  es::DeleteAuthProviderRequest del;
  del.set_cluster_id(id_);
  del.set_name("native");
  ASSERT_TRUE(auth.DeleteProvider(ctx_, del).ok());
  EXPECT_EQ(names(), "saml-1");
  // The plural update replaces the whole list: saml-1 is not in the request and is gone
  // afterwards, while saml-2 and saml-3 appear without an add.
  es::UpdateAuthProvidersRequest replace;
  replace.set_cluster_id(id_);
  for (const char* name : {"native", "saml-2", "saml-3"}) replace.add_providers()->set_name(name);
  ASSERT_TRUE(auth.UpdateProviders(ctx_, replace).ok());
  EXPECT_EQ(names(), "native saml-2 saml-3");
  es::DeleteAuthProvidersRequest del_many;
  del_many.set_cluster_id(id_);
  del_many.add_provider_names("saml-2");
  del_many.add_provider_names("saml-3");
  ASSERT_TRUE(auth.DeleteProviders(ctx_, del_many).ok());
  EXPECT_EQ(names(), "native");
  // Slot 1 still holds saml-3, which the call above deleted, so both names are now unknown. The
  // error reports the first of them.
  del_many.set_provider_names(0, "saml-9");
  EXPECT_EQ(TextOf(auth.DeleteProviders(ctx_, del_many).error()),
            "rpc error: code = NotFound desc = AuthProvider saml-9 not found");
}

// Backup makes a backup that BackupService keeps; a restore needs it and
// makes the hosts of its specs; the logs list the seeded records.
TEST_F(ElasticsearchPartsTest, BackupsRestoreAndLogs) {
  es::BackupClusterRequest backup;
  backup.set_cluster_id(id_);
  ASSERT_TRUE(clusters_.Backup(ctx_, backup).ok());
  es::ListClusterBackupsRequest list;
  list.set_cluster_id(id_);
  auto backups = clusters_.ClusterBackupsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(backups.ok()) << TextOf(backups.error());
  // Fatal, because the next step indexes element 0.
  ASSERT_EQ(backups->size(), 1u);
  es::GetBackupRequest get;
  get.set_backup_id((*backups)[0].id());
  // The id comes from the cluster service's listing but is looked up through the backup service,
  // so both must see the same backup.
  auto kept = sdk_->ServiceClient<es::BackupServiceClient>().Get(ctx_, get);
  ASSERT_TRUE(kept.ok()) << TextOf(kept.error());
  EXPECT_EQ(kept->source_cluster_id(), id_);

  // No folder is set, yet the copy is expected in folder-1, where the source cluster lives.
  es::RestoreClusterRequest restore;
  restore.set_backup_id(kept->id());
  restore.set_name("search-2");
  restore.add_host_specs()->set_type(es::Host::DATA_NODE);
  auto restored = clusters_.Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  const auto copy = Unpacked<es::Cluster>(restored->response());
  EXPECT_EQ(copy.folder_id(), "folder-1");
  // Numbering starts again at host-1 in the new cluster, and its one host comes from the restore's
  // spec; the source's MASTER_NODE is not carried over.
  EXPECT_EQ(Hosts(copy.id()), (std::vector<std::string>{"host-1." + copy.id() + ":DATA_NODE"}));
  // Just the backup id changes from the request that worked, so nothing else can cause the error.
  restore.set_backup_id("backup-none");
  EXPECT_EQ(TextOf(clusters_.Restore(ctx_, restore).error()),
            "rpc error: code = NotFound desc = Backup backup-none not found");

  // Two records differ in service type, so the ELASTICSEARCH filter below has something to drop:
  // "ui" must go and "node" must stay.
  cloud_->Logs().Seed(tests::testcloud::kElasticsearchStreamLogs, id_,
                      {{.seconds = 100, .service_type = "KIBANA", .columns = {{"message", "ui"}}},
                       {.seconds = 200, .service_type = "ELASTICSEARCH", .columns = {{"message", "node"}}}});
  es::ListClusterLogsRequest logs;
  logs.set_cluster_id(id_);
  logs.set_service_type(es::ListClusterLogsRequest::ELASTICSEARCH);
  auto listed = clusters_.ListLogs(ctx_, logs);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->logs_size(), 1);
  EXPECT_EQ(listed->logs(0).message().at("message"), "node");
}

// OpenSearch: seeded hosts listed, a backup kept, the node group's name in
// its operation's metadata, and the logs.
using OpenSearchPartsTest = oru::testing::CloudClientsTest;

// Uses references to the fixture's members and creates the cluster without host specs, so its
// hosts have to be seeded separately.
TEST_F(OpenSearchPartsTest, HostsBackupsNodeGroupsAndLogs) {
  auto& cloud = cloud_;
  auto& ctx = ctx_;
  auto clusters = sdk_->ServiceClient<os::ClusterServiceClient>();
  os::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("search-1");
  auto op = clusters.Create(ctx, create);
  ASSERT_TRUE(op.ok()) << TextOf(op.error());
  const std::string id = Unpacked<os::Cluster>(op->response()).id();

  // Puts the hosts directly into the cloud's store under the cluster's id. The count of 2 below
  // also shows that Create added none of its own.
  for (const char* name : {"host-1", "host-2"}) {
    os::Host host;
    host.set_name(name);
    host.set_cluster_id(id);
    ASSERT_TRUE(cloud->Parts().Put(id, host));
  }
  os::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id);
  auto listed = clusters.ClusterHostsIterator(ctx, hosts).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 2u);

  os::AddOpenSearchNodeGroupRequest group;
  group.set_cluster_id(id);
  group.mutable_node_group_spec()->set_name("group-1");
  group.mutable_node_group_spec()->set_hosts_count(1);
  auto added = clusters.AddOpenSearchNodeGroup(ctx, group);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  // The metadata must repeat the name from the nested node-group spec, since the request sets no
  // name at its top level.
  EXPECT_EQ(Unpacked<os::AddNodeGroupMetadata>(added->metadata()).name(), "group-1");

  os::BackupClusterRequest backup;
  backup.set_cluster_id(id);
  ASSERT_TRUE(clusters.Backup(ctx, backup).ok());
  os::ListClusterBackupsRequest backups;
  backups.set_cluster_id(id);
  auto made = clusters.ClusterBackupsIterator(ctx, backups).TakeAll();
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  ASSERT_EQ(made->size(), 1u);
  EXPECT_EQ((*made)[0].source_cluster_id(), id);

  // One record without a service type, listed by a request without a filter, must come back.
  cloud->Logs().Seed(tests::testcloud::kOpenSearchStreamLogs, id, {{.seconds = 100, .columns = {{"message", "ready"}}}});
  os::ListClusterLogsRequest logs;
  logs.set_cluster_id(id);
  auto records = clusters.ListLogs(ctx, logs);
  ASSERT_TRUE(records.ok()) << TextOf(records.error());
  ASSERT_EQ(records->logs_size(), 1);
  EXPECT_EQ(records->logs(0).message().at("message"), "ready");
}

}  // namespace
