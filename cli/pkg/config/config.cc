#include "cli/pkg/config/config.h"

#include "cli/pkg/buildtype/buildtype.h"

namespace cli::config {

namespace {
constexpr const char* kDefaultMqttEndpoint = "mqtt.cloud.zarvok.cloud:8883";
}  // namespace

const std::vector<std::string>& AvailableOutputFormats() {
  static const auto* formats = new std::vector<std::string>{"text", "yaml", "json", "json-rest"};
  return *formats;
}

Config NewConfig() {
  Config c;
  c.Endpoint = buildtype::GetParams().PublicAPIEndpoint;
  c.OutputFormat = "text";
  c.MqttEndpoint = kDefaultMqttEndpoint;
  c.FederationEndpoint = buildtype::GetParams().FederationEndpoint;
  return c;
}

}  // namespace cli::config
