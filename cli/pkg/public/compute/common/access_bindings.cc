#include "cli/pkg/public/compute/common/access_bindings.h"

#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::compute::common {

namespace rc = resourcecmd;

std::vector<framework::Command> WithAccessBindings(std::vector<framework::Command> commands, const rc::Kind& kind,
                                                   const std::string& word, const std::string& noun) {
  return rc::Joined({std::move(commands), rc::AccessBindingCommands(kind, {.object = rc::NameOrID(word).one,
                                                                           .texts = rc::UsualAccessTexts(noun),
                                                                           .paging = rc::Paging::kOnePage})});
}

}  // namespace cli::public_::compute::common
