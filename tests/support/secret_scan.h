// What keeps secrets out of the logs of end-to-end runs: finding the trace
// log a run of oru wrote, the secret values of its command line, and the
// check of a text against every known secret.
//
//   TraceLogWatch watch(args, env);            // before the run
//   ...run...
//   for (const auto& path : watch.Written()) ExpectNoSecrets(Read(path), "trace log " + path, secrets, what);
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/testcloud/secrets.h"

namespace oru::testing {

// The places a run may write its trace log to (an exact --trace-log path,
// the log directory beside the configuration, the fall-back directories in
// TMPDIR), listed when made; Written gives the files that are new or changed
// since, so several runs sharing a home never see each other's logs.
class TraceLogWatch {
 public:
  TraceLogWatch(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  std::vector<std::string> Written() const;

 private:
  struct Stamp {
    ino_t inode = 0;
    long long mtime_ns = 0;
    off_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> List() const;

  std::string exact_;
  std::string log_dir_;
  std::string tmp_dir_;
  std::map<std::string, Stamp> before_;
};

// The values of the secret flags on a command line (--token, --password and
// the like, as the next word or after "="), and of the secret properties of
// key=value records given to other flags ("--user name=u,password=v"), up to
// a "--".
std::vector<tests::testcloud::Secret> SecretFlagValues(const std::vector<std::string>& args);

// Adds a test failure for every kind of secret found in `text`, naming the
// kind, `where` it was found and the run (its command line with the secrets
// blotted out), never the secret itself.
void ExpectNoSecrets(const std::string& text, const std::string& where,
                     const std::vector<tests::testcloud::Secret>& secrets, const std::vector<std::string>& args);

}  // namespace oru::testing
