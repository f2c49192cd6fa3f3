// The settings flags that instance create and update share, each a
// repeatable key=value flag whose last use decides:
// --network-settings type=software-accelerated, --serial-port-settings
// ssh-authorization=os-login, --metadata-options gce-http-token=disabled.
//
//   auto network = std::make_shared<networkSetting>();
//   flags::KeyValueFlagSetVar(fs, network, "network-settings", "Network settings.");
//   ... request.mutable_network_settings()->set_type(network->parsedElem);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"

namespace cli::public_::compute::instance {

using MetadataOption = ::zarvok::cloud::compute::v1::MetadataOption;

// Each BindFlags declares the properties with unspecified defaults, so a use
// that leaves a property out gives unspecified whatever came before.

// "type": standard, software-accelerated, hardware-accelerated.
class networkSetting : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsedElem = boundElem; }

  ::zarvok::cloud::compute::v1::NetworkSettings::Type boundElem{};
  ::zarvok::cloud::compute::v1::NetworkSettings::Type parsedElem{};
};

// "ssh-authorization": instance-metadata, os-login.
class serialSetting : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsedElem = boundElem; }

  ::zarvok::cloud::compute::v1::SerialPortSettings::SSHAuthorization boundElem{};
  ::zarvok::cloud::compute::v1::SerialPortSettings::SSHAuthorization parsedElem{};
};

// "aws-v1-http-endpoint", "aws-v1-http-token", "gce-http-endpoint",
// "gce-http-token": enabled, disabled.
class metadataOptions : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;

  // The paths of the options set in parsedElem, in field order:
  // metadata_options.aws_v1_http_endpoint, ...aws_v1_http_token,
  // ...gce_http_endpoint, ...gce_http_token. Only after a use of the flag.
  std::vector<std::string> UpdateMask() const;

  MetadataOption AwsV1HTTPEndpoint{};
  MetadataOption AwsV1HTTPToken{};
  MetadataOption GceHTTPEndpoint{};
  MetadataOption GceHTTPToken{};
  // Absent until the flag is used.
  std::optional<::zarvok::cloud::compute::v1::MetadataOptions> parsedElem;
};

}  // namespace cli::public_::compute::instance
