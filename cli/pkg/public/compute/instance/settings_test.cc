/*
 * Runs the settings holders through a real command-line flag set and checks what they hold
 * afterwards. ParseUses does the binding and parsing, and the tests then read parsedElem or
 * UpdateMask from the holder they passed in. The last test skips parsing and compares the usage
 * text that BindFlags produces.
 */
#include "cli/pkg/public/compute/instance/settings.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::public_::compute::instance {
namespace {

namespace compute_v1 = ::zarvok::cloud::compute::v1;
using fendral::errors::TextOf;

// The uses of one settings flag on a command line.
fendral::errors::Error ParseUses(const std::shared_ptr<flags::KeyValueCallback>& holder, const std::string& flag,
                                 const std::vector<std::string>& uses) {
  // The flag set lives only for this call; results outlast it because they are stored in the
  // holder, which the caller shares.
  pkg::cmdline::FlagSet fs("update");
  flags::KeyValueFlagSetVar(fs, holder, flag, "Settings.");
  std::vector<std::string> args;
  for (const auto& use : uses) {
    // Flag and value go in as separate arguments, so uses {"a", "b"} become --flag a --flag b. An
    // empty use stays an argument of its own and stands for a use with no properties.
    args.push_back("--" + flag);
    args.push_back(use);
  }
  return fs.Parse(args);
}

TEST(SettingsTest, NetworkTypeInAnyCase) {
  // Letter case does not matter, and underscore and hyphen are interchangeable. An empty value is
  // accepted and means unspecified.
  const std::pair<std::string, compute_v1::NetworkSettings::Type> cases[] = {
      {"type=Software_Accelerated", compute_v1::NetworkSettings::SOFTWARE_ACCELERATED},
      {"type=software-accelerated", compute_v1::NetworkSettings::SOFTWARE_ACCELERATED},
      {"type=HARDWARE-ACCELERATED", compute_v1::NetworkSettings::HARDWARE_ACCELERATED},
      {"type=standard", compute_v1::NetworkSettings::STANDARD},
      {"type=", compute_v1::NetworkSettings::TYPE_UNSPECIFIED},
  };
  for (const auto& [use, want] : cases) {
    // A new holder for each case, so a value left by the previous one cannot make this one pass.
    auto network = std::make_shared<networkSetting>();
    ASSERT_EQ(ParseUses(network, "network-settings", {use}), nullptr) << use;
    EXPECT_EQ(network->parsedElem, want) << use;
  }
  auto network = std::make_shared<networkSetting>();
  // An unknown name must fail the parse; only part of the message is compared, so the rest of its
  // wording may change.
  EXPECT_NE(TextOf(ParseUses(network, "network-settings", {"type=fast"})).find("Unexpected enum value"),
            std::string::npos);
}

TEST(SettingsTest, TheLastUseDecides) {
  auto serial = std::make_shared<serialSetting>();
  ASSERT_EQ(ParseUses(serial, "serial-port-settings", {"ssh-authorization=os-login"}), nullptr);
  EXPECT_EQ(serial->parsedElem, compute_v1::SerialPortSettings::OS_LOGIN);

  // A later use without the property starts from the default again.
  serial = std::make_shared<serialSetting>();
  // The second use is empty, and it still resets the os-login set by the first.
  ASSERT_EQ(ParseUses(serial, "serial-port-settings", {"ssh-authorization=os-login", ""}), nullptr);
  EXPECT_EQ(serial->parsedElem, compute_v1::SerialPortSettings::SSH_AUTHORIZATION_UNSPECIFIED);

  auto options = std::make_shared<metadataOptions>();
  ASSERT_EQ(ParseUses(options, "metadata-options", {"gce-http-endpoint=enabled", "aws-v1-http-token=disabled"}),
            nullptr);
  // Only the second use counts: the gce-http-endpoint of the first is gone from the mask, not
  // merged into it.
  EXPECT_EQ(options->UpdateMask(), std::vector<std::string>{"metadata_options.aws_v1_http_token"});
}

TEST(SettingsTest, MetadataOptionsMaskInFieldOrder) {
  auto options = std::make_shared<metadataOptions>();
  EXPECT_FALSE(options->parsedElem.has_value());
  // The token is given before the endpoint, and in upper and lower case, to show that the mask
  // follows field order and not the order typed.
  ASSERT_EQ(ParseUses(options, "metadata-options", {"gce-http-token=disabled,aws-v1-http-endpoint=ENABLED"}), nullptr);
  ASSERT_TRUE(options->parsedElem.has_value());
  EXPECT_EQ(options->parsedElem->gce_http_token(), compute_v1::DISABLED);
  EXPECT_EQ(options->parsedElem->aws_v1_http_endpoint(), compute_v1::ENABLED);
  EXPECT_EQ(options->UpdateMask(),
            (std::vector<std::string>{"metadata_options.aws_v1_http_endpoint", "metadata_options.gce_http_token"}));
}

TEST(SettingsTest, UsagesNameTheirValuesOnce) {
  auto keys = [](const std::shared_ptr<flags::KeyValueCallback>& holder) {
    auto fs = std::make_shared<keyvalue::FlagSet>();
    holder->BindFlags(fs);
    return fs->Usage();
  };
  // The whole text is compared, so a second list of values appended by the flag helper would fail
  // here, as would a change in the order of the properties.
  EXPECT_EQ(keys(std::make_shared<networkSetting>()),
            "type\tType of a network for virtual machine instance. Values: standard, software-accelerated\n");
  EXPECT_EQ(keys(std::make_shared<serialSetting>()),
            "ssh-authorization\tAuthorization mode in interactive serial port console via SSH. Values: "
            "instance_metadata, os_login\n");
  EXPECT_EQ(keys(std::make_shared<metadataOptions>()),
            "aws-v1-http-endpoint\tEnables access to AWS flavored metadata (IMDSv1). Values: enabled, disabled\n"
            "aws-v1-http-token\tEnables access to IAM credentials with AWS flavored metadata (IMDSv1). Values: "
            "enabled, disabled\n"
            "gce-http-endpoint\tEnables access to GCE flavored metadata. Values: enabled, disabled\n"
            "gce-http-token\tEnables access to IAM credentials with GCE flavored metadata. Values: enabled, "
            "disabled\n");
}

}  // namespace
}  // namespace cli::public_::compute::instance
