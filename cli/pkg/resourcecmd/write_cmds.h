// The commands that change one object: create (from the rows, the
// references and the scope, or a request file), update (the rows behind an
// update mask) and action (one call on one named object), each awaiting its
// operation unless --async.
//
//   Update(kFolder, {.fields = {
//       {.flag = "new-name", .usage = "A new name for the folder.", .path = "name"}}})
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::resourcecmd {

// One call on one named object, its request filled from field rows, the
// operation awaited unless --async.
//   response: the operation's expected response; empty accepts any.
//   element: a repeated message field of the request of which one element
//     is sent, such as one delta; the rows then fill that element, each
//     one set whether given or not, and `fixed` sets enumeration fields of
//     it to values by name ({"action", "ADD"}). Empty: the rows fill the
//     request.
//   args_field: a repeated string field of the request that takes the
//     positional arguments in their order (the object is then named by a
//     kFlagPair kind), as when several hosts of a cluster go in one request.
struct ActionSpec {
  std::string method;
  std::vector<Field> fields;
  std::string response;
  std::string element;
  std::vector<std::pair<std::string, std::string>> fixed;
  std::string args_field;
  // Every row's field is set, given or not (a message of the request made
  // even when its flag was left out).
  bool every_row = false;
  // Bound after the rows (before --async at the end), applied after them.
  std::vector<std::shared_ptr<Extra>> extras;
};

struct CreateSpec {
  std::string method = "Create";
  // The usage of --name, whose value (or the positional argument) is the
  // request's `name`; empty: the command takes no name.
  std::string name_usage;
  // The name is taken after the references and the parent are resolved,
  // so that a missing or unknown one is reported before a name given twice.
  bool name_after_references = false;
  Scope scope;
  std::vector<Reference> references;
  std::vector<Field> fields;
  // Enumeration fields always sent with these values, by name.
  std::vector<std::pair<std::string, std::string>> fixed;
  Prepare prepare;
  // Request paths `prepare` sets beyond the rows', for the self-check.
  std::vector<std::string> prepared_fields;
  std::vector<std::shared_ptr<Extra>> extras;
  // The operation's expected response: unset, the kind's resource; empty,
  // any (an empty response prints nothing).
  std::optional<std::string> response;
  // For a kind with a parent: the request field that takes the one
  // positional name ("database_spec.name").
  std::string arg_path;
  // The usage of --file, bound first: the whole request read from a YAML or
  // JSON file and sent in place of every other flag, of which none may then
  // be given ("--file flag cannot be used in combination with other flags").
  // Empty: no such flag.
  std::string request_file;
};

// The mask is built from the rows before anything else, so a command with
// none of them given fails with "no fields to update" without a call.
//   response: the operation's expected response; empty: the kind's resource.
//   any_response: no response type is expected.
//   prepare: runs on the rows' request before the object is resolved (with
//     object_first, after).
struct UpdateSpec {
  std::string method = "Update";
  std::vector<Field> fields;
  std::string response;
  Prepare prepare;
  std::vector<std::shared_ptr<Extra>> extras;
  bool any_response = false;
  // As CreateSpec's; a request from the file names its object itself, and
  // the arguments are not resolved.
  std::string request_file;
  // The object is resolved before the mask is made, so an unknown object is
  // reported before "no fields to update".
  bool object_first = false;
};

// The commands below bind their flags in this order, which is the order of
// the help unless InOrder gives another:
//   create: --file, the parent's pair, the part's --name, --name,
//     --organization-id, the scope's flag, the references, the rows, the
//     extras, --async;
//   update: --file, the object's flags, --organization-id, the part's
//     --name, the rows, the extras, --async;
//   action: the object's flags, --organization-id, the rows, the extras,
//     --async.
// An extra's BindBeforeRow flags stand right before their row.
std::shared_ptr<framework::BindRunner> Create(const Kind& kind, CreateSpec spec);
std::shared_ptr<framework::BindRunner> Update(const Kind& kind, UpdateSpec spec);
std::shared_ptr<framework::BindRunner> Action(const Kind& kind, ActionSpec spec);

}  // namespace cli::resourcecmd
