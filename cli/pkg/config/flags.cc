#include "cli/pkg/config/flags.h"

namespace cli::config {

std::string OutputFormatUsage(const std::string& current) {
  std::string list;
  for (const auto& f : AvailableOutputFormats()) {
    if (!list.empty()) list += ", ";
    list += f;
    if (f == current) list += " (default)";
  }
  return "Set the output format: " + list + ".";
}

FlagsConfig BindGlobalFlags(pkg::cmdline::FlagSet& flags) {
  // The bound record only carries the defaults; values are read back from
  // the flag set. It lives as long as the process's flag sets.
  auto* c = new Config(NewConfig());
  flags.String(&c->CloudID, "cloud-id", "", c->CloudID, "Set the ID of the cloud to use.");
  flags.String(&c->FolderID, "folder-id", "", c->FolderID, "Set the ID of the folder to use.");
  flags.String(&c->FolderName, "folder-name", "", c->FolderName,
               "Set the name of the folder to use (will be resolved to id).");
  flags.String(&c->Endpoint, "endpoint", "", c->Endpoint, "Set the Rudud API endpoint (host:port).");
  flags.String(&c->Token, "token", "", c->Token, "Set the OAuth token to use.");
  flags.String(&c->ImpersonateServiceAccountID, "impersonate-service-account-id", "",
               c->ImpersonateServiceAccountID, "Set the ID of the service account to impersonate.");
  flags.Bool(&c->NoBrowser, "no-browser", "", c->NoBrowser, "Disable opening browser for authentication.");
  flags.String(&c->OutputFormat, "format", "", c->OutputFormat, OutputFormatUsage(c->OutputFormat));
  return FlagsConfig(&flags);
}

void FlagsConfig::Apply(Config& config) const {
  if (!flags_) return;
  auto str = [&](const char* name, std::string& field) {
    if (auto* f = flags_->Lookup(name); f && f->changed) field = f->value->String();
  };
  str("cloud-id", config.CloudID);
  str("folder-id", config.FolderID);
  str("folder-name", config.FolderName);
  str("endpoint", config.Endpoint);
  str("token", config.Token);
  str("impersonate-service-account-id", config.ImpersonateServiceAccountID);
  if (auto* f = flags_->Lookup("no-browser"); f && f->changed) config.NoBrowser = f->value->String() == "true";
  str("format", config.OutputFormat);
}

}  // namespace cli::config
