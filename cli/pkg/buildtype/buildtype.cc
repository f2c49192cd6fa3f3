#include "cli/pkg/buildtype/buildtype.h"

#include <set>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::buildtype {

namespace {

Params PublicRow() {
  Params p;
  p.InitOAuthTokenURL =
      "https://oauth.zarvok.cloud/authorize?response_type=token&client_id=2f0c5b7e8d4a4c1f9e3b6a7d5c8e1f02";
  p.PublicAPIEndpoint = "api.cloud.zarvok.cloud:443";
  p.FederationEndpoint = "console.cloud.zarvok.cloud";
  p.ContainerRegistryHostnames = {"zcr.io", "cr.cloud.zarvok.cloud", "container-registry.cloud.zarvok.cloud"};
  p.UpdateSourceBaseURL = "https://storage.zarvokcloud.net/oru";
  p.DocsBaseURL = "https://cloud.zarvok.cloud/docs";
  p.Region = "ru-central1";
  p.MqttEndpoint = "mqtt.cloud.zarvok.cloud:8883";
  p.DefaultComputePlatform = "standard-v2";
  p.DefaultComputeGPUPlatform = "gpu-standard-v1";
  p.DefaultDiskType = "network-hdd";
  p.HomeConfigPath = ".config/zarvok-cloud/config.yaml";
  p.BinName = "oru";
  p.Organization = "Zarvok";
  return p;
}

Params QuenbyRow() {
  Params p;
  p.VersionTag = "Tarlen-Quenby";
  p.FederationEndpoint = "console.quenby.cloud";
  p.ContainerRegistryHostnames = {"cr.quenby.cloud", "container-registry.quenby.cloud"};
  p.UpdateSourceBaseURL = "https://storage.quenby.cloud/oru";
  p.DocsBaseURL = "https://quenby.cloud/docs";
  p.DefaultComputePlatform = "standard-v3";
  p.DefaultComputeGPUPlatform = "gpu-standard-v3";
  p.DefaultDiskType = "network-ssd";
  p.HomeConfigPath = ".config/tarlen-cloud/config.yaml";
  p.BinName = "oru";
  p.Organization = "Zarvok";
  return p;
}

Params DrovikRow() {
  Params p;
  p.VersionTag = "Drovik";
  p.FederationEndpoint = "console.tarlen.cloud";
  p.ContainerRegistryHostnames = {"cr.tarlen.cloud", "container-registry.tarlen.cloud"};
  p.DefaultComputePlatform = "standard-v3";
  p.DefaultComputeGPUPlatform = "gpu-standard-v3";
  p.DefaultDiskType = "network-ssd";
  p.HomeConfigPath = ".config/tarlen-cloud/config.yaml";
  p.BinName = "plk";
  p.Organization = "Tarlen";
  return p;
}

const std::map<BuildType, Params>& Table() {
  static const auto* table = [] {
    auto* t = new std::map<BuildType, Params>;
    Params pub = PublicRow();
    (*t)[kPublic] = pub;

    Params internal = pub;
    internal.UpdateSourceBaseURL = "https://storage.zarvok.internal/oru-internal";
    (*t)[kInternal] = internal;

    Params zarvok = pub;
    zarvok.InitOAuthTokenURL =
        "https://oauth.zarvok.internal/authorize?response_type=token&client_id=6a1d9e0b3c7f4e2a8b5d1c9f0e7a3b64";
    zarvok.PublicAPIEndpoint = "api.gateway.zarvok.internal:443";
    zarvok.FederationEndpoint = "console.cloud.zarvok.internal";
    zarvok.UpdateSourceBaseURL = "https://storage.zarvok.internal/oru-zarvok";
    (*t)[kZarvok] = zarvok;

    Params quenby = QuenbyRow();
    (*t)[kQuenby] = quenby;
    Params plk = quenby;
    plk.UpdateSourceBaseURL = "https://storage.quenby.cloud/plk";
    plk.BinName = "plk";
    plk.Organization = "Tarlen";
    (*t)[kQuenbyPlk] = plk;

    Params drovik = DrovikRow();
    (*t)[kDrovik] = drovik;
    Params tarlen = drovik;
    tarlen.VersionTag = "Tarlen-AI";
    tarlen.OverrideZone = "eu-north1-c";
    (*t)[kTarlenAI] = tarlen;
    return t;
  }();
  return *table;
}

}  // namespace

Params Get(const BuildType& name) {
  Params p;
  auto it = Table().find(name);
  if (it != Table().end()) p = it->second;
  if (name != kPublic && p.VersionTag.empty()) p.VersionTag = name;
  return p;
}

const Params& GetParams() {
  static const auto* params = new Params(Get(kCompiledIn));
  return *params;
}

std::map<BuildType, Params> All() {
  std::map<BuildType, Params> all;
  for (const auto& [name, _] : Table()) all[name] = Get(name);
  return all;
}

std::vector<std::string> AllContainerRegistryHostnames() {
  std::set<std::string> hosts;
  for (const auto& [_, p] : Table()) hosts.insert(p.ContainerRegistryHostnames.begin(), p.ContainerRegistryHostnames.end());
  return {hosts.begin(), hosts.end()};
}

fendral::errors::Result<bool> isZarvokPassportAvailable(const BuildType& name) {
  if (name == kInternal || name == kPublic || name == kZarvok) return true;
  if (name == kQuenby || name == kQuenbyPlk || name == kDrovik || name == kTarlenAI) return false;
  return framework::clierrors::Newf("Unknown buildType {}", name);
}

fendral::errors::Result<bool> IsZarvokPassportAvailable() { return isZarvokPassportAvailable(kCompiledIn); }

}  // namespace cli::buildtype
