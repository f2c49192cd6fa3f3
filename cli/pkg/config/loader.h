// The configuration loader: reads and writes the profiles file and the other
// files beside it or under the home directory, picks the active profile and
// gives a run its effective settings (stored profile, defaults, environment,
// the global flags given, validated).
//
//   auto loader = config::NewLoader({config::Profile(name), config::Flags(params.Flags)});
//   config::LoadResult r = loader.Load();   // r.config, r.profile, r.error
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/config/flags.h"
#include "cli/pkg/config/profiles.h"
#include "fendral/errors/error.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/ioutil2/writer.h"

namespace api::log {
class Logger;
}

namespace cli::config {

using fendral::errors::Error;
using fendral::errors::Result;

// Opens a path for reading, as open(2) opens it read-only: a FIFO waits for
// its writer; a missing file gives an error that pkg::fs::IsNotExist
// recognises.
using OpenFunc = std::function<Result<std::unique_ptr<pkg::fs::File>>(const std::string& path)>;
// Writes the bytes whole to the path.
using SaveFunc = std::function<Error(const std::string& path, const std::string& data, std::string_view what)>;
using DeleteFunc = std::function<Error(const std::string& path)>;
// The value of an environment variable, empty when unset.
using GetEnvFunc = std::function<std::string(const std::string& name)>;
// A path relative to the home directory made full.
using HomePathFunc = std::function<Result<std::string>(const std::string& relative)>;

class Loader;
using Option = std::function<void(Loader&)>;

Option HomeDir(HomePathFunc home_path);
// The profile asked for on the command line (--profile); empty when not given.
Option Profile(std::string name);
// The global flags whose given values override the profile.
Option Flags(FlagsConfig flags);
Option Logger(std::shared_ptr<api::log::Logger> logger);
// The profiles file asked for on the command line (--config).
Option File(std::string path);
// Whether ORU_TOKEN may override the profile's token.
Option UseEnv(bool use_env);
// Replaces the environment lookup (tests).
Option Env(GetEnvFunc get_env);
// Replaces how files are opened for reading (a run's, see StreamsReadOnce;
// tests).
Option Open(OpenFunc open);

// The opener of the loaders of one run. A regular file is opened anew each
// time, as another run may have changed it meanwhile; what is not one (a
// pipe such as a shell's <(...), a device) gives its bytes only once, so it
// is read whole (up to the bound of the tool's own files) when first opened,
// and every later open of the same path gives those bytes again, or the
// error reading them gave.
OpenFunc StreamsReadOnce();

// The outcome of loading a run's profile. `profile` is the active name,
// known even when `error` is set (empty only when the file was unreadable
// and no name was asked for).
struct LoadResult {
  Config config;
  std::string profile;
  Error error;
};

class Loader {
 public:
  LoadResult Load() const;

  // --config when given, else the edition's file under the home directory.
  Result<std::string> ConfigPath() const;
  Result<std::string> ConfigDir() const;
  Result<Profiles> LoadAllProfiles(const std::string& path) const;
  Result<Profiles> LoadProfilesFromConfigPath() const;
  // Writes the profiles file under its lock (the one this loader holds, see
  // LockProfiles, else one taken for the write).
  Error SaveProfiles(const std::string& path, const Profiles& profiles) const;
  Error SaveProfilesToConfigPath(const Profiles& profiles) const;

  // A copy of this loader that holds the lock of the profiles file at
  // ConfigPath until the copy (and every copy of it) is gone; its loads and
  // saves of that file make one read-modify-write that no other run
  // interleaves with. Creates the configuration directory. Past the lock's
  // wait, the error names the file.
  Result<Loader> LockProfiles() const;
  // The refusal that LockProfiles gives a path at ConfigPath that holds no
  // profiles file to rewrite (see pkg::fs::RefuseRewritingStream), without
  // the lock: for a command that writes the file only after its questions,
  // so that it stops before the first.
  Error CheckProfilesRewritable() const;
  // Loads the profiles file, hands it to `change` and saves what it left,
  // under the file's lock. A change that fails writes nothing.
  Error UpdateProfiles(const std::function<Error(Profiles&)>& change) const;

  // Files named relative to ConfigDir; the file system's errors unchanged.
  Result<std::string> LoadFile(const std::string& name) const;
  // Writes under the file's lock (with LockFile's directory); a new file is
  // 0600, an existing one keeps its mode, group and names. `what` names the
  // file as LockFile's does.
  Error SaveFile(const std::string& name, const std::string& data, std::string_view what = "file") const;
  // The lock of a file beside the profiles file, for a read-modify-write of
  // it: the configuration directory is created (0755); write the file with
  // Replace of the lock (mode 0600). `for_write`: the file is written whole
  // under the lock, so a missing one with no room for a lock file beside it
  // is made to be locked itself (see pkg::fs::LockOptions::create). `what`
  // names the file in the refusal of a path that holds none to rewrite (see
  // pkg::fs::LockOptions::what).
  Result<pkg::fs::FileLock> LockFile(const std::string& name, bool for_write = false,
                                     std::string_view what = "file") const;
  // Files named relative to the home directory.
  Result<std::string> GetHomeFilePath(const std::string& relative) const;
  Result<std::string> LoadHomeFile(const std::string& relative) const;
  // Writes under the file's lock, making missing directories (0755), as
  // SaveFile does.
  Error SaveHomeFile(const std::string& relative, const std::string& data, std::string_view what = "file") const;

  // Removes the profile's federation token cache; a failed removal is
  // ignored.
  Error DeleteCredentials(const std::string& profile) const;

  const std::string& profile() const { return profile_; }

 private:
  friend Loader NewLoader(const std::vector<Option>& options);
  friend Option HomeDir(HomePathFunc);
  friend Option Profile(std::string);
  friend Option Flags(FlagsConfig);
  friend Option Logger(std::shared_ptr<api::log::Logger>);
  friend Option File(std::string);
  friend Option UseEnv(bool);
  friend Option Env(GetEnvFunc);
  friend Option Open(OpenFunc);

  Loader() = default;
  Result<std::string> ReadWhole(const std::string& path) const;

  OpenFunc open_;
  SaveFunc save_;
  DeleteFunc delete_;
  GetEnvFunc get_env_;
  bool use_env_ = false;
  HomePathFunc home_path_;
  std::string profile_;
  std::string config_path_;
  std::optional<FlagsConfig> flags_;
  std::shared_ptr<api::log::Logger> logger_;
  // Held by a copy made by LockProfiles: the lock of the profiles file at
  // `locked_path_`.
  std::shared_ptr<const pkg::fs::FileLock> profiles_lock_;
  std::string locked_path_;
};

Loader NewLoader(const std::vector<Option>& options = {});
// NewLoader(options).Load().
LoadResult Load(const std::vector<Option>& options = {});

// HOME when set, else the home directory of the process's user.
Result<std::string> UserHomeDir();

// Writes data to path safely for secrets: creates the missing parent
// directories (0755), writes a temporary file with mode 0600 in the same
// directory, flushes it to disk and renames it over the target, so the
// target is either the old or the new file and never keeps a wider mode.
// A symbolic link is written through to its target, whose directory must
// exist.
Error WriteFileAtomic(const std::string& path, const std::string& data);
// How WriteFileAtomic treats the file it replaces.
struct WriteOptions {
  // An existing file keeps its permission bits (a file of the user's that
  // may be shared on purpose, such as a kubeconfig); a new one is 0600.
  bool keep_mode = false;
  // The caller holds a lock that every writer of the file takes (a
  // kubeconfig's lock file): the new content goes through the file's one
  // temporary name (see pkg::fs::ReplaceUnderLock), so writes cut off
  // leave nothing that piles up. With keep_mode, an existing file keeps
  // everything it has but its content (see pkg::fs::RewriteExisting), and
  // one the process may not write is refused.
  bool under_lock = false;
};
Error WriteFileAtomic(const std::string& path, const std::string& data, const WriteOptions& options);
// The same for a secret among files of others (a key beside its
// certificate): the directory is not created, and a symbolic link at the
// path is replaced by the new file, not followed.
Error WriteSecretFile(const std::string& path, const std::string& data);
// As WriteSecretFile for a file the user names: a new file gets `mode`, an
// existing one keeps its own.
Error WriteReplacingFile(const std::string& path, const std::string& data, mode_t mode);
// As WriteSecretFile, the file given `mode` whatever an existing one had (a
// script that must stay runnable).
Error WriteFileWithMode(const std::string& path, const std::string& data, mode_t mode);

}  // namespace cli::config
