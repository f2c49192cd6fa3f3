/*
 * Turns the name of a cloud object into its id for many kinds of object, with one class driven by
 * a table. An entry names the method to call, the request and reply fields to use and the way of
 * listing. NameKindOf finds an entry by its text, NewNameResolver copies it into a resolver, and
 * Run then leads to the lookup. The lookup checks the scope, calls the method by its text and
 * hands the listed items to the exact-name match, or takes the id from a single reply. The named
 * functions at the end are thin doors to this path.
 */
#include "sdk/sdkresolvers/name_kinds.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include "pkg/protofield/protofield.h"
#include "sdk/pkg/grpcclient/page_walk.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace sdk::sdkresolvers {
namespace gp = google::protobuf;
using reflectcall::DynamicCall;
using reflectcall::GetStringField;
using reflectcall::RepeatedMessages;
using reflectcall::SetIntField;

namespace {

// The page size asked for by the filtered, one-page and whole-scope lookups; the unpaged and
// get-by-name ones send none. It bounds a page and not the whole-scope search: 250 keys in full
// pages take three calls in ListWholeScope.
constexpr int64_t kPageSize = 100;

// The kinds, in the order of their services' families.
constexpr std::array kNameKinds = {
    NameKind{.constructor = "CloudResolver",
             .kind_word = "cloud",
             .scope = Scope::kNone,
             .list_method = "zarvok.cloud.resourcemanager.v1.CloudService.List",
             .items_field = "clouds"},
    NameKind{.constructor = "FolderResolver",
             .kind_word = "folder",
             .scope = Scope::kCloud,
             .list_method = "zarvok.cloud.resourcemanager.v1.FolderService.List",
             .scope_field = "cloud_id",
             .items_field = "folders"},
    NameKind{.constructor = "OrganizationGroupResolver",
             .kind_word = "group",
             .scope = Scope::kOrganization,
             .list_method = "zarvok.cloud.organizationmanager.v1.GroupService.List",
             .scope_field = "organization_id",
             .items_field = "groups"},
    NameKind{.constructor = "OrganizationResolver",
             .kind_word = "organization",
             .scope = Scope::kNone,
             .list_method = "zarvok.cloud.organizationmanager.v1.OrganizationService.List",
             .items_field = "organizations"},
    NameKind{.constructor = "OrganizationSamlFederationResolver",
             .kind_word = "federation",
             .scope = Scope::kOrganization,
             .list_method = "zarvok.cloud.organizationmanager.v1.saml.FederationService.List",
             .scope_field = "organization_id",
             .items_field = "federations"},
    NameKind{.constructor = "OrganizationSamlCertificateResolver",
             .kind_word = "certificate",
             .scope = Scope::kFederationUnchecked,
             .list_method = "zarvok.cloud.organizationmanager.v1.saml.CertificateService.List",
             .scope_field = "federation_id",
             .items_field = "certificates"},
    NameKind{.constructor = "ServiceAccountResolver",
             .kind_word = "service account",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.iam.v1.ServiceAccountService.List",
             .scope_field = "folder_id",
             .items_field = "service_accounts"},
    NameKind{.constructor = "DiskResolver",
             .kind_word = "disk",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.DiskService.List",
             .scope_field = "folder_id",
             .items_field = "disks"},
    NameKind{.constructor = "DiskPlacementGroupResolver",
             .kind_word = "disk placement group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.DiskPlacementGroupService.List",
             .scope_field = "folder_id",
             .items_field = "disk_placement_groups"},
    NameKind{.constructor = "FilesystemResolver",
             .kind_word = "filesystem",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.FilesystemService.List",
             .scope_field = "folder_id",
             .items_field = "filesystems"},
    NameKind{.constructor = "ImageResolver",
             .kind_word = "image",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.ImageService.List",
             .scope_field = "folder_id",
             .items_field = "images"},
    NameKind{.constructor = "InstanceGroupResolver",
             .kind_word = "instance group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.instancegroup.InstanceGroupService.List",
             .scope_field = "folder_id",
             .items_field = "instance_groups"},
    NameKind{.constructor = "SnapshotResolver",
             .kind_word = "snapshot",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.SnapshotService.List",
             .scope_field = "folder_id",
             .items_field = "snapshots"},
    NameKind{.constructor = "SnapshotScheduleResolver",
             .kind_word = "snapshot schedule",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.SnapshotScheduleService.List",
             .scope_field = "folder_id",
             .items_field = "snapshot_schedules"},
    NameKind{.constructor = "GpuClusterResolver",
             .kind_word = "GPU cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.GpuClusterService.List",
             .scope_field = "folder_id",
             .items_field = "gpu_clusters"},
    NameKind{.constructor = "HostGroupResolver",
             .kind_word = "host group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.HostGroupService.List",
             .scope_field = "folder_id",
             .items_field = "host_groups"},
    NameKind{.constructor = "PlacementGroupResolver",
             .kind_word = "placement group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.PlacementGroupService.List",
             .scope_field = "folder_id",
             .items_field = "placement_groups"},
    NameKind{.constructor = "SubnetResolver",
             .kind_word = "subnet",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.SubnetService.List",
             .scope_field = "folder_id",
             .items_field = "subnets"},
    NameKind{.constructor = "NetworkResolver",
             .kind_word = "network",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.NetworkService.List",
             .scope_field = "folder_id",
             .items_field = "networks"},
    NameKind{.constructor = "RouteTableResolver",
             .kind_word = "route_table",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.RouteTableService.List",
             .scope_field = "folder_id",
             .items_field = "route_tables"},
    NameKind{.constructor = "SecurityGroupResolver",
             .kind_word = "security_group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.SecurityGroupService.List",
             .scope_field = "folder_id",
             .items_field = "security_groups"},
    NameKind{.constructor = "AddressResolver",
             .kind_word = "address",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.AddressService.List",
             .scope_field = "folder_id",
             .items_field = "addresses"},
    NameKind{.constructor = "GatewayResolver",
             .kind_word = "gateway",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.vpc.v1.GatewayService.List",
             .scope_field = "folder_id",
             .items_field = "gateways"},
    NameKind{.constructor = "InstanceResolver",
             .kind_word = "instance",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.compute.v1.InstanceService.List",
             .scope_field = "folder_id",
             .items_field = "instances"},
    NameKind{.constructor = "DNSZoneResolver",
             .kind_word = "dns zone",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.dns.v1.DnsZoneService.List",
             .scope_field = "folder_id",
             .items_field = "dns_zones"},
    NameKind{.constructor = "DesktopGroupResolver",
             .kind_word = "desktop-group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.clouddesktop.v1.api.DesktopGroupService.List",
             .scope_field = "folder_id",
             .items_field = "desktop_groups"},
    NameKind{.constructor = "DesktopResolver",
             .kind_word = "desktop",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.clouddesktop.v1.api.DesktopService.List",
             .scope_field = "folder_id",
             .items_field = "desktops"},
    NameKind{.constructor = "PostgreSQLClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.postgresql.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "KafkaClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.kafka.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    // Only the first page of the folder is searched.
    NameKind{.constructor = "ZVDBDatabaseResolver",
             .kind_word = "zvdb_database",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.zvdb.v1.DatabaseService.List",
             .scope_field = "folder_id",
             .items_field = "databases",
             .listing = Listing::kOnePage},
    NameKind{.constructor = "MySQLClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.mysql.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "SQLServerClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.sqlserver.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "ClickhouseClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.clickhouse.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "MongoDBClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.mongodb.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "RedisClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.redis.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "GreenplumClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.greenplum.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "ApplicationLoadBalancerResolver",
             .kind_word = "application load balancer",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.apploadbalancer.v1.LoadBalancerService.List",
             .scope_field = "folder_id",
             .items_field = "load_balancers"},
    NameKind{.constructor = "ALBTargetGroupResolver",
             .kind_word = "alb target group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.apploadbalancer.v1.TargetGroupService.List",
             .scope_field = "folder_id",
             .items_field = "target_groups"},
    NameKind{.constructor = "ALBBackendGroupResolver",
             .kind_word = "alb backend group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.apploadbalancer.v1.BackendGroupService.List",
             .scope_field = "folder_id",
             .items_field = "backend_groups"},
    NameKind{.constructor = "ALBHTTPRouterResolver",
             .kind_word = "alb http router",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.apploadbalancer.v1.HttpRouterService.List",
             .scope_field = "folder_id",
             .items_field = "http_routers"},
    NameKind{.constructor = "NetworkLoadBalancerResolver",
             .kind_word = "network load balancer",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.List",
             .scope_field = "folder_id",
             .items_field = "network_load_balancers"},
    NameKind{.constructor = "TargetGroupResolver",
             .kind_word = "target group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.loadbalancer.v1.TargetGroupService.List",
             .scope_field = "folder_id",
             .items_field = "target_groups"},
    NameKind{.constructor = "ElasticSearchClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.elasticsearch.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "OpenSearchClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.mdb.opensearch.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "KubernetesClusterResolver",
             .kind_word = "kubernetes_cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.k8s.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "KubernetesNodeGroupResolver",
             .kind_word = "kubernetes_node_group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.k8s.v1.NodeGroupService.List",
             .scope_field = "folder_id",
             .items_field = "node_groups"},
    NameKind{.constructor = "RegistryResolver",
             .kind_word = "registry",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.containerregistry.v1.RegistryService.List",
             .scope_field = "folder_id",
             .items_field = "registries"},
    NameKind{.constructor = "RepositoryResolver",
             .scope = Scope::kNone,
             .list_method = "zarvok.cloud.containerregistry.v1.RepositoryService.GetByName",
             .listing = Listing::kGetByName,
             .name_field = "repository_name"},
    // The key list takes no filter: the whole folder is searched.
    NameKind{.constructor = "SymmetricKeyResolver",
             .kind_word = "symmetric-key",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.kms.v1.SymmetricKeyService.List",
             .scope_field = "folder_id",
             .items_field = "keys",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "AsymmetricEncryptionKeyResolver",
             .kind_word = "asymmetric-encryption-key",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService.List",
             .scope_field = "folder_id",
             .items_field = "keys",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "AsymmetricSignatureKeyResolver",
             .kind_word = "asymmetric-signature-key",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService.List",
             .scope_field = "folder_id",
             .items_field = "keys",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "UserAccountByLoginResolver",
             .scope = Scope::kNone,
             .list_method = "zarvok.cloud.iam.v1.ZarvokPassportUserAccountService.GetByLogin",
             .listing = Listing::kGetByName,
             .name_field = "login"},
    NameKind{.constructor = "CaptchaResolver",
             .kind_word = "captcha",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.capsentry.v1.CaptchaService.List",
             .scope_field = "folder_id",
             .items_field = "resources",
             .listing = Listing::kOneCallUnpaged},
    NameKind{.constructor = "CaptchaPresetResolver",
             .kind_word = "captcha preset",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.capsentry.v1.CaptchaPresetService.List",
             .scope_field = "folder_id",
             .items_field = "presets",
             .listing = Listing::kOneCallUnpaged},
    NameKind{.constructor = "SecurityProfileResolver",
             .kind_word = "security profile",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.webwarden.v1.SecurityProfileService.List",
             .scope_field = "folder_id",
             .items_field = "security_profiles",
             .listing = Listing::kOneCallUnpaged},
    // Data processing clusters by folder; their subclusters and jobs within the cluster option.
    NameKind{.constructor = "DataprocClusterResolver",
             .kind_word = "cluster",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.dataproc.v1.ClusterService.List",
             .scope_field = "folder_id",
             .items_field = "clusters"},
    NameKind{.constructor = "DataprocSubclusterResolver",
             .kind_word = "subcluster",
             .scope = Scope::kClusterUnchecked,
             .list_method = "zarvok.cloud.dataproc.v1.SubclusterService.List",
             .scope_field = "cluster_id",
             .items_field = "subclusters"},
    NameKind{.constructor = "DataprocJobResolver",
             .kind_word = "job",
             .scope = Scope::kClusterUnchecked,
             .list_method = "zarvok.cloud.dataproc.v1.JobService.List",
             .scope_field = "cluster_id",
             .items_field = "jobs"},
    NameKind{.constructor = "FunctionResolver",
             .kind_word = "function",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.serverless.functions.v1.FunctionService.List",
             .scope_field = "folder_id",
             .items_field = "functions"},
    NameKind{.constructor = "ContainerResolver",
             .kind_word = "container",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.serverless.containers.v1.ContainerService.List",
             .scope_field = "folder_id",
             .items_field = "containers"},
    NameKind{.constructor = "APIGatewayResolver",
             .kind_word = "api-gateway",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.serverless.apigateway.v1.ApiGatewayService.List",
             .scope_field = "folder_id",
             .items_field = "api_gateways"},
    NameKind{.constructor = "MDBProxyResolver",
             .kind_word = "proxy",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.serverless.mdbproxy.v1.ProxyService.List",
             .scope_field = "folder_id",
             .items_field = "proxies"},
    NameKind{.constructor = "TriggerResolver",
             .kind_word = "trigger",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.serverless.triggers.v1.TriggerService.List",
             .scope_field = "folder_id",
             .items_field = "triggers"},
    NameKind{.constructor = "LogGroupResolver",
             .kind_word = "log-group",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.logging.v1.LogGroupService.List",
             .scope_field = "folder_id",
             .items_field = "groups",
             .bare_list_error = true},
    NameKind{.constructor = "ExportResolver",
             .kind_word = "export",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.logging.v1.ExportService.List",
             .scope_field = "folder_id",
             .items_field = "exports",
             .bare_list_error = true},
    NameKind{.constructor = "SinkResolver",
             .kind_word = "sink",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.logging.v1.SinkService.List",
             .scope_field = "folder_id",
             .items_field = "sinks",
             .bare_list_error = true},
    // The IoT lists take no filter: the whole folder is searched; devices
    // through the folder choice of their list, so across all its registries.
    NameKind{.constructor = "DeviceRegistryResolver",
             .kind_word = "registry",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.iot.devices.v1.RegistryService.List",
             .scope_field = "folder_id",
             .items_field = "registries",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "DeviceResolver",
             .kind_word = "device",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.iot.devices.v1.DeviceService.List",
             .scope_field = "folder_id",
             .items_field = "devices",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "BrokerResolver",
             .kind_word = "broker",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.iot.broker.v1.BrokerService.List",
             .scope_field = "folder_id",
             .items_field = "brokers",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "SecretResolver",
             .kind_word = "secret",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.safebin.v1.SecretService.List",
             .scope_field = "folder_id",
             .items_field = "secrets",
             .listing = Listing::kWholeScope},
    // The certificate list takes no filter: the whole folder is searched.
    NameKind{.constructor = "CertificateResolver",
             .kind_word = "certificate",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.certificatemanager.v1.CertificateService.List",
             .scope_field = "folder_id",
             .items_field = "certificates",
             .listing = Listing::kWholeScope},
    NameKind{.constructor = "TrailResolver",
             .kind_word = "trail",
             .scope = Scope::kFolder,
             .list_method = "zarvok.cloud.audittrails.v1.TrailService.List",
             .scope_field = "folder_id",
             .items_field = "trails"},
};

// One class stands for the whole table, so a new kind that lists in one of the existing ways needs
// an entry and no new lookup code. A new way of listing needs a branch in Lookup, and a new scope
// needs a case in CheckScope and ScopeValue.
class TableNameResolver : public BaseNameResolver {
 public:
  // The base is built before kind_, so the kind word is read from the parameter; reading kind_ in
  // the base's arguments would read a member that is not initialized yet.
  TableNameResolver(const NameKind& kind, std::string name, const ResolveOptionList& opts)
      : BaseNameResolver(std::move(name), std::string(kind.kind_word), opts), kind_(kind) {}

 private:
  Error Lookup(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) override;

  Error CheckScope();
  const std::string& ScopeValue() const;
  Error ListWholeScope(const pkg::context::Context& ctx, SDK& sdk, const DynamicCall& call,
                       const grpcclient::CallOptions& opts);
  Error GetByName(const pkg::context::Context& ctx, SDK& sdk, const DynamicCall& call,
                  const grpcclient::CallOptions& opts);

  // A copy, so the resolver stays usable when the NameKind it was made from is gone.
  const NameKind kind_;
};

// Stops a lookup whose scope is required but empty before a call is made. The Ensure method that
// returns the error has also recorded it, so the caller passes it on as it is.
Error TableNameResolver::CheckScope() {
  switch (kind_.scope) {
    case Scope::kFolder:
      return EnsureFolderID();
    case Scope::kCloud:
      return EnsureCloudID();
    case Scope::kOrganization:
      return EnsureOrganizationID();
    // Reached by kNone, which has no scope, and by the unchecked cluster and federation scopes,
    // whose empty id is let through and sent as it is. A new scope that must not be empty needs
    // its own case, since here it would pass silently.
    default:
      return nullptr;
  }
}

// Gives the option that belongs to the kind's scope, for the request field named by scope_field.
// The two must agree in the table: kFolder with the scope_field "cloud_id" would send a folder's
// id as the cloud's.
const std::string& TableNameResolver::ScopeValue() const {
  // Static because a reference is returned: a local string would be gone by the time the caller
  // reads it.
  static const std::string kNoScope;
  switch (kind_.scope) {
    case Scope::kFolder:
      return FolderID();
    case Scope::kCloud:
      return CloudID();
    case Scope::kOrganization:
      return OrganizationID();
    case Scope::kClusterUnchecked:
      return ClusterID();
    case Scope::kFederationUnchecked:
      return FederationID();
    // Listed by name in place of a default, so a compiler that warns of unhandled enum values can
    // point here when a scope is added.
    case Scope::kNone:
      break;
  }
  return kNoScope;
}

// Run comes here only with a name that was not refused. Each return below leaves an outcome
// recorded, by SetErr, Set, FindName or the scope check; a new return must do the same, or the
// resolver would show neither an id nor an error.
Error TableNameResolver::Lookup(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) {
  // Returned without SetErr, which aborts when an error is already recorded.
  ORU_RETURN_IF_ERROR(CheckScope());
  // The method is found by its full text when the lookup runs, so a wrong list_method in the table
  // still compiles and comes to light only when the kind is used.
  auto call = DynamicCall::For(kind_.list_method);
  if (!call.ok()) return SetErr(call.error());
  // These two ways leave before the shared request is built: the walk needs a fresh request for
  // each page, and get-by-name fills name_field in place of a scope and a filter.
  if (kind_.listing == Listing::kWholeScope) return ListWholeScope(ctx, sdk, *call, opts);
  if (kind_.listing == Listing::kGetByName) return GetByName(ctx, sdk, *call, opts);

  auto request = call->NewRequest();
  // Kinds without a scope, such as clouds and organizations, have an empty scope_field, so there
  // is no field to set for them.
  if (!kind_.scope_field.empty()) pkg::protofield::SetString(*request, kind_.scope_field, ScopeValue());
  // Only the filtered way asks the service to narrow the list: for the name web-1 the filter reads
  // name = "web-1". FindName still compares the names in what comes back. The other ways that
  // reach this point send no filter, so their match rests on the returned page alone.
  if (kind_.listing == Listing::kFiltered) {
    pkg::protofield::SetString(*request, "filter", CreateResolverFilter("name", Name));
  }
  // With kOneCallUnpaged the request holds the scope alone. Whatever the way, this path makes one
  // call and follows no next_page_token; only ListWholeScope does that.
  if (kind_.listing != Listing::kOneCallUnpaged) SetIntField(*request, "page_size", kPageSize);

  auto reply = call->Invoke(ctx, sdk, *request, opts);
  // For kinds with bare_list_error the call's own error is recorded unchanged. For the rest a
  // failed call goes on to FindName, which records the outcome.
  if (!reply.ok() && kind_.bare_list_error) return SetErr(reply.error());
  // Holds bare pointers to items that the reply owns, so reply must stay alive until FindName has
  // returned.
  std::vector<const gp::Message*> page;
  if (reply.ok()) page = RepeatedMessages(**reply, kind_.items_field);
  // A listed page comes with no error, a failed call with an empty page and its error. A reply
  // without items also gives an empty page, and the null error is what tells the two apart.
  return FindName(page, reply.ok() ? nullptr : reply.error());
}

// Searches a scope by reading all its pages first and matching once at the end. The match sees the
// items together, so two objects of one name on different pages reach FindName in the same list,
// as they would from a single page. The price is that a hit on the first page does not end the
// walk. A kind that comes here must have a scope_field, as it is set without the test made in
// Lookup.
Error TableNameResolver::ListWholeScope(const pkg::context::Context& ctx, SDK& sdk, const DynamicCall& call,
                                        const grpcclient::CallOptions& opts) {
  // Keeps each page's reply alive to the end, as gathered points at the items inside; dropping a
  // reply after its page would leave dangling pointers for FindName.
  std::vector<std::unique_ptr<gp::Message>> replies;
  std::vector<const gp::Message*> gathered;
  // Empty for the first request, which asks for the first page; afterwards the token of the page
  // to ask for next.
  std::string token;
  grpcclient::PageWalk walk(std::string(kind_.list_method));
  // The test stands at the end because an empty token means two things: the start before the first
  // call, and the end after a reply. Replies with the tokens "p2", "p3" and then an empty one make
  // three calls.
  do {
    auto request = call.NewRequest();
    pkg::protofield::SetString(*request, kind_.scope_field, ScopeValue());
    SetIntField(*request, "page_size", kPageSize);
    pkg::protofield::SetString(*request, "page_token", token);
    auto reply = call.Invoke(ctx, sdk, *request, opts);
    // One failed page fails the whole lookup, even when an earlier page held the name, and what
    // was gathered is dropped.
    if (!reply.ok()) return SetErr(reply.error());
    for (const gp::Message* item : RepeatedMessages(**reply, kind_.items_field)) gathered.push_back(item);
    // Read before the reply is moved away just below; after the move reply no longer holds the
    // message. The token is a string of its own, so it carries over to the next round.
    token = GetStringField(**reply, "next_page_token");
    // Moving the owning pointer leaves the message where it is, so the pointers in gathered stay
    // valid, also when this vector grows.
    replies.push_back(std::move(reply).value());
    // Follow is given each token, the last empty one included, and an error from it ends the walk
    // before another call is made.
    if (Error err = walk.Follow(token)) return SetErr(err);
  } while (!token.empty());
  // A scope with no objects gives an empty list, which FindName treats as a name without a match.
  return FindName(gathered, nullptr);
}

// For services that find one object by its name themselves. No scope, filter or page size is sent,
// and no names are compared here, so the service's answer is taken as the match. The field for the
// name differs by kind: "repository_name" for repositories, "login" for user accounts.
Error TableNameResolver::GetByName(const pkg::context::Context& ctx, SDK& sdk, const DynamicCall& call,
                                   const grpcclient::CallOptions& opts) {
  auto request = call.NewRequest();
  pkg::protofield::SetString(*request, kind_.name_field, Name);
  auto reply = call.Invoke(ctx, sdk, *request, opts);
  // Just one of the two arguments is ever set: the entity, whose "id" field is recorded, or the
  // error, which is recorded without added words.
  return reply.ok() ? Set(reply->get(), nullptr) : Set(nullptr, reply.error());
}

}  // namespace

// A view of the static table, valid for the whole run of the program. Together with ConstructorOf
// it lets a caller go through the kinds without naming each function below.
std::span<const NameKind> NameKinds() { return kNameKinds; }

// Searches from the first entry and stops at the first match, so a repeated constructor text would
// hide the later entry. The returned reference points into the static table and can be kept.
const NameKind& NameKindOf(std::string_view constructor) {
  for (const NameKind& kind : kNameKinds) {
    if (kind.constructor == constructor) return kind;
  }
  // A string_view need not end in a null character, hence %.*s with a length, which printf takes
  // as an int.
  std::fprintf(stderr, "no resolver name kind is called %.*s\n", static_cast<int>(constructor.size()), constructor.data());
  // An unknown text counts as a programming error: there is no entry to return a reference to, so
  // the process ends after the message.
  std::abort();
}

// The table's entries and the named functions meet here. A missing scope or a refused name is not
// reported at this point but by Run. The kind is copied into the resolver, so a temporary NameKind
// may be passed.
std::unique_ptr<sdk::Resolver> NewNameResolver(const NameKind& kind, std::string name, ResolveOptionList opts) {
  return std::make_unique<TableNameResolver>(kind, std::move(name), opts);
}

// The lambda holds its own copy of the kind, so the result may outlive the reference passed in. It
// can be called again and again, and each call makes a fresh resolver, as one resolver is run only
// once.
NameResolverConstructor ConstructorOf(const NameKind& kind) {
  return [kind](std::string name, ResolveOptionList opts) {
    return NewNameResolver(kind, std::move(name), std::move(opts));
  };
}

// Like the functions after it, this passes a fixed text that must equal the constructor field of
// its entry; a misspelling compiles and aborts in NameKindOf at the first call. The order of the
// table does not matter to it. Clouds need no scope option, and no scope id goes into the request.
std::unique_ptr<sdk::Resolver> CloudResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("CloudResolver"), std::move(name), std::move(opts));
}

// Needs CloudID: without it the lookup ends in a not-found error before a call. A FolderID option
// does not stand in for it.
std::unique_ptr<sdk::Resolver> FolderResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("FolderResolver"), std::move(name), std::move(opts));
}

// Scoped by OrganizationID. The kind word is plain "group", while log groups have "log-group".
std::unique_ptr<sdk::Resolver> OrganizationGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("OrganizationGroupResolver"), std::move(name), std::move(opts));
}

// Takes no scope, as clouds do: the request carries no organization_id even when OrganizationID is
// given.
std::unique_ptr<sdk::Resolver> OrganizationResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("OrganizationResolver"), std::move(name), std::move(opts));
}

// Searches within OrganizationID; the id it finds is what the certificate lookup below takes
// through FederationID.
std::unique_ptr<sdk::Resolver> OrganizationSamlFederationResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("OrganizationSamlFederationResolver"), std::move(name), std::move(opts));
}

// Scoped by FederationID, which is not checked: with the option left out the call is still made
// with an empty federation_id, and the outcome rests on the service's answer.
std::unique_ptr<sdk::Resolver> OrganizationSamlCertificateResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("OrganizationSamlCertificateResolver"), std::move(name), std::move(opts));
}

// Searches one folder. CloudID or OrganizationID does not widen the search, as folder_id is the
// only scope field sent.
std::unique_ptr<sdk::Resolver> ServiceAccountResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ServiceAccountResolver"), std::move(name), std::move(opts));
}

// With "web-1" and FolderID("folder-1") the request goes out for folder-1, and the name is matched
// against the disks field of the reply.
std::unique_ptr<sdk::Resolver> DiskResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DiskResolver"), std::move(name), std::move(opts));
}

// Not to be swapped with PlacementGroupResolver: both take a folder, but the service and the reply
// field differ.
std::unique_ptr<sdk::Resolver> DiskPlacementGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DiskPlacementGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> FilesystemResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("FilesystemResolver"), std::move(name), std::move(opts));
}

// Matches an image's own name. A family goes to ImageByFamilyResolver, which makes one call and
// lists nothing.
std::unique_ptr<sdk::Resolver> ImageResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ImageResolver"), std::move(name), std::move(opts));
}

// The list method sits in the instancegroup package under compute.v1, so that part belongs in the
// table's text.
std::unique_ptr<sdk::Resolver> InstanceGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("InstanceGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> SnapshotResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SnapshotResolver"), std::move(name), std::move(opts));
}

// Reads snapshot_schedules and not snapshots: items_field must be the exact field name in the
// reply of this kind's own list method.
std::unique_ptr<sdk::Resolver> SnapshotScheduleResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SnapshotScheduleResolver"), std::move(name), std::move(opts));
}

// The kind word keeps its capitals, so a name that is not UTF-8 is refused as "GPU cluster name".
std::unique_ptr<sdk::Resolver> GpuClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("GpuClusterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> HostGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("HostGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> PlacementGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("PlacementGroupResolver"), std::move(name), std::move(opts));
}

// There is no option for a network, so the search cannot be narrowed to the subnets of one; the
// folder is the whole scope.
std::unique_ptr<sdk::Resolver> SubnetResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SubnetResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> NetworkResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("NetworkResolver"), std::move(name), std::move(opts));
}

// The underscore in the kind word "route_table" goes into messages as it stands, so changing it
// changes the error text a caller sees.
std::unique_ptr<sdk::Resolver> RouteTableResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("RouteTableResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> SecurityGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SecurityGroupResolver"), std::move(name), std::move(opts));
}

// Matches the object's name field and not the address value it holds.
std::unique_ptr<sdk::Resolver> AddressResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("AddressResolver"), std::move(name), std::move(opts));
}

// Gateways of the VPC service; API gateways belong to another one and go through
// APIGatewayResolver.
std::unique_ptr<sdk::Resolver> GatewayResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("GatewayResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> InstanceResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("InstanceResolver"), std::move(name), std::move(opts));
}

// The match is on the zone's name field, so a domain is found only where it is also that name.
std::unique_ptr<sdk::Resolver> DNSZoneResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DNSZoneResolver"), std::move(name), std::move(opts));
}

// Both desktop services live in a package that ends in v1.api, and the method text must keep that
// last part.
std::unique_ptr<sdk::Resolver> DesktopGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DesktopGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> DesktopResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DesktopResolver"), std::move(name), std::move(opts));
}

// The database cluster kinds, this one to OpenSearch, share the kind word "cluster" and the field
// "clusters"; the list method alone tells the engines apart. Without a folder each of them reports
// "can't resolve cluster without folder id specified", so a caller that mixes engines has to add
// which one it asked for.
std::unique_ptr<sdk::Resolver> PostgreSQLClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("PostgreSQLClusterResolver"), std::move(name), std::move(opts));
}

// ClusterID is not read here: the cluster is what is being looked for, and the folder is the
// scope.
std::unique_ptr<sdk::Resolver> KafkaClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("KafkaClusterResolver"), std::move(name), std::move(opts));
}

// Sends the folder and the page size but no filter, and reads one reply: in a folder of 150
// databases at most 100 are asked for, and the name is looked for among those returned.
std::unique_ptr<sdk::Resolver> ZVDBDatabaseResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ZVDBDatabaseResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> MySQLClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("MySQLClusterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> SQLServerClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SQLServerClusterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> ClickhouseClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ClickhouseClusterResolver"), std::move(name), std::move(opts));
}

// A not-found error has two sources here: a missing FolderID, with no call made, and a name that
// matches nothing in the folder. IsErrNotFound is true for both.
std::unique_ptr<sdk::Resolver> MongoDBClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("MongoDBClusterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> RedisClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("RedisClusterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> GreenplumClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("GreenplumClusterResolver"), std::move(name), std::move(opts));
}

// Application and network load balancers come from separate services with separate reply fields,
// so a name known to one is not found through the other.
std::unique_ptr<sdk::Resolver> ApplicationLoadBalancerResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ApplicationLoadBalancerResolver"), std::move(name), std::move(opts));
}

// Two services have target groups, and both replies call the field target_groups. The list method
// and the "alb" in the kind word are what set this kind apart from TargetGroupResolver.
std::unique_ptr<sdk::Resolver> ALBTargetGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ALBTargetGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> ALBBackendGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ALBBackendGroupResolver"), std::move(name), std::move(opts));
}

// The reply field is http_routers: the table follows the message's spelling and not that of the
// C++ name.
std::unique_ptr<sdk::Resolver> ALBHTTPRouterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ALBHTTPRouterResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> NetworkLoadBalancerResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("NetworkLoadBalancerResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> TargetGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("TargetGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> ElasticSearchClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ElasticSearchClusterResolver"), std::move(name), std::move(opts));
}

// Separate from Elasticsearch, whose clusters come from a service of their own; a cluster of one
// is not found by the other's resolver.
std::unique_ptr<sdk::Resolver> OpenSearchClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("OpenSearchClusterResolver"), std::move(name), std::move(opts));
}

// The reply field is "clusters", as for the databases, but the kind word "kubernetes_cluster"
// keeps the messages apart.
std::unique_ptr<sdk::Resolver> KubernetesClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("KubernetesClusterResolver"), std::move(name), std::move(opts));
}

// Searched across the folder: ClusterID is not sent, so giving it does not limit the search to one
// cluster's node groups.
std::unique_ptr<sdk::Resolver> KubernetesNodeGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("KubernetesNodeGroupResolver"), std::move(name), std::move(opts));
}

// Container registries. DeviceRegistryResolver has the same kind word "registry", so the messages
// of the two read alike.
std::unique_ptr<sdk::Resolver> RegistryResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("RegistryResolver"), std::move(name), std::move(opts));
}

// Goes through GetByName and so needs no scope option; the name is sent whole in repository_name
// and no list is read.
std::unique_ptr<sdk::Resolver> RepositoryResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("RepositoryResolver"), std::move(name), std::move(opts));
}

// Walks all the pages of the folder, so the number of calls grows with the keys in it and not with
// the matches.
std::unique_ptr<sdk::Resolver> SymmetricKeyResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SymmetricKeyResolver"), std::move(name), std::move(opts));
}

// The three key kinds share the field "keys" but have a service each; a signature key's name finds
// nothing here.
std::unique_ptr<sdk::Resolver> AsymmetricEncryptionKeyResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("AsymmetricEncryptionKeyResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> AsymmetricSignatureKeyResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("AsymmetricSignatureKeyResolver"), std::move(name), std::move(opts));
}

// The login takes the place of a name and is sent in the "login" field of a get-by-name call, with
// no scope.
std::unique_ptr<sdk::Resolver> UserAccountByLoginResolver(std::string login, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("UserAccountByLoginResolver"), std::move(login), std::move(opts));
}

// The id found here is what the subcluster and job lookups take through ClusterID, so this one
// runs first when only the cluster's name is known.
std::unique_ptr<sdk::Resolver> DataprocClusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DataprocClusterResolver"), std::move(name), std::move(opts));
}

// Reads ClusterID and not FolderID. The cluster id is not checked, so leaving it out still makes a
// call, with an empty cluster_id.
std::unique_ptr<sdk::Resolver> DataprocSubclusterResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DataprocSubclusterResolver"), std::move(name), std::move(opts));
}

// Scoped as subclusters are: jobs of other clusters in the same folder are outside the search.
std::unique_ptr<sdk::Resolver> DataprocJobResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DataprocJobResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> FunctionResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("FunctionResolver"), std::move(name), std::move(opts));
}

// Containers of the serverless service; the container registry has resolvers of its own for
// registries and repositories.
std::unique_ptr<sdk::Resolver> ContainerResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ContainerResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> APIGatewayResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("APIGatewayResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> MDBProxyResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("MDBProxyResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> TriggerResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("TriggerResolver"), std::move(name), std::move(opts));
}

// When the list call fails, its error is recorded bare, with none of the wording of the name
// match. A missing folder or a name without a match is still reported in the usual way.
std::unique_ptr<sdk::Resolver> LogGroupResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("LogGroupResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> ExportResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("ExportResolver"), std::move(name), std::move(opts));
}

// Exports and sinks keep the list error bare as log groups do, since the three entries set
// bare_list_error.
std::unique_ptr<sdk::Resolver> SinkResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SinkResolver"), std::move(name), std::move(opts));
}

// Compares the name with the secrets of all the folder's pages, and a failure on a later page
// fails the lookup even if the secret was already seen.
std::unique_ptr<sdk::Resolver> SecretResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SecretResolver"), std::move(name), std::move(opts));
}

// Folder certificates, walked page by page. Those of a SAML federation share the kind word
// "certificate" but go through OrganizationSamlCertificateResolver.
std::unique_ptr<sdk::Resolver> CertificateResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("CertificateResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> TrailResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("TrailResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> DeviceRegistryResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DeviceRegistryResolver"), std::move(name), std::move(opts));
}

// No registry option exists: devices of the folder's registries are matched together, and a shared
// name puts more than one candidate before FindName.
std::unique_ptr<sdk::Resolver> DeviceResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("DeviceResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> BrokerResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("BrokerResolver"), std::move(name), std::move(opts));
}

// One call with the folder alone, neither filter nor page size. The reply field is "resources",
// unlike the kind word.
std::unique_ptr<sdk::Resolver> CaptchaResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("CaptchaResolver"), std::move(name), std::move(opts));
}

std::unique_ptr<sdk::Resolver> CaptchaPresetResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("CaptchaPresetResolver"), std::move(name), std::move(opts));
}

// Unpaged like the captcha kinds, so the name is matched against the one reply. Not related to
// SecurityGroupResolver, which lists from the VPC service.
std::unique_ptr<sdk::Resolver> SecurityProfileResolver(std::string name, ResolveOptionList opts) {
  return NewNameResolver(NameKindOf("SecurityProfileResolver"), std::move(name), std::move(opts));
}

}  // namespace sdk::sdkresolvers
