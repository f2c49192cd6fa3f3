// The settings of one profile of the profiles file, their defaults, the
// checks a loaded profile must pass and the compute zone a create command uses.
//
//   config::Config c = config::NewConfig();
//   std::string zone = c.ZoneWithFallbacks(flag_zone, logger.get());
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "sdk/iamkey/key.h"

namespace api::log {
class Logger;
}

namespace cli::config {

// The output formats, in the order that help lists them; the only values a
// profile's format may take.
const std::vector<std::string>& AvailableOutputFormats();

// The MQTT broker of the IoT commands ("host:port").
inline constexpr const char* kDefaultMqttEndpoint = "mqtt.zarvok.example:8883";

// The edition's region: the default region of load-balancer and Kubernetes
// create commands.
std::string DefaultRegion();

struct CredentialsDeps;
struct CredentialsChoice;

// The settings of one profile, in the order of the profiles file. A key is
// written only when its value is not empty.
struct Config {
  std::string Token;                           // "token"
  std::optional<sdk::iamkey::Key> ServiceAccountKey;  // "service-account-key"
  std::optional<sdk::iamkey::Key> UserAccountKey;     // "user-account-key"
  bool InstanceServiceAccount = false;         // "instance-service-account"
  std::string FederationID;                    // "federation-id"
  std::string Endpoint;                        // "endpoint"
  std::string FederationEndpoint;              // "federation-endpoint"
  std::string CloudID;                         // "cloud-id"
  std::string FolderID;                        // "folder-id"
  std::string FolderName;                      // "folder-name"
  std::string OrganizationID;                  // "organization-id"
  std::string ComputeDefaultZone;              // "compute-default-zone"
  std::string OutputFormat;                    // "format"
  std::string MqttEndpoint;                    // "mqtt"
  std::string ImpersonateServiceAccountID;     // "-"
  bool FedAuthBrowserSkip = false;             // "fed-auth-browser-skip"
  bool NoBrowser = false;                      // "no-browser"

  bool operator==(const Config&) const = default;

  // The zone a create command uses: the edition's override zone when there
  // is one (logging at info level through `logger`, which may be null, when
  // another zone was asked for), else the requested zone, else the profile's.
  std::string ZoneWithFallbacks(const std::string& requested, const api::log::Logger* logger) const;

  // Which credentials the run uses; see credentials.h.
  fendral::errors::Result<CredentialsChoice> Credentials(const std::shared_ptr<api::log::Logger>& logger,
                                                         const CredentialsDeps& deps) const;
};

// A profile with the edition's defaults (endpoint, "text", MQTT and
// federation endpoints) and nothing else set.
Config NewConfig();

// Whether no setting of the profile is set at all.
bool IsEmpty(const Config& config);

// The zone choice of ZoneWithFallbacks for a given override zone.
std::string ChooseZone(const std::string& override_zone, const std::string& requested,
                       const std::string& profile_zone, const api::log::Logger* logger);

// Fills the defaults of NewConfig into the fields that are empty.
void PopulateDefaultValues(Config& config);

// The checks of a loaded profile: a known output format, an endpoint, a
// federation endpoint that reads as a URL. A user error on failure.
fendral::errors::Error Validate(const Config& config);

// "invalid federation endpoint: ..." unless "https://" + endpoint parses as
// a URL; an empty endpoint passes.
fendral::errors::Error ValidateFederationEndpoint(const std::string& endpoint);

}  // namespace cli::config
