#include "cli/pkg/public/compute/instance/container_spec.h"

#include <re2/re2.h>

#include <algorithm>
#include <functional>
#include <string>

#include <google/protobuf/wrappers.pb.h>

#include "api/pkg/yamlutil/decoded_text.h"
#include "api/pkg/yamlutil/doc_value.h"
#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/node.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "cli/pkg/public/compute/instance/container_volumes.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::public_::compute::instance {
namespace {

using api::yamlutil::Node;

// ---- writing ----

void AddString(Node& map, std::string_view key, const std::string& value) {
  if (!value.empty()) map.Add(key, Node::String(value));
}

void AddBool(Node& map, std::string_view key, bool value) {
  if (value) map.Add(key, Node::Bool(true));
}

void AddStrings(Node& map, std::string_view key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  Node seq = Node::Seq();
  for (const auto& v : values) seq.Append(Node::String(v));
  map.Add(key, std::move(seq));
}

template <class T, class F>
void AddList(Node& map, std::string_view key, const std::vector<T>& items, F to_node) {
  if (items.empty()) return;
  Node seq = Node::Seq();
  for (const auto& item : items) seq.Append(to_node(item));
  map.Add(key, std::move(seq));
}

Node ContainerNode(const Container& c) {
  Node m = Node::Map();
  AddString(m, "name", c.name);
  AddString(m, "image", c.image);
  AddStrings(m, "command", c.command);
  AddStrings(m, "args", c.args);
  AddList(m, "volumeMounts", c.volumeMounts, [](const VolumeMounts& v) {
    Node n = Node::Map();
    n.Add("name", Node::String(v.name));
    n.Add("mountPath", Node::String(v.mountPath));
    AddBool(n, "readOnly", v.readOnly);
    return n;
  });
  AddList(m, "env", c.env, [](const Env& e) {
    Node n = Node::Map();
    n.Add("name", Node::String(e.name));
    n.Add("value", Node::String(e.value));
    return n;
  });
  if (c.securityContext.privileged) {
    Node sc = Node::Map();
    sc.Add("privileged", Node::Bool(true));
    m.Add("securityContext", std::move(sc));
  }
  AddBool(m, "stdin", c.stdin);
  AddBool(m, "tty", c.tty);
  return m;
}

Node VolumeNode(const Volume& v) {
  Node m = Node::Map();
  m.Add("name", Node::String(v.name));
  if (v.emptyDir) {
    Node d = Node::Map();
    AddString(d, "medium", v.emptyDir->medium);
    m.Add("emptyDir", std::move(d));
  }
  if (v.hostPath) {
    Node h = Node::Map();
    AddString(h, "path", v.hostPath->path);
    m.Add("hostPath", std::move(h));
  }
  return m;
}

Node DiskNode(const OruDisk& d) {
  Node m = Node::Map();
  m.Add("device_name", Node::String(d.device_name));
  m.Add("host_path", Node::String(d.host_path));
  AddString(m, "fs_type", d.fs_type);
  if (d.partition != 0) m.Add("partition", Node::Int(d.partition));
  return m;
}

// ---- reading ----

// Reads one node (of a tree read with its tags resolved) into the model; the
// first value that does not fit ends it. A missing value (null) and a null
// one are left unread.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Error err;

  // The value of a key of a mapping as every reader of YAML in the tool
  // resolves it (api::yamlutil::ForEachResolvedPair): merge keys included,
  // the later where the key is given twice; null for none. A merged value
  // that is not a mapping is refused. Each mapping's merges are resolved
  // once for the whole declaration, however many mappings merge it.
  const Node* Get(const Node& mapping, std::string_view key) {
    const Node* found = nullptr;
    const Node* refused = merges_.ForEach(mapping, [&](const Node& k, const Node& value) {
      if (k.kind() == Node::Kind::kScalar && k.value() == key) found = &value;
    });
    if (refused != nullptr && !err) {
      err = fendral::errors::Plain(api::yamlutil::MergedNoMappingText(text_, *refused));
    }
    return found;
  }

  // A binary value stands for text only where its bytes are UTF-8.
  void Str(const Node* n, std::string_view what, std::string* out) {
    if (err || Absent(n)) return;
    if (n->kind() != Node::Kind::kScalar) return Fail(*n, what, "a text");
    if (n->tag() == Node::Tag::kBinary && !pkg::protojson::ValidUTF8(n->value())) {
      return Fail(*n, what, "a text of valid UTF-8");
    }
    *out = n->value();
  }

  // A switch is a YAML boolean: a plain scalar or one tagged as a boolean,
  // never a quoted or otherwise tagged text, whatever its words.
  void Bool(const Node* n, std::string_view what, bool* out) {
    if (err || Absent(n)) return;
    static const std::vector<std::string>* const kTrue =
        new std::vector<std::string>{"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "true", "True", "TRUE"};
    static const std::vector<std::string>* const kFalse =
        new std::vector<std::string>{"n", "N", "no", "No", "NO", "off", "Off", "OFF", "false", "False", "FALSE"};
    if (Typed(*n, Node::Tag::kBool)) {
      const std::string& s = n->value();
      if (std::find(kTrue->begin(), kTrue->end(), s) != kTrue->end()) {
        *out = true;
        return;
      }
      if (std::find(kFalse->begin(), kFalse->end(), s) != kFalse->end()) {
        *out = false;
        return;
      }
    }
    Fail(*n, what, "a boolean");
  }

  // An integer likewise: a YAML number, plain or tagged as one (never a
  // quoted text), read as a request file's 64-bit integer is (010 is 8, 0x1
  // is 1, 1e3 is 1000; 1.5 is none).
  void Int(const Node* n, std::string_view what, int64_t* out) {
    if (err || Absent(n)) return;
    if (n->kind() == Node::Kind::kScalar) {
      pkg::protojson::Document doc{.root = api::yamlutil::ScalarValue(*n),
                                   .place = [](uint32_t) { return pkg::protojson::TextPlace{}; }};
      google::protobuf::Int64Value value;
      if (doc.root.kind == pkg::protojson::DocValue::Kind::kNumber &&
          !pkg::protojson::ReadMessage(doc, doc.root, &value, what)) {
        *out = value.value();
        return;
      }
    }
    Fail(*n, what, "an integer");
  }

  void Strings(const Node* n, std::string_view what, std::vector<std::string>* out) {
    List(n, what, out, [this, what](const Node& item, std::string* s) { Str(&item, what, s); });
  }

  template <class T, class F>
  void List(const Node* n, std::string_view what, std::vector<T>* out, F read) {
    if (err || Absent(n)) return;
    if (n->kind() != Node::Kind::kSequence) return Fail(*n, what, "a list");
    for (const Node& item : n->content()) {
      out->emplace_back();
      read(item, &out->back());
      if (err) return;
    }
  }

  // True when the node is a mapping to read; null reads as empty.
  bool Map(const Node* n, std::string_view what) {
    if (err || Absent(n)) return false;
    if (n->kind() != Node::Kind::kMapping) {
      Fail(*n, what, "a mapping");
      return false;
    }
    return true;
  }

 private:
  static bool Absent(const Node* n) { return n == nullptr || api::yamlutil::IsNull(*n); }

  // Whether the node is a scalar that may be of the type `tag` names:
  // tagged with that type, or plain, its type told by its words. A string
  // (quoted, a block, tagged as one) reads as a Node::String, whose style is
  // never kAny where its text is a word that a plain scalar reads as another
  // type, as every word of a boolean or an integer is.
  static bool Typed(const Node& n, Node::Tag tag) {
    return n.kind() == Node::Kind::kScalar &&
           (n.tag() == tag || (n.tag() == Node::Tag::kNone && n.style() == Node::Style::kAny));
  }

  void Fail(const Node& n, std::string_view what, std::string_view kind) {
    err = fendral::errors::Plain("line " + std::to_string(api::yamlutil::TextPlaces(text_).Of(n).line) + ": " +
                                 std::string(what) + " must be " + std::string(kind));
  }

  std::string_view text_;
  api::yamlutil::MergeResolver merges_;
};

void ReadContainer(Reader& r, const Node& n, Container* c) {
  if (!r.Map(&n, "spec.containers[]")) return;
  r.Str(r.Get(n, "name"), "name", &c->name);
  r.Str(r.Get(n, "image"), "image", &c->image);
  r.Strings(r.Get(n, "command"), "command", &c->command);
  r.Strings(r.Get(n, "args"), "args", &c->args);
  r.List(r.Get(n, "volumeMounts"), "volumeMounts", &c->volumeMounts, [&r](const Node& m, VolumeMounts* v) {
    if (!r.Map(&m, "volumeMounts[]")) return;
    r.Str(r.Get(m, "name"), "name", &v->name);
    r.Str(r.Get(m, "mountPath"), "mountPath", &v->mountPath);
    r.Bool(r.Get(m, "readOnly"), "readOnly", &v->readOnly);
  });
  r.List(r.Get(n, "env"), "env", &c->env, [&r](const Node& m, Env* e) {
    if (!r.Map(&m, "env[]")) return;
    r.Str(r.Get(m, "name"), "name", &e->name);
    r.Str(r.Get(m, "value"), "value", &e->value);
    // The declaration goes whole into a metadata value the logs mask; each
    // variable's value is a secret of its own, as one given by a flag is.
    pkg::logutil::RegisterSecret(e->value);
  });
  if (const Node* security = r.Get(n, "securityContext"); r.Map(security, "securityContext")) {
    r.Bool(r.Get(*security, "privileged"), "privileged", &c->securityContext.privileged);
  }
  r.Bool(r.Get(n, "stdin"), "stdin", &c->stdin);
  r.Bool(r.Get(n, "tty"), "tty", &c->tty);
}

void ReadVolume(Reader& r, const Node& n, Volume* v) {
  if (!r.Map(&n, "spec.volumes[]")) return;
  r.Str(r.Get(n, "name"), "name", &v->name);
  if (const Node* empty_dir = r.Get(n, "emptyDir"); r.Map(empty_dir, "emptyDir")) {
    v->emptyDir.emplace();
    r.Str(r.Get(*empty_dir, "medium"), "medium", &v->emptyDir->medium);
  }
  if (const Node* host_path = r.Get(n, "hostPath"); r.Map(host_path, "hostPath")) {
    v->hostPath.emplace();
    r.Str(r.Get(*host_path, "path"), "path", &v->hostPath->path);
  }
}

void ReadDisk(Reader& r, const Node& n, OruDisk* d) {
  if (!r.Map(&n, "x-oru-disks[]")) return;
  r.Str(r.Get(n, "device_name"), "device_name", &d->device_name);
  r.Str(r.Get(n, "host_path"), "host_path", &d->host_path);
  r.Str(r.Get(n, "fs_type"), "fs_type", &d->fs_type);
  r.Int(r.Get(n, "partition"), "partition", &d->partition);
}

Error EnvFileError(const std::string& path, const std::string& what, const Error& cause = nullptr) {
  return clierrors::WithMessage(
      cause, "unable to parse environment variables from file '" + path + "' due to an error: " + what);
}

// A line in the wrong form is hidden wherever the error is shown: the file's
// lines are bound for the declaration, a metadata value the logs mask.
Error EnvFileLineError(const std::string& path, std::string_view line) {
  return clierrors::Quotingf(
      "unable to parse environment variables from file '{}' due to an error: wrong line '{}', should be in format "
      "KEY=VALUE.",
      path, pkg::strutil::Bound(pkg::strutil::Input(line), true));
}

}  // namespace

std::string MarshalContainerSpec(const ContainerSpec& spec) {
  Node inner = Node::Map();
  Node containers = Node::Seq();
  for (const auto& c : spec.spec.containers) containers.Append(ContainerNode(c));
  inner.Add("containers", std::move(containers));
  AddList(inner, "volumes", spec.spec.volumes, VolumeNode);
  AddString(inner, "restartPolicy", spec.spec.restartPolicy);
  Node doc = Node::Map();
  doc.Add("spec", std::move(inner));
  AddList(doc, "x-oru-disks", spec.x_oru_disks, DiskNode);
  return api::yamlutil::EmitYAML(doc);
}

Result<ContainerSpec> ParseContainerSpec(std::string_view yaml) {
  Node root;
  try {
    root = api::yamlutil::ReadFirstDocument(yaml, api::yamlutil::Tags::kResolved, api::yamlutil::Later::kChecked);
  } catch (const api::yamlutil::ReadFault& e) {
    return fendral::errors::Plain(api::yamlutil::ErrorText(e));
  }
  ContainerSpec out;
  Reader r(yaml);
  if (r.Map(&root, "the declaration")) {
    const Node* spec = r.Get(root, "spec");
    if (r.Map(spec, "spec")) {
      r.List(r.Get(*spec, "containers"), "spec.containers", &out.spec.containers,
             [&r](const Node& n, Container* c) { ReadContainer(r, n, c); });
      r.List(r.Get(*spec, "volumes"), "spec.volumes", &out.spec.volumes,
             [&r](const Node& n, Volume* v) { ReadVolume(r, n, v); });
      r.Str(r.Get(*spec, "restartPolicy"), "spec.restartPolicy", &out.spec.restartPolicy);
    }
    r.List(r.Get(root, "x-oru-disks"), "x-oru-disks", &out.x_oru_disks,
           [&r](const Node& n, OruDisk* d) { ReadDisk(r, n, d); });
  }
  if (r.err) return r.err;
  return out;
}

Result<std::string> ReadDeclarationFile(const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::string text, ReadWorkloadFile(path, "COI spec file"));
  if (auto parsed = ParseContainerSpec(text); !parsed.ok()) {
    return clierrors::WithMessagef(parsed.error(), "unable to parse COI spec file '{}': {}", path,
                                   fendral::errors::TextOf(parsed.error()));
  }
  return api::yamlutil::InUTF8(std::move(text));
}

Error ContainerRestartPolicyHelper::Validate(std::string_view value) const {
  if (value.empty() || Parse(value)) return nullptr;
  return clierrors::New("invalid value, must be one of: Always, Never, OnFailure.");
}

std::optional<RestartPolicy> ContainerRestartPolicyHelper::Parse(std::string_view value) const {
  std::string lower = pkg::strutil::ToLower(value);
  if (lower == "always") return RestartPolicy("Always");
  if (lower == "never") return RestartPolicy("Never");
  if (lower == "onfailure" || lower == "on-failure") return RestartPolicy("OnFailure");
  return std::nullopt;
}

Result<std::vector<Env>> ParseContainerEnv(const std::map<std::string, std::string>& env, const std::string& env_file) {
  std::map<std::string, std::string> values;
  if (!env_file.empty()) {
    auto content = ReadContainerFile(env_file);
    if (!content.ok()) return EnvFileError(env_file, fendral::errors::TextOf(content.error()), content.error());
    static const RE2* const kKey = new RE2("^[a-zA-Z_]+[a-zA-Z0-9_]*$");
    size_t number = 0;
    for (std::string_view rest = *content; !rest.empty();) {
      size_t end = rest.find('\n');
      std::string_view line = keyvalue::TrimSpace(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      ++number;
      if (line.empty() || line.starts_with("#")) continue;
      if (!pkg::protojson::ValidUTF8(line)) {
        return EnvFileError(env_file, "line " + std::to_string(number) + " is not valid UTF-8");
      }
      size_t eq = line.find('=');
      if (eq == std::string_view::npos) return EnvFileLineError(env_file, line);
      std::string key(line.substr(0, eq));
      if (!RE2::FullMatch(key, *kKey)) {
        return EnvFileError(
            env_file, "wrong key '" + key + "', should contain characters between a-z or A-Z, digits or underscore.");
      }
      values[key] = std::string(line.substr(eq + 1));
      // The values are bound for the declaration, a metadata value the logs
      // mask: each is a secret of the run from its reading on, as each value
      // of --container-env is.
      pkg::logutil::RegisterSecret(values[key]);
    }
  }
  for (const auto& [k, v] : env) values[k] = v;
  std::vector<Env> out;
  for (auto& [k, v] : values) out.push_back({k, v});
  return out;
}

Result<std::string> ReadContainerFile(const std::string& path) {
  return pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData);
}

}  // namespace cli::public_::compute::instance
