// get-credentials: the kubeconfig entries that let kubectl reach a cluster
// with tokens from this tool. The file is read whole, changed in memory and
// replaced atomically under kubectl's own lock file ("<kubeconfig>.lock",
// made exclusively: see pkg::fs::LockKind::kCreated), so entries of other
// clusters survive both a crash and a second writer; a file that a
// replacement could not keep as it is in all else is written in place.
//
//   GetCredentialsCommon common;  common.BindFlags(fs);
//   ORU_RETURN_IF_ERROR(common.Prepare(deps));              // checks, path, lock, load
//   ... resolve and fetch the cluster ...
//   ORU_RETURN_IF_ERROR(common.Finish(deps, cluster));      // entries, write, message
#pragma once

#include <optional>
#include <string>

#include "api/pkg/yamlutil/node.h"
#include "cli/pkg/framework/deps.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/file_lock.h"

namespace cli::public_::k8s::k8scommon {

// What the kubeconfig needs of a cluster.
struct Cluster {
  std::string ID;
  std::string Name;
  std::string InternalV4Endpoint;
  std::string ExternalV4Endpoint;
  std::string ExternalV6Endpoint;
  std::string ClusterCaCertificate;
};

struct UpdateKubeConfigOpts {
  api::yamlutil::Node* config = nullptr;  // the loaded kubeconfig, changed in place
  Cluster cluster;
  bool internal = false;
  bool external = false;
  bool externalIPv6 = false;
  std::string contextName;  // asked for; empty for the default
  std::string profile;
  bool force = false;
  bool force_given_false = false;  // --force=false: the refusal says so
  std::string path;                // for messages only
  std::string binName;  // "oru" whatever the edition
  // The running executable; ExecPath when empty.
  std::string executable;
};

// Adds the cluster, user and context entries and makes the context current;
// gives the context's name. Writes nothing to disk.
fendral::errors::Result<std::string> UpdateKubeConfig(const UpdateKubeConfigOpts& opts);

// The kubeconfig at `path` as a tree, read as it opens (a FIFO waits for its
// writer); a missing or empty file is an empty kubeconfig (a mapping with
// apiVersion v1 and kind Config). JSON is YAML. A key that a mapping gives
// twice is refused at its place, with the line of the first.
fendral::errors::Result<api::yamlutil::Node> loadKubeConfig(const std::string& path);

// The kubectl version check: warns on standard error about a kubectl older
// than 1.11; an error when the version could not be determined.
fendral::errors::Error checkKubectlVersion(framework::Deps& deps);

// A version part as a decimal number; 0 when it is not wholly decimal
// digits ("32+" is 0) or too large for an int.
int VersionNumber(const std::string& text);

class GetCredentialsCommon {
 public:
  // Binds --kubeconfig, --context-name, --internal, --external,
  // --external-ipv6 and --force, in that order.
  void BindFlags(pkg::cmdline::FlagSet& fs);

  // Before the cluster is looked up: the endpoint switches, the kubeconfig
  // path, the refusal of a path that holds no kubeconfig to rewrite (a pipe,
  // a socket, a closed standard stream, a terminal), its directory, the
  // kubeconfig's lock, the kubectl check and the kubeconfig's content. The
  // lock is kubectl's, waited for up to 5 s; where the directory takes no
  // lock file (a descriptor's name such as /dev/fd/1 included) or the name
  // leaves no room for ".lock", the kubeconfig itself is locked, a missing
  // one then made (mode 0600) to be locked (see pkg::fs::FileLock::Acquire).
  fendral::errors::Error Prepare(framework::Deps& deps);
  // With the cluster fetched: the entries, the write and the final message.
  fendral::errors::Error Finish(framework::Deps& deps, const Cluster& cluster);

  pkg::cmdline::FlagSet* Fs = nullptr;
  std::string KubeConfig;
  std::string ContextName;
  bool Internal = false;
  bool External = false;
  bool ExternalIPv6 = false;
  bool Force = false;

 private:
  std::optional<pkg::fs::FileLock> lock_;
  api::yamlutil::Node loaded_;
};

}  // namespace cli::public_::k8s::k8scommon
