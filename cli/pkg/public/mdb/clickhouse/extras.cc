// The flags of ClickHouse's create, restore and update that rows cannot
// say: the admin password, the object storage switch with its settings and
// restore's backup list.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/password/rules.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::public_::mdb::clickhouse {

namespace {

// Implements three flag groups that need more than a one-flag, one-field row. Each class binds its
// flags into its own members, and Apply later turns those members into request fields, so the same
// object must be bound before it is applied. Paths names the fields a class may write, and Masks
// links flags to the paths an update mask should carry. The factory functions at the end return a
// new object per call, so commands do not share parsed values.
constexpr char kAdminPassword[] = "config_spec.admin_password";
// Serves both as the path of the message itself and as the prefix for its settings, as in
// "config_spec.cloud_storage.move_factor".
constexpr char kCloudStorage[] = "config_spec.cloud_storage";

// Returns the submessage at a dotted path, ready for writing. MutableMessage creates it when
// absent, which also marks it as present in the request, so call this only once something is to be
// sent. The last field of the path must be a singular message field.
gp::Message* Mutable(gp::Message& request, const std::string& path) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = resourcecmd::pieces::ParentOf(request, path, &f);
  return parent->GetReflection()->MutableMessage(parent, f);
}

// Three flags offer different ways to obtain one value, and all of them end in the single field at
// kAdminPassword.
class AdminPasswordExtra : public resourcecmd::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    password_.BindFlags(fs, {.FlagPassword = "admin-password",
                             .FlagReadPassword = "read-admin-password",
                             .FlagGeneratePassword = "generate-admin-password",
                             .Validate = [](const std::string&) -> Error { return nullptr; },
                             .Generate = password::GeneratePassword});
  }

  Error Apply(const framework::Context&, framework::Deps& deps, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Resolving happens here and not in BindFlags because reading a password needs deps. On
    // failure the request is left as it was.
    ORU_ASSIGN_OR_RETURN(std::string password, password_.Resolve(deps));
    // An empty result means no password was supplied, so the field stays unset instead of being
    // sent as an empty text.
    if (!password.empty()) resourcecmd::pieces::SetString(request, kAdminPassword, password);
    return nullptr;
  }

  std::vector<std::string> Paths() const override { return {kAdminPassword}; }
  // Whichever of the three flags is given, the mask names the same field.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"admin-password", kAdminPassword},
            {"read-admin-password", kAdminPassword},
            {"generate-admin-password", kAdminPassword}};
  }
  // Given as false they read and generate nothing, so they change nothing.
  std::vector<std::string> Switches() const override { return {"read-admin-password", "generate-admin-password"}; }

 private:
  // Carries the flag values from BindFlags to Apply.
  password::CreateCmdWithPassword password_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// The wrappers of the object storage's settings, each set when its flag is
// given.
struct StorageSetting {
  const char* flag;
  // Name of the field inside the cloud storage message, without the kCloudStorage prefix.
  const char* field;
  const char* usage;
};
// Row order is part of the code: BindFlags and Apply pick rows by index and pair them with typed
// members. Swapping the first two rows would tie a double to the bool field data_cache_enabled,
// and CopyFrom between different message types is fatal. Add new settings at the end, with a
// member, a binding and a set call.
constexpr StorageSetting kStorageSettings[] = {
    {"cloud-storage-move-factor", "move_factor", "When to move data to Zarvok Object Storage."},
    {"cloud-storage-data-cache", "data_cache_enabled", "Whether to use cache for data on Zarvok Object Storage."},
    {"cloud-storage-data-cache-max-size", "data_cache_max_size", "Limit for cache for data on Zarvok Object Storage."},
    {"cloud-storage-prefer-not-to-merge", "prefer_not_to_merge",
     "Disable merge of data parts stored in Zarvok Object Storage."},
};

class CloudStorageExtra : public resourcecmd::Extra {
 public:
  // The argument is true for update, which sends a partial change and a mask, and false for
  // commands that describe a whole cluster.
  explicit CloudStorageExtra(bool update) : update_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Apply must know which flags were given, which the values alone cannot tell.
    fs_ = &fs;
    flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&enabled_), "cloud-storage", nullptr,
                          "Whether to use Zarvok Object Storage for storing ClickHouse data.");
    flags::DoubleWrapperVar(fs, flags::MessageSlot::Of(&move_factor_), kStorageSettings[0].flag, nullptr,
                            kStorageSettings[0].usage);
    flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&data_cache_), kStorageSettings[1].flag, nullptr,
                          kStorageSettings[1].usage);
    // The size is parsed as a byte quantity but stored in an Int64Value, the type the request
    // field must have.
    flags::ByteSizeWrappedVar(fs, flags::MessageSlot::Of(&data_cache_max_size_), kStorageSettings[2].flag, nullptr,
                              kStorageSettings[2].usage);
    flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&prefer_not_to_merge_), kStorageSettings[3].flag, nullptr,
                          kStorageSettings[3].usage);
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Asks whether the switch was given, not whether it is on, so an explicit false still counts.
    const bool given = fs_->Changed("cloud-storage");
    if (!update_ && !given) {
      // Without the switch the settings have no effect: nothing is sent.
      const gp::FieldDescriptor* f = nullptr;
      gp::Message* parent = resourcecmd::pieces::ParentOf(request, kCloudStorage, &f);
      // Clearing the whole message drops the settings with it: on create, a move factor of 0.5
      // without --cloud-storage sends nothing.
      parent->GetReflection()->ClearField(parent, f);
      return nullptr;
    }
    // Outside update this is already true, because the branch above has returned otherwise. The
    // loop therefore matters for update, where one setting may be changed without the switch.
    bool any = given;
    for (const auto& s : kStorageSettings) any = any || fs_->Changed(s.flag);
    // Returning before Mutable keeps an update that touches none of these flags from carrying an
    // empty cloud storage message.
    if (!any) return nullptr;
    gp::Message* storage = Mutable(request, kCloudStorage);
    const gp::Descriptor* d = storage->GetDescriptor();
    const gp::Reflection* r = storage->GetReflection();
    // Given with an empty value the switch is false.
    if (given) r->SetBool(storage, d->FindFieldByName("enabled"), enabled_ && enabled_->value());
    // A setting given a value is sent; given empty it stays unset.
    const auto set = [&](const StorageSetting& s, const auto& value) {
      // The wrapper is copied whole, so an explicit 0 or false is still sent as a present value.
      if (value) r->MutableMessage(storage, d->FindFieldByName(s.field))->CopyFrom(*value);
    };
    set(kStorageSettings[0], move_factor_);
    set(kStorageSettings[1], data_cache_);
    set(kStorageSettings[2], data_cache_max_size_);
    set(kStorageSettings[3], prefer_not_to_merge_);
    return nullptr;
  }

  // The list is the same for create, restore and update; the update argument affects Masks and
  // Apply only.
  std::vector<std::string> Paths() const override {
    std::vector<std::string> paths = {std::string(kCloudStorage) + ".enabled"};
    for (const auto& s : kStorageSettings) paths.push_back(std::string(kCloudStorage) + "." + s.field);
    return paths;
  }
  // Empty unless updating, as the other requests describe a whole cluster. The switch maps to the
  // entire cloud storage message, while each setting maps to its own field below it.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    if (!update_) return {};
    std::vector<std::pair<std::string, std::string>> masks = {{"cloud-storage", kCloudStorage}};
    for (const auto& s : kStorageSettings) masks.emplace_back(s.flag, std::string(kCloudStorage) + "." + s.field);
    return masks;
  }

 private:
  bool update_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // An empty optional covers both a flag that was not given and one given an empty value. Apply
  // separates the two cases with Changed.
  std::optional<gp::BoolValue> enabled_;
  std::optional<gp::DoubleValue> move_factor_;
  std::optional<gp::BoolValue> data_cache_;
  std::optional<gp::Int64Value> data_cache_max_size_;
  std::optional<gp::BoolValue> prefer_not_to_merge_;
};

// Spreads one repeated flag over two fields. Ids a, b and c give backup_id = a and
// additional_backup_ids = [b, c], so the order in which the user lists them matters.
class BackupIdsExtra : public resourcecmd::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.StringSlice(&ids_, "backup-id", "", {}, "IDs of the backup to use for restoring a cluster.");
  }
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Guards the front() call below, which is undefined on an empty vector.
    if (ids_.empty()) return nullptr;
    resourcecmd::pieces::SetString(request, "backup_id", ids_.front());
    const gp::FieldDescriptor* more = request.GetDescriptor()->FindFieldByName("additional_backup_ids");
    // Starts at 1 because the first id is already in backup_id; with a single id nothing is added.
    // Duplicates are passed on as given. AddString appends, so applying twice to one request would
    // repeat the ids.
    for (size_t i = 1; i < ids_.size(); ++i) request.GetReflection()->AddString(&request, more, ids_[i]);
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"backup_id", "additional_backup_ids"}; }

 private:
  std::vector<std::string> ids_;
};

}  // namespace

std::shared_ptr<resourcecmd::Extra> AdminPassword() { return std::make_shared<AdminPasswordExtra>(); }
// Pass true for update alone; it turns on the masks and allows settings without the switch.
std::shared_ptr<resourcecmd::Extra> CloudStorage(bool update) { return std::make_shared<CloudStorageExtra>(update); }
std::shared_ptr<resourcecmd::Extra> BackupIds() { return std::make_shared<BackupIdsExtra>(); }

}  // namespace cli::public_::mdb::clickhouse
