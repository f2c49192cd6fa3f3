// The settings of one profile and the output formats a profile may choose.
#pragma once

#include <string>
#include <vector>

namespace cli::config {

// The output formats, in the order that help lists them.
const std::vector<std::string>& AvailableOutputFormats();

struct Config {
  std::string Token;
  bool InstanceServiceAccount = false;
  std::string FederationID;
  std::string Endpoint;
  std::string FederationEndpoint;
  std::string CloudID;
  std::string FolderID;
  std::string FolderName;
  std::string OrganizationID;
  std::string ComputeDefaultZone;
  std::string OutputFormat;
  std::string MqttEndpoint;
  std::string ImpersonateServiceAccountID;
  bool FedAuthBrowserSkip = false;
  bool NoBrowser = false;
};

// A profile with the edition's defaults: endpoint, "text", MQTT and
// federation endpoints.
Config NewConfig();

}  // namespace cli::config
