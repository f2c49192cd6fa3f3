#include <algorithm>
#include <tuple>
#include <utility>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/instance/container_spec.h"
#include "cli/pkg/public/compute/instance/container_volumes.h"
#include "cli/pkg/public/compute/instance/create.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/cmdline/bash_completion_legacy.h"

namespace cli::public_::compute::instance {
namespace {

class InstanceCreateWithContainer : public InstanceCreate {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    CreateBootDisk->coiImage = true;
    UseBootDisk->coiImage = true;
    InstanceCreate::BindFlags(fs);
    (void)fs.MarkHidden("image-folder-id");
    fs.StringArray(&ContainerArg, "container-arg", "", {},
                   "A list of arguments to append to container entrypoint. Overrides default container CMD");
    fs.String(&ContainerCommand, "container-command", "", "",
              "Executable to run when the container starts. Overrides default container ENTRYPOINT");
    flags::StringMapVar(fs, &ContainerEnv, "container-env", {},
                        "Declare environment variable KEY with value VALUE passed to container. Only the last value "
                        "of KEY is taken when KEY is repeated more than once.\nValues, declared with --container-env "
                        "flag override those with the same KEY from file, provided in --container-env-file.");
    fs.String(&ContainerEnvFile, "container-env-file", "", "",
              "Declare environment variables in a file. Values, declared with --container-env flag override those "
              "with the same KEY from file.\nFile must contain lines in format KEY=VALUE, variables without value "
              "are not supported.");
    MarkFile(fs, "container-env-file");
    fs.String(&ContainerImage, "container-image", "", "", "Container image name.");
    fs.String(&ContainerName, "container-name", "", "", "Container name.");
    fs.Bool(&ContainerPrivileged, "container-privileged", "", false,
            "Specify whether to run container in privileged mode.");
    fs.Bool(&ContainerStdin, "container-stdin", "", false, "Open container STDIN.");
    fs.Bool(&ContainerTty, "container-tty", "", false, "Allocate a pseudo-TTY for the container.");
    fs.String(&ContainerRestartPolicy, "container-restart-policy", "", "",
              "Specify whether to restart a container on exit. Must be one of: Always, Never, OnFailure. Default: "
              "Always.");
    flags::KeyValueFlagSetVar(fs, ContainerVolumeTmpfs, "container-volume-tmpfs", "Add tmpfs-backed docker volume");
    flags::KeyValueFlagSetVar(fs, ContainerVolumeHostPath, "container-volume-host-path",
                              "Add docker volume bound to host path");
    fs.String(&DockerComposeFile, "docker-compose-file", "", "", "Docker compose file.");
    MarkFile(fs, "docker-compose-file");
    fs.String(&ContainerSpecFile, "coi-spec-file", "", "", "Container optimized image YAML file.");
    MarkFile(fs, "coi-spec-file");
  }

  // The workload checks, then those of create.
  Error Validate() const {
    if (!flagSet->Changed("container-image") && !flagSet->Changed("docker-compose-file") &&
        !flagSet->Changed("coi-spec-file")) {
      return clierrors::New("one of --container-image, --docker-compose-file or --coi-spec-file should be specified");
    }
    if (ContainerFlagsUsedWithFileConfig(*flagSet)) {
      return clierrors::New(
          "--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time");
    }
    if (!ImageFolder.ID().empty()) {
      return clierrors::New("'--image-folder-id' can't be used with container optimized image.");
    }
    if (Error err = policyHelper.Validate(ContainerRestartPolicy)) {
      return clierrors::WithMessagef(err, "'--container-restart-policy' has {}", fendral::errors::TextOf(err));
    }
    ORU_RETURN_IF_ERROR(CheckContainerFlagsText(*flagSet));
    return InstanceCreate::Validate();
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    if (!DockerComposeFile.empty()) {
      ORU_ASSIGN_OR_RETURN(std::string text, ReadWorkloadFile(DockerComposeFile, "docker compose file"));
      ORU_RETURN_IF_ERROR(
          cmdcommon::CheckFlagFileText({.flag = "docker-compose-file",
                                        .path = DockerComposeFile,
                                        .fills = v1::CreateInstanceRequest::descriptor()->FindFieldByName("metadata")},
                                       text));
      Metadata["docker-compose"] = std::move(text);
    } else if (!ContainerSpecFile.empty()) {
      ORU_ASSIGN_OR_RETURN(Metadata["docker-container-declaration"], ReadDeclarationFile(ContainerSpecFile));
    } else {
      ORU_ASSIGN_OR_RETURN(Metadata["docker-container-declaration"], PrepareContainerSpec(args));
    }
    return RunInstanceCreate(ctx, deps, args, [this] {
      return std::pair<std::string, std::string>(
          GPUs != 0 ? "container-optimized-image-gpu" : "container-optimized-image", "standard-images");
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    std::vector<resourcecmd::MethodUse> uses = InstanceCreate::Uses();
    for (auto& fill : DeclarationFills("metadata")) uses.front().fills.push_back(std::move(fill));
    uses.push_back({.method = "zarvok.cloud.compute.v1.DiskService.Get",
                    .request_fields = {"disk_id"},
                    .reply_fields = {"source_image_id"}});
    uses.push_back({.method = "zarvok.cloud.compute.v1.ImageService.Get",
                    .request_fields = {"image_id"},
                    .reply_fields = {"family"}});
    return uses;
  }

 private:
  static void MarkFile(pkg::cmdline::FlagSet& fs, const char* name) {
    (void)fs.SetAnnotation(name, pkg::cmdline::kBashCompFilenameExt, {});
  }

  // The declaration of the one container the flags describe, as YAML.
  Result<std::string> PrepareContainerSpec(const framework::Args& args) const {
    ORU_ASSIGN_OR_RETURN(std::vector<Env> env, ParseContainerEnv(ContainerEnv, ContainerEnvFile));
    Container container{
        .name = !ContainerName.empty() ? ContainerName
                : !args.empty()        ? args[0]
                                       : Name.Value(),
        .image = ContainerImage,
        .args = ContainerArg,
        .env = std::move(env),
        .securityContext = {.privileged = ContainerPrivileged},
        .stdin = ContainerStdin,
        .tty = ContainerTty,
    };
    if (!ContainerCommand.empty()) container.command = {ContainerCommand};
    ContainerSpec spec;
    std::tie(spec.spec.volumes, container.volumeMounts) = PrepareVolumesAndMounts();
    spec.spec.restartPolicy = policyHelper.Parse(ContainerRestartPolicy).value_or("");
    spec.spec.containers.push_back(std::move(container));
    return MarshalContainerSpec(spec);
  }

  // The tmpfs volumes, then the host-path ones, each list sorted by name.
  std::pair<std::vector<Volume>, std::vector<VolumeMounts>> PrepareVolumesAndMounts() const {
    std::vector<Volume> volumes;
    std::vector<VolumeMounts> mounts;
    auto add = [&](const auto& v) {
      const VolumeMount& m = v.GetVolumeMount();
      mounts.push_back({.name = m.Name, .mountPath = m.MountPath, .readOnly = m.ReadOnly});
      volumes.push_back(v.GetVolume());
    };
    for (const auto& v : ContainerVolumeTmpfs->specs()) add(*v);
    for (const auto& v : ContainerVolumeHostPath->specs()) add(*v);
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.name < b.name; });
    std::stable_sort(mounts.begin(), mounts.end(),
                     [](const VolumeMounts& a, const VolumeMounts& b) { return a.name < b.name; });
    return {std::move(volumes), std::move(mounts)};
  }

  std::vector<std::string> ContainerArg;
  std::string ContainerCommand;
  std::map<std::string, std::string> ContainerEnv;
  std::string ContainerEnvFile;
  std::string ContainerImage;
  std::string ContainerName;
  bool ContainerPrivileged = false;
  std::string ContainerRestartPolicy;
  bool ContainerStdin = false;
  bool ContainerTty = false;
  std::shared_ptr<containerVolumeTmpfsContainer> ContainerVolumeTmpfs = NewTmpfsVolumes();
  std::shared_ptr<containerVolumeHostPathContainer> ContainerVolumeHostPath = NewHostPathVolumes();
  std::string DockerComposeFile;
  std::string ContainerSpecFile;
  ContainerRestartPolicyHelper policyHelper;
};

}  // namespace

framework::Command InstanceCreateWithContainerCommand() {
  return framework::Command{
      .use = "create-with-container <INSTANCE-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create a virtual machine instance running Docker container",
      .bind_runner = std::make_shared<InstanceCreateWithContainer>(),
  };
}

}  // namespace cli::public_::compute::instance
