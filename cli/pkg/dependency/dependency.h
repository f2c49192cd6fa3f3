// How a command object can receive the run's configuration and SDK before it
// runs: it derives from InjectedConfig, InjectedSDK or InjectedConfigAndSDK,
// and the framework calls Inject with a provider backed by the run's Deps.
// The commands of the tree take neither so today: they ask the run's Deps in
// Run (deps.SDK(ctx)). A command object that took both would read:
//
//   class Lister : public framework::BindRunner, public dependency::InjectedConfigAndSDK { ... };
//   // in Run: SDK().ResourceManager() ... Config().FolderID ...
#pragma once

#include <memory>
#include <type_traits>

#include "cli/pkg/config/config.h"
#include "fendral/errors/error.h"

namespace sdk {
class SDK;
}

namespace cli::dependency {

// The source of the dependencies of one run.
class Provider {
 public:
  virtual ~Provider() = default;
  virtual fendral::errors::Result<config::Config> Config() = 0;
  virtual fendral::errors::Result<sdk::SDK*> SDK() = 0;
};

// The capability "accepts a configuration".
class ConfigInjector {
 public:
  virtual ~ConfigInjector() = default;
  virtual void InjectConfig(config::Config config) = 0;
};

// The capability "accepts an SDK".
class SDKInjector {
 public:
  virtual ~SDKInjector() = default;
  virtual void InjectSDK(sdk::SDK* sdk) = 0;
};

// Holds the injected configuration.
class InjectedConfig : public ConfigInjector {
 public:
  void InjectConfig(config::Config config) override;
  // The configuration; aborts with "config is not injected" when the object
  // ran without Inject (a programming error).
  const config::Config& Config() const;

 private:
  std::shared_ptr<const config::Config> config_;
};

// Holds the injected SDK (owned by the run's Deps).
class InjectedSDK : public SDKInjector {
 public:
  void InjectSDK(sdk::SDK* sdk) override;
  // The SDK; aborts with "sdk is not injected" when none was injected.
  sdk::SDK& SDK() const;

 private:
  sdk::SDK* sdk_ = nullptr;
};

class InjectedConfigAndSDK : public InjectedConfig, public InjectedSDK {};

// Hands the configuration to `config_injector` when set, then the SDK to
// `sdk_injector` when set. The first failure of the provider is returned
// unchanged and nothing further is requested.
fendral::errors::Error InjectCapabilities(ConfigInjector* config_injector, SDKInjector* sdk_injector,
                                          Provider& provider);

// Injects into a command object whatever of the two capabilities it has.
template <class T>
fendral::errors::Error Inject(T& object, Provider& provider) {
  static_assert(std::is_polymorphic_v<T>, "Inject needs a polymorphic command object");
  return InjectCapabilities(dynamic_cast<ConfigInjector*>(&object), dynamic_cast<SDKInjector*>(&object), provider);
}

}  // namespace cli::dependency
