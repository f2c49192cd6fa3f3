#include "pkg/netconn/server_roots.h"

#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/fs/fs.h"
#include "pkg/strutil/case.h"

namespace pkg::netconn {

namespace {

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

std::string ProcessEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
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

ChosenRoots ChooseServerRoots(const std::string& pem_roots, const RootsChoice& choice) {
  const GetEnvFunc getenv = choice.getenv ? choice.getenv : GetEnvFunc(ProcessEnv);
  auto from_pem = [](const std::string& pem, const std::string& source, const std::string& none) {
    auto v = ChainVerifier::FromPEM(pem);
    if (!v.ok()) return ChosenRoots{.error = fendral::errors::Plain(none)};
    return ChosenRoots{.verifier = *v, .source = source};
  };
  if (!pem_roots.empty()) return from_pem(pem_roots, "the given roots", "the given roots hold no certificate");

  auto& fs = pkg::fs::OsFileSystem::Instance();
  // A roots file that cannot be read is passed over, as the runtime does.
  if (std::string file = getenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"); !file.empty()) {
    auto text = pkg::fs::ReadFile(fs, file, pkg::fs::kSmallFileLimit);
    if (text.ok()) return from_pem(*text, "roots file " + file, "roots file " + file + " holds no certificate");
    if (choice.warn)
      choice.warn(fmt::format("Roots file {} not read: {}", file, fendral::errors::TextOf(text.error())));
  }
  // The runtime's own switches of its system roots keep their meaning: off,
  // it uses the roots it ships; a roots directory of its own is read whole.
  if (IsOn(getenv("GRPC_NOT_USE_SYSTEM_SSL_ROOTS"))) return ChosenRoots{.source = "the runtime's default roots"};
  if (std::string dir = getenv("GRPC_SYSTEM_SSL_ROOTS_DIR"); !dir.empty()) {
    if (auto v = ChainVerifier::FromPEM(ReadDirFiles(dir)); v.ok()) {
      return ChosenRoots{.verifier = *v, .source = "roots directory " + dir};
    }
  }

  const RootsPlaces& places = choice.places ? *choice.places : UsualRootsPlaces();
  std::vector<std::string> dirs;
  for (const auto& dir : Split(getenv("SSL_CERT_DIR"), ':')) {
    if (IsHashedDir(dir)) dirs.push_back(dir);
  }
  for (size_t i = 0; dirs.empty() && i < places.hashed_dirs.size(); ++i) {
    if (IsHashedDir(places.hashed_dirs[i])) dirs.push_back(places.hashed_dirs[i]);
  }
  if (!dirs.empty()) {
    ChosenRoots chosen{.verifier = ChainVerifier::FromHashedDirs(dirs), .source = "hashed directories"};
    for (const auto& dir : dirs) chosen.source += " " + dir;
    return chosen;
  }
  for (const auto& file : places.bundle_files) {
    auto text = pkg::fs::ReadFile(fs, file, pkg::fs::kSmallFileLimit);
    if (text.ok()) return from_pem(*text, "bundle file " + file, "bundle file " + file + " holds no certificate");
  }
  return ChosenRoots{.source = "the runtime's default roots"};
}

}  // namespace pkg::netconn
