// The user subgroup.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::postgresql {

namespace {

using encoder::FieldCell;

}  // namespace

// Builds the `user` subgroup of a PostgreSQL cluster from one resource kind and the shared
// PartGroup template. Create and update draw their flags from one local function, which changes
// the request paths, and a few types and texts, to suit the request. Update and the two permission
// commands are separate leaves, each taking exactly one user name, and their runners are wrapped
// in InOrder with the cluster flags and `async`. The tree is only described here; requests are
// made by the runners it holds.
framework::Command UserCMD() {
  const engine::Engine& pg = PostgreSQLEngine();
  // One kind serves every command below, so the service, the id field `user_name` and the resource
  // type are stated once.
  const rc::Kind user = engine::PartKind(pg, "UserService", "user_name", "User");
  // Goes into the usage lines as well as the template's placeholder, so update reads "update
  // <USER-NAME>" followed by the flags text.
  const std::string name = "<USER-NAME>";
  // The flags create and update share; `spec` is create's prefix.
  auto fields = [](const std::string& spec, bool create) {
    // The prefix decides where a value lands: with "user_spec." the password goes to
    // `user_spec.password`, with an empty prefix to `password` at the top of the update request.
    // `create` also switches the type of conn-limit and the help and default of login, so a change
    // to either row has to be checked for both commands.
    std::vector<Field> rows = {
        {.flag = "password", .usage = "Password of the PostgreSQL user.", .path = spec + "password", .secret = true},
        {.flag = "conn-limit",
         .type = create ? ValueType::kInt64Value : ValueType::kInteger,
         .usage = "Number of connections available to the user.",
         .path = spec + "conn_limit",
         .any_base = true},
        {.flag = "permissions",
         .type = ValueType::kItemList,
         .usage = "Names of the databases that the permission grants access to.",
         .path = spec + "permissions"},
        {.flag = "login",
         .type = ValueType::kBoolValue,
         .usage = create ? "Indicates whether the user can login. Defaults to true."
                         : "Indicates whether the user can login.",
         .path = spec + "login",
         .def = create ? "true" : "false"},
        {.flag = "grants",
         .type = ValueType::kCommaList,
         .usage = "Roles granted to the user.",
         .path = spec + "grants"},
    };
    // The settings rows are nested one level deeper, under `user_spec.settings.` for create and
    // `settings.` for update. This function runs once for each command, so the moves must take
    // from the list made for this call and not from the shared rows, which the second run needs
    // intact.
    for (Field& f : specs::Fields(UserSettingsRows(), spec + "settings.")) rows.push_back(std::move(f));
    return rows;
  };
  // Shared by grant and revoke, whose `--database` flags read the same but fill different paths:
  // `permission.database_name` for grant, `database_name` for revoke.
  constexpr char kDatabaseUsage[] = "Name of the database that the permission grants access to.";
  // On create the user name is the positional argument and is written to `user_spec.name` through
  // arg_path, which is why the shared rows have no flag for it.
  return engine::PartGroup(
      pg, {.word = "user",
           .placeholder = name,
           .list_short = "List users for the specified PostgreSQL cluster",
           .create_short = "Create a PostgreSQL user",
           .kind = user,
           .table = {{"NAME", "name"}, {"PERMISSIONS", "permissions", FieldCell::kList}, {"CONN LIMIT", "conn_limit"}},
           .create = {.fields = fields("user_spec.", true), .arg_path = "user_spec.name"},
           .middle = {rc::Leaf("update " + name + kAllFlags, "Update the specified PostgreSQL user",
                               pkg::cmdline::ExactArgs(1),
                               rc::InOrder(rc::Update(user, {.fields = fields("", false), .any_response = true}),
                                           {"cluster-id", "cluster-name", "async"}))},
           .last = {rc::Leaf("grant-permission " + name + kAllFlags,
                             "Grant permission to the specified PostgreSQL user", pkg::cmdline::ExactArgs(1),
                             rc::InOrder(rc::Action(user, {.method = "GrantPermission",
                                                           .fields = {{.flag = "database",
                                                                       .usage = kDatabaseUsage,
                                                                       .path = "permission.database_name"}},
                                                           .every_row = true}),
                                         {"cluster-id", "cluster-name", "async"})),
                    rc::Leaf("revoke-permission " + name + kAllFlags,
                             "Revoke permission from the specified PostgreSQL user", pkg::cmdline::ExactArgs(1),
                             rc::InOrder(rc::Action(user, {.method = "RevokePermission",
                                                           .fields = {{.flag = "database",
                                                                       .usage = kDatabaseUsage,
                                                                       .path = "database_name"}}}),
                                         {"cluster-id", "cluster-name", "async"}))}});
}

}  // namespace cli::public_::mdb::postgresql
