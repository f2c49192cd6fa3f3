// Endpoint rows of the internal, test and partner tables; addresses are "host:port".

#include "api/orupendpoints/tables.h"

namespace api::orupendpoints {
namespace {

// 13 prefixes.
constexpr TableEntry kUnstableBrevaneAwsPreprod[] = {
    {"iam", "iam.private-api.brevane-aws-preprod.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.brevane-aws-preprod.zarvok.net:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.brevane-aws-preprod.zarvok.net:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.brevane-aws-preprod.zarvok.net:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.brevane-aws-preprod.zarvok.net:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.brevane-aws-preprod.zarvok.net:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.brevane-aws-preprod.zarvok.net:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.brevane-aws-preprod.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.brevane-aws-preprod.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.brevane-aws-preprod.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.private-api.brevane-aws-preprod.zarvok.net:6327", EntryOption::kNone},
    {"oauth", "oauth.private-api.brevane-aws-preprod.zarvok.net:8655", EntryOption::kNone},
    {"iam.v1.ServiceAccountService", "iam.private-api.brevane-aws-preprod.zarvok.net:4283", EntryOption::kNone},
};

// 13 prefixes.
constexpr TableEntry kUnstableBrevaneAwsProd[] = {
    {"iam", "iam.private-api.brevane-aws.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.brevane-aws.zarvok.net:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.brevane-aws.zarvok.net:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.brevane-aws.zarvok.net:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.brevane-aws.zarvok.net:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.brevane-aws.zarvok.net:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.brevane-aws.zarvok.net:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.brevane-aws.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.brevane-aws.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.brevane-aws.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.private-api.brevane-aws.zarvok.net:6327", EntryOption::kNone},
    {"oauth", "oauth.private-api.brevane-aws.zarvok.net:8655", EntryOption::kNone},
    {"iam.v1.ServiceAccountService", "iam.private-api.brevane-aws.zarvok.net:4283", EntryOption::kNone},
};

// 11 prefixes.
constexpr TableEntry kUnstableInternalDev[] = {
    {"iam", "iam.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
    {"team", "team.private-api.dev.zarvok-team.net:443", EntryOption::kNone},
};

// 11 prefixes.
constexpr TableEntry kUnstableInternalPrestable[] = {
    {"iam", "iam.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
    {"team", "team.private-api.prestable.zarvok-team.net:443", EntryOption::kNone},
};

// 18 prefixes.
constexpr TableEntry kUnstableInternalProd[] = {
    {"iam", "iam.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.zarvok-team.net:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.zarvok-team.net:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.zarvok-team.net:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.zarvok-team.net:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"oauth", "oauth.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"storage", "storage.private-api.zarvok-team.net:3366", EntryOption::kNone},
    {"zedoradeduve", "zedoradeduve.private-api.zarvok-team.net:8443", EntryOption::kNone},
    {"audittrails", "audittrails.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"loadtesting", "loadtesting.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"team", "team.private-api.zarvok-team.net:443", EntryOption::kNone},
    {"monitoring", "monitoring.private-api.zarvok-team.net:443", EntryOption::kNone},
};

// 32 prefixes.
constexpr TableEntry kUnstableTesting[] = {
    {"iam", "iam.private-api.cloud-testing.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.cloud-testing.zarvok.net:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.cloud-testing.zarvok.net:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.cloud-testing.zarvok.net:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.cloud-testing.zarvok.net:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.cloud-testing.zarvok.net:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.cloud-testing.zarvok.net:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.cloud-testing.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.cloud-testing.zarvok.net:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.cloud-testing.zarvok.net:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.private-api.cloud-testing.zarvok.net:6327", EntryOption::kNone},
    {"oauth", "oauth.private-api.cloud-testing.zarvok.net:8655", EntryOption::kNone},
    {"compute", "compute.private-api.cloud-testing.zarvok.net:9051", EntryOption::kNone},
    {"vpc", "network.private-api.cloud-testing.zarvok.net:9823", EntryOption::kNone},
    {"loadbalancer", "network.private-api.cloud-testing.zarvok.net:9823", EntryOption::kNone},
    {"kms", "kms.private-api.cloud-testing.zarvok.net:8443", EntryOption::kNone},
    {"kms.v1.SymmetricCryptoService", "kms-crypto.private-api.cloud-testing.zarvok.net:8443", EntryOption::kNone},
    {"dns", "dns.private-api.cloud-testing.zarvok.net:443", EntryOption::kNone},
    {"instancegroup", "instancegroup.private-api.cloud-testing.zarvok.net:443", EntryOption::kNone},
    {"quotamanager", "quotamanager.private-api.cloud-testing.zarvok.net:4224", EntryOption::kNone},
    {"zvdb", "zvdb.private-api.cloud-testing.zarvok.net:2135", EntryOption::kNone},
    {"trailhead", "trailhead.private-api.cloud-testing.zarvok.net:443", EntryOption::kNone},
    {"cic", "cic.private-api.cloud-testing.zarvok.net:10223", EntryOption::kNone},
    {"cloudrouter", "cic.private-api.cloud-testing.zarvok.net:10223", EntryOption::kNone},
    {"healthcheck.v1alpha.inner.HealthCheckMaintenanceService", "network.private-api.cloud-testing.zarvok.net:9823", EntryOption::kNone},
    {"kms.v1.keystore.ExportableKeysService", "kms-crypto.private-api.cloud-testing.zarvok.net:8443", EntryOption::kNone},
    {"vpc.v1.vrouter", "vpc-v1-vrouter.private-api.cloud-testing.zarvok.net:8280", EntryOption::kNone},
    {"vpc.v1.inner.DiscoveryService", "vpc-v1-inner-discoveryservice.private-api.cloud-testing.zarvok.net:9933", EntryOption::kNone},
    {"vpc.v1.inner.SemaphoreService", "vpc-v1-inner-discoveryservice.private-api.cloud-testing.zarvok.net:9933", EntryOption::kNone},
    {"compute.v1.executor", "compute-v1-executor.private-api.cloud-testing.zarvok.net:9251", EntryOption::kNone},
    {"healthcheck.v1alpha", "healthcheck-v1alpha.private-api.cloud-testing.zarvok.net:4062", EntryOption::kNone},
    {"vpc.v1.node", "vpc-v1-node.private-api.cloud-testing.zarvok.net:5301", EntryOption::kNone},
};

// 14 prefixes.
constexpr TableEntry kUnstableCloudVM[] = {
    {"iam", "iam.private-api.cloudvm.zarvok.net:14283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.private-api.cloudvm.zarvok.net:14282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.private-api.cloudvm.zarvok.net:14282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.private-api.cloudvm.zarvok.net:14284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.private-api.cloudvm.zarvok.net:14286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.private-api.cloudvm.zarvok.net:14282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.private-api.cloudvm.zarvok.net:14290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.private-api.cloudvm.zarvok.net:14283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.private-api.cloudvm.zarvok.net:14283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.private-api.cloudvm.zarvok.net:14283", EntryOption::kNone},
    {"compute", "compute.private-api.cloudvm.zarvok.net:19051", EntryOption::kNone},
    {"vpc", "network.private-api.cloudvm.zarvok.net:19823", EntryOption::kNone},
    {"loadbalancer", "network.private-api.cloudvm.zarvok.net:19823", EntryOption::kNone},
    {"vpc.v1.vrouter", "vpc-v1-vrouter.private-api.cloudvm.zarvok.net:8280", EntryOption::kNone},
};

// 17 prefixes.
constexpr TableEntry kUnstableHwBlueLab[] = {
    {"iam", "iam.private-api.hw-blue.cloud-lab.zarvok.net:14283", EntryOption::kSkipTLSVerify},
    {"iam.v1.IamTokenService", "iam-token.private-api.hw-blue.cloud-lab.zarvok.net:14282", EntryOption::kSkipTLSVerify},
    {"iam.v1.IamCredentialService", "iam-token.private-api.hw-blue.cloud-lab.zarvok.net:14282", EntryOption::kSkipTLSVerify},
    {"resourcemanager", "resourcemanager.private-api.hw-blue.cloud-lab.zarvok.net:14284", EntryOption::kSkipTLSVerify},
    {"servicecontrol", "servicecontrol.private-api.hw-blue.cloud-lab.zarvok.net:14286", EntryOption::kSkipTLSVerify},
    {"compute", "compute.private-api.hw-blue.cloud-lab.zarvok.net:19051", EntryOption::kSkipTLSVerify},
    {"vpc", "network.private-api.hw-blue.cloud-lab.zarvok.net:19823", EntryOption::kSkipTLSVerify},
    {"loadbalancer", "network.private-api.hw-blue.cloud-lab.zarvok.net:19823", EntryOption::kSkipTLSVerify},
    {"kms", "kms.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"kms.v1.SymmetricCryptoService", "kms-crypto.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"dns", "dns.private-api.hw-blue.cloud-lab.zarvok.net:443", EntryOption::kNone},
    {"instancegroup", "instancegroup.private-api.hw-blue.cloud-lab.zarvok.net:19443", EntryOption::kPlaintext},
    {"certificatemanager.v1.CertificateContentService", "certificate-manager-data.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"safebin", "safebin.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"safebin.v1.PayloadService", "safebin-v1-payloadservice.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"safebin.v1.SecretFinderService", "safebin.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
    {"certificatemanager", "certificatemanager.private-api.hw-blue.cloud-lab.zarvok.net:8443", EntryOption::kNone},
};

}  // namespace

std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::BrevaneAwsPreprod() const { return BuildTable(kUnstableBrevaneAwsPreprod).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::BrevaneAwsProd() const { return BuildTable(kUnstableBrevaneAwsProd).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::InternalDev() const { return BuildTable(kUnstableInternalDev).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::InternalPrestable() const { return BuildTable(kUnstableInternalPrestable).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::InternalProd() const { return BuildTable(kUnstableInternalProd).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::Testing() const { return BuildTable(kUnstableTesting).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::CloudVM() const { return BuildTable(kUnstableCloudVM).Endpoints(); }
std::shared_ptr<orupsdk::PrefixEndpoints> unstableEndpoints::HwBlueLab() const { return BuildTable(kUnstableHwBlueLab).Endpoints(); }

}  // namespace api::orupendpoints
