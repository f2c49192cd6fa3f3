// Short-lived OS Login identities: a fresh RSA key, its public-key text and
// the organization manager's signature of it as an OpenSSH user certificate.
//
//   ORU_ASSIGN_OR_RETURN(PrivateKey key, GeneratePrivateKey());
//   ORU_ASSIGN_OR_RETURN(IssuedCertificate cert,
//                        GenerateCertificate(ctx, *sdk, {Scope::kCloud, cloud_id}, login, *key));
//   // cert.user is the certificate's first principal; cert.text goes to "<key>-cert.pub".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "cli/pkg/resourcecmd/described.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/organizationmanager/v1/ssh_certificate_service.pb.h"

namespace cli::public_::compute::oslogin {

struct PrivateKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, PrivateKeyFree>;

// A new 2048-bit RSA key of two primes from the system's random source.
fendral::errors::Result<PrivateKey> GeneratePrivateKey();

// The "ssh-rsa" wire form of an RSA key's public half.
fendral::errors::Result<std::string> PublicKeyWire(const EVP_PKEY& key);
// "ssh-rsa <Base64 of the wire form>", with no comment and no line break.
fendral::errors::Result<std::string> AuthorizedKeyText(const EVP_PKEY& key);
// The private key as one PEM block of its PKCS #1 encoding
// ("-----BEGIN RSA PRIVATE KEY-----"), unencrypted, with no headers.
fendral::errors::Result<std::string> PrivateKeyPEM(const EVP_PKEY& key);

// Whom a certificate is issued in: a cloud or an organization.
struct Scope {
  enum Kind { kCloud, kOrganization };
  Kind kind = kCloud;
  std::string id;

  // "cloud-id" or "organization-id", as the exported file names say it.
  std::string_view Key() const { return kind == kCloud ? "cloud-id" : "organization-id"; }
};

// The signing request: the scope, `os_login` only for a non-empty login,
// and the public-key text.
zarvok::cloud::organizationmanager::v1::GenerateSshCertificateRequest GenerateRequest(
    const Scope& scope, const std::string& login, const std::string& public_key_text);

// What GenerateCertificate gives: the certificate line exactly as received,
// its parse, and its first valid principal.
struct IssuedCertificate {
  std::string text;
  Certificate certificate;
  std::string user;
};

// Signs the key's public half through the SSH certificate service. The
// public-key text sent is the key's authorized-keys text followed by
// " comment". Errors: "generate public key: ...", "generate certificate:
// ...", "parse certificate: ...", "invalid ssh certificate was received from
// organization manager" and "resolve user name: empty principals in the
// certificate".
fendral::errors::Result<IssuedCertificate> GenerateCertificate(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                               const Scope& scope, const std::string& login,
                                                               const EVP_PKEY& key);

// ".ssh" in the home directory named by HOME (an error when HOME is empty),
// created with its missing parents at mode 0700: keys live there.
fendral::errors::Result<std::string> SshDirPath();

// The call GenerateCertificate makes, for the command tree's self-check.
resourcecmd::MethodUse GenerateUse();

}  // namespace cli::public_::compute::oslogin
