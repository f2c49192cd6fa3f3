#include "cli/pkg/public/compute/oslogin/oslogin.h"

#include <cstdlib>

#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include "cli/pkg/resourcecmd/described.h"
#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/fs/fs.h"
#include "pkg/ssh/keys.h"
#include "pkg/strutil/base64.h"
#include "sdk/gen/organizationmanager/oslogin/oslogin.h"
#include "zarvok/cloud/organizationmanager/v1/ssh_certificate_service.oru.pb.h"

namespace cli::public_::compute::oslogin {

namespace {

namespace om = ::zarvok::cloud::organizationmanager::v1;
using fendral::errors::Result;

fendral::errors::Error OpenSSLError(std::string_view what) {
  unsigned long code = ERR_get_error();
  char buf[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return fendral::errors::Plain(std::string(what) + ": " + buf);
}

}  // namespace

Result<PrivateKey> GeneratePrivateKey() {
  pkg::crypto::InitOpenSSL();
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                   EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_primes(ctx.get(), 2) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1) {
    return OpenSSLError("generate RSA key");
  }
  return PrivateKey(key);
}

Result<std::string> PublicKeyWire(const EVP_PKEY& key) {
  if (EVP_PKEY_is_a(&key, "RSA") != 1) return fendral::errors::Plain("not an RSA key");
  return pkg::ssh::PublicKeyBlob(key);
}

Result<std::string> AuthorizedKeyText(const EVP_PKEY& key) {
  ORU_ASSIGN_OR_RETURN(std::string wire, PublicKeyWire(key));
  return "ssh-rsa " + pkg::strutil::Base64(wire);
}

Result<std::string> PrivateKeyPEM(const EVP_PKEY& key) {
  // The "type-specific" structure of an RSA key is PKCS #1.
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> enc(
      OSSL_ENCODER_CTX_new_for_pkey(&key, EVP_PKEY_KEYPAIR, "PEM", "type-specific", nullptr), OSSL_ENCODER_CTX_free);
  unsigned char* data = nullptr;
  size_t len = 0;
  if (!enc || OSSL_ENCODER_CTX_get_num_encoders(enc.get()) == 0 || OSSL_ENCODER_to_data(enc.get(), &data, &len) != 1) {
    return OpenSSLError("encode private key");
  }
  std::string pem(reinterpret_cast<char*>(data), len);
  OPENSSL_clear_free(data, len);
  return pem;
}

om::GenerateSshCertificateRequest GenerateRequest(const Scope& scope, const std::string& login,
                                                  const std::string& public_key_text) {
  om::GenerateSshCertificateRequest req;
  if (scope.kind == Scope::kCloud) {
    req.set_cloud_id(scope.id);
  } else {
    req.set_organization_id(scope.id);
  }
  if (!login.empty()) req.set_os_login(login);
  req.set_public_key(public_key_text);
  return req;
}

Result<IssuedCertificate> GenerateCertificate(const pkg::context::Context& ctx, sdk::SDK& sdk, const Scope& scope,
                                              const std::string& login, const EVP_PKEY& key) {
  auto text = AuthorizedKeyText(key);
  if (!text.ok()) return fendral::errors::WithMessage(text.error(), "generate public key");
  auto reply = sdk.OrganizationManagerOSLogin().SshCertificate().Generate(
      ctx, GenerateRequest(scope, login, *text + " comment"));
  if (!reply.ok()) return fendral::errors::WithMessage(reply.error(), "generate certificate");
  const std::string& signed_certificate = reply->signed_certificate();
  auto parsed = ParseAuthorizedKey(signed_certificate);
  if (!parsed.ok()) return fendral::errors::WithMessage(parsed.error(), "parse certificate");
  ORU_ASSIGN_OR_RETURN(std::optional<Certificate> cert, ParseCertificate(*parsed));
  if (!cert) return fendral::errors::Plain("invalid ssh certificate was received from organization manager");
  if (cert->valid_principals.empty()) {
    return fendral::errors::WithMessage(fendral::errors::Plain("empty principals in the certificate"),
                                        "resolve user name");
  }
  std::string user = cert->valid_principals.front();
  return IssuedCertificate{.text = signed_certificate, .certificate = std::move(*cert), .user = std::move(user)};
}

Result<std::string> SshDirPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return fendral::errors::Plain("cannot find the home directory: HOME is not set");
  }
  std::string dir = pkg::fs::Join(home, ".ssh");
  ORU_RETURN_IF_ERROR(pkg::fs::OsFileSystem::Instance().MkdirAll(dir, 0700));
  return dir;
}

resourcecmd::MethodUse GenerateUse() {
  return {.method = "zarvok.cloud.organizationmanager.v1.SshCertificateService.Generate",
          .request_fields = {"cloud_id", "organization_id", "os_login", "public_key"},
          .reply_fields = {"signed_certificate"}};
}

}  // namespace cli::public_::compute::oslogin
