#include "cli/pkg/config/profiles.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/parse.h"
#include "cli/pkg/config/flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fatal/fatal.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hide.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/strutil/quote.h"
#include "sdk/iamkey/key_yaml.h"

namespace cli::config {

namespace {

using api::yamlutil::Node;
using fendral::errors::Error;
using fendral::errors::Result;

// A key of a profile in its YAML form. Every key the profile holds was read
// as a key file is, so it has the form: one that does not is a programming
// error.
Node KeyToYAML(const sdk::iamkey::Key& key) {
  auto node = sdk::iamkey::MarshalYAML(key);
  if (!node.ok()) pkg::fatal::Abort("an account key of a profile has no YAML form: " + node.error()->Text());
  return std::move(*node);
}

// Every key and string of the node (a setting's value, a key record's
// members) checked as text to store, named as `what`.
Error CheckNodeText(const Node& node, const std::string& what) {
  if (node.kind() == Node::Kind::kScalar) return CheckStoredText(node.value(), what);
  for (const Node& child : node.content()) ORU_RETURN_IF_ERROR(CheckNodeText(child, what));
  return nullptr;
}

// Reads a document (read with its scalars as written) into the profiles,
// gathering every problem with its line rather than stopping at the first.
// The places are those of the text the document was read from.
class StrictReader {
 public:
  explicit StrictReader(std::string_view text) : text_(text) {}

  std::vector<std::string>& errors() { return errors_; }

  void ReadProfiles(const Node& node, Profiles& out) {
    if (IsNull(node)) return;
    if (node.kind() != Node::Kind::kMapping) return TypeError(node, "a mapping with current and profiles");
    ForEachKey(node, "the profiles file", [&](const std::string& key, const Node& value) {
      if (key == "current") {
        ReadString(value, out.Current);
      } else if (key == "profiles") {
        ReadConfigMap(value, out.All);
      } else {
        return false;
      }
      return true;
    });
  }

 private:
  static bool IsNull(const Node& node) { return api::yamlutil::IsNull(node); }
  static bool IsScalar(const Node& node) { return node.kind() == Node::Kind::kScalar && !IsNull(node); }
  // Quoted or a block in the text.
  static bool IsQuoted(const Node& node) { return node.style() == Node::Style::kDoubleQuoted; }

  api::yamlutil::TextPlaces::Place PlaceOf(const Node& node) {
    if (!places_) places_.emplace(text_);
    return places_->Of(node);
  }

  void Fail(const Node& node, const std::string& text) {
    const api::yamlutil::TextPlaces::Place place = PlaceOf(node);
    errors_.push_back(fmt::format("line {}, column {}: {}", place.line, place.column, text));
  }

  // What a value is, as a reader of the file would name it; the value of a
  // `secret` place stands hidden.
  static std::string KindOf(const Node& node, bool secret) {
    if (node.kind() == Node::Kind::kMapping) return "a mapping";
    if (node.kind() == Node::Kind::kSequence) return "a list";
    if (IsNull(node)) return "nothing";
    const std::string value = secret ? std::string(pkg::logutil::kHiddenText) : node.value();
    const std::string quoted = pkg::strutil::Quote(value);
    if (IsQuoted(node)) return "the text " + quoted;
    switch (api::yamlutil::ResolvePlain(node.value())) {
      case Node::Tag::kInt:
      case Node::Tag::kFloat: return "the number " + value;
      case Node::Tag::kBool: return "the switch " + value;
      default: return "the text " + quoted;
    }
  }

  // `want` names what the place takes ("a string", "true or false");
  // `secret`: what the place takes holds a secret.
  void TypeError(const Node& node, const std::string& want, bool secret = false) {
    Fail(node, fmt::format("{} where {} belongs", KindOf(node, secret), want));
  }

  // Calls `read` for each key in order; a repeated key, a key that is no
  // plain text and a key that `read` does not know (it returns false) are
  // errors. `where` names the mapping in messages ("a profile").
  void ForEachKey(const Node& map, const std::string& where,
                  const std::function<bool(const std::string&, const Node&)>& read) {
    std::map<std::string, const Node*> seen;
    const std::vector<Node>& pairs = map.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const Node& key = pairs[i];
      if (!IsScalar(key)) {
        TypeError(key, "a key name");
        continue;
      }
      const std::string& name = key.value();
      if (auto [pos, added] = seen.emplace(name, &key); !added) {
        Fail(key, fmt::format("key {} given again (first at line {})", pkg::strutil::Quote(name),
                              PlaceOf(*pos->second).line));
        continue;
      }
      if (!read(name, pairs[i + 1])) Fail(key, fmt::format("unknown key {} in {}", pkg::strutil::Quote(name), where));
    }
  }

  void ReadString(const Node& node, std::string& out) {
    if (IsNull(node)) return;
    if (!IsScalar(node)) return TypeError(node, "a string");
    out = node.value();
  }

  void ReadBool(const Node& node, bool& out) {
    if (IsNull(node)) return;
    if (IsScalar(node)) {
      // The YAML 1.2 booleans only when plain; the old words of YAML 1.1
      // also when quoted, so that profile files written that way still load.
      static const std::set<std::string> kPlainTrue = {"true", "True", "TRUE"};
      static const std::set<std::string> kPlainFalse = {"false", "False", "FALSE"};
      static const std::set<std::string> kOldTrue = {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"};
      static const std::set<std::string> kOldFalse = {"n", "N", "no", "No", "NO", "off", "Off", "OFF"};
      const std::string& v = node.value();
      bool plain = !IsQuoted(node);
      if ((plain && kPlainTrue.count(v)) || kOldTrue.count(v)) {
        out = true;
        return;
      }
      if ((plain && kPlainFalse.count(v)) || kOldFalse.count(v)) {
        out = false;
        return;
      }
    }
    TypeError(node, "true or false");
  }

  // The key is read as a key file is (sdk::iamkey::UnmarshalYAML); a key
  // given twice is named at its own line first, which the mapping read as
  // JSON would no longer show.
  void ReadKey(const Node& node, std::optional<sdk::iamkey::Key>& out) {
    if (IsNull(node)) return;
    if (node.kind() != Node::Kind::kMapping) {
      return TypeError(node, "an account key (a mapping)", sdk::iamkey::HoldsSecret());
    }
    const size_t known = errors_.size();
    ForEachKey(node, "an account key", [](const std::string&, const Node&) { return true; });
    if (errors_.size() != known) return;
    auto key = sdk::iamkey::UnmarshalYAML(node, text_);
    if (!key.ok()) return Fail(node, key.error()->Text());
    out = std::move(*key);
  }

  void ReadConfigMap(const Node& node, ConfigMap& out) {
    if (IsNull(node)) return;
    if (node.kind() != Node::Kind::kMapping) return TypeError(node, "a mapping of profile names to profiles");
    std::map<std::string, const Node*> seen;
    const std::vector<Node>& pairs = node.content();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const Node& key = pairs[i];
      const Node& value = pairs[i + 1];
      if (!IsScalar(key)) {
        TypeError(key, "a profile name");
        continue;
      }
      if (auto [pos, added] = seen.emplace(key.value(), &key); !added) {
        Fail(key, fmt::format("profile {} given again (first at line {})", pkg::strutil::Quote(key.value()),
                              PlaceOf(*pos->second).line));
        continue;
      }
      if (IsNull(value)) {
        out[key.value()] = nullptr;
        continue;
      }
      if (value.kind() != Node::Kind::kMapping) {
        TypeError(value, "a profile (a mapping)");
        continue;
      }
      auto config = std::make_shared<Config>();
      ReadConfig(value, *config);
      out[key.value()] = config;
    }
  }

  void ReadConfig(const Node& node, Config& c) {
    ForEachKey(node, "a profile", [&](const std::string& key, const Node& v) {
      if (key == "token") ReadString(v, c.Token);
      else if (key == "service-account-key") ReadKey(v, c.ServiceAccountKey);
      else if (key == "user-account-key") ReadKey(v, c.UserAccountKey);
      else if (key == "instance-service-account") ReadBool(v, c.InstanceServiceAccount);
      else if (key == "federation-id") ReadString(v, c.FederationID);
      else if (key == "endpoint") ReadString(v, c.Endpoint);
      else if (key == "federation-endpoint") ReadString(v, c.FederationEndpoint);
      else if (key == "cloud-id") ReadString(v, c.CloudID);
      else if (key == "folder-id") ReadString(v, c.FolderID);
      else if (key == "folder-name") ReadString(v, c.FolderName);
      else if (key == "organization-id") ReadString(v, c.OrganizationID);
      else if (key == "compute-default-zone") ReadString(v, c.ComputeDefaultZone);
      else if (key == "format") ReadString(v, c.OutputFormat);
      else if (key == "mqtt") ReadString(v, c.MqttEndpoint);
      else if (key == "-") ReadString(v, c.ImpersonateServiceAccountID);
      else if (key == "fed-auth-browser-skip") ReadBool(v, c.FedAuthBrowserSkip);
      else if (key == "no-browser") ReadBool(v, c.NoBrowser);
      else return false;
      return true;
    });
    // What the profile holds secret is a secret of the run once it is read,
    // before any line can repeat it.
    RegisterSecrets(c);
  }

  std::string_view text_;
  std::optional<api::yamlutil::TextPlaces> places_;  // made at the first problem
  std::vector<std::string> errors_;
};

// The profiles file as the tool writes it, and as most hand-edited ones are,
// read without the YAML parser: block mappings indented with spaces, one key
// per line with a plain or a one-line quoted value, "{}" for an empty
// mapping, blank and comment lines, all of it printable ASCII, nested no
// deeper than the parser's bound. The document is built as the parser would
// build it with its scalars as written, less the places; nothing is returned
// for a text outside that shape, which the parser then reads (and refuses
// past its bounds, in its words).
class SimpleDocument {
 public:
  static std::optional<Node> Read(std::string_view text) {
    // Only line feeds end its lines, and it holds no byte the parser refuses
    // or reads as more than one character: anything else, in a comment too,
    // is the parser's to read.
    for (const char c : text) {
      if (c != '\n' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    }
    SimpleDocument doc;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      if (!doc.Line(text.substr(0, end))) return std::nullopt;
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (!doc.Settle(std::string::npos)) return std::nullopt;
    if (doc.open_.empty()) return Node::Null();
    while (doc.open_.size() > 1) doc.CloseLast();
    return std::move(doc.open_.front().map);
  }

 private:
  // A mapping still open, and the key it stands under in the mapping before
  // it on the stack (none for the document's own).
  struct Open {
    size_t indent;
    Node key;
    Node map;
  };

  // Letters, digits and a few marks: what ids, names, endpoints and tokens
  // are made of, inner blanks allowed; nothing that starts another kind of
  // node or ends a plain scalar early.
  static bool IsPlain(std::string_view s) {
    if (s.empty() || s.back() == ':' || s.starts_with("---") || s.starts_with("...")) return false;
    const auto word = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
             c == '/';
    };
    if (!word(s[0]) && !(s[0] == '-' && s.size() > 1 && word(s[1])) && !(s[0] == '~' && s.size() == 1)) return false;
    for (size_t i = 1; i < s.size(); ++i) {
      const char c = s[i];
      if (word(c) || c == '-' || c == '+' || c == '=' || c == '~' || c == '@') continue;
      if (c == ':' && i + 1 < s.size() && s[i + 1] != ' ') continue;
      if (c == ' ' && i + 1 < s.size() && s[i - 1] != ' ' && s[i + 1] != ' ') continue;
      return false;
    }
    return true;
  }

  static std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }

  // A quoted scalar at the start of `s`, without escapes or line breaks; the
  // rest of `s` after it in `rest`.
  static std::optional<std::string> Quoted(std::string_view s, std::string_view* rest) {
    const char quote = s[0];
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
      const char c = s[i];
      if (quote == '"' && c == '\\') return std::nullopt;
      if (c != quote) {
        out += c;
      } else if (quote == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
        out += c;
        ++i;
      } else {
        *rest = s.substr(i + 1);
        return out;
      }
    }
    return std::nullopt;
  }

  static Node Scalar(std::string text, bool quoted) {
    if (!quoted) return Node::Scalar(std::move(text), Node::Tag::kNone);
    return Node::Scalar(std::move(text), Node::Tag::kStr, Node::Style::kDoubleQuoted);
  }

  // Puts the mapping last on the stack under its key in the one before it.
  void CloseLast() {
    Open done = std::move(open_.back());
    open_.pop_back();
    open_.back().map.Add(std::move(done.key), std::move(done.map));
  }

  // Whether a mapping opened now, inside those open, is within the parser's
  // bound of nesting.
  bool MayOpen() const { return open_.size() < static_cast<size_t>(pkg::protojson::kMaxNesting); }

  // Gives the key that waits for its value the mapping that begins at a line
  // indented by `indent`, or else none; false where that mapping would nest
  // past the bound.
  bool Settle(size_t indent) {
    if (!pending_) return true;
    Open& parent = open_.back();
    if (indent != std::string::npos && indent > parent.indent) {
      if (!MayOpen()) return false;
      open_.push_back({indent, std::move(*pending_), Node::Map()});
    } else {
      parent.map.Add(std::move(*pending_), Node::Null());
    }
    pending_.reset();
    return true;
  }

  bool Line(std::string_view line) {
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos || line[indent] == '#') return true;
    if (line.starts_with("---") || line.starts_with("...") || line[0] == '%') return false;
    std::string_view content = line.substr(indent);
    if (open_.empty()) {
      if (indent != 0) return false;
      open_.push_back({0, Node(), Node::Map()});
    }
    if (!Settle(indent)) return false;
    while (open_.back().indent > indent) CloseLast();
    if (open_.back().indent != indent) return false;

    Node key;
    std::string_view rest;
    if (content[0] == '\'' || content[0] == '"') {
      auto text = Quoted(content, &rest);
      if (!text) return false;
      rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
      if (!rest.starts_with(':')) return false;
      key = Scalar(std::move(*text), true);
    } else {
      size_t colon = content.find(": ");
      if (colon == std::string_view::npos && content.back() == ':') colon = content.size() - 1;
      if (colon == std::string_view::npos) return false;
      std::string_view name = TrimRight(content.substr(0, colon));
      if (!IsPlain(name) || api::yamlutil::IsNullWord(name)) return false;
      key = Scalar(std::string(name), false);
      rest = content.substr(colon);
    }
    // The parser takes a key only when its ':' stands within this many
    // characters of where the key starts.
    constexpr size_t kMaxKeyLength = 1024;
    if (content.size() - rest.size() > kMaxKeyLength) return false;
    rest.remove_prefix(1);  // the colon
    std::string_view value = TrimRight(rest);
    if (value.empty()) {
      pending_ = std::move(key);
      return true;
    }
    if (value[0] != ' ') return false;
    value.remove_prefix(value.find_first_not_of(' '));
    Node node;
    if (value == "{}") {
      if (!MayOpen()) return false;
      node = Node::Map();
    } else if (value[0] == '\'' || value[0] == '"') {
      std::string_view after;
      auto text = Quoted(value, &after);
      if (!text || !after.empty()) return false;
      node = Scalar(std::move(*text), true);
    } else if (api::yamlutil::IsNullWord(value)) {
      node = Node::Null();
    } else if (IsPlain(value)) {
      node = Scalar(std::string(value), false);
    } else {
      return false;
    }
    open_.back().map.Add(std::move(key), std::move(node));
    return true;
  }

  std::vector<Open> open_;
  std::optional<Node> pending_;  // a key whose value is on the lines below
};

}  // namespace

std::string Profiles::CurrentProfile() const { return Current.empty() ? "default" : Current; }

bool Profiles::Contains(const std::string& name) const { return All.count(name) > 0; }

std::shared_ptr<Config> Profiles::Conf(const std::string& name) const {
  auto it = All.find(name);
  return it == All.end() ? nullptr : it->second;
}

std::shared_ptr<Config> Profiles::Create(const std::string& name) {
  auto config = std::make_shared<Config>();
  All[name] = config;
  return config;
}

void Profiles::Delete(const std::string& name) { All.erase(name); }

std::vector<std::string> Profiles::List() const {
  std::vector<std::string> names;
  for (const auto& [name, _] : All) names.push_back(name);
  return names;
}

Profiles NewProfiles() { return Profiles{}; }

Result<Profiles> ParseProfiles(const std::string& text) {
  // A file of the simple shape is read without the YAML parser, unless the
  // strict reading finds fault with it: its report names places, which only
  // the parser's document has.
  if (std::optional<Node> doc = SimpleDocument::Read(text)) {
    Profiles profiles = NewProfiles();
    StrictReader reader(text);
    reader.ReadProfiles(*doc, profiles);
    if (reader.errors().empty()) return profiles;
  }
  Profiles profiles = NewProfiles();
  StrictReader reader(text);
  try {
    // The tool rewrites the file whole: a file of more than one document is
    // refused, never read in part.
    reader.ReadProfiles(
        api::yamlutil::ReadFirstDocument(text, api::yamlutil::Tags::kAsWritten, api::yamlutil::Later::kRefused),
        profiles);
  } catch (const api::yamlutil::ReadFault& e) {
    return api::yamlutil::ReadError(e);
  } catch (const std::exception& e) {
    return fendral::errors::Plain(std::string("invalid YAML: ") + e.what());
  }
  if (!reader.errors().empty()) {
    std::string text;
    for (const auto& e : reader.errors()) text += (text.empty() ? "" : "\n") + e;
    return fendral::errors::Plain(text);
  }
  return profiles;
}

Node ConfigToYAML(const Config& c) {
  Node map = Node::Map();
  auto str = [&](const char* key, const std::string& v) {
    if (!v.empty()) map.Add(key, Node::String(v));
  };
  auto boolean = [&](const char* key, bool v) {
    if (v) map.Add(key, Node::Bool(true));
  };
  str("token", c.Token);
  if (c.ServiceAccountKey) map.Add("service-account-key", KeyToYAML(*c.ServiceAccountKey));
  if (c.UserAccountKey) map.Add("user-account-key", KeyToYAML(*c.UserAccountKey));
  boolean("instance-service-account", c.InstanceServiceAccount);
  str("federation-id", c.FederationID);
  str("endpoint", c.Endpoint);
  str("federation-endpoint", c.FederationEndpoint);
  str("cloud-id", c.CloudID);
  str("folder-id", c.FolderID);
  str("folder-name", c.FolderName);
  str("organization-id", c.OrganizationID);
  str("compute-default-zone", c.ComputeDefaultZone);
  str("format", c.OutputFormat);
  str("mqtt", c.MqttEndpoint);
  str("-", c.ImpersonateServiceAccountID);
  boolean("fed-auth-browser-skip", c.FedAuthBrowserSkip);
  boolean("no-browser", c.NoBrowser);
  return map;
}

std::string EncodeConfig(const Config& config) {
  std::string text = api::yamlutil::EmitYAML(ConfigToYAML(config));
  // An empty mapping is written "{}" and, like every document, ends its line.
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

Result<std::string> EncodeProfiles(const Profiles& profiles) {
  Node doc = Node::Map();
  if (!profiles.Current.empty()) {
    ORU_RETURN_IF_ERROR(CheckProfileNameText(profiles.Current));
    doc.Add("current", Node::String(profiles.Current));
  }
  Node all = Node::Map();
  for (const auto& [name, config] : profiles.All) {
    ORU_RETURN_IF_ERROR(CheckProfileNameText(name));
    if (!config) {
      all.Add(name, Node::Null());
      continue;
    }
    Node settings = ConfigToYAML(*config);
    ORU_RETURN_IF_ERROR(CheckSettingsText(settings, name));
    all.Add(name, std::move(settings));
  }
  doc.Add("profiles", std::move(all));
  return api::yamlutil::EmitYAML(doc);
}

Error CheckSettingsText(const Node& settings, const std::string& profile) {
  const auto& pairs = settings.content();
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    ORU_RETURN_IF_ERROR(
        CheckNodeText(pairs[i + 1], fmt::format("value of property '{}' of profile '{}'", pairs[i].value(), profile)));
  }
  return nullptr;
}

Error CheckStoredText(std::string_view text, std::string what) {
  if (pkg::protojson::ValidUTF8(text)) return nullptr;
  return std::make_shared<pkg::genutil::InvalidUTF8Error>(std::move(what), std::string(text));
}

Error CheckProfileNameText(const std::string& name) {
  if (pkg::protojson::ValidUTF8(name)) return nullptr;
  // The bytes that are not text are shown escaped, never sent raw to the terminal.
  const std::string quoted = pkg::strutil::Quote(name);
  return framework::clierrors::New(
      fmt::format("invalid profile name '{}': it is not valid UTF-8", quoted.substr(1, quoted.size() - 2)));
}

Error ValidateProfileName(const std::string& name) {
  ORU_RETURN_IF_ERROR(CheckProfileNameText(name));
  // The name is a file name in the token-cache directory: it must name a
  // file of its own there, and not one of the lock and temporary files that
  // the cache of another profile keeps beside itself.
  const char* problem = nullptr;
  if (name.empty()) {
    problem = "it is empty";
  } else if (name.find('/') != std::string::npos) {
    problem = "it contains '/'";
  } else if (name == "." || name == "..") {
    problem = "it names a directory";
  } else if (name.find('\0') != std::string::npos) {
    problem = "it contains a NUL character";
  } else if (pkg::fs::IsBesideName(name)) {
    problem = "the token cache of another profile keeps a lock or temporary file under that name";
  }
  if (!problem) return nullptr;
  return framework::clierrors::New(fmt::format("invalid profile name '{}': {}", name, problem));
}

Result<std::string> GetCredentialsFilePath(const std::string& config_path, const std::string& profile) {
  ORU_RETURN_IF_ERROR(ValidateProfileName(profile));
  return pkg::fs::Join(pkg::fs::Join(pkg::fs::Dir(config_path), "credentials"), profile);
}

}  // namespace cli::config
