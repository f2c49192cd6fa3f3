// The SDK's client groups: which services each group hands out, where the
// group lives below sdk/gen, and the few accessors not named after their
// service. protoc-gen-oru writes every group from this table and the schemas
// (the group's header, and each accessor beside its service's client), and
// cmake/Protos.cmake reads the rows to give each group's run its schema files.
// Header-only: the plugin reads it too.
//
//   {"Compute", "compute", "zarvok.cloud.compute.v1"}
//     gives sdk::gen::compute::Compute in "sdk/gen/compute/compute.h", with
//     Disk(), Image(), ... for the services of that package.
#pragma once

#include <string_view>

namespace sdk::gen {

struct ClientGroupRow {
  // The group's class.
  std::string_view name;
  // Its directory below sdk/gen, "/"-separated; the namespace below sdk::gen
  // is the same path without "-" ("loadtesting/agent-api" is
  // sdk::gen::loadtesting::agentapi).
  std::string_view dir;
  // Space-separated: a proto package (each of its services with a client) or
  // one "package.Service"; a service belongs to the group whose member names
  // it most closely, so one service can leave its package's group.
  // "package.Service=Name" names that service's accessor.
  std::string_view members;
  // Space-separated dirs of the groups that this one hands out whole, on its
  // own connection getter.
  std::string_view nested = {};
};

// Each row on one line; Protos.cmake reads them as text.
inline constexpr ClientGroupRow kClientGroups[] = {
    {"APIEndpoint", "apiendpoint", "zarvok.cloud.endpoint"},
    {"AuditTrails", "audittrails", "zarvok.cloud.audittrails.v1"},
    {"Backup", "backup", "zarvok.cloud.backup.v1"},
    {"Billing", "billing", "zarvok.cloud.billing.v1"},
    {"Capsentry", "capsentry", "zarvok.cloud.capsentry.v1"},
    {"CDN", "cdn", "zarvok.cloud.cdn.v1"},
    {"CertificateManager", "certificatemanager", "zarvok.cloud.certificatemanager.v1"},
    {"CertificateManagerData", "certificatemanagerdata", "zarvok.cloud.certificatemanager.v1.CertificateContentService"},
    {"CloudDesktop", "clouddesktop", "zarvok.cloud.clouddesktop.v1.api"},
    {"Compute", "compute", "zarvok.cloud.compute.v1"},
    {"InstanceGroup", "compute/instancegroup", "zarvok.cloud.compute.v1.instancegroup"},
    {"ContainerRegistry", "containerregistry", "zarvok.cloud.containerregistry.v1"},
    {"Dataproc", "dataproc", "zarvok.cloud.dataproc.v1"},
    {"DNS", "dns", "zarvok.cloud.dns.v1"},
    {"IAM", "iam", "zarvok.cloud.iam.v1", "iam/awscompatibility"},
    {"AWSCompatibility", "iam/awscompatibility", "zarvok.cloud.iam.v1.awscompatibility"},
    {"SAML", "iam/saml", "zarvok.cloud.iam.v1.saml"},
    {"Broker", "iot/broker", "zarvok.cloud.iot.broker.v1"},
    {"BrokerData", "iot/brokerdata", "zarvok.cloud.iot.broker.v1.BrokerDataService"},
    {"Devices", "iot/devices", "zarvok.cloud.iot.devices.v1"},
    {"Data", "iot/data", "zarvok.cloud.iot.devices.v1.DeviceDataService zarvok.cloud.iot.devices.v1.RegistryDataService"},
    {"KMS", "kms", "zarvok.cloud.kms.v1"},
    {"KMSCrypto", "kmscrypto", "zarvok.cloud.kms.v1.SymmetricCryptoService"},
    {"KMSAsymmetricEncryption", "kmsasymmetricencryptionkey", "zarvok.cloud.kms.v1.asymmetricencryption"},
    {"KMSAsymmetricEncryptionCrypto", "kmsasymmetricencryptioncrypto", "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionCryptoService"},
    {"KMSAsymmetricSignature", "kmsasymmetricsignaturekey", "zarvok.cloud.kms.v1.asymmetricsignature"},
    {"KMSAsymmetricSignatureCrypto", "kmsasymmetricsignaturecrypto", "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService"},
    {"Kubernetes", "kubernetes", "zarvok.cloud.k8s.v1"},
    {"LoadBalancer", "apploadbalancer", "zarvok.cloud.apploadbalancer.v1"},
    {"LoadBalancer", "loadbalancer", "zarvok.cloud.loadbalancer.v1"},
    {"LoadBalancerAlpha", "loadbalanceralpha", "zarvok.cloud.loadbalancer.v1alpha"},
    {"Loadtesting", "loadtesting", "zarvok.cloud.loadtesting.api.v1"},
    {"LoadtestingAgentAPI", "loadtesting/agent-api", "zarvok.cloud.loadtesting.agent.v1"},
    {"Logging", "logging", "zarvok.cloud.logging.v1"},
    {"LogIngestion", "logingestion", "zarvok.cloud.logging.v1.LogIngestionService"},
    {"LogReading", "logreading", "zarvok.cloud.logging.v1.LogReadingService"},
    {"Logs", "logs", "zarvok.cloud.logs.v1"},
    {"LicenseManager", "marketplace/licensemanager", "zarvok.cloud.marketplace.licensemanager.v1"},
    {"Metering", "marketplace/metering", "zarvok.cloud.marketplace.v1.metering"},
    {"Clickhouse", "mdb/clickhouse", "zarvok.cloud.mdb.clickhouse.v1"},
    {"ElasticSearch", "mdb/elasticsearch", "zarvok.cloud.mdb.elasticsearch.v1"},
    {"Greenplum", "mdb/greenplum", "zarvok.cloud.mdb.greenplum.v1"},
    {"Kafka", "mdb/kafka", "zarvok.cloud.mdb.kafka.v1"},
    {"MongoDB", "mdb/mongodb", "zarvok.cloud.mdb.mongodb.v1"},
    {"MySQL", "mdb/mysql", "zarvok.cloud.mdb.mysql.v1"},
    {"OpenSearch", "mdb/opensearch", "zarvok.cloud.mdb.opensearch.v1"},
    {"PostgreSQL", "mdb/postgresql", "zarvok.cloud.mdb.postgresql.v1"},
    {"Redis", "mdb/redis", "zarvok.cloud.mdb.redis.v1"},
    {"SQLServer", "mdb/sqlserver", "zarvok.cloud.mdb.sqlserver.v1"},
    {"Monitoring", "monitoring", "zarvok.cloud.monitoring.v3"},
    {"Operation", "operation", "zarvok.cloud.operation"},
    {"OrganizationManager", "organizationmanager", "zarvok.cloud.organizationmanager.v1"},
    {"OrganizationManagerOSLogin", "organizationmanager/oslogin", "zarvok.cloud.organizationmanager.v1.SshCertificateService"},
    {"OrganizationManagerSAML", "organizationmanager/saml", "zarvok.cloud.organizationmanager.v1.saml"},
    {"ResourceManager", "resourcemanager", "zarvok.cloud.resourcemanager.v1 zarvok.cloud.resourcemanager.v1.CloudService=Rudud"},
    {"SafebinPayload", "safebinpayload", "zarvok.cloud.safebin.v1.PayloadService"},
    {"SafebinSecret", "safebinsecret", "zarvok.cloud.safebin.v1"},
    {"Apigateway", "apigateway", "zarvok.cloud.serverless.apigateway.v1"},
    {"Websocket", "apigateway/websocket", "zarvok.cloud.serverless.apigateway.websocket.v1"},
    {"Container", "containers", "zarvok.cloud.serverless.containers.v1"},
    {"Function", "functions", "zarvok.cloud.serverless.functions.v1"},
    {"Proxy", "mdbproxy", "zarvok.cloud.serverless.mdbproxy.v1"},
    {"Trigger", "triggers", "zarvok.cloud.serverless.triggers.v1"},
    {"StorageAPI", "storage-api", "zarvok.cloud.storage.v1"},
    {"STT", "ai/stt", "zarvok.cloud.ai.stt.v2"},
    {"Translate", "ai/translate", "zarvok.cloud.ai.translate.v2"},
    {"Velora", "velora", "zarvok.cloud.velora.v2"},
    {"Vision", "ai/vision", "zarvok.cloud.ai.vision.v1"},
    {"VPC", "vpc", "zarvok.cloud.vpc.v1"},
    {"Webwarden", "webwarden", "zarvok.cloud.webwarden.v1"},
    {"ZedoRadeduve", "zedoradeduve", "zarvok.cloud.zedoradeduve.v1"},
    {"ZVDB", "zvdb", "zarvok.cloud.zvdb.v1"},
    // The generator's golden test.
    {"Golden", "golden", "zarvok.cloud.golden.v1 zarvok.cloud.golden.v1.GadgetService=Gizmo", "golden/sub"},
    {"Sub", "golden/sub", "zarvok.cloud.golden.sub.v1"},
};

// One member of a row: its key (package or package.Service) and the accessor
// name it gives (empty: the service's name without "Service").
struct GroupMember {
  std::string_view key;
  std::string_view accessor;
};

// Calls `f(member)` for each member of `members`, in order.
template <class F>
constexpr void ForEachMember(std::string_view members, F f) {
  while (!members.empty()) {
    size_t end = members.find(' ');
    std::string_view item = members.substr(0, end);
    members = end == std::string_view::npos ? std::string_view() : members.substr(end + 1);
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      f(GroupMember{item, {}});
    } else {
      f(GroupMember{item.substr(0, eq), item.substr(eq + 1)});
    }
  }
}

// The member of `row` that names a service most closely (a member naming the
// service beats one naming its package); an empty key when none does.
constexpr GroupMember MemberFor(const ClientGroupRow& row, std::string_view package, std::string_view service) {
  GroupMember best;
  ForEachMember(row.members, [&](GroupMember m) {
    bool by_package = m.key == package;
    bool by_service = m.key.size() == package.size() + 1 + service.size() && m.key.starts_with(package) &&
                      m.key[package.size()] == '.' && m.key.substr(package.size() + 1) == service;
    if ((by_package || by_service) && m.key.size() > best.key.size()) best = m;
  });
  return best;
}

// The group of a service, by its proto package and name: the row whose member
// names it most closely. `rows` counts the rows that name it that closely;
// more than one is a table error, which the plugin reports.
struct GroupMatch {
  const ClientGroupRow* row = nullptr;
  GroupMember member;
  int rows = 0;
};

constexpr GroupMatch GroupFor(std::string_view package, std::string_view service) {
  GroupMatch best;
  for (const auto& row : kClientGroups) {
    GroupMember m = MemberFor(row, package, service);
    if (m.key.empty() || m.key.size() < best.member.key.size()) continue;
    if (m.key.size() == best.member.key.size()) {
      ++best.rows;
      continue;
    }
    best = GroupMatch{&row, m, 1};
  }
  return best;
}

// The accessor of a service in its group: the member's name for it, else the
// service's name without "Service". A member function cannot share its
// class's name, so where that name is the group's own the accessor keeps the
// whole service name (InstanceGroup's InstanceGroupService()).
constexpr std::string_view AccessorFor(const GroupMatch& match, std::string_view service) {
  std::string_view name = match.member.accessor;
  if (name.empty()) {
    name = service.ends_with("Service") ? service.substr(0, service.size() - 7) : service;
    if (name == match.row->name) name = service;
  }
  return name;
}

}  // namespace sdk::gen
