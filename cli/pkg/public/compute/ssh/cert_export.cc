#include <fmt/format.h>

#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/oslogin/oslogin.h"
#include "cli/pkg/public/compute/ssh/ssh.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/fs.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::compute::ssh {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// A part of a file name must not leave the directory or cut the name short.
Error CheckNamePart(std::string_view what, const std::string& value) {
  if (value.find('/') != std::string::npos || value.find('\0') != std::string::npos) {
    return framework::clierrors::Newf("refusing {} {} in a file name: it holds \"/\" or NUL", what,
                                      pkg::strutil::Quote(value));
  }
  return nullptr;
}

class CertExport : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&directory_, "directory", "", "", "Path to directory with exported credentials.");
    fs.String(&cert_login_, "login", "", "", "Certificate owner login.");
    fs.String(&organization_id_, "organization-id", "", "", "Set the ID of the organization to use.");
    fs.String(&cloud_id_, "cloud-id", "", "", "Set the ID of the cloud to use.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(oslogin::Scope scope, ChooseScope(config));
    ORU_RETURN_IF_ERROR(CheckNamePart("scope id", scope.id));
    std::string dir = directory_;
    if (dir.empty()) {
      ORU_ASSIGN_OR_RETURN(dir, oslogin::SshDirPath());
    }
    ORU_ASSIGN_OR_RETURN(oslogin::PrivateKey key, oslogin::GeneratePrivateKey());
    ORU_ASSIGN_OR_RETURN(oslogin::IssuedCertificate issued,
                         oslogin::GenerateCertificate(ctx, *sdk, scope, cert_login_, *key));
    ORU_RETURN_IF_ERROR(CheckNamePart("principal", issued.user));
    const std::string identity = pkg::fs::Join(dir, fmt::format("oru-{}-{}-{}", scope.Key(), scope.id, issued.user));
    const std::string certificate = identity + "-cert.pub";
    ORU_ASSIGN_OR_RETURN(std::string pem, oslogin::PrivateKeyPEM(*key));
    ORU_RETURN_IF_ERROR(config::WriteSecretFile(identity, pem));
    ORU_RETURN_IF_ERROR(config::WriteSecretFile(certificate, issued.text));
    return encoder::Value::Plain("string", fmt::format("Identity: {}\nCertificate: {}", identity, certificate));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override { return {oslogin::GenerateUse()}; }

 private:
  Result<oslogin::Scope> ChooseScope(const config::Config& config) const {
    if (!organization_id_.empty()) return oslogin::Scope{oslogin::Scope::kOrganization, organization_id_};
    if (!cloud_id_.empty()) return oslogin::Scope{oslogin::Scope::kCloud, cloud_id_};
    if (!config.OrganizationID.empty()) return oslogin::Scope{oslogin::Scope::kOrganization, config.OrganizationID};
    if (!config.CloudID.empty()) return oslogin::Scope{oslogin::Scope::kCloud, config.CloudID};
    return framework::clierrors::New("\"organization-id\" or \"cloud-id\" should be set");
  }

  std::string directory_;
  std::string cert_login_;
  std::string organization_id_;
  std::string cloud_id_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewCertExport() { return std::make_shared<CertExport>(); }

}  // namespace cli::public_::compute::ssh
