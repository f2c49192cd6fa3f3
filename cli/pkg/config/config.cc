/*
 * Supplies a profile's defaults, checks a loaded profile and settles the compute zone. NewConfig
 * is the one source of defaults, and PopulateDefaultValues copies from it into blank fields.
 * Validate expects that filling to have happened: a bare Config has neither format nor endpoint
 * and is refused.
 */
#include "cli/pkg/config/config.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/netconn/authority.h"

namespace cli::config {

namespace clierrors = framework::clierrors;

namespace {

// Whether "https://" + endpoint, given without user information, reads as a
// URL: a host of allowed characters, an optional numeric port, then an
// optional path, query or fragment.
bool ParsesAsURL(const std::string& endpoint) {
  // Without a delimiter `end` is npos and the whole text is the authority. "auth.example:8443/a/b"
  // gives "auth.example:8443".
  size_t end = endpoint.find_first_of("/?#");
  std::string authority = endpoint.substr(0, end);
  for (unsigned char ch : endpoint) {
    if (ch < 0x20 || ch == 0x7f) return false;
  }
  std::string host = authority;
  // A bracketed IPv6 host is split first, because its inner colons would mislead the search for
  // the port: "[::1]:443" gives the host "[::1]" and the rest ":443". After the closing bracket
  // only a port may follow.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    host = authority.substr(0, close + 1);
    authority = rest;
  } else if (size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    // From here `authority` holds just the port with its colon: "auth:x" becomes the host "auth"
    // and ":x".
    authority = authority.substr(colon);
  } else {
    authority.clear();
  }
  if (!authority.empty()) {
    std::string port = authority.substr(1);
    // An empty port, as in "h:", passes, since all_of holds for an empty range; ":x" fails.
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
  }
  for (unsigned char ch : host) {
    if (ch == ' ' || ch == '{' || ch == '}' || ch == '|' || ch == '\\' || ch == '^' || ch == '`') return false;
  }
  // Percent signs before the query must start an escape of two hex digits.
  std::string before_query = endpoint.substr(0, endpoint.find_first_of("?#"));
  for (size_t i = 0; i < before_query.size(); ++i) {
    if (before_query[i] != '%') continue;
    // Two characters must follow the sign. For "a%20" i is 1 and 3 < 4, so the digits are looked
    // at; for "%4" 2 >= 2 refuses it before reading past the end.
    if (i + 2 >= before_query.size() || !std::isxdigit(static_cast<unsigned char>(before_query[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(before_query[i + 2]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

const std::vector<std::string>& AvailableOutputFormats() {
  // Allocated once and never freed, so the reference stays valid even while static objects are
  // destroyed at exit.
  static const auto* formats = new std::vector<std::string>{"text", "yaml", "json", "json-rest"};
  return *formats;
}

std::string DefaultRegion() { return buildtype::GetParams().Region; }

Config NewConfig() {
  Config c;
  c.Endpoint = buildtype::GetParams().PublicAPIEndpoint;
  c.OutputFormat = "text";
  c.MqttEndpoint = kDefaultMqttEndpoint;
  c.FederationEndpoint = buildtype::GetParams().FederationEndpoint;
  return c;
}

// The defaulted comparison covers each field, so a setting added to Config is counted without a
// change here.
bool IsEmpty(const Config& config) { return config == Config{}; }

// A key stored with an empty value is treated like an absent one. Only these four fields have
// defaults; credentials and IDs stay as loaded.
void PopulateDefaultValues(Config& config) {
  Config defaults = NewConfig();
  if (config.Endpoint.empty()) config.Endpoint = defaults.Endpoint;
  if (config.OutputFormat.empty()) config.OutputFormat = defaults.OutputFormat;
  if (config.MqttEndpoint.empty()) config.MqttEndpoint = defaults.MqttEndpoint;
  if (config.FederationEndpoint.empty()) config.FederationEndpoint = defaults.FederationEndpoint;
}

fendral::errors::Error ValidateFederationEndpoint(const std::string& endpoint) {
  if (endpoint.empty()) return nullptr;
  // Read as every address a person gives: a user and password are refused,
  // and the endpoint is named without them.
  const pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(endpoint, 0);
  // Comes before the URL check, so an endpoint with both a password and a bad port is reported for
  // its user name.
  if (fendral::errors::Error refused = pkg::netconn::RefuseUserInfo(read)) {
    return clierrors::New("invalid federation endpoint: " + fendral::errors::TextOf(refused));
  }
  if (ParsesAsURL(read.shown)) return nullptr;
  return clierrors::New("invalid federation endpoint: " + read.shown);
}

fendral::errors::Error Validate(const Config& config) {
  const auto& formats = AvailableOutputFormats();
  // The match is exact, so "JSON" is refused. The first failing check decides the message: format,
  // then endpoint, then federation endpoint.
  if (std::find(formats.begin(), formats.end(), config.OutputFormat) == formats.end()) {
    return clierrors::New(fmt::format("unknown output format '{}'", config.OutputFormat));
  }
  if (config.Endpoint.empty()) return clierrors::New("endpoint should be set");
  return ValidateFederationEndpoint(config.FederationEndpoint);
}

std::string ChooseZone(const std::string& override_zone, const std::string& requested,
                       const std::string& profile_zone, const api::log::Logger* logger) {
  if (override_zone.empty()) return requested.empty() ? profile_zone : requested;
  // Logs only when a zone was asked for and loses: "other" against the override "ov" is logged,
  // "ov" against "ov" is not. A profile zone that the override displaces goes unmentioned.
  if (!requested.empty() && requested != override_zone && logger) {
    logger->Info(fmt::format("Zone '{}' is not supported, using '{}' instead.", requested, override_zone));
  }
  return override_zone;
}

std::string Config::ZoneWithFallbacks(const std::string& requested, const api::log::Logger* logger) const {
  return ChooseZone(buildtype::GetParams().OverrideZone, requested, ComputeDefaultZone, logger);
}

}  // namespace cli::config
