#include "cli/pkg/public/capsentry/internal/flags.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::public_::capsentry::internal {

namespace rc = resourcecmd;

std::vector<rc::Field> PresetsFlags(bool with_description) {
  std::vector<rc::Field> rows;
  if (with_description) {
    rows.push_back({.flag = "description", .usage = "Specifies a textual description."});
    rows.push_back({.flag = "labels", .type = rc::ValueType::kStringMap, .usage = cmdcommon::kLabelsUsage});
  }
  rows.push_back({.flag = "complexity",
                  .type = rc::ValueType::kEnum,
                  .usage = "Captcha complexity.\n"
                           "* 'MEDIUM': Used by default. Medium chance to pass pre-check and normal advanced challenge.\n"
                           "* 'EASY': High chance to pass pre-check and easy advanced challenge.\n"
                           "* 'HARD': Little chance to pass pre-check and hard advanced challenge.\n"
                           "* 'FORCE_HARD': Impossible to pass pre-check and hard advanced challenge.",
                  .def = "MEDIUM",
                  .bare_usage = true});
  rows.push_back({.flag = "style-json",
                  .usage = "JSON with variables to define the captcha appearance. For more details see generated JSON "
                           "in cloud console."});
  rows.push_back({.flag = "pre-check-type",
                  .type = rc::ValueType::kEnum,
                  .usage = "Basic check type of the captcha.\n"
                           "* 'CHECKBOX': Used by default. User must click the \"I am not a robot\" button.\n"
                           "* 'SLIDER': User must move the slider from left to right.",
                  .def = "CHECKBOX",
                  .bare_usage = true});
  rows.push_back({.flag = "challenge-type",
                  .type = rc::ValueType::kEnum,
                  .usage = "Additional task.\n"
                           "* 'IMAGE_TEXT': Used by default. Text recognition: The user has to type a distorted text "
                           "from the picture into a special field.\n"
                           "* 'SILHOUETTES': Silhouettes: The user has to mark several icons from the picture in a "
                           "particular order.\n"
                           "* 'KALEIDOSCOPE': Kaleidoscope: The user has to build a picture from individual parts by "
                           "shuffling them using a slider.",
                  .def = "IMAGE_TEXT",
                  .bare_usage = true});
  return rows;
}

}  // namespace cli::public_::capsentry::internal
