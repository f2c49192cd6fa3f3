// The access-binding commands of a kind — list-access-bindings,
// set-access-bindings, add-access-binding and remove-access-binding — as
// runners, and as the four commands built from the kind and their texts, each
// on one object (at most one positional argument).
//
//   rc::AccessBindingCommands(kind, {.object = rc::NameOrID("FOLDER").one,
//                                    .texts = rc::UsualAccessTexts("folder")})
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::resourcecmd {

// list-access-bindings and set-access-bindings of one object. The set
// command checks its bindings, takes the SDK and the configuration, then
// asks (or, without a terminal or with --yes, warns), so a run that cannot
// load them asks nothing; with `confirm_before_start` it asks before it
// takes them. It resolves last.
std::shared_ptr<framework::BindRunner> ListAccessBindings(const Kind& kind, Paging paging = Paging::kAll);
std::shared_ptr<framework::BindRunner> SetAccessBindings(const Kind& kind, bool confirm_before_start = false);
// The add (true) or remove (false) access-binding command.
std::shared_ptr<framework::BindRunner> UpdateAccessBinding(const Kind& kind, bool add);
// allow-unauthenticated-invoke (true) or deny-unauthenticated-invoke
// (false): one ADD or REMOVE delta of `role` for the subject of every
// caller, type "system" and id "allUsers".
std::shared_ptr<framework::BindRunner> UnauthenticatedInvoke(const Kind& kind, bool allow, std::string role);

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
//   confirm_before_start: see SetAccessBindings.
struct AccessSpec {
  std::string object;
  AccessTexts texts;
  Paging paging = Paging::kAll;
  std::vector<std::string> list_order;
  std::vector<std::string> set_order;
  std::vector<std::string> update_order;
  bool plural_updates = false;
  bool confirm_before_start = false;
};

// The four commands in the order list, set, add, remove.
std::vector<framework::Command> AccessBindingCommands(const Kind& kind, const AccessSpec& spec);

}  // namespace cli::resourcecmd
