/*
 * Looks up cloud objects by id, with one table row per kind of object in place of one class per
 * kind. A row names the gRPC method to call, the request field that takes the id and, where
 * needed, extra request fields and the place of the id in the reply. Each constructor function
 * finds its row by its own name through IdKindOf and builds a resolver on it. Lookup then fills
 * the request from the row and invokes the method, and Record turns the reply or error into the
 * resolver's outcome. A new kind needs a row and a function whose names match exactly, since a
 * mismatch shows only at run time, as an abort.
 */
#include "cli/pkg/resolver/id_kinds.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <google/protobuf/message.h>

#include "cli/pkg/resolver/opensearch_node_group.h"
#include "pkg/protofield/protofield.h"
#include "pkg/strutil/numbers.h"
#include "sdk/reflectcall/dynamic_call.h"
#include "sdk/sdkresolvers/image_by_family.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::resolver {

namespace {

// The kinds, in the order of their services' families.
constexpr std::array kIdKinds = {
    IdKind{.constructor = "CloudArgResolver",
           .get_method = "zarvok.cloud.resourcemanager.v1.CloudService.Get",
           .id_field = "cloud_id",
           .unauthorized_hack = true},
    IdKind{.constructor = "FolderArgResolver",
           .get_method = "zarvok.cloud.resourcemanager.v1.FolderService.Get",
           .id_field = "folder_id",
           .unauthorized_hack = true},
    IdKind{.constructor = "OrganizationGroupArgResolver",
           .get_method = "zarvok.cloud.organizationmanager.v1.GroupService.Get",
           .id_field = "group_id"},
    IdKind{.constructor = "OrganizationArgResolver",
           .get_method = "zarvok.cloud.organizationmanager.v1.OrganizationService.Get",
           .id_field = "organization_id"},
    IdKind{.constructor = "OrganizationSamlFederationArgResolver",
           .get_method = "zarvok.cloud.organizationmanager.v1.saml.FederationService.Get",
           .id_field = "federation_id"},
    IdKind{.constructor = "OrganizationSamlCertificateArgResolver",
           .get_method = "zarvok.cloud.organizationmanager.v1.saml.CertificateService.Get",
           .id_field = "certificate_id"},
    IdKind{.constructor = "ServiceAccountArgResolver",
           .get_method = "zarvok.cloud.iam.v1.ServiceAccountService.Get",
           .id_field = "service_account_id"},
    IdKind{.constructor = "UserAccountArgResolver",
           .get_method = "zarvok.cloud.iam.v1.UserAccountService.Get",
           .id_field = "user_account_id"},
    IdKind{.constructor = "DiskArgResolver",
           .get_method = "zarvok.cloud.compute.v1.DiskService.Get",
           .id_field = "disk_id"},
    IdKind{.constructor = "DiskPlacementGroupArgResolver",
           .get_method = "zarvok.cloud.compute.v1.DiskPlacementGroupService.Get",
           .id_field = "disk_placement_group_id"},
    IdKind{.constructor = "FilesystemArgResolver",
           .get_method = "zarvok.cloud.compute.v1.FilesystemService.Get",
           .id_field = "filesystem_id"},
    IdKind{.constructor = "ImageArgResolver",
           .get_method = "zarvok.cloud.compute.v1.ImageService.Get",
           .id_field = "image_id"},
    IdKind{.constructor = "InstanceGroupArgResolver",
           .get_method = "zarvok.cloud.compute.v1.instancegroup.InstanceGroupService.Get",
           .id_field = "instance_group_id"},
    IdKind{.constructor = "SnapshotArgResolver",
           .get_method = "zarvok.cloud.compute.v1.SnapshotService.Get",
           .id_field = "snapshot_id"},
    IdKind{.constructor = "SnapshotScheduleArgResolver",
           .get_method = "zarvok.cloud.compute.v1.SnapshotScheduleService.Get",
           .id_field = "snapshot_schedule_id"},
    IdKind{.constructor = "GpuClusterArgResolver",
           .get_method = "zarvok.cloud.compute.v1.GpuClusterService.Get",
           .id_field = "gpu_cluster_id"},
    IdKind{.constructor = "HostGroupArgResolver",
           .get_method = "zarvok.cloud.compute.v1.HostGroupService.Get",
           .id_field = "host_group_id"},
    IdKind{.constructor = "PlacementGroupArgResolver",
           .get_method = "zarvok.cloud.compute.v1.PlacementGroupService.Get",
           .id_field = "placement_group_id"},
    IdKind{.constructor = "SubnetArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.SubnetService.Get",
           .id_field = "subnet_id"},
    IdKind{.constructor = "NetworkArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.NetworkService.Get",
           .id_field = "network_id"},
    IdKind{.constructor = "RouteTableArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.RouteTableService.Get",
           .id_field = "route_table_id"},
    IdKind{.constructor = "SecurityGroupArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.SecurityGroupService.Get",
           .id_field = "security_group_id"},
    IdKind{.constructor = "AddressArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.AddressService.Get",
           .id_field = "address_id"},
    IdKind{.constructor = "GatewayArgResolver",
           .get_method = "zarvok.cloud.vpc.v1.GatewayService.Get",
           .id_field = "gateway_id"},
    IdKind{.constructor = "InstanceArgResolver",
           .get_method = "zarvok.cloud.compute.v1.InstanceService.Get",
           .id_field = "instance_id"},
    IdKind{.constructor = "DNSZoneArgResolver",
           .get_method = "zarvok.cloud.dns.v1.DnsZoneService.Get",
           .id_field = "dns_zone_id"},
    IdKind{.constructor = "DesktopGroupArgResolver",
           .get_method = "zarvok.cloud.clouddesktop.v1.api.DesktopGroupService.Get",
           .id_field = "desktop_group_id"},
    IdKind{.constructor = "DesktopArgResolver",
           .get_method = "zarvok.cloud.clouddesktop.v1.api.DesktopService.Get",
           .id_field = "desktop_id"},
    IdKind{.constructor = "LicenseManagerInstanceArgResolver",
           .get_method = "zarvok.cloud.marketplace.licensemanager.v1.InstanceService.Get",
           .id_field = "instance_id"},
    IdKind{.constructor = "LicenseManagerLockArgResolver",
           .get_method = "zarvok.cloud.marketplace.licensemanager.v1.LockService.Get",
           .id_field = "lock_id"},
    IdKind{.constructor = "LoadtestingAgentArgResolver",
           .get_method = "zarvok.cloud.loadtesting.api.v1.AgentService.Get",
           .id_field = "agent_id"},
    IdKind{.constructor = "LoadtestingConfigArgResolver",
           .get_method = "zarvok.cloud.loadtesting.api.v1.ConfigService.Get",
           .id_field = "config_id"},
    IdKind{.constructor = "LoadtestingTestArgResolver",
           .get_method = "zarvok.cloud.loadtesting.api.v1.TestService.Get",
           .id_field = "test_id"},
    IdKind{.constructor = "PostgreSQLClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.postgresql.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "KafkaClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.kafka.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "ZVDBDatabaseArgResolver",
           .get_method = "zarvok.cloud.zvdb.v1.DatabaseService.Get",
           .id_field = "database_id"},
    IdKind{.constructor = "MySQLClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.mysql.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "SQLServerClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.sqlserver.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "ClickhouseClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.clickhouse.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "MongoDBClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.mongodb.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "RedisClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.redis.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "GreenplumClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.greenplum.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "ApplicationLoadBalancerArgResolver",
           .get_method = "zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Get",
           .id_field = "load_balancer_id"},
    IdKind{.constructor = "ALBTargetGroupArgResolver",
           .get_method = "zarvok.cloud.apploadbalancer.v1.TargetGroupService.Get",
           .id_field = "target_group_id"},
    IdKind{.constructor = "ALBBackendGroupArgResolver",
           .get_method = "zarvok.cloud.apploadbalancer.v1.BackendGroupService.Get",
           .id_field = "backend_group_id"},
    IdKind{.constructor = "ALBHTTPRouterArgResolver",
           .get_method = "zarvok.cloud.apploadbalancer.v1.HttpRouterService.Get",
           .id_field = "http_router_id"},
    IdKind{.constructor = "NetworkLoadBalancerArgResolver",
           .get_method = "zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Get",
           .id_field = "network_load_balancer_id"},
    IdKind{.constructor = "TargetGroupArgResolver",
           .get_method = "zarvok.cloud.loadbalancer.v1.TargetGroupService.Get",
           .id_field = "target_group_id"},
    IdKind{.constructor = "ElasticSearchClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.elasticsearch.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "OpenSearchClusterArgResolver",
           .get_method = "zarvok.cloud.mdb.opensearch.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "OpenSearchBackupArgResolver",
           .get_method = "zarvok.cloud.mdb.opensearch.v1.BackupService.Get",
           .id_field = "backup_id"},
    IdKind{.constructor = "KubernetesClusterArgResolver",
           .get_method = "zarvok.cloud.k8s.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "KubernetesNodeGroupArgResolver",
           .get_method = "zarvok.cloud.k8s.v1.NodeGroupService.Get",
           .id_field = "node_group_id"},
    IdKind{.constructor = "RegistryArgResolver",
           .get_method = "zarvok.cloud.containerregistry.v1.RegistryService.Get",
           .id_field = "registry_id"},
    IdKind{.constructor = "RepositoryResolver",
           .get_method = "zarvok.cloud.containerregistry.v1.RepositoryService.Get",
           .id_field = "repository_id"},
    IdKind{.constructor = "SymmetricKeyArgResolver",
           .get_method = "zarvok.cloud.kms.v1.SymmetricKeyService.Get",
           .id_field = "key_id"},
    IdKind{.constructor = "AsymmetricEncryptionKeyArgResolver",
           .get_method = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService.Get",
           .id_field = "key_id"},
    IdKind{.constructor = "AsymmetricSignatureKeyArgResolver",
           .get_method = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService.Get",
           .id_field = "key_id"},
    IdKind{.constructor = "CDNResourceArgResolver",
           .get_method = "zarvok.cloud.cdn.v1.ResourceService.Get",
           .id_field = "resource_id"},
    IdKind{.constructor = "CDNOriginArgResolver",
           .get_method = "zarvok.cloud.cdn.v1.OriginService.Get",
           .id_field = "origin_id",
           .folder_field = "folder_id",
           .numeric_id = true},
    IdKind{.constructor = "CDNOriginGroupArgResolver",
           .get_method = "zarvok.cloud.cdn.v1.OriginGroupService.Get",
           .id_field = "origin_group_id",
           .folder_field = "folder_id",
           .numeric_id = true},
    // A protected instance is named by its compute instance id; the reply
    // wraps the resource.
    IdKind{.constructor = "BackupResourceArgResolver",
           .get_method = "zarvok.cloud.backup.v1.ResourceService.Get",
           .id_field = "compute_instance_id",
           .entity_field = "resource",
           .entity_id_field = "compute_instance_id"},
    IdKind{.constructor = "BackupPolicyArgResolver",
           .get_method = "zarvok.cloud.backup.v1.PolicyService.Get",
           .id_field = "policy_id"},
    IdKind{.constructor = "CaptchaArgResolver",
           .get_method = "zarvok.cloud.capsentry.v1.CaptchaService.Get",
           .id_field = "captcha_id"},
    IdKind{.constructor = "CaptchaPresetArgResolver",
           .get_method = "zarvok.cloud.capsentry.v1.CaptchaPresetService.Get",
           .id_field = "captcha_preset_id"},
    IdKind{.constructor = "SecurityProfileArgResolver",
           .get_method = "zarvok.cloud.webwarden.v1.SecurityProfileService.Get",
           .id_field = "security_profile_id"},
    IdKind{.constructor = "DataprocClusterArgResolver",
           .get_method = "zarvok.cloud.dataproc.v1.ClusterService.Get",
           .id_field = "cluster_id"},
    IdKind{.constructor = "DataprocSubclusterArgResolver",
           .get_method = "zarvok.cloud.dataproc.v1.SubclusterService.Get",
           .id_field = "subcluster_id",
           .cluster_field = "cluster_id"},
    IdKind{.constructor = "DataprocJobArgResolver",
           .get_method = "zarvok.cloud.dataproc.v1.JobService.Get",
           .id_field = "job_id",
           .cluster_field = "cluster_id"},
    IdKind{.constructor = "ApigatewayArgResolver",
           .get_method = "zarvok.cloud.serverless.apigateway.v1.ApiGatewayService.Get",
           .id_field = "api_gateway_id"},
    IdKind{.constructor = "APIGatewayWebsocketConnectionArgResolver",
           .get_method = "zarvok.cloud.serverless.apigateway.websocket.v1.ConnectionService.Get",
           .id_field = "connection_id"},
    IdKind{.constructor = "ContainerArgResolver",
           .get_method = "zarvok.cloud.serverless.containers.v1.ContainerService.Get",
           .id_field = "container_id"},
    IdKind{.constructor = "FunctionArgResolver",
           .get_method = "zarvok.cloud.serverless.functions.v1.FunctionService.Get",
           .id_field = "function_id"},
    IdKind{.constructor = "SlsNetworkArgResolver",
           .get_method = "zarvok.cloud.serverless.functions.v1.NetworkService.GetUsed",
           .id_field = "network_id",
           .entity_id_field = "network_id"},
    IdKind{.constructor = "MDBProxyArgResolver",
           .get_method = "zarvok.cloud.serverless.mdbproxy.v1.ProxyService.Get",
           .id_field = "proxy_id"},
    IdKind{.constructor = "TriggerArgResolver",
           .get_method = "zarvok.cloud.serverless.triggers.v1.TriggerService.Get",
           .id_field = "trigger_id"},
    IdKind{.constructor = "LogGroupResolver",
           .get_method = "zarvok.cloud.logging.v1.LogGroupService.Get",
           .id_field = "log_group_id"},
    IdKind{.constructor = "ExportResolver",
           .get_method = "zarvok.cloud.logging.v1.ExportService.Get",
           .id_field = "export_id"},
    IdKind{.constructor = "SinkResolver",
           .get_method = "zarvok.cloud.logging.v1.SinkService.Get",
           .id_field = "sink_id"},
    IdKind{.constructor = "DeviceRegistryArgResolver",
           .get_method = "zarvok.cloud.iot.devices.v1.RegistryService.Get",
           .id_field = "registry_id"},
    IdKind{.constructor = "DeviceArgResolver",
           .get_method = "zarvok.cloud.iot.devices.v1.DeviceService.Get",
           .id_field = "device_id"},
    IdKind{.constructor = "BrokerArgResolver",
           .get_method = "zarvok.cloud.iot.broker.v1.BrokerService.Get",
           .id_field = "broker_id"},
    IdKind{.constructor = "SecretArgResolver",
           .get_method = "zarvok.cloud.safebin.v1.SecretService.Get",
           .id_field = "secret_id"},
    IdKind{.constructor = "CertificateArgResolver",
           .get_method = "zarvok.cloud.certificatemanager.v1.CertificateService.Get",
           .id_field = "certificate_id"},
    IdKind{.constructor = "TrailArgResolver",
           .get_method = "zarvok.cloud.audittrails.v1.TrailService.Get",
           .id_field = "trail_id"},
};

}  // namespace

// Builds the request by field name, so no generated message type is needed here. An optional field
// counts as unused when its name in the row is empty. Apart from a number that does not parse,
// outcomes go through Record, so that the row's error handling applies to failed calls and to a
// method that could not be set up alike.
Error TableArgResolver::Lookup(const pkg::context::Context& ctx, sdk::SDK& sdk,
                               const sdk::grpcclient::CallOptions& opts) {
  // The method is found by the full name in the row, for example
  // "zarvok.cloud.vpc.v1.SubnetService.Get" for a subnet.
  auto call = sdk::reflectcall::DynamicCall::For(kind_.get_method);
  if (!call.ok()) return Record(nullptr, call.error());
  auto request = call->NewRequest();
  // The CDN origin and origin group rows set this flag: their id is sent as an integer field,
  // while the user still gives text.
  if (kind_.numeric_id) {
    // Base 10, 64 bits: "42" is sent as 42, while "42x" ends the lookup with the parse error
    // before a call is made.
    auto number = pkg::strutil::ParseInt(Name, 10, 64);
    if (!number.ok()) return SetErr(number.error());
    sdk::reflectcall::SetIntField(*request, kind_.id_field, *number);
  } else {
    pkg::protofield::SetString(*request, kind_.id_field, Name);
  }
  // The Dataproc subcluster and job rows use this: there the object's id goes into `subcluster_id`
  // or `job_id`, and the id of the cluster it belongs to goes into `cluster_id`.
  if (!kind_.cluster_field.empty()) pkg::protofield::SetString(*request, kind_.cluster_field, ClusterID());
  // The two CDN rows with a numeric id use this, sending the folder beside the number.
  if (!kind_.folder_field.empty()) pkg::protofield::SetString(*request, kind_.folder_field, FolderID());
  auto reply = call->Invoke(ctx, sdk, *request, opts);
  // Record gets a bare pointer; `reply` keeps the message alive until Record has returned.
  return reply.ok() ? Record(reply->get(), nullptr) : Record(nullptr, reply.error());
}

// Chooses among three ways to finish a lookup: the one that hides a denied read, the plain one
// through Set, and the one that reads the id from a place the row names. A null `reply` from
// Lookup comes with an error, and the last way relies on that because it dereferences the message.
Error TableArgResolver::Record(const google::protobuf::Message* reply, Error err) {
  // This comes first and returns, so a row with `unauthorized_hack` has its `entity_field` and
  // `entity_id_field` ignored. The cloud and folder rows, which set the flag, leave both empty.
  if (kind_.unauthorized_hack) return SetWithUnauthorizedHack(reply, std::move(err));
  // Errors leave here whatever the row says. Without an error, a row that names no entity fields
  // and has a text id needs nothing special and leaves here too.
  if (err || (kind_.entity_field.empty() && kind_.entity_id_field.empty() && !kind_.numeric_id)) {
    return Set(reply, std::move(err));
  }
  // Bound by reference, without a copy: the entity is either the whole reply or a message inside
  // it, so it is valid only as long as the reply.
  const google::protobuf::Message& entity =
      kind_.entity_field.empty() ? *reply : sdk::reflectcall::GetMessageField(*reply, kind_.entity_field);
  // FieldText gives the field as text, which the numeric kinds need for their id. Traced through
  // the table: a backup resource reads `compute_instance_id` inside `resource`,
  // SlsNetworkArgResolver reads `network_id` from the reply itself, and a CDN origin, which names
  // neither field, reads `id` from the reply.
  SetID(sdk::reflectcall::FieldText(entity, kind_.entity_id_field.empty() ? "id" : kind_.entity_id_field));
  return nullptr;
}

// The row is fixed here, so a caller gives just the id and the options. The row still goes through
// IdKindOf, with the same abort if its name is changed in the table alone.
OpenSearchBackupResolver::OpenSearchBackupResolver(std::string id, const ResolveOptionList& opts)
    : TableArgResolver(IdKindOf("OpenSearchBackupArgResolver"), std::move(id), opts) {}

// The span views the constant table, so it stays valid for the whole run of the program and keeps
// the table's order.
std::span<const IdKind> IdKinds() { return kIdKinds; }

// Searches the table from the top and returns a reference into it, which stays valid for the whole
// run. The comparison is exact, including case. An unknown name is treated as a programming error:
// it prints the name and aborts, so callers have no failure to handle, but text typed by a user
// must not be passed in.
const IdKind& IdKindOf(std::string_view constructor) {
  for (const IdKind& kind : kIdKinds) {
    if (kind.constructor == constructor) return kind;
  }
  // A string_view need not end in a zero byte, so the length is passed along; the `*` precision
  // takes an int, hence the cast.
  std::fprintf(stderr, "resolver: no id kind %.*s\n", static_cast<int>(constructor.size()), constructor.data());
  std::abort();
}

// Collects the method names that lookups use: the id table first, then the by-name table, then two
// methods named by constants of their own. Rows added to either table appear here by themselves,
// but a lookup outside both has to be appended by hand. Repeated names are not removed.
std::vector<std::string_view> LookupMethods() {
  std::vector<std::string_view> out;
  for (const IdKind& kind : kIdKinds) out.push_back(kind.get_method);
  for (const auto& kind : sdk::sdkresolvers::NameKinds()) out.push_back(kind.list_method);
  // Finding an image by its family is a lookup of its own, apart from the image row in the id
  // table.
  out.push_back(sdk::sdkresolvers::kImageByFamilyMethod);
  // OpenSearch node groups have no row in the id table, so their method is added singly.
  out.push_back(kOpenSearchNodeGroupMethod);
  return out;
}

// The shared last step of the functions below, also usable with a row taken from IdKinds. Those
// functions have the signature of IDResolverConstructor, so that they can be passed to
// IDOrNameInFolder as `by_id`; the OpenSearch backup one, with its different return type, cannot.
ResolverPtr NewArgResolver(const IdKind& kind, std::string id, ResolveOptionList opts) {
  return std::make_unique<TableArgResolver>(kind, std::move(id), opts);
}

// The row sets `unauthorized_hack`: a cloud that the caller may not read is reported as NOT_FOUND
// "Not found" instead of PERMISSION_DENIED.
ResolverPtr CloudArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CloudArgResolver"), std::move(id), std::move(opts));
}

// Handles a denied read as the cloud kind does; no other rows ask for this.
ResolverPtr FolderArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("FolderArgResolver"), std::move(id), std::move(opts));
}

// The request field is `group_id`, and the service is the organization manager's, unrelated to the
// compute and load balancer groups below.
ResolverPtr OrganizationGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("OrganizationGroupArgResolver"), std::move(id), std::move(opts));
}

// Unlike a cloud or folder, an organization that may not be read keeps its PERMISSION_DENIED error
// on the way to Set.
ResolverPtr OrganizationArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("OrganizationArgResolver"), std::move(id), std::move(opts));
}

// The service sits in the `saml` subpackage, but the request field is plain `federation_id`.
ResolverPtr OrganizationSamlFederationArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("OrganizationSamlFederationArgResolver"), std::move(id), std::move(opts));
}

// Shares the field name `certificate_id` with CertificateArgResolver but asks the SAML service, so
// the two are not interchangeable.
ResolverPtr OrganizationSamlCertificateArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("OrganizationSamlCertificateArgResolver"), std::move(id), std::move(opts));
}

// Asks the IAM service, with the id in `service_account_id`.
ResolverPtr ServiceAccountArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ServiceAccountArgResolver"), std::move(id), std::move(opts));
}

// Takes an account id, not a login. UserAccountByLoginResolver handles logins and checks the
// edition first; no such check is made here.
ResolverPtr UserAccountArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("UserAccountArgResolver"), std::move(id), std::move(opts));
}

// A plain row: the id goes into `disk_id`, and Record finishes through Set.
ResolverPtr DiskArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DiskArgResolver"), std::move(id), std::move(opts));
}

// Has a service and field of its own, `disk_placement_group_id`; PlacementGroupArgResolver asks a
// different service.
ResolverPtr DiskPlacementGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DiskPlacementGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr FilesystemArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("FilesystemArgResolver"), std::move(id), std::move(opts));
}

// Takes an image id only; a family name needs the separate lookup that LookupMethods lists through
// kImageByFamilyMethod.
ResolverPtr ImageArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ImageArgResolver"), std::move(id), std::move(opts));
}

// The service sits in the `instancegroup` subpackage of compute, unlike the other compute kinds
// here.
ResolverPtr InstanceGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("InstanceGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr SnapshotArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SnapshotArgResolver"), std::move(id), std::move(opts));
}

// Asks for the schedule, by `snapshot_schedule_id`, not for a snapshot that it made.
ResolverPtr SnapshotScheduleArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SnapshotScheduleArgResolver"), std::move(id), std::move(opts));
}

// The field is `gpu_cluster_id`, not the `cluster_id` that the database clusters use.
ResolverPtr GpuClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("GpuClusterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr HostGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("HostGroupArgResolver"), std::move(id), std::move(opts));
}

// Sends `placement_group_id`; a disk placement group's id belongs to
// DiskPlacementGroupArgResolver.
ResolverPtr PlacementGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("PlacementGroupArgResolver"), std::move(id), std::move(opts));
}

// Needs the subnet's id alone; no network or folder is sent with it.
ResolverPtr SubnetArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SubnetArgResolver"), std::move(id), std::move(opts));
}

// Asks the VPC service. SlsNetworkArgResolver also sends `network_id`, but to another service, and
// reads the id from a different reply field.
ResolverPtr NetworkArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("NetworkArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr RouteTableArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("RouteTableArgResolver"), std::move(id), std::move(opts));
}

// A plain row, sending `security_group_id` to the VPC service.
ResolverPtr SecurityGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SecurityGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr AddressArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("AddressArgResolver"), std::move(id), std::move(opts));
}

// This is the VPC gateway, sent as `gateway_id`; API gateways have their own kind and the field
// `api_gateway_id`.
ResolverPtr GatewayArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("GatewayArgResolver"), std::move(id), std::move(opts));
}

// Asks compute. The license manager's instances use the same field name, `instance_id`, so just
// the method in the row tells the two apart.
ResolverPtr InstanceArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("InstanceArgResolver"), std::move(id), std::move(opts));
}

// The row's name spells "DNS" in capitals while the service is `DnsZoneService`; the text passed
// here must follow the row.
ResolverPtr DNSZoneArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DNSZoneArgResolver"), std::move(id), std::move(opts));
}

// In the desktop methods `api` comes after the version, as in `clouddesktop.v1.api`; the load
// testing methods have it before, as in `loadtesting.api.v1`.
ResolverPtr DesktopGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DesktopGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr DesktopArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DesktopArgResolver"), std::move(id), std::move(opts));
}

// An instance in the marketplace license manager, not a compute instance, though both requests
// call the field `instance_id`.
ResolverPtr LicenseManagerInstanceArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LicenseManagerInstanceArgResolver"), std::move(id), std::move(opts));
}

// Sends `lock_id` alone; the license manager instance is not part of the request.
ResolverPtr LicenseManagerLockArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LicenseManagerLockArgResolver"), std::move(id), std::move(opts));
}

// The load testing agent, config and test have separate services, so an id of one kind is not
// looked up among the others.
ResolverPtr LoadtestingAgentArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LoadtestingAgentArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr LoadtestingConfigArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LoadtestingConfigArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr LoadtestingTestArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LoadtestingTestArgResolver"), std::move(id), std::move(opts));
}

// As in the other rows whose own id goes into `cluster_id`, this is the row's `id_field`. It is
// not `cluster_field`, which holds a parent cluster's id.
ResolverPtr PostgreSQLClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("PostgreSQLClusterArgResolver"), std::move(id), std::move(opts));
}

// Differs from the PostgreSQL row only in its name and its method; the request field is the same,
// so the compiler cannot catch a mixed-up row.
ResolverPtr KafkaClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("KafkaClusterArgResolver"), std::move(id), std::move(opts));
}

// The id goes into `database_id`, where the database clusters around it use `cluster_id`.
ResolverPtr ZVDBDatabaseArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ZVDBDatabaseArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr MySQLClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("MySQLClusterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr SQLServerClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SQLServerClusterArgResolver"), std::move(id), std::move(opts));
}

// The row's name has "Clickhouse" with a small "h", and the exact match in IdKindOf depends on
// that spelling.
ResolverPtr ClickhouseClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ClickhouseClusterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr MongoDBClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("MongoDBClusterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr RedisClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("RedisClusterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr GreenplumClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("GreenplumClusterArgResolver"), std::move(id), std::move(opts));
}

// The application load balancer's field is `load_balancer_id`; the network load balancer's is
// `network_load_balancer_id`.
ResolverPtr ApplicationLoadBalancerArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ApplicationLoadBalancerArgResolver"), std::move(id), std::move(opts));
}

// Uses `target_group_id`, as TargetGroupArgResolver does, but asks the application load balancer's
// service. A target group of the network load balancer is not looked up here.
ResolverPtr ALBTargetGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ALBTargetGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr ALBBackendGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ALBBackendGroupArgResolver"), std::move(id), std::move(opts));
}

// The row's name has "HTTP" in capitals, the service `HttpRouterService` does not.
ResolverPtr ALBHTTPRouterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ALBHTTPRouterArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr NetworkLoadBalancerArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("NetworkLoadBalancerArgResolver"), std::move(id), std::move(opts));
}

// The target group of the network load balancer; the application load balancer's target groups
// have ALBTargetGroupArgResolver.
ResolverPtr TargetGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("TargetGroupArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr ElasticSearchClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ElasticSearchClusterArgResolver"), std::move(id), std::move(opts));
}

// Covers the cluster itself. Its backups have the next function and its node groups a method
// outside this table.
ResolverPtr OpenSearchClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("OpenSearchClusterArgResolver"), std::move(id), std::move(opts));
}

// Returns the concrete type rather than a ResolverPtr, so that the caller can reach what
// OpenSearchBackupResolver declares. It still converts to a ResolverPtr when moved.
std::unique_ptr<OpenSearchBackupResolver> OpenSearchBackupArgResolver(std::string id, ResolveOptionList opts) {
  return std::make_unique<OpenSearchBackupResolver>(std::move(id), opts);
}

ResolverPtr KubernetesClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("KubernetesClusterArgResolver"), std::move(id), std::move(opts));
}

// Sends the node group's id alone: the row has no `cluster_field`, unlike the Dataproc subcluster
// and job rows.
ResolverPtr KubernetesNodeGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("KubernetesNodeGroupArgResolver"), std::move(id), std::move(opts));
}

// The container registry. Device registries also use `registry_id`, but with the IoT service.
ResolverPtr RegistryArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("RegistryArgResolver"), std::move(id), std::move(opts));
}

// The row's name has no "Arg" in it, nor do the three logging rows further down; adding it here
// would end in the abort of IdKindOf.
ResolverPtr RepositoryResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("RepositoryResolver"), std::move(id), std::move(opts));
}

// The three KMS kinds all send `key_id`, each to its own service, so a symmetric key's id has to
// come through this function to reach the right one.
ResolverPtr SymmetricKeyArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SymmetricKeyArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr AsymmetricEncryptionKeyArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("AsymmetricEncryptionKeyArgResolver"), std::move(id), std::move(opts));
}

// Signature keys and encryption keys are separate kinds, although both are asymmetric and their
// requests use the same field.
ResolverPtr AsymmetricSignatureKeyArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("AsymmetricSignatureKeyArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr DataprocClusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DataprocClusterArgResolver"), std::move(id), std::move(opts));
}

// Needs the parent cluster as well: Lookup puts ClusterID() into `cluster_id` and the given id
// into `subcluster_id`.
ResolverPtr DataprocSubclusterArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DataprocSubclusterArgResolver"), std::move(id), std::move(opts));
}

// Like a subcluster, a job is asked for together with its cluster's id.
ResolverPtr DataprocJobArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DataprocJobArgResolver"), std::move(id), std::move(opts));
}

// Has a text id and sends no folder, unlike the CDN origin and origin group.
ResolverPtr CDNResourceArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CDNResourceArgResolver"), std::move(id), std::move(opts));
}

// The id must be a decimal number; other text fails before a call is made. The request also
// carries FolderID(), and the resulting id is the reply's `id` as text.
ResolverPtr CDNOriginArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CDNOriginArgResolver"), std::move(id), std::move(opts));
}

// Follows the same rules as a CDN origin, with the number in `origin_group_id`.
ResolverPtr CDNOriginGroupArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CDNOriginGroupArgResolver"), std::move(id), std::move(opts));
}

// The given id is that of the protected compute instance, and the id read back is the instance's
// too, taken from the `resource` message in the reply.
ResolverPtr BackupResourceArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("BackupResourceArgResolver"), std::move(id), std::move(opts));
}

// A plain row, although it belongs to the same service family as the backup resource: its reply is
// handed to Set whole.
ResolverPtr BackupPolicyArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("BackupPolicyArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr CaptchaArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CaptchaArgResolver"), std::move(id), std::move(opts));
}

// A preset is looked up by its own id, `captcha_preset_id`; no captcha id is sent with it.
ResolverPtr CaptchaPresetArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CaptchaPresetArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr SecurityProfileArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SecurityProfileArgResolver"), std::move(id), std::move(opts));
}

// The name is spelled "Apigateway" here and "APIGateway" in the next kind, and IdKindOf tells the
// two spellings apart.
ResolverPtr ApigatewayArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ApigatewayArgResolver"), std::move(id), std::move(opts));
}

// Looks up a single websocket connection by `connection_id`, without naming the gateway it belongs
// to.
ResolverPtr APIGatewayWebsocketConnectionArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("APIGatewayWebsocketConnectionArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr ContainerArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ContainerArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr FunctionArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("FunctionArgResolver"), std::move(id), std::move(opts));
}

// Calls `GetUsed` where the other rows call `Get`, and its row names `network_id` as the id to
// read, so Record takes the id from there instead of using Set.
ResolverPtr SlsNetworkArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SlsNetworkArgResolver"), std::move(id), std::move(opts));
}

// The field is the short `proxy_id`, as the service itself is just `ProxyService`.
ResolverPtr MDBProxyArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("MDBProxyArgResolver"), std::move(id), std::move(opts));
}

ResolverPtr TriggerArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("TriggerArgResolver"), std::move(id), std::move(opts));
}

// Asks the logging service with `log_group_id`; like the export and sink below, it has a row name
// without "Arg".
ResolverPtr LogGroupResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("LogGroupResolver"), std::move(id), std::move(opts));
}

ResolverPtr ExportResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("ExportResolver"), std::move(id), std::move(opts));
}

ResolverPtr SinkResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SinkResolver"), std::move(id), std::move(opts));
}

// The IoT registry of devices; container registries, with the same field name, go through
// RegistryArgResolver.
ResolverPtr DeviceRegistryArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DeviceRegistryArgResolver"), std::move(id), std::move(opts));
}

// Sends the device's id alone; its registry is not part of the request.
ResolverPtr DeviceArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("DeviceArgResolver"), std::move(id), std::move(opts));
}

// Brokers have a package of their own, `iot.broker.v1`, apart from the `iot.devices.v1` of
// registries and devices.
ResolverPtr BrokerArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("BrokerArgResolver"), std::move(id), std::move(opts));
}

// Looks up the secret itself by `secret_id`; the row names no version field.
ResolverPtr SecretArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("SecretArgResolver"), std::move(id), std::move(opts));
}

// Asks the certificate manager; the certificates of SAML federations have their own kind.
ResolverPtr CertificateArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("CertificateArgResolver"), std::move(id), std::move(opts));
}

// A plain row, with the id in `trail_id` and the outcome left to Set.
ResolverPtr TrailArgResolver(std::string id, ResolveOptionList opts) {
  return NewArgResolver(IdKindOf("TrailArgResolver"), std::move(id), std::move(opts));
}

}  // namespace cli::resolver
