// The client groups: every service with a client is handed out by exactly
// one group, every row names services of the program's schemas, and each of
// the SDK's accessors binds its group to the endpoint id the cloud lists it
// under.
#include "sdk/gen/client_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "sdk/gen/apiendpoint/apiendpoint.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "sdk/gen/audittrails/audittrails.h"
#include "sdk/gen/backup/backup.h"
#include "sdk/gen/billing/billing.h"
#include "sdk/gen/capsentry/capsentry.h"
#include "sdk/gen/cdn/cdn.h"
#include "sdk/gen/certificatemanager/certificatemanager.h"
#include "sdk/gen/certificatemanagerdata/certificatemanagerdata.h"
#include "sdk/gen/clouddesktop/clouddesktop.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/gen/compute/instancegroup/instancegroup.h"
#include "sdk/gen/containerregistry/containerregistry.h"
#include "sdk/gen/dataproc/dataproc.h"
#include "sdk/gen/dns/dns.h"
#include "sdk/gen/iam/iam.h"
#include "sdk/gen/iam/saml/saml.h"
#include "sdk/gen/kms/kms.h"
#include "sdk/gen/kmsasymmetricencryptioncrypto/kmsasymmetricencryptioncrypto.h"
#include "sdk/gen/kmsasymmetricencryptionkey/kmsasymmetricencryptionkey.h"
#include "sdk/gen/kmsasymmetricsignaturecrypto/kmsasymmetricsignaturecrypto.h"
#include "sdk/gen/kmsasymmetricsignaturekey/kmsasymmetricsignaturekey.h"
#include "sdk/gen/kmscrypto/kmscrypto.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/gen/loadbalancer/loadbalancer.h"
#include "sdk/gen/loadbalanceralpha/loadbalanceralpha.h"
#include "sdk/gen/loadtesting/agent-api/agent_api.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/gen/logging/logging.h"
#include "sdk/gen/logingestion/logingestion.h"
#include "sdk/gen/logreading/logreading.h"
#include "sdk/gen/logs/logs.h"
#include "sdk/gen/monitoring/monitoring.h"
#include "sdk/gen/organizationmanager/organizationmanager.h"
#include "sdk/gen/organizationmanager/oslogin/oslogin.h"
#include "sdk/gen/organizationmanager/saml/saml.h"
#include "sdk/gen/resourcemanager/resourcemanager.h"
#include "sdk/gen/safebinpayload/safebinpayload.h"
#include "sdk/gen/safebinsecret/safebinsecret.h"
#include "sdk/gen/storage-api/storage_api.h"
#include "sdk/gen/velora/velora.h"
#include "sdk/gen/vpc/vpc.h"
#include "sdk/gen/webwarden/webwarden.h"
#include "sdk/gen/zedoradeduve/zedoradeduve.h"
#include "sdk/gen/zvdb/zvdb.h"
#include "sdk/gen/service_ids.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"

namespace sdk::gen {
namespace {

TEST(ClientGroupsTest, EveryServiceWithAClientIsInOneGroup) {
  std::vector<std::string> outside, claimed_twice;
  for (std::string_view name : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kService)) {
    if (!HasClient(name) || name.starts_with("zarvok.cloud.sample.")) continue;
    size_t dot = name.rfind('.');
    GroupMatch match = GroupFor(name.substr(0, dot), name.substr(dot + 1));
    if (match.row == nullptr) outside.emplace_back(name);
    if (match.rows > 1) claimed_twice.emplace_back(name);
  }
  EXPECT_EQ(outside, std::vector<std::string>{});
  EXPECT_EQ(claimed_twice, std::vector<std::string>{});
}

TEST(ClientGroupsTest, EveryMemberNamesSchemasOfTheProgram) {
  std::vector<std::string> unnamed;
  for (const ClientGroupRow& row : kClientGroups) {
    if (row.dir.starts_with("golden")) continue;  // the generator's golden test
    ForEachMember(row.members, [&](GroupMember m) {
      bool found = false;
      for (std::string_view service : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kService)) {
        found = found || service == m.key || service.substr(0, service.rfind('.')) == m.key;
      }
      if (!found) unnamed.emplace_back(m.key);
    });
  }
  EXPECT_EQ(unnamed, std::vector<std::string>{});
}

// The endpoint id of the group that an accessor of `sdk` returns.
template <class Group>
std::string_view Id() {
  return Group::kServiceId;
}

TEST(ClientGroupsTest, TheSDKsAccessorsAndTheirEndpointIds) {
  struct Row {
    std::string_view accessor, id, want;
  };
  const std::vector<Row> rows = {
      {"ApiEndpoint", Id<decltype(std::declval<SDK&>().ApiEndpoint())>(), "endpoint"},
      {"ApplicationLoadBalancer", Id<decltype(std::declval<SDK&>().ApplicationLoadBalancer())>(), "alb"},
      {"AuditTrails", Id<decltype(std::declval<SDK&>().AuditTrails())>(), "audittrails"},
      {"Backup", Id<decltype(std::declval<SDK&>().Backup())>(), "backup"},
      {"Billing", Id<decltype(std::declval<SDK&>().Billing())>(), "billing"},
      {"CDN", Id<decltype(std::declval<SDK&>().CDN())>(), "cdn"},
      {"Capsentry", Id<decltype(std::declval<SDK&>().Capsentry())>(), "capsentry"},
      {"Certificates", Id<decltype(std::declval<SDK&>().Certificates())>(), "certificate-manager"},
      {"CertificatesData", Id<decltype(std::declval<SDK&>().CertificatesData())>(), "certificate-manager-data"},
      {"Compute", Id<decltype(std::declval<SDK&>().Compute())>(), "compute"},
      {"ContainerRegistry", Id<decltype(std::declval<SDK&>().ContainerRegistry())>(), "container-registry"},
      {"DNS", Id<decltype(std::declval<SDK&>().DNS())>(), "dns"},
      {"ZedoRadeduve", Id<decltype(std::declval<SDK&>().ZedoRadeduve())>(), "zedoradeduve"},
      {"Dataproc", Id<decltype(std::declval<SDK&>().Dataproc())>(), "dataproc"},
      {"IAM", Id<decltype(std::declval<SDK&>().IAM())>(), "iam"},
      {"InstanceGroup", Id<decltype(std::declval<SDK&>().InstanceGroup())>(), "compute"},
      {"KMS", Id<decltype(std::declval<SDK&>().KMS())>(), "kms"},
      {"KMSAsymmetricEncryption", Id<decltype(std::declval<SDK&>().KMSAsymmetricEncryption())>(), "kms"},
      {"KMSAsymmetricEncryptionCrypto",
       Id<decltype(std::declval<SDK&>().KMSAsymmetricEncryptionCrypto())>(),
       "kms-crypto"},
      {"KMSAsymmetricSignature", Id<decltype(std::declval<SDK&>().KMSAsymmetricSignature())>(), "kms"},
      {"KMSAsymmetricSignatureCrypto",
       Id<decltype(std::declval<SDK&>().KMSAsymmetricSignatureCrypto())>(),
       "kms-crypto"},
      {"KMSCrypto", Id<decltype(std::declval<SDK&>().KMSCrypto())>(), "kms-crypto"},
      {"Kubernetes", Id<decltype(std::declval<SDK&>().Kubernetes())>(), "managed-kubernetes"},
      {"LoadBalancer", Id<decltype(std::declval<SDK&>().LoadBalancer())>(), "load-balancer"},
      {"LoadBalancerAlpha", Id<decltype(std::declval<SDK&>().LoadBalancerAlpha())>(), "load-balancer"},
      {"Loadtesting", Id<decltype(std::declval<SDK&>().Loadtesting())>(), "loadtesting"},
      {"LoadtestingAgent", Id<decltype(std::declval<SDK&>().LoadtestingAgent())>(), "loadtesting/agent-api"},
      {"LogIngestion", Id<decltype(std::declval<SDK&>().LogIngestion())>(), "log-ingestion"},
      {"LogReading", Id<decltype(std::declval<SDK&>().LogReading())>(), "log-reading"},
      {"Logging", Id<decltype(std::declval<SDK&>().Logging())>(), "logging"},
      {"Logs", Id<decltype(std::declval<SDK&>().Logs())>(), "logs"},
      {"Monitoring", Id<decltype(std::declval<SDK&>().Monitoring())>(), "monitoring"},
      {"OrganizationManager", Id<decltype(std::declval<SDK&>().OrganizationManager())>(), "organization-manager"},
      {"OrganizationManagerOSLogin",
       Id<decltype(std::declval<SDK&>().OrganizationManagerOSLogin())>(),
       "organization-manager"},
      {"OrganizationManagerSAML",
       Id<decltype(std::declval<SDK&>().OrganizationManagerSAML())>(),
       "organization-manager"},
      {"ResourceManager", Id<decltype(std::declval<SDK&>().ResourceManager())>(), "resource-manager"},
      {"SAML", Id<decltype(std::declval<SDK&>().SAML())>(), "iam"},
      {"SafebinPayload", Id<decltype(std::declval<SDK&>().SafebinPayload())>(), "safebin-payload"},
      {"SafebinSecret", Id<decltype(std::declval<SDK&>().SafebinSecret())>(), "safebin"},
      {"StorageAPI", Id<decltype(std::declval<SDK&>().StorageAPI())>(), "storage-api"},
      {"VDI", Id<decltype(std::declval<SDK&>().VDI())>(), "clouddesktops"},
      {"VPC", Id<decltype(std::declval<SDK&>().VPC())>(), "vpc"},
      {"Velora", Id<decltype(std::declval<SDK&>().Velora())>(), "velora"},
      {"Webwarden", Id<decltype(std::declval<SDK&>().Webwarden())>(), "webwarden"},
      {"ZVDB", Id<decltype(std::declval<SDK&>().ZVDB())>(), "zvdb"},
      {"AI().STT", Id<decltype(std::declval<SDK&>().AI().STT())>(), "ai-stt"},
      {"AI().Translate", Id<decltype(std::declval<SDK&>().AI().Translate())>(), "ai-translate"},
      {"AI().Vision", Id<decltype(std::declval<SDK&>().AI().Vision())>(), "ai-vision"},
      {"IoT().Broker", Id<decltype(std::declval<SDK&>().IoT().Broker())>(), "iot-broker"},
      {"IoT().BrokerData", Id<decltype(std::declval<SDK&>().IoT().BrokerData())>(), "broker-data"},
      {"IoT().Data", Id<decltype(std::declval<SDK&>().IoT().Data())>(), "iot-data"},
      {"IoT().Devices", Id<decltype(std::declval<SDK&>().IoT().Devices())>(), "iot-devices"},
      {"MDB().Clickhouse", Id<decltype(std::declval<SDK&>().MDB().Clickhouse())>(), "managed-clickhouse"},
      {"MDB().ElasticSearch", Id<decltype(std::declval<SDK&>().MDB().ElasticSearch())>(), "managed-elasticsearch"},
      {"MDB().Greenplum", Id<decltype(std::declval<SDK&>().MDB().Greenplum())>(), "managed-greenplum"},
      {"MDB().Kafka", Id<decltype(std::declval<SDK&>().MDB().Kafka())>(), "managed-kafka"},
      {"MDB().MongoDB", Id<decltype(std::declval<SDK&>().MDB().MongoDB())>(), "managed-mongodb"},
      {"MDB().MySQL", Id<decltype(std::declval<SDK&>().MDB().MySQL())>(), "managed-mysql"},
      {"MDB().OpenSearch", Id<decltype(std::declval<SDK&>().MDB().OpenSearch())>(), "managed-opensearch"},
      {"MDB().PostgreSQL", Id<decltype(std::declval<SDK&>().MDB().PostgreSQL())>(), "managed-postgresql"},
      {"MDB().Redis", Id<decltype(std::declval<SDK&>().MDB().Redis())>(), "managed-redis"},
      {"MDB().SQLServer", Id<decltype(std::declval<SDK&>().MDB().SQLServer())>(), "managed-sqlserver"},
      {"Marketplace().LicenseManager",
       Id<decltype(std::declval<SDK&>().Marketplace().LicenseManager())>(),
       "marketplace"},
      {"Marketplace().Metering", Id<decltype(std::declval<SDK&>().Marketplace().Metering())>(), "marketplace"},
      {"Serverless().APIGateway",
       Id<decltype(std::declval<SDK&>().Serverless().APIGateway())>(),
       "serverless-apigateway"},
      {"Serverless().APIGatewayWebsocket",
       Id<decltype(std::declval<SDK&>().Serverless().APIGatewayWebsocket())>(),
       "apigateway-connections"},
      {"Serverless().Containers",
       Id<decltype(std::declval<SDK&>().Serverless().Containers())>(),
       "serverless-containers"},
      {"Serverless().Functions", Id<decltype(std::declval<SDK&>().Serverless().Functions())>(), "serverless-functions"},
      {"Serverless().MDBProxy", Id<decltype(std::declval<SDK&>().Serverless().MDBProxy())>(), "mdbproxy"},
      {"Serverless().Triggers", Id<decltype(std::declval<SDK&>().Serverless().Triggers())>(), "serverless-triggers"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.id, row.want) << row.accessor;
}

// The accessor of a service: the member's own name, else the service's name
// without "Service", unless that is the group's own name.
TEST(ClientGroupsTest, AccessorNames) {
  EXPECT_EQ(AccessorFor(GroupFor("zarvok.cloud.compute.v1", "DiskService"), "DiskService"), "Disk");
  EXPECT_EQ(AccessorFor(GroupFor("zarvok.cloud.resourcemanager.v1", "CloudService"), "CloudService"), "Rudud");
  EXPECT_EQ(AccessorFor(GroupFor("zarvok.cloud.backup.v1", "BackupService"), "BackupService"), "BackupService");
  EXPECT_EQ(GroupFor("zarvok.cloud.kms.v1", "SymmetricCryptoService").row->name, "KMSCrypto");
  EXPECT_EQ(GroupFor("zarvok.cloud.kms.v1", "SymmetricKeyService").row->name, "KMS");
  EXPECT_EQ(GroupFor("zarvok.cloud.compute.v1.instancegroup", "InstanceGroupService").row->name, "InstanceGroup");
  EXPECT_EQ(GroupFor("zarvok.cloud.compute.v1x", "DiskService").row, nullptr);
}

}  // namespace
}  // namespace sdk::gen
