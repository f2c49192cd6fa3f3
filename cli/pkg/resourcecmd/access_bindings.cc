/*
 * Puts together the four access-binding commands of a kind. Each leaf joins a use line and a short
 * help with a runner made by ListAccessBindings, SetAccessBindings or UpdateAccessBinding, and
 * Ordered rearranges that runner's flags where the spec asks for it.
 */
#include "cli/pkg/resourcecmd/access_bindings.h"

#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/wrappers.h"

namespace cli::resourcecmd {

namespace {

std::shared_ptr<framework::BindRunner> Ordered(std::shared_ptr<framework::BindRunner> runner,
                                               const std::vector<std::string>& order) {
  // Without an order the runner itself is returned, not wrapped, so its flags stay as bound.
  return order.empty() ? runner : InOrder(std::move(runner), order);
}

}  // namespace

AccessTexts UsualAccessTexts(const std::string& noun, const std::string& end) {
  return AccessTexts{
      .list = "List access bindings for the specified " + noun + end,
      .set = "Set access bindings for the specified " + noun +
             " and delete all existing access bindings if there were any" + end,
      .add = "Add access binding for the specified " + noun + end,
      .remove = "Remove access binding for the specified " + noun + end,
  };
}

std::vector<framework::Command> AccessBindingCommands(const Kind& kind, const AccessSpec& spec) {
  const std::string tail = " " + spec.object + kAllFlags;
  // Affects the names of add and remove alone; the runners behind them are the same for both
  // spellings.
  const std::string updates = spec.plural_updates ? "-access-bindings" : "-access-binding";
  return {
      Leaf("list-access-bindings" + tail, spec.texts.list, 1,
           Ordered(ListAccessBindings(kind, spec.paging), spec.list_order)),
      Leaf("set-access-bindings" + tail, spec.texts.set, 1,
           Ordered(SetAccessBindings(kind, spec.confirm_before_start), spec.set_order)),
      Leaf("add" + updates + tail, spec.texts.add, 1, Ordered(UpdateAccessBinding(kind, true), spec.update_order)),
      Leaf("remove" + updates + tail, spec.texts.remove, 1,
           Ordered(UpdateAccessBinding(kind, false), spec.update_order)),
  };
}

}  // namespace cli::resourcecmd
