#include "tests/testcloud/secrets.h"

#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace tests::testcloud {

namespace {

struct Registry {
  std::mutex mu;
  std::set<std::pair<std::string, std::string>> secrets;  // value, kind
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
  r.secrets.emplace(value, kind);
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
  std::vector<Secret> out;
  for (const auto& [value, kind] : r.secrets) out.push_back({kind, value});
  return out;
}

}  // namespace tests::testcloud
