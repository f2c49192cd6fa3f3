/*
 * Answers the node lists and version list of a managed Kubernetes API in the test cloud, and seeds
 * the data behind them. Clusters and node groups go into the cloud's own store, while nodes and
 * versions live in this object under its mutex. A node list first looks in the store for the
 * parent resource, then filters the seeded nodes by the parent's id, so both halves must be seeded
 * for a node to show up. The installed handlers share ownership of the state, so it lives as long
 * as they do.
 */
#include "tests/testcloud/kubernetes_handlers.h"

#include <ctime>

#include "tests/testcloud/certs.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/secrets.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
namespace k8s = zarvok::cloud::k8s::v1;

namespace {

// Ends in a dot because the service name is appended directly. Seeding and lookup build the same
// store key this way, for example "zarvok.cloud.k8s.v1.ClusterService".
constexpr char kPackage[] = "zarvok.cloud.k8s.v1.";

// Whether the service keeps a resource of that id.
bool Stored(const TestCloud& cloud, const std::string& service, const std::string& id) {
  for (const auto& r : cloud.Stored(kPackage + service)) {
    if (StringField(*r, "id") == id) return true;
  }
  return false;
}

grpc::Status NotFound(const std::string& type, const std::string& id) {
  return {grpc::StatusCode::NOT_FOUND, type + " " + id + " not found"};
}

k8s::AvailableVersions Channel(k8s::ReleaseChannel channel, std::vector<std::string> versions) {
  k8s::AvailableVersions v;
  v.set_release_channel(channel);
  for (auto& version : versions) v.add_versions(std::move(version));
  return v;
}

}  // namespace

std::shared_ptr<KubernetesHandlers> KubernetesHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().kubernetes) return kept;
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<KubernetesHandlers> self(new KubernetesHandlers(cloud));
  self->ca_pem_ = MakeTestCertificates().ca_pem;
  AddPemLines("cluster CA certificate", self->ca_pem_);
  *self->versions_.add_available_versions() = Channel(k8s::RAPID, {"1.31"});
  *self->versions_.add_available_versions() = Channel(k8s::REGULAR, {"1.30", "1.31"});
  *self->versions_.add_available_versions() = Channel(k8s::STABLE, {"1.29", "1.30"});

  // The nodes whose `field` (cluster_id or node_group_id) is the request's, a page of them.
  auto list_nodes = [self](const std::string& service, const std::string& type, const std::string& field) {
    // Captures by value: the handler runs after Install has returned, when the string arguments
    // and the local self are gone.
    return [self, service, type, field](const RecordedCall& call, Reply& reply) {
      const std::string id = StringField(call.request(), field);
      // Tells an unknown parent from an empty one: an id not in the store gets NOT_FOUND, a stored
      // cluster without nodes gets OK and an empty list.
      if (!Stored(self->cloud_, service, id)) return NotFound(type, id);
      std::vector<k8s::Node> nodes;
      {
        // Held only while matching nodes are copied; the page is then built from the copies,
        // without blocking seeding.
        std::lock_guard lock(self->mu_);
        for (const SeededNode& n : self->nodes_) {
          if ((field == "cluster_id" ? n.cluster_id : n.node_group_id) == id) nodes.push_back(n.node);
        }
      }
      gp::Message* out = reply.Add();
      // The field is found by name through reflection, so one handler serves the response types of
      // both services; each must call its list "nodes".
      FillPage(call.request(), Pointers(nodes), out->GetDescriptor()->FindFieldByName("nodes"), out);
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler("/zarvok.cloud.k8s.v1.ClusterService/ListNodes",
                   list_nodes("ClusterService", "Cluster", "cluster_id"));
  cloud.SetHandler("/zarvok.cloud.k8s.v1.NodeGroupService/ListNodes",
                   list_nodes("NodeGroupService", "NodeGroup", "node_group_id"));
  cloud.SetHandler("/zarvok.cloud.k8s.v1.VersionService/List", [self](const RecordedCall&, Reply& reply) {
    std::lock_guard lock(self->mu_);
    reply.Add()->CopyFrom(self->versions_);
    return grpc::Status::OK;
  });
  return self;
}

// Defaults fill only what is unset, where an empty string or an UNSPECIFIED enum value counts as
// unset.
k8s::Cluster KubernetesHandlers::SeedCluster(k8s::Cluster c) {
  if (!c.has_created_at()) c.mutable_created_at()->set_seconds(std::time(nullptr));
  if (c.status() == k8s::Cluster::STATUS_UNSPECIFIED) c.set_status(k8s::Cluster::RUNNING);
  if (c.health() == k8s::Cluster::HEALTH_UNSPECIFIED) c.set_health(k8s::Cluster::HEALTHY);
  if (c.network_id().empty()) c.set_network_id("network-1");
  if (c.service_account_id().empty()) c.set_service_account_id("service-account-1");
  if (c.node_service_account_id().empty()) c.set_node_service_account_id("service-account-1");
  if (c.release_channel() == k8s::RELEASE_CHANNEL_UNSPECIFIED) c.set_release_channel(k8s::REGULAR);
  // All or nothing: a base that sets just the master's version gets none of these addresses or
  // endpoints.
  if (!c.has_master()) {
    k8s::Master* m = c.mutable_master();
    m->mutable_zonal_master()->set_zone_id("zone-a");
    m->mutable_zonal_master()->set_internal_v4_address("10.0.0.10");
    m->mutable_zonal_master()->set_external_v4_address("203.0.113.10");
    m->set_version("1.30");
    m->mutable_version_info()->set_current_version("1.30");
    m->mutable_endpoints()->set_internal_v4_endpoint("https://10.0.0.10");
    m->mutable_endpoints()->set_external_v4_endpoint("https://203.0.113.10");
    m->mutable_maintenance_policy()->set_auto_upgrade(true);
    m->mutable_maintenance_policy()->mutable_maintenance_window()->mutable_anytime();
  }
  // Stands outside the block above so that a master given by the caller also gets a certificate if
  // it has none.
  if (c.master().master_auth().cluster_ca_certificate().empty()) {
    c.mutable_master()->mutable_master_auth()->set_cluster_ca_certificate(ca_pem_);
  }
  // The store gets its own copy, so changing the returned cluster does not change the stored one.
  cloud_.Put(std::string(kPackage) + "ClusterService", std::make_unique<k8s::Cluster>(c));
  return c;
}

k8s::Cluster KubernetesHandlers::SeedCluster(const std::string& id, const std::string& name,
                                             const std::string& folder_id) {
  k8s::Cluster c;
  c.set_id(id);
  c.set_name(name);
  c.set_folder_id(folder_id);
  return SeedCluster(std::move(c));
}

k8s::NodeGroup KubernetesHandlers::SeedNodeGroup(const std::string& id, const std::string& name,
                                                 const std::string& cluster_id) {
  k8s::NodeGroup g;
  g.set_id(id);
  g.set_name(name);
  g.set_cluster_id(cluster_id);
  g.mutable_created_at()->set_seconds(std::time(nullptr));
  g.set_status(k8s::NodeGroup::RUNNING);
  k8s::NodeTemplate* t = g.mutable_node_template();
  t->set_platform_id("standard-v1");
  // 4 GiB, 4294967296 bytes; the int64_t keeps the shift from overflowing a 32-bit int.
  t->mutable_resources_spec()->set_memory(int64_t{4} << 30);
  t->mutable_resources_spec()->set_cores(2);
  t->mutable_resources_spec()->set_core_fraction(100);
  t->mutable_boot_disk_spec()->set_disk_type_id("network-hdd");
  t->mutable_boot_disk_spec()->set_disk_size(int64_t{64} << 30);
  g.mutable_scale_policy()->mutable_fixed_scale()->set_size(1);
  g.set_node_version("1.30");
  g.mutable_version_info()->set_current_version("1.30");
  cloud_.Put(std::string(kPackage) + "NodeGroupService", std::make_unique<k8s::NodeGroup>(g));

  // The node repeats the template's resources and disk. Group "workers-1" gets the ids
  // "instance-workers-1-1" and "node-workers-1-1".
  k8s::Node node;
  node.set_status(k8s::Node::READY);
  *node.mutable_spec()->mutable_resources() = t->resources_spec();
  *node.mutable_spec()->mutable_disk() = t->boot_disk_spec();
  node.mutable_cloud_status()->set_id("instance-" + id + "-1");
  node.mutable_cloud_status()->set_status("RUNNING");
  node.mutable_kubernetes_status()->set_id("node-" + id + "-1");
  // SeedNode takes the mutex itself, and std::mutex is not recursive, so it must not be held here.
  SeedNode(cluster_id, id, std::move(node));
  return g;
}

void KubernetesHandlers::SeedNode(const std::string& cluster_id, const std::string& node_group_id, k8s::Node node) {
  std::lock_guard lock(mu_);
  nodes_.push_back({cluster_id, node_group_id, std::move(node)});
}

// Replaces the whole list, including the channels set up by Install; nothing is merged.
void KubernetesHandlers::SetVersions(k8s::ListVersionsResponse versions) {
  std::lock_guard lock(mu_);
  versions_ = std::move(versions);
}

}  // namespace tests::testcloud
