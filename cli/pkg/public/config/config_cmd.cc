#include "cli/pkg/public/config/config_cmd.h"

#include <fmt/format.h>

#include "cli/pkg/config/flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/config/output.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/cmdline/flag.h"
#include "pkg/protojson/utf8.h"
#include "sdk/iamkey/key.h"

namespace cli::public_::config {

namespace cfg = cli::config;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

namespace {

bool IsKeyProperty(const std::string& property) {
  return property == "service-account-key" || property == "user-account-key";
}

bool IsBoolProperty(const std::string& property) {
  return property == "instance-service-account" || property == "no-browser" || property == "fed-auth-browser-skip";
}

void ResetConflictingProperties(cfg::Config& c, const std::string& property) {
  if (property == "token" || property == "federation-id" || property == "service-account-key" ||
      property == "instance-service-account") {
    c.Token.clear();
    c.ServiceAccountKey.reset();
    c.InstanceServiceAccount = false;
    c.FederationID.clear();
  } else if (property == "folder-id" || property == "folder-name") {
    c.FolderID.clear();
    c.FolderName.clear();
  }
}

Error SetProperty(cfg::Config& c, const std::string& property, const std::string& value) {
  if (IsKeyProperty(property)) {
    auto& field = property == "service-account-key" ? c.ServiceAccountKey : c.UserAccountKey;
    if (value.empty()) {
      field.reset();
      return nullptr;
    }
    ORU_ASSIGN_OR_RETURN(sdk::iamkey::Key key, sdk::iamkey::ReadFromJSONFile(value));
    field = std::move(key);
    return nullptr;
  }
  pkg::cmdline::FlagSet flags("config");
  cfg::BindAllFlags(c, flags);
  pkg::cmdline::Flag* flag = flags.Lookup(property);
  if (!flag) return clierrors::New(fmt::format("unknown config field '{}'", property));
  // Unsetting a boolean property turns it off.
  if (value.empty() && IsBoolProperty(property)) return flag->value->Set("false");
  // The profiles file is text: a value that is not would be stored as binary.
  if (!pkg::protojson::ValidUTF8(value)) {
    return clierrors::New(fmt::format("value of property '{}' is not valid UTF-8", property));
  }
  return flag->value->Set(value);
}

}  // namespace

bool IsSecretProperty(const std::string& property) {
  cfg::Config scratch;
  pkg::cmdline::FlagSet flags("config");
  cfg::BindAllFlags(scratch, flags);
  const pkg::cmdline::Flag* flag = flags.Lookup(property);
  return flag && pkg::cmdline::IsSecret(*flag);
}

ConfigCmd::ConfigCmd(cfg::Loader loader, cfg::Profiles profiles, std::string name)
    : loader_(std::move(loader)), profiles_(std::move(profiles)), name_(std::move(name)) {
  config_ = profiles_.Conf(name_);
}

Result<ConfigCmd> ConfigCmd::Init(framework::Deps& deps, bool for_change) {
  cfg::Loader loader = deps.ConfigLoader();
  if (for_change) {
    ORU_ASSIGN_OR_RETURN(loader, loader.LockProfiles());
  }
  ORU_ASSIGN_OR_RETURN(cfg::Profiles profiles, loader.LoadProfilesFromConfigPath());
  std::string name = deps.UserSetProfile().empty() ? profiles.CurrentProfile() : deps.UserSetProfile();
  ORU_RETURN_IF_ERROR(cfg::CheckProfileNameText(name));
  return ConfigCmd(std::move(loader), std::move(profiles), std::move(name));
}

Result<encoder::Value> ConfigCmd::List(framework::Deps& deps) {
  if (!config_) return clierrors::New(fmt::format("profile '{}' not found", name_));
  ORU_RETURN_IF_ERROR(WriteSecretText(deps.Stdout(), cfg::EncodeConfig(*config_)));
  return encoder::Value();
}

Result<encoder::Value> ConfigCmd::Get(framework::Deps& deps, const std::string& property) {
  if (!config_) return clierrors::New(fmt::format("profile '{}' not found", name_));
  if (IsKeyProperty(property)) {
    const auto& key = property == "service-account-key" ? config_->ServiceAccountKey : config_->UserAccountKey;
    // The key record is the result, its members as the key file has them;
    // an unset one prints as null.
    encoder::Json json = nullptr;
    if (key) {
      ORU_ASSIGN_OR_RETURN(std::string text, sdk::iamkey::MarshalJSON(*key));
      json = encoder::Json::parse(text);
    }
    return encoder::Value::Plain("iamkey.Key", std::move(json)).AsSecret();
  }
  cfg::Config copy = *config_;
  pkg::cmdline::FlagSet flags("config");
  cfg::BindAllFlags(copy, flags);
  pkg::cmdline::Flag* flag = flags.Lookup(property);
  if (!flag) return clierrors::New(fmt::format("unknown config field '{}'", property));
  std::string text = flag->value->String();
  if (text.empty()) return encoder::Value();
  // A stored value may be the cloud's text (a folder id that init took from
  // it): as it is to a file or a pipe, visible on a terminal.
  ORU_RETURN_IF_ERROR(WriteStoredText(deps.Stdout(), text + "\n", pkg::cmdline::IsSecret(*flag)));
  return encoder::Value();
}

Result<encoder::Value> ConfigCmd::Set(const std::string& property, const std::string& value) {
  // The change is made on a copy, so a failure leaves everything as loaded.
  cfg::Config working = config_ ? *config_ : cfg::Config{};
  if (!value.empty()) ResetConflictingProperties(working, property);
  ORU_RETURN_IF_ERROR(SetProperty(working, property, value));
  config_ = std::make_shared<cfg::Config>(std::move(working));
  profiles_.All[name_] = config_;
  if (cfg::IsEmpty(*config_)) profiles_.Delete(name_);
  ORU_RETURN_IF_ERROR(loader_.SaveProfilesToConfigPath(profiles_));
  return encoder::Value();
}

}  // namespace cli::public_::config
