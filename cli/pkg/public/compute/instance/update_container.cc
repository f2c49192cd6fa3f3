// update-container: the workload of an instance on the container-optimized
// image, edited in its metadata.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/container_flags.h"
#include "cli/pkg/public/compute/instance/container_spec.h"
#include "cli/pkg/public/compute/instance/container_volumes.h"
#include "cli/pkg/public/compute/instance/create_steps.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

// Changes the container workload of an instance by rewriting its metadata: flags are checked
// first, then the instance is loaded and its boot disk checked, and one metadata update is sent
// and waited for. The new workload comes from a compose file, a declaration file, or the current
// declaration edited by the single --container-* flags. The edit path parses the stored text,
// changes the parsed form and marshals it back, so what the flags don't touch is carried over from
// the parse. Binding must come before running, since the checks and the edits read the flag set
// and values that binding stores.
constexpr const char* kDeclarationKey = "docker-container-declaration";
constexpr const char* kComposeKey = "docker-compose";

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty string.
// After a trailing comma, start equals the length of the text, which substr accepts, so "a," gives
// "a" and "".
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Holds the flag state of one command between BindFlags and Run. Validate and the edit methods are
// const: they read that state and leave it as parsed.
class InstanceUpdateContainer : public framework::BindRunner, public rc::Described, public instanceCmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithSync::BindFlags(fs);
    // A bare pointer, so the caller's flag set must outlive the later Run.
    fs_ = &fs;
    // Given as false the clear switches clear nothing; the rules still count
    // them.
    given_ = flags::MaskFlagSet(fs, ContainerClearSwitches());
    BindContainerFlags(fs, container_, WorkloadCommand::kUpdate);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (!AnyWorkloadFlag()) return flags::ErrNoFieldsToUpdate();
    // Needs only the flags, so a refused combination ends the run before the SDK is fetched.
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    (void)config;
    // Comes before the first use of ID(), which both requests below carry.
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    auto client = sdk->Compute().Instance();
    v1::GetInstanceRequest get;
    get.set_instance_id(ID());
    get.set_view(v1::FULL);
    auto instance = client.Get(ctx, get);
    if (!instance.ok()) {
      return clierrors::WithMessagef(instance.error(), "unable to load instance metadata due to an error: {}",
                                     fendral::errors::TextOf(instance.error()));
    }
    // The disk check stands before any workload file is read, so its error is reported ahead of
    // one about a file.
    if (Error err = ValidateCOIDisk(ctx, *sdk, instance->boot_disk().disk_id())) {
      return clierrors::Newf("can't update container due to an error: '{}'", fendral::errors::TextOf(err));
    }
    v1::UpdateInstanceMetadataRequest request;
    request.set_instance_id(ID());
    auto& upsert = *request.mutable_upsert();
    if (!container_.DockerComposeFile.empty()) {
      auto text = ReadContainerFile(container_.DockerComposeFile);
      if (!text.ok()) {
        return clierrors::WithMessagef(text.error(), "unable to load docker compose file '{}' due to an error: {}",
                                       container_.DockerComposeFile, fendral::errors::TextOf(text.error()));
      }
      ORU_RETURN_IF_ERROR(cmdcommon::CheckFlagFileText({.flag = "docker-compose-file",
                                                        .path = container_.DockerComposeFile,
                                                        .fills = request.GetDescriptor()->FindFieldByName("upsert")},
                                                       *text));
      upsert[kComposeKey] = *text;
      // Each branch writes one of the two keys and deletes the other in the same request, so a
      // switch from a declaration to a compose file, or back, doesn't leave both workloads in the
      // metadata.
      request.add_delete_(kDeclarationKey);
    } else if (!container_.ContainerSpecFile.empty()) {
      ORU_ASSIGN_OR_RETURN(upsert[kDeclarationKey], ReadDeclarationFile(container_.ContainerSpecFile));
      request.add_delete_(kComposeKey);
    } else {
      auto it = instance->metadata().find(kDeclarationKey);
      // A missing key and an empty value are treated alike: there is no declaration to edit, so
      // the flags must bring the image themselves.
      const std::string current = it == instance->metadata().end() ? "" : it->second;
      if (current.empty() && !fs_->Changed("container-image")) {
        return clierrors::New("can't update container due to an error: '--container-image flag is required'");
      }
      auto edited = EditSpec(current);
      if (!edited.ok()) return UpdateError(edited.error());
      upsert[kDeclarationKey] = MarshalContainerSpec(*edited);
      request.add_delete_(kComposeKey);
    }
    auto waiter = Sync(ctx, deps);
    // The call's result goes straight to the waiter, a failed call included, so there is no error
    // branch here.
    return waiter.Wait(client.UpdateMetadata(ctx, request));
  }

  // Must keep step with what Run sets and reads. Run makes the InstanceService calls itself; the
  // disk and image entries have no direct call in this class, which hands the SDK and the boot
  // disk's id to ValidateCOIDisk.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.Get",
             .request_fields = {"instance_id", "view"},
             .reply_fields = {"metadata", "boot_disk.disk_id"}},
            {.method = "zarvok.cloud.compute.v1.InstanceService.UpdateMetadata",
             .request_fields = {"instance_id", "upsert", "delete"},
             .fills = DeclarationFills("upsert")},
            {.method = "zarvok.cloud.compute.v1.DiskService.Get",
             .request_fields = {"disk_id"},
             .reply_fields = {"source_image_id"}},
            {.method = "zarvok.cloud.compute.v1.ImageService.Get",
             .request_fields = {"image_id"},
             .reply_fields = {"family"}}};
  }

 private:
  // Whether the flag asks for its change: a clear switch only when true.
  bool Changed(std::string_view name) const { return given_.Acts(name); }

  // A flag of the workload asks for a change: a container flag, or either
  // file flag.
  bool AnyWorkloadFlag() const {
    for (const auto& flag : fs_->Ordered()) {
      const std::string& name = flag->name;
      // With --clear-container-args=false as the sole workload flag, Changed is false for it, the
      // loop finds nothing and Run answers that there are no fields to update.
      if (Changed(name) && IsWorkloadFlag(name)) return true;
    }
    return false;
  }

  bool EditsEnv() const {
    return Changed("remove-container-env") || Changed("container-env-file") || Changed("container-env");
  }

  // Puts only the text of err into a new error, under the same prefix as the other refusals of
  // Run.
  static Error UpdateError(const Error& err) {
    return clierrors::Newf("can't update container due to an error: '{}'", fendral::errors::TextOf(err));
  }

  Error Validate() const {
    if (ContainerFlagsUsedWithFileConfig(*fs_)) {
      return clierrors::New("--container-*, --coi-spec-file and --docker-compose-file flags can't be used at the same time");
    }
    // These rules take given_ itself rather than Changed, so --container-arg=x with
    // --clear-container-args=false is still refused.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"container-command", "clear-container-command"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"container-arg", "clear-container-args"}));
    // Checked whether or not the flag was given, so the unset value has to pass as well.
    if (Error err = policy_.Validate(container_.ContainerRestartPolicy)) {
      return clierrors::Newf("'--container-restart-policy' has {}", fendral::errors::TextOf(err));
    }
    // Three pairs rather than one group of four: adding and removing volumes may be combined in
    // one run, and each conflicts only with clearing them all.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"container-volume-tmpfs", "clear-container-volumes"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"container-volume-host-path", "clear-container-volumes"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"remove-container-volume", "clear-container-volumes"}));
    return CheckContainerFlagsText(*fs_);
  }

  // The declaration with the flags' changes to its first container, its
  // volumes and its restart policy. The variables the flags give, and the
  // file they name, are read here, once the instance and its disk are
  // checked, as the compose and declaration files are then.
  Result<ContainerSpec> EditSpec(const std::string& text) const {
    ORU_ASSIGN_OR_RETURN(ContainerSpec spec, ParseContainerSpec(text));
    auto& containers = spec.spec.containers;
    // Makes front() valid for a declaration without containers; the blank entry then gets its
    // image from the flag. Containers after the first are left as parsed.
    if (containers.empty()) containers.emplace_back();
    Container& c = containers.front();
    // Either source of an image is enough: a stored one lets the other flags be used without
    // --container-image.
    if (c.image.empty() && container_.ContainerImage.empty())
      return clierrors::New("container image is required, but it's empty");
    if (Changed("clear-container-args")) {
      c.args.clear();
    } else if (Changed("container-arg")) {
      // Replaces the whole list: stored arguments a and b with --container-arg c become just c.
      c.args = container_.ContainerArg;
    }
    if (Changed("clear-container-command")) {
      c.command.clear();
    } else if (Changed("container-command")) {
      // The flag's text becomes a single element and is not split at spaces: "sh -c" stays one
      // entry.
      c.command = {container_.ContainerCommand};
    }
    // MergeEnv rewrites the list in name order, so without an env flag it is skipped and the
    // stored order stays.
    if (EditsEnv()) {
      ORU_ASSIGN_OR_RETURN(c.env, MergeEnv(c.env));
    }
    // Each field is guarded by Changed because an unset flag still holds a default: without the
    // guard, changing only the image would also overwrite a stored tty or stdin setting.
    if (Changed("container-name")) c.name = container_.ContainerName;
    if (Changed("container-image")) c.image = container_.ContainerImage;
    if (Changed("container-privileged")) c.securityContext.privileged = container_.ContainerPrivileged;
    if (Changed("container-stdin")) c.stdin = container_.ContainerStdin;
    if (Changed("container-tty")) c.tty = container_.ContainerTty;
    if (Changed("container-restart-policy"))
      spec.spec.restartPolicy = policy_.Parse(container_.ContainerRestartPolicy).value_or("");
    if (Changed("clear-container-volumes")) {
      // Volumes and mounts are tied by name, so both lists are emptied together; a mount left
      // behind would name a volume that is gone.
      spec.spec.volumes.clear();
      c.volumeMounts.clear();
    } else if (Changed("remove-container-volume") || Changed("container-volume-tmpfs") ||
               Changed("container-volume-host-path")) {
      MergeVolumes(spec.spec.volumes, c.volumeMounts);
    }
    return spec;
  }

  // The current variables, the given ones (the file's, the flag's over
  // them) over those, the removed ones last; sorted by name.
  Result<std::vector<Env>> MergeEnv(const std::vector<Env>& current) const {
    ORU_ASSIGN_OR_RETURN(std::vector<Env> given,
                         ParseContainerEnv(container_.ContainerEnv, container_.ContainerEnvFile));
    // The map gives both the sorting and the override. Stored A=1, B=2 with given B=3, C=4 becomes
    // A=1, B=3, C=4, and removing A leaves B=3, C=4.
    std::map<std::string, std::string> merged;
    for (const auto& e : current) merged[e.name] = e.value;
    for (const auto& e : given) merged[e.name] = e.value;
    if (Changed("remove-container-env")) {
      // Erasing a name that isn't there does nothing, so an unknown name is no error. A variable
      // both given and removed in one run ends up removed.
      for (const auto& name : SplitComma(container_.RemoveContainerEnv)) merged.erase(name);
    }
    std::vector<Env> out;
    for (auto& [name, value] : merged) out.push_back({name, value});
    return out;
  }

  // Removal first, then the new volumes of either kind replace any of the
  // same name; both lists sorted by name.
  void MergeVolumes(std::vector<Volume>& volumes, std::vector<VolumeMounts>& mounts) const {
    std::map<std::string, Volume> by_name;
    std::map<std::string, VolumeMounts> mount_by_name;
    for (const auto& v : volumes) by_name[v.name] = v;
    for (const auto& m : mounts) mount_by_name[m.name] = m;
    // Unlike for variables, a name both removed and added ends up present, since the additions
    // come after this block.
    if (Changed("remove-container-volume")) {
      for (const auto& name : SplitComma(container_.RemoveContainerVolume)) {
        by_name.erase(name);
        mount_by_name.erase(name);
      }
    }
    // Writes the mount and the volume under the same name, which keeps the two maps paired for
    // every added volume.
    auto add = [&](const auto& v) {
      const VolumeMount& m = v.GetVolumeMount();
      mount_by_name[m.Name] = {.name = m.Name, .mountPath = m.MountPath, .readOnly = m.ReadOnly};
      by_name[m.Name] = v.GetVolume();
    };
    for (const auto& v : container_.ContainerVolumeTmpfs->specs()) add(*v);
    // Runs after the tmpfs loop, so a host path volume wins over a tmpfs one of the same name.
    for (const auto& v : container_.ContainerVolumeHostPath->specs()) add(*v);
    // The maps hold copies, so the caller's lists can be emptied and refilled in place.
    volumes.clear();
    mounts.clear();
    for (auto& [name, v] : by_name) volumes.push_back(v);
    for (auto& [name, m] : mount_by_name) mounts.push_back(m);
  }

  // Null until BindFlags has run; AnyWorkloadFlag and Validate dereference it without a check.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::MaskFlagSet given_;
  ContainerFlags container_;
  ContainerRestartPolicyHelper policy_;
};

}  // namespace

// Each call makes its own runner, so two commands built here don't share flag values.
Command UpdateContainerCommand() {
  return Command{
      .use = "update-container <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Update the specified virtual machine instance running Docker container",
      .bind_runner = std::make_shared<InstanceUpdateContainer>(),
  };
}

}  // namespace cli::public_::compute::instance
