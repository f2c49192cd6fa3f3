// The `captcha-preset` subgroup of `capsentry`.
#include "cli/pkg/public/capsentry/capsentry.h"
#include "cli/pkg/public/capsentry/commands.h"
#include "cli/pkg/public/capsentry/internal/flags.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/leaves.h"

namespace cli::public_::capsentry {

namespace {

using framework::Command;
namespace rc = resourcecmd;

const rc::Kind& CaptchaPresetKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &CaptchaPresetDescription(),
      .service = "zarvok.cloud.capsentry.v1.CaptchaPresetService",
      .id_field = "captcha_preset_id",
      .resource = "zarvok.cloud.capsentry.v1.CaptchaPreset",
  };
  return *kKind;
}

}  // namespace

Command CaptchaPresetCommand() {
  return Command{
      .use = "captcha-preset",
      .short_help = "Manage captcha presets",
      .sub_commands = rc::FolderCommands(CaptchaPresetKind(),
                                         {.placeholder = "CAPTCHA-PRESET",
                                          .noun = "captcha preset",
                                          .items_field = "presets",
                                          .name_usage = "A name of the captcha preset.",
                                          .fields = internal::PresetsFlags(/*with_description=*/true)}),
  };
}

}  // namespace cli::public_::capsentry
