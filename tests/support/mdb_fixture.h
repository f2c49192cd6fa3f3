// What the managed-database end-to-end tests seed and read, one copy for
// every engine: the network and subnet their clusters are made in, a
// running cluster, the one request a method got.
#pragma once

#include <memory>
#include <string>

#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

// The network "db-net" (network-1) and the subnet "db-subnet" (subnet-1)
// of folder-1.
void PutNetworkAndSubnet(tests::testcloud::TestCloud& cloud);

// A running, alive cluster of folder-1, created at 1700000000.
template <class C>
std::unique_ptr<C> RunningCluster(const std::string& id, const std::string& name) {
  auto c = std::make_unique<C>();
  c->set_id(id);
  c->set_folder_id("folder-1");
  c->set_name(name);
  c->set_status(C::RUNNING);
  c->set_health(C::ALIVE);
  c->mutable_created_at()->set_seconds(1700000000);
  return c;
}

// Puts `cluster`, else a running cluster-1 named "c", into the cluster
// service of the engine ("redis").
template <class C>
void PutCluster(tests::testcloud::TestCloud& cloud, const std::string& engine, std::unique_ptr<C> cluster = nullptr) {
  if (!cluster) cluster = RunningCluster<C>("cluster-1", "c");
  cloud.Put("zarvok.cloud.mdb." + engine + ".v1.ClusterService", std::move(cluster));
}

// The one request of `method` ("/package.Service/Method") in text form, or
// "calls: N" when it got N other than one.
std::string SentOnce(const tests::testcloud::TestCloud& cloud, const std::string& method);

}  // namespace oru::testing
