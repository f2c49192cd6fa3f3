// Every handler set of the test cloud installed on one cloud: the services
// whose answers the plain resource store cannot give (record sets, keys,
// registries, versions, memberships...), each with the state its handlers
// keep. Both the tests' clouds and the test cloud run as a program are made
// with it, so a command gets the same answer from either.
//
//   auto cloud = tests::testcloud::TestCloud::Start();  // installs them
//   cloud->Handlers().dns->Seed("zone-1", record_set);
#pragma once

#include <memory>

namespace tests::testcloud {

class AccessBindings;
class BackupHandlers;
class BucketHandlers;
class CertificateHandlers;
class ComputeInstanceHandlers;
class ComputePlacementHandlers;
class ContainerRegistryHandlers;
class DataprocJobs;
class DnsHandlers;
class InstanceGroupHandlers;
class IotHandlers;
class KmsHandlers;
class KubernetesHandlers;
class LoadtestingHandlers;
class LoggingHandlers;
class OrganizationHandlers;
class OsLoginHandlers;
class SafebinHandlers;
class ServerlessHandlers;
class ServiceControls;
class TestCloud;

struct HandlerSets {
  std::shared_ptr<AccessBindings> access_bindings;
  std::shared_ptr<BackupHandlers> backups;
  std::shared_ptr<BucketHandlers> buckets;
  std::shared_ptr<CertificateHandlers> certificates;
  std::shared_ptr<ComputeInstanceHandlers> compute_instances;
  std::shared_ptr<ComputePlacementHandlers> compute_placement;
  std::shared_ptr<ContainerRegistryHandlers> container_registry;
  std::shared_ptr<DataprocJobs> dataproc_jobs;
  std::shared_ptr<DnsHandlers> dns;
  std::shared_ptr<InstanceGroupHandlers> instance_groups;
  std::shared_ptr<IotHandlers> iot;
  std::shared_ptr<KmsHandlers> kms;
  std::shared_ptr<KubernetesHandlers> kubernetes;
  std::shared_ptr<LoadtestingHandlers> loadtesting;
  std::shared_ptr<LoggingHandlers> logging;
  std::shared_ptr<OrganizationHandlers> organization;
  std::shared_ptr<OsLoginHandlers> oslogin;
  std::shared_ptr<SafebinHandlers> safebin;
  std::shared_ptr<ServerlessHandlers> serverless;
  std::shared_ptr<ServiceControls> service_controls;
};

// Installs every set on `cloud` (the IAM and CDN handlers too, which keep
// no state of their own). The SSH certificate service is not among them: it
// signs with a CA its caller makes and trusts (SshCertificateHandlers).
HandlerSets InstallHandlerSets(TestCloud& cloud);

}  // namespace tests::testcloud
