// The subgroups of a cluster's parts and of the service's catalogues:
// shards, shard groups, databases, users, machine-learning models, format
// schemas and versions.
#include <google/protobuf/descriptor.h>

#include <cctype>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"

namespace cli::public_::mdb::clickhouse {

namespace {

// Assembles the command trees for things inside a cluster and for the list of versions. Each tree
// function makes a Kind that says which service and name field address the part, registers the
// table columns for its resource, and hands the Kind to generic verbs such as rc::Get and
// rc::Create. Two pieces need code of their own: a command that writes --set pairs into a shard's
// settings, and an extra that turns a short word into a schema type. Both report bad input before
// looking up the cluster. CH is the proto package prefix, joined to type names as adjacent
// literals.
#define CH "zarvok.cloud.mdb.clickhouse.v1."

using encoder::FieldCell;

// Adds an explicit method name to the engine's list spec. That is needed where one service lists
// several things: ClusterService has both ListShards and ListShardGroups. The items argument names
// the response field that holds the rows.
rc::ListSpec OnePage(const std::string& method, const std::string& items) {
  rc::ListSpec spec = engine::OnePage(items);
  spec.method = method;
  return spec;
}

// A part of a cluster named by the positional names or by --name.
rc::Kind NamedPart(const std::string& service, const std::string& name_field, const std::string& resource,
                   rc::PartNaming naming) {
  // PartKind ties the part to the ClickHouse engine, and the naming is added afterwards. Databases
  // and users call PartKind directly and skip this step, which is why their commands demand
  // positional names through their argument counts.
  rc::Kind kind = engine::PartKind(ClickhouseEngine(), service, name_field, resource);
  // The naming was taken by value, so it can be moved from without touching the caller's object.
  kind.part_name = std::move(naming);
  return kind;
}

// A shard or a shard group: a missing name, and a name given both ways, are
// plain errors; get and delete take the positional names whenever there are
// any, an empty first one too.
rc::Kind ShardPart(const std::string& name_field, const std::string& resource, const std::string& words,
                   const std::string& usage) {
  // The words argument goes into both messages: "shard" gives "missing parameter shard name" and
  // "shard name argument conflict, ...". Both kinds live in ClusterService, so their verbs must be
  // given full method names such as GetShard or DeleteShardGroup.
  return NamedPart("ClusterService", name_field, resource,
                   {.usage = usage,
                    .missing = "missing parameter " + words + " name",
                    .conflict = words + " name argument conflict, specified as positional argument and --name flag",
                    .arguments_first = true});
}

// ShardsCMD and ShardUpdateConfigCmd both start from this, so update-config reports a missing or
// doubled name in the same words as the other shard commands.
rc::Kind ShardKind() { return ShardPart("shard_name", "Shard", "shard", "Shard name."); }

// The flags of shards add (`add`) and update: the shard's ClickHouse
// resources, its weight, add's --copy-schema.
std::vector<Field> ShardFields(const ResourceUsages& usages, const std::string& weight_usage, bool add) {
  // The empty last argument means no defaults for preset, size and type. ResourceRows is the same
  // builder the cluster commands use, so shard flags keep the clickhouse- prefix and the same
  // paths.
  std::vector<Field> rows = ResourceRows("clickhouse-", "config_spec.clickhouse.resources", usages, {});
  // The wrapper type keeps an unset weight apart from an explicit 0. The shard table reads the
  // value back through config.clickhouse.weight.value.
  rows.push_back({.flag = "weight",
                  .type = ValueType::kInt64Value,
                  .usage = weight_usage,
                  .path = "config_spec.clickhouse.weight"});
  // Schema copying applies when a shard is added, so update offers no such flag. The row has a
  // default of false, unlike the resource rows before it.
  if (add) {
    rows.push_back({.flag = "copy-schema",
                    .type = ValueType::kBoolValue,
                    .usage = "Copy schema from another shard",
                    .path = "copy_schema",
                    .def = "false"});
  }
  return rows;
}

// A new shard's ClickHouse part is always sent, its settings never.
fendral::errors::Error MakeShardClickhouse(gp::Message& request, const config::Config&, framework::Deps&) {
  const gp::FieldDescriptor* f = nullptr;
  // ParentOf returns the message that holds the last path element and stores that element's
  // descriptor in f. The next call depends on both results.
  gp::Message* parent = rc::pieces::ParentOf(request, "config_spec.clickhouse", &f);
  // The returned pointer is ignored on purpose. Calling MutableMessage is enough to mark the
  // submessage as present, even when no resource or weight flag was given; without it such a
  // request could go out with no ClickHouse part.
  parent->GetReflection()->MutableMessage(parent, f);
  return nullptr;
}

// shards update-config: --set pairs into the shard's ClickHouse settings,
// under "config_spec.clickhouse.config", told before the cluster is looked
// up; none is "no fields to update" once it is.
class ShardUpdateConfigCmd : public engine::internal::ClusterCmd {
 public:
  // name_ is built from shard_, so shard_ has to be declared first: members are initialised in
  // declaration order, whatever the order of this list.
  ShardUpdateConfigCmd() : ClusterCmd(ClickhouseEngine(), rc::Naming::kFlagPair), shard_(ShardKind()), name_(shard_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
    name_.BindFlags(fs);
    // The callback receives the method name as a captured copy, so it does not depend on this
    // object. It finds the settings' message type through the UpdateShard input instead of naming
    // a type here.
    engine::BindSetFlag(
        fs, engine_, &set_, "Set parameters for a shard. Can be specified multiple times.",
        [method = Method("UpdateShard")] {
          // Descends from the method's request type to the message type of its config_spec field.
          // Renaming that field in the proto would make FindFieldByName return null here.
          return rc::pieces::MethodOrDie(method)->input_type()->FindFieldByName("config_spec")->message_type();
        });
  }

  // Order matters throughout. The shard name and the --set pairs are checked first, then the
  // session starts, then the settings and mask are written, and only then is the cluster looked
  // up. The shard name is filled in last, just before sending.
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    // Comes before Begin, so a missing or doubly given name is reported without starting any work.
    // It also prepares for the front() call further down, which needs at least one name.
    ORU_RETURN_IF_ERROR(name_.Check(args));
    // Combines the maps collected from repeated --set flags into one Settings value, used below
    // both for the fields and for the mask. Malformed input ends the command here.
    ORU_ASSIGN_OR_RETURN(dynamicconfig::Settings settings, dynamicconfig::Join(set_));
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The settings are written before the cluster is looked up.
    engine::internal::Call call(Method("UpdateShard"));
    // A reference into the Call object, so call must outlive every use of it, up to the final
    // send.
    gp::Message& request = call.request();
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = rc::pieces::ParentOf(request, std::string(kShardSettings), &f);
    // MutableMessage creates the settings message, and SetFields fills it by the names the user
    // gave. A failure here stops the command before the cluster lookup, so a setting error takes
    // priority over an unknown cluster.
    ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*parent->GetReflection()->MutableMessage(parent, f), settings));
    // The mask comes from the same pairs as the fields, under the same prefix. It limits the
    // update to the settings that were named, leaving the shard's other settings alone.
    rc::pieces::SetUpdateMask(request, dynamicconfig::BuildFieldMask(kShardSettings, settings));
    // Runs after the settings are written and before the empty check below. With both a wrong
    // cluster and no --set, the user therefore sees the cluster error.
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // Stops before sending when there is nothing to change. The settings message and mask built
    // above are simply dropped with the call.
    if (engine::internal::PairCount(set_) == 0) return flags::ErrNoFieldsToUpdate();
    // At most one positional name is allowed by the command's argument rule, so the first name is
    // the only one to use.
    rc::pieces::SetString(request, "shard_name", name_.Names(args).front());
    // The waiter is prepared before the request goes out, then given the operation that
    // SendForOperation returns. Whether the command waits is decided by the flags syncer_ bound
    // earlier.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Declares what Run does, so the two must be kept in step: the method it calls, the request
  // fields it writes, the mask paths that --set leads to and the field that --name fills. A new
  // field written in Run has to be added here.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("UpdateShard"),
             .request_fields = {kind_.id_field, "shard_name", "update_mask", kShardSettings},
             .mask = {{"set", kShardSettings}},
             .fills = {{"name", "shard_name"}}}};
  }

 private:
  // Used for writing the settings, for the mask prefix and in Uses, so all three stay under the
  // same path.
  static constexpr char kShardSettings[] = "config_spec.clickhouse.config";
  // Must stay above name_, which is constructed from it.
  rc::Kind shard_;
  rc::pieces::PartNames name_;
  opwait::EmptySyncerCmd syncer_;
  // Holds one map per collected group of pairs. Run counts pairs rather than maps to decide
  // whether anything was given.
  std::vector<flags::StringMap> set_;
};

// The type of a format schema by its short name in any case ("protobuf"),
// told before the cluster is looked up.
class FormatSchemaTypeExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&text_, "type", "", "", "Type of format schema. Supported values: 'protobuf', 'capnproto'.");
  }
  // Runs the same conversion as Apply but keeps only its error. That is how a mistyped word is
  // reported early, without the request being touched.
  fendral::errors::Error Before() override { return Type().error(); }
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message& request) override {
    // Converts again because Before stores no result. The conversion depends on nothing but text_
    // and the registered enum, so both calls agree.
    ORU_ASSIGN_OR_RETURN(int type, Type());
    // Written by number through reflection, so the request's type field must be an enum. The field
    // is found at the top level of the request, which limits this extra to requests of that shape.
    request.GetReflection()->SetEnumValue(&request, request.GetDescriptor()->FindFieldByName("type"), type);
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"type"}; }

 private:
  // Builds the full enum value name from the short word: "protobuf" becomes
  // FORMAT_SCHEMA_TYPE_PROTOBUF, and "ProtoBuf" gives the same result. Values added to the enum
  // later are accepted without a change here, though the --type help lists its words by hand.
  fendral::errors::Result<int> Type() const {
    const std::string name = "FORMAT_SCHEMA_TYPE_" + pkg::strutil::ToUpper(text_);
    // The lookup result is used without a null check, so the enum must be registered before this
    // runs, and its full name must match exactly.
    const gp::EnumValueDescriptor* v =
        pkg::protoregistry::FindEnumTypeByName(CH "FormatSchemaType")->FindValueByName(name);
    // Number 0 is refused as well as unknown words, because proto3 reserves it for the default
    // value. Otherwise the word for that default would pass as a real type.
    if (v == nullptr || v->number() == 0) {
      // Echoes the word in lower case, matching the supported values in the help: "XML" is
      // reported as 'xml'.
      return framework::clierrors::Newf("unknown format schema type: '{}'", pkg::strutil::ToLower(text_));
    }
    return v->number();
  }

  std::string text_;
};

}  // namespace

framework::Command ShardsCMD() {
  // A const local shared by all verbs below, so every shard command resolves names and prints
  // results alike. update-config makes its own copy through ShardKind.
  const rc::Kind shard = ShardKind();
  // Columns are registered under the resource's name before the verbs that print shards are built.
  // Paths go through the shard's nested config, and the weight path ends in .value because weight
  // is a wrapper. kSize marks the disk size as a size instead of a bare number.
  encoder::MustRegisterFieldTable(
      shard.resource, {{"NAME", "name"},
                       {"CLUSTER ID", "cluster_id"},
                       {"WEIGHT", "config.clickhouse.weight.value"},
                       {"RESOURCE PRESET ID", "config.clickhouse.resources.resource_preset_id"},
                       {"DISK TYPE ID", "config.clickhouse.resources.disk_type_id"},
                       {"DISK SIZE", "config.clickhouse.resources.disk_size", FieldCell::kSize}});
  const std::string name = "<SHARD-NAME>";
  // get and delete take any number of names, none included, because --name may supply one; the
  // verbs that change a shard allow at most one. InOrder lists the flags that lead the help, and
  // for add that includes name and host. add ties MakeShardClickhouse to its prepared_fields
  // entry, so a change to the path that function creates must be made in both. update-config is a
  // class of its own because its --set pairs have no fixed rows.
  return Command{
      .use = "shards",
      .aliases = {"shard"},
      .short_help = "Manage shards in a ClickHouse cluster.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags,
                   "Get information about a shard in a ClickHouse cluster.", pkg::cmdline::ArbitraryArgs(),
                   rc::Get(shard, "GetShard")),
          rc::ListLeaf("List shards for a ClickHouse cluster.", rc::List(shard, OnePage("ListShards", "shards"))),
          rc::Leaf(
              "add " + name + kAllFlags, "Create new shard for the cluster in the specified availability zones.",
              pkg::cmdline::MaximumNArgs(1),
              rc::InOrder(
                  rc::Create(shard, {.method = "AddShard",
                                     .fields = ShardFields(ClickhouseResourceUsages(),
                                                           "Weight of the host in the shard.", true),
                                     .prepare = MakeShardClickhouse,
                                     .prepared_fields = {"config_spec.clickhouse"},
                                     .extras = {engine::HostSpecsExtra(
                                         CH "HostSpec", ShardHostRows(),
                                         "Configurations for ClickHouse hosts that should be added to the shard.")},
                                     .arg_path = "shard_name"}),
                  {"cluster-id", "cluster-name", "async", "name", "host"})),
          rc::Leaf(
              "update " + name + kAllFlags, "Modify configuration or attributes of a ClickHouse shard.",
              pkg::cmdline::MaximumNArgs(1),
              rc::InOrder(rc::Update(shard, {.method = "UpdateShard",
                                             .fields = ShardFields(
                                                 {.preset = "New resource preset for computational resources "
                                                            "(CPU, RAM etc.) available to a ClickHouse host in the "
                                                            "shard.",
                                                  .size = "Volume of the storage available to ClickHouse hosts in "
                                                          "the shard.",
                                                  .type = "Storage type for ClickHouse hosts in the shard."},
                                                 "New weight of a ClickHouse host in the shard.", false)}),
                          {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("update-config " + name + kAllFlags, "Update the configurationg for a shard.",
                   pkg::cmdline::MaximumNArgs(1), std::make_shared<ShardUpdateConfigCmd>()),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a shard.",
                   pkg::cmdline::ArbitraryArgs(), rc::Delete(shard, {.method = "DeleteShard"})),
      }};
}

framework::Command ShardGroupsCMD() {
  // Same naming rules as shards, with different words and name field. Messages therefore read
  // "missing parameter shard group name".
  const rc::Kind group = ShardPart("shard_group_name", "ShardGroup", "shard group", "Shard group name.");
  // shard_names is a repeated field, so it is printed as a list in one cell.
  encoder::MustRegisterFieldTable(group.resource, {{"NAME", "name"},
                                                   {"CLUSTER ID", "cluster_id"},
                                                   {"SHARD_NAMES", "shard_names", FieldCell::kList}});
  const std::string name = "<SHARD-GROUP-NAME>";
  // A lambda gives create and update separate copies of the same rows, keeping their flags
  // identical. --shards takes a comma list: s1,s2 fills shard_names with two entries.
  auto fields = [] {
    return std::vector<Field>{
        {.flag = "description", .usage = "Description of the shard group."},
        {.flag = "shards", .type = ValueType::kCommaList, .usage = "Shards that should be in group.",
         .path = "shard_names"}};
  };
  // Method names are spelled out since ClusterService holds shard groups beside shards. create
  // writes the positional name to shard_group_name at the top level of the request, the same field
  // the Kind uses for the other verbs.
  return Command{
      .use = "shard-groups",
      .aliases = {"shard-group"},
      .short_help = "Manage shard groups in a ClickHouse cluster.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags,
                   "Get information about a shard group in a ClickHouse cluster.", pkg::cmdline::ArbitraryArgs(),
                   rc::Get(group, "GetShardGroup")),
          rc::ListLeaf("List shard groups for a ClickHouse cluster.",
                       rc::List(group, OnePage("ListShardGroups", "shard_groups"))),
          rc::Leaf(
              "create " + name + kAllFlags,
              "Create new shard group for the cluster in the specified availability zones.",
              pkg::cmdline::MaximumNArgs(1),
              rc::InOrder(
                  rc::Create(group, {.method = "CreateShardGroup", .fields = fields(), .arg_path = "shard_group_name"}),
                  {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("update " + name + kAllFlags, "Modify configuration or attributes of a ClickHouse shard group.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Update(group, {.method = "UpdateShardGroup", .fields = fields()}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a shard group.",
                   pkg::cmdline::ArbitraryArgs(), rc::Delete(group, {.method = "DeleteShardGroup"})),
      }};
}

framework::Command DatabaseCMD() {
  // No naming is attached, so names come as positional arguments only. That is why every verb here
  // but list requires at least one.
  const rc::Kind db = engine::PartKind(ClickhouseEngine(), "DatabaseService", "database_name", "Database");
  encoder::MustRegisterFieldTable(db.resource, {{"NAME", "name"}, {"CLUSTER ID", "cluster_id"}});
  // DatabaseService deals with databases alone, so apart from list no verb needs an explicit
  // method name. create puts the name into database_spec.name, a nested message, whereas get and
  // delete address the part by database_name.
  return Command{
      .use = "database",
      .aliases = {"databases"},
      .short_help = "Manage ClickHouse databases.",
      .sub_commands = {
          rc::Leaf("get <DATABASE_NAME> [<DATABASE_NAME>...]" + std::string(kAllFlags),
                   "Get information about a ClickHouse database.", pkg::cmdline::MinimumNArgs(1), rc::Get(db)),
          rc::ListLeaf("List databases for a ClickHouse cluster.", rc::List(db, OnePage("List", "databases"))),
          rc::Leaf("create <DATABASE-NAME>" + std::string(kAllFlags), "Create a database in a ClickHouse cluster.",
                   pkg::cmdline::ExactArgs(1), rc::Create(db, {.arg_path = "database_spec.name"})),
          // At least one name, as get asks: a delete of nothing would end
          // successfully having done nothing.
          rc::Leaf("delete <DATABASE-NAME> [<DATABASE_NAME>...]" + std::string(kAllFlags),
                   "Delete a ClickHouse database.", pkg::cmdline::MinimumNArgs(1), rc::Delete(db)),
      }};
}

framework::Command UserCMD() {
  // Like databases, users are named by position only, and each verb that changes a user takes
  // exactly one.
  const rc::Kind user = engine::PartKind(ClickhouseEngine(), "UserService", "user_name", "User");
  // The permissions are shown in one cell as a list. No cluster column is registered, so the
  // output does not repeat the cluster id.
  encoder::MustRegisterFieldTable(user.resource,
                                  {{"NAME", "name"}, {"PERMISSIONS", "permissions", FieldCell::kList}});
  const std::string name = "<USER-NAME>";
  // Shared by the grant and revoke flags so that their help stays the same.
  constexpr char kDatabaseUsage[] = "Name of the database that the permission grants access to.";
  // Granting and revoking take the same --database flag but write different shapes: grant fills
  // permission.database_name inside a message, revoke a top-level database_name. Copying one row
  // to the other would miss the field. The password row is marked secret and goes to user_spec.
  // Update and the three quota commands come from their own factories because rows cannot express
  // them. A quota is identified by its interval, so that value selects the quota and cannot be
  // edited; changing a duration means removing the quota and adding another.
  return Command{
      .use = "user",
      .aliases = {"users"},
      .short_help = "Manage ClickHouse users.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags, "Get information about a ClickHouse user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Get(user)),
          rc::ListLeaf("List users for a ClickHouse cluster.", rc::List(user, OnePage("List", "users"))),
          rc::Leaf(
              "create " + name + kAllFlags, "Create a ClickHouse user.", pkg::cmdline::ExactArgs(1),
              rc::InOrder(rc::Create(user, {.fields = {{.flag = "password",
                                                        .usage = "Password of the ClickHouse user.",
                                                        .path = "user_spec.password",
                                                        .secret = true},
                                                       {.flag = "permissions",
                                                        .type = ValueType::kItemList,
                                                        .usage = "Databases that the user should be able to access.",
                                                        .path = "user_spec.permissions"}},
                                            .extras = {UserCreateSettings()},
                                            .arg_path = "user_spec.name"}),
                          {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("update " + name + kAllFlags, "Modify attributes of a ClickHouse user.", pkg::cmdline::ExactArgs(1),
                   UserUpdate()),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a ClickHouse user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(user)),
          rc::Leaf("grant-permission " + name + kAllFlags, "Grant a permission to a ClickHouse user.",
                   pkg::cmdline::ExactArgs(1),
                   rc::InOrder(rc::Action(user, {.method = "GrantPermission",
                                                 .fields = {{.flag = "database",
                                                             .usage = kDatabaseUsage,
                                                             .path = "permission.database_name"}},
                                                 .every_row = true}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("revoke-permission " + name + kAllFlags, "Revoke a permission from a ClickHouse user.",
                   pkg::cmdline::ExactArgs(1),
                   rc::InOrder(
                       rc::Action(user,
                                  {.method = "RevokePermission",
                                   .fields = {{.flag = "database", .usage = kDatabaseUsage, .path = "database_name"}}}),
                       {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("add-quota " + name + kAllFlags, "Add quota to a ClickHouse user.", pkg::cmdline::ExactArgs(1),
                   UserAddQuota()),
          Command{.use = "update-quota " + name + " --interval <QUOTA-INTERVAL>" + kAllFlags,
                  .short_help = "Update ClickHouse user quota by interval.",
                  .long_help = "Update ClickHouse user quota by the interval. Interval is used as key and can not be "
                               "updated.User quota should be removed and recreated to update interval duration.",
                  .example = buildtype::Get("public").BinName +
                             " clickhouse user update-quota <USER-NAME> --cluster-id <CLUSTER-ID> --interval 1m "
                             "[PARAMS to be changed]",
                  .args = pkg::cmdline::ExactArgs(1),
                  .bind_runner = UserUpdateQuota()},
          rc::Leaf("remove-quota " + name + " --interval <QUOTA-INTERVAL> [Global Flags...]",
                   "Remove quota from a ClickHouse user by interval.", pkg::cmdline::ExactArgs(1), UserRemoveQuota()),
      }};
}

framework::Command MlModelCMD() {
  // Only the usage text is supplied, so the missing and conflict messages are left to the defaults
  // of PartNaming, unlike the shard kinds, which set their own.
  const rc::Kind model =
      NamedPart("MlModelService", "ml_model_name", "MlModel", {.usage = "Name of the ClickHouse machine learning model."});
  encoder::MustRegisterFieldTable(model.resource, {{"NAME", "name"}, {"URI", "uri"}, {"TYPE", "type"}});
  const std::string name = "<ML-MODEL-NAME>";
  // One row for both create and update, so the flag and its help cannot drift apart.
  const Field uri = {.flag = "uri", .usage = "URI to download a model"};
  // The type can be chosen in create alone: update carries just the uri row, so a model of another
  // type has to be created anew. --type has a default and may be left out. As with shards, names
  // may come by position or by --name, hence the argument rules that accept none.
  return Command{
      .use = "ml-model",
      .aliases = {"ml-models"},
      .short_help = "Manage ClickHouse machine learning models.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags,
                   "Get information about a ClickHouse machine learning model.", pkg::cmdline::ArbitraryArgs(),
                   rc::Get(model)),
          rc::ListLeaf("List machine learning models in a ClickHouse cluster.",
                       rc::List(model, OnePage("List", "ml_models"))),
          rc::Leaf("create " + name + kAllFlags, "Create machine learning model in a ClickHouse cluster.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Create(model, {.fields = {{.flag = "type",
                                                              .type = ValueType::kEnum,
                                                              .usage = "Type of machine learning model",
                                                              .def = "ML_MODEL_TYPE_FELBRIN"},
                                                             uri},
                                                  .arg_path = "ml_model_name"}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("update " + name + kAllFlags,
                   "Modify configuration or attributes of a ClickHouse machine learning model.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Update(model, {.fields = {uri}}), {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete ClickHouse machine learning model.",
                   pkg::cmdline::ArbitraryArgs(), rc::Delete(model)),
      }};
}

framework::Command FormatSchemaCMD() {
  // Follows the machine-learning models: names by position or by --name, with default messages for
  // a missing or doubled name.
  const rc::Kind schema = NamedPart("FormatSchemaService", "format_schema_name", "FormatSchema",
                                    {.usage = "Name of the ClickHouse format schema."});
  encoder::MustRegisterFieldTable(schema.resource, {{"NAME", "name"}, {"URI", "uri"}, {"TYPE", "type"}});
  const std::string name = "<FORMAT-SCHEMA-NAME>";
  const Field uri = {.flag = "uri", .usage = "URI to download a format schema"};
  // Here the type goes through FormatSchemaTypeExtra instead of an enum row, which gives it short
  // words and its own error text. An extra's flags are not among the rows, so InOrder names "type"
  // after "name" to set its place in the help. Update again offers the uri alone, so a schema's
  // type stays as created.
  return Command{
      .use = "format-schema",
      .aliases = {"format-schemas"},
      .short_help = "Manage ClickHouse format schemas.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags,
                   "Get information about a ClickHouse format schema.", pkg::cmdline::ArbitraryArgs(), rc::Get(schema)),
          rc::ListLeaf("List format schemas in a ClickHouse cluster.",
                       rc::List(schema, OnePage("List", "format_schemas"))),
          rc::Leaf("create " + name + kAllFlags, "Create format schema in a ClickHouse cluster.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Create(schema, {.fields = {uri},
                                                   .extras = {std::make_shared<FormatSchemaTypeExtra>()},
                                                   .arg_path = "format_schema_name"}),
                               {"cluster-id", "cluster-name", "async", "name", "type"})),
          rc::Leaf("update " + name + kAllFlags, "Modify configuration or attributes of a ClickHouse format schema.",
                   pkg::cmdline::MaximumNArgs(1),
                   rc::InOrder(rc::Update(schema, {.fields = {uri}}), {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete ClickHouse format schema.",
                   pkg::cmdline::ArbitraryArgs(), rc::Delete(schema)),
      }};
}

framework::Command VersionCMD() {
  // The name field is empty because versions are only listed here and never picked by name. They
  // belong to the service and not to a cluster.
  const rc::Kind version = engine::ByID(ClickhouseEngine(), "VersionsService", "", "Version", true);
  // updatable_to holds several versions and is printed in brackets, unlike the kList cells used
  // for permissions and shard names.
  encoder::MustRegisterFieldTable(version.resource, {{"ID", "id"},
                                                     {"NAME", "name"},
                                                     {"DEPRECATED", "deprecated"},
                                                     {"UPDATABLE TO", "updatable_to", FieldCell::kBracketed}});
  // The list is passed rc::kGlobalFlags for its usage line, in contrast to the other lists in
  // these trees, since it needs no cluster to be chosen.
  return Command{.use = "version",
                 .aliases = {"versions"},
                 .short_help = "Manage available ClickHouse versions.",
                 .sub_commands = {rc::ListLeaf("List available ClickHouse versions.",
                                               rc::List(version, OnePage("List", "version")), rc::kGlobalFlags)}};
}

#undef CH

}  // namespace cli::public_::mdb::clickhouse
