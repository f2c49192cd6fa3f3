/*
 * Ties profile settings to command-line flags and carries the values a user gave back into a
 * profile. BindFlags is the single table of names, fields and defaults, and the other functions
 * run it over different records: a default one for the global set, the caller's profile in Apply,
 * a copy in RegisterSecrets. Because the names agree between sets, Apply can read a value from the
 * user's set and write it through the flag of the same name in a temporary set.
 */
#include "cli/pkg/config/flags.h"

#include <memory>

#include "pkg/cmdline/flag_values.h"
#include "pkg/logutil/hider.h"

namespace cli::config {

namespace {

// Binds the global eight, then with `all` the rest, to the fields of `c`.
void BindFlags(Config& c, pkg::cmdline::FlagSet& flags, bool all) {
  flags.String(&c.CloudID, "cloud-id", "", c.CloudID, "Set the ID of the cloud to use.");
  flags.String(&c.FolderID, "folder-id", "", c.FolderID, "Set the ID of the folder to use.");
  flags.String(&c.FolderName, "folder-name", "", c.FolderName,
               "Set the name of the folder to use (will be resolved to id).");
  flags.String(&c.Endpoint, "endpoint", "", c.Endpoint, "Set the Rudud API endpoint (host:port).");
  flags.String(&c.Token, "token", "", c.Token, "Set the OAuth token to use.");
  (void)flags.MarkSecret("token");
  flags.String(&c.ImpersonateServiceAccountID, "impersonate-service-account-id", "", c.ImpersonateServiceAccountID,
               "Set the ID of the service account to impersonate.");
  flags.Bool(&c.NoBrowser, "no-browser", "", c.NoBrowser, "Disable opening browser for authentication.");
  // The usage text is built now, so "(default)" marks the format held at binding time.
  flags.String(&c.OutputFormat, "format", "", c.OutputFormat, OutputFormatUsage(c.OutputFormat));
  // Eight flags are bound above and six below, fourteen in all. A flag moved above this line
  // becomes a global one that Apply copies.
  if (!all) return;
  flags.String(&c.FederationEndpoint, "federation-endpoint", "", c.FederationEndpoint, "");
  (void)flags.MarkHidden("federation-endpoint");
  flags.String(&c.ComputeDefaultZone, "compute-default-zone", "", c.ComputeDefaultZone, "");
  flags.Bool(&c.InstanceServiceAccount, "instance-service-account", "", c.InstanceServiceAccount, "");
  flags.Bool(&c.FedAuthBrowserSkip, "fed-auth-browser-skip", "", c.FedAuthBrowserSkip, "");
  flags.String(&c.FederationID, "federation-id", "", c.FederationID, "");
  flags.String(&c.OrganizationID, "organization-id", "", c.OrganizationID, "Set the ID of the organization to use.");
}

}  // namespace

// A `current` that is not among the available formats leaves the list without a "(default)" mark.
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
  // the flag set. The flags own it, also when another set shares them.
  auto c = std::make_shared<Config>(NewConfig());
  // Taken before binding, so it is the index of the first flag added here; flags already in the
  // set come before it.
  size_t first = flags.Ordered().size();
  BindFlags(*c, flags, false);
  pkg::cmdline::ShareOwnership(flags, first, c);
  return FlagsConfig(&flags);
}

void BindAllFlags(Config& config, pkg::cmdline::FlagSet& flags) { BindFlags(config, flags, true); }

void RegisterSecrets(const Config& config) {
  // Binding needs writable fields, so a copy is bound. It is declared before the set and therefore
  // outlives it.
  Config bound = config;
  pkg::cmdline::FlagSet flags("secrets");
  BindAllFlags(bound, flags);
  for (const auto& flag : flags.Ordered()) {
    if (pkg::cmdline::IsSecret(*flag)) pkg::logutil::RegisterSecret(flag->value->String());
  }
}

// False also when there is no set or the name is unknown.
bool FlagsConfig::Given(const std::string& name) const {
  if (!flags_) return false;
  const pkg::cmdline::Flag* flag = flags_->Lookup(name);
  return flag && flag->changed;
}

fendral::errors::Error FlagsConfig::Apply(Config& config) const {
  if (!flags_) return nullptr;
  pkg::cmdline::FlagSet target("apply");
  // Each default is the field's own value, so binding alone leaves the profile as it was; only Set
  // below changes it. If a later flag fails, the earlier ones are already written, and
  // Loader::Load then returns the error without the config.
  BindFlags(config, target, false);
  for (const auto& flag : target.Ordered()) {
    if (!Given(flag->name)) continue;
    // Given has just found this name in the set, so Lookup cannot return null here.
    const std::string value = flags_->Lookup(flag->name)->value->String();
    // Every setting is text that goes into requests and files.
    ORU_RETURN_IF_ERROR(pkg::cmdline::CheckValueUTF8(flag->name, value));
    ORU_RETURN_IF_ERROR(flag->value->Set(value));
  }
  return nullptr;
}

}  // namespace cli::config
