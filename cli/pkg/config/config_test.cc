/*
 * Pins the defaults, the validation messages with their order, and the zone choice. The validation
 * and zone tests are tables of cases run through one loop; validation cases start from a profile
 * that is itself valid, so the expected message comes from the case's own change.
 */
#include "cli/pkg/config/config.h"

#include <gtest/gtest.h>

#include "api/pkg/log/config/config.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::config {
namespace {

// Gives the first user message, or an empty string for a null error. That lets the table write ""
// for a profile that must pass.
std::string Message(const fendral::errors::Error& err) {
  return err ? framework::clierrors::ExtractMessages(err)[0] : "";
}

TEST(ConfigTest, DefaultsFillOnlyEmptyFields) {
  Config c = NewConfig();
  EXPECT_EQ(c.Endpoint, buildtype::GetParams().PublicAPIEndpoint);
  EXPECT_EQ(c.OutputFormat, "text");
  EXPECT_EQ(c.MqttEndpoint, kDefaultMqttEndpoint);
  EXPECT_EQ(c.FederationEndpoint, buildtype::GetParams().FederationEndpoint);
  EXPECT_TRUE(c.Token.empty() && !c.ServiceAccountKey && !c.InstanceServiceAccount);

  // Starts from a bare Config rather than NewConfig, so what ends up in the fields shows what
  // PopulateDefaultValues did: "json" is kept and the endpoint is filled.
  Config stored;
  stored.OutputFormat = "json";
  stored.Endpoint = "";  // an empty endpoint in the file still gets the default
  PopulateDefaultValues(stored);
  EXPECT_EQ(stored.OutputFormat, "json");
  EXPECT_EQ(stored.Endpoint, buildtype::GetParams().PublicAPIEndpoint);
  EXPECT_TRUE(IsEmpty(Config{}));
  // Filled defaults count as settings, so this profile is no longer empty.
  EXPECT_FALSE(IsEmpty(stored));
}

TEST(ConfigTest, ValidationMessagesInOrder) {
  struct Case {
    const char* name;
    std::function<void(Config&)> change;
    const char* message;  // empty: valid
  };
  // The bad port case traces as follows: "auth:x/p" is cut at the slash to "auth:x", the port is
  // "x", and a letter is no digit. The same shape with 8443 passes, path included.
  const Case cases[] = {
      {"defaults", [](Config&) {}, ""},
      {"format in capitals", [](Config& c) { c.OutputFormat = "JSON"; }, "unknown output format 'JSON'"},
      {"format checked before the endpoint",
       [](Config& c) {
         // Both settings are broken here, and only the format is reported, which fixes the order
         // of the checks.
         c.OutputFormat = "xml";
         c.Endpoint = "";
       },
       "unknown output format 'xml'"},
      {"empty endpoint", [](Config& c) { c.Endpoint = ""; }, "endpoint should be set"},
      {"federation endpoint with a space", [](Config& c) { c.FederationEndpoint = "auth example"; },
       "invalid federation endpoint: auth example"},
      {"federation endpoint with a bad port", [](Config& c) { c.FederationEndpoint = "auth:x/p"; },
       "invalid federation endpoint: auth:x/p"},
      {"federation endpoint with port and path", [](Config& c) { c.FederationEndpoint = "auth.example:8443/a/b"; }, ""},
      {"empty federation endpoint", [](Config& c) { c.FederationEndpoint = ""; }, ""},
      // Read as every address a person gives: refused, named without the user and password.
      {"federation endpoint with a password and a bad port",
       [](Config& c) { c.FederationEndpoint = "alice:S3cretPassw0rd99@h:x"; },
       "invalid federation endpoint: the address \"h:x\" holds a user name, which is not supported"},
      {"federation endpoint with a password",
       [](Config& c) { c.FederationEndpoint = "alice:S3cretPassw0rd99@sign-in.example"; },
       "invalid federation endpoint: the address \"sign-in.example\" holds a user name, which is not supported"},
  };
  for (const auto& c : cases) {
    // A new profile for each case keeps one case's change from reaching the next.
    Config config = NewConfig();
    c.change(config);
    EXPECT_EQ(Message(Validate(config)), c.message) << c.name;
  }
}

TEST(ConfigTest, ZoneChoice) {
  // The logger writes into this string, which the loop searches. The debug level lets the info
  // line through.
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  auto built = api::log::config::BuildLogger({api::log::config::Format("json"),
                                              api::log::config::Level(api::log::Level::kDebug),
                                              api::log::config::WriterSink("w", out)});
  // Must be an ASSERT: the next line takes the logger out of the result, which holds one only on
  // success.
  ASSERT_TRUE(built.ok());
  // Borrowed from `built`, which has to stay alive through the loop.
  const api::log::Logger* logger = built->get();
  struct Case {
    const char* override_zone;
    const char* requested;
    const char* want;
    bool logs;
  };
  const Case cases[] = {
      {"", "", "profile-zone", false},          // no override, no flag: the profile's
      {"", "flag-zone", "flag-zone", false},    // no override: the flag wins
      {"ov", "", "ov", false},                  // override without a flag: no log line
      {"ov", "ov", "ov", false},                // the override itself: no log line
      {"ov", "other", "ov", true},              // another zone: logged, override used
  };
  for (const auto& c : cases) {
    // Without this a line logged by one case would still be found in the next.
    out->Clear();
    EXPECT_EQ(ChooseZone(c.override_zone, c.requested, "profile-zone", logger), c.want);
    // Checks both ways: the line must be there when `logs` is true and absent when it is false.
    EXPECT_EQ(out->str().find("Zone 'other' is not supported, using 'ov' instead.") != std::string::npos, c.logs)
        << out->str();
  }
  // Without a logger nothing is logged and nothing breaks.
  EXPECT_EQ(ChooseZone("ov", "other", "", nullptr), "ov");
}

}  // namespace
}  // namespace cli::config
