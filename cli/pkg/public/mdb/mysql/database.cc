// The database and user subgroups.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/mysql/engine.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::mysql {

namespace {

// The first placeholder takes the rejected word, the second the list of accepted ones. Both the
// privilege table and the global permission table use this text.
constexpr char kRoleError[] = "unsupported database permission role flag: {}, supported values: {}";

// The words of a database permission's privileges; "ALL" is a second word
// for all of them.
const rc::WordTable& Privileges() {
  // "ALL" and "ALL_PRIVILEGES" lead to the same value, so either word puts ALL_PRIVILEGES in the
  // request; each remaining word maps to the value of the same name. The table is built on first
  // use and never deleted, which keeps the returned reference valid.
  static const auto* const kTable = new rc::WordTable{
      .words = {{"ALL", "ALL_PRIVILEGES"},
                {"ALL_PRIVILEGES", "ALL_PRIVILEGES"},
                {"ALTER", "ALTER"},
                {"ALTER_ROUTINE", "ALTER_ROUTINE"},
                {"CREATE", "CREATE"},
                {"CREATE_ROUTINE", "CREATE_ROUTINE"},
                {"CREATE_TEMPORARY_TABLES", "CREATE_TEMPORARY_TABLES"},
                {"CREATE_VIEW", "CREATE_VIEW"},
                {"DELETE", "DELETE"},
                {"DROP", "DROP"},
                {"EVENT", "EVENT"},
                {"EXECUTE", "EXECUTE"},
                {"INDEX", "INDEX"},
                {"INSERT", "INSERT"},
                {"LOCK_TABLES", "LOCK_TABLES"},
                {"SELECT", "SELECT"},
                {"SHOW_VIEW", "SHOW_VIEW"},
                {"TRIGGER", "TRIGGER"},
                {"UPDATE", "UPDATE"},
                {"REFERENCES", "REFERENCES"}},
      .error = kRoleError};
  return *kTable;
}

const rc::WordTable& GlobalPermissions() {
  // UserFields stores the address of this table in a field, so it has to outlive the commands
  // built from those fields. A static pointer that is never deleted ensures that, even during
  // exit.
  static const auto* const kTable = new rc::WordTable{.words = {{"REPLICATION_CLIENT", "REPLICATION_CLIENT"},
                                                                {"REPLICATION_SLAVE", "REPLICATION_SLAVE"},
                                                                {"PROCESS", "PROCESS"},
                                                                {"FLUSH_OPTIMIZER_COSTS", "FLUSH_OPTIMIZER_COSTS"},
                                                                {"SHOW_ROUTINE", "SHOW_ROUTINE"}},
                                                      .error = kRoleError};
  return *kTable;
}

// The empty word is the unspecified plugin, so leaving the flag out is no
// error.
const rc::WordTable& AuthPlugins() {
  // Only the empty word differs from its value; the others map to their own names. As with the
  // global permissions, UserFields keeps a pointer to this table, so it must not be a temporary.
  static const auto* const kTable = new rc::WordTable{
      .words = {{"", "AUTH_PLUGIN_UNSPECIFIED"},
                {"MYSQL_NATIVE_PASSWORD", "MYSQL_NATIVE_PASSWORD"},
                {"CACHING_SHA2_PASSWORD", "CACHING_SHA2_PASSWORD"},
                {"SHA256_PASSWORD", "SHA256_PASSWORD"}},
      .error = "unsupported authentication plugin: {}, supported values: {}"};
  return *kTable;
}

// The flags create and update share; `spec` is create's prefix.
std::vector<Field> UserFields(const std::string& spec) {
  // `spec` is either empty or ends in a dot, because it is glued straight onto the field names.
  // With "user_spec." the first limit lands at
  // "user_spec.connection_limits.max_questions_per_hour", and with "" at
  // "connection_limits.max_questions_per_hour".
  const std::string limits = spec + "connection_limits.";
  // The `permissions` flag here is a list of items and has no word table; Privileges() serves only
  // the grant and revoke actions. The two kWords flags each carry the table that turns their words
  // into values.
  return {
      {.flag = "password", .usage = "Password of the MySQL user.", .path = spec + "password", .secret = true},
      {.flag = "permissions",
       .type = ValueType::kItemList,
       .usage = "Names of the databases that the permission grants access to.",
       .path = spec + "permissions"},
      {.flag = "global-permissions",
       .type = ValueType::kWords,
       .usage = "User global access roles, possible values: " + rc::WordNames(GlobalPermissions()),
       .path = spec + "global_permissions",
       .words = &GlobalPermissions()},
      {.flag = "authentication-plugin",
       .type = ValueType::kWords,
       .usage = "Authentication plugin of the MySQL user.",
       .path = spec + "authentication_plugin",
       .words = &AuthPlugins(),
       .checked_first = true},
      {.flag = "max-questions-per-hour",
       .type = ValueType::kInt64Value,
       .usage = "The maximum permitted number of user questions per hour.",
       .path = limits + "max_questions_per_hour"},
      {.flag = "max-updates-per-hour",
       .type = ValueType::kInt64Value,
       .usage = "The maximum permitted number of user updates per hour.",
       .path = limits + "max_updates_per_hour"},
      {.flag = "max-connections-per-hour",
       .type = ValueType::kInt64Value,
       .usage = "The maximum permitted number of simultaneous client connections per hour.",
       .path = limits + "max_connections_per_hour"},
      {.flag = "max-user-connections",
       .type = ValueType::kInt64Value,
       .usage = "The maximum number of simultaneous connections permitted to any given MySQL user account.",
       .path = limits + "max_user_connections"},
  };
}

// The connection limits are always sent, each limit only when given.
rc::Prepare WithLimits(std::string path) {
  // The lambda owns its copy of the path, since the parameter is gone by the time the step runs.
  return [path = std::move(path)](google::protobuf::Message& request, const config::Config&, framework::Deps&) {
    const google::protobuf::FieldDescriptor* f = nullptr;
    // ParentOf gives the message that holds the last field of the path and puts that field into
    // `f`. For "user_spec.connection_limits" the parent is the user_spec message; for
    // "connection_limits" it is the request itself.
    google::protobuf::Message* parent = rc::pieces::ParentOf(request, path, &f);
    // The call is made for its side effect: MutableMessage marks the submessage as present even
    // when no limit is set in it, and leaves limits that are already there unchanged.
    parent->GetReflection()->MutableMessage(parent, f);
    return fendral::errors::Error();
  };
}

// Grant and revoke differ only in the method name; the database flag's usage, the "permissions"
// name and the privilege words are the same for both.
rc::ActionSpec Permission(std::string method) {
  return engine::RolesAction(std::move(method), "Name of the database that the permission grants access to.",
                             "permissions", Privileges());
}

}  // namespace

// Create has no fields of its own here: the positional argument goes to database_spec.name.
framework::Command DatabaseCMD() {
  const engine::Engine& my = MySQLEngine();
  return engine::PartGroup(my, {.word = "database",
                                .placeholder = "<DATABASE_NAME>",
                                .list_short = "List MySQL databases",
                                .create_short = "Create MySQL database",
                                .kind = engine::PartKind(my, "DatabaseService", "database_name", "Database"),
                                .table = {{"NAME", "name"}, {"CLUSTER ID", "cluster_id"}},
                                .create = {.arg_path = "database_spec.name"}});
}

framework::Command UserCMD() {
  const engine::Engine& my = MySQLEngine();
  // One kind is shared by the group and by the update, grant and revoke leaves added to it, so
  // they all address a user the same way.
  const rc::Kind user = engine::PartKind(my, "UserService", "user_name", "User");
  const std::string name = "<USER-NAME>";
  // Built ahead of the group because its example is set afterwards; it is then moved into `last`
  // and must not be used after that.
  framework::Command grant =
      rc::Leaf("grant-permission " + name + kAllFlags, "Grant permission to the specified MySQL user",
               pkg::cmdline::ExactArgs(1),
               rc::InOrder(rc::Action(user, Permission("GrantPermission")), {"cluster-id", "cluster-name", "async"}));
  // The single placeholder is the binary's name from the public build type; the words in angle
  // brackets are printed as they stand.
  grant.example = fmt::format(
      "{} mysql user grant-permission <USER-NAME> --cluster-id=<CLUSTER-ID> --database=<DB-NAME> "
      "--permissions=create,alter,delete",
      buildtype::Get(buildtype::kPublic).BinName);
  // Create nests the user under user_spec, while update has the same fields at the top of its
  // request, so the prefixes differ. UserFields takes "user_spec." with the dot, WithLimits the
  // whole path without a trailing one. Whatever path create's prepare step fills is also named in
  // prepared_fields, so the two strings must be changed together.
  return engine::PartGroup(
      my,
      {.word = "user",
       .placeholder = name,
       .list_short = "List users for the specified MySQL cluster",
       .create_short = "Create a MySQL user",
       .kind = user,
       .table = {{"NAME", "name"}, {"PERMISSIONS", "permissions", encoder::FieldCell::kList}},
       .create = {.fields = UserFields("user_spec."),
                  .prepare = WithLimits("user_spec.connection_limits"),
                  .prepared_fields = {"user_spec.connection_limits"},
                  .arg_path = "user_spec.name"},
       .middle = {rc::Leaf("update " + name + kAllFlags, "Update the specified MySQL user", pkg::cmdline::ExactArgs(1),
                           rc::InOrder(rc::Update(user, {.fields = UserFields(""),
                                                         .prepare = WithLimits("connection_limits"),
                                                         .any_response = true}),
                                       {"cluster-id", "cluster-name", "async"}))},
       .last = {std::move(grant),
                rc::Leaf("revoke-permission " + name + kAllFlags, "Revoke permission from the specified MySQL user",
                         pkg::cmdline::ExactArgs(1),
                         rc::InOrder(rc::Action(user, Permission("RevokePermission")),
                                     {"cluster-id", "cluster-name", "async"}))}});
}

}  // namespace cli::public_::mdb::mysql
