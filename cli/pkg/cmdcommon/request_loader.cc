#include "cli/pkg/cmdcommon/request_loader.h"


#include <regex>

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "api/pkg/yamlutil/load.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/numbers.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "api/pkg/yamlutil/parse.h"

namespace cli::cmdcommon {

using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;
using nlohmann::json;

namespace {

// A plain scalar as the YAML core schema reads it.
json PlainScalar(const std::string& s) {
  static const std::regex kNull("~|null|Null|NULL|");
  static const std::regex kTrue("true|True|TRUE");
  static const std::regex kFalse("false|False|FALSE");
  static const std::regex kInt("[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+");
  static const std::regex kFloat("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
  static const std::regex kInf("[-+]?\\.(inf|Inf|INF)");
  static const std::regex kNaN("\\.(nan|NaN|NAN)");
  if (std::regex_match(s, kNull)) return nullptr;
  if (std::regex_match(s, kTrue)) return true;
  if (std::regex_match(s, kFalse)) return false;
  if (std::regex_match(s, kInt)) {
    std::string digits = s.rfind("0o", 0) == 0 ? "0" + s.substr(2) : s;
    if (auto v = pkg::strutil::ParseInt(digits, 0, 64); v.ok()) return *v;
    if (auto u = pkg::strutil::ParseUint(digits, 0, 64); u.ok()) return *u;
    return s;  // too large for a number: the JSON mapping reads it from text
  }
  if (std::regex_match(s, kFloat)) return std::stod(s);
  // JSON has no infinities; the protobuf mapping takes them as texts.
  if (std::regex_match(s, kInf)) return s[0] == '-' ? "-Infinity" : "Infinity";
  if (std::regex_match(s, kNaN)) return "NaN";
  return s;
}

json ToJSON(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      json out = json::object();
      for (const auto& kv : node) out[kv.first.Scalar()] = ToJSON(kv.second);
      return out;
    }
    case YAML::NodeType::Sequence: {
      json out = json::array();
      for (const auto& item : node) out.push_back(ToJSON(item));
      return out;
    }
    case YAML::NodeType::Scalar:
      // Quoted scalars carry the tag "!"; plain ones "?".
      return node.Tag() == "?" ? PlainScalar(node.Scalar()) : json(node.Scalar());
    default:
      return nullptr;
  }
}

}  // namespace

Result<std::string> YAMLToJSON(std::string_view yaml) {
  try {
    YAML::Node doc = api::yamlutil::LoadDocument(std::string(yaml));
    return ToJSON(doc).dump();
  } catch (const YAML::Exception& e) {
    return Plain(api::yamlutil::ErrorText(e));
  }
}

void RequestLoader::BindFlags(pkg::cmdline::FlagSet& fs, std::string_view usage) {
  fs.String(&filepath, "file", "", filepath, usage);
}

Error RequestLoader::LoadRequest(google::protobuf::Message* request, pkg::fs::FileSystem& fs) const {
  auto data = pkg::fs::ReadFile(fs, filepath, pkg::fs::kInputFileLimit);
  if (!data.ok()) return cli::framework::clierrors::WithMessagef(data.error(), "request file '{}' read failed", filepath);
  ORU_ASSIGN_OR_RETURN(std::string text, YAMLToJSON(*data));
  pkg::protoregistry::EnsureRegistered(request->GetDescriptor()->full_name());
  auto status = google::protobuf::util::JsonStringToMessage(text, request);
  if (!status.ok()) return Plain(std::string(status.message()));
  return nullptr;
}

Result<std::vector<std::unique_ptr<google::protobuf::Message>>> LoadMessageList(
    const std::string& path, const google::protobuf::Message& prototype, pkg::fs::FileSystem& fs) {
  std::vector<std::unique_ptr<google::protobuf::Message>> out;
  if (path.empty()) return out;
  auto data = pkg::fs::ReadFile(fs, path, pkg::fs::kInputFileLimit);
  if (!data.ok()) return cli::framework::clierrors::New("Can't read file " + path);
  ORU_ASSIGN_OR_RETURN(std::string text, YAMLToJSON(*data));
  nlohmann::json list = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (list.is_discarded()) return Plain("invalid JSON");
  if (list.is_null()) return out;
  if (!list.is_array()) return Plain("cannot read a list: the top level is a " + std::string(list.type_name()));
  for (const nlohmann::json& item : list) {
    std::unique_ptr<google::protobuf::Message> message(prototype.New());
    auto status = google::protobuf::util::JsonStringToMessage(item.dump(), message.get());
    if (!status.ok()) return Plain(std::string(status.message()));
    out.push_back(std::move(message));
  }
  return out;
}

void RequestLoader::RegisterFlagCompletion(pkg::cmdline::Command& node, framework::Deps&) {
  for (pkg::cmdline::FlagSet* set : {&node.PersistentFlags(), &node.Flags()}) {
    if (set->Lookup("file")) {
      set->SetAnnotation("file", pkg::cmdline::kBashCompFilenameExt, {"yaml"});
      return;
    }
  }
}

}  // namespace cli::cmdcommon
