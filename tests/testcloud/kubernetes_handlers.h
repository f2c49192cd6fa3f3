// What managed Kubernetes needs of the test cloud beyond its plain resource
// store: the nodes of clusters and node groups, listed page by page, and the
// versions of each release channel. Clusters and node groups themselves stay
// in the store (stop, start and a cluster's node-group list are its rows);
// SeedCluster puts a running cluster with both master endpoints and a CA
// certificate there.
//
//   auto k8s = tests::testcloud::KubernetesHandlers::Install(*cloud);
//   auto cluster = k8s->SeedCluster("cluster-1", "k8s-demo", "folder-1");
//   k8s->SeedNodeGroup("node-group-1", "workers", cluster.id());
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/k8s/v1/cluster.pb.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"
#include "zarvok/cloud/k8s/v1/node_group.pb.h"
#include "zarvok/cloud/k8s/v1/version_service.pb.h"

namespace tests::testcloud {

class KubernetesHandlers {
 public:
  // Installs the node and version handlers on `cloud`, which must outlive
  // them; the handlers hold the returned state. The versions start as
  // "1.31" in RAPID, "1.30" and "1.31" in REGULAR, "1.29" and "1.30" in STABLE.
  static std::shared_ptr<KubernetesHandlers> Install(TestCloud& cloud);

  // Stores a running, healthy zonal cluster: what `base` sets is kept; an
  // unset master gets version "1.30", the addresses 10.0.0.10 and
  // 203.0.113.10 with their "https://" endpoints, and this cloud's cluster CA
  // certificate (a secret that no log may show).
  zarvok::cloud::k8s::v1::Cluster SeedCluster(zarvok::cloud::k8s::v1::Cluster base);
  zarvok::cloud::k8s::v1::Cluster SeedCluster(const std::string& id, const std::string& name,
                                              const std::string& folder_id);
  // Stores a running node group of the cluster with a fixed scale of one, a
  // small node template and one ready node.
  zarvok::cloud::k8s::v1::NodeGroup SeedNodeGroup(const std::string& id, const std::string& name,
                                                  const std::string& cluster_id);
  // A node of the cluster in the node group, listed after those seeded before.
  void SeedNode(const std::string& cluster_id, const std::string& node_group_id,
                zarvok::cloud::k8s::v1::Node node);
  void SetVersions(zarvok::cloud::k8s::v1::ListVersionsResponse versions);

  // The CA certificate that seeded clusters carry unless given theirs.
  const std::string& cluster_ca_pem() const { return ca_pem_; }

 private:
  struct SeededNode {
    std::string cluster_id;
    std::string node_group_id;
    zarvok::cloud::k8s::v1::Node node;
  };

  explicit KubernetesHandlers(TestCloud& cloud) : cloud_(cloud) {}

  TestCloud& cloud_;
  std::string ca_pem_;
  mutable std::mutex mu_;
  std::vector<SeededNode> nodes_;
  zarvok::cloud::k8s::v1::ListVersionsResponse versions_;
};

}  // namespace tests::testcloud
