// The authorised key of a service or user account as a profile holds it:
// the key file's members in their order, read from a key file or from the
// profile's YAML and written back unchanged.
//
//   ORU_ASSIGN_OR_RETURN(config::KeyData key, config::ReadKeyFromJSONFile("key.json"));
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"

namespace cli::config {

// The members of a key, in the key file's order. `created_at` is the RFC 3339
// text and `key_algorithm` the algorithm's name, as the key file has them.
struct KeyData {
  std::string id;
  std::string user_account_id;
  std::string service_account_id;
  std::string created_at;
  std::string description;
  std::string key_algorithm;
  std::string public_key;
  std::string private_key;

  bool operator==(const KeyData&) const = default;
};

// Sets one member from its name (the proto name or the camel-case JSON name)
// and text; false for a name the key does not have.
bool SetKeyMember(KeyData& key, const std::string& name, const std::string& value);

// The key file form: the set members in order.
nlohmann::ordered_json KeyToJSON(const KeyData& key);
// The same members as a YAML mapping.
api::yamlutil::Node KeyToYAML(const KeyData& key);

// Parses a key file's content; "key unmarshal fail" around the cause.
fendral::errors::Result<KeyData> ReadKeyFromJSONBytes(const std::string& data);
// Reads a key file; "key file '<path>' read fail" around a read failure.
fendral::errors::Result<KeyData> ReadKeyFromJSONFile(const std::string& path);

}  // namespace cli::config
