// The message key sets of the command packages: each a compile-time constant
// with its name.
#include <string_view>

#include <gtest/gtest.h>

#include "cli/pkg/framework/key_sets.h"
#include "cli/pkg/public/backup/key_sets.h"
#include "cli/pkg/public/cdn/internal/key_sets.h"
#include "cli/pkg/public/cdn/key_sets.h"
#include "cli/pkg/public/completion/key_sets.h"
#include "cli/pkg/public/compute/diskplacementgroup/key_sets.h"
#include "cli/pkg/public/compute/filesystem/key_sets.h"
#include "cli/pkg/public/compute/gpucluster/key_sets.h"
#include "cli/pkg/public/compute/hostgroup/key_sets.h"
#include "cli/pkg/public/compute/hosttype/key_sets.h"
#include "cli/pkg/public/compute/instancegroup/key_sets.h"
#include "cli/pkg/public/compute/key_sets.h"
#include "cli/pkg/public/compute/placementgroup/key_sets.h"
#include "cli/pkg/public/compute/snapshotschedule/key_sets.h"
#include "cli/pkg/public/dataproc/key_sets.h"
#include "cli/pkg/public/dns/key_sets.h"
#include "cli/pkg/public/iot/internal/key_sets.h"
#include "cli/pkg/public/iot/key_sets.h"
#include "cli/pkg/public/logging/key_sets.h"
#include "cli/pkg/public/mdb/postgresql/key_sets.h"
#include "cli/pkg/public/serverless/apigateway/key_sets.h"
#include "cli/pkg/public/serverless/apigateway/websocket/key_sets.h"
#include "cli/pkg/public/serverless/containers/container/key_sets.h"
#include "cli/pkg/public/serverless/containers/revision/key_sets.h"
#include "cli/pkg/public/serverless/functions/function/key_sets.h"
#include "cli/pkg/public/serverless/functions/version/key_sets.h"
#include "cli/pkg/public/serverless/key_sets.h"
#include "cli/pkg/public/serverless/mdbproxy/key_sets.h"
#include "cli/pkg/public/serverless/network/key_sets.h"
#include "cli/pkg/public/serverless/runtime/key_sets.h"
#include "cli/pkg/public/vpc/key_sets.h"

namespace cli {
namespace {

// One row of the table below: a key set and the name it must report. Rows are filled by position,
// so the set comes first and the name second, and swapping the two members would stop every row
// from compiling. Both members have to be usable in constant expressions, because kCases is
// constexpr and its elements are built by the compiler. A package whose set has no row here is not
// checked by this test, so a new set needs both its header in the include list and a row in the
// table.
struct Case {
  // Held by value, so building a row copies the set during compilation. That works only while the
  // constant named in the row is itself constexpr and KeySet can be copied in a constant
  // expression. A set that loses either property breaks the build of this test, before any
  // expectation runs.
  api::i18n::KeySet set;
  // The expected name, written out by hand because it can't be derived from the C++ namespace. For
  // example, mdb::postgresql::kUserKeySet is "cmd.managed-postgresql.user",
  // containers::revision::kKeySet is "cmd.serverless.container.revision" with a singular
  // "container", and iot::internal::kKeySet is "cmd.iot.common". The view points at a string
  // literal, which lives as long as the program, so the row owns no memory.
  std::string_view name;
};

// constexpr: a set that needed code at start-up would not compile here.
constexpr Case kCases[] = {
    {framework::kKeySet, "framework"},
    {public_::backup::kBackupKeySet, "cmd.backup.backup"},
    {public_::backup::kRootKeySet, "cmd.backup"},
    {public_::backup::kPolicyKeySet, "cmd.backup.policy"},
    {public_::backup::kResourceKeySet, "cmd.backup.resource"},
    {public_::cdn::internal::kKeySet, "cmd.cdn.origin"},
    {public_::cdn::kKeySet, "cmd.cdn"},
    {public_::cdn::kOriginKeySet, "cmd.cdn.origin"},
    {public_::cdn::kOriginGroupKeySet, "cmd.cdn.origin-group"},
    {public_::cdn::kProviderKeySet, "cmd.cdn.provider"},
    {public_::cdn::kCacheKeySet, "cmd.cdn.cache"},
    {public_::cdn::kResourceKeySet, "cmd.cdn.resource"},
    {public_::completion::kKeySet, "cmd.completion"},
    {public_::compute::diskplacementgroup::kKS, "cmd.compute.disk-placement-group"},
    {public_::compute::filesystem::kKS, "cmd.compute.filesystem"},
    {public_::compute::gpucluster::kKS, "cmd.compute.gpu-cluster"},
    {public_::compute::hostgroup::kKS, "cmd.compute.host-group"},
    {public_::compute::hosttype::kKS, "cmd.compute.host-type"},
    {public_::compute::instancegroup::kKS, "cmd.compute.instance-group"},
    {public_::compute::kKeySet, "cmd.compute"},
    {public_::compute::kInstanceKeySet, "cmd.compute.instance"},
    {public_::compute::kDiskKeySet, "cmd.compute.disk"},
    {public_::compute::kDiskTypeKeySet, "cmd.compute.disk-type"},
    {public_::compute::kImageKeySet, "cmd.compute.image"},
    {public_::compute::kSnapshotKeySet, "cmd.compute.snapshot"},
    {public_::compute::kZoneKeySet, "cmd.compute.zone"},
    {public_::compute::kSerialPortKeySet, "cmd.compute.connect-to-serial-port"},
    {public_::compute::kSSHKeySet, "cmd.compute.ssh"},
    {public_::compute::placementgroup::kPlacementGroupKS, "cmd.compute.placement-group"},
    {public_::compute::snapshotschedule::kKS, "cmd.compute.snapshot-schedule"},
    {public_::dataproc::kClusterKeySet, "cmd.dataproc.cluster"},
    {public_::dataproc::kKeySet, "cmd.dataproc"},
    {public_::dataproc::kJobKeySet, "cmd.dataproc.job"},
    {public_::dataproc::kResourcePresetKeySet, "cmd.dataproc.resource-preset"},
    {public_::dataproc::kSubclusterKeySet, "cmd.dataproc.subcluster"},
    {public_::dns::kBindFileKeySet, "cmd.dns.bind-file"},
    {public_::dns::kKeySet, "cmd.dns"},
    {public_::dns::kZoneKeySet, "cmd.dns.zone"},
    {public_::iot::internal::kKeySet, "cmd.iot.common"},
    {public_::iot::kKeySet, "cmd.iot"},
    {public_::iot::kRegistryKeySet, "cmd.iot.registry"},
    {public_::iot::kRegistryCertificateKeySet, "cmd.iot.registry.certificate"},
    {public_::iot::kRegistryPasswordKeySet, "cmd.iot.registry.password"},
    {public_::iot::kRegistryDsExportKeySet, "cmd.iot.registry.ds-export"},
    {public_::iot::kBrokerKeySet, "cmd.iot.broker"},
    {public_::iot::kBrokerCertificateKeySet, "cmd.iot.broker.certificate"},
    {public_::iot::kBrokerPasswordKeySet, "cmd.iot.broker.password"},
    {public_::iot::kDeviceKeySet, "cmd.iot.device"},
    {public_::iot::kDeviceCertificateKeySet, "cmd.iot.device.certificate"},
    {public_::iot::kDevicePasswordKeySet, "cmd.iot.device.password"},
    {public_::iot::kMqttKeySet, "cmd.iot.mqtt"},
    {public_::logging::kKeySet, "cmd.logging"},
    {public_::logging::kExportKeySet, "cmd.logging.export"},
    {public_::logging::kGroupKeySet, "cmd.logging.group"},
    {public_::logging::kIngestKeySet, "cmd.logging.ingest"},
    {public_::logging::kReadKeySet, "cmd.logging.read"},
    {public_::logging::kSinkKeySet, "cmd.logging.sink"},
    {public_::mdb::postgresql::kBackupKeySet, "cmd.managed-postgresql.backup"},
    {public_::mdb::postgresql::kClusterKeySet, "cmd.managed-postgresql.cluster"},
    {public_::mdb::postgresql::kKeySet, "cmd.managed-postgresql"},
    {public_::mdb::postgresql::kDatabaseKeySet, "cmd.managed-postgresql.database"},
    {public_::mdb::postgresql::kHostsKeySet, "cmd.managed-postgresql.hosts"},
    {public_::mdb::postgresql::kResourcePresetKeySet, "cmd.managed-postgresql.resource-preset"},
    {public_::mdb::postgresql::kUserKeySet, "cmd.managed-postgresql.user"},
    {public_::serverless::apigateway::kKeySet, "cmd.serverless.apigateway"},
    {public_::serverless::apigateway::websocket::kKeySet, "cmd.serverless.apigateway.websocket"},
    {public_::serverless::containers::container::kKeySet, "cmd.serverless.container"},
    {public_::serverless::containers::revision::kKeySet, "cmd.serverless.container.revision"},
    {public_::serverless::functions::function::kKeySet, "cmd.serverless.function"},
    {public_::serverless::functions::version::kKeySet, "cmd.serverless.function.version"},
    {public_::serverless::kKeySet, "cmd.serverless"},
    {public_::serverless::mdbproxy::kKeySet, "cmd.serverless.mdbproxy"},
    {public_::serverless::mdbproxy::kCreateKeySet, "cmd.serverless.mdbproxy.create"},
    {public_::serverless::network::kKeySet, "cmd.serverless.network"},
    {public_::serverless::runtime::kKeySet, "cmd.serverless.function.runtime"},
    {public_::vpc::kKeySet, "cmd.vpc"},
    {public_::vpc::kAddressKeySet, "cmd.vpc.address"},
    {public_::vpc::kGatewayKeySet, "cmd.vpc.gateway"},
    {public_::vpc::kNetworkKeySet, "cmd.vpc.network"},
    {public_::vpc::kRouteTableKeySet, "cmd.vpc.route-table"},
    {public_::vpc::kSecurityGroupKeySet, "cmd.vpc.security-group"},
    {public_::vpc::kSubnetKeySet, "cmd.vpc.subnet"},
};

// Walks the whole table in one test, so a single failing row marks the whole test as failed. Only
// the name of each set is compared; the keys inside it are not looked at. Names are not required
// to be unique either: cdn::internal::kKeySet and cdn::kOriginKeySet are both expected to be
// "cmd.cdn.origin". Whoever renames a set has to change its row here in the same step, or the
// comparison fails.
TEST(PackageKeySetsTest, EachSetHasItsName) {
  // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run reports every
  // wrong name. All rows share this source line, so the two values printed with a failure are what
  // tells the rows apart. The row is taken by reference, which avoids another copy of the set.
  for (const Case& c : kCases) EXPECT_EQ(c.set.Name(), c.name);
}

}  // namespace
}  // namespace cli
