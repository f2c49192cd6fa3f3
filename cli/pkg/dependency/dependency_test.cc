/*
 * Drives Inject with a provider that records each request, and checks which values arrive, in what
 * order they are asked for, and what a failure or a missing injection does. The small command
 * types differ in the injectors they derive from, which is what Inject looks for at run time.
 */
#include "cli/pkg/dependency/dependency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli::dependency {
namespace {

class FakeProvider : public Provider {
 public:
  fendral::errors::Result<config::Config> Config() override {
    // Recorded before the error check, so a request that fails is listed too.
    calls.push_back("config");
    if (config_error) return config_error;
    config::Config c;
    c.FolderID = "folder";
    return c;
  }
  fendral::errors::Result<sdk::SDK*> SDK() override {
    calls.push_back("sdk");
    if (sdk_error) return sdk_error;
    return sdk;
  }

  std::vector<std::string> calls;
  fendral::errors::Error config_error;
  fendral::errors::Error sdk_error;
  sdk::SDK* sdk = reinterpret_cast<sdk::SDK*>(0x1000);  // never dereferenced
};

// The virtual destructor makes the type polymorphic, as Inject's static_assert and dynamic_cast
// need, without giving it an injector.
struct Bare {
  virtual ~Bare() = default;
};
struct WithConfig : Bare, InjectedConfig {};
struct WithSDK : Bare, InjectedSDK {};
struct WithBoth : Bare, InjectedConfigAndSDK {};

TEST(InjectTest, HandsOverWhatTheObjectAccepts) {
  FakeProvider provider;
  WithBoth both;
  ASSERT_EQ(Inject(both, provider), nullptr);
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"config", "sdk"}));
  EXPECT_EQ(both.Config().FolderID, "folder");
  EXPECT_EQ(&both.SDK(), provider.sdk);

  FakeProvider only_sdk;
  WithSDK with_sdk;
  ASSERT_EQ(Inject(with_sdk, only_sdk), nullptr);
  EXPECT_EQ(only_sdk.calls, (std::vector<std::string>{"sdk"}));

  FakeProvider none;
  Bare plain;
  ASSERT_EQ(Inject(plain, none), nullptr);
  EXPECT_TRUE(none.calls.empty());
}

TEST(InjectTest, ConfigFailureStopsBeforeTheSDK) {
  FakeProvider provider;
  provider.config_error = fendral::errors::Plain("bad profile");
  WithBoth both;
  EXPECT_EQ(Inject(both, provider), provider.config_error);
  EXPECT_EQ(provider.calls, (std::vector<std::string>{"config"}));

  FakeProvider failing_sdk;
  failing_sdk.sdk_error = fendral::errors::Plain("no sdk");
  WithSDK with_sdk;
  EXPECT_EQ(Inject(with_sdk, failing_sdk), failing_sdk.sdk_error);
}

TEST(InjectDeathTest, MissingInjectionAborts) {
  WithConfig config;
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test run.
  EXPECT_DEATH(config.Config(), "config is not injected");
  WithSDK sdk;
  EXPECT_DEATH(sdk.SDK(), "sdk is not injected");
}

}  // namespace
}  // namespace cli::dependency
