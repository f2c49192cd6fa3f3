#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/capsentry/capsentry.h"
#include "cli/pkg/public/capsentry/commands.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/capsentry/v1/captcha.pb.h"

namespace cli::public_::capsentry {

namespace {

namespace cs = ::zarvok::cloud::capsentry::v1;

}  // namespace

const resolver::Description& CaptchaDescription() {
  static const auto* const kDesc = new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      "captcha", "Captcha name.", "Captcha id.", sdk::sdkresolvers::CaptchaResolver, resolver::CaptchaArgResolver));
  return *kDesc;
}

const resolver::Description& CaptchaPresetDescription() {
  static const auto* const kDesc = new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      "captcha-preset", "Captcha preset name.", "Captcha preset id.", sdk::sdkresolvers::CaptchaPresetResolver,
      resolver::CaptchaPresetArgResolver));
  return *kDesc;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<cs::Captcha>({
      {"ID", &cs::Captcha::id},
      {"NAME", &cs::Captcha::name},
      {"CREATED", encoder::AsTimestamp(&cs::Captcha::created_at)},
      {"COMPLEXITY", &cs::Captcha::complexity},
      {"PRE-CHECK TYPE", &cs::Captcha::pre_check_type},
      {"CHALLENGE TYPE", &cs::Captcha::challenge_type},
      {"RULES COUNT", [](const cs::Captcha& c) { return std::to_string(c.security_rules_size()); }},
  });
  encoder::MustRegisterTableEncoder<cs::CaptchaPreset>({
      {"ID", &cs::CaptchaPreset::id},
      {"NAME", &cs::CaptchaPreset::name},
      {"CREATED", encoder::AsTimestamp(&cs::CaptchaPreset::created_at)},
      {"COMPLEXITY", &cs::CaptchaPreset::complexity},
      {"PRE-CHECK TYPE", &cs::CaptchaPreset::pre_check_type},
      {"CHALLENGE TYPE", &cs::CaptchaPreset::challenge_type},
  });
}

framework::Command CMD() {
  return framework::Command{
      .use = "capsentry",
      .aliases = {"cap-sentry", "cpy"},
      .short_help = fmt::format("Manage {} Capsentry resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            RegisterTables();
            return std::vector<framework::Command>{CaptchaCommand(), CaptchaPresetCommand()};
          },
      .unreleased = true,
  };
}

}  // namespace cli::public_::capsentry
