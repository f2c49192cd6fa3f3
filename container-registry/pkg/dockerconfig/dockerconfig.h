// Docker's client configuration file, config.json: the credential helpers
// ("credHelpers") and stored logins ("auths") read and changed, every other
// member of the file, and of each login, carried through as its JSON text so
// that settings this tool knows nothing about survive a rewrite.
//
//   ORU_ASSIGN_OR_RETURN(std::string path, dockerconfig::ConfigPath(dir));
//   ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock lock, dockerconfig::LockConfig(path));
//   auto config = dockerconfig::LoadConfig(path);   // ErrNotExist: start empty
//   config->cred_helpers["registry.example"] = "oru";
//   ORU_RETURN_IF_ERROR(dockerconfig::SaveConfig(lock, *config));
#pragma once

#include <map>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/fs/file_lock.h"

namespace containerregistry::dockerconfig {

// One entry of "auths".
struct Auth {
  std::string auth;                         // its "auth" member
  std::map<std::string, std::string> raw;   // every member, as JSON text

  // The members to write: those read, with "auth" set when it is not empty.
  std::map<std::string, std::string> Raw() const;
};

using Auths = std::map<std::string, Auth>;

struct Config {
  std::map<std::string, std::string> cred_helpers;
  Auths auths;
  std::map<std::string, std::string> raw;  // every top-level member, as JSON text

  // The top-level members to write (updates `raw`): "credHelpers" and
  // "auths" from the tables, left out when empty.
  const std::map<std::string, std::string>& Raw();
};

// The file that is not there: "config not found <path>".
class ErrNotExist : public fendral::errors::ErrorValue {
 public:
  explicit ErrNotExist(std::string path) : config_path(std::move(path)) {}
  std::string Text() const override { return "config not found " + config_path; }
  std::string config_path;
};

// A file that is no JSON: "config is malformed <path> - <details>".
class ErrMalformed : public fendral::errors::ErrorValue {
 public:
  ErrMalformed(std::string path, fendral::errors::Error details)
      : config_path(std::move(path)), details(std::move(details)) {}
  std::string Text() const override {
    return "config is malformed " + config_path + " - " + fendral::errors::TextOf(details);
  }
  std::string config_path;
  fendral::errors::Error details;
};

// config.json in `dir` when given, else in $DOCKER_CONFIG when not empty,
// else in .docker under the home directory.
fendral::errors::Result<std::string> ConfigPath(const std::string& dir);

// The file's configuration, read as it opens (a device, a standard stream
// that opens a file; a FIFO would wait for its writer, see RefuseStream);
// JSON null (the whole file or a member) reads as an empty object.
fendral::errors::Result<Config> LoadConfig(const std::string& path);

// The refusal of a path that holds no docker config to rewrite: a pipe, a
// FIFO, a socket, a closed standard stream, a terminal ("'x' is a pipe, which holds no
// docker config to rewrite", see pkg::fs::RefuseRewritingStream). Checked
// before anything reads the file, docker's own version check included, and
// again by LockConfig.
fendral::errors::Error RefuseStream(const std::string& path);

// The lock that runs changing the file take turns on (see pkg::fs::FileLock),
// held from the load to the save; creates the file's directory (0755). It
// guards the path itself, a link there included, which the save replaces.
fendral::errors::Result<pkg::fs::FileLock> LockConfig(const std::string& path);

// Writes the configuration, indented by two blanks, table members sorted,
// carried members re-indented but unchanged, "<", ">" and "&" escaped, no
// line end after the last brace. The file is replaced atomically with mode
// 0600 through "<file>.tmp" beside it (a symbolic link there is replaced by
// the regular file, its target left as it was); the directory is created
// when missing; a path that is no regular file, and no link to one, is
// refused ("<path> is not file"). The first form takes the
// file's lock for the write; the second writes under a lock already held.
fendral::errors::Error SaveConfig(const std::string& path, Config& config);
fendral::errors::Error SaveConfig(const pkg::fs::FileLock& lock, Config& config);

// The save's refusal of what is at `path` ("<path> is not file" for a
// directory, a FIFO, a socket or a device, links followed); nothing for a
// regular file or a missing one.
fendral::errors::Error CheckReplaceable(const std::string& path);

}  // namespace containerregistry::dockerconfig
