#include "cli/pkg/public/logging/access.h"

namespace cli::public_::logging {

std::vector<framework::Command> AccessBindingCommands(const resourcecmd::Kind& kind, const std::string& one,
                                                      const AccessTexts& texts, resourcecmd::Paging paging) {
  namespace rc = resourcecmd;
  const std::string tail = " " + one + " [Flags...] [Global Flags...]";
  auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return {
      framework::Command{
          .use = "list-access-bindings" + tail,
          .short_help = texts.list,
          .args = at_most_one(),
          .bind_runner = rc::ListAccessBindings(kind, paging),
      },
      framework::Command{
          .use = "set-access-bindings" + tail,
          .short_help = texts.set,
          .args = at_most_one(),
          .bind_runner = rc::SetAccessBindings(kind),
      },
      framework::Command{
          .use = "add-access-binding" + tail,
          .short_help = texts.add,
          .args = at_most_one(),
          .bind_runner = rc::UpdateAccessBinding(kind, true),
      },
      framework::Command{
          .use = "remove-access-binding" + tail,
          .short_help = texts.remove,
          .args = at_most_one(),
          .bind_runner = rc::UpdateAccessBinding(kind, false),
      },
  };
}

}  // namespace cli::public_::logging
