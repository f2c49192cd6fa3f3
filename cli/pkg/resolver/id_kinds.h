// The by-id resolvers of the resource kinds, one table row per kind: a Get
// of the kind's service with the typed id proves the object exists, and the
// id the service returns is recorded. A new kind is a new row.
//
//   std::string id;
//   auto r = FolderArgResolver("folder-1", {sdk::sdkresolvers::Out(&id)});
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/resolver/combinators.h"

namespace cli::resolver {

struct IdKind {
  std::string_view constructor;  // the kind's constructor, for diagnostics
  std::string_view get_method;   // "package.Service.Get"
  std::string_view id_field;     // request field that gets the typed id
  // Request field that gets the ClusterID option (sub-resources), or empty.
  std::string_view cluster_field;
  // Request field that gets the FolderID option, or empty.
  std::string_view folder_field;
  // The typed id is a decimal signed 64-bit number, sent as one and recorded
  // in decimal (CDN origins and origin groups); a text that is none fails
  // without a call.
  bool numeric_id = false;
  // The reply field that holds the object when the reply wraps it, or empty.
  std::string_view entity_field;
  // The object's field that is its id; empty means "id".
  std::string_view entity_id_field;
  // PERMISSION_DENIED is reported as NOT_FOUND "Not found" (clouds, folders).
  bool unauthorized_hack = false;
};

// Every kind whose schemas this program carries.
std::span<const IdKind> IdKinds();
// The row of a constructor name; aborts for an unknown one.
const IdKind& IdKindOf(std::string_view constructor);

// Every method a lookup of a name or an id may call ("package.Service.Method"):
// the rows of this table and of the by-name one, the image family lookup and
// the OpenSearch node group lookup. A run may make these calls for any
// command that takes such a name; each command declares only its own.
std::vector<std::string_view> LookupMethods();

// The by-id resolver of one row; no call is made until Run.
ResolverPtr NewArgResolver(const IdKind& kind, std::string id, ResolveOptionList opts = {});

// What NewArgResolver makes: one Get of the row's method.
class TableArgResolver : public BaseArgResolver {
 public:
  TableArgResolver(const IdKind& kind, std::string id, const ResolveOptionList& opts)
      : BaseArgResolver(std::move(id), opts), kind_(kind) {}

 private:
  Error Lookup(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override;
  Error Record(const google::protobuf::Message* reply, Error err);

  const IdKind kind_;
};

// The lookup of an OpenSearch backup by its id, of a type of its own: the
// restore command reads the id it recorded.
class OpenSearchBackupResolver : public TableArgResolver {
 public:
  OpenSearchBackupResolver(std::string id, const ResolveOptionList& opts);
};

// The kinds' constructors (each one row of the table).
ResolverPtr CloudArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr FolderArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr OrganizationGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr OrganizationArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr OrganizationSamlFederationArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr OrganizationSamlCertificateArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ServiceAccountArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr UserAccountArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DiskArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DiskPlacementGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr FilesystemArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ImageArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr InstanceGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SnapshotArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SnapshotScheduleArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr GpuClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr HostGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr PlacementGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SubnetArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr NetworkArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr RouteTableArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SecurityGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr AddressArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr GatewayArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr InstanceArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DNSZoneArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DesktopGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DesktopArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LicenseManagerInstanceArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LicenseManagerLockArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LoadtestingAgentArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LoadtestingConfigArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LoadtestingTestArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr PostgreSQLClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr KafkaClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ZVDBDatabaseArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr MySQLClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SQLServerClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ClickhouseClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr RedisClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr GreenplumClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr MongoDBClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ApplicationLoadBalancerArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ALBTargetGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ALBBackendGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ALBHTTPRouterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr NetworkLoadBalancerArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr TargetGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ElasticSearchClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr OpenSearchClusterArgResolver(std::string id, ResolveOptionList opts = {});
std::unique_ptr<OpenSearchBackupResolver> OpenSearchBackupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr KubernetesClusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr KubernetesNodeGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr RegistryArgResolver(std::string id, ResolveOptionList opts = {});
// A repository by its id (the by-name lookup is sdk::sdkresolvers::RepositoryResolver).
ResolverPtr RepositoryResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SymmetricKeyArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr AsymmetricEncryptionKeyArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr AsymmetricSignatureKeyArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CDNResourceArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ApigatewayArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr APIGatewayWebsocketConnectionArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ContainerArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr FunctionArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SlsNetworkArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr MDBProxyArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr TriggerArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr LogGroupResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr ExportResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SinkResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DeviceRegistryArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DeviceArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr BrokerArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SecretArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CertificateArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr TrailArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CDNOriginArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CDNOriginGroupArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr BackupResourceArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr BackupPolicyArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CaptchaArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr CaptchaPresetArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr SecurityProfileArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DataprocClusterArgResolver(std::string id, ResolveOptionList opts = {});
// Within the ClusterID option's cluster.
ResolverPtr DataprocSubclusterArgResolver(std::string id, ResolveOptionList opts = {});
ResolverPtr DataprocJobArgResolver(std::string id, ResolveOptionList opts = {});

}  // namespace cli::resolver
