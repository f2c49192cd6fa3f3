/*
 * Asks a provider for the configuration and then the SDK, each only if there is an injector to
 * take it, and keeps them for later reads, which abort when nothing was injected.
 */
#include "cli/pkg/dependency/dependency.h"

#include "pkg/fatal/fatal.h"

namespace cli::dependency {

void InjectedConfig::InjectConfig(config::Config config) {
  // Copies of the object share this configuration; injecting again replaces it for this object
  // only.
  config_ = std::make_shared<const config::Config>(std::move(config));
}

const config::Config& InjectedConfig::Config() const {
  if (!config_) pkg::fatal::Abort("config is not injected");
  return *config_;
}

void InjectedSDK::InjectSDK(sdk::SDK* sdk) { sdk_ = sdk; }

sdk::SDK& InjectedSDK::SDK() const {
  if (sdk_ == nullptr) pkg::fatal::Abort("sdk is not injected");
  return *sdk_;
}

fendral::errors::Error InjectCapabilities(ConfigInjector* config_injector, SDKInjector* sdk_injector,
                                          Provider& provider) {
  if (config_injector != nullptr) {
    ORU_ASSIGN_OR_RETURN(config::Config value, provider.Config());
    config_injector->InjectConfig(std::move(value));
  }
  if (sdk_injector != nullptr) {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * value, provider.SDK());
    sdk_injector->InjectSDK(value);
  }
  return nullptr;
}

}  // namespace cli::dependency
