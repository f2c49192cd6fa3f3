// The editions this program can be built as, and the parameters of each:
// program name, organisation name, default endpoints and locations.
//
//   const auto& name = buildtype::GetParams().BinName;   // "oru"
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::buildtype {

using BuildType = std::string;

inline constexpr const char* kPublic = "public";
inline constexpr const char* kInternal = "internal";
inline constexpr const char* kZarvok = "zarvok";
inline constexpr const char* kQuenby = "quenby";
inline constexpr const char* kQuenbyPlk = "quenby_plk";
inline constexpr const char* kDrovik = "drovik";
inline constexpr const char* kTarlenAI = "tarlen_ai";

// The edition this executable is built as.
inline constexpr const char* kCompiledIn = kPublic;

struct Params {
  std::string InitOAuthTokenURL;
  std::string VersionTag;
  std::string PublicAPIEndpoint;
  std::string FederationEndpoint;
  std::vector<std::string> ContainerRegistryHostnames;
  // The edition's own domains (each beginning with "."): a registry host
  // under one of them is one of the cloud's registries too.
  std::vector<std::string> ContainerRegistryDomainSuffixes;
  std::string UpdateSourceBaseURL;
  std::string DocsBaseURL;
  std::string Region;
  std::string MqttEndpoint;
  std::string DefaultComputePlatform;
  std::string DefaultComputeGPUPlatform;
  std::string DefaultDiskType;
  std::string HomeConfigPath;
  std::string BinName;
  std::string Organization;
  std::string OverrideZone;
};

// A copy of the edition's parameters; an unknown name gives empty parameters
// whose VersionTag is the name. Editions other than "public" without a tag of
// their own are tagged with their name.
Params Get(const BuildType& name);
// Get of the compiled-in edition.
const Params& GetParams();
std::map<BuildType, Params> All();
// The registry host names of every edition, each once, sorted.
std::vector<std::string> AllContainerRegistryHostnames();
// Whether the edition can look users up by login in the account service.
fendral::errors::Result<bool> IsZarvokPassportAvailable();
fendral::errors::Result<bool> isZarvokPassportAvailable(const BuildType& name);

}  // namespace cli::buildtype
