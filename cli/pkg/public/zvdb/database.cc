// zvdb database create and update: the request both fill the same way, the
// database type, and the update's mask.
#include "cli/pkg/public/zvdb/database.h"

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/public/zvdb/specs.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/zvdb/v1/database_service.pb.h"

namespace cli::public_::zvdb {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
namespace v1 = ::zarvok::cloud::zvdb::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// Fifty shifted left by 30 bits is 53687091200 bytes, the 50GB that the help of --sls-storage-size
// names as the default. It is given to that flag in bytes, whatever unit the user types.
constexpr int64_t kDefaultStorageSize = int64_t{50} << 30;
// Method() appends Create or Update straight after this, so the closing dot has to stay.
constexpr char kService[] = "zarvok.cloud.zvdb.v1.DatabaseService.";

// The database types of create, in their order; update checks them in
// another.
const std::vector<std::string> kCreateTypes = {"zone", "region", "dedicated", "serverless"};
const std::vector<std::string> kUpdateTypes = {"zone", "region", "serverless", "dedicated"};
// Read in two places: TypeFlags takes any of these as a choice of the serverless type, and
// SettingsOfAnotherType refuses them beside another type. A new --sls-* flag has to be added here
// too, or update would not build the serverless message for it and --zone would be accepted beside
// it.
const std::vector<std::string> kServerlessFlags = {"sls-provisioned-rcu", "sls-throttling-rcu",
                                                   "sls-enable-throttling-rcu", "sls-storage-size"};

// The types the flags choose: a type switch only when true (given as false it
// chooses nothing), and with `serverless_by_settings` any --sls-* flag the
// serverless type. The rules over the type flags count them all as given.
class TypeFlags {
 public:
  // Keeps a reference to the flag set, so an object of this class must not outlive it; the methods
  // below make it as a local or a temporary.
  TypeFlags(const pkg::cmdline::FlagSet& fs, bool serverless_by_settings)
      : fs_(fs), by_settings_(serverless_by_settings) {}
  // Has the same shape as the flag set's own Changed, which lets flags::Changed list the chosen
  // types from either of them.
  bool Changed(std::string_view name) const {
    if (name == "dedicated" || name == "serverless") {
      if (flags::SwitchOn(fs_, name)) return true;
      // Dedicated has no settings of its own to be inferred from, so its switch alone decides.
      if (name == "dedicated" || !by_settings_) return false;
      for (const auto& s : kServerlessFlags) {
        // With by_settings_, an update given only --sls-throttling-rcu 100 counts as serverless,
        // though --serverless was not typed.
        if (fs_.Changed(s)) return true;
      }
      return false;
    }
    // Zone and region take text, so giving the flag is the choice, whatever its value.
    return fs_.Changed(name);
  }

 private:
  const pkg::cmdline::FlagSet& fs_;
  bool by_settings_;
};

// One runner for both commands, told apart by update_. BindFlags has to come first: it makes the
// objects that the flags write into, and Run reads them after parsing. The request is handled as a
// plain protobuf message where the two commands agree, and by its own type where they differ.
class DatabaseWriteCmd : public framework::BindRunner, public rc::Described {
 public:
  explicit DatabaseWriteCmd(bool update) : update_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because values alone can't tell what was typed: --fixed-size 1 leaves the same value as
    // no flag at all.
    fs_ = &fs;
    // On update the command's argument names the existing database, so a new name needs a flag of
    // its own; on create the argument is the new name.
    if (update_) {
      fs.String(&new_name_, "new-name", "", "", "A new name of the database.");
      fs.Bool(&no_deletion_protection_, "no-deletion-protection", "", false, "Allows deletion of a database.");
    } else {
      name_.BindFlags(fs, "Name of the database.");
    }
    fs.String(&description_, "description", "", "", "Description of the database.");
    fs.String(&resource_preset_, "resource-preset", "", "", "Database resource preset ID.");
    flags::StringMapVar(fs, &labels_, "labels", {}, cmdcommon::kLabelsUsage);
    fs.Bool(&public_ip_, "public-ip", "", false, "Assign public ips for the database.");
    fs.Bool(&deletion_protection_, "deletion-protection", "", false, "Inhibits deletion of a database.");
    network_.BindFlags(fs);
    fs.StringArray(&subnet_names_, "subnet-name", "", {}, "Adds subnet by Name for the database.");
    fs.StringArray(&subnet_ids_, "subnet-id", "", {}, "Adds subnet by ID for the database.");
    // The flag and this command share the object: parsing appends one option for each --storage,
    // and Fill reads the list later. It has to exist before the flag is bound to it.
    storage_ = std::make_shared<StorageOptions>();
    flags::KeyValueFlagSetVar(fs, storage_, "storage", "ZVDB database storage options.");
    // With a default of 1, a create without this flag still asks for a fixed scale of size 1.
    fs.Int64(&fixed_size_, "fixed-size", "", 1, "Specifies fixed scale policy size.");
    fs.String(&zone_, "zone", "", "", "Specifies database type - zonal.");
    fs.String(&region_, "region", "", "", "Specifies database type - regional.");
    fs.String(&location_, "location", "", "", "Specifies database location.");
    fs.Bool(&dedicated_, "dedicated", "", false, "Specifies database type - dedicated.");
    fs.Bool(&sls_enable_throttling_, "sls-enable-throttling-rcu", "", false,
            "Enable RU/s throttling limit for a serverless database, true/false.");
    fs.Int64(&sls_throttling_, "sls-throttling-rcu", "", 0,
             "Throttling limit for a serverless database, RU/s. Use sls-enable-throttling-rcu flag to trigger "
             "throttling on/off.");
    fs.Int64(&sls_provisioned_, "sls-provisioned-rcu", "", 0,
             "Provisioned capacity limit for a serverless database, RU/s. Set to zero to disable provisioned capacity "
             "hourly billing.");
    fs.Var(flags::NewByteSizeValue(kDefaultStorageSize, "GB", &sls_storage_size_), "sls-storage-size", "",
           "Maximum size for a serverless database. Example: 10GB, 100GB. Units are in GB if not specified. Default "
           "value for a new database is 50GB.");
    fs.Bool(&serverless_, "serverless", "", false, "Specifies database type - serverless.");
    backups_ = std::make_shared<BackupSettingsSpecs>();
    flags::KeyValueFlagSetVar(fs, backups_, "backup", "ZVDB database backup config options.");
    syncer_ = opwait::Syncer::Named("zarvok.cloud.zvdb.v1.Database");
    syncer_.BindFlags(fs);
    if (update_) {
      // The description binds through the SetStringVar interface, and this adapter offers the
      // command line as one. It is needed only during the call, since the bound strings live in
      // the argument object that BindArg returns.
      flags::CommandLineFlags flags(fs);
      database_ = DatabaseDescription().BindArg(flags);
      // Given as false these set nothing: no protection change, no type.
      mask_ = flags::MaskFlagSet(fs, {"deletion-protection", "no-deletion-protection", "dedicated", "serverless"});
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Stays empty on create. The mask and the two rules after it need only the flags, so they run
    // before Start sets up the SDK and the config.
    gp::FieldMask mask;
    if (update_) {
      ORU_ASSIGN_OR_RETURN(mask, mask_.UpdateMaskFromFlags(MaskTable(), v1::UpdateDatabaseRequest::descriptor()));
      // Public addresses are given when a database is made; the update
      // request has no place the service reads them from.
      if (fs_->Changed("public-ip")) {
        return framework::clierrors::New("--public-ip can only be set when the database is created");
      }
      // The rule counts flags as given, not as true: --deletion-protection=false beside
      // --no-deletion-protection is refused as well.
      if (fs_->Changed("deletion-protection") && fs_->Changed("no-deletion-protection")) {
        return flags::MaxOneFlagChangedError({"deletion-protection", "no-deletion-protection"});
      }
    }
    // Sets sdk_ and config_. Fill needs the folder id from the config and FillFound dereferences
    // the SDK pointer, so neither may move above this.
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
    if (!update_) ORU_RETURN_IF_ERROR(name_.Parse(args));
    // Held by the base type so that Fill and FillFound can work on either request; the casts
    // further down are right because they test the same update_ that chose the type here.
    std::unique_ptr<gp::Message> request;
    if (update_) {
      request = std::make_unique<v1::UpdateDatabaseRequest>();
    } else {
      request = std::make_unique<v1::CreateDatabaseRequest>();
    }
    // The request is filled from the values before anything is looked up,
    // the ids that the lookups find last.
    ORU_RETURN_IF_ERROR(Fill(*request));
    if (update_) {
      auto& u = static_cast<v1::UpdateDatabaseRequest&>(*request);
      *u.mutable_update_mask() = mask;
      // This is empty when --new-name was not given. The value is set regardless, and the mask,
      // built from the flags, says which fields the update is about.
      u.set_name(new_name_);
      // --deletion-protection turns protection on, --no-deletion-protection
      // off; given as false either asks for nothing.
      u.set_deletion_protection(mask_.Acts("deletion-protection"));
      ORU_RETURN_IF_ERROR(UpdateType(u));
    } else {
      auto& c = static_cast<v1::CreateDatabaseRequest&>(*request);
      c.set_name(name_.Value());
      c.set_assign_public_ips(public_ip_);
      c.set_deletion_protection(deletion_protection_);
      ORU_RETURN_IF_ERROR(CreateType(c));
    }
    // Checks the values before any lookup. The network, subnet and database ids are still unset
    // here, so the check can't cover them.
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(*request));
    // The database is looked up after the network and the subnets; what its
    // argument refuses is told before them.
    std::vector<resolver::ResolverPtr> database;
    // Builds the resolver without running it. On create the list stays empty, and the refusal
    // check then finds nothing.
    if (update_) database.push_back(database_->Resolver(config_, args));
    ORU_RETURN_IF_ERROR(resolver::Refusals(database));
    ORU_RETURN_IF_ERROR(FillFound(ctx, *request));
    if (update_) {
      ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, database));
      // The id can be read only after ResolveAll, because a database given by name has its id
      // written into the argument by the lookup.
      static_cast<v1::UpdateDatabaseRequest&>(*request).set_database_id(database_->ID());
    }
    rc::pieces::Call call(Method());
    // The call owns a request of its own, so the request must be complete, with the ids found,
    // before it is copied here.
    call.request().CopyFrom(*request);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Describes the call without making it: the method, the request fields Run fills and the flags
  // behind them. Nothing here is computed from Run, so a field added to Fill, CreateType or
  // UpdateType has to be added to this list by hand.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method(),
        .request_fields = {"folder_id", "name", "description", "resource_preset_id", "labels", "deletion_protection",
                           "network_id", "subnet_ids", "storage_config", "scale_policy.fixed_scale.size",
                           "zonal_database.zone_id", "regional_database.region_id", "location_id", "dedicated_database",
                           "serverless_database.storage_size_limit", "backup_config"},
        .fills = {{"description", "description"},
                  {"resource-preset", "resource_preset_id"},
                  {"labels", "labels"},
                  {"subnet-name", "subnet_ids"},
                  {"subnet-id", "subnet_ids"},
                  {"zone", "zonal_database.zone_id"},
                  {"region", "regional_database.region_id"},
                  {"location", "location_id"}}};
    // On create the name comes from the argument, so only update has a flag that fills this field.
    if (update_) use.fills.emplace_back("new-name", "name");
    if (update_) {
      use.request_fields.push_back("database_id");
      use.request_fields.push_back("update_mask");
      // Taken from the same table that Run builds the mask from, so the description of the mask
      // follows any change to it.
      for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    } else {
      use.request_fields.push_back("assign_public_ips");
    }
    return {use};
  }

 private:
  // For create this gives "zarvok.cloud.zvdb.v1.DatabaseService.Create".
  std::string Method() const { return std::string(kService) + (update_ ? "Update" : "Create"); }

  // Pairs each update flag with the request path it puts in the mask. Flags that fill one field
  // share a path, as --subnet-name and --subnet-id do. The --sls-* flags name single leaves, so
  // --sls-throttling-rcu alone masks only serverless_database.throttling_rcu_limit, while
  // --fixed-size masks the whole scale_policy.
  static flags::MaskTable MaskTable() {
    return {{"new-name", "name"},
            {"description", ""},
            {"resource-preset", "resource_preset_id"},
            {"network-id", "network_id"},
            {"network-name", "network_id"},
            {"subnet-name", "subnet_ids"},
            {"subnet-id", "subnet_ids"},
            {"zone", "zonal_database.zone_id"},
            {"region", "regional_database.region_id"},
            {"fixed-size", "scale_policy"},
            {"storage", "storage_config"},
            {"location", "location_id"},
            {"serverless", "serverless_database"},
            {"dedicated", "dedicated_database"},
            {"backup", "backup_config"},
            {"sls-enable-throttling-rcu", "serverless_database.enable_throttling_rcu_limit"},
            {"sls-throttling-rcu", "serverless_database.throttling_rcu_limit"},
            {"sls-provisioned-rcu", "serverless_database.provisioned_rcu_limit"},
            {"sls-storage-size", "serverless_database.storage_size_limit"},
            {"labels", "labels"},
            {"no-deletion-protection", "deletion_protection"},
            {"deletion-protection", "deletion_protection"}};
  }

  // The fields create and update share, by name in either request, but the
  // network and the subnets.
  Error Fill(gp::Message& request) {
    // Mistakes in --backup were stored while the flags were parsed and surface here, before any
    // field of the request is written.
    ORU_RETURN_IF_ERROR(backups_->Errors());
    v1::BackupConfig backup;
    for (const auto& s : backups_->settings()) *backup.add_backup_settings() = s;
    v1::ScalePolicy scale;
    // Set on every request, with the default of 1 when the flag is absent; on update, scale_policy
    // enters the mask through --fixed-size.
    scale.mutable_fixed_scale()->set_size(fixed_size_);
    v1::StorageConfig storage;
    for (const auto& o : storage_->options()) *storage.add_storage_options() = o;
    // The two requests name these fields alike.
    const gp::Descriptor* d = request.GetDescriptor();
    // Create and update requests are unrelated generated classes, so reflection lets one body fill
    // both.
    const gp::Reflection* r = request.GetReflection();
    // FindFieldByName gives null for a name the message lacks, and reflection can't work with
    // that. A field set through these helpers must therefore exist in both requests under the same
    // name and with the same kind.
    auto message = [&](const char* field) { return r->MutableMessage(&request, d->FindFieldByName(field)); };
    auto text = [&](const char* field, const std::string& value) {
      r->SetString(&request, d->FindFieldByName(field), value);
    };
    // MutableMessage marks the field as present, so backup_config is in the request even when no
    // --backup was given; the same holds for the scale policy and the storage config.
    message("backup_config")->CopyFrom(backup);
    message("scale_policy")->CopyFrom(scale);
    text("folder_id", config_.FolderID);
    message("storage_config")->CopyFrom(storage);
    text("description", description_);
    text("resource_preset_id", resource_preset_);
    text("location_id", location_);
    rc::pieces::SetStringMap(request, "labels", labels_);
    return {};
  }

  // The network, then each subnet named by name alone, looked up; the
  // subnets by name first in the request, then those by id.
  Error FillFound(const framework::Context& ctx, gp::Message& request) {
    // The network is resolved before any subnet, so its failure is the one reported when both are
    // wrong.
    auto resolvers = network_.Resolvers(config_);
    ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, resolvers));
    // Collected apart from the request, which is written only once every lookup has succeeded.
    std::vector<std::string> subnets;
    for (const std::string& name : subnet_names_) {
      std::string id;
      std::vector<resolver::ResolverPtr> one;
      // Each name is looked up by itself within the configured folder, so the first failing name
      // ends the command. The resolver writes into the local id, which is read only after
      // ResolveAll returns.
      one.push_back(sdk::sdkresolvers::SubnetResolver(
          name, {sdk::sdkresolvers::FolderID(config_.FolderID), sdk::sdkresolvers::Out(&id)}));
      ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, one));
      subnets.push_back(id);
    }
    // For --subnet-id a --subnet-name b the request gets the id found for b, then a, whatever the
    // order typed. Repeats are kept.
    subnets.insert(subnets.end(), subnet_ids_.begin(), subnet_ids_.end());
    network_.Apply(request);
    for (const auto& s : subnets) {
      request.GetReflection()->AddString(&request, request.GetDescriptor()->FindFieldByName("subnet_ids"), s);
    }
    return {};
  }

  // Copies all four settings, with the defaults for flags not given. With only
  // --sls-throttling-rcu 100, throttling is off, provisioned capacity is 0 and the storage limit
  // is the 50GB default; on update the mask then names just the limit that was typed.
  v1::ServerlessDatabase Serverless() const {
    v1::ServerlessDatabase s;
    s.set_enable_throttling_rcu_limit(sls_enable_throttling_);
    s.set_throttling_rcu_limit(sls_throttling_);
    s.set_provisioned_rcu_limit(sls_provisioned_);
    s.set_storage_size_limit(sls_storage_size_);
    return s;
  }

  // The serverless settings make or keep a database serverless: beside
  // another type they would be dropped without a word.
  Error SettingsOfAnotherType(const TypeFlags& given) const {
    // Types are read through TypeFlags, so --dedicated=false is no clash, while the settings are
    // read raw and count as soon as they are given.
    std::vector<std::string> together = flags::Changed(given, {"zone", "region", "dedicated"});
    const std::vector<std::string> settings = flags::Changed(*fs_, kServerlessFlags);
    if (together.empty() || settings.empty()) return {};
    // The types come first in the message: --zone a --sls-provisioned-rcu 5 is answered with the
    // zone flag, then the setting.
    together.insert(together.end(), settings.begin(), settings.end());
    return framework::clierrors::New(flags::FormatFlagSequence("and", together) +
                                     " cannot be set together: the serverless settings apply to a serverless "
                                     "database only");
  }

  Error CreateType(v1::CreateDatabaseRequest& request) const {
    // Counts flags as given, so --zone a --serverless=false is refused here although only one type
    // is really chosen.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, kCreateTypes));
    // Create does not infer serverless from the settings: the rule above has already asked for a
    // type flag to be typed.
    const TypeFlags types(*fs_, false);
    // --dedicated=false or --serverless=false passes the rule alone and
    // chooses no type: a database of no type is not asked for.
    if (flags::Changed(types, kCreateTypes).empty()) {
      // front() has an element to return because the first rule proved that one of these flags was
      // given.
      return framework::clierrors::New("no database type is chosen: --" + flags::Changed(*fs_, kCreateTypes).front() +
                                       " is false");
    }
    ORU_RETURN_IF_ERROR(SettingsOfAnotherType(types));
    // Only one of the four branches can run, since exactly one type flag was given and settings
    // choose nothing here.
    if (types.Changed("zone")) request.mutable_zonal_database()->set_zone_id(zone_);
    if (types.Changed("region")) request.mutable_regional_database()->set_region_id(region_);
    if (types.Changed("serverless")) *request.mutable_serverless_database() = Serverless();
    // Called for its effect: it makes the empty message present, which is what marks the database
    // as dedicated.
    if (types.Changed("dedicated")) request.mutable_dedicated_database();
    return {};
  }

  // Unlike create, an update may leave the type alone; then no type message is set.
  Error UpdateType(v1::UpdateDatabaseRequest& request) const {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, kUpdateTypes));
    // The false makes no difference to this check, which asks only about zone, region and
    // dedicated.
    ORU_RETURN_IF_ERROR(SettingsOfAnotherType(TypeFlags(*fs_, false)));
    // Here the settings do count as a choice: --sls-provisioned-rcu 5 alone must fill
    // serverless_database, because its mask path points inside that message. The checks above
    // leave at most one branch to run.
    const TypeFlags types(*fs_, true);
    if (types.Changed("zone")) request.mutable_zonal_database()->set_zone_id(zone_);
    if (types.Changed("region")) request.mutable_regional_database()->set_region_id(region_);
    if (types.Changed("serverless")) *request.mutable_serverless_database() = Serverless();
    if (types.Changed("dedicated")) request.mutable_dedicated_database();
    return {};
  }

  bool update_;
  // Borrowed from the framework and null until BindFlags has run.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  std::string new_name_;
  // Only the target of its flag. Run sends protection as mask_.Acts("deletion-protection"), so
  // --no-deletion-protection gives false in the request, with the field named in the mask.
  bool no_deletion_protection_ = false;
  std::string description_, resource_preset_, zone_, region_, location_;
  std::map<std::string, std::string> labels_;
  // dedicated_ and serverless_ are likewise only targets; the type is decided by asking the flag
  // set through TypeFlags.
  bool public_ip_ = false, deletion_protection_ = false, dedicated_ = false, serverless_ = false;
  bool sls_enable_throttling_ = false;
  int64_t sls_throttling_ = 0, sls_provisioned_ = 0, sls_storage_size_ = 0, fixed_size_ = 1;
  // Optional, so neither command insists on a network flag.
  rc::pieces::ReferenceValues network_{
      {rc::Reference{.description = &vpc::NetworkDescription(), .path = "network_id", .optional = true}}};
  std::vector<std::string> subnet_names_, subnet_ids_;
  std::shared_ptr<StorageOptions> storage_;
  std::shared_ptr<BackupSettingsSpecs> backups_;
  // Null on create; Run touches it only under update_.
  std::shared_ptr<resolver::Arg> database_;
  flags::MaskFlagSet mask_;
  opwait::Syncer syncer_;
  // Not owned; null until Start succeeds.
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

}  // namespace

// The flag passed here is the whole difference between the two commands, and it never changes
// afterwards.
std::shared_ptr<framework::BindRunner> DatabaseCreate() { return std::make_shared<DatabaseWriteCmd>(false); }
std::shared_ptr<framework::BindRunner> DatabaseUpdate() { return std::make_shared<DatabaseWriteCmd>(true); }

}  // namespace cli::public_::zvdb
