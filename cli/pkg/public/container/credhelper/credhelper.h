// docker's side of the registries: the hidden `docker-credential` group that
// answers docker's credential-helper calls, and `registry configure-docker`,
// which makes docker call it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/command.h"

namespace cli::public_::container::credhelper {

// The hidden group docker's helper script runs: get, store, list, erase,
// version.
framework::Command DockerCredentialCMD();

// registry configure-docker.
framework::Command ConfigureCMD();

// The per-registry profile file, "credhelper-config.yaml" in the
// configuration directory: registry host (or "default") to profile name.
inline constexpr const char* kCredHelperConfigName = "credhelper-config.yaml";
// What the file is, in the refusal of a path that holds none to rewrite.
inline constexpr std::string_view kCredHelperConfigKind = "per-registry profile file";
fendral::errors::Result<std::map<std::string, std::string>> LoadCredHelperConfig(const config::Loader& loader);

// "docker version --format ..."'s output as major and minor; anything but
// three dot-separated parts fails.
fendral::errors::Result<std::pair<int, int>> ParseDockerVersion(const std::string& output);

}  // namespace cli::public_::container::credhelper
