// The access-binding commands of a kind — list-access-bindings,
// set-access-bindings, add-access-binding and remove-access-binding — built
// from the kind and their texts, each on one object (at most one positional
// argument) and run by the runners of resourcecmd.h.
//
//   rc::AccessBindingCommands(kind, {.object = rc::NameOrID("FOLDER").one,
//                                    .texts = rc::UsualAccessTexts("folder")})
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::resourcecmd {

// The short helps of the four commands.
struct AccessTexts {
  std::string list;
  std::string set;
  std::string add;
  std::string remove;
};
// The texts most kinds have, on the object `noun` names ("folder" gives "List
// access bindings for the specified folder" ...); `end` closes each (".").
AccessTexts UsualAccessTexts(const std::string& noun, const std::string& end = "");

// A kind's access-binding commands.
//   object: the object in the use lines ("<FOLDER-NAME>|<FOLDER-ID>").
//   paging: how list-access-bindings reads the bindings.
//   list_order, set_order, update_order: the flags of list, of set, and of
//     add and remove in another order than bound (as InOrder takes it);
//     empty: as bound.
//   plural_updates: add and remove are named add-access-bindings and
//     remove-access-bindings.
struct AccessSpec {
  std::string object;
  AccessTexts texts;
  Paging paging = Paging::kAll;
  std::vector<std::string> list_order;
  std::vector<std::string> set_order;
  std::vector<std::string> update_order;
  bool plural_updates = false;
};

// The four commands in the order list, set, add, remove.
std::vector<framework::Command> AccessBindingCommands(const Kind& kind, const AccessSpec& spec);

}  // namespace cli::resourcecmd
