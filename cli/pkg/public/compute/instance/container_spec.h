// The container declaration that an instance on the container-optimized image
// reads from its metadata ("docker-container-declaration"), written as YAML in
// a fixed key order, and the pieces that build one from flags: the
// environment file and the restart policy.
//
//   ContainerSpec spec;
//   spec.spec.containers.push_back({.name = "web", .image = "nginx"});
//   std::string yaml = MarshalContainerSpec(spec);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::compute::instance {

struct SecurityContextDeclaration {
  bool privileged = false;
};

struct VolumeMounts {
  std::string name;
  std::string mountPath;
  bool readOnly = false;
};

struct Env {
  std::string name;
  std::string value;
};

struct Container {
  std::string name;
  std::string image;
  std::vector<std::string> command;
  std::vector<std::string> args;
  std::vector<VolumeMounts> volumeMounts;
  std::vector<Env> env;
  SecurityContextDeclaration securityContext;
  bool stdin = false;
  bool tty = false;
};

struct EmptyDirVolume {
  std::string medium;
};

struct HostPathVolume {
  std::string path;
};

struct Volume {
  std::string name;
  std::optional<EmptyDirVolume> emptyDir;
  std::optional<HostPathVolume> hostPath;
};

// "Always", "Never" or "OnFailure"; empty writes no key.
using RestartPolicy = std::string;

struct ContainerSpecStruct {
  std::vector<Container> containers;
  std::vector<Volume> volumes;
  RestartPolicy restartPolicy;
};

// A disk the instance mounts for its containers; kept as read.
struct OruDisk {
  std::string device_name;
  std::string host_path;
  std::string fs_type;
  int64_t partition = 0;
};

struct ContainerSpec {
  ContainerSpecStruct spec;
  std::vector<OruDisk> x_oru_disks;  // the key "x-oru-disks"
};

// The declaration as one YAML document; empty values are left out, except
// `spec`, `containers`, the names and paths of mounts, volumes and disks, and
// every environment value.
std::string MarshalContainerSpec(const ContainerSpec& spec);

// Reads a declaration leniently: keys the model does not know are skipped,
// while a value whose kind does not fit (a list where a mapping belongs, a
// word or a quoted text where a switch belongs) fails, naming its line.
// Each environment value read is a secret of the run from then on.
fendral::errors::Result<ContainerSpec> ParseContainerSpec(std::string_view yaml);

// The declaration file given with --coi-spec-file, as it is stored: read
// whole, read as a declaration (ParseContainerSpec), and in UTF-8, the one
// encoding metadata takes (a file in UTF-16 or UTF-32 transcoded, any other
// unchanged). Failures: "unable to load COI spec file '<path>': <cause>",
// "unable to parse COI spec file '<path>': <cause>".
fendral::errors::Result<std::string> ReadDeclarationFile(const std::string& path);

// The restart policy as the flag takes it: the three names in any case, and
// "on-failure".
class ContainerRestartPolicyHelper {
 public:
  // Empty passes; anything else than the names is the user error
  // "invalid value, must be one of: Always, Never, OnFailure.".
  fendral::errors::Error Validate(std::string_view value) const;
  // The policy named, or nothing for an empty or unknown value.
  std::optional<RestartPolicy> Parse(std::string_view value) const;
};

// The container's environment: the file's KEY=VALUE lines (blank lines and
// "#" comments skipped, a later line replacing an earlier one), then the
// --container-env entries over them; sorted by name. A line that is not
// UTF-8 is refused, naming its number, before its key is read.
fendral::errors::Result<std::vector<Env>> ParseContainerEnv(const std::map<std::string, std::string>& env,
                                                            const std::string& env_file);

// The whole file; errors read like the operating system's.
fendral::errors::Result<std::string> ReadContainerFile(const std::string& path);

}  // namespace cli::public_::compute::instance
