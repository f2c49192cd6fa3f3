#include "cli/pkg/public/k8s/k8scommon/get_credentials.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/components/install.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "fendral/errors/wrapper.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/flag.h"
#include "pkg/exec/capture.h"
#include "pkg/exec/look_path.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/read.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::k8s::k8scommon {

namespace {

namespace clierrors = framework::clierrors;
using api::yamlutil::Node;
using fendral::errors::Error;
using fendral::errors::Result;

constexpr char kExecAPIVersion[] = "client.authentication.k8s.io/v1beta1";

// kubectl's own lock of the kubeconfig: "<kubeconfig>.lock" beside the path
// as given, made exclusively, so that kubectl and this tool take turns.
constexpr pkg::fs::LockOptions kKubeConfigLock = {.wait = std::chrono::seconds(5),
                                                  .follow_links = false,
                                                  .create = true,
                                                  .what = "kubeconfig",
                                                  .kind = pkg::fs::LockKind::kCreated};

Node EmptyKubeConfig() {
  Node doc = Node::Map();
  doc.Add("apiVersion", Node::String("v1"));
  doc.Add("kind", Node::String("Config"));
  return doc;
}

// The list under `key` of the document, made (or a null value replaced) when
// missing. A list that a merge key lends the document is the one its readers
// see: it becomes the document's own, which then stands before the merge,
// so that its entries stay beside the one added.
Result<Node*> NamedList(Node& doc, const char* key) {
  Node* list = doc.MutableFind(key);
  if (list == nullptr) {
    const std::vector<const Node*> merged = api::yamlutil::ValuesOf(doc, key);
    doc.Add(key, merged.empty() ? Node::Seq() : *merged.front());
    list = doc.MutableFind(key);
  }
  if (api::yamlutil::IsNull(*list)) {
    *list = Node::Seq();
  }
  if (list->kind() != Node::Kind::kSequence) return fendral::errors::Newf("'{}' of the kubeconfig is not a list", key);
  return list;
}

// The entry of the list with this name, or null; the entries are read as
// they are (a name a merge key lends them too), and only the list is given
// its own content, for an edit of the one found.
Node* FindNamed(Node& list, const std::string& name) {
  const std::vector<Node>& items = list.content();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::vector<const Node*> n = api::yamlutil::ValuesOf(items[i], "name");
    if (!n.empty() && n.front()->kind() == Node::Kind::kScalar && n.front()->value() == name) {
      return &list.mutable_content()[i];
    }
  }
  return nullptr;
}

// {name: <name>, <kind>: <body>} replacing the entry of that name, or at the end.
Error SetNamed(Node& doc, const char* list_key, const char* kind, const std::string& name, Node body) {
  ORU_ASSIGN_OR_RETURN(Node * list, NamedList(doc, list_key));
  Node entry = Node::Map();
  entry.Add("name", Node::String(name));
  entry.Add(kind, std::move(body));
  if (Node* found = FindNamed(*list, name)) {
    *found = std::move(entry);
  } else {
    list->Append(std::move(entry));
  }
  return nullptr;
}

Error addClusterConfig(Node& doc, const std::string& key, const std::string& endpoint, const Cluster& cluster) {
  if (cluster.ClusterCaCertificate.empty()) return clierrors::New("cluster doesn't have certificate");
  if (endpoint.empty()) return clierrors::New("cluster has empty endpoint");
  Node body = Node::Map();
  body.Add("server", Node::String(endpoint));
  body.Add("certificate-authority-data", Node::String(pkg::strutil::Base64(cluster.ClusterCaCertificate)));
  return SetNamed(doc, "clusters", "cluster", key, std::move(body));
}

Error addUserConfig(Node& doc, const std::string& key, const UpdateKubeConfigOpts& opts) {
  std::string executable = opts.executable;
  if (executable.empty()) {
    ORU_ASSIGN_OR_RETURN(executable, cli::components::ExecPath());
  }
  Node exec = Node::Map();
  exec.Add("apiVersion", Node::String(kExecAPIVersion));
  exec.Add("command", Node::String(executable));
  Node args = Node::Seq();
  args.Append(Node::String("k8s"));
  args.Append(Node::String("create-token"));
  args.Append(Node::String("--profile=" + opts.profile));
  exec.Add("args", std::move(args));
  Node body = Node::Map();
  body.Add("exec", std::move(exec));
  return SetNamed(doc, "users", "user", key, std::move(body));
}

Error addContext(Node& doc, const std::string& name, const std::string& key, const UpdateKubeConfigOpts& opts) {
  ORU_ASSIGN_OR_RETURN(Node * list, NamedList(doc, "contexts"));
  if (FindNamed(*list, name) != nullptr && !opts.force) {
    return clierrors::Newf(
        "Context with name '{}' already exists in kubeconfig '{}'. You may call this command with '--force' flag to "
        "overwrite existing context or remove manually it using 'kubectl config unset {}'{}",
        name, opts.path, "contexts." + name,
        opts.force_given_false ? " ('--force' was given as false, which keeps the context)" : "");
  }
  Node body = Node::Map();
  body.Add("cluster", Node::String(key));
  body.Add("user", Node::String(key));
  return SetNamed(doc, "contexts", "context", name, std::move(body));
}

}  // namespace

Result<std::string> UpdateKubeConfig(const UpdateKubeConfigOpts& opts) {
  Node& doc = *opts.config;
  if (api::yamlutil::IsNull(doc)) doc = EmptyKubeConfig();
  if (doc.kind() != Node::Kind::kMapping) return clierrors::New("the kubeconfig is not a mapping");
  std::string endpoint;
  if (opts.internal) {
    endpoint = opts.cluster.InternalV4Endpoint;
  } else if (opts.external) {
    endpoint = opts.cluster.ExternalV4Endpoint;
  } else if (opts.externalIPv6) {
    endpoint = opts.cluster.ExternalV6Endpoint;
  }
  const std::string key = opts.binName + "-managed-k8s-" + opts.cluster.ID;
  std::string context = opts.contextName;
  if (context.empty()) context = opts.cluster.Name.empty() ? key : opts.binName + "-" + opts.cluster.Name;
  ORU_RETURN_IF_ERROR(addClusterConfig(doc, key, endpoint, opts.cluster));
  ORU_RETURN_IF_ERROR(addUserConfig(doc, key, opts));
  ORU_RETURN_IF_ERROR(addContext(doc, context, key, opts));
  doc.Set("current-context", Node::String(context));
  return context;
}

namespace {

// A key that a mapping of the document gives twice, which readers take
// differently (the first, the later, or neither), refused at its place with
// the line of the first; merge keys, which may stand more than once, aside.
Error RefuseKeysGivenTwice(const Node& doc, std::string_view text) {
  std::vector<const Node*> open = {&doc};
  while (!open.empty()) {
    const Node& node = *open.back();
    open.pop_back();
    if (node.kind() == Node::Kind::kSequence) {
      for (const Node& item : node.content()) open.push_back(&item);
      continue;
    }
    if (node.kind() != Node::Kind::kMapping) continue;
    std::map<std::string_view, const Node*> seen;
    const std::vector<Node>& pairs = node.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const Node& key = pairs[i];
      open.push_back(&pairs[i + 1]);
      if (key.kind() != Node::Kind::kScalar || api::yamlutil::IsMergeKey(key)) continue;
      if (auto [first, added] = seen.emplace(key.value(), &key); !added) {
        const api::yamlutil::TextPlaces places(text);
        return fendral::errors::Plain(api::yamlutil::RefusedNodeText(
            text, key,
            fmt::format("the key {} is given a second time (first at line {})", pkg::strutil::Quote(key.value()),
                        places.Of(*first->second).line)));
      }
    }
  }
  return nullptr;
}

}  // namespace

Result<Node> loadKubeConfig(const std::string& path) {
  // Read as it opens (a device, a standard stream that opens a file).
  auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::kSmallFileLimit);
  if (!text.ok()) {
    if (pkg::fs::IsNotExist(text.error())) return EmptyKubeConfig();
    return clierrors::WithMessagef(text.error(), "load kube config '{}'", path);
  }
  // Rewritten whole, the file must hold one document.
  auto doc = api::yamlutil::ParseYAML(*text, api::yamlutil::Later::kRefused);
  if (!doc.ok()) return clierrors::WithMessagef(doc.error(), "load kube config '{}'", path);
  if (api::yamlutil::IsNull(*doc)) return EmptyKubeConfig();
  if (doc->kind() != Node::Kind::kMapping) {
    return clierrors::WithMessagef(fendral::errors::Plain("the document is not a mapping"), "load kube config '{}'",
                                   path);
  }
  if (Error twice = RefuseKeysGivenTwice(*doc, *text)) {
    return clierrors::WithMessagef(twice, "load kube config '{}'", path);
  }
  return std::move(*doc);
}

int VersionNumber(const std::string& text) {
  int n = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || ec != std::errc() || stop != end) return 0;
  return n;
}

namespace {

// The "major" and "minor" texts of kubectl's version output, decoded as
// JSON into an object whose "clientVersion" member holds them: member names
// in any letter case, other members ignored, null as if left out. A member
// given more than once is read as a decoder into a record reads it, in
// order: each later one sets again what it holds.
struct KubectlVersion {
  std::string major;
  std::string minor;
};

Result<KubectlVersion> ReadKubectlVersion(std::string_view out) {
  using pkg::protojson::JsonNode;
  ORU_ASSIGN_OR_RETURN(JsonNode doc, pkg::protojson::ReadTree(out));
  if (doc.kind != JsonNode::Kind::kObject) return fendral::errors::Plain("kubectl printed no JSON object");
  auto is = [](const std::string& raw_key, std::string_view lower_name) {
    return pkg::strutil::ToLower(pkg::protojson::UnquoteJsonString(raw_key)) == lower_name;
  };
  KubectlVersion version;
  bool reported = false;
  for (const auto& [key, client] : doc.members) {
    if (!is(key, "clientversion") || client.kind == JsonNode::Kind::kNull) continue;
    if (client.kind != JsonNode::Kind::kObject) {
      return fendral::errors::Plain("kubectl printed a clientVersion that is not a JSON object");
    }
    reported = true;
    for (const auto& [name, value] : client.members) {
      std::string* part = is(name, "major") ? &version.major : is(name, "minor") ? &version.minor : nullptr;
      if (part == nullptr || value.kind == JsonNode::Kind::kNull) continue;
      if (value.kind != JsonNode::Kind::kString) {
        return fendral::errors::Plain(fmt::format("kubectl printed a clientVersion {} that is not a JSON string",
                                                  part == &version.major ? "major" : "minor"));
      }
      *part = pkg::protojson::UnquoteJsonString(value.text);
    }
  }
  if (!reported) return fendral::errors::Plain("kubectl reported no clientVersion");
  return version;
}

}  // namespace

Error checkKubectlVersion(framework::Deps& deps) {
  ORU_ASSIGN_OR_RETURN(std::string kubectl, pkg::exec::LookPath("kubectl"));
  ORU_ASSIGN_OR_RETURN(std::string out, pkg::exec::Output(kubectl, {"version", "--client=true", "-o=json"}));
  ORU_ASSIGN_OR_RETURN(KubectlVersion version, ReadKubectlVersion(out));
  const int major = VersionNumber(version.major);
  const int minor = VersionNumber(version.minor);
  if (minor < 11 && major <= 1) {
    ORU_RETURN_IF_ERROR(pkg::ioutil2::Warn(
        deps.Stderr(),
        fmt::format("Current kubectl ({}) version is {}.{} but version 1.11 or higher required. Please update it. "
                    "Earlier versions do not support exec credential plugins, and will fail to run with error like "
                    "'exec plugin: invalid apiVersion \"{}\"'",
                    kubectl, major, minor, kExecAPIVersion)));
  }
  return nullptr;
}

void GetCredentialsCommon::BindFlags(pkg::cmdline::FlagSet& fs) {
  Fs = &fs;
  fs.String(&KubeConfig, "kubeconfig", "", "", "Path to kubeconfig file.");
  (void)fs.SetAnnotation("kubeconfig", pkg::cmdline::kBashCompFilenameExt, {});
  // The context's name is text of the kubeconfig, which is YAML.
  pkg::cmdline::MarkText(*fs.String(&ContextName, "context-name", "", "", "A name of the context"));
  fs.Bool(&Internal, "internal", "", false, "Use Kubernetes cluster internal endpoint.");
  fs.Bool(&External, "external", "", false, "Use Kubernetes cluster external IPv4 endpoint.");
  fs.Bool(&ExternalIPv6, "external-ipv6", "", false, "Use Kubernetes cluster external IPv6 endpoint.");
  fs.Bool(&Force, "force", "", false, "Overwrite context");
}

Error GetCredentialsCommon::Prepare(framework::Deps& deps) {
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*Fs, {"internal", "external", "external-ipv6"}));
  if (!Fs->Changed("kubeconfig")) {
    ORU_ASSIGN_OR_RETURN(KubeConfig, deps.ConfigLoader().GetHomeFilePath(".kube/config"));
  }
  // Refused before anything reads it, kubectl included (its own kubeconfig
  // may be this one), and before its directory or lock is made.
  if (Error refused = pkg::fs::RefuseRewritingStream(KubeConfig, kKubeConfigLock.what)) {
    return clierrors::WithMessagef(refused, "save modified kubeconfig '{}'", KubeConfig);
  }
  // The lock file sits beside the kubeconfig: its directory must be there.
  if (Error err = pkg::fs::OsFileSystem::Instance().MkdirAll(pkg::fs::Dir(KubeConfig), 0755)) {
    return clierrors::WithMessagef(err, "save modified kubeconfig '{}'", KubeConfig);
  }
  // Taken before kubectl runs, and held until the kubeconfig is written.
  auto lock = pkg::fs::FileLock::Acquire(KubeConfig, kKubeConfigLock);
  if (!lock.ok()) {
    // Another writer's lock file kept past the wait is told as it stands:
    // it names the kubeconfig and the lock file.
    if (fendral::errors::As<pkg::fs::LockHeldError>(lock.error())) {
      return clierrors::New(fendral::errors::TextOf(lock.error()));
    }
    return clierrors::WithMessagef(lock.error(), "lock kubeconfig '{}'", KubeConfig);
  }
  lock_ = std::move(lock).value();
  if (Error err = checkKubectlVersion(deps)) {
    ORU_RETURN_IF_ERROR(pkg::ioutil2::Warn(
        deps.Stderr(),
        fmt::format("Could not determine the kubectl version, make sure that version is 1.11 or higher.  "
                    "Details: {}.",
                    fendral::errors::TextOf(err))));
  }
  ORU_ASSIGN_OR_RETURN(loaded_, loadKubeConfig(KubeConfig));
  return nullptr;
}

Error GetCredentialsCommon::Finish(framework::Deps& deps, const Cluster& cluster) {
  const std::string bin = buildtype::Get(buildtype::kPublic).BinName;
  const std::string profile = deps.ActiveProfileName();
  ORU_ASSIGN_OR_RETURN(std::string context, UpdateKubeConfig({
                                                .config = &loaded_,
                                                .cluster = cluster,
                                                .internal = Internal,
                                                .external = External,
                                                .externalIPv6 = ExternalIPv6,
                                                .contextName = ContextName,
                                                .profile = profile,
                                                .force = Force,
                                                .force_given_false = flags::GivenFalse(*Fs, "force"),
                                                .path = KubeConfig,
                                                .binName = bin,
                                            }));
  if (Error err = config::WriteFileAtomic(KubeConfig, api::yamlutil::EmitYAML(loaded_, {.indent = 2}),
                                          {.keep_mode = true, .under_lock = true})) {
    return clierrors::WithMessagef(err, "save modified kubeconfig '{}'", KubeConfig);
  }
  lock_.reset();
  const std::string flag = KubeConfig.empty() ? "" : " --kubeconfig " + KubeConfig;
  return deps.Stderr().Write(fmt::format(
      "\nContext '{}' was added as default to kubeconfig '{}'.\nCheck connection to cluster using 'kubectl "
      "cluster-info{}'.\n\nNote, that authentication depends on '{}' and its config profile '{}'.\nTo access clusters "
      "using the Kubernetes API, please use Kubernetes Service Account.\n",
      context, KubeConfig, flag, bin, profile));
}

}  // namespace cli::public_::k8s::k8scommon
