/*
 * Binds the properties of three key=value flags to enum members and turns the metadata options
 * into a message and its mask paths. BindFlags hands out pointers into the settings object, so
 * that object must outlive the flag set it is bound to. Parsing writes the bound members,
 * FlagsParsed copies them into parsedElem, and UpdateMask reads only parsedElem, so it has to run
 * last.
 */
#include "cli/pkg/public/compute/instance/settings.h"

#include "cli/pkg/flags/enum_flags.h"

namespace cli::public_::compute::instance {

namespace {

namespace compute_v1 = ::zarvok::cloud::compute::v1;

// E{} is the zero value, unspecified in these enums, and is what an omitted property yields. The
// usage texts already list their values, so the helper is told not to add its own list.
template <class E>
void SettingEnumVar(keyvalue::FlagSet& fs, E* target, std::string_view name, std::string_view usage) {
  flags::TrimmedEnumVar(fs, target, name, E{}, usage, flags::IgnoreValuesInUsage());
}

}  // namespace

void networkSetting::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  SettingEnumVar(*fs, &boundElem, "type",
                 "Type of a network for virtual machine instance. Values: standard, software-accelerated");
}

void serialSetting::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  SettingEnumVar(*fs, &boundElem, "ssh-authorization",
                 "Authorization mode in interactive serial port console via SSH. Values: instance_metadata, os_login");
}

void metadataOptions::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  SettingEnumVar(*fs, &AwsV1HTTPEndpoint, "aws-v1-http-endpoint",
                 "Enables access to AWS flavored metadata (IMDSv1). Values: enabled, disabled");
  SettingEnumVar(*fs, &AwsV1HTTPToken, "aws-v1-http-token",
                 "Enables access to IAM credentials with AWS flavored metadata (IMDSv1). Values: enabled, disabled");
  SettingEnumVar(*fs, &GceHTTPEndpoint, "gce-http-endpoint",
                 "Enables access to GCE flavored metadata. Values: enabled, disabled");
  SettingEnumVar(*fs, &GceHTTPToken, "gce-http-token",
                 "Enables access to IAM credentials with GCE flavored metadata. Values: enabled, disabled");
}

// Builds a fresh message, so a later use replaces an earlier one whole instead of merging with it.
void metadataOptions::FlagsParsed() {
  compute_v1::MetadataOptions options;
  options.set_aws_v1_http_endpoint(AwsV1HTTPEndpoint);
  options.set_aws_v1_http_token(AwsV1HTTPToken);
  options.set_gce_http_endpoint(GceHTTPEndpoint);
  options.set_gce_http_token(GceHTTPToken);
  parsedElem = std::move(options);
}

std::vector<std::string> metadataOptions::UpdateMask() const {
  std::vector<std::string> paths;
  if (!parsedElem) return paths;
  auto add = [&](MetadataOption value, const char* path) {
    // DISABLED is a real value and gets its path; gce-http-token=disabled alone yields just
    // metadata_options.gce_http_token.
    if (value != compute_v1::METADATA_OPTION_UNSPECIFIED) paths.emplace_back(path);
  };
  add(parsedElem->aws_v1_http_endpoint(), "metadata_options.aws_v1_http_endpoint");
  add(parsedElem->aws_v1_http_token(), "metadata_options.aws_v1_http_token");
  add(parsedElem->gce_http_endpoint(), "metadata_options.gce_http_endpoint");
  add(parsedElem->gce_http_token(), "metadata_options.gce_http_token");
  return paths;
}

}  // namespace cli::public_::compute::instance
