/*
 * Builds the fields that need the full JSON library, which field.h only forward-declares.
 */
#include "fendral/log/field.h"

#include <nlohmann/json.hpp>

namespace fendral::log {

Field Json(std::string key, nlohmann::ordered_json value) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kJson;
  // Shared and const, so copies of the field share one JSON tree.
  f.json = std::make_shared<const nlohmann::ordered_json>(std::move(value));
  return f;
}

Field RawJson(std::string key, std::string text) {
  Field f;
  f.key = std::move(key);
  f.type = FieldType::kRawJson;
  f.string = std::move(text);
  return f;
}

Field Strings(std::string key, const std::vector<std::string>& values) {
  return Json(std::move(key), nlohmann::json(values));
}

}  // namespace fendral::log
