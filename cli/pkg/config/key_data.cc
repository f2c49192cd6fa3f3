/*
 * Converts an account key between its JSON file form, KeyData and YAML. One member table drives
 * both directions: reading looks names up in it through SetKeyMember, and writing walks it in
 * order, with the YAML form built from the JSON one. A file is read up to a size limit, checked
 * for nesting, parsed and then stored member by member, and the first bad member fails the whole
 * key.
 */
#include "cli/pkg/config/key_data.h"

#include "fendral/errors/wrapper.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/protojson/json_text.h"

namespace cli::config {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

struct Member {
  const char* proto_name;
  const char* json_name;
  std::string KeyData::*field;
};

// The order here is the order of the written members. A KeyData field without an entry would be
// neither read nor written. The vector is built once and never destroyed.
const std::vector<Member>& Members() {
  static const auto* members = new std::vector<Member>{
      {"id", "id", &KeyData::id},
      {"user_account_id", "userAccountId", &KeyData::user_account_id},
      {"service_account_id", "serviceAccountId", &KeyData::service_account_id},
      {"created_at", "createdAt", &KeyData::created_at},
      {"description", "description", &KeyData::description},
      {"key_algorithm", "keyAlgorithm", &KeyData::key_algorithm},
      {"public_key", "publicKey", &KeyData::public_key},
      {"private_key", "privateKey", &KeyData::private_key},
  };
  return *members;
}

// The algorithm's name for a number, as the key file writes it.
std::string AlgorithmName(const std::string& value) {
  // Anything else passes unchanged: "1" becomes "RSA_2048", while "RSA_2048" and "7" stay as they
  // are.
  if (value == "0") return "ALGORITHM_UNSPECIFIED";
  if (value == "1") return "RSA_2048";
  if (value == "2") return "RSA_4096";
  return value;
}

}  // namespace

// A repeated member overwrites the earlier value.
bool SetKeyMember(KeyData& key, const std::string& name, const std::string& value) {
  for (const auto& m : Members()) {
    if (name == m.proto_name || name == m.json_name) {
      key.*m.field = m.field == &KeyData::key_algorithm ? AlgorithmName(value) : value;
      return true;
    }
  }
  return false;
}

// Output uses the proto names even if the key was read with camel-case ones.
nlohmann::ordered_json KeyToJSON(const KeyData& key) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& m : Members()) {
    const std::string& v = key.*m.field;
    // The unspecified algorithm is the enumeration's zero value: left out.
    if (v.empty() || (m.field == &KeyData::key_algorithm && v == "ALGORITHM_UNSPECIFIED")) continue;
    out[m.proto_name] = v;
  }
  return out;
}

api::yamlutil::Node KeyToYAML(const KeyData& key) {
  api::yamlutil::Node node = api::yamlutil::Node::Map();
  // Kept in a named variable because items() refers to the object and would outlive a temporary in
  // the loop header.
  const nlohmann::ordered_json json = KeyToJSON(key);
  for (const auto& [name, value] : json.items()) {
    node.Add(name, api::yamlutil::Node::String(value.get<std::string>()));
  }
  return node;
}

Result<KeyData> ReadKeyFromJSONBytes(const std::string& data) {
  auto fail = [](const std::string& cause) {
    return fendral::errors::WithMessage(fendral::errors::Plain(cause), "key unmarshal fail");
  };
  // Done before parsing, so text that is nested too deeply never reaches the parser.
  if (Error err = pkg::protojson::CheckNesting(data)) return fail(err->Text());
  nlohmann::json json = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return fail("syntax error: the key file is not valid JSON");
  if (!json.is_object()) return fail("the key file is not a JSON object");
  KeyData key;
  // nlohmann::json iterates in byte order of the names, and 'A' sorts before '_': given both
  // "keyAlgorithm" and "key_algorithm", the second is stored last and wins.
  for (const auto& [name, value] : json.items()) {
    std::string text;
    if (value.is_string()) {
      text = value.get<std::string>();
    } else if (value.is_number_integer() && (name == "key_algorithm" || name == "keyAlgorithm")) {
      // The number 2 becomes the text "2", which SetKeyMember turns into "RSA_4096".
      text = std::to_string(value.get<int64_t>());
    } else if (value.is_null()) {
      // A null member counts as absent and leaves its field empty.
      continue;
    } else {
      return fail("invalid value for member \"" + name + "\": " + value.dump());
    }
    if (!SetKeyMember(key, name, text)) return fail("unknown field \"" + name + "\"");
  }
  return key;
}

// Only read failures name the path; a parse failure is returned as ReadKeyFromJSONBytes words it.
Result<KeyData> ReadKeyFromJSONFile(const std::string& path) {
  auto data = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::kSmallFileLimit);
  if (!data.ok()) return fendral::errors::WithMessage(data.error(), "key file '" + path + "' read fail");
  return ReadKeyFromJSONBytes(*data);
}

}  // namespace cli::config
