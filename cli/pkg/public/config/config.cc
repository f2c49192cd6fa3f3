#include "cli/pkg/public/config/config.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/config/config_cmd.h"
#include "cli/pkg/public/config/profile/profile.h"

namespace cli::public_::config {

namespace {

using fendral::errors::Result;

// The properties the examples of get and unset name, in their order.
const std::vector<std::string>& ExampleProperties() {
  static const auto* names = new std::vector<std::string>{
      "cloud-id", "compute-default-zone", "endpoint", "folder-id", "folder-name", "format",
      "instance-service-account", "organization-id", "service-account-key", "token"};
  return *names;
}

// Example lines joined as help shows them: every line after the first
// indented by two blanks.
std::string JoinExample(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n  ") + line;
  return out;
}

std::string PropertyExample(const std::string& bin, const std::string& verb) {
  std::vector<std::string> lines;
  for (const auto& name : ExampleProperties()) lines.push_back(fmt::format("{} config {} {}", bin, verb, name));
  return JoinExample(lines);
}

std::string SetExample(const std::string& bin) {
  std::vector<std::string> values = {
      "cloud-id YOUR_CLOUD_ID",
      "compute-default-zone YOUR_DEFAULT_ZONE",
      "endpoint " + buildtype::Get(buildtype::kPublic).PublicAPIEndpoint,
      "folder-id YOUR_FOLDER_ID",
      "folder-name YOUR_FOLDER_NAME",
      "format json",
      "instance-service-account true",
      "organization-id YOUR_ORGANIZATION_ID",
      "service-account-key ./path/to/key/file.json",
      "token YOUR_TOKEN",
  };
  std::vector<std::string> lines;
  for (const auto& v : values) lines.push_back(fmt::format("{} config set {}", bin, v));
  return JoinExample(lines);
}

std::string LongHelp(const std::string& bin, const std::string& org) {
  return fmt::format(
      "The '{0} config' command group lets you set, view and unset properties used by {1} Rudud CLI.\n"
      "\n"
      "Core properties:\n"
      "\n"
      "      endpoint \n"
      "          string, Main Rudud API endpoint (host:port)\n"
      "\n"
      "      token \n"
      "          string, OAuth token '{0}' should use for authentication. Can be overridden by using the global "
      "'--token' flag.\n"
      "          Cannot be set at the same time as the 'service-account-key' and 'instance-service-account' "
      "properties. Setting one of them unsets the other.\n"
      "\n"
      "      service-account-key \n"
      "          object, IAM Key issued for service account that '{0}' should use for authentication.\n"
      "          Set from key file. See '{0} iam key create --help' for key create details.\n"
      "          Cannot be set at the same time as the 'token' and 'instance-service-account' property. Setting one "
      "of them unsets the other.\n"
      "\n"
      "      instance-service-account\n"
      "          bool, indicating that '{0}' should use for authentication Service Account of Compute Instance where "
      "'{0}' is executed.\n"
      "          See doc for zarvok.cloud.compute.v1.CreateInstanceRequest.service_account_id for details.\n"
      "          Cannot be set at the same time as the 'token', 'service-account-key' properties. Setting one of them "
      "unsets the other.\n"
      "\n"
      "      organization-id \n"
      "          string, ID of the organization to operate on by default. Will be used, for example, in '{0} "
      "resource-manager cloud list' command.\n"
      "          Can be overridden by using the '--organization-id' flag.\n"
      "\n"
      "      cloud-id \n"
      "          string, ID of the cloud to operate on by default. Will be used, for example, in '{0} "
      "resource-manager folder list' command.\n"
      "          Can be overridden by using the global '--cloud-id' flag.\n"
      "\n"
      "      folder-id \n"
      "          ID of the folder to resolve names, list and create resources in by default. Can be overridden by "
      "using the global '--folder-id' flag.\n"
      "          Cannot be set at the same time as the 'folder-name' property. Setting one of them unsets the "
      "other.\n"
      "\n"
      "      folder-name \n"
      "          Name of the default folder to list and create resources in. Can be overridden by using the global "
      "'--folder-name' flag.\n"
      "          Cannot be set at the same time as the 'folder-id' property. Setting one of them unsets the other.\n"
      "\n"
      "      format\n"
      "          string, default output format: text, yaml, json. Can be overridden by using the global '--format' "
      "flag.\n"
      "\n"
      "\n"
      "{1} Compute Rudud properties:\n"
      "\n"
      "      compute-default-zone \n"
      "          Default availability zone to create instances, disks, or subnets in.\n",
      bin, org);
}

}  // namespace

Result<encoder::Value> List(const framework::Context&, framework::Deps& deps, const framework::Args&) {
  ORU_ASSIGN_OR_RETURN(ConfigCmd cmd, ConfigCmd::Init(deps));
  return cmd.List(deps);
}

Result<encoder::Value> Get(const framework::Context&, framework::Deps& deps, const framework::Args& args) {
  ORU_ASSIGN_OR_RETURN(ConfigCmd cmd, ConfigCmd::Init(deps));
  return cmd.Get(deps, args.at(0));
}

Result<encoder::Value> Set(const framework::Context&, framework::Deps& deps, const framework::Args& args) {
  ORU_ASSIGN_OR_RETURN(ConfigCmd cmd, ConfigCmd::Init(deps, /*for_change=*/true));
  return cmd.Set(args.at(0), args.at(1));
}

namespace {

// "token VALUE": the value is hidden in the logged command line.
void MaskSecretValue(framework::Args& args) {
  if (args.size() >= 2 && IsSecretProperty(args[0])) args[1] = std::string(pkg::cmdline::kHiddenValue);
}

}  // namespace

Result<encoder::Value> Unset(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) {
  framework::Args with_value = args;
  with_value.push_back("");
  return Set(ctx, deps, with_value);
}

framework::Command CMD() {
  const auto& params = buildtype::GetParams();
  const std::string& bin = params.BinName;
  return framework::Command{
      .use = "config",
      .short_help = fmt::format("Manage {} Rudud CLI configuration", params.Organization),
      .long_help = LongHelp(bin, params.Organization),
      .make_sub_commands = [bin] {
        return std::vector<framework::Command>{
              framework::Command{
                  .use = "list [Global Flags...]",
                  .short_help = "List configuration values",
                  .args = pkg::cmdline::ExactArgs(0),
                  .run = List,
              },
              framework::Command{
                  .use = "get <PROPERTY> [Global Flags...]",
                  .short_help = "Get value for the specified configuration property",
                  .example = PropertyExample(bin, "get"),
                  .args = pkg::cmdline::ExactArgs(1),
                  .run = Get,
              },
              framework::Command{
                  .use = "set <PROPERTY> <VALUE> [Global Flags...]",
                  .short_help = "Set value for the specified configuration property",
                  .example = SetExample(bin),
                  .args = pkg::cmdline::ExactArgs(2),
                  .run = Set,
                  .mask_args = MaskSecretValue,
              },
              framework::Command{
                  .use = "unset <PROPERTY> [Global Flags...]",
                  .short_help = "Unset value for the specified configuration property",
                  .example = PropertyExample(bin, "unset"),
                  .args = pkg::cmdline::ExactArgs(1),
                  .run = Unset,
              },
              profile::CMD(),
        };
      },
  };
}

}  // namespace cli::public_::config
