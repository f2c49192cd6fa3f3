// The database and user subgroups.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/sqlserver/sqlserver.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::sqlserver {

// Declared here rather than in sqlserver.h, and outside the unnamed namespace below: inside it,
// the same declaration would name a separate function with internal linkage, which this file does
// not define. Both command builders fetch the engine through it.
const engine::Engine& SQLServerEngine();

namespace {

// A macro rather than a constant because it is joined to a neighbouring literal at compile time:
// SQ "Database" becomes "zarvok.cloud.mdb.sqlserver.v1.Database". It is undefined again at the end
// of the file.
#define SQ "zarvok.cloud.mdb.sqlserver.v1."

// Shared by user create and user update, so the help of --databases reads the same in both.
// Granting and revoking take a single database and use their own singular text, kDatabaseUsage.
constexpr char kDatabasesUsage[] = "Names of the databases that user is permitted to connect to.";

// The role words that --roles accepts when granting and revoking. Each word maps to the identical
// name, so what the user types is the role's own spelling, and a new role needs one more pair
// here.
const rc::WordTable& Roles() {
  // Built on the first call and never deleted, so the returned reference stays valid until the
  // process ends, even while other static objects are being destroyed.
  static const auto* const kTable = new rc::WordTable{
      .words = {{"DB_OWNER", "DB_OWNER"},
                {"DB_SECURITYADMIN", "DB_SECURITYADMIN"},
                {"DB_ACCESSADMIN", "DB_ACCESSADMIN"},
                {"DB_BACKUPOPERATOR", "DB_BACKUPOPERATOR"},
                {"DB_DDLADMIN", "DB_DDLADMIN"},
                {"DB_DATAWRITER", "DB_DATAWRITER"},
                {"DB_DATAREADER", "DB_DATAREADER"},
                {"DB_DENYDATAWRITER", "DB_DENYDATAWRITER"},
                {"DB_DENYDATAREADER", "DB_DENYDATAREADER"}},
      .error = "unsupported database permission role flag: {}, supported values: {}"};
  return *kTable;
}

// A restore without --from-database takes the database of the new name
// from the backup.
class FromDatabaseDefault : public rc::Extra {
 public:
  // Adds no flag, because --from-database is already declared among the fields of the restore
  // action; this class only fills in its default.
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  // Works on the request by field name through reflection, so it fits only a message that has
  // singular string fields from_database and database_name. The new name has to be in the request
  // before this runs, since it is the source of the default.
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message& request) override {
    const gp::Descriptor* d = request.GetDescriptor();
    const gp::Reflection* r = request.GetReflection();
    const gp::FieldDescriptor* from = d->FindFieldByName("from_database");
    // Only an empty field is filled, so a name given by the user wins. Restoring as "sales"
    // without the flag gives from_database "sales"; with --from-database=old it stays "old". An
    // empty name counts as none given.
    if (r->GetString(request, from).empty()) {
      r->SetString(&request, from, r->GetString(request, d->FindFieldByName("database_name")));
    }
    return {};
  }
  // Names the one field that Apply may write; keep the two in step if Apply starts to fill
  // another.
  std::vector<std::string> Paths() const override { return {"from_database"}; }
};

// Common base of restore, backup-export and backup-import: they differ in method, fields and
// extras, but each names Database as its response. Only restore passes an extra; the other two
// rely on the empty default.
rc::ActionSpec DatabaseAction(std::string method, std::vector<rc::Field> fields,
                              std::vector<std::shared_ptr<rc::Extra>> extras = {}) {
  return {.method = std::move(method),
          .fields = std::move(fields),
          .response = SQ "Database",
          .extras = std::move(extras)};
}

}  // namespace

// Builds the whole database group in one expression: the engine template gets the words, table and
// kind, and the three backup commands go in as its middle part.
framework::Command DatabaseCMD() {
  const engine::Engine& sq = SQLServerEngine();
  const rc::Kind db = engine::PartKind(sq, "DatabaseService", "database_name", "Database");
  const std::string name = "<DATABASE_NAME>";
  // Captures db and name by reference, so it may be called only while this function runs. Since db
  // is const, each call leaves it intact for the next one and for the group itself.
  auto one = [&](const std::string& verb, std::string short_help, rc::ActionSpec spec) {
    // The verb and the placeholder form the usage line, as in "restore <DATABASE_NAME>" followed
    // by kAllFlags. ExactArgs(1) requires the database name as the single positional argument.
    return rc::Leaf(verb + " " + name + kAllFlags, std::move(short_help), pkg::cmdline::ExactArgs(1),
                    rc::InOrder(rc::Action(db, std::move(spec)), {"cluster-id", "cluster-name", "async"}));
  };
  // On create the positional name goes to database_spec.name, inside the nested spec, while the
  // other commands identify the database by database_name. The bucket and path flags spell out
  // .path because their request fields are called s3_bucket and s3_path, unlike the flags.
  return engine::PartGroup(
      sq, {.word = "database",
           .placeholder = name,
           .list_short = "List SQLServer databases",
           .create_short = "Create SQLServer database",
           .kind = db,
           .table = {{"NAME", "name"}, {"CLUSTER ID", "cluster_id"}},
           .create = {.arg_path = "database_spec.name"},
           .middle = {
               one("restore", "Restore SQLServer database",
                   DatabaseAction("Restore",
                                  {{.flag = "backup-id", .usage = "ID of the backup to create a database from."},
                                   {.flag = "time",
                                    .type = ValueType::kTimestamp,
                                    .usage = "Timestamp in RFC3339 of the moment to which the SQLServer database "
                                             "should be restored."},
                                   {.flag = "from-database",
                                    .usage = "Name of the database which backup will be used to restore the "
                                             "database."}},
                                  {std::make_shared<FromDatabaseDefault>()})),
               one("backup-export", "Export SQLServer database backup to Object Storage",
                   DatabaseAction("ExportBackup",
                                  {{.flag = "bucket", .usage = "Name of bucket to export backup to.", .path = "s3_bucket"},
                                   {.flag = "path",
                                    .usage = "Path inside bucket to export backup to. Default is /",
                                    .path = "s3_path"},
                                   {.flag = "prefix", .usage = "Prefix for backup files names. Default is database name."}})),
               one("backup-import", "Import SQLServer database from external backup in Object Storage",
                   DatabaseAction("ImportBackup",
                                  {{.flag = "bucket", .usage = "Name of bucket to import backup from.", .path = "s3_bucket"},
                                   {.flag = "path",
                                    .usage = "Path inside bucket to import backup from. Default is /",
                                    .path = "s3_path"},
                                   {.flag = "files", .type = ValueType::kCommaList, .usage = "List of backup files names"}})),
           }});
}

// Differs from the database group in that update, grant and revoke are written out here. Grant and
// revoke share one RolesAction shape and differ in the method called and the help text.
framework::Command UserCMD() {
  const engine::Engine& sq = SQLServerEngine();
  const rc::Kind user = engine::PartKind(sq, "UserService", "user_name", "User");
  const std::string name = "<USER-NAME>";
  constexpr char kDatabaseUsage[] = "Name of the database that user is permitted to connect to.";
  // Built ahead of the group because its example has to be set on the finished command before it
  // is moved into the list.
  framework::Command grant =
      rc::Leaf("grant-permission " + name + kAllFlags, "Grant database access to the specified SQLServer user",
               pkg::cmdline::ExactArgs(1),
               rc::InOrder(rc::Action(user, engine::RolesAction("GrantPermission", kDatabaseUsage, "roles", Roles())),
                           {"cluster-id", "cluster-name", "async"}));
  // Shows two roles joined by a comma; both are words of Roles(), and should remain so if that
  // table changes.
  grant.example =
      "oru sqlserver user grant-permission <USER-NAME> --cluster-id=<CLUSTER-ID> --database=<DB-NAME> "
      "--roles=DB_DATAREADER,DB_DATAWRITER";
  // The same two flags fill different places: create writes user_spec.password and
  // user_spec.permissions, whereas update writes permissions at the top level of its request. The
  // password is marked secret in both, and a change to one flag list usually concerns the other.
  // The grant command is moved in here, so it must not be used afterwards.
  return engine::PartGroup(
      sq,
      {.word = "user",
       .placeholder = name,
       .list_short = "List users for the specified SQLServer cluster",
       .create_short = "Create a SQLServer user",
       .kind = user,
       .table = {{"NAME", "name"}, {"PERMISSIONS", "permissions", encoder::FieldCell::kList}},
       .create = {.fields = {{.flag = "password",
                              .usage = "Password of the SQLServer user.",
                              .path = "user_spec.password",
                              .secret = true},
                             {.flag = "databases",
                              .type = ValueType::kItemList,
                              .usage = kDatabasesUsage,
                              .path = "user_spec.permissions"}},
                  .arg_path = "user_spec.name"},
       .middle = {rc::Leaf(
           "update " + name + kAllFlags, "Update the specified SQLServer user", pkg::cmdline::ExactArgs(1),
           rc::InOrder(
               rc::Update(user,
                          {.fields = {{.flag = "password", .usage = "Password of the SQLServer user.", .secret = true},
                                      {.flag = "databases",
                                       .type = ValueType::kItemList,
                                       .usage = kDatabasesUsage,
                                       .path = "permissions"}},
                           .any_response = true}),
               {"cluster-id", "cluster-name", "async"}))},
       .last = {std::move(grant),
                rc::Leaf("revoke-permission " + name + kAllFlags,
                         "Revoke database access from the specified SQLServer user", pkg::cmdline::ExactArgs(1),
                         rc::InOrder(rc::Action(user, engine::RolesAction("RevokePermission", kDatabaseUsage, "roles",
                                                                          Roles())),
                                     {"cluster-id", "cluster-name", "async"}))}});
}

#undef SQ

}  // namespace cli::public_::mdb::sqlserver
