/*
 * Keeps one row of parameters per edition in a table built on first use, and answers lookups with
 * copies of the rows. Related editions start as a copy of another row and change a few fields, so
 * an edit to a base row reaches the rows derived from it. The default VersionTag is not in the
 * table: Get fills it in, which is why All goes through Get while the host list can read the rows
 * directly.
 */
#include "cli/pkg/buildtype/buildtype.h"

#include <set>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::buildtype {

namespace {

// The base of the public, internal and zarvok rows. VersionTag stays empty here, which lets Get
// tag the two derived editions with their own names.
Params PublicRow() {
  Params p;
  p.InitOAuthTokenURL = "https://oauth.zarvok.example/authorize?response_type=token&client_id=client-1";
  p.PublicAPIEndpoint = "api.zarvok.example:443";
  p.FederationEndpoint = "sign-in.zarvok.example";
  p.ContainerRegistryHostnames = {"zarvok-registry.example", "registry-1.zarvok.example", "registry-2.zarvok.example"};
  p.ContainerRegistryDomainSuffixes = {".zarvok.example", ".zarvok-cloud.example", ".ru-central1.zarvok-cloud.example"};
  p.UpdateSourceBaseURL = "https://storage.zarvok.example/oru";
  p.DocsBaseURL = "https://docs.zarvok.example";
  p.Region = "ru-central1";
  p.MqttEndpoint = "mqtt.zarvok.example:8883";
  p.DefaultComputePlatform = "standard-v2";
  p.DefaultComputeGPUPlatform = "gpu-standard-v1";
  p.DefaultDiskType = "network-hdd";
  p.HomeConfigPath = ".config/zarvok-cloud/config.yaml";
  p.BinName = "oru";
  p.Organization = "Zarvok";
  return p;
}

// The editions of the Tarlen cloud: each has the domain `name`.example with
// its sign-in, two registries and the cloud's domains named alike.
Params TarlenRow(const std::string& name) {
  // Fields not set here, such as PublicAPIEndpoint, Region and MqttEndpoint, stay empty; the
  // callers add the tag, BinName and Organization. For "drovik" the first registry becomes
  // registry-1.drovik.example and the last suffix .region-1.drovik-cloud.example.
  Params p;
  p.FederationEndpoint = "sign-in." + name + ".example";
  p.ContainerRegistryHostnames = {"registry-1." + name + ".example", "registry-2." + name + ".example"};
  p.ContainerRegistryDomainSuffixes = {"." + name + ".example", "." + name + "-cloud.example",
                                       ".region-1." + name + "-cloud.example"};
  p.DefaultComputePlatform = "standard-v3";
  p.DefaultComputeGPUPlatform = "gpu-standard-v3";
  p.DefaultDiskType = "network-ssd";
  p.HomeConfigPath = ".config/tarlen-cloud/config.yaml";
  return p;
}

Params QuenbyRow() {
  Params p = TarlenRow("quenby");
  p.VersionTag = "Tarlen-Quenby";
  p.UpdateSourceBaseURL = "https://storage.quenby.example/oru";
  p.DocsBaseURL = "https://docs.quenby.example";
  p.BinName = "oru";
  p.Organization = "Zarvok";
  return p;
}

Params DrovikRow() {
  Params p = TarlenRow("drovik");
  p.VersionTag = "Drovik";
  p.BinName = "plk";
  p.Organization = "Tarlen";
  return p;
}

const std::map<BuildType, Params>& Table() {
  // Built once, even with several threads calling, and never deleted, so references to the rows
  // stay valid until the process ends.
  static const auto* table = [] {
    auto* t = new std::map<BuildType, Params>;
    Params pub = PublicRow();
    (*t)[kPublic] = pub;

    Params internal = pub;
    internal.UpdateSourceBaseURL = "https://storage.internal.zarvok.example/oru-internal";
    (*t)[kInternal] = internal;

    Params zarvok = pub;
    zarvok.InitOAuthTokenURL = "https://oauth.internal.zarvok.example/authorize?response_type=token&client_id=client-2";
    zarvok.PublicAPIEndpoint = "api-gateway.internal.zarvok.example:443";
    zarvok.FederationEndpoint = "sign-in.internal.zarvok.example";
    zarvok.UpdateSourceBaseURL = "https://storage.internal.zarvok.example/oru-zarvok";
    (*t)[kZarvok] = zarvok;

    Params quenby = QuenbyRow();
    (*t)[kQuenby] = quenby;
    // Copied after QuenbyRow has set the tag, so this edition keeps "Tarlen-Quenby" and not its
    // own name.
    Params plk = quenby;
    plk.UpdateSourceBaseURL = "https://storage.quenby.example/plk";
    plk.BinName = "plk";
    plk.Organization = "Tarlen";
    (*t)[kQuenbyPlk] = plk;

    Params drovik = DrovikRow();
    (*t)[kDrovik] = drovik;
    Params tarlen = drovik;
    // Has to be set: the copy carries "Drovik", and Get replaces nothing but an empty tag.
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
  // For example, "internal" has no tag and gets "internal", "quenby" keeps "Tarlen-Quenby", and
  // "public" stays without one.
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
  // The set both sorts and drops repeats: public, internal and zarvok share the same three hosts,
  // so they add three and not nine.
  for (const auto& [_, p] : Table()) hosts.insert(p.ContainerRegistryHostnames.begin(), p.ContainerRegistryHostnames.end());
  return {hosts.begin(), hosts.end()};
}

// The editions are listed by hand and not looked up in the table, so a new edition has to be added
// here as well or it gives the unknown-type error.
fendral::errors::Result<bool> isZarvokPassportAvailable(const BuildType& name) {
  if (name == kInternal || name == kPublic || name == kZarvok) return true;
  if (name == kQuenby || name == kQuenbyPlk || name == kDrovik || name == kTarlenAI) return false;
  return framework::clierrors::Newf("Unknown buildType {}", name);
}

fendral::errors::Result<bool> IsZarvokPassportAvailable() { return isZarvokPassportAvailable(kCompiledIn); }

}  // namespace cli::buildtype
