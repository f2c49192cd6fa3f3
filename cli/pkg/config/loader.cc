#include "cli/pkg/config/loader.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "api/pkg/log/field.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "fendral/errors/multi.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hider.h"

namespace cli::config {

namespace clierrors = framework::clierrors;
namespace alog = api::log;

namespace {

// A FIFO waits here for its writer, as any reader of it does: a process or
// a person that gives the profiles a moment later. The run's own standard
// output or error would give nothing until the run ends, and is refused; so
// is a terminal, which holds no file for a later write to replace.
Result<std::unique_ptr<pkg::fs::File>> OpenReadOnly(const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<pkg::fs::File> file,
                       pkg::fs::OsFileSystem::Instance().OpenFile(path, O_RDONLY, 0));
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileInfo info, file->Stat());
  ORU_RETURN_IF_ERROR(pkg::fs::RefuseReadingOwnOutput(*file, info));
  ORU_RETURN_IF_ERROR(pkg::fs::RefuseReadingTerminal(*file, info));
  return file;
}

Error RemoveFile(const std::string& path) { return pkg::fs::OsFileSystem::Instance().Remove(path); }

std::string ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

Result<std::string> JoinHome(const std::string& relative) {
  ORU_ASSIGN_OR_RETURN(std::string home, UserHomeDir());
  return pkg::fs::Join(home, relative);
}

// The lock wait's failure and the like, as a user error.
Error UserError(const Error& err) { return clierrors::New(fendral::errors::TextOf(err)); }

// The lock of the profiles file, taken before it is read for a change: a
// path that holds no file to rewrite (a pipe, a socket, a closed standard
// stream, a terminal) is refused there, with the path the user gave.
constexpr pkg::fs::LockOptions kProfilesLock = {.make_dir = 0755, .create = true, .what = "profiles file"};

// Why the profiles file at `path` could not be locked, as a user error.
Error NotLocked(const Error& err, const std::string& path) {
  return clierrors::WithMessage(UserError(err), fmt::format("could not load config from '{}'", path));
}

// What a stream gave when it was read whole: its bytes, or the error the
// reading ended with, handed out again to each reader.
class KeptStream : public pkg::fs::File {
 public:
  KeptStream(std::string name, std::shared_ptr<const Result<std::string>> kept)
      : name_(std::move(name)), kept_(std::move(kept)) {}

  const std::string& Name() const override { return name_; }
  Error Write(std::string_view) override { return pkg::fs::MakePathError("write", name_, EBADF); }
  Result<size_t> Read(std::span<char> buf) override {
    if (!kept_->ok()) return kept_->error();
    const std::string& bytes = kept_->value();
    if (at_ == bytes.size() && !buf.empty()) return fendral::errors::EndOfInput();
    const size_t n = std::min(buf.size(), bytes.size() - at_);
    std::copy_n(bytes.data() + at_, n, buf.data());
    at_ += n;
    return n;
  }
  Error Sync() override { return nullptr; }
  Result<pkg::fs::FileInfo> Stat() const override {
    return pkg::fs::FileInfo{.name = pkg::fs::Base(name_),
                             .size = kept_->ok() ? static_cast<int64_t>((*kept_)->size()) : 0};
  }
  Error Close() override { return nullptr; }

 private:
  std::string name_;
  std::shared_ptr<const Result<std::string>> kept_;
  size_t at_ = 0;
};

}  // namespace

OpenFunc StreamsReadOnce() {
  struct Kept {
    std::mutex mu;
    std::map<std::string, std::shared_ptr<const Result<std::string>>> streams;
  };
  auto kept = std::make_shared<Kept>();
  return [kept](const std::string& path) -> Result<std::unique_ptr<pkg::fs::File>> {
    std::lock_guard lock(kept->mu);
    if (auto it = kept->streams.find(path); it != kept->streams.end()) {
      return std::unique_ptr<pkg::fs::File>(std::make_unique<KeptStream>(path, it->second));
    }
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<pkg::fs::File> file, OpenReadOnly(path));
    ORU_ASSIGN_OR_RETURN(pkg::fs::FileInfo info, file->Stat());
    if (info.is_regular || info.is_dir) return file;
    auto bytes = std::make_shared<const Result<std::string>>(pkg::fs::ReadWhole(*file, pkg::fs::kSmallFileLimit));
    (void)file->Close();
    kept->streams[path] = bytes;
    return std::unique_ptr<pkg::fs::File>(std::make_unique<KeptStream>(path, bytes));
  };
}

Error WriteFileAtomic(const std::string& path, const std::string& data) { return WriteFileAtomic(path, data, {}); }

Error WriteFileAtomic(const std::string& path, const std::string& data, const WriteOptions& options) {
  // A symbolic link (a file kept among dotfiles) is written through: the
  // file it points at is replaced, the link stays. Only the directory of the
  // path itself is made.
  ORU_RETURN_IF_ERROR(pkg::fs::OsFileSystem::Instance().MkdirAll(pkg::fs::Dir(path), 0755));
  ORU_ASSIGN_OR_RETURN(std::string target, pkg::fs::ResolveLinks(path));
  if (options.under_lock) return pkg::fs::ReplaceUnderLock(target, data, {.keep_mode = options.keep_mode});
  mode_t mode = 0600;
  struct stat st;
  if (options.keep_mode && ::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  return pkg::fs::ReplaceThroughTemporary(target, data, mode, "");
}

Error WriteFileWithMode(const std::string& path, const std::string& data, mode_t mode) {
  return pkg::fs::ReplaceThroughTemporary(path, data, mode, path);
}

Error WriteSecretFile(const std::string& path, const std::string& data) { return WriteFileWithMode(path, data, 0600); }

Error WriteReplacingFile(const std::string& path, const std::string& data, mode_t mode) {
  return pkg::fs::ReplaceThroughTemporary(path, data, pkg::fs::RegularFileMode(path).value_or(mode), path);
}

Result<std::string> UserHomeDir() {
  std::string home = ProcessEnv("HOME");
  if (!home.empty()) return home;
  Error env_err = fendral::errors::Plain("blank home env var 'HOME'");
  uid_t uid = ::getuid();
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  int rc = ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
  if (rc == 0 && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') return std::string(found->pw_dir);
  Error user_err;
  if (rc != 0) {
    user_err = fendral::errors::Plain(fmt::format("cannot look up the account of user id {}: {}", uid, pkg::fs::ErrnoText(rc)));
  } else if (found == nullptr) {
    user_err = fendral::errors::Plain(fmt::format("no account for user id {}", uid));
  } else {
    user_err = fendral::errors::Plain(fmt::format("the account of user id {} has no home directory", uid));
  }
  return fendral::errors::Combine({env_err, user_err});
}

Option HomeDir(HomePathFunc home_path) {
  return [home_path = std::move(home_path)](Loader& l) { l.home_path_ = home_path; };
}
Option Profile(std::string name) {
  return [name = std::move(name)](Loader& l) { l.profile_ = name; };
}
Option Flags(FlagsConfig flags) {
  return [flags](Loader& l) { l.flags_ = flags; };
}
Option Logger(std::shared_ptr<api::log::Logger> logger) {
  return [logger = std::move(logger)](Loader& l) { l.logger_ = logger; };
}
Option File(std::string path) {
  return [path = std::move(path)](Loader& l) { l.config_path_ = path; };
}
Option UseEnv(bool use_env) {
  return [use_env](Loader& l) { l.use_env_ = use_env; };
}
Option Env(GetEnvFunc get_env) {
  return [get_env = std::move(get_env)](Loader& l) { l.get_env_ = get_env; };
}
Option Open(OpenFunc open) {
  return [open = std::move(open)](Loader& l) { l.open_ = open; };
}

Loader NewLoader(const std::vector<Option>& options) {
  Loader l;
  l.open_ = OpenReadOnly;
  // A file the loader rewrites keeps everything it has but its content, as
  // the profiles file does.
  l.save_ = [](const std::string& path, const std::string& data, std::string_view what) -> Error {
    ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock lock,
                         pkg::fs::FileLock::Acquire(path, {.make_dir = 0755, .create = true, .what = what}));
    return lock.Replace(data, {.keep_mode = true});
  };
  l.delete_ = RemoveFile;
  l.get_env_ = ProcessEnv;
  l.home_path_ = JoinHome;
  for (const auto& option : options) option(l);
  if (!l.logger_) l.logger_ = alog::NewNop();
  return l;
}

LoadResult Load(const std::vector<Option>& options) { return NewLoader(options).Load(); }

Result<std::string> Loader::ConfigPath() const {
  if (!config_path_.empty()) return config_path_;
  auto path = home_path_(buildtype::GetParams().HomeConfigPath);
  if (!path.ok()) return clierrors::WithMessage(path.error(), "could not detect home path");
  return path;
}

Result<std::string> Loader::ConfigDir() const {
  ORU_ASSIGN_OR_RETURN(std::string path, ConfigPath());
  return pkg::fs::Dir(path);
}

Result<std::string> Loader::ReadWhole(const std::string& path) const {
  ORU_ASSIGN_OR_RETURN(auto file, open_(path));
  // Every file the loader reads is a small one of the tool's own.
  return pkg::fs::ReadWhole(*file, pkg::fs::kSmallFileLimit);
}

Result<Profiles> Loader::LoadAllProfiles(const std::string& path) const {
  logger_->Debug("Loading config file", {alog::String("path", path)});
  auto reader = open_(path);
  if (!reader.ok()) {
    if (pkg::fs::IsNotExist(reader.error())) {
      logger_->Debug("Config file not found", {alog::String("path", path)});
      return NewProfiles();
    }
    return clierrors::WithMessage(reader.error(), fmt::format("config file '{}' open failed", path));
  }
  // The reader closes the file when it goes out of scope, on every path.
  auto text = pkg::fs::ReadWhole(**reader, pkg::fs::kSmallFileLimit);
  if (!text.ok()) return clierrors::WithMessage(text.error(), fmt::format("config file '{}' read failed", path));
  auto profiles = ParseProfiles(*text);
  if (!profiles.ok()) {
    return clierrors::WithMessage(profiles.error(), fmt::format("config file '{}' parse failed", path));
  }
  return profiles;
}

Result<Profiles> Loader::LoadProfilesFromConfigPath() const {
  auto path = ConfigPath();
  if (!path.ok()) return clierrors::WithMessage(path.error(), "get config path");
  return LoadAllProfiles(*path);
}

Error Loader::SaveProfiles(const std::string& path, const Profiles& profiles) const {
  logger_->Debug("Saving config file", {alog::String("path", path)});
  ORU_ASSIGN_OR_RETURN(std::string data, EncodeProfiles(profiles));
  // A new file is 0600; an existing one is rewritten whole and keeps its
  // mode, owner, group, names and extended attributes.
  const pkg::fs::ReplaceOptions replace{.keep_mode = true};
  Error err;
  if (profiles_lock_ && path == locked_path_) {
    err = profiles_lock_->Replace(data, replace);
  } else if (auto lock = pkg::fs::FileLock::Acquire(path, kProfilesLock); lock.ok()) {
    err = lock->Replace(data, replace);
  } else {
    err = UserError(lock.error());
  }
  if (!err) return nullptr;
  // A file its own reader would refuse is not written, and the refusal says
  // so itself.
  const auto* refused = fendral::errors::As<pkg::fs::PathError>(err);
  if (refused != nullptr && refused->op() == "write" && refused->errnum() == 0) return UserError(err);
  return clierrors::WithMessage(err, fmt::format("could not load config from '{}'", path));
}

Result<Loader> Loader::LockProfiles() const {
  ORU_ASSIGN_OR_RETURN(std::string path, ConfigPath());
  if (profiles_lock_ && path == locked_path_) return *this;
  auto lock = pkg::fs::FileLock::Acquire(path, kProfilesLock);
  if (!lock.ok()) return NotLocked(lock.error(), path);
  Loader locked = *this;
  locked.profiles_lock_ = std::make_shared<const pkg::fs::FileLock>(std::move(lock).value());
  locked.locked_path_ = path;
  return locked;
}

Error Loader::CheckProfilesRewritable() const {
  ORU_ASSIGN_OR_RETURN(std::string path, ConfigPath());
  if (Error refused = pkg::fs::RefuseRewritingStream(path, kProfilesLock.what)) return NotLocked(refused, path);
  return nullptr;
}

Error Loader::UpdateProfiles(const std::function<Error(Profiles&)>& change) const {
  ORU_ASSIGN_OR_RETURN(Loader locked, LockProfiles());
  ORU_ASSIGN_OR_RETURN(Profiles profiles, locked.LoadProfilesFromConfigPath());
  ORU_RETURN_IF_ERROR(change(profiles));
  return locked.SaveProfilesToConfigPath(profiles);
}

Error Loader::SaveProfilesToConfigPath(const Profiles& profiles) const {
  ORU_ASSIGN_OR_RETURN(std::string path, ConfigPath());
  return SaveProfiles(path, profiles);
}

Result<std::string> Loader::LoadFile(const std::string& name) const {
  ORU_ASSIGN_OR_RETURN(std::string dir, ConfigDir());
  return ReadWhole(pkg::fs::Join(dir, name));
}

Error Loader::SaveFile(const std::string& name, const std::string& data, std::string_view what) const {
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock lock, LockFile(name, /*for_write=*/true, what));
  return lock.Replace(data, {.keep_mode = true});
}

Result<pkg::fs::FileLock> Loader::LockFile(const std::string& name, bool for_write, std::string_view what) const {
  ORU_ASSIGN_OR_RETURN(std::string dir, ConfigDir());
  return pkg::fs::FileLock::Acquire(pkg::fs::Join(dir, name), {.make_dir = 0755, .create = for_write, .what = what});
}

Result<std::string> Loader::GetHomeFilePath(const std::string& relative) const {
  auto path = home_path_(relative);
  if (!path.ok()) return clierrors::WithMessage(path.error(), "could not detect home path");
  return path;
}

Result<std::string> Loader::LoadHomeFile(const std::string& relative) const {
  ORU_ASSIGN_OR_RETURN(std::string path, GetHomeFilePath(relative));
  return ReadWhole(path);
}

Error Loader::SaveHomeFile(const std::string& relative, const std::string& data, std::string_view what) const {
  ORU_ASSIGN_OR_RETURN(std::string path, GetHomeFilePath(relative));
  return save_(path, data, what);
}

Error Loader::DeleteCredentials(const std::string& profile) const {
  ORU_ASSIGN_OR_RETURN(std::string config_path, ConfigPath());
  // A name that could leave the credentials directory has no cache there.
  auto path = GetCredentialsFilePath(config_path, profile);
  if (path.ok()) (void)delete_(*path);
  return nullptr;
}

LoadResult Loader::Load() const {
  LoadResult out;
  out.profile = profile_;
  auto path = ConfigPath();
  if (!path.ok()) {
    out.error = path.error();
    return out;
  }
  auto profiles = LoadAllProfiles(*path);
  if (!profiles.ok()) {
    out.error = profiles.error();
    return out;
  }
  out.profile = profile_.empty() ? profiles->CurrentProfile() : profile_;
  logger_->Debug("Selected profile", {alog::String("profile", out.profile)});
  // Only the token cache takes the name into a path, and refuses there a
  // name that would leave its directory.
  if (Error err = CheckProfileNameText(out.profile)) {
    out.error = err;
    return out;
  }
  if (!profile_.empty() && !profiles->Contains(profile_)) {
    out.error = clierrors::New(fmt::format("profile '{}' not found in file '{}'", profile_, *path));
    return out;
  }
  std::shared_ptr<Config> stored = profiles->Conf(out.profile);
  // Every setting is text that goes into requests and files: one that is
  // not is refused where it was given, the profile, the environment or a
  // flag (FlagsConfig::Apply).
  if (stored) {
    if (Error err = CheckSettingsText(ConfigToYAML(*stored), out.profile)) {
      out.error = err;
      return out;
    }
  }
  Config config = stored ? *stored : NewConfig();
  PopulateDefaultValues(config);
  if (use_env_) {
    std::string token = get_env_("ORU_TOKEN");
    pkg::logutil::RegisterSecret(token);
    logger_->Debug("Loading env var",
                   {alog::String("key", "ORU_TOKEN"), alog::String("value", pkg::logutil::HideString(token))});
    if (Error err = CheckStoredText(token, "the environment variable ORU_TOKEN")) {
      out.error = err;
      return out;
    }
    if (!token.empty()) config.Token = token;
  }
  if (flags_) {
    logger_->Debug("Updating values from flags");
    if (Error err = flags_->Apply(config)) {
      out.error = err;
      return out;
    }
  }
  if (Error err = Validate(config)) {
    out.error = err;
    return out;
  }
  out.config = std::move(config);
  return out;
}

}  // namespace cli::config
