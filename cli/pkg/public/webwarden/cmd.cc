#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/condition_sample.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/webwarden/webwarden.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/webwarden/v1/security_profile.pb.h"

namespace cli::public_::webwarden {

namespace {

using framework::Command;
using ::zarvok::cloud::webwarden::v1::SecurityProfile;
namespace rc = resourcecmd;

// The sample shown in the usage of --security-rules-file.
std::string SecurityRulesExample() {
  return std::string(R"(
- name: rule-condition-deny
  description: My first security rule. This rule it's just example to show possibilities of configuration.
  priority: "11111"
  dry_run: true
  rule_condition:
    action: DENY
    condition:
      authority:
        authorities:
          - exact_match: example.com
          - exact_match: example.net
      http_method:
        http_methods:
          - exact_match: GET
          - exact_match: POST
      request_uri:
        path:
          prefix_match: /search
)") + cmdcommon::ConditionMatchesSample(6) +
         R"(- name: rule-condition-allow
  description: Let's show how to whitelist IP.
  priority: "2"
  rule_condition:
    action: ALLOW
    condition:
      source_ip:
        ip_ranges_match:
          ip_ranges:
            - 192.0.2.10-192.0.2.11
            - 198.51.100.20
- name: smart-protection-full
  description: Enable smart protection. Allow to show captcha on /search prefix.
  priority: "11"
  smart_protection:
    mode: FULL
    condition:
      request_uri:
        path:
          prefix_match: /search
- name: smart-protection-api
  description: Enable smart protection with mode API. We are not expect to see captcha on /api prefix.
  priority: "10"
  smart_protection:
    mode: API
    condition:
      request_uri:
        path:
          prefix_match: /api
)";
}

const rc::Kind& SecurityProfileKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &SecurityProfileDescription(),
      .service = "zarvok.cloud.webwarden.v1.SecurityProfileService",
      .id_field = "security_profile_id",
      .resource = "zarvok.cloud.webwarden.v1.SecurityProfile",
  };
  return *kKind;
}

// --description, --labels, --default-action, --captcha-id and the rules file.
std::vector<rc::Field> ProfileFields() {
  return {
      {.flag = "description", .usage = "Specifies a textual description."},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = cmdcommon::kLabelsUsage},
      {.flag = "default-action",
       .type = rc::ValueType::kEnum,
       .usage = "Action to perform if none of rules matched.\n"
                "* 'ALLOW': Used by default. Pass request to service.\n"
                "* 'DENY': Deny request.",
       .def = "ALLOW",
       .bare_usage = true},
      {.flag = "captcha-id", .usage = "Captcha ID to use with this security profile. Set empty to use default."},
      {.flag = "security-rules-file",
       .type = rc::ValueType::kMessageFile,
       .usage = std::string("Path to a text file that contains security rules array in YAML format. Content "
                            "example:\n") +
                SecurityRulesExample(),
       .path = "security_rules"},
  };
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<SecurityProfile>({
      {"ID", &SecurityProfile::id},
      {"NAME", &SecurityProfile::name},
      {"CREATED", encoder::AsTimestamp(&SecurityProfile::created_at)},
      {"DEFAULT ACTION", &SecurityProfile::default_action},
      {"CAPTCHA ID", &SecurityProfile::captcha_id},
      {"RULES COUNT", [](const SecurityProfile& p) { return std::to_string(p.security_rules_size()); }},
  });
}

Command SecurityProfileCommand() {
  return Command{
      .use = "security-profile",
      .short_help = "Manage security profiles",
      .sub_commands = rc::FolderCommands(SecurityProfileKind(), {.placeholder = "SECURITY-PROFILE",
                                                                 .noun = "security profile",
                                                                 .items_field = "security_profiles",
                                                                 .name_usage = "A name of the security profile.",
                                                                 .fields = ProfileFields()}),
  };
}

}  // namespace

const resolver::Description& SecurityProfileDescription() {
  static const auto* const kDesc = new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      "security-profile", "Security profile name.", "Security profile id.", sdk::sdkresolvers::SecurityProfileResolver,
      resolver::SecurityProfileArgResolver));
  return *kDesc;
}

Command CMD() {
  return Command{
      .use = "webwarden",
      .aliases = {"web-warden", "wwd"},
      .short_help = fmt::format("Manage {} Webwarden resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            RegisterTable();
            return std::vector<Command>{SecurityProfileCommand()};
          },
      .unreleased = true,
  };
}

}  // namespace cli::public_::webwarden
