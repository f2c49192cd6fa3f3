/*
 * Installs the handler sets one after another on the cloud passed in and returns the shared
 * pointers through which callers reach each set's state. The header only forward-declares the set
 * classes, so their full definitions are included here, where Install is called on them.
 */
#include "tests/testcloud/handler_sets.h"

#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/backup_handlers.h"
#include "tests/testcloud/cdn_handlers.h"
#include "tests/testcloud/certificate_handlers.h"
#include "tests/testcloud/compute_instance_handlers.h"
#include "tests/testcloud/compute_placement_handlers.h"
#include "tests/testcloud/container_registry_handlers.h"
#include "tests/testcloud/dataproc_jobs.h"
#include "tests/testcloud/dns_handlers.h"
#include "tests/testcloud/iam_handlers.h"
#include "tests/testcloud/instance_group_handlers.h"
#include "tests/testcloud/iot_handlers.h"
#include "tests/testcloud/kms_handlers.h"
#include "tests/testcloud/kubernetes_handlers.h"
#include "tests/testcloud/loadtesting_handlers.h"
#include "tests/testcloud/logging_handlers.h"
#include "tests/testcloud/organization_handlers.h"
#include "tests/testcloud/oslogin_handlers.h"
#include "tests/testcloud/safebin_handlers.h"
#include "tests/testcloud/serverless_handlers.h"
#include "tests/testcloud/service_control_handlers.h"
#include "tests/testcloud/storage_handlers.h"

namespace tests::testcloud {

HandlerSets InstallHandlerSets(TestCloud& cloud) {
  // These two contribute nothing to the returned struct, so they are installed as plain statements
  // ahead of it.
  InstallIamHandlers(cloud);
  CdnHandlers::Install(cloud);
  // Designated initializers must follow the order in which HandlerSets declares its members, and a
  // braced list is evaluated left to right, so the sets are also installed in that order. A new
  // set needs a forward declaration and a member in the header, then an include and an entry at
  // the matching position here; a member left out of this list would still compile and be a null
  // pointer.
  return HandlerSets{
      .access_bindings = AccessBindings::Install(cloud),
      .backups = BackupHandlers::Install(cloud),
      .buckets = BucketHandlers::Install(cloud),
      .certificates = CertificateHandlers::Install(cloud),
      .compute_instances = ComputeInstanceHandlers::Install(cloud),
      .compute_placement = ComputePlacementHandlers::Install(cloud),
      .container_registry = ContainerRegistryHandlers::Install(cloud),
      .dataproc_jobs = DataprocJobs::Install(cloud),
      .dns = DnsHandlers::Install(cloud),
      .instance_groups = InstanceGroupHandlers::Install(cloud),
      .iot = IotHandlers::Install(cloud),
      .kms = KmsHandlers::Install(cloud),
      .kubernetes = KubernetesHandlers::Install(cloud),
      .loadtesting = LoadtestingHandlers::Install(cloud),
      .logging = LoggingHandlers::Install(cloud),
      .organization = OrganizationHandlers::Install(cloud),
      .oslogin = OsLoginHandlers::Install(cloud),
      .safebin = SafebinHandlers::Install(cloud),
      .serverless = ServerlessHandlers::Install(cloud),
      .service_controls = ServiceControls::Install(cloud),
  };
}

}  // namespace tests::testcloud
