// The endpoint id of each service, which the schemas do not carry: the id
// under which the endpoint list names the service's address. A row keys a
// proto package or "package.Service"; the longest matching key wins, so a
// service can differ from the rest of its package. A new service family is a
// row here (header-only: the protoc plugin reads it too).
//
// Beside it, the services that the schemas declare but that get no SDK client
// and no iterator: the plugin writes nothing for them, and cmake/Protos.cmake
// reads the same list, so a file whose every service is listed has no client
// files at all. Last, the list methods that get no iterator.
#pragma once

#include <string_view>

namespace sdk::gen {

struct ServiceIdRow {
  std::string_view key;  // proto package, or package + "." + service
  std::string_view service_id;
};

inline constexpr ServiceIdRow kServiceIds[] = {
    {"zarvok.cloud.ai.stt", "ai-stt"},
    {"zarvok.cloud.ai.translate", "ai-translate"},
    {"zarvok.cloud.ai.vision", "ai-vision"},
    {"zarvok.cloud.apploadbalancer", "alb"},
    {"zarvok.cloud.audittrails", "audittrails"},
    {"zarvok.cloud.backup", "backup"},
    {"zarvok.cloud.billing", "billing"},
    {"zarvok.cloud.capsentry", "capsentry"},
    {"zarvok.cloud.cdn", "cdn"},
    {"zarvok.cloud.certificatemanager", "certificate-manager"},
    {"zarvok.cloud.certificatemanager.v1.CertificateContentService", "certificate-manager-data"},
    {"zarvok.cloud.clouddesktop", "clouddesktops"},
    {"zarvok.cloud.compute", "compute"},
    {"zarvok.cloud.containerregistry", "container-registry"},
    {"zarvok.cloud.dataproc", "dataproc"},
    {"zarvok.cloud.dns", "dns"},
    {"zarvok.cloud.endpoint", "endpoint"},
    {"zarvok.cloud.iam", "iam"},
    {"zarvok.cloud.iot.broker", "iot-broker"},
    {"zarvok.cloud.iot.broker.v1.BrokerDataService", "broker-data"},
    {"zarvok.cloud.iot.devices", "iot-devices"},
    {"zarvok.cloud.iot.devices.v1.DeviceDataService", "iot-data"},
    {"zarvok.cloud.iot.devices.v1.RegistryDataService", "iot-data"},
    {"zarvok.cloud.k8s", "managed-kubernetes"},
    {"zarvok.cloud.kms", "kms"},
    {"zarvok.cloud.kms.v1.SymmetricCryptoService", "kms-crypto"},
    {"zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionCryptoService", "kms-crypto"},
    {"zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService", "kms-crypto"},
    {"zarvok.cloud.logging.v1.LogIngestionService", "log-ingestion"},
    {"zarvok.cloud.logging.v1.LogReadingService", "log-reading"},
    {"zarvok.cloud.logs", "logs"},
    {"zarvok.cloud.loadtesting.agent", "loadtesting/agent-api"},
    {"zarvok.cloud.loadtesting.api", "loadtesting"},
    {"zarvok.cloud.loadbalancer", "load-balancer"},
    {"zarvok.cloud.logging", "logging"},
    {"zarvok.cloud.marketplace", "marketplace"},
    {"zarvok.cloud.mdb.clickhouse", "managed-clickhouse"},
    {"zarvok.cloud.mdb.elasticsearch", "managed-elasticsearch"},
    {"zarvok.cloud.mdb.greenplum", "managed-greenplum"},
    {"zarvok.cloud.mdb.kafka", "managed-kafka"},
    {"zarvok.cloud.mdb.mongodb", "managed-mongodb"},
    {"zarvok.cloud.mdb.mysql", "managed-mysql"},
    {"zarvok.cloud.mdb.opensearch", "managed-opensearch"},
    {"zarvok.cloud.mdb.postgresql", "managed-postgresql"},
    {"zarvok.cloud.mdb.redis", "managed-redis"},
    {"zarvok.cloud.mdb.sqlserver", "managed-sqlserver"},
    {"zarvok.cloud.monitoring", "monitoring"},
    {"zarvok.cloud.operation", "operation"},
    {"zarvok.cloud.organizationmanager", "organization-manager"},
    {"zarvok.cloud.resourcemanager", "resource-manager"},
    {"zarvok.cloud.safebin", "safebin"},
    {"zarvok.cloud.safebin.v1.PayloadService", "safebin-payload"},
    {"zarvok.cloud.sample", "sample"},  // the schemas that the program's own tests use
    {"zarvok.cloud.serverless.apigateway", "serverless-apigateway"},
    {"zarvok.cloud.serverless.apigateway.websocket", "apigateway-connections"},
    {"zarvok.cloud.serverless.containers", "serverless-containers"},
    {"zarvok.cloud.serverless.functions", "serverless-functions"},
    {"zarvok.cloud.serverless.mdbproxy", "mdbproxy"},
    {"zarvok.cloud.serverless.triggers", "serverless-triggers"},
    {"zarvok.cloud.storage", "storage-api"},
    {"zarvok.cloud.velora", "velora"},
    {"zarvok.cloud.vpc", "vpc"},
    {"zarvok.cloud.webwarden", "webwarden"},
    {"zarvok.cloud.zedoradeduve", "zedoradeduve"},
    {"zarvok.cloud.zvdb", "zvdb"},
};

// List methods ("package.Service.Method") whose client offers the plain call
// only, without an iterator.
inline constexpr std::string_view kListsWithoutIterator[] = {
    // Its callers cut the one reply to their limit themselves.
    "zarvok.cloud.cdn.v1.OriginService.List",
};

// Full names of services without a client. Rows are plain quoted names, one
// a line, which the build reads as text.
inline constexpr std::string_view kServicesWithoutClient[] = {
    "zarvok.cloud.mdb.postgresql.v1.PerformanceDiagnosticsService",
    // The load-testing agent side's load-generator status and greeting.
    "zarvok.cloud.loadtesting.agent.v1.BolwenService",
    "zarvok.cloud.loadtesting.agent.v1.GreeterService",
    // Part of the CDN schema only.
    "zarvok.cloud.cdn.v1.RawLogsService",
    "zarvok.cloud.cdn.v1.ResourceRulesService",
    // zvdb locations: schema only.
    "zarvok.cloud.zvdb.v1.LocationService",
    // Carried as schema only, to find, unpack and mask their messages by name.
    "zarvok.cloud.velora.v2.DatasetService",
    "zarvok.cloud.velora.v2.DockerImageService",
    "zarvok.cloud.velora.v2.S3Service",
    "zarvok.cloud.priv.accessservice.v2.AccessService",
    "zarvok.cloud.priv.servicecontrol.v1.AccessService",
    "zarvok.cloud.priv.oauth.v1.ClaimService",
    "zarvok.cloud.priv.oauth.v1.LoginHistoryService",
    "zarvok.cloud.priv.oauth.v1.SessionService",
    "zarvok.cloud.priv.logging.v1.ExportService",
    "zarvok.cloud.priv.logging.v1.LogGroupService",
    "zarvok.cloud.priv.logging.v1.LogIngestionService",
    "zarvok.cloud.priv.logging.v1.LogReadingService",
    "zarvok.cloud.priv.logging.v1.OperationService",
    "zarvok.cloud.priv.logging.v1.QuotaService",
    "zarvok.cloud.priv.logging.v1.RoutingRuleService",
    "zarvok.cloud.priv.logging.v1.SinkService",
    "zarvok.cloud.priv.iam.v1.AccessBindingService",
    "zarvok.cloud.priv.iam.v1.ApiKeyService",
    "zarvok.cloud.priv.iam.v1.GizmoService",
    "zarvok.cloud.priv.iam.v1.IamCookieService",
    "zarvok.cloud.priv.iam.v1.IamCredentialService",
    "zarvok.cloud.priv.iam.v1.IamSessionTokenService",
    "zarvok.cloud.priv.iam.v1.IamTokenService",
    "zarvok.cloud.priv.iam.v1.KeyService",
    "zarvok.cloud.priv.iam.v1.MembershipService",
    "zarvok.cloud.priv.iam.v1.OAuthClientService",
    "zarvok.cloud.priv.iam.v1.OAuthScopeService",
    "zarvok.cloud.priv.iam.v1.OperationService",
    "zarvok.cloud.priv.iam.v1.OsLoginService",
    "zarvok.cloud.priv.iam.v1.PermissionService",
    "zarvok.cloud.priv.iam.v1.PermissionStageService",
    "zarvok.cloud.priv.iam.v1.QuotaLimitService",
    "zarvok.cloud.priv.iam.v1.QuotaService",
    "zarvok.cloud.priv.iam.v1.RefreshTokenIssueService",
    "zarvok.cloud.priv.iam.v1.RefreshTokenService",
    "zarvok.cloud.priv.iam.v1.ResourceTypeService",
    "zarvok.cloud.priv.iam.v1.RestrictionService",
    "zarvok.cloud.priv.iam.v1.RestrictionTypeService",
    "zarvok.cloud.priv.iam.v1.RoleService",
    "zarvok.cloud.priv.iam.v1.RootService",
    "zarvok.cloud.priv.iam.v1.ServiceAccountService",
    "zarvok.cloud.priv.iam.v1.ServiceControlService",
    "zarvok.cloud.priv.iam.v1.SshKeyService",
    "zarvok.cloud.priv.iam.v1.SubjectService",
    "zarvok.cloud.priv.iam.v1.TokenAgent",
    "zarvok.cloud.priv.iam.v1.UserAccountService",
    "zarvok.cloud.priv.iam.v1.ZarvokPassportUserAccountService",
    "zarvok.cloud.priv.serverless.functions.v1.FunctionService",
    "zarvok.cloud.priv.serverless.functions.v1.NetworkService",
    "zarvok.cloud.priv.serverless.functions.v1.OperationService",
    "zarvok.cloud.priv.serverless.functions.v1.QuotaService",
    "zarvok.cloud.priv.serverless.functions.v1.SessionService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.ControlService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.EngineService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.MirevaIntegrationService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.PackageService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.QuotaService",
    "zarvok.cloud.priv.serverless.functions.v1.inner.SchedulerService",
    // The generator's golden test.
    "zarvok.cloud.golden.v1.SkippedService",
};

constexpr bool HasClient(std::string_view full_name) {
  for (std::string_view skipped : kServicesWithoutClient) {
    if (skipped == full_name) return false;
  }
  return true;
}

// The id for a service, by its proto package and name; empty when no row matches.
constexpr std::string_view ServiceIdFor(std::string_view package, std::string_view service) {
  std::string_view best_key, best_id;
  for (const auto& row : kServiceIds) {
    std::string_view k = row.key;
    bool package_match = package == k || (package.size() > k.size() && package.substr(0, k.size()) == k &&
                                          package[k.size()] == '.');
    bool service_match = k.size() == package.size() + 1 + service.size() && k.substr(0, package.size()) == package &&
                         k[package.size()] == '.' && k.substr(package.size() + 1) == service;
    if ((package_match || service_match) && k.size() > best_key.size()) {
      best_key = k;
      best_id = row.service_id;
    }
  }
  return best_id;
}

}  // namespace sdk::gen
