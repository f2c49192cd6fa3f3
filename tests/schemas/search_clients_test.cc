// One call per service through the Elasticsearch and OpenSearch clients
// against the test cloud: the cluster life cycle and its effect rows, a log
// stream, the single-call provider iterator, the OpenSearch node groups kept
// inside the stored cluster and found by the node-group lookup, and the
// authentication settings kept per cluster.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resolver/opensearch_node_group.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/search_engine.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/auth_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/extension_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/user_service.oru.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/resource_preset_service.oru.pb.h"

namespace {

namespace es = zarvok::cloud::mdb::elasticsearch::v1;
namespace os = zarvok::cloud::mdb::opensearch::v1;
using fendral::errors::TextOf;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;

using SearchClientsTest = oru::testing::CloudClientsTest;

using oru::testing::Unpacked;

// Runs the Elasticsearch and OpenSearch clients against the fixture's test cloud and checks both
// what comes back and what was sent. A test either stores objects with Put, sets a handler or
// creates a cluster through the client, then calls through sdk_ and reads the stored state again.
// Changing calls return an operation whose metadata and response are unpacked at once, without
// waiting. OpenSearchClientsTest adds helpers that read a cluster back, flatten its node groups
// into names and turn lookups and changes into plain values to compare.
pkg::grpcstatus::Code CodeOf(const fendral::errors::Error& err) {
  // The status pointer alone decides the result. Without a status the code is kOk, so a check for
  // kNotFound or another failure code then fails as a normal mismatch and no null pointer is read.
  auto [status, found] = pkg::grpcstatus::FromError(err);
  return status ? status->code : pkg::grpcstatus::Code::kOk;
}

TEST_F(SearchClientsTest, ElasticsearchClusterLifeCycle) {
  static_assert(es::ClusterServiceClient::kServiceId == std::string_view("managed-elasticsearch"));
  auto clusters = sdk_->ServiceClient<es::ClusterServiceClient>();
  es::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("search-1");
  create.set_network_id("network-1");
  auto* spec = create.mutable_config_spec();
  spec->set_version("7.17");
  spec->set_edition("basic");
  spec->set_admin_password("admin-password");
  spec->mutable_elasticsearch_spec()->add_plugins("analysis-icu");
  auto* data = spec->mutable_elasticsearch_spec()->mutable_data_node();
  data->mutable_resources()->set_resource_preset_id("preset-small");
  // The settings message is specific to the major version and goes with the 7.17 set above. It is
  // sent as elasticsearch_config_7 and comes back as the user_config inside
  // elasticsearch_config_set_7, where 2048 is looked for again.
  data->mutable_elasticsearch_config_7()->mutable_max_clause_count()->set_value(2048);
  create.add_host_specs()->set_type(es::Host::DATA_NODE);
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  auto cluster = Unpacked<es::Cluster>(created->response());
  const std::string id = cluster.id();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Unpacked<es::CreateClusterMetadata>(created->metadata()).cluster_id(), id);
  // The cluster is already RUNNING in the operation's response, so the test has no need to poll
  // for it.
  EXPECT_EQ(cluster.status(), es::Cluster::RUNNING);
  EXPECT_EQ(cluster.config().version(), "7.17");
  EXPECT_EQ(cluster.config().edition(), "basic");
  EXPECT_EQ(cluster.config().elasticsearch().plugins(0), "analysis-icu");
  const auto& node = cluster.config().elasticsearch().data_node();
  EXPECT_EQ(node.resources().resource_preset_id(), "preset-small");
  EXPECT_EQ(node.elasticsearch_config_set_7().user_config().max_clause_count().value(), 2048);
  // The stored cluster holds an effective configuration beside the user's own, although the
  // request sent just the latter.
  EXPECT_TRUE(node.elasticsearch_config_set_7().has_effective_config());

  es::ListClustersRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"search-1\"");
  auto listed = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), id);

  es::StopClusterRequest stop;
  stop.set_cluster_id(id);
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << TextOf(stopped.error());
  // The state after Stop is read from the operation's own response. The effects of Start and Move
  // are checked later by one Get, which must show RUNNING again and folder-2.
  EXPECT_EQ(Unpacked<es::Cluster>(stopped->response()).status(), es::Cluster::STOPPED);
  es::StartClusterRequest start;
  start.set_cluster_id(id);
  ASSERT_TRUE(clusters.Start(ctx_, start).ok());
  es::MoveClusterRequest move;
  move.set_cluster_id(id);
  move.set_destination_folder_id("folder-2");
  ASSERT_TRUE(clusters.Move(ctx_, move).ok());
  es::GetClusterRequest get;
  get.set_cluster_id(id);
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->status(), es::Cluster::RUNNING);
  EXPECT_EQ(got->folder_id(), "folder-2");

  // This has to come before the Delete below to match the four expected rows. List and Get leave
  // no row, so four changing calls give four operations, oldest first.
  es::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  std::vector<std::string> types;
  for (const auto& op : *made) {
    const std::string& url = op.metadata().type_url();
    // The short type name is what follows the last dot: a type URL ending in
    // elasticsearch.v1.StopClusterMetadata gives StopClusterMetadata. Without a dot, rfind returns
    // npos, adding 1 wraps to 0 and the whole text is kept.
    types.push_back(url.substr(url.rfind('.') + 1));
  }
  EXPECT_EQ(types, (std::vector<std::string>{"CreateClusterMetadata", "StopClusterMetadata", "StartClusterMetadata",
                                             "MoveClusterMetadata"}));

  es::DeleteClusterRequest del;
  del.set_cluster_id(id);
  ASSERT_TRUE(clusters.Delete(ctx_, del).ok());
  // The same request succeeded before the Delete, so the failure can be put down to the cluster
  // being gone.
  auto gone = clusters.Get(ctx_, get);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(CodeOf(gone.error()), pkg::grpcstatus::Code::kNotFound);
}

TEST_F(SearchClientsTest, ElasticsearchLogStream) {
  const std::string method = "/zarvok.cloud.mdb.elasticsearch.v1.ClusterService/StreamLogs";
  for (int i = 0; i < 3; ++i) {
    // The records are stored directly in the test cloud's log, under the stream kind and the
    // cluster id that the request names. The service type is text here and an enumeration value in
    // the request, and the two have to agree.
    cloud_->Logs().Append(tests::testcloud::kElasticsearchStreamLogs, "cluster-1",
                          {.seconds = i, .service_type = "KIBANA", .columns = {{"message", "line " + std::to_string(i)}}});
  }
  es::StreamClusterLogsRequest request;
  request.set_cluster_id("cluster-1");
  request.set_service_type(es::StreamClusterLogsRequest::KIBANA);
  auto stream = sdk_->ServiceClient<es::ClusterServiceClient>().StreamLogs(ctx_, request);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  std::vector<std::string> lines;
  while (true) {
    auto record = (*stream)->Recv();
    if (!record.ok()) {
      // A finished stream is reported as an error too, so the loop must tell EndOfInput from a
      // real failure. Both leave the loop; a real failure also marks the test as failed.
      EXPECT_TRUE(fendral::errors::Is(record.error(), fendral::errors::EndOfInput())) << TextOf(record.error());
      break;
    }
    lines.push_back(record->record().message().at("message") + "@" + record->next_record_token());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"line 0@1", "line 1@2", "line 2@3"}));
  auto sent = Sent<es::StreamClusterLogsRequest>(method);
  EXPECT_EQ(sent.service_type(), es::StreamClusterLogsRequest::KIBANA);
}

TEST_F(SearchClientsTest, ElasticsearchServices) {
  auto cluster = std::make_unique<es::Cluster>();
  cluster->set_id("cluster-7");
  cloud_->Put("zarvok.cloud.mdb.elasticsearch.v1.ClusterService", std::move(cluster));
  for (const char* id : {"backup-1", "backup-2"}) {
    auto backup = std::make_unique<es::Backup>();
    backup->set_id(id);
    backup->set_folder_id("folder-1");
    // backup-1 belongs to cluster-7 and backup-2 to cluster-8, which lets the listing by cluster
    // below prove that it filters. The std::string is needed because comparing id with a literal
    // directly would compare addresses.
    backup->set_source_cluster_id(std::string(id) == "backup-1" ? "cluster-7" : "cluster-8");
    cloud_->Put("zarvok.cloud.mdb.elasticsearch.v1.BackupService", std::move(backup));
  }
  auto preset = std::make_unique<es::ResourcePreset>();
  preset->set_id("preset-small");
  preset->set_cores(2);
  cloud_->Put("zarvok.cloud.mdb.elasticsearch.v1.ResourcePresetService", std::move(preset));

  es::GetBackupRequest get_backup;
  get_backup.set_backup_id("backup-2");
  auto backup = sdk_->ServiceClient<es::BackupServiceClient>().Get(ctx_, get_backup);
  ASSERT_TRUE(backup.ok()) << TextOf(backup.error());
  EXPECT_EQ(backup->source_cluster_id(), "cluster-8");
  es::ListClusterBackupsRequest of_cluster;
  of_cluster.set_cluster_id("cluster-7");
  auto cluster_backups =
      sdk_->ServiceClient<es::ClusterServiceClient>().ClusterBackupsIterator(ctx_, of_cluster).Take(100);
  ASSERT_TRUE(cluster_backups.ok()) << TextOf(cluster_backups.error());
  ASSERT_EQ(cluster_backups->size(), 1u);
  EXPECT_EQ((*cluster_backups)[0].id(), "backup-1");
  // Take(100) passes its limit on as the page size. The TakeAll on the OpenSearch presets further
  // down asks for 1000 instead.
  EXPECT_EQ(Sent<es::ListClusterBackupsRequest>("/zarvok.cloud.mdb.elasticsearch.v1.ClusterService/ListBackups")
                .page_size(),
            100);

  es::ListResourcePresetsRequest presets;
  auto listed = sdk_->ServiceClient<es::ResourcePresetServiceClient>().List(ctx_, presets);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->resource_presets_size(), 1);
  EXPECT_EQ(listed->resource_presets(0).cores(), 2);

  es::ListUsersRequest users;
  users.set_cluster_id("cluster-7");
  // No user was stored for the cluster. An empty list has to come back as a success, and the same
  // holds for the extensions below.
  auto no_users = sdk_->ServiceClient<es::UserServiceClient>().UserIterator(ctx_, users).TakeAll();
  ASSERT_TRUE(no_users.ok()) << TextOf(no_users.error());
  EXPECT_TRUE(no_users->empty());
  es::ListExtensionsRequest extensions;
  extensions.set_cluster_id("cluster-7");
  auto no_extensions = sdk_->ServiceClient<es::ExtensionServiceClient>().List(ctx_, extensions);
  ASSERT_TRUE(no_extensions.ok()) << TextOf(no_extensions.error());
  EXPECT_EQ(no_extensions->extensions_size(), 0);

  // The provider list comes in one reply, which the iterator asks for once.
  const std::string providers = "/zarvok.cloud.mdb.elasticsearch.v1.AuthService/ListProviders";
  // The handler returns all five names whatever it is asked, so a second request would bring the
  // same names again. That is what makes the sizes below a proof of a single request.
  cloud_->SetHandler(providers, [](const RecordedCall&, Reply& reply) {
    auto* out = static_cast<es::ListAuthProvidersResponse*>(reply.Add());
    for (const char* name : {"native", "saml-1", "saml-2", "saml-3", "saml-4"}) out->add_providers()->set_name(name);
    return grpc::Status::OK;
  });
  es::ListAuthProvidersRequest list_providers;
  list_providers.set_cluster_id("cluster-7");
  auto it = sdk_->ServiceClient<es::AuthServiceClient>().AuthProvidersIterator(ctx_, list_providers);
  // Two of the five names are handed out, native and saml-1. The other three have to wait inside
  // the iterator for the next call.
  auto first = it.Take(2);
  ASSERT_TRUE(first.ok()) << TextOf(first.error());
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[1].name(), "saml-1");
  auto rest = it.TakeAll();
  ASSERT_TRUE(rest.ok()) << TextOf(rest.error());
  // Exactly the three left over, saml-2 to saml-4, come out here. Had the iterator asked again,
  // the full list of five would have been added.
  ASSERT_EQ(rest->size(), 3u);
  EXPECT_EQ((*rest)[2].name(), "saml-4");
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(Sent<es::ListAuthProvidersRequest>(providers).cluster_id(), "cluster-7");
  EXPECT_EQ(it.request().cluster_id(), "cluster-7");
}

// Shares the connected SDK and test cloud of its base fixture. The helpers keep no state of their
// own, so each check reads the cluster as it is stored at that moment.
class OpenSearchClientsTest : public SearchClientsTest {
 protected:
  os::ClusterServiceClient Clusters() { return sdk_->ServiceClient<os::ClusterServiceClient>(); }

  os::Cluster Get(const std::string& id) {
    os::GetClusterRequest get;
    get.set_cluster_id(id);
    auto got = Clusters().Get(ctx_, get);
    // An ASSERT cannot be used here, since it returns without a value and this method returns a
    // cluster. The failure is recorded, and the caller goes on with an empty cluster.
    EXPECT_TRUE(got.ok()) << TextOf(got.error());
    return got.ok() ? *got : os::Cluster();
  }

  // OpenSearch groups come first and dashboards groups after them, each in stored order. The
  // prefix keeps equal names in the two parts apart: a group data and a dashboards group dash give
  // os:data, dash:dash.
  std::vector<std::string> GroupNames(const os::Cluster& c) {
    std::vector<std::string> names;
    for (const auto& g : c.config().opensearch().node_groups()) names.push_back("os:" + g.name());
    for (const auto& g : c.config().dashboards().node_groups()) names.push_back("dash:" + g.name());
    return names;
  }

  // The kind the node-group lookup records for `name`, or its error's text.
  std::string Lookup(const std::string& cluster_id, const std::string& name) {
    auto group = cli::resolver::OpenSearchNodeGroupArgResolver(name, {sdk::sdkresolvers::ClusterID(cluster_id)});
    // The kind has a meaning only once Resolve has succeeded, so the error is looked at first.
    // Returning its text lets a test compare success and failure with the same kind of string.
    if (auto err = sdk_->Resolve(ctx_, {group.get()})) return TextOf(err);
    return group->Kind() == cli::resolver::OpensearchNodeGroupKind::kDashboards ? "dashboards" : "opensearch";
  }

  // Takes a pointer to one of the client's methods, so that adding, updating and deleting groups
  // share one path. The request type is deduced and must match the method's exactly. Success gives
  // nullptr and the operation is dropped; callers see the effect by reading the cluster again.
  template <typename Request>
  fendral::errors::Error Change(
      fendral::errors::Result<zarvok::cloud::operation::Operation> (os::ClusterServiceClient::*method)(
          const pkg::context::Context&, const Request&, const sdk::grpcclient::CallOptions&) const,
      const Request& request) {
    // The empty call options are spelled out because default arguments are not available through a
    // pointer to a method.
    auto op = (Clusters().*method)(ctx_, request, {});
    return op.ok() ? nullptr : op.error();
  }
};

TEST_F(OpenSearchClientsTest, NodeGroupsLiveInTheStoredCluster) {
  static_assert(os::ClusterServiceClient::kServiceId == std::string_view("managed-opensearch"));
  os::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("search-2");
  create.set_network_id("network-1");
  auto* spec = create.mutable_config_spec();
  spec->set_version("2.8");
  spec->set_admin_password("admin-password");
  spec->mutable_access()->set_serverless(true);
  auto* data = spec->mutable_opensearch_spec()->add_node_groups();
  data->set_name("data");
  data->set_hosts_count(3);
  data->add_roles(os::OpenSearch::DATA);
  data->add_roles(os::OpenSearch::MANAGER);
  data->mutable_resources()->set_resource_preset_id("preset-small");
  data->mutable_resources()->set_disk_size(10);
  spec->mutable_dashboards_spec()->add_node_groups()->set_name("dash");
  auto created = Clusters().Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  auto cluster = Unpacked<os::Cluster>(created->response());
  const std::string id = cluster.id();
  EXPECT_EQ(cluster.config().version(), "2.8");
  EXPECT_TRUE(cluster.config().access().serverless());
  // One group was sent in each part of the specification, and each has to land in its own part of
  // the stored cluster.
  EXPECT_EQ(GroupNames(cluster), (std::vector<std::string>{"os:data", "dash:dash"}));
  EXPECT_EQ(cluster.config().opensearch().node_groups(0).roles_size(), 2);

  os::AddDashboardsNodeGroupRequest add;
  add.set_cluster_id(id);
  add.mutable_node_group_spec()->set_name("dash-2");
  add.mutable_node_group_spec()->set_hosts_count(1);
  // The new group is added after the existing one. The order checked below matters later, when
  // index 0 is taken to be the group dash.
  ASSERT_EQ(Change(&os::ClusterServiceClient::AddDashboardsNodeGroup, add), nullptr);
  EXPECT_EQ(GroupNames(Get(id)), (std::vector<std::string>{"os:data", "dash:dash", "dash:dash-2"}));
  EXPECT_EQ(Lookup(id, "dash-2"), "dashboards");
  EXPECT_EQ(Lookup(id, "data"), "opensearch");

  // A name is taken across both parts.
  os::AddOpenSearchNodeGroupRequest taken;
  taken.set_cluster_id(id);
  taken.mutable_node_group_spec()->set_name("dash");
  EXPECT_EQ(CodeOf(Change(&os::ClusterServiceClient::AddOpenSearchNodeGroup, taken)),
            pkg::grpcstatus::Code::kAlreadyExists);

  // An update changes what its mask names, and nothing else.
  os::UpdateOpenSearchNodeGroupRequest update;
  update.set_cluster_id(id);
  update.set_name("data");
  update.mutable_update_mask()->add_paths("hosts_count");
  // A path may reach into a nested message. The disk size goes from 10 to 20, while its neighbour
  // in the same resources message has to stay.
  update.mutable_update_mask()->add_paths("resources.disk_size");
  update.mutable_update_mask()->add_paths("roles");
  update.mutable_node_group_spec()->set_hosts_count(5);
  update.mutable_node_group_spec()->mutable_resources()->set_disk_size(20);
  // This value is sent but not named in the mask. The check for preset-small below fails if the
  // update copies the whole resources message.
  update.mutable_node_group_spec()->mutable_resources()->set_resource_preset_id("preset-large");
  // A list named in the mask is replaced and not added to: DATA and MANAGER become DATA alone.
  update.mutable_node_group_spec()->add_roles(os::OpenSearch::DATA);
  ASSERT_EQ(Change(&os::ClusterServiceClient::UpdateOpenSearchNodeGroup, update), nullptr);
  // The group is copied on purpose. Get returns a temporary cluster, and a reference into it would
  // dangle once this statement ends.
  auto group = Get(id).config().opensearch().node_groups(0);
  EXPECT_EQ(group.hosts_count(), 5);
  EXPECT_EQ(group.resources().disk_size(), 20);
  EXPECT_EQ(group.resources().resource_preset_id(), "preset-small");
  ASSERT_EQ(group.roles_size(), 1);
  EXPECT_EQ(group.roles(0), os::OpenSearch::DATA);

  os::UpdateDashboardsNodeGroupRequest zones;
  zones.set_cluster_id(id);
  zones.set_name("dash");
  zones.mutable_update_mask()->add_paths("zone_ids");
  zones.mutable_node_group_spec()->add_zone_ids("zone-b");
  ASSERT_EQ(Change(&os::ClusterServiceClient::UpdateDashboardsNodeGroup, zones), nullptr);
  EXPECT_EQ(Get(id).config().dashboards().node_groups(0).zone_ids(0), "zone-b");
  // The mask now names zone_ids, which was accepted a moment ago, and roles, which a dashboards
  // group does not take. One bad path is enough to refuse the request.
  zones.mutable_update_mask()->add_paths("roles");
  EXPECT_EQ(CodeOf(Change(&os::ClusterServiceClient::UpdateDashboardsNodeGroup, zones)),
            pkg::grpcstatus::Code::kInvalidArgument);
  // An update without a mask is refused as well; it does not stand for a change of every field.
  zones.clear_update_mask();
  EXPECT_EQ(CodeOf(Change(&os::ClusterServiceClient::UpdateDashboardsNodeGroup, zones)),
            pkg::grpcstatus::Code::kInvalidArgument);

  os::DeleteDashboardsNodeGroupRequest remove;
  remove.set_cluster_id(id);
  remove.set_name("dash");
  ASSERT_EQ(Change(&os::ClusterServiceClient::DeleteDashboardsNodeGroup, remove), nullptr);
  EXPECT_EQ(GroupNames(Get(id)), (std::vector<std::string>{"os:data", "dash:dash-2"}));
  // Deleting the same name again has to report that it is missing, so a delete cannot be repeated
  // as if it had worked.
  EXPECT_EQ(CodeOf(Change(&os::ClusterServiceClient::DeleteDashboardsNodeGroup, remove)),
            pkg::grpcstatus::Code::kNotFound);
  EXPECT_EQ(Lookup(id, "dash"), "can't find OpenSearch node group dash");
}

TEST_F(OpenSearchClientsTest, AuthSettingsBackupsAndPresets) {
  auto cluster = std::make_unique<os::Cluster>();
  cluster->set_id("cluster-3");
  cluster->set_folder_id("folder-1");
  cluster->set_name("search-3");
  cloud_->Put("zarvok.cloud.mdb.opensearch.v1.ClusterService", std::move(cluster));

  os::GetAuthSettingsRequest get;
  get.set_cluster_id("cluster-3");
  auto none = Clusters().GetAuthSettings(ctx_, get);
  ASSERT_TRUE(none.ok()) << TextOf(none.error());
  // A known cluster without settings gives an empty answer and no error. The unknown cluster-9
  // further down gives NotFound, so the two cases stay distinct.
  EXPECT_FALSE(none->has_saml());
  os::UpdateAuthSettingsRequest update;
  update.set_cluster_id("cluster-3");
  update.mutable_settings()->mutable_saml()->set_enabled(true);
  update.mutable_settings()->mutable_saml()->set_idp_entity_id("idp-1");
  auto op = Clusters().UpdateAuthSettings(ctx_, update);
  ASSERT_TRUE(op.ok()) << TextOf(op.error());
  EXPECT_EQ(Unpacked<os::AuthSettings>(op->response()).saml().idp_entity_id(), "idp-1");
  EXPECT_EQ(Unpacked<os::UpdateAuthSettingsMetadata>(op->metadata()).cluster_id(), "cluster-3");
  auto kept = Clusters().GetAuthSettings(ctx_, get);
  ASSERT_TRUE(kept.ok()) << TextOf(kept.error());
  EXPECT_TRUE(kept->saml().enabled());
  EXPECT_EQ(kept->saml().idp_entity_id(), "idp-1");
  os::ListClusterOperationsRequest ops;
  ops.set_cluster_id("cluster-3");
  auto listed_ops = Clusters().ListOperations(ctx_, ops);
  ASSERT_TRUE(listed_ops.ok()) << TextOf(listed_ops.error());
  // The cluster was stored with Put and the other calls were reads, so the update of the settings
  // is the one operation on record.
  EXPECT_EQ(listed_ops->operations_size(), 1);
  get.set_cluster_id("cluster-9");
  auto unknown = Clusters().GetAuthSettings(ctx_, get);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(CodeOf(unknown.error()), pkg::grpcstatus::Code::kNotFound);

  // A restore makes a new cluster from its spec and a kept backup.
  auto backup = std::make_unique<os::Backup>();
  backup->set_id("backup-1");
  backup->set_folder_id("folder-1");
  cloud_->Put("zarvok.cloud.mdb.opensearch.v1.BackupService", std::move(backup));
  os::RestoreClusterRequest restore;
  restore.set_backup_id("backup-1");
  restore.set_folder_id("folder-1");
  restore.set_name("restored");
  restore.mutable_config_spec()->mutable_opensearch_spec()->add_node_groups()->set_name("data");
  auto restored = Clusters().Restore(ctx_, restore);
  ASSERT_TRUE(restored.ok()) << TextOf(restored.error());
  auto made = Unpacked<os::Cluster>(restored->response());
  // The new id shows that the restore did not write over the stored cluster. Its node groups come
  // from the specification in the request, as the stored backup has none.
  EXPECT_NE(made.id(), "cluster-3");
  EXPECT_EQ(made.name(), "restored");
  EXPECT_EQ(GroupNames(Get(made.id())), std::vector<std::string>{"os:data"});

  // The cluster and backup lookups of the command line.
  std::string backup_id, cluster_id;
  // The type is written out, unlike for the next resolver, so the build also checks what the
  // function returns. ID() below needs to give the same id as the Out target.
  std::unique_ptr<cli::resolver::OpenSearchBackupResolver> by_backup =
      cli::resolver::OpenSearchBackupArgResolver("backup-1", {sdk::sdkresolvers::Out(&backup_id)});
  auto by_name = sdk::sdkresolvers::OpenSearchClusterResolver(
      "search-3", {sdk::sdkresolvers::FolderID("folder-1"), sdk::sdkresolvers::Out(&cluster_id)});
  // Two different kinds of lookup go through one Resolve call, one by backup id and one by cluster
  // name within a folder. The name search-3 is sent to the service as the filter checked below.
  ASSERT_EQ(sdk_->Resolve(ctx_, {by_backup.get(), by_name.get()}), nullptr);
  EXPECT_EQ(backup_id, "backup-1");
  EXPECT_EQ(by_backup->ID(), "backup-1");
  EXPECT_EQ(cluster_id, "cluster-3");
  EXPECT_EQ(Sent<os::ListClustersRequest>("/zarvok.cloud.mdb.opensearch.v1.ClusterService/List").filter(),
            "name = \"search-3\"");

  auto preset = std::make_unique<os::ResourcePreset>();
  preset->set_id("preset-small");
  cloud_->Put("zarvok.cloud.mdb.opensearch.v1.ResourcePresetService", std::move(preset));
  auto presets = sdk_->ServiceClient<os::ResourcePresetServiceClient>()
                     .ResourcePresetIterator(ctx_, os::ListResourcePresetsRequest())
                     .TakeAll();
  ASSERT_TRUE(presets.ok()) << TextOf(presets.error());
  ASSERT_EQ(presets->size(), 1u);
  EXPECT_EQ(Sent<os::ListResourcePresetsRequest>("/zarvok.cloud.mdb.opensearch.v1.ResourcePresetService/List")
                .page_size(),
            1000);
}

}  // namespace

namespace {

TEST_F(OpenSearchClientsTest, NodeGroupLookup) {
  auto cluster = std::make_unique<os::Cluster>();
  cluster->set_id("cluster-4");
  auto* config = cluster->mutable_config();
  // The name shared is put in both parts, which the service refuses when groups are added through
  // it. Storing the cluster directly gets round that and shows which part the lookup tries first:
  // the expected answer is opensearch.
  config->mutable_opensearch()->add_node_groups()->set_name("shared");
  config->mutable_dashboards()->add_node_groups()->set_name("shared");
  config->mutable_dashboards()->add_node_groups()->set_name("web");
  cloud_->Put("zarvok.cloud.mdb.opensearch.v1.ClusterService", std::move(cluster));
  // This cluster has no configuration at all. The lookup must treat that as having no groups and
  // report the name as not found.
  auto bare = std::make_unique<os::Cluster>();
  bare->set_id("cluster-5");
  cloud_->Put("zarvok.cloud.mdb.opensearch.v1.ClusterService", std::move(bare));

  struct Case {
    std::string cluster, name, want;
  };
  // Names are matched with regard to case, so Web is not found although web exists in the same
  // cluster.
  for (const Case& c : std::vector<Case>{
           {"cluster-4", "shared", "opensearch"},
           {"cluster-4", "web", "dashboards"},
           {"cluster-4", "Web", "can't find OpenSearch node group Web"},
           {"cluster-5", "web", "can't find OpenSearch node group web"},
       }) {
    EXPECT_EQ(Lookup(c.cluster, c.name), c.want) << c.cluster << " " << c.name;
  }
  // The lookups above have already called Get. Their records must go, or the check for no calls
  // below would fail.
  cloud_->ClearCalls();
  // An empty cluster id is refused before a request is sent, which the empty call list confirms.
  EXPECT_EQ(Lookup("", "web"), "can't resolve OpenSearch node group without cluster id");
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.mdb.opensearch.v1.ClusterService/Get").empty());
  // No cluster-6 was stored. The text must carry the service's NotFound, so a missing cluster can
  // be told from a missing group in a known one.
  auto missing = Lookup("cluster-6", "web");
  EXPECT_NE(missing.find("NotFound"), std::string::npos) << missing;
}

}  // namespace
