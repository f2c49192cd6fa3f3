// The database and user subgroups.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/public/mdb/mongodb/internal/permissionspec/permissionspec.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::mongodb {

namespace {

using engine::internal::Call;

using engine::OnePage;

// The occurrences of --permission, one permission each.
class PermissionList : public flags::KeyValueCallback {
 public:
  // Starts one occurrence of the flag. The reset comes before the binding, so a role or database
  // from the previous occurrence cannot carry over into this one. current_ is a member because the
  // values are parsed after this call has returned, while the adapter on is gone by then.
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    current_ = {};
    permissionspec::KeyValue on(*fs);
    current_.BindFlags(on);
  }
  // Stores a copy, so the reset for the next occurrence leaves the collected entries alone. Equal
  // permissions are kept twice, as nothing here compares them.
  void FlagsParsed() override { specs.push_back(current_); }

  std::vector<permissionspec::Spec> specs;

 private:
  permissionspec::Spec current_;
};

// One use of --permission into a Permission message.
Error Fill(const permissionspec::Spec& spec, gp::Message& permission) {
  // An Error that tests true is a failure and nullptr is success. The prefix tells the user which
  // flag was wrong; grant-permission calls Permission directly, since its values come from
  // --database and --role.
  if (Error err = spec.Permission(permission)) return framework::clierrors::AddToMessage(err, "flag --permission:");
  return nullptr;
}

// --permission, repeatable: the whole list into `field` of the request;
// every use is told before the user's cluster is looked up.
class Permissions : public rc::Extra {
 public:
  // The field is a path inside the request and may be nested, as in "user_spec.permissions". An
  // empty mask means that the flag adds nothing to an update mask.
  Permissions(std::string field, std::string usage, std::string mask)
      : field_(std::move(field)), usage_(std::move(usage)), mask_(std::move(mask)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Each binding gets a new list, so uses from an earlier binding are dropped. Before and Apply
    // dereference list_, so BindFlags has to run ahead of both.
    list_ = std::make_shared<PermissionList>();
    flags::KeyValueFlagSetVar(fs, list_, "permission", usage_);
  }

  // A trial run: every use is converted into a scratch message that is thrown away, just to bring
  // out errors early. With no uses the loop does nothing and the check succeeds.
  Error Before() override {
    // New() hands over ownership of the message, hence the unique_ptr.
    std::unique_ptr<gp::Message> scratch(pkg::protoregistry::Prototype(std::string(kPackage) + "Permission")->New());
    for (const auto& spec : list_->specs) {
      // One message serves all uses, so it is emptied first; otherwise a permission would be
      // checked on top of the fields of the one before it.
      scratch->Clear();
      ORU_RETURN_IF_ERROR(Fill(spec, *scratch));
    }
    return nullptr;
  }

  // Converts the specs again, this time into the real request. Permissions are appended in the
  // order they were collected, and a failure leaves the request partly filled, so it must not be
  // sent then.
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    const gp::FieldDescriptor* f = nullptr;
    // ParentOf returns the message that holds the last step of the path and sets f to that field.
    // For "user_spec.permissions" the parent is user_spec; for "permissions" it is the request
    // itself.
    gp::Message* parent = rc::pieces::ParentOf(request, field_, &f);
    for (const auto& spec : list_->specs)
      ORU_RETURN_IF_ERROR(Fill(spec, *parent->GetReflection()->AddMessage(parent, f)));
    return nullptr;
  }
  // Lists what Apply can fill, with [] marking the elements of a list, as in
  // "user_spec.permissions[].roles". It has to change together with the fields that
  // Spec::Permission writes.
  std::vector<std::string> Paths() const override { return {field_, field_ + "[].database_name", field_ + "[].roles"}; }
  // Ties the flag name to the mask path. The update command yields {"permission", "permissions"};
  // the create command passes an empty mask and yields nothing.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    if (mask_.empty()) return {};
    return {{"permission", mask_}};
  }

 private:
  std::string field_, usage_, mask_;
  std::shared_ptr<PermissionList> list_;
};

// All three parameters are strings, so the compiler will not notice if usage and mask are swapped.
std::shared_ptr<Permissions> NewPermissions(std::string field, std::string usage, std::string mask) {
  return std::make_shared<Permissions>(std::move(field), std::move(usage), std::move(mask));
}

// grant-permission: --database and --role of one permission.
class GrantPermissionCmd : public engine::internal::ClusterCmd {
 public:
  // The cluster is named by flags because the single positional argument is the user name.
  GrantPermissionCmd() : ClusterCmd(MongoDBEngine(), rc::Naming::kFlagPair) {}

  // All three sources bind into the same flag set, so their flag names must not collide.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
    permissionspec::CommandLine on(fs);
    spec_.BindFlags(on);
  }

  // Fills the request in steps that can each end the command: the permission from the flags first,
  // then the cluster, and only then the send. args.front() needs at least one argument, which
  // ExactArgs(1) on the leaf in UserCMD ensures.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The permission is told before the cluster is looked up.
    Call call(Service());
    gp::Message& request = call.request();
    rc::pieces::SetString(request, "user_name", args.front());
    // FindFieldByName returns null for an unknown name, so this text must match the field in the
    // request's schema.
    const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("permission");
    // MutableMessage creates the nested message inside the request, which keeps ownership, and the
    // spec fills it in place.
    ORU_RETURN_IF_ERROR(spec_.Permission(*request.GetReflection()->MutableMessage(&request, f)));
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // The waiter is made before the request goes out. The result of the send passes straight into
    // Wait, whose result is what the command returns.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Declares the method and the fields that Run fills, so a field added to or dropped from Run has
  // to be changed here too. The fills pair each flag with its place in the request.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Service(),
             .request_fields = {"cluster_id", "user_name", "permission.database_name", "permission.roles"},
             .fills = {{"database", "permission.database_name"}, {"role", "permission.roles"}}}};
  }

 private:
  // Run and Uses both take the name from here, so the declared method cannot differ from the
  // called one.
  static std::string Service() { return std::string(kPackage) + "UserService.GrantPermission"; }
  opwait::EmptySyncerCmd syncer_;
  permissionspec::Spec spec_;
};

// A user's permissions, one a line: "db=role1,role2", or the bare database.
std::string PermissionsCell(const gp::Message& user) {
  // A user with roles read and write on db1 and no roles on db2 gives "db1=read,write", a line
  // break and "db2". A user without permissions gives an empty cell.
  const gp::FieldDescriptor* f = user.GetDescriptor()->FindFieldByName("permissions");
  std::string out;
  for (int i = 0; i < user.GetReflection()->FieldSize(user, f); ++i) {
    const gp::Message& p = user.GetReflection()->GetRepeatedMessage(user, f, i);
    const gp::FieldDescriptor* roles = p.GetDescriptor()->FindFieldByName("roles");
    std::string line = p.GetReflection()->GetString(p, p.GetDescriptor()->FindFieldByName("database_name"));
    for (int j = 0; j < p.GetReflection()->FieldSize(p, roles); ++j) {
      // The first role is preceded by "=" and later ones by ",", so a database without roles gets
      // no dangling sign.
      line += (j == 0 ? "=" : ",") + p.GetReflection()->GetRepeatedString(p, roles, j);
    }
    // The line break goes in front of each entry but the first, so the cell does not end in an
    // empty line.
    out += (i == 0 ? "" : "\n") + line;
  }
  return out;
}

// PERMISSIONS needs a function because it joins a nested list into one text; the database table
// gets by with plain field names.
void RegisterUserTable(const std::string& user_type) {
  // The descriptor lookup and the columns wait until the callback runs. user_type is captured by
  // value because the caller's string may be gone by then.
  encoder::MustRegisterLazyTableEncoder(user_type, [user_type] {
    const gp::Descriptor* d = pkg::protoregistry::Prototype(user_type)->GetDescriptor();
    std::vector<encoder::CellPrinter> columns = {{.header = "NAME",
                                                  .get =
                                                      [](const gp::Message& u) {
                                                        return u.GetReflection()->GetString(
                                                            u, u.GetDescriptor()->FindFieldByName("name"));
                                                      }},
                                                 {.header = "PERMISSIONS", .get = PermissionsCell}};
    return std::make_pair(d, std::move(columns));
  });
}

}  // namespace

// Besides building the group, this registers the table for the Database type, so calling it has an
// effect beyond its return value. One Kind serves all four commands. Get and delete take one or
// more names, while create takes exactly one and places it in database_spec.name.
framework::Command DatabaseCMD() {
  const rc::Kind db = engine::PartKind(MongoDBEngine(), "DatabaseService", "database_name", "Database");
  encoder::MustRegisterFieldTable(db.resource, {{"NAME", "name"}, {"CLUSTER ID", "cluster_id"}});
  return Command{
      .use = "database",
      .aliases = {"databases"},
      .short_help = "Manage MongoDB databases.",
      .sub_commands = {
          rc::Leaf("get <DATABASE_NAME> [<DATABASE_NAME>...]" + std::string(kAllFlags),
                   "Get information about a MongoDB database.", pkg::cmdline::MinimumNArgs(1), rc::Get(db)),
          rc::ListLeaf("List databases for a MongoDB cluster.", rc::List(db, OnePage("databases"))),
          rc::Leaf("create <DATABASE-NAME>" + std::string(kAllFlags), "Create a database in a MongoDB cluster.",
                   pkg::cmdline::ExactArgs(1), rc::Create(db, {.arg_path = "database_spec.name"})),
          rc::Leaf("delete <DATABASE-NAME> [<DATABASE_NAME>...]" + std::string(kAllFlags), "Delete a MongoDB database.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(db)),
      }};
}

// Registers the user table and then builds the group around one Kind. Both password flags are
// marked secret, though their paths differ: user_spec.password on create, password on update.
// Revoking asks for the database alone, while granting also binds --role.
framework::Command UserCMD() {
  const rc::Kind user = engine::PartKind(MongoDBEngine(), "UserService", "user_name", "User");
  RegisterUserTable(user.resource);
  const std::string name = "<USER-NAME>";
  // Create and update each need their own object, because the target path and mask differ and each
  // object holds the list of its own flag. On create the permissions sit inside user_spec and no
  // mask is given.
  auto create_permissions =
      NewPermissions("user_spec.permissions",
                     "Database and role in the database to assign to the user. Can be specified multiple times.", "");
  // On update the list is a direct field of the request, and the last argument names it in the
  // update mask when --permission is used.
  auto update_permissions = NewPermissions(
      "permissions", "New set of permissions for the user. Can be specified multiple times.", "permissions");
  return Command{
      .use = "user",
      .aliases = {"users"},
      .short_help = "Manage MongoDB users.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags, "Get information about a MongoDB user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Get(user)),
          rc::ListLeaf("List users for a MongoDB cluster.", rc::List(user, OnePage("users"))),
          rc::Leaf("create " + name + kAllFlags, "Create a MongoDB user.", pkg::cmdline::ExactArgs(1),
                   rc::InOrder(rc::Create(user, {.fields = {{.flag = "password",
                                                             .usage = "Password of the MongoDB user.",
                                                             .path = "user_spec.password",
                                                             .secret = true}},
                                                 .extras = {create_permissions},
                                                 .arg_path = "user_spec.name"}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("update " + name + kAllFlags, "Modify attributes of a MongoDB user.", pkg::cmdline::ExactArgs(1),
                   rc::InOrder(rc::Update(user, {.fields = {{.flag = "password",
                                                             .usage = "New password for the user.",
                                                             .path = "password",
                                                             .secret = true}},
                                                 .extras = {update_permissions},
                                                 .any_response = true}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a MongoDB user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(user)),
          rc::Leaf("grant-permission " + name + kAllFlags, "Grant a permission to the specified MongoDB user.",
                   pkg::cmdline::ExactArgs(1), std::make_shared<GrantPermissionCmd>()),
          rc::Leaf(
              "revoke-permission " + name + kAllFlags, "Revoke a permission from the specified MongoDB user.",
              pkg::cmdline::ExactArgs(1),
              rc::InOrder(
                  rc::Action(user, {.method = "RevokePermission",
                                    .fields = {{.flag = "database",
                                                .usage = "Name of the database that the permission grants access to.",
                                                .path = "database_name"}}}),
                  {"cluster-id", "cluster-name", "async"})),
      }};
}

}  // namespace cli::public_::mdb::mongodb
