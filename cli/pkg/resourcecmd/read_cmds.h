// The commands that read: get (one or several objects), list (the objects
// of a scope or a parent, page by page) and the items of one named object
// (its operations, members, user accounts).
//
//   ListLeaf("List snapshots", List(kind, {.items_field = "snapshots",
//                                          .scope = {ScopeSource::kFolder, "folder_id"}}))
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace cli::resourcecmd {

// How a list command reads its items.
//   kAll: page after page until --limit items (all for 0) are read.
//   kOnePage: one call whose page_size is --limit as given (0 and negative
//     values too); the first page is the result and next_page_token is not
//     followed.
//   kWhole: a list without pages: one call, every item, and no --limit.
//   kTake: as kAll, but --limit defaults to 2^32 and a limit of 0 or less
//     is the plain error "limit must be positive" before any call: a list
//     of a scope checks it once the SDK and the configuration are taken, a
//     list of one object's items once the SDK is, before the configuration.
enum class Paging { kAll, kOnePage, kWhole, kTake };

// A view of the objects a get or list asks for: with --full the request's
// enumeration `field` is FULL, else BASIC.
struct FullView {
  std::string usage;  // of --full; empty: no such flag
  std::string field;  // "view"
};

struct ListSpec {
  std::string method = "List";
  std::string items_field;  // the reply's page: "folders"
  Scope scope;
  std::vector<Reference> references;  // bound after --limit and the scope
  std::vector<Field> fields;          // bound last
  Paging paging = Paging::kAll;
  FullView view;  // --full right after --limit
};

// The items of one named object: its operations, members, user accounts.
//   request_id_field: the request's field naming the object; empty: the
//     kind's id_field.
//   fields: rows of the request bound after the object and --limit (a tag
//     whose history is listed).
struct ItemsSpec {
  std::string method;
  std::string items_field;
  std::string request_id_field;
  Paging paging = Paging::kAll;
  std::vector<Field> fields;
};

// get over several: one call per object in argument order; the first error
// ends the command with nothing printed; one object alone, more as a list.
//   full_usage: the usage of --full; empty: no such flag.
//   shorten: what is done to each object read unless --full was given.
//   shorten_or_warn: the same for a shortening that may fail: its error is
//     written to the trace log as a warning and the object printed as read.
//   view: --full (after the object's flags) choosing the view asked for.
struct GetSpec {
  std::string method = "Get";
  std::string full_usage;
  std::function<void(google::protobuf::Message& object)> shorten;
  std::function<fendral::errors::Error(google::protobuf::Message& object)> shorten_or_warn;
  FullView view;
};

// The commands below bind their flags in this order, which is the order of
// the help unless InOrder gives another:
//   get: the object's flags (--id and --name, or the parent's pair),
//     --organization-id, the part's --name, --full;
//   list: the parent's pair, --limit, --full, --organization-id, the scope's
//     flag, the references, the rows;
//   the items of one object: the object's flags, --organization-id, --limit,
//     the rows.
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, std::string method = "Get");
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, GetSpec spec);
std::shared_ptr<framework::BindRunner> List(const Kind& kind, ListSpec spec);
// `request_id_field`: the operations request's field naming the object,
// when it is not the kind's id_field.
std::shared_ptr<framework::BindRunner> ListOperations(const Kind& kind, std::string request_id_field = "",
                                                      Paging paging = Paging::kAll);
std::shared_ptr<framework::BindRunner> ListItems(const Kind& kind, ItemsSpec spec);

}  // namespace cli::resourcecmd
