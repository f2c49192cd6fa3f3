// The common shapes of resource commands, built from tables: a group says
// once how its service serves a resource kind (`Kind`), lists the field flags
// of a command as rows (`Field`), and takes get, list, create, update,
// delete, list-operations and the other item lists of one object, one call
// on one object, the access-binding commands, the label commands and move as
// command objects. Requests are filled and sent by reflection, so
// a row's flag, request field, update-mask path and place in the help are one
// line of the table.
//
//   const resourcecmd::Kind kFolder{.description = &FolderDescription(),
//                                   .service = "zarvok.cloud.resourcemanager.v1.FolderService",
//                                   .id_field = "folder_id",
//                                   .resource = "zarvok.cloud.resourcemanager.v1.Folder"};
//   Command{.use = "update ...", .bind_runner = resourcecmd::Update(kFolder, {.fields = {
//       {.flag = "new-name", .usage = "A new name for the folder.", .path = "name"},
//       {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage}}})}
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/logging/logging.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::resourcecmd {

// How the commands name one object of the kind.
enum class Naming {
  kIdOrName,  // a positional id-or-name, or --id / --name
  kIdOnly,    // a positional id, or --id
  kPlain,     // positional ids only, no flags
  kFlagPair,  // --<kind>-id / --<kind>-name only; the positional arguments
              // are left to the command (the parts of the object it names)
};

// For a kind with a parent: its objects named by the positional names or by
// --name, never both. With `missing` and `conflict` empty, a non-empty --name
// beside positional names is the user error "positional argument can not be
// used with flag '--name'" and an empty name is sent as it is; with them, a
// positional name is there when the first argument is not empty, and having
// neither or both are these plain errors.
//   user_errors: `missing` and `conflict` are user errors instead.
//   arguments_first: a command over several objects takes the positional
//     names whenever there are any, an empty first one too (--name beside
//     it is then not sent).
struct PartNaming {
  std::string usage;  // the usage of --name; empty: positional names only
  std::string missing;
  std::string conflict;
  bool user_errors = false;
  bool arguments_first = false;
};

// A resource kind as its service serves it.
//   description: the kind's names and lookups (unused for kPlain).
//   service: the service's full name; methods are looked up in it by name.
//   id_field: the request field that names one object ("folder_id").
//   resource: the resource message's full name, the expected response of
//     create and update operations; empty accepts any response.
//   naming: how the commands take the object.
//   in_organization: a kind that lives in an organization: its commands
//     take --organization-id, bound right after the object's flags (in a
//     list or create, at the scope's place); its value replaces the
//     profile's organization for the run before any name resolves, so the
//     object's and the references' names are looked up there, and a scope of
//     kOrganization takes it. The label commands do not take the flag.
//   global: a catalogue that lives in no folder or cloud; its commands read
//     no configuration, so a profile without a folder serves.
//   number_id_error: the kind's ids are signed 64-bit numbers on the wire;
//     get and delete parse each id in base 10 just before its call, and a
//     text that is none ends the command with this user error, the id as
//     typed in place of {} ("failed to parse origin id '{}'").
//   folder_field: the field of get and delete requests that carries the
//     profile's folder id beside the object's id.
//   parent: for a kind whose objects live in another object (a cluster's
//     databases), the parent's description: its --<parent>-id /
//     --<parent>-name pair is bound first and resolved first and its id goes
//     into parent_field; the objects themselves are the positional names,
//     sent unchanged in id_field (`description` and `naming` are unused).
//   part_name: for a kind with a parent, whether --name names its objects.
struct Kind {
  const resolver::Description* description = nullptr;
  std::string service;
  std::string id_field;
  std::string resource;
  Naming naming = Naming::kIdOrName;
  bool in_organization = false;
  bool global = false;
  std::string number_id_error;
  std::string folder_field;
  const resolver::Description* parent = nullptr;
  std::string parent_field;
  PartNaming part_name;
};

// Where the parent of listed or created objects comes from.
enum class ScopeSource {
  kNone,
  kFolder,        // the profile's folder id
  kCloud,         // the profile's cloud id
  kOrganization,  // --organization-id, else the profile's organization id
};
struct Scope {
  ScopeSource source = ScopeSource::kNone;
  std::string field;  // the request field that carries it ("folder_id")
  // The user error when the scope is empty, before any call ("Folder is not
  // specified"); empty: an empty scope is sent as it is.
  std::string missing;
};

enum class ValueType {
  kString,
  kBool,
  kInteger,
  kGigabytes,  // a byte size with units; a bare number counts GB
  kStringMap,   // KEY=VALUE pairs into a map<string, string> field
  kCommaList,   // comma-separated values into a repeated string field
  kEnum,        // an enumeration value by name
  kDuration,    // google.protobuf.Duration
  kBytes,       // a byte size with units; a bare number counts bytes
  kTimestamp,   // google.protobuf.Timestamp: RFC 3339, HH:MM:SS or a duration
                // counted back from now ("2h", "2h ago"); empty leaves it absent
  kMessageFile,  // the path of a YAML list of a repeated message field's
                 // elements in their JSON form; empty sends none
  kInt64Value,  // google.protobuf.Int64Value, decimal (any_base: the base from
                // the prefix, 0x, 0o, 0b or a leading 0); set only when given,
                // an empty value leaves it absent
  kBoolValue,   // google.protobuf.BoolValue holding the switch
  kTimeOfDay,   // google.type.TimeOfDay from HH:MM:SS; empty leaves it absent
  kItemList,    // comma-separated values, one element of a repeated message
                // field each, the value in the element's first field
  kSortedPairs, // KEY=VALUE pairs, one element of a repeated message field
                // each (its first two fields), sorted by key
  kEnumText,    // an enumeration value as text, checked when the request is
                // filled: upper-cased, a name other than the unspecified
                // value's, else `Invalid --<flag> value "<text>"`
  kFileText,    // the path of a file whose whole content is the string
                // field's value; an empty path leaves the field unset
  kStringPerUse,  // one value per use, commas kept, into a repeated string field
  kWords,       // words of the row's `words` table, checked when the request
                // is filled (upper-cased): comma-separated (or repeated) into
                // a repeated enumeration field, or one word into a singular
                // one; a word outside the table is the table's error
};

// The words a kWords row takes, each standing for an enumeration value.
//   words: upper-case word -> the value's name; several words may name one
//     value, and the empty word is a word like any other.
//   error: the plain (not user) error of a word outside the table, the word
//     as typed and then WordNames in place of the two {}.
//   exact: words are matched as typed, not upper-cased (the table's words
//     then stand as typed too).
//   unknown_unspecified: a word outside the table is the unspecified value
//     (0) instead of an error.
struct WordTable {
  std::vector<std::pair<std::string, std::string>> words;
  std::string error;
  bool exact = false;
  bool unknown_unspecified = false;
};
// The table's words sorted in byte order and joined with ",".
std::string WordNames(const WordTable& table);

// One field flag of a command.
//   flag: the flag's name without dashes.
//   path: the request field, dotted for nested messages; empty: the flag
//     name with "-" as "_".
//   mask: the update-mask path; empty: the field path.
//   def: the flag's default ("" for none): the text of a string, a number
//     (bytes for a byte size), "true" or "false", an enumeration value's
//     name, a duration ("12h").
//     A row with a default is always set, given or not.
//   secret: the value never reaches a log or an error message.
//   secret_keys: for a string map, the keys whose values are secrets.
//   future: for a timestamp, a bare duration counts on from now ("2h" is
//     two hours ahead); "... ago" still counts back.
//   unmasked: the row has no update-mask path; changing it alone leaves
//     nothing to update.
//   bare_usage: an enumeration's usage without the list of its values.
//   any_base: see kInt64Value.
//   mask_only: the row sets no field; giving it adds its mask path (a
//     --no-x beside --x, both naming the path of x).
//   zero_unset: see the field.
//   file_error: for a kFileText row, the user error's first line when the
//     file cannot be read, the cause following; empty: the read error as
//     it is.
//   trimmed: an enumeration also takes its names without the prefix common
//     to all of them (read-committed for TRANSACTION_ISOLATION_READ_COMMITTED).
struct Field {
  std::string flag;
  ValueType type = ValueType::kString;
  std::string usage;
  std::string path;
  std::string mask;
  std::string def;
  bool secret = false;
  std::vector<std::string> secret_keys;
  bool future = false;
  bool unmasked = false;
  bool bare_usage = false;
  bool trimmed = false;
  bool any_base = false;
  std::string file_error;
  bool mask_only = false;
  const WordTable* words = nullptr;  // kWords: the table, which outlives the row
  // For a duration: 0 leaves the field unset (the update mask still names
  // it when the flag was given).
  bool zero_unset = false;
  // The row's value is checked and set before the other rows', so that its
  // error is the one reported when several values are wrong; its flag keeps
  // its place.
  bool checked_first = false;
};

// An object of another kind named by a flag pair (--<kind>-id and
// --<kind>-name) whose resolved id goes into a request field.
//   optional: the pair may be left out; the field is then "".
//   required_when_given: an optional pair of which a flag was given, even
//     empty, must name an object.
struct Reference {
  const resolver::Description* description = nullptr;
  std::string path;
  bool optional = false;
  bool required_when_given = false;
};

// How a list command reads its items.
//   kAll: page after page until --limit items (all for 0) are read.
//   kOnePage: one call whose page_size is --limit as given (0 and negative
//     values too); the first page is the result and next_page_token is not
//     followed.
//   kWhole: a list without pages: one call, every item, and no --limit.
//   kTake: as kAll, but --limit defaults to 2^32 and a limit of 0 or less
//     is the plain error "limit must be positive" before any call.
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

class Extra;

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

// A kind's own step once the rows and references have filled the request,
// right before it is sent: its checks, each a user error that ends the
// command before any call, and what the rows cannot say (a zone from the
// profile, a default size). `config` is the run's; `deps` gives the logger.
using Prepare = std::function<fendral::errors::Error(google::protobuf::Message& request,
                                                     const config::Config& config, framework::Deps& deps)>;

// A group's own flags beside the rows, for what a row cannot say: a file's
// text into an element of a list, a password given, read or generated, options
// whose references resolve by name. Bound after the rows, before --async;
// applied after the rows and `prepare`, in order, right before the call.
class Extra {
 public:
  virtual ~Extra() = default;
  virtual void BindFlags(pkg::cmdline::FlagSet& fs) = 0;
  // Called right before the row of index `row` is bound, for flags of its
  // own that stand among the rows in the help.
  virtual void BindBeforeRow(pkg::cmdline::FlagSet& fs, size_t row) {}
  // Its checks that come before anything else of the run (a required file
  // read before any lookup).
  virtual fendral::errors::Error Before() { return {}; }
  virtual fendral::errors::Error Apply(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                                       const config::Config& config, google::protobuf::Message& request) = 0;
  // The request paths it sets, for the self-check.
  virtual std::vector<std::string> Paths() const = 0;
  // In an update: each of its flags and the mask path it changes.
  virtual std::vector<std::pair<std::string, std::string>> Masks() const { return {}; }
};

// --no-logging (with this usage), --log-group-id, --log-group-name,
// --log-folder-id, --log-folder-name and --min-log-level into the request's
// `log_options`: at most one destination flag, a log group's name looked up
// in the profile's folder and a folder's in the profile's cloud, one after
// the other; no options are sent when the flags give none. In an update each
// flag changes the mask path "log_options".
std::shared_ptr<Extra> LogOptions(std::string no_logging_usage);

// An extra that binds nothing and, before anything else of the run, refuses
// both flags given together: "can't use --<a> and --<b> flags together". A
// switch given as false does not count.
std::shared_ptr<Extra> Conflicting(std::string a, std::string b);
// An extra that binds nothing and, before anything else of the run, refuses
// an empty value of the flag (left out, given empty, or a list of nothing)
// with the user error `message` ("flag --name is required.").
std::shared_ptr<Extra> Required(std::string flag, std::string message);

struct CreateSpec {
  std::string method = "Create";
  // The usage of --name, whose value (or the positional argument) is the
  // request's `name`; empty: the command takes no name.
  std::string name_usage;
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

// The mask is built from the rows before anything else, so a command with
// none of them given fails with "no fields to update" without a call.
//   response: the operation's expected response; empty: the kind's resource.
//   any_response: no response type is expected.
//   prepare: runs after the object is resolved.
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

// The response of an operation that answers with nothing, for a command
// that expects exactly that.
inline constexpr char kEmptyResponse[] = "google.protobuf.Empty";

// The loop serves other one-call verbs over several objects too
// (activate), with their method.
struct DeleteSpec {
  std::string method = "Delete";
  // false: the call is sent and nothing is awaited or printed (no --async).
  bool wait = true;
  // The "'%s' is deleting" line before each object when several are named.
  bool announce = true;
  // That line, the argument as typed in place of {}.
  std::string announce_line = "'{}' is deleting\n";
  // Nothing is printed, also with --async.
  bool quiet = false;
  // Binds that kind's --id and --name, which the command does not read.
  const resolver::Description* ignored = nullptr;
  // Rows bound after the object's flags and set in every request.
  std::vector<Field> fields;
  // The operation's expected response (a full message name): a finished
  // operation without one, or with another, is an error. Empty: any.
  std::string response;
};

// One call per named object (stop, start, pause), one after another, each
// awaited unless --async, "'%s' is <progress>" on standard error before each
// when several were named. The result: the finished operations' responses
// (one alone, more as a list), or the operations kept with --async (or the
// one of a wait the user interrupted, which ends the loop).
struct EachSpec {
  std::string method;
  std::string progress;  // "stopping"
  std::string response;  // as DeleteSpec's
};

// What a command object built here calls and fills, for the self-check of
// the whole command tree.
struct MethodUse {
  std::string method;                     // "package.Service.Method"
  // Paths set in the request; "deltas[].action" is a field of the one
  // element sent of a repeated message field.
  std::vector<std::string> request_fields;
  std::vector<std::string> reply_fields;    // fields read from the reply
  std::vector<std::pair<std::string, std::string>> mask;  // flag -> mask path
  // The field-flag rows: request path -> the kind of value the row sets.
  std::vector<std::pair<std::string, ValueType>> typed_fields;
  // The request path of the message the mask applies to, when not the
  // request itself ("update_host_specs[]": one mask in every element).
  std::string mask_of;
  // The reply's repeated message field whose elements the command prints as
  // a list ("instances"); "." for the replies themselves, a list when several
  // objects are named. Empty: no list of this call's messages.
  std::string listed;
  // The full name of the messages the command prints as a list when several
  // objects are named, where they are not the call's reply (the responses of
  // its operations).
  std::string listed_type;
};

class Described {
 public:
  virtual ~Described() = default;
  virtual std::vector<MethodUse> Uses() const = 0;
};

// The commands below bind their flags in this order, which is the order of
// the help unless InOrder gives another:
//   get: the object's flags (--id and --name, or the parent's pair),
//     --organization-id, the part's --name, --full;
//   list: the parent's pair, --limit, --full, --organization-id, the scope's
//     flag, the references, the rows;
//   create: --file, the parent's pair, the part's --name, --name,
//     --organization-id, the scope's flag, the references, the rows, the
//     extras, --async;
//   update: --file, the object's flags, --organization-id, the part's
//     --name, the rows, the extras, --async;
//   delete (and ActionEach): the object's flags, --organization-id, the rows,
//     --async, the part's --name;
//   the items of one object: the object's flags, --organization-id, --limit,
//     the rows;
//   action: the object's flags, --organization-id, the rows, the extras,
//     --async.
// An extra's BindBeforeRow flags stand right before their row.
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, std::string method = "Get");
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, GetSpec spec);
std::shared_ptr<framework::BindRunner> List(const Kind& kind, ListSpec spec);
std::shared_ptr<framework::BindRunner> Create(const Kind& kind, CreateSpec spec);
std::shared_ptr<framework::BindRunner> Update(const Kind& kind, UpdateSpec spec);
std::shared_ptr<framework::BindRunner> Delete(const Kind& kind, DeleteSpec spec = {});
std::shared_ptr<framework::BindRunner> ActionEach(const Kind& kind, EachSpec spec);
// `request_id_field`: the operations request's field naming the object,
// when it is not the kind's id_field.
std::shared_ptr<framework::BindRunner> ListOperations(const Kind& kind, std::string request_id_field = "",
                                                      Paging paging = Paging::kAll);
std::shared_ptr<framework::BindRunner> ListItems(const Kind& kind, ItemsSpec spec);
std::shared_ptr<framework::BindRunner> Action(const Kind& kind, ActionSpec spec);
std::shared_ptr<framework::BindRunner> ListAccessBindings(const Kind& kind, Paging paging = Paging::kAll);
std::shared_ptr<framework::BindRunner> SetAccessBindings(const Kind& kind);
// The add (true) or remove (false) access-binding command.
std::shared_ptr<framework::BindRunner> UpdateAccessBinding(const Kind& kind, bool add);
// allow-unauthenticated-invoke (true) or deny-unauthenticated-invoke
// (false): one ADD or REMOVE delta of `role` for the subject of every
// caller, type "system" and id "allUsers".
std::shared_ptr<framework::BindRunner> UnauthenticatedInvoke(const Kind& kind, bool allow, std::string role);
// add-labels (true) or remove-labels (false): the object is read with Get,
// and Update is sent with the whole new map under the mask "labels". `field`
// names another map of labels of the object ("node_labels"), which then is
// both the field sent and the mask.
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, std::string field = "labels");
// Another string map of the object edited so under its own flag and mask
// path (a device's topic aliases).
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, cmdcommon::MapFlag map);
// The metadata of a template inside the object (an instance template, a
// node template), edited by add-metadata and remove-metadata.
//   prefix: the template's field ("node_template"); the Update sends a
//     template holding only the new metadata under the one mask path
//     "<prefix>.metadata".
//   get_fixed: enumeration fields of the Get request set by name
//     ({"view", "FULL"}), for a service that shows the metadata only so.
struct MetadataSpec {
  std::string prefix;
  std::vector<std::pair<std::string, std::string>> get_fixed;
};
// add-metadata (true) or remove-metadata (false).
std::shared_ptr<framework::BindRunner> Metadata(const Kind& kind, bool add, MetadataSpec spec);
// The log entries of one object, read from the "default" log group of the
// object's folder by the shared cloud-log reader, narrowed to the object.
//   resource_type: the entries' resource type ("iot.registry").
//   get_method: the kind's method that reads the object.
//   folder_owner_field: empty, the folder is the object's folder_id; else
//     the field of the object naming the object whose folder it is (a
//     device's "registry_id"), read with folder_owner_method, whose request
//     takes the id in a field of the same name.
//   profile_folder: the profile's folder instead of the object's.
//   since_and_filter_args: a second and third positional value set --since
//     and --filter unless those flags were given.
//   failure: the first line put before the failures of naming and reading
//     the object (and, with wrap_group_error, of finding its log group);
//     what the reader returns is never wrapped.
//   selection: the kind's own selection instead of the object's entries
//     alone (the version a tag points to).
class LogsSelection {
 public:
  virtual ~LogsSelection() = default;
  // Bound after the reader's flags.
  virtual void BindFlags(pkg::cmdline::FlagSet& fs) = 0;
  // The source the reader asks before each read, made once the object is
  // read; `base` is the selection of the object's own entries.
  virtual logging::SelectionSource Source(const framework::Context& ctx, sdk::SDK& sdk,
                                          const google::protobuf::Message& object,
                                          const cmdcommon::LoggingData& base) = 0;
  virtual std::vector<MethodUse> Uses() const = 0;
};
struct LogsSpec {
  std::string resource_type;
  // The method that reads the object.
  std::string get_method = "Get";
  std::string folder_owner_field;
  std::string folder_owner_method;
  bool profile_folder = false;
  bool since_and_filter_args = false;
  std::string failure;
  bool wrap_group_error = false;
  std::shared_ptr<LogsSelection> selection;
};
std::shared_ptr<framework::BindRunner> Logs(const Kind& kind, LogsSpec spec);
// Move to --destination-folder-id / --destination-folder-name.
//   any_response: the operation's response is printed as it comes, without
//     a type check; otherwise it must be the kind's resource.
struct MoveSpec {
  std::string method = "Move";
  bool any_response = false;
};
std::shared_ptr<framework::BindRunner> Move(const Kind& kind, MoveSpec spec = {});

// An id that is a signed 64-bit number on the wire, parsed in base 10; a
// text that is none gives the user error of `error_format` with the id in
// place of {}.
fendral::errors::Result<int64_t> ParseNumberId(const std::string& id, const std::string& error_format);

// One operation per id, one after another, each awaited unless --async;
// `announce`, when set, gives a line for standard error before the i-th
// ("" for none). The first error ends it; what was done stays done. The
// result: with --async the operations, one alone or a list; a wait the user
// interrupted ends the loop with that operation alone; otherwise the
// responses that are not Empty (the objects deleted), one alone or a list,
// or nothing.
fendral::errors::Result<encoder::Value> EachOperation(
    const framework::Context& ctx, framework::Deps& deps, const std::vector<std::string>& ids, opwait::Syncer& syncer,
    const std::function<fendral::errors::Result<opwait::OperationMessage>(const std::string& id)>& send,
    const std::function<std::string(size_t i)>& announce = nullptr);

// `inner` with its list printed as text by the table `make` gives (made
// when a run prints it) instead of the element type's own table; other
// formats print the plain messages. Reports `inner`'s uses.
std::shared_ptr<framework::BindRunner> OwnTable(std::shared_ptr<framework::BindRunner> inner,
                                                encoder::TextEncoderRegistry::TableMaker make);

// The command with every failure of its run behind one fixed first line, the
// cause's lines following (a group whose commands each name what failed:
// "unable to get specified registry").
std::shared_ptr<framework::BindRunner> Failing(std::shared_ptr<framework::BindRunner> runner, std::string message);

// The loop of every delete command: the objects one after another, "'%s' is
// deleting" on standard error before each when several were named, each
// deletion awaited unless --async. The first error ends it; what was deleted
// stays deleted. The result is EachOperation's.
fendral::errors::Result<encoder::Value> DeleteEach(
    const framework::Context& ctx, framework::Deps& deps, const framework::Args& args,
    const std::vector<std::string>& ids, opwait::Syncer& syncer,
    const std::function<fendral::errors::Result<opwait::OperationMessage>(const std::string& id)>& send,
    const std::string& announce = "'{}' is deleting\n");

// `inner` with its flags in the order `order` gives, where a group puts a
// flag elsewhere than the command's builder binds it (--async right after
// the object, the object's flags last): the flags it names (without dashes)
// in that order, kOtherFlags standing for the flags it does not name, in
// the order `inner` binds them; without kOtherFlags those follow the named
// ones. It orders the help and completion only.
//   InOrder(Update(kind, {...}), {"id", "name", "async"})
//   InOrder(Update(kind, {...}), {kOtherFlags, "id", "name", "async"})
// A name that `inner` does not bind, or one named twice, aborts when the
// flags are bound (programming error).
inline constexpr char kOtherFlags[] = "...";
std::shared_ptr<framework::BindRunner> InOrder(std::shared_ptr<framework::BindRunner> inner,
                                               std::vector<std::string> order);

// The self-check's view of a tree: every use of every command built here
// (and of hand-written ones that are Described), with the command's path;
// groups that make their commands on demand make them on the way.
struct TreeUse {
  std::string command;  // "resource-manager folder update"
  MethodUse use;
};
std::vector<TreeUse> CollectUses(framework::Command& root);
// The problems of one use against the descriptor pool: an unknown method,
// a request or reply field that does not exist, a field row whose kind of
// value does not fit its field, a mask path that names no field of the
// request.
std::vector<std::string> CheckUse(const MethodUse& use);

// The five commands of a folder's objects named by id or name: get (several),
// list (one call), create, update (by mask) and delete (several), with their
// use lines and short texts made from the kind's words.
//   placeholder: the word of the use lines ("CAPTCHA" gives
//     "<CAPTCHA-NAME>|<CAPTCHA-ID>").
//   noun: the object in the texts ("captcha": "Show information about the
//     specified captcha", "List captchas").
//   items_field: the list reply's items.
//   name_usage: the usage of create's --name.
//   fields: the rows of create; update takes --new-name, then the same rows.
struct FolderCommandsSpec {
  std::string placeholder;
  std::string noun;
  std::string items_field;
  std::string name_usage;
  std::vector<Field> fields;
};
std::vector<framework::Command> FolderCommands(const Kind& kind, FolderCommandsSpec spec);

// The elements of `parts` one after another: the rows of several tables, or
// a group's commands around a run of shared ones.
//   Joined({engine.write.access, CreateRows()})
template <class T>
std::vector<T> Joined(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> all;
  for (const std::vector<T>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A leaf of a group's tree: its use line, aliases, short help, argument rule
// and runner.
framework::Command Leaf(std::string use, std::vector<std::string> aliases, std::string short_help,
                        pkg::cmdline::ArgsRule args, std::shared_ptr<framework::BindRunner> runner);
// The same without aliases.
framework::Command Leaf(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner);
// The same taking at most `max_args` positional arguments (any number when
// negative).
framework::Command Leaf(std::string use, std::string short_help, int max_args,
                        std::shared_ptr<framework::BindRunner> runner);

// How use lines name the objects of a kind: one ("<FOLDER-NAME>|<FOLDER-ID>"),
// one or more ("<FOLDER-NAME>|<FOLDER-ID> [<FOLDER-NAME>|<FOLDER-ID>...]"),
// and the name a create takes ("<FOLDER-NAME>").
struct UseWords {
  std::string one;
  std::string many;
  std::string name;
};
// A kind named by name or by id: "FOLDER" gives the words above.
UseWords NameOrID(const std::string& placeholder);
// A kind named by one word, repeated for several: "<KEY-ID>" gives
// "<KEY-ID> [<KEY-ID>...]"; a create takes the word itself.
UseWords OneWord(std::string one);

// The ends of use lines: the global flags alone, or the command's own too.
inline constexpr char kGlobalFlags[] = " [Global Flags...]";
inline constexpr char kAllFlags[] = " [Flags...] [Global Flags...]";

// The leaves of the verbs most kinds have, made with Leaf; `tail` ends the
// use line.
//   get <many><tail>, aliases describe and show, any number of objects.
framework::Command GetLeaf(const UseWords& words, std::string short_help,
                           std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kGlobalFlags);
//   list<tail>, no positional arguments.
framework::Command ListLeaf(std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                            const std::string& tail = kAllFlags);
//   create <name><tail>, at most one positional argument.
framework::Command CreateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kAllFlags);
//   update <one><tail>, at most one positional argument.
framework::Command UpdateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kAllFlags);
//   delete <many><tail>, any number of objects.
framework::Command DeleteLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kGlobalFlags);

}  // namespace cli::resourcecmd
