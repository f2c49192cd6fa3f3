// The cluster commands of the group.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::clickhouse {

namespace {

using encoder::FieldCell;

// Shared by create, restore and update, so the three help texts stay the same; the deletion
// protection text serves create and update only.
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the ClickHouse cluster.";
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";

// Create and restore list the configuration flags where the engine binds
// them, after --host (and create's --database), but in the configuration's
// own order: the resources, the access switches, the version and backup
// window, the object storage's settings (its --cloud-storage switch stays
// with the command's flags), the SQL management switches and the keeper.
std::vector<std::string> InConfigOrder(std::vector<std::string> head) {
  // These names follow whatever the caller put in `head`, so both commands share one tail and
  // differ only in their opening flags. A configuration flag left out of this list loses its place
  // here and falls in with the remaining ones.
  for (const char* flag : {"clickhouse-resource-preset", "clickhouse-disk-size", "clickhouse-disk-type",
                           "zookeeper-resource-preset", "zookeeper-disk-size", "zookeeper-disk-type",
                           "viewloom-access", "websql-access", "tallivo-access", "serverless-access",
                           "zedoradeduve-access", "zarvokquery-access", "version", "backup-window-start",
                           "cloud-storage-move-factor", "cloud-storage-data-cache", "cloud-storage-data-cache-max-size",
                           "cloud-storage-prefer-not-to-merge", "enable-sql-database-management",
                           "enable-sql-user-management", "embedded-keeper"}) {
    head.push_back(flag);
  }
  // Stands for the flags not named above. In create, for example, labels, cloud-storage and
  // admin-password land here, after embedded-keeper.
  head.push_back(rc::kOtherFlags);
  return head;
}

// The engine's template builds the whole command from this description, and the result is then
// only reordered. The cluster's name is a positional argument as well as a flag, and users and
// databases are created in the same request.
std::shared_ptr<framework::BindRunner> Create(const engine::Engine& ch) {
  auto create = engine::ClusterCreate(
      ch, {.method = "Create",
           .name_arg = true,
           .name_usage = "Name of the ClickHouse cluster.",
           .before = {{.flag = "shard-name", .usage = "Name of the first shard in the ClickHouse cluster."},
                      {.flag = "description", .usage = "Description of the cluster."}},
           .after = {{.flag = "labels",
                      .type = ValueType::kStringMap,
                      .usage = "A list of ClickHouse cluster labels as key-value pairs."},
                     {.flag = "service-account",
                      .usage = "Service account for the ClickHouse cluster.",
                      .path = "service_account_id"},
                     {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
                     {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage}},
           .users_and_databases = true,
           .folder = true,
           .extras = {CloudStorage(false), AdminPassword()}});
  // The order is applied last because the template binds its own flags, such as network-id and
  // host, beside the ones listed above. The user and database flags are named here because only
  // create has them.
  return rc::InOrder(std::move(create), InConfigOrder({"name", "shard-name", "description", "environment", "network-id",
                                                       "network-name", "host", "user", "database"}));
}

// Restore names the backups first.
std::shared_ptr<framework::BindRunner> Restore(const engine::Engine& ch) {
  // Unlike create, this takes no positional name, users or databases, and offers no deletion
  // protection. The network may be left out, and the folder is an ordinary flag with its own help
  // text. Configuration rows are passed explicitly, in the form ConfigFlags gives for a restore.
  auto restore = engine::ClusterCreate(
      ch, {.method = "Restore",
           .before = {{.flag = "name", .usage = "Name for the restored cluster."},
                      {.flag = "description", .usage = "Description for the restored cluster."},
                      {.flag = "folder-id", .usage = "ID of folder where restored cluster will be created."}},
           .after = {{.flag = "labels",
                      .type = ValueType::kStringMap,
                      .usage = "A list of labels as key-value pairs to add for the cluster being restored."},
                     {.flag = "service-account",
                      .usage = "Service account for the ClickHouse cluster being restored.",
                      .path = "service_account_id"},
                     {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage}},
           .network_optional = true,
           .config = ConfigFlags(false),
           .environment_usage = "Environment for the restored cluster. Supported values: 'production', 'prestable'.",
           .host_usage = "Individual configurations for hosts that should be created for the ClickHouse cluster being "
                         "restored.",
           .extras = {BackupIds(), CloudStorage(false), AdminPassword()}});
  // backup-id comes from an extra rather than from the rows listed first, so only this list brings
  // it to the front.
  return rc::InOrder(std::move(restore), InConfigOrder({"backup-id", "name", "description", "folder-id", "environment",
                                                        "network-id", "network-name", "host"}));
}

// The SQL management switches stand after the cloud-storage flags, the
// password flags and the window last.
std::shared_ptr<framework::BindRunner> Update(const engine::Engine& ch) {
  // The flag new-name writes the field `name`, hence its explicit path; service-account likewise
  // needs one because the field is service_account_id. Rows without a path, such as description,
  // rely on the flag's own name. CloudStorage(true) selects the form in which each given setting
  // has its own mask path.
  auto update = engine::ClusterUpdate(
      ch,
      {{.flag = "new-name", .usage = "New name for the ClickHouse cluster", .path = "name"},
       {.flag = "description", .usage = "New description for the ClickHouse cluster."},
       {.flag = "labels",
        .type = ValueType::kStringMap,
        .usage = "New set of labels for the ClickHouse cluster as key-value pairs. Existing set of labels will be "
                 "completely overwritten."},
       {.flag = "service-account",
        .usage = "New service account for the ClickHouse cluster.",
        .path = "service_account_id"},
       {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
       {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage}},
      {CloudStorage(true), AdminPassword()});
  // Here the remaining flags come first, the reverse of create and restore, so that the named ones
  // close the list. A new flag therefore shows up before the SQL management switches unless it is
  // added here.
  return rc::InOrder(std::move(update),
                     {rc::kOtherFlags, "enable-sql-database-management", "enable-sql-user-management", "admin-password",
                      "read-admin-password", "generate-admin-password", "maintenance-window"});
}

// add-zookeeper: ZooKeeper hosts, their subnets resolved in a second pass;
// the resources sent only when one of their flags is given, then all three.
class AddZookeeperCmd : public engine::internal::ClusterCmd {
 public:
  // The empty prefix makes the flags plain resource-preset, disk-size and disk-type, all writing
  // under `resources`. The default size, 10737418240, is 10 × 1024³, that is 10 GiB.
  explicit AddZookeeperCmd(const engine::Engine& ch)
      : ClusterCmd(ch, rc::Naming::kIdOrName),
        resources_(ResourceRows("", "resources",
                                {.preset = "Resource preset for computational resources available to a ZooKeeper "
                                           "host (CPU, RAM etc.).",
                                 .size = "Storage volume available to a ZooKeeper host.",
                                 .type = "Storage type for the host."},
                                {.preset = "s2.micro", .size = "10737418240", .type = "network-ssd"})) {}

  // Has to run before Run, which reads the flag set, the hosts and the syncer stored here. The
  // order of the binding calls is also the order in which the flags are added: cluster argument,
  // resources, hosts, then those of the syncer.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    arg_.BindFlags(fs);
    resources_.BindFlags(fs, Method("AddZookeeper"));
    // The hosts are built as messages of the request's own host_specs element type, which is what
    // lets Run copy them straight into the request.
    hosts_ = std::make_shared<hostspec::HostSpecs>(engine::internal::ElementType(Method("AddZookeeper"), "host_specs"),
                                                   ZookeeperHostRows());
    // The flag and this command share one HostSpecs object, so what is parsed from --host is what
    // Run later resolves and sends.
    hostspec::BindHostFlag(fs, hosts_, "Configurations for ClickHouse Zookeeper hosts that should be added to the cluster.");
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
  }

  // Prepares the command, resolves the hosts, fills the request and sends it, in that order. An
  // error in any step before sending returns at once, so no request goes out half filled.
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    // Resolving needs the configuration and the SDK, so it follows Start, and it comes before the
    // copy below so that the request carries the resolved subnets.
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    engine::internal::Call call = NewCall("AddZookeeper");
    gp::Message& request = call.request();
    bool any = false;
    // Asks whether a flag was given, not what its value is. With only --disk-size on the command
    // line, `any` becomes true and Apply also writes the default preset s2.micro and type
    // network-ssd; with none of the three, `resources` stays unset.
    for (const auto& row : resources_.rows()) any = any || fs_->Changed(row.flag);
    if (any) ORU_RETURN_IF_ERROR(resources_.Apply(request));
    // The field is found by name at run time, so this string has to match the message's field, as
    // does the one in BindFlags; the lookup gives null for an unknown name.
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName("host_specs");
    // Adds one element per host, in the order held by hosts_. They are copies, so hosts_ keeps its
    // own messages.
    for (const auto& host : hosts_->hosts()) request.GetReflection()->AddMessage(&request, specs)->CopyFrom(*host);
    // The waiter is obtained before the request is sent; it then takes what SendForOperation
    // returns and produces the command's result.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Lists the request fields that Run can fill: the cluster's id, the resource paths and the host
  // keys. The loops read the same rows that the flags are bound from, so a new row appears here by
  // itself, while a field set by hand in Run has to be added by hand.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method("AddZookeeper"), .request_fields = {kind_.id_field}};
    for (const auto& p : resources_.Paths()) use.request_fields.push_back(p);
    use.typed_fields = resources_.Typed();
    // Takes the rows from ZookeeperHostRows rather than hosts_, which is null until BindFlags has
    // run. A key f is listed as host_specs[].f, the brackets marking a repeated field.
    for (const auto& f : hostspec::Fields(ZookeeperHostRows())) use.request_fields.push_back("host_specs[]." + f);
    return {use};
  }

 private:
  // Not owned: the flag set passed to BindFlags, which must still exist when Run asks which flags
  // were given.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  rc::pieces::FieldValues resources_;
  // Created in BindFlags and held jointly with the --host flag.
  std::shared_ptr<hostspec::HostSpecs> hosts_;
  opwait::Syncer syncer_;
};

}  // namespace

// Joins the template's cluster commands with the eight built for ClickHouse alone. The name of
// each leaf in `own` also stands in `order`, which sets its place among the template's commands,
// so adding or renaming one means changing both lists.
framework::Command ClusterCMD() {
  const engine::Engine& ch = ClickhouseEngine();
  // The two usage tails: `flags` for most of the own commands, `global` for those that show only
  // the global flags or, like add-graphite-rollup, spell out their own flag before them.
  const std::string flags = rc::kAllFlags;
  const std::string global = rc::kGlobalFlags;
  // The three runners at the end replace no names in `order`; they supply the bodies of create,
  // restore and update, whose flags differ too much from the plain rows. The table gives the
  // columns of a cluster, with VERSION read from the nested config.version and CREATED AT
  // formatted as a time.
  return engine::ClusterGroup(
      ch, {.order = {"get",
                     "list",
                     "create",
                     "restore",
                     "reschedule-maintenance",
                     "update",
                     "update-config",
                     "add-labels",
                     "remove-labels",
                     "delete",
                     "add-zookeeper",
                     "backup",
                     "list-backups",
                     "list-logs",
                     "list-operations",
                     "clear-compression",
                     "set-compression",
                     "list-external-dictionaries",
                     "add-external-dictionary",
                     "remove-external-dictionary",
                     "add-graphite-rollup",
                     "remove-graphite-rollup",
                     "move",
                     "start",
                     "stop"},
           .own = {engine::ClusterLeaf("add-zookeeper", global, "Adds Zookeeper hosts for a ClickHouse cluster.",
                                       std::make_shared<AddZookeeperCmd>(ch)),
                   engine::ClusterLeaf("clear-compression", global,
                                       "Clear compression settings for a ClickHouse cluster.", ClearCompression()),
                   engine::ClusterLeaf("set-compression", flags, "Set compression settings for a ClickHouse cluster.",
                                       SetCompression()),
                   engine::ClusterLeaf("list-external-dictionaries", flags,
                                       "Retrieve a list of external dictionaries that belong to ClickHouse cluster.",
                                       ListExternalDictionaries()),
                   engine::ClusterLeaf("add-external-dictionary", flags,
                                       "Add an external dictionary to a ClickHouse cluster.", AddExternalDictionary()),
                   engine::ClusterLeaf("remove-external-dictionary", flags,
                                       "Remove an external dictionary from a ClickHouse cluster.",
                                       RemoveExternalDictionary()),
                   engine::ClusterLeaf("add-graphite-rollup", " --rollup-file-name YAML_FILE" + global,
                                       "Apply graphite configuration to a ClickHouse cluster.", AddGraphiteRollup()),
                   engine::ClusterLeaf("remove-graphite-rollup", flags,
                                       "Remove graphite rollup configuration from a ClickHouse cluster.",
                                       RemoveGraphiteRollup())},
           .texts = {{"remove-labels", "Remove labels from a ClickHouse cluster."}},
           .full_usage = "Also show the entirety of the default and the effective ClickHouse configurations.",
           .table = {{"ID", "id"},
                     {"NAME", "name"},
                     {"ENVIRONMENT", "environment"},
                     {"VERSION", "config.version"},
                     {"CREATED AT", "created_at", FieldCell::kTimestamp},
                     {"HEALTH", "health"},
                     {"STATUS", "status"}},
           .create = Create(ch),
           .restore = Restore(ch),
           .update = Update(ch)});
}

}  // namespace cli::public_::mdb::clickhouse
