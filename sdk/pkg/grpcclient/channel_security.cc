#include "sdk/pkg/grpcclient/channel_security.h"

#include <openssl/x509.h>

#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include <cstdlib>
#include <filesystem>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/fs/fs.h"
#include "pkg/strutil/case.h"

namespace sdk::grpcclient {

namespace {

using pkg::netconn::ChainVerifier;
namespace gx = grpc::experimental;

// A self-signed root whose key was thrown away. The runtime needs a root of
// its own or it loads its whole default bundle; the server's chain is never
// checked against this one, only in the verifier below.
constexpr char kPlaceholderRoot[] = R"(-----BEGIN CERTIFICATE-----
MIIBVTCCAQegAwIBAgIUOqIwzFcCw0ty7GhlmsIh+VbNEpQwBQYDK2VwMB8xHTAb
BgNVBAMMFG9ydSBwbGFjZWhvbGRlciByb290MCAXDTI2MTIyODAyMTA0OFoYDzIx
MjYxMjA0MDIxMDQ4WjAfMR0wGwYDVQQDDBRvcnUgcGxhY2Vob2xkZXIgcm9vdDAq
MAUGAytlcAMhAD7h1MgXj7ZycXpwzihdk91shRaZV/5mhLPqLnfkZ6LKo1MwUTAd
BgNVHQ4EFgQUQJPikeh7muOLUkyRz+57aPMr34MwHwYDVR0jBBgwFoAUQJPikeh7
muOLUkyRz+57aPMr34MwDwYDVR0TAQH/BAUwAwEB/zAFBgMrZXADQQBRUpcjDGeo
tpVZpMoqOHYLZK87z7tVC1F6HTXTiWwE+y257uUJ+ekzMxQuWwYwnGBPDOtG4P9r
LGZdUE046ykJ
-----END CERTIFICATE-----
)";

// The host of a target name ("host", "host:port", "[v6]:port").
std::string HostOf(std::string_view target) {
  if (!target.empty() && target.front() == '[') {
    size_t close = target.find(']');
    if (close != std::string_view::npos) return std::string(target.substr(1, close - 1));
  }
  size_t colon = target.rfind(':');
  if (colon != std::string_view::npos && target.find(':') == colon) target = target.substr(0, colon);
  return std::string(target);
}

// Checks each handshake's chain and remembers why the last one was refused.
class ServerChainCheck : public gx::ExternalCertificateVerifier {
 public:
  ServerChainCheck(std::shared_ptr<const ChainVerifier> verifier, std::shared_ptr<ServerRefusal> refusal)
      : verifier_(std::move(verifier)), refusal_(std::move(refusal)) {}

  bool Verify(gx::TlsCustomVerificationCheckRequest* request, std::function<void(grpc::Status)>,
              grpc::Status* sync_status) override {
    grpc::string_ref chain = request->peer_cert_full_chain();
    grpc::string_ref target = request->target_name();
    std::string host = HostOf(std::string_view(target.data(), target.size()));
    auto reason = verifier_->Verify(std::string_view(chain.data(), chain.size()), host);
    if (!reason) {
      *sync_status = grpc::Status::OK;
      return true;
    }
    std::string text = "the server's certificate for " + host + " could not be verified: " + *reason;
    refusal_->Set(text);
    *sync_status = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, text);
    return true;
  }

  void Cancel(gx::TlsCustomVerificationCheckRequest*) override {}

 private:
  std::shared_ptr<const ChainVerifier> verifier_;
  std::shared_ptr<ServerRefusal> refusal_;
};

gx::TlsChannelCredentialsOptions PlaceholderRootOptions() {
  gx::TlsChannelCredentialsOptions options;
  options.set_certificate_provider(std::make_shared<gx::StaticDataCertificateProvider>(kPlaceholderRoot));
  options.watch_root_certs();
  // The runtime's own chain check would run against the placeholder.
  options.set_verify_server_certs(false);
  return options;
}

std::vector<std::string> Split(const std::string& list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(sep, start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool IsOn(std::string value) {
  value = pkg::strutil::ToLower(value);
  return !value.empty() && value != "0" && value != "false" && value != "no";
}

// The content of every regular file in the directory, one after the other.
std::string ReadDirFiles(const std::string& dir) {
  std::string out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    auto text = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), entry.path().string(), pkg::fs::kSmallFileLimit);
    if (text.ok()) out += *text + "\n";
  }
  return out;
}

}  // namespace

const RootsPlaces& UsualRootsPlaces() {
  static const RootsPlaces* places = [] {
    pkg::crypto::InitOpenSSL();
    return new RootsPlaces{
        .hashed_dirs = {X509_get_default_cert_dir(), "/etc/ssl/certs", "/etc/pki/ca-trust/extracted/pem/directory-hash",
                        "/system/etc/security/cacerts", "/usr/local/share/certs", "/etc/openssl/certs"},
        .bundle_files = {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                         "/etc/ssl/ca-bundle.pem", "/etc/pki/tls/cacert.pem",
                         "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", "/etc/ssl/cert.pem"},
    };
  }();
  return *places;
}

ServerRoots::ServerRoots(std::string pem_roots, GetEnvFunc getenv, const RootsPlaces* places)
    : pem_roots_(std::move(pem_roots)), getenv_(std::move(getenv)), places_(places) {
  if (!getenv_) {
    getenv_ = [](const char* name) {
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };
  }
}

fendral::errors::Result<std::shared_ptr<const ChainVerifier>> ServerRoots::Verifier() {
  std::call_once(once_, [this] { Choose(); });
  if (error_) return error_;
  return verifier_;
}

std::string ServerRoots::Source() {
  std::call_once(once_, [this] { Choose(); });
  return source_;
}

void ServerRoots::Choose() {
  auto from_pem = [this](const std::string& pem, const std::string& source, const std::string& none) {
    auto v = ChainVerifier::FromPEM(pem);
    if (!v.ok()) {
      error_ = fendral::errors::Plain(none);
      return;
    }
    verifier_ = *v;
    source_ = source;
  };
  if (!pem_roots_.empty()) return from_pem(pem_roots_, "the given roots", "the given roots hold no certificate");

  auto& fs = pkg::fs::OsFileSystem::Instance();
  // A roots file that cannot be read is passed over, as the runtime does.
  if (std::string file = getenv_("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"); !file.empty()) {
    auto text = pkg::fs::ReadFile(fs, file, pkg::fs::kSmallFileLimit);
    if (text.ok()) return from_pem(*text, "roots file " + file, "roots file " + file + " holds no certificate");
    api::log::grpcbridge::Forward(
        api::log::Level::kWarn, fmt::format("Roots file {} not read: {}", file, fendral::errors::TextOf(text.error())));
  }
  // The runtime's own switches of its system roots keep their meaning: off,
  // it uses the roots it ships; a roots directory of its own is read whole.
  if (IsOn(getenv_("GRPC_NOT_USE_SYSTEM_SSL_ROOTS"))) {
    source_ = "the runtime's default roots";
    return;
  }
  if (std::string dir = getenv_("GRPC_SYSTEM_SSL_ROOTS_DIR"); !dir.empty()) {
    std::string pem = ReadDirFiles(dir);
    if (auto v = ChainVerifier::FromPEM(pem); v.ok()) {
      verifier_ = *v;
      source_ = "roots directory " + dir;
      return;
    }
  }

  const RootsPlaces& places = places_ ? *places_ : UsualRootsPlaces();
  std::vector<std::string> dirs;
  for (const auto& dir : Split(getenv_("SSL_CERT_DIR"), ':')) {
    if (pkg::netconn::IsHashedDir(dir)) dirs.push_back(dir);
  }
  for (size_t i = 0; dirs.empty() && i < places.hashed_dirs.size(); ++i) {
    if (pkg::netconn::IsHashedDir(places.hashed_dirs[i])) dirs.push_back(places.hashed_dirs[i]);
  }
  if (!dirs.empty()) {
    verifier_ = ChainVerifier::FromHashedDirs(dirs);
    source_ = "hashed directories";
    for (const auto& dir : dirs) source_ += " " + dir;
    return;
  }
  for (const auto& file : places.bundle_files) {
    auto text = pkg::fs::ReadFile(fs, file, pkg::fs::kSmallFileLimit);
    if (text.ok()) return from_pem(*text, "bundle file " + file, "bundle file " + file + " holds no certificate");
  }
  source_ = "the runtime's default roots";
}

void ServerRefusal::Set(std::string text) {
  std::lock_guard lock(mu_);
  text_ = std::move(text);
}

std::optional<std::string> ServerRefusal::Get() const {
  std::lock_guard lock(mu_);
  return text_;
}

fendral::errors::Result<ChannelSecurity> NewChannelSecurity(Security security, ServerRoots& roots) {
  switch (security) {
    case Security::kPlaintext:
      return ChannelSecurity{grpc::InsecureChannelCredentials(), nullptr};
    case Security::kTLSSkipVerify: {
      gx::TlsChannelCredentialsOptions options = PlaceholderRootOptions();
      options.set_check_call_host(false);
      options.set_certificate_verifier(std::make_shared<gx::NoOpCertificateVerifier>());
      return ChannelSecurity{gx::TlsCredentials(options), nullptr};
    }
    case Security::kTLS:
      break;
  }
  ORU_ASSIGN_OR_RETURN(std::shared_ptr<const ChainVerifier> verifier, roots.Verifier());
  if (!verifier) return ChannelSecurity{grpc::SslCredentials(grpc::SslCredentialsOptions()), nullptr};
  auto refusal = std::make_shared<ServerRefusal>();
  gx::TlsChannelCredentialsOptions options = PlaceholderRootOptions();
  options.set_certificate_verifier(gx::ExternalCertificateVerifier::Create<ServerChainCheck>(verifier, refusal));
  return ChannelSecurity{gx::TlsCredentials(options), refusal};
}

}  // namespace sdk::grpcclient
