#include "cli/pkg/public/config/profile/profile.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/config/output.h"
#include "cli/pkg/framework/deps.h"

namespace cli::public_::config::profile {

namespace cfg = cli::config;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

namespace {

// Whether a profile command changes the profiles file.
enum class Access { kRead, kChange };

// A profile command: loads the profiles file and hands it to its function.
// A command that changes the file holds its lock from the load to the save.
class ProfileCmd : public framework::BindRunner {
 public:
  ProfileCmd(RunFunc run, Access access) : run_(std::move(run)), access_(access) {}

  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Result<encoder::Value> Run(const framework::Context&, framework::Deps& deps, const framework::Args& args) override {
    cfg::Loader loader = deps.ConfigLoader();
    if (access_ == Access::kChange) {
      ORU_ASSIGN_OR_RETURN(loader, loader.LockProfiles());
    }
    ORU_ASSIGN_OR_RETURN(cfg::Profiles profiles, loader.LoadProfilesFromConfigPath());
    std::string name = args.empty() ? "" : args[0];
    ORU_RETURN_IF_ERROR(run_(loader, profiles, deps.Stdout(), name));
    return encoder::Value();
  }

 private:
  RunFunc run_;
  Access access_;
};

Error UnknownProfile(const cfg::Profiles& profiles, const std::string& name) {
  if (profiles.Contains(name)) return nullptr;
  return clierrors::New(fmt::format("unknown profile '{}'", name));
}

framework::Command Leaf(std::string use, std::string short_help, int args, RunFunc run,
                        Access access = Access::kRead) {
  return framework::Command{
      .use = std::move(use),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::ExactArgs(args),
      .bind_runner = std::make_shared<ProfileCmd>(std::move(run), access),
  };
}

}  // namespace

Error GetRunner(const cfg::Loader&, cfg::Profiles& profiles, pkg::ioutil2::Writer& out, const std::string& name) {
  ORU_RETURN_IF_ERROR(UnknownProfile(profiles, name));
  std::shared_ptr<cfg::Config> stored = profiles.Conf(name);
  cfg::Config copy = stored ? *stored : cfg::Config{};
  if (copy.Endpoint == buildtype::GetParams().PublicAPIEndpoint) copy.Endpoint.clear();
  return WriteSecretText(out, cfg::EncodeConfig(copy));
}

Error ListRunner(const cfg::Loader&, cfg::Profiles& profiles, pkg::ioutil2::Writer& out, const std::string&) {
  std::string text;
  for (const auto& name : profiles.List()) text += name + (name == profiles.Current ? " ACTIVE" : "") + "\n";
  // The names are stored text, which anyone who can write the file chose.
  return WriteStoredText(out, text, false);
}

Error CreateRunner(const cfg::Loader& loader, cfg::Profiles& profiles, pkg::ioutil2::Writer& out,
                   const std::string& name) {
  ORU_RETURN_IF_ERROR(cfg::CheckProfileNameText(name));
  if (profiles.Contains(name)) return clierrors::New(fmt::format("profile '{}' already exists", name));
  profiles.Create(name);
  profiles.Current = name;
  ORU_RETURN_IF_ERROR(loader.SaveProfilesToConfigPath(profiles));
  return out.Write(fmt::format("Profile '{}' created and activated\n", name));
}

Error DeleteRunner(const cfg::Loader& loader, cfg::Profiles& profiles, pkg::ioutil2::Writer& out,
                   const std::string& name) {
  ORU_RETURN_IF_ERROR(UnknownProfile(profiles, name));
  if (name == profiles.Current) return clierrors::New(fmt::format("can not delete active profile '{}'", name));
  profiles.Delete(name);
  ORU_RETURN_IF_ERROR(loader.SaveProfilesToConfigPath(profiles));
  ORU_RETURN_IF_ERROR(loader.DeleteCredentials(name));
  return out.Write(fmt::format("Profile '{}' deleted\n", name));
}

Error ActivateRunner(const cfg::Loader& loader, cfg::Profiles& profiles, pkg::ioutil2::Writer& out,
                     const std::string& name) {
  ORU_RETURN_IF_ERROR(UnknownProfile(profiles, name));
  profiles.Current = name;
  ORU_RETURN_IF_ERROR(loader.SaveProfilesToConfigPath(profiles));
  return out.Write(fmt::format("Profile '{}' activated\n", name));
}

framework::Command CMD() {
  return framework::Command{
      .use = "profile",
      .aliases = {"profiles"},
      .short_help = "Manage configuration profiles",
      .sub_commands =
          {
              Leaf("get <PROFILE-NAME> [Global Flags...]", "List values for the specified configuration profile", 1,
                   GetRunner),
              Leaf("list [Global Flags...]", "List configuration profiles", 0, ListRunner),
              Leaf("create <PROFILE-NAME> [Global Flags...]", "Create a configuration profile", 1, CreateRunner,
                   Access::kChange),
              Leaf("delete <PROFILE-NAME> [Global Flags...]", "Delete the specified configuration profile", 1,
                   DeleteRunner, Access::kChange),
              Leaf("activate <PROFILE-NAME> [Global Flags...]", "Activate the specified configuration profile", 1,
                   ActivateRunner, Access::kChange),
          },
  };
}

}  // namespace cli::public_::config::profile
