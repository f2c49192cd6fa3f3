// The `captcha` subgroup of `capsentry`.
#include "cli/pkg/cmdcommon/condition_sample.h"
#include "cli/pkg/public/capsentry/capsentry.h"
#include "cli/pkg/public/capsentry/commands.h"
#include "cli/pkg/public/capsentry/internal/flags.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/leaves.h"

namespace cli::public_::capsentry {

namespace {

using framework::Command;
namespace rc = resourcecmd;

// The sample shown in the usage of --security-rules-file.
std::string SecurityRulesExample() {
  return std::string(R"(
- name: rule1
  priority: "11"
  description: My first security rule. This rule it's just example to show possibilities of configuration.
  captcha_preset_id: preset1-id
  condition:
    host:
      hosts:
        - exact_match: example.com
        - exact_match: example.net
    uri:
      path:
        prefix_match: /form
)") + cmdcommon::ConditionMatchesSample(4) +
         R"(- name: rule2
  priority: "12"
  captcha_preset_id: preset2-id
  condition:
    uri:
      path:
        prefix_match: /form
)";
}

const rc::Kind& CaptchaKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &CaptchaDescription(),
      .service = "zarvok.cloud.capsentry.v1.CaptchaService",
      .id_field = "captcha_id",
      .resource = "zarvok.cloud.capsentry.v1.Captcha",
  };
  return *kKind;
}

// The settings rows, then the sites, the host-name check and the rules file.
std::vector<rc::Field> CaptchaFields() {
  std::vector<rc::Field> rows = internal::PresetsFlags(/*with_description=*/false);
  rows.push_back({.flag = "allowed-site",
                  .type = rc::ValueType::kCommaList,
                  .usage = "List of allowed host names.",
                  .path = "allowed_sites"});
  rows.push_back({.flag = "turn-off-hostname-check", .type = rc::ValueType::kBool, .usage = "Turn off host name check."});
  rows.push_back({.flag = "security-rules-file",
                  .type = rc::ValueType::kMessageFile,
                  .usage = std::string("Path to a text file that contains security rules array in YAML format. "
                                       "Content example:\n") +
                           SecurityRulesExample(),
                  .path = "security_rules"});
  return rows;
}

}  // namespace

Command CaptchaCommand() {
  return Command{
      .use = "captcha",
      .short_help = "Manage captchas",
      .sub_commands = rc::FolderCommands(CaptchaKind(), {.placeholder = "CAPTCHA",
                                                         .noun = "captcha",
                                                         .items_field = "resources",
                                                         .name_usage = "A name of the captcha.",
                                                         .fields = CaptchaFields()}),
  };
}

}  // namespace cli::public_::capsentry
