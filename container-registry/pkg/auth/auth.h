// The cloud's container registries as docker names them, and the registry
// credentials an IAM token gives: user "iam", the token as the secret.
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/ioutil2/writer.h"
#include "sdk/sdk.h"

namespace containerregistry::auth {

struct Credentials {
  std::string url;  // always empty here; left out of the JSON form
  std::string username;
  std::string secret;
};

// "only Container Registry images are supported, '<registry>' given".
class UnsupportedRegistryError : public fendral::errors::ErrorValue {
 public:
  explicit UnsupportedRegistryError(std::string registry) : registry_url(std::move(registry)) {}
  std::string Text() const override {
    return "only Container Registry images are supported, '" + registry_url + "' given";
  }
  std::string registry_url;
};

// The registry host names of every edition, each once, sorted.
const std::vector<std::string>& ZarvokCloudRegistries();

// The whole input, white space trimmed from both ends.
fendral::errors::Result<std::string> ReadTargetRegistry(pkg::ioutil2::Reader& in);

// Whether the text (a host, or a URL with a scheme) names one of the cloud's
// registries: a host name of an edition, or a host under one of the
// edition's domains; letter case does not count, a port does.
bool IsZarvokCloudRegistry(const std::string& registry);

// The credentials for the registry, or UnsupportedRegistryError.
fendral::errors::Result<Credentials> GetCredentialsForURL(const pkg::context::Context& ctx, const std::string& registry,
                                                          sdk::SDK& sdk);
// A fresh IAM token as credentials.
fendral::errors::Result<Credentials> GetCredentials(const pkg::context::Context& ctx, sdk::SDK& sdk);

// The credentials as docker reads them: one compact JSON object, no line end.
std::string CredentialsJSON(const Credentials& credentials);

}  // namespace containerregistry::auth
