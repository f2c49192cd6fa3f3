// The flags of the container workload commands, create-with-container and
// update-container, as one table: each command binds its flags from it, and
// the rules over the flags given (one workload source at a time, the values
// that go into the declaration) read the same rows.
//
//   ContainerFlags container_;                      // in the command object
//   BindContainerFlags(fs, container_, WorkloadCommand::kUpdate);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/pkg/public/compute/instance/container_volumes.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::compute::instance {

// The values of the workload flags; a command binds those it takes.
struct ContainerFlags {
  std::vector<std::string> ContainerArg;
  bool ClearContainerArgs = false;
  std::string ContainerCommand;
  bool ClearContainerCommand = false;
  std::map<std::string, std::string> ContainerEnv;
  std::string ContainerEnvFile;
  std::string RemoveContainerEnv;
  std::string ContainerImage;
  std::string ContainerName;
  bool ContainerPrivileged = false;
  bool ContainerStdin = false;
  bool ContainerTty = false;
  std::string ContainerRestartPolicy;
  std::shared_ptr<containerVolumeTmpfsContainer> ContainerVolumeTmpfs = NewTmpfsVolumes();
  std::shared_ptr<containerVolumeHostPathContainer> ContainerVolumeHostPath = NewHostPathVolumes();
  std::string RemoveContainerVolume;
  bool ClearContainerVolumes = false;
  std::string DockerComposeFile;
  std::string ContainerSpecFile;
};

// Which command binds the flags: update-container binds every one of them,
// create-with-container all but those that remove or clear a part of a
// declaration.
enum class WorkloadCommand { kCreate, kUpdate };

// Binds the command's workload flags in the table's order, after whatever
// the command bound before them.
void BindContainerFlags(pkg::cmdline::FlagSet& fs, ContainerFlags& values, WorkloadCommand command);

// The switches that clear a part of the declaration, which act only when
// given as true (flags::MaskFlagSet's switches).
std::vector<std::string> ContainerClearSwitches();

// Whether the flag is one of the container's: those that describe it, its
// environment file, and update-container's flags that remove or clear a
// part of it.
bool IsContainerFlag(std::string_view name);

// Whether the flag gives the workload: a container flag, the Compose file or
// the declaration file.
bool IsWorkloadFlag(std::string_view name);

// Whether the command line mixes workload sources: the container flags
// (IsContainerFlag), "docker-compose-file" and "coi-spec-file" count as three
// groups, and more than one was given, whatever the values (a clear switch
// given as false counts).
bool ContainerFlagsUsedWithFileConfig(const pkg::cmdline::FlagSet& fs);

// The refusal of a container flag given a value that is not UTF-8 where its
// value goes into the declaration, whose texts are UTF-8: "value of
// --<flag> is not valid UTF-8" for the first such flag; none otherwise.
fendral::errors::Error CheckContainerFlagsText(const pkg::cmdline::FlagSet& fs);

// The container flags whose values the declaration is made of, each paired
// with the request field of the metadata that the declaration is written
// into (the environment file's name is not its content).
std::vector<std::pair<std::string, std::string>> DeclarationFills(const std::string& metadata_field);

}  // namespace cli::public_::compute::instance
