/*
 * Loads docker's config.json into a Config, lets callers change its tables, and writes it back
 * without losing members it does not interpret. LoadConfig keeps the JSON text of each member in
 * `raw` and also decodes "credHelpers" and "auths" into tables; on saving, Config::Raw puts the
 * tables' current content over that text. A caller that changes an existing file takes LockConfig
 * before LoadConfig and passes the same lock to SaveConfig, so that no other holder of the lock
 * writes in between.
 */
#include "container-registry/pkg/dockerconfig/dockerconfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "cli/pkg/config/loader.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/read.h"

namespace containerregistry::dockerconfig {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::protojson::JsonNode;

// What the file is, in the refusal of a path that holds none to rewrite.
constexpr std::string_view kFileKind = "docker config";

// A parsed value as compact JSON text, scalars exactly as written.
std::string NodeText(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::kObject: {
      std::string out = "{";
      for (size_t i = 0; i < node.members.size(); ++i) {
        if (i > 0) out += ",";
        // The member name goes out without Quote because the parsed key still carries its quotes
        // and escapes; LoadConfig unquotes it for the same reason.
        out += node.members[i].first + ":" + NodeText(node.members[i].second);
      }
      return out + "}";
    }
    case JsonNode::Kind::kArray: {
      std::string out = "[";
      for (size_t i = 0; i < node.elements.size(); ++i) {
        if (i > 0) out += ",";
        out += NodeText(node.elements[i]);
      }
      return out + "]";
    }
    case JsonNode::Kind::kTrue:
      return "true";
    case JsonNode::Kind::kFalse:
      return "false";
    case JsonNode::Kind::kNull:
      return "null";
    default:
      // Strings and numbers end here with their source text, so 12345678901234567890 is not
      // rounded through a double.
      return node.text;
  }
}

std::string Quote(const std::string& s) { return pkg::protojson::QuoteJSON(s, /*escape_html=*/true); }

// A table of JSON texts as one object, members sorted by name.
std::string ObjectText(const std::map<std::string, std::string>& members) {
  std::string out = "{";
  for (const auto& [name, text] : members) {
    // More than the opening brace means a member is already there.
    if (out.size() > 1) out += ",";
    // The names in the table are unquoted, unlike those in NodeText, while the values are JSON
    // text already and must not be quoted again.
    out += Quote(name) + ":" + text;
  }
  return out + "}";
}

// The members of an object, or none for null; anything else is refused
// with `what`.
Result<std::vector<std::pair<std::string, JsonNode>>> Members(const JsonNode& node, const std::string& what) {
  if (node.kind == JsonNode::Kind::kNull) return std::vector<std::pair<std::string, JsonNode>>{};
  if (node.kind != JsonNode::Kind::kObject) return fendral::errors::Plain(what + " is not a JSON object");
  return node.members;
}

}  // namespace

std::map<std::string, std::string> Auth::Raw() const {
  std::map<std::string, std::string> members = raw;
  // An empty `auth` leaves an "auth" member that was read in place, so clearing the field alone
  // does not drop it from the file; it has to leave `raw` as well.
  if (!auth.empty()) members["auth"] = Quote(auth);
  return members;
}

const std::map<std::string, std::string>& Config::Raw() {
  std::map<std::string, std::string> helpers;
  for (const auto& [host, helper] : cred_helpers) helpers[host] = Quote(helper);
  if (helpers.empty()) {
    // The table decides, not the text read earlier: removing the last helper must also remove the
    // old member. A direct edit of raw["credHelpers"] or raw["auths"] is overwritten here.
    raw.erase("credHelpers");
  } else {
    raw["credHelpers"] = ObjectText(helpers);
  }
  std::map<std::string, std::string> entries;
  for (const auto& [key, entry] : auths) entries[key] = ObjectText(entry.Raw());
  if (entries.empty()) {
    raw.erase("auths");
  } else {
    raw["auths"] = ObjectText(entries);
  }
  return raw;
}

Result<std::string> ConfigPath(const std::string& dir) {
  std::string base = dir;
  if (base.empty()) {
    const char* env = std::getenv("DOCKER_CONFIG");
    // A variable that is set but empty counts as unset and falls through to the home directory.
    if (env != nullptr && *env != '\0') base = env;
  }
  if (base.empty()) {
    ORU_ASSIGN_OR_RETURN(std::string home, cli::config::UserHomeDir());
    base = pkg::fs::Join(home, ".docker");
  }
  return pkg::fs::Join(base, "config.json");
}

Result<Config> LoadConfig(const std::string& path) {
  auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::kSmallFileLimit);
  if (!text.ok()) {
    // Only a missing file gets its own error kind, by which a caller can tell that it may start
    // from an empty Config; other read errors pass through as they are.
    if (pkg::fs::IsNotExist(text.error())) return Error(std::make_shared<ErrNotExist>(path));
    return text.error();
  }
  auto parsed = pkg::protojson::ReadTree(*text);
  if (!parsed.ok()) return Error(std::make_shared<ErrMalformed>(path, parsed.error()));
  Config config;
  ORU_ASSIGN_OR_RETURN(auto top, Members(*parsed, path));
  for (const auto& [key, value] : top) {
    const std::string name = pkg::protojson::UnquoteJsonString(key);
    // Kept for the two known members too; Config::Raw replaces or erases their text when saving.
    config.raw[name] = NodeText(value);
    if (name == "credHelpers") {
      ORU_ASSIGN_OR_RETURN(auto helpers, Members(value, "\"credHelpers\""));
      for (const auto& [host, helper] : helpers) {
        if (helper.kind != JsonNode::Kind::kString) {
          return fendral::errors::Plain("the helper of " + host + " in \"credHelpers\" is not a string");
        }
        config.cred_helpers[pkg::protojson::UnquoteJsonString(host)] = pkg::protojson::UnquoteJsonString(helper.text);
      }
    } else if (name == "auths") {
      ORU_ASSIGN_OR_RETURN(auto entries, Members(value, "\"auths\""));
      for (const auto& [registry, entry] : entries) {
        Auth auth;
        ORU_ASSIGN_OR_RETURN(auto fields, Members(entry, "the entry " + registry + " of \"auths\""));
        for (const auto& [field, field_value] : fields) {
          const std::string field_name = pkg::protojson::UnquoteJsonString(field);
          // Fields other than "auth", such as "email", live only here and reach the file again
          // through Auth::Raw.
          auth.raw[field_name] = NodeText(field_value);
          if (field_name == "auth") {
            if (field_value.kind != JsonNode::Kind::kString) {
              return fendral::errors::Plain("\"auth\" of " + registry + " is not a string");
            }
            auth.auth = pkg::protojson::UnquoteJsonString(field_value.text);
          }
        }
        config.auths[pkg::protojson::UnquoteJsonString(registry)] = std::move(auth);
      }
    }
  }
  return config;
}

Error RefuseStream(const std::string& path) { return pkg::fs::RefuseRewritingStream(path, kFileKind); }

Result<pkg::fs::FileLock> LockConfig(const std::string& path) {
  return pkg::fs::FileLock::Acquire(path, {.make_dir = 0755, .follow_links = false, .what = kFileKind});
}

Error SaveConfig(const std::string& path, Config& config) {
  // The lock is a local that lives until the return, so the overload called below replaces the
  // file while it is held.
  ORU_ASSIGN_OR_RETURN(pkg::fs::FileLock lock, LockConfig(path));
  return SaveConfig(lock, config);
}

Error SaveConfig(const pkg::fs::FileLock& lock, Config& config) {
  ORU_ASSIGN_OR_RETURN(std::string compact, pkg::protojson::Compact(ObjectText(config.Raw()), /*escape_html=*/true));
  ORU_ASSIGN_OR_RETURN(std::string data, pkg::protojson::Indent(compact, "", "  "));
  const std::string& path = lock.Path();
  // Checked before Replace, so a refused path keeps what it holds.
  ORU_RETURN_IF_ERROR(CheckReplaceable(path));
  return lock.Replace(data, {.temporary = path + ".tmp"});
}

Error CheckReplaceable(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a regular file passes, and a link that leads nowhere gives
  // ENOENT and passes like a missing file. Another failure, such as a parent that is no directory
  // (ENOTDIR), is reported.
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fendral::errors::Plain(path + " is not file");
  } else if (errno != ENOENT) {
    return pkg::fs::MakePathError("stat", path, errno);
  }
  return nullptr;
}

}  // namespace containerregistry::dockerconfig
