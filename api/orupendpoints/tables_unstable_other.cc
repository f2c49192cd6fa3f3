// Endpoint rows of the internal, test and partner tables; addresses are "host:port".

#include "api/orupendpoints/tables.h"

namespace api::orupendpoints {
namespace {

// 13 prefixes.
constexpr TableEntry kUnstableBrevaneAwsPreprod[] = {
    {"iam", "iam.unstable.brevane-aws-preprod.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.brevane-aws-preprod.zarvok.example:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.brevane-aws-preprod.zarvok.example:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.brevane-aws-preprod.zarvok.example:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.brevane-aws-preprod.zarvok.example:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.brevane-aws-preprod.zarvok.example:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.brevane-aws-preprod.zarvok.example:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.brevane-aws-preprod.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.brevane-aws-preprod.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.brevane-aws-preprod.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.unstable.brevane-aws-preprod.zarvok.example:6327", EntryOption::kNone},
    {"oauth", "oauth.unstable.brevane-aws-preprod.zarvok.example:8655", EntryOption::kNone},
    {"iam.v1.ServiceAccountService", "iam.unstable.brevane-aws-preprod.zarvok.example:4283", EntryOption::kNone},
};

// 13 prefixes.
constexpr TableEntry kUnstableBrevaneAwsProd[] = {
    {"iam", "iam.unstable.brevane-aws-prod.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.brevane-aws-prod.zarvok.example:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.brevane-aws-prod.zarvok.example:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.brevane-aws-prod.zarvok.example:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.brevane-aws-prod.zarvok.example:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.brevane-aws-prod.zarvok.example:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.brevane-aws-prod.zarvok.example:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.brevane-aws-prod.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.brevane-aws-prod.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.brevane-aws-prod.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.unstable.brevane-aws-prod.zarvok.example:6327", EntryOption::kNone},
    {"oauth", "oauth.unstable.brevane-aws-prod.zarvok.example:8655", EntryOption::kNone},
    {"iam.v1.ServiceAccountService", "iam.unstable.brevane-aws-prod.zarvok.example:4283", EntryOption::kNone},
};

// 11 prefixes.
constexpr TableEntry kUnstableInternalDev[] = {
    {"iam", "iam.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
    {"team", "team.unstable.internal-dev.zarvok.example:443", EntryOption::kNone},
};

// 11 prefixes.
constexpr TableEntry kUnstableInternalPrestable[] = {
    {"iam", "iam.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
    {"team", "team.unstable.internal-prestable.zarvok.example:443", EntryOption::kNone},
};

// 18 prefixes.
constexpr TableEntry kUnstableInternalProd[] = {
    {"iam", "iam.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.internal-prod.zarvok.example:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.internal-prod.zarvok.example:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.internal-prod.zarvok.example:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.internal-prod.zarvok.example:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"oauth", "oauth.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"storage", "storage.unstable.internal-prod.zarvok.example:3366", EntryOption::kNone},
    {"zedoradeduve", "zedoradeduve.unstable.internal-prod.zarvok.example:8443", EntryOption::kNone},
    {"audittrails", "audittrails.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"loadtesting", "loadtesting.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"team", "team.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
    {"monitoring", "monitoring.unstable.internal-prod.zarvok.example:443", EntryOption::kNone},
};

// 32 prefixes.
constexpr TableEntry kUnstableTesting[] = {
    {"iam", "iam.unstable.testing.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.testing.zarvok.example:4282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.testing.zarvok.example:4282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.testing.zarvok.example:4284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.testing.zarvok.example:4286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.testing.zarvok.example:4282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.testing.zarvok.example:4290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.testing.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.testing.zarvok.example:4283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.testing.zarvok.example:4283", EntryOption::kNone},
    {"iam.v1.mfa", "iam-v1-mfa.unstable.testing.zarvok.example:6327", EntryOption::kNone},
    {"oauth", "oauth.unstable.testing.zarvok.example:8655", EntryOption::kNone},
    {"compute", "compute.unstable.testing.zarvok.example:9051", EntryOption::kNone},
    {"vpc", "network.unstable.testing.zarvok.example:9823", EntryOption::kNone},
    {"loadbalancer", "network.unstable.testing.zarvok.example:9823", EntryOption::kNone},
    {"kms", "kms.unstable.testing.zarvok.example:8443", EntryOption::kNone},
    {"kms.v1.SymmetricCryptoService", "kms-crypto.unstable.testing.zarvok.example:8443", EntryOption::kNone},
    {"dns", "dns.unstable.testing.zarvok.example:443", EntryOption::kNone},
    {"instancegroup", "instancegroup.unstable.testing.zarvok.example:443", EntryOption::kNone},
    {"quotamanager", "quotamanager.unstable.testing.zarvok.example:4224", EntryOption::kNone},
    {"zvdb", "zvdb.unstable.testing.zarvok.example:2135", EntryOption::kNone},
    {"internal1", "internal1.unstable.testing.zarvok.example:443", EntryOption::kNone},
    {"cic", "cic.unstable.testing.zarvok.example:10223", EntryOption::kNone},
    {"cloudrouter", "cic.unstable.testing.zarvok.example:10223", EntryOption::kNone},
    {"healthcheck.v1alpha.inner.HealthCheckMaintenanceService", "network.unstable.testing.zarvok.example:9823", EntryOption::kNone},
    {"kms.v1.keystore.ExportableKeysService", "kms-crypto.unstable.testing.zarvok.example:8443", EntryOption::kNone},
    {"vpc.v1.vrouter", "vpc-v1-vrouter.unstable.testing.zarvok.example:8280", EntryOption::kNone},
    {"vpc.v1.inner.DiscoveryService", "vpc-v1-inner-discoveryservice.unstable.testing.zarvok.example:9933", EntryOption::kNone},
    {"vpc.v1.inner.SemaphoreService", "vpc-v1-inner-discoveryservice.unstable.testing.zarvok.example:9933", EntryOption::kNone},
    {"compute.v1.executor", "compute-v1-executor.unstable.testing.zarvok.example:9251", EntryOption::kNone},
    {"healthcheck.v1alpha", "healthcheck-v1alpha.unstable.testing.zarvok.example:4062", EntryOption::kNone},
    {"vpc.v1.node", "vpc-v1-node.unstable.testing.zarvok.example:5301", EntryOption::kNone},
};

// 14 prefixes.
constexpr TableEntry kUnstableCloudVM[] = {
    {"iam", "iam.unstable.cloudvm.zarvok.example:14283", EntryOption::kNone},
    {"iam.v1.IamTokenService", "iam-token.unstable.cloudvm.zarvok.example:14282", EntryOption::kNone},
    {"iam.v1.IamCredentialService", "iam-token.unstable.cloudvm.zarvok.example:14282", EntryOption::kNone},
    {"resourcemanager", "resourcemanager.unstable.cloudvm.zarvok.example:14284", EntryOption::kNone},
    {"servicecontrol", "servicecontrol.unstable.cloudvm.zarvok.example:14286", EntryOption::kNone},
    {"iam.v1.IamCookieService", "iam-token.unstable.cloudvm.zarvok.example:14282", EntryOption::kNone},
    {"organizationmanager", "organizationmanager.unstable.cloudvm.zarvok.example:14290", EntryOption::kNone},
    {"organizationmanager.v1.GroupService", "iam.unstable.cloudvm.zarvok.example:14283", EntryOption::kNone},
    {"organizationmanager.v1.console.GroupService", "iam.unstable.cloudvm.zarvok.example:14283", EntryOption::kNone},
    {"organizationmanager.v1.OsLoginService", "iam.unstable.cloudvm.zarvok.example:14283", EntryOption::kNone},
    {"compute", "compute.unstable.cloudvm.zarvok.example:19051", EntryOption::kNone},
    {"vpc", "network.unstable.cloudvm.zarvok.example:19823", EntryOption::kNone},
    {"loadbalancer", "network.unstable.cloudvm.zarvok.example:19823", EntryOption::kNone},
    {"vpc.v1.vrouter", "vpc-v1-vrouter.unstable.cloudvm.zarvok.example:8280", EntryOption::kNone},
};

// 17 prefixes.
constexpr TableEntry kUnstableHwBlueLab[] = {
    {"iam", "iam.unstable.hw-blue-lab.zarvok.example:14283", EntryOption::kSkipTLSVerify},
    {"iam.v1.IamTokenService", "iam-token.unstable.hw-blue-lab.zarvok.example:14282", EntryOption::kSkipTLSVerify},
    {"iam.v1.IamCredentialService", "iam-token.unstable.hw-blue-lab.zarvok.example:14282", EntryOption::kSkipTLSVerify},
    {"resourcemanager", "resourcemanager.unstable.hw-blue-lab.zarvok.example:14284", EntryOption::kSkipTLSVerify},
    {"servicecontrol", "servicecontrol.unstable.hw-blue-lab.zarvok.example:14286", EntryOption::kSkipTLSVerify},
    {"compute", "compute.unstable.hw-blue-lab.zarvok.example:19051", EntryOption::kSkipTLSVerify},
    {"vpc", "network.unstable.hw-blue-lab.zarvok.example:19823", EntryOption::kSkipTLSVerify},
    {"loadbalancer", "network.unstable.hw-blue-lab.zarvok.example:19823", EntryOption::kSkipTLSVerify},
    {"kms", "kms.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"kms.v1.SymmetricCryptoService", "kms-crypto.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"dns", "dns.unstable.hw-blue-lab.zarvok.example:443", EntryOption::kNone},
    {"instancegroup", "instancegroup.unstable.hw-blue-lab.zarvok.example:19443", EntryOption::kPlaintext},
    {"certificatemanager.v1.CertificateContentService", "certificate-manager-data.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"safebin", "safebin.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"safebin.v1.PayloadService", "safebin-v1-payloadservice.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"safebin.v1.SecretFinderService", "safebin.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
    {"certificatemanager", "certificatemanager.unstable.hw-blue-lab.zarvok.example:8443", EntryOption::kNone},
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
