// The by-name resolvers of the resource kinds, one table row per kind: the
// kind word of the messages, the scope that is checked and sent, the List
// method, and the reply field that holds the page. Every kind runs the same
// code over its row (kNameKinds), so a new kind is a new row.
//
//   std::string id;
//   auto r = FolderResolver("prod", {CloudID(cloud_id), Out(&id)});
//   ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {r.get()}));
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sdk/sdk.h"
#include "sdk/sdkresolvers/base_resolver.h"

namespace sdk::sdkresolvers {

// The option a kind reads; checked kinds fail before any call when it is
// empty, unchecked ones send it as it is, kNone sends no scope at all.
enum class Scope { kNone, kFolder, kCloud, kOrganization, kClusterUnchecked, kFederationUnchecked };

// How the List method is called.
enum class Listing {
  kFiltered,         // one call: scope, filter on "name", page size 100
  kWholeScope,       // no filter: every page of the scope, 100 at a time
  kOnePage,          // no filter: one call with page size 100
  kOneCallUnpaged,   // no filter, no paging: one call with the scope only
  kGetByName,        // one Get-like call with the name in `name_field`; its error comes back unchanged
};

struct NameKind {
  std::string_view constructor;  // the kind's constructor, for diagnostics
  std::string_view kind_word;    // "folder", "cluster", "image from family"...
  Scope scope;
  std::string_view list_method;  // "package.Service.List" (kGetByName: the method that finds by name)
  std::string_view scope_field;  // request field of the scope ("cloud_id"), empty for kNone
  std::string_view items_field;  // reply field of the page ("folders"); empty for kGetByName
  Listing listing = Listing::kFiltered;
  std::string_view name_field;  // kGetByName: the request field that gets the name
  // A failed List call is returned as it came, without "failed to find".
  bool bare_list_error = false;
};

// Every kind whose schemas this program carries.
std::span<const NameKind> NameKinds();
// The row of a constructor name; aborts for an unknown one.
const NameKind& NameKindOf(std::string_view constructor);

// The resolver of one row; no call is made until Run.
std::unique_ptr<sdk::Resolver> NewNameResolver(const NameKind& kind, std::string name, ResolveOptionList opts = {});

// What the command line's scoped wrappers take: a kind's constructor.
using NameResolverConstructor = std::function<std::unique_ptr<sdk::Resolver>(std::string, ResolveOptionList)>;
// The constructor of one row, as a value.
NameResolverConstructor ConstructorOf(const NameKind& kind);

// The kinds' constructors (each one row of the table).
std::unique_ptr<sdk::Resolver> CloudResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> FolderResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> OrganizationGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> OrganizationResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> OrganizationSamlFederationResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> OrganizationSamlCertificateResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ServiceAccountResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DiskResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DiskPlacementGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> FilesystemResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ImageResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> InstanceGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SnapshotResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SnapshotScheduleResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> GpuClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> HostGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> PlacementGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SubnetResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> NetworkResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> RouteTableResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SecurityGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> AddressResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> GatewayResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> InstanceResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DNSZoneResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DesktopGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DesktopResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> PostgreSQLClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> KafkaClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ZVDBDatabaseResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> MySQLClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SQLServerClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ClickhouseClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> RedisClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> GreenplumClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> MongoDBClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ApplicationLoadBalancerResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ALBTargetGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ALBBackendGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ALBHTTPRouterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> NetworkLoadBalancerResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> TargetGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ElasticSearchClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> OpenSearchClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> KubernetesClusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> KubernetesNodeGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> RegistryResolver(std::string name, ResolveOptionList opts = {});
// By its repository name, no scope; a repository that does not exist gives
// the service's NOT_FOUND itself.
std::unique_ptr<sdk::Resolver> RepositoryResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SymmetricKeyResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> AsymmetricEncryptionKeyResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> AsymmetricSignatureKeyResolver(std::string name, ResolveOptionList opts = {});
// By the login of the passport account, no scope; the command line builds it
// only in editions that offer the service (cli::resolver::UserAccountByLoginResolver).
std::unique_ptr<sdk::Resolver> UserAccountByLoginResolver(std::string login, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> CaptchaResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> FunctionResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ContainerResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> APIGatewayResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> MDBProxyResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> TriggerResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> LogGroupResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> ExportResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SinkResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SecretResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> CertificateResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> TrailResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DeviceRegistryResolver(std::string name, ResolveOptionList opts = {});
// A device by name among the devices of every registry of the folder.
std::unique_ptr<sdk::Resolver> DeviceResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> BrokerResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> CaptchaPresetResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> SecurityProfileResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DataprocClusterResolver(std::string name, ResolveOptionList opts = {});
// The subclusters and jobs of the ClusterID option's cluster, sent even when empty.
std::unique_ptr<sdk::Resolver> DataprocSubclusterResolver(std::string name, ResolveOptionList opts = {});
std::unique_ptr<sdk::Resolver> DataprocJobResolver(std::string name, ResolveOptionList opts = {});

}  // namespace sdk::sdkresolvers
