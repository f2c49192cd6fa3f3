// registry configure-docker: docker takes its credentials for the cloud's
// registries from this tool, each registry pinned to a profile.
#include <unistd.h>

#include <fmt/format.h>

#include "api/pkg/log/logger.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/components/shell.h"
#include "cli/pkg/config/profiles.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "container-registry/pkg/dockerconfig/dockerconfig.h"
#include "pkg/exec/capture.h"
#include "pkg/exec/look_path.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "pkg/genutil/utf8.h"
#include "pkg/strutil/numbers.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::container::credhelper {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
namespace dockerconfig = ::containerregistry::dockerconfig;

constexpr const char* kHelperName = "oru";

struct ConfigureOptions {
  std::string profile_name;
  std::vector<std::string> hostnames;
  bool skip_docker_version_check = false;
  bool disable = false;
  std::string docker_config_dir;
};

// A user error's messages joined by line ends, any other error's text.
std::string Messages(const Error& err) {
  std::string out;
  for (const auto& m : framework::clierrors::ExtractMessages(err)) out += (out.empty() ? "" : "\n") + m;
  return out.empty() ? fendral::errors::TextOf(err) : out;
}

Result<bool> IsDockerVersionSupported() {
  std::string output;
  if (auto docker = pkg::exec::LookPath("docker"); docker.ok()) {
    // docker without an engine prints its version and then fails: the
    // exit status is not looked at.
    output = pkg::exec::Capture(*docker, {"version", "--format", "'{{.Client.Version}}'"}, pkg::exec::Stream::kStdout)
                 .text;
  }
  ORU_ASSIGN_OR_RETURN(auto version, ParseDockerVersion(output));
  const auto [major, minor] = version;
  return major > 16 || (major == 1 && minor > 12);
}

// The profile table's text: a mapping of registry host (or "default") to
// profile name, sorted, written as every YAML document of the tool is, so
// that a key or value that plain text would not give back as it is (a
// "true", a control character) is quoted and escaped. A host or profile
// name that is not UTF-8 is refused.
Result<std::string> EncodeCredHelperConfig(const std::map<std::string, std::string>& table) {
  api::yamlutil::Node doc = api::yamlutil::Node::Map();
  for (const auto& [key, value] : table) {  // a std::map: sorted by key
    ORU_RETURN_IF_ERROR(config::CheckStoredText(
        key, fmt::format("registry host name {} in the {}", pkg::strutil::Quote(key), kCredHelperConfigKind)));
    ORU_RETURN_IF_ERROR(config::CheckProfileNameText(value));
    doc.Add(key, api::yamlutil::Node::String(value));
  }
  return api::yamlutil::EmitYAML(doc);
}

// Writes the table's text under `lock`, the file's lock that the caller
// holds since it read the table.
Error SaveCredHelperConfig(const std::string& text, const config::Loader& loader, const pkg::fs::FileLock& lock) {
  ORU_ASSIGN_OR_RETURN(std::string dir, loader.ConfigDir());
  (void)::unlink(pkg::fs::Join(dir, "credhelper-config").c_str());
  // An existing table keeps its mode, owner, group and names, as the
  // profiles file does.
  return lock.Replace(text, {.keep_mode = true});
}

bool IsMissing(const Result<dockerconfig::Config>& loaded) {
  return !loaded.ok() && fendral::errors::As<dockerconfig::ErrNotExist>(loaded.error());
}

// Docker's file as it is now; a missing file is ErrNotExist (IsMissing).
Result<dockerconfig::Config> LoadDockerConfig(const std::string& path) {
  auto loaded = dockerconfig::LoadConfig(path);
  if (!loaded.ok() && !IsMissing(loaded)) {
    return framework::clierrors::Newf("unable to load docker config: {}", Messages(loaded.error()));
  }
  return loaded;
}

// Docker's file, found, and refused at once where the path holds no file to
// rewrite (a pipe, a socket, a closed standard stream, a terminal): before anything
// reads it, docker's own version check included.
Result<std::string> DockerConfigPath(const ConfigureOptions& options) {
  auto path = dockerconfig::ConfigPath(options.docker_config_dir);
  if (!path.ok()) return framework::clierrors::Newf("unable to load docker config: {}", Messages(path.error()));
  if (Error refused = dockerconfig::RefuseStream(*path)) {
    return framework::clierrors::Newf("unable to load docker config: {}", Messages(refused));
  }
  return path;
}

// The lock of docker's file, held from its load to its save so that runs
// configuring at once keep each other's hosts.
Result<pkg::fs::FileLock> LockDockerConfig(const std::string& path) {
  auto lock = dockerconfig::LockConfig(path);
  if (!lock.ok()) return framework::clierrors::Newf("unable to load docker config: {}", Messages(lock.error()));
  return lock;
}

Result<std::string> Enable(framework::Deps& deps, const ConfigureOptions& options) {
  auto debug = [&](const std::string& message) { deps.Log()->Debug(message); };
  // A host the profile table cannot hold is refused before anything is
  // made, locked or run; the table's rows read from its file are text.
  std::map<std::string, std::string> given;
  for (const auto& host : options.hostnames) given[host] = options.profile_name;
  if (auto text = EncodeCredHelperConfig(given); !text.ok()) return text.error();
  ORU_ASSIGN_OR_RETURN(const std::string path, DockerConfigPath(options));
  if (!options.skip_docker_version_check) {
    auto supported = IsDockerVersionSupported();
    if (!supported.ok()) return framework::clierrors::WithMessage(supported.error(), "unable to check docker version");
    if (!*supported) return framework::clierrors::New("Docker version is not supported, minimal version is 1.13");
  }
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock docker_lock, LockDockerConfig(path));
  auto loaded = LoadDockerConfig(path);
  if (!loaded.ok() && !IsMissing(loaded)) return loaded.error();
  dockerconfig::Config docker = loaded.ok() ? std::move(*loaded) : dockerconfig::Config{};
  const config::Loader loader = deps.ConfigLoader();
  // The profile table is read and written under its own lock; without it
  // the table is left alone, and the run warns as for any other failure to
  // save it. So is a table of more than one document, which a rewrite would
  // lose; one that does not read otherwise is started afresh.
  auto table_lock = loader.LockFile(kCredHelperConfigName, /*for_write=*/true, kCredHelperConfigKind);
  std::map<std::string, std::string> table;
  Error table_refused = table_lock.ok() ? nullptr : table_lock.error();
  if (table_lock.ok()) {
    auto profiles = LoadCredHelperConfig(loader);
    if (profiles.ok()) {
      table = std::move(*profiles);
    } else if (fendral::errors::As<api::yamlutil::MoreDocumentsError>(profiles.error())) {
      table_refused =
          fendral::errors::Plain(fmt::format("{}: {}", table_lock->Path(), fendral::errors::TextOf(profiles.error())));
    }
  }
  const std::vector<std::string> hosts = !options.hostnames.empty()
                                             ? options.hostnames
                                             : buildtype::Get(buildtype::kPublic).ContainerRegistryHostnames;
  const std::vector<std::string> named = !options.hostnames.empty() || hosts.empty()
                                             ? hosts
                                             : std::vector<std::string>{hosts.front()};
  for (const auto& host : hosts) table[host] = options.profile_name;
  std::string joined;
  for (const auto& host : named) joined += (joined.empty() ? "" : "\", \"") + host;
  const std::string message = fmt::format(
      "docker configured to use oru --profile {} for authenticating \"{}\" container registries",
      pkg::strutil::Quote(options.profile_name), joined);
  if (options.hostnames.empty()) table.erase("default");
  // The table's text is made before docker's file is written: what it
  // refuses leaves both files as they were.
  ORU_ASSIGN_OR_RETURN(const std::string table_text, EncodeCredHelperConfig(table));
  for (const auto& host : hosts) docker.cred_helpers[host] = kHelperName;
  if (Error err = dockerconfig::SaveConfig(docker_lock, docker)) {
    return framework::clierrors::Newf("unable to save docker config: {}", Messages(err));
  }
  (void)deps.Stderr().Write(message + "\n");
  Error table_err = table_refused ? table_refused : SaveCredHelperConfig(table_text, loader, *table_lock);
  if (table_err) {
    debug(fmt::format("failed to create credhelper config: {}", fendral::errors::TextOf(table_err)));
    // The line above named the profile: say that it is not pinned.
    (void)pkg::ioutil2::Warn(deps.Stderr(),
                             fmt::format("could not save the per-registry profile file: {}; the credential helper "
                                         "will use the active profile for these registries",
                                         fendral::errors::TextOf(table_err)));
  }
  auto script = components::GenerateCredHelper();
  if (!script.ok()) {
    debug(fmt::format("failed to update credential helper executable: {}.this is not required if the executable is "
                      "already exists.",
                      fendral::errors::TextOf(script.error())));
    // Without a script docker's every pull fails: say so, the configuration
    // itself stands.
    // Only a regular executable file there counts: a directory in its
    // place passes an execute-permission test alone.
    auto bin = components::BinPath();
    const bool beside = bin.ok() && pkg::exec::LookPath(pkg::fs::Join(*bin, "docker-credential-oru")).ok();
    if (!beside && !pkg::exec::LookPath("docker-credential-oru").ok()) {
      (void)pkg::ioutil2::Warn(deps.Stderr(),
                               "docker-credential-oru could not be written and is not on the search path: docker "
                               "will not find the credential helper");
    }
  }
  return path;
}

Result<std::string> Disable(framework::Deps& deps, const ConfigureOptions& options) {
  ORU_ASSIGN_OR_RETURN(const std::string path, DockerConfigPath(options));
  // Without a file there is nothing to change, so no lock (nor directory
  // for it) is made; with one, it is read again under the lock.
  auto loaded = LoadDockerConfig(path);
  if (IsMissing(loaded)) return path;
  ORU_RETURN_IF_ERROR(loaded.error());
  // What is no file (a device) is refused now as the save would refuse it,
  // before the profile file is deleted.
  if (Error err = dockerconfig::CheckReplaceable(path)) {
    return framework::clierrors::Newf("unable to save docker config: {}", Messages(err));
  }
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock docker_lock, LockDockerConfig(path));
  loaded = LoadDockerConfig(path);
  if (IsMissing(loaded)) return path;
  ORU_RETURN_IF_ERROR(loaded.error());
  // Any failure to delete the profile file, one that is not there
  // included, stops before docker's file is touched.
  const config::Loader loader = deps.ConfigLoader();
  ORU_ASSIGN_OR_RETURN(std::string dir, loader.ConfigDir());
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock table_lock,
                       loader.LockFile(kCredHelperConfigName, /*for_write=*/false, kCredHelperConfigKind));
  if (::unlink(pkg::fs::Join(dir, kCredHelperConfigName).c_str()) != 0) {
    return pkg::fs::MakePathError("remove", pkg::fs::Join(dir, kCredHelperConfigName), errno);
  }
  std::erase_if(loaded->cred_helpers, [](const auto& entry) { return entry.second == kHelperName; });
  if (Error err = dockerconfig::SaveConfig(docker_lock, *loaded)) {
    return framework::clierrors::Newf("unable to save docker config: {}", Messages(err));
  }
  return path;
}

class RegistryConfigureDocker : public framework::BindRunner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.StringArray(&options_.hostnames, "hostname", "", {},
                   "Non-default registry hostname that should use Docker credential helper");
    fs.Bool(&options_.disable, "disable", "", false, "Disable credential helper");
    fs.String(&options_.docker_config_dir, "docker-config-dir", "", "", "Directory that contains docker's config.json");
    fs.Bool(&options_.skip_docker_version_check, "skip-version-check", "", false,
            "Skip check that installed docker supports credential helpers");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(deps.Config(ctx).error());
    options_.profile_name = deps.ActiveProfileName();
    const char* what = options_.disable ? "disabled" : "configured";
    auto path = options_.disable ? Disable(deps, options_) : Enable(deps, options_);
    // Text refused as not UTF-8 goes out as it is, for the run to name the
    // flag that gave it.
    if (!path.ok() && pkg::genutil::FindInvalidUTF8(path.error())) return path.error();
    if (!path.ok()) return framework::clierrors::Newf("credential helper is not {}: {}", what, Messages(path.error()));
    (void)deps.Stdout().Write(fmt::format("Credential helper is {} in '{}'\n", what, *path));
    return encoder::Value();
  }

 private:
  ConfigureOptions options_;
};

}  // namespace

Result<std::pair<int, int>> ParseDockerVersion(const std::string& output) {
  const char* trimmed = " \n\r'";
  const auto first = output.find_first_not_of(trimmed);
  const std::string text =
      first == std::string::npos ? "" : output.substr(first, output.find_last_not_of(trimmed) - first + 1);
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) {
    return fendral::errors::Plain("expected version format '<major>.<minor>.<patch>', found: " + text);
  }
  ORU_ASSIGN_OR_RETURN(int64_t major, pkg::strutil::ParseInt(parts[0], 10, 64));
  ORU_ASSIGN_OR_RETURN(int64_t minor, pkg::strutil::ParseInt(parts[1], 10, 64));
  return std::pair<int, int>{static_cast<int>(major), static_cast<int>(minor)};
}

framework::Command ConfigureCMD() {
  return framework::Command{.use = "configure-docker",
                            .short_help = "Configure docker to use Zarvok Rudud credential helper.",
                            .bind_runner = std::make_shared<RegistryConfigureDocker>()};
}

}  // namespace cli::public_::container::credhelper
