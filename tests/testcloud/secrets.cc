#include "tests/testcloud/secrets.h"

#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace tests::testcloud {

namespace {

using SecretSet = std::set<std::pair<std::string, std::string>>;  // value, kind

struct Registry {
  std::mutex mu;
  // The program's scope first, then each open scope, the innermost last.
  std::vector<SecretSet> scopes = std::vector<SecretSet>(1);
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void AddSecret(const std::string& kind, const std::string& value) {
  if (value.size() < kMinSecretLength) return;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.scopes.back().emplace(value, kind);
}

void AddPemLines(const std::string& kind, const std::string& pem) {
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The armour lines are the same for every PEM text; the short last line
    // of the body says too little to be told from ordinary text.
    if (line.starts_with("-----") || line.size() < 16) continue;
    AddSecret(kind, line);
  }
}

void AddPrivateKey(const std::string& pem) { AddPemLines("private key", pem); }

std::vector<Secret> Secrets() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  SecretSet all;
  for (const SecretSet& scope : r.scopes) all.insert(scope.begin(), scope.end());
  std::vector<Secret> out;
  for (const auto& [value, kind] : all) out.push_back({kind, value});
  return out;
}

void OpenSecretScope() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.scopes.emplace_back();
}

void CloseSecretScope() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  // The program's own scope is never closed.
  if (r.scopes.size() > 1) r.scopes.pop_back();
}

}  // namespace tests::testcloud
