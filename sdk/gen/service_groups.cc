// The SDK's service accessors: each builds its client group, or client, on
// the connection getter of its endpoint id.
#include <string>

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
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/operation/operation_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/os_login_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_ssh_key_service.oru.pb.h"

namespace sdk {

namespace om = ::zarvok::cloud::organizationmanager::v1;

// Gives the SDK its named accessors, most of them one call to ServiceClient with the group or
// client type as template argument. No other argument is passed, so that type alone decides what
// is built and for which endpoint. Results are returned by value, a new object on each call, which
// is why the header of each returned type is included here. The accessors at the end instead
// construct nested groups from the SDK pointer; they write ::sdk:: in full because inside a member
// function the bare name would find the accessor itself.
gen::apiendpoint::APIEndpoint SDK::ApiEndpoint() { return ServiceClient<gen::apiendpoint::APIEndpoint>(); }
// This group class and the one behind SDK::LoadBalancer are both called LoadBalancer; the
// namespace, apploadbalancer or loadbalancer, is all that tells them apart.
gen::apploadbalancer::LoadBalancer SDK::ApplicationLoadBalancer() {
  return ServiceClient<gen::apploadbalancer::LoadBalancer>();
}
gen::audittrails::AuditTrails SDK::AuditTrails() { return ServiceClient<gen::audittrails::AuditTrails>(); }
gen::backup::Backup SDK::Backup() { return ServiceClient<gen::backup::Backup>(); }
gen::billing::Billing SDK::Billing() { return ServiceClient<gen::billing::Billing>(); }
// The group accessors are sorted by method name in byte order, capitals before small letters, so
// CDN stands before Capsentry and DNS before Dataproc.
gen::cdn::CDN SDK::CDN() { return ServiceClient<gen::cdn::CDN>(); }
gen::capsentry::Capsentry SDK::Capsentry() { return ServiceClient<gen::capsentry::Capsentry>(); }
// The accessor is named Certificates, but its group is CertificateManager; CertificatesData goes
// with CertificateManagerData in the same way.
gen::certificatemanager::CertificateManager SDK::Certificates() {
  return ServiceClient<gen::certificatemanager::CertificateManager>();
}
gen::certificatemanagerdata::CertificateManagerData SDK::CertificatesData() {
  return ServiceClient<gen::certificatemanagerdata::CertificateManagerData>();
}
gen::compute::Compute SDK::Compute() { return ServiceClient<gen::compute::Compute>(); }
gen::containerregistry::ContainerRegistry SDK::ContainerRegistry() {
  return ServiceClient<gen::containerregistry::ContainerRegistry>();
}
gen::dns::DNS SDK::DNS() { return ServiceClient<gen::dns::DNS>(); }
gen::dataproc::Dataproc SDK::Dataproc() { return ServiceClient<gen::dataproc::Dataproc>(); }
gen::iam::IAM SDK::IAM() { return ServiceClient<gen::iam::IAM>(); }
// The group's namespace is nested in that of compute, yet it has an accessor of its own and is not
// reached through SDK::Compute.
gen::compute::instancegroup::InstanceGroup SDK::InstanceGroup() {
  return ServiceClient<gen::compute::instancegroup::InstanceGroup>();
}
gen::kms::KMS SDK::KMS() { return ServiceClient<gen::kms::KMS>(); }
// The type comes from the namespace ending in "key", while the accessor and the class leave that
// word out. The Crypto accessor below uses the separate namespace ending in "crypto", so the two
// must not be swapped.
gen::kmsasymmetricencryptionkey::KMSAsymmetricEncryption SDK::KMSAsymmetricEncryption() {
  return ServiceClient<gen::kmsasymmetricencryptionkey::KMSAsymmetricEncryption>();
}
gen::kmsasymmetricencryptioncrypto::KMSAsymmetricEncryptionCrypto SDK::KMSAsymmetricEncryptionCrypto() {
  return ServiceClient<gen::kmsasymmetricencryptioncrypto::KMSAsymmetricEncryptionCrypto>();
}
// Follows the same split as the encryption pair: the plain name is the "key" namespace, the Crypto
// name the "crypto" one.
gen::kmsasymmetricsignaturekey::KMSAsymmetricSignature SDK::KMSAsymmetricSignature() {
  return ServiceClient<gen::kmsasymmetricsignaturekey::KMSAsymmetricSignature>();
}
gen::kmsasymmetricsignaturecrypto::KMSAsymmetricSignatureCrypto SDK::KMSAsymmetricSignatureCrypto() {
  return ServiceClient<gen::kmsasymmetricsignaturecrypto::KMSAsymmetricSignatureCrypto>();
}
// A group of its own beside SDK::KMS, with its own type and so its own ServiceClient instance.
gen::kmscrypto::KMSCrypto SDK::KMSCrypto() { return ServiceClient<gen::kmscrypto::KMSCrypto>(); }
gen::kubernetes::Kubernetes SDK::Kubernetes() { return ServiceClient<gen::kubernetes::Kubernetes>(); }
gen::loadbalancer::LoadBalancer SDK::LoadBalancer() { return ServiceClient<gen::loadbalancer::LoadBalancer>(); }
gen::loadbalanceralpha::LoadBalancerAlpha SDK::LoadBalancerAlpha() {
  return ServiceClient<gen::loadbalanceralpha::LoadBalancerAlpha>();
}
// The user-side group. Its Agent() and Test() return clients from the api::v1 package, which are
// different types from those of the same names in the agent-side group.
gen::loadtesting::Loadtesting SDK::Loadtesting() { return ServiceClient<gen::loadtesting::Loadtesting>(); }
// The agent-side group, on the endpoint "loadtesting/agent-api". Code that moves between the two
// groups has to change its request types too, as these clients come from the agent::v1 package.
gen::loadtesting::agentapi::LoadtestingAgentAPI SDK::LoadtestingAgent() {
  return ServiceClient<gen::loadtesting::agentapi::LoadtestingAgentAPI>();
}
// LogIngestion, LogReading, Logging and Logs are four separate groups with similar names; the
// template argument has to match the return type in each.
gen::logingestion::LogIngestion SDK::LogIngestion() { return ServiceClient<gen::logingestion::LogIngestion>(); }
gen::logreading::LogReading SDK::LogReading() { return ServiceClient<gen::logreading::LogReading>(); }
gen::logging::Logging SDK::Logging() { return ServiceClient<gen::logging::Logging>(); }
gen::logs::Logs SDK::Logs() { return ServiceClient<gen::logs::Logs>(); }
gen::monitoring::Monitoring SDK::Monitoring() { return ServiceClient<gen::monitoring::Monitoring>(); }
gen::organizationmanager::OrganizationManager SDK::OrganizationManager() {
  return ServiceClient<gen::organizationmanager::OrganizationManager>();
}
// Built directly from its own type, not by way of the OrganizationManager group, although its
// namespace is nested there.
gen::organizationmanager::oslogin::OrganizationManagerOSLogin SDK::OrganizationManagerOSLogin() {
  return ServiceClient<gen::organizationmanager::oslogin::OrganizationManagerOSLogin>();
}
gen::organizationmanager::saml::OrganizationManagerSAML SDK::OrganizationManagerSAML() {
  return ServiceClient<gen::organizationmanager::saml::OrganizationManagerSAML>();
}
gen::resourcemanager::ResourceManager SDK::ResourceManager() {
  return ServiceClient<gen::resourcemanager::ResourceManager>();
}
// This is the SAML group of iam; the one of organizationmanager is SDK::OrganizationManagerSAML.
gen::iam::saml::SAML SDK::SAML() { return ServiceClient<gen::iam::saml::SAML>(); }
gen::safebinpayload::SafebinPayload SDK::SafebinPayload() {
  return ServiceClient<gen::safebinpayload::SafebinPayload>();
}
gen::safebinsecret::SafebinSecret SDK::SafebinSecret() { return ServiceClient<gen::safebinsecret::SafebinSecret>(); }
gen::storageapi::StorageAPI SDK::StorageAPI() { return ServiceClient<gen::storageapi::StorageAPI>(); }
// The accessor and its type share no name: VDI returns the CloudDesktop group.
gen::clouddesktop::CloudDesktop SDK::VDI() { return ServiceClient<gen::clouddesktop::CloudDesktop>(); }
gen::vpc::VPC SDK::VPC() { return ServiceClient<gen::vpc::VPC>(); }
gen::velora::Velora SDK::Velora() { return ServiceClient<gen::velora::Velora>(); }
gen::webwarden::Webwarden SDK::Webwarden() { return ServiceClient<gen::webwarden::Webwarden>(); }
gen::zvdb::ZVDB SDK::ZVDB() { return ServiceClient<gen::zvdb::ZVDB>(); }
gen::zedoradeduve::ZedoRadeduve SDK::ZedoRadeduve() { return ServiceClient<gen::zedoradeduve::ZedoRadeduve>(); }
// From here on ServiceClient is given a single generated client instead of a group, so the caller
// can invoke methods on the result directly. The om:: prefix is needed in the body, where the
// unqualified name would mean this member function.
om::GroupMappingServiceClient SDK::GroupMappingServiceClient() {
  return ServiceClient<om::GroupMappingServiceClient>();
}
// The spelling differs between the two sides: the accessor writes OSLogin and the generated type
// OsLogin, as with UserSSHKey and UserSshKey below.
om::OsLoginServiceClient SDK::OSLoginServiceClient() { return ServiceClient<om::OsLoginServiceClient>(); }
om::UserSshKeyServiceClient SDK::UserSSHKeyServiceClient() { return ServiceClient<om::UserSshKeyServiceClient>(); }
::zarvok::cloud::operation::OperationServiceClient SDK::Operation() {
  // Also a single client, so Operation() has no further accessor between it and the service's
  // methods.
  return ServiceClient<::zarvok::cloud::operation::OperationServiceClient>();
}

::sdk::AI SDK::AI() { return ::sdk::AI(this); }
::sdk::IoT SDK::IoT() { return ::sdk::IoT(this); }
::sdk::MDB SDK::MDB() { return ::sdk::MDB(this); }
::sdk::Marketplace SDK::Marketplace() { return ::sdk::Marketplace(this); }
::sdk::Serverless SDK::Serverless() { return ::sdk::Serverless(this); }

}  // namespace sdk
