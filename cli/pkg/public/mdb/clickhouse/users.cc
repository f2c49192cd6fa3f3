// The users' settings and quotas: `--settings` over UserSettings, the six
// quota fields as `--quota` keys and as the flags of the quota commands,
// the user update's mask, and the quota commands that read the user, change
// its quota list and send it whole.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/wrappers.pb.h>

#include <algorithm>
#include <limits>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/clickhouse/settings_help.h"
#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/numbers.h"
#include "pkg/strutil/quote.h"
#include "pkg/timeutil/duration.h"

namespace cli::public_::mdb::clickhouse {

namespace {

#define CH "zarvok.cloud.mdb.clickhouse.v1."
constexpr char kUserService[] = CH "UserService.";

// A duration given as a bare number of milliseconds or as a duration text;
// nothing finer than a millisecond.
class DurationValue : public pkg::cmdline::FlagValue {
 public:
  explicit DurationValue(int64_t* ns) : ns_(ns) {}
  std::string String() const override { return pkg::timeutil::FormatDuration(*ns_); }
  Error Set(const std::string& text) override {
    Result<int64_t> ns = Nanoseconds(text);
    if (!ns.ok()) {
      return framework::clierrors::New("failed to parse user quota interval, " + ns.error()->Text() +
                                       " use example: 1s10ms or 1010");
    }
    if (*ns % 1000000 != 0) return framework::clierrors::New("can't use units smaller than milliseconds");
    *ns_ = *ns;
    return nullptr;
  }
  std::string Type() const override { return "duration|int64"; }

 private:
  // A bare integer counts milliseconds; one whose nanoseconds do not fit is
  // out of range as a duration text past the limit is.
  static Result<int64_t> Nanoseconds(const std::string& text) {
    constexpr int64_t kNanosPerMilli = 1000000;
    if (auto ms = pkg::strutil::ParseInt(text, 10, 64); ms.ok()) {
      if (*ms > std::numeric_limits<int64_t>::max() / kNanosPerMilli ||
          *ms < std::numeric_limits<int64_t>::min() / kNanosPerMilli) {
        return pkg::timeutil::DurationOutOfRange(text);
      }
      return *ms * kNanosPerMilli;
    }
    return pkg::timeutil::ParseDuration(text);
  }

  int64_t* ns_;
};

// The six quota fields, bound on a command's flags or on one --quota spec.
struct QuotaField {
  const char* name;
  const char* field;
  bool duration;
  const char* usage;
};
constexpr QuotaField kQuotaFields[] = {
    {"interval", "interval_duration", true,
     "Duration of interval for quota in milliseconds. Possible to use time units - \"1m30s\". Minimal value is 1 "
     "second."},
    {"queries", "queries", false, "The total number of queries. 0 - unlimited."},
    {"errors", "errors", false, "The number of queries that threw exception. 0 - unlimited."},
    {"result-rows", "result_rows", false, "The total number of rows given as the result. 0 - unlimited."},
    {"read-rows", "read_rows", false,
     "The total number of source rows read from tables for running the query, on all remote servers. 0 - "
     "unlimited."},
    {"execution-time", "execution_time", true,
     "The total query execution time, in milliseconds (wall time). Possible to use time units - \"1m30s\". 0 - "
     "unlimited."},
};

class UserQuota {
 public:
  void Bind(flags::SetVar& set, const flags::FlagSet* changed) {
    changed_ = changed;
    for (size_t i = 0; i < std::size(kQuotaFields); ++i) {
      const QuotaField& q = kQuotaFields[i];
      std::shared_ptr<pkg::cmdline::FlagValue> v;
      if (q.duration) {
        v = std::make_shared<DurationValue>(&values_[i]);
      } else {
        v = std::make_shared<pkg::cmdline::IntValue<int64_t>>(&values_[i], "int64");
      }
      set.Var(std::move(v), q.name, q.usage);
    }
  }
  // The fields given, durations in whole milliseconds; the others unset.
  std::unique_ptr<gp::Message> Parse() const {
    std::unique_ptr<gp::Message> quota(pkg::protoregistry::Prototype(CH "UserQuota")->New());
    for (size_t i = 0; i < std::size(kQuotaFields); ++i) {
      const QuotaField& q = kQuotaFields[i];
      if (!changed_->Changed(q.name)) continue;
      gp::Message* w =
          quota->GetReflection()->MutableMessage(quota.get(), quota->GetDescriptor()->FindFieldByName(q.field));
      static_cast<gp::Int64Value*>(w)->set_value(q.duration ? values_[i] / 1000000 : values_[i]);
    }
    return quota;
  }
  int64_t interval_ns() const { return values_[0]; }

 private:
  int64_t values_[std::size(kQuotaFields)] = {};
  const flags::FlagSet* changed_ = nullptr;
};

class UserQuotas : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    fs_ = fs;
    data_ = std::make_unique<UserQuota>();
    data_->Bind(*fs, fs.get());
  }
  void FlagsParsed() override { quotas_.push_back(data_->Parse()); }
  const std::vector<std::unique_ptr<gp::Message>>& quotas() const { return quotas_; }

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::unique_ptr<UserQuota> data_;
  std::vector<std::unique_ptr<gp::Message>> quotas_;
};

// Every field set in `given` replaces the stored one whole: a limit given as
// 0 is a wrapper holding 0, which a merge would not write over the stored
// number.
void ReplaceGiven(gp::Message& stored, const gp::Message& given) {
  std::vector<const gp::FieldDescriptor*> set;
  given.GetReflection()->ListFields(given, &set);
  for (const gp::FieldDescriptor* f : set) {
    stored.GetReflection()->MutableMessage(&stored, f)->CopyFrom(given.GetReflection()->GetMessage(given, f));
  }
}

void AddAll(gp::Message& m, const std::string& path, const std::vector<std::unique_ptr<gp::Message>>& items) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = rc::pieces::ParentOf(m, path, &f);
  parent->GetReflection()->ClearField(parent, f);
  for (const auto& item : items) parent->GetReflection()->AddMessage(parent, f)->CopyFrom(*item);
}

// The user's settings of every --settings occurrence in one message.
Result<std::unique_ptr<gp::Message>> Settings(const std::vector<flags::StringMap>& occurrences) {
  ORU_ASSIGN_OR_RETURN(dynamicconfig::Settings settings, dynamicconfig::Join(occurrences));
  std::unique_ptr<gp::Message> message(pkg::protoregistry::Prototype(CH "UserSettings")->New());
  ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*message, settings));
  return message;
}

// --settings, its pairs into the user's settings.
void BindSettings(pkg::cmdline::FlagSet& fs, std::vector<flags::StringMap>* settings) {
  dynamicconfig::BindSettingsFlag(fs, settings, "settings", UserSettingsUsage(), [] {
    return std::vector<const gp::Descriptor*>{pkg::protoregistry::Prototype(CH "UserSettings")->GetDescriptor()};
  });
}

// user create's --settings and --quota into its user_spec (the settings
// always sent, empty without the flag).
class CreateSettingsExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindSettings(fs, &settings_);
    quotas_ = std::make_shared<UserQuotas>();
    flags::KeyValueFlagSetVar(fs, quotas_, "quota", "User specific quotas");
  }
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    ORU_ASSIGN_OR_RETURN(auto settings, Settings(settings_));
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* spec = rc::pieces::ParentOf(request, "user_spec.settings", &f);
    spec->GetReflection()->MutableMessage(spec, f)->CopyFrom(*settings);
    AddAll(request, "user_spec.quotas", quotas_->quotas());
    return nullptr;
  }
  // The settings are told before the user's cluster is looked up.
  Error Before() override { return Settings(settings_).error(); }
  std::vector<std::string> Paths() const override { return {"user_spec.settings", "user_spec.quotas"}; }

 private:
  std::vector<flags::StringMap> settings_;
  std::shared_ptr<UserQuotas> quotas_;
};

// The commands on one user of a cluster: --cluster-id / --cluster-name and
// the user's name as the one positional argument.
class UserCmd : public engine::internal::ClusterCmd {
 protected:
  UserCmd() : ClusterCmd(ClickhouseEngine(), rc::Naming::kFlagPair) {}

  void BindClusterAndAsync(pkg::cmdline::FlagSet& fs) {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }
  rc::pieces::Call UserCall(const std::string& method, const std::string& user) const {
    rc::pieces::Call call(kUserService + method);
    rc::pieces::SetString(call.request(), "cluster_id", arg_.ID());
    rc::pieces::SetString(call.request(), "user_name", user);
    return call;
  }
  Result<encoder::Value> Send(const framework::Context& ctx, framework::Deps& deps, const rc::pieces::Call& call) {
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }
  // The user's quotas as read.
  Result<std::vector<std::unique_ptr<gp::Message>>> Quotas(const framework::Context& ctx, const std::string& user) {
    ORU_ASSIGN_OR_RETURN(auto read, UserCall("Get", user).Send(ctx, *sdk_));
    std::vector<std::unique_ptr<gp::Message>> quotas;
    const gp::FieldDescriptor* f = read->GetDescriptor()->FindFieldByName("quotas");
    for (int i = 0; i < read->GetReflection()->FieldSize(*read, f); ++i) {
      quotas.emplace_back(read->GetReflection()->GetRepeatedMessage(*read, f, i).New());
      quotas.back()->CopyFrom(read->GetReflection()->GetRepeatedMessage(*read, f, i));
    }
    return quotas;
  }

 private:
  opwait::EmptySyncerCmd syncer_;
};

// user update: the mask of "settings.<key>" paths and the given flags'
// paths, sorted; none at all is "no fields to update" before anything is
// looked up.
class UserUpdateCmd : public UserCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    rows_.BindFlags(fs, kUserService + std::string("Update"));
    BindSettings(fs, &settings_);
    quotas_ = std::make_shared<UserQuotas>();
    flags::KeyValueFlagSetVar(fs, quotas_, "quota", "New set of user specific quotas");
    flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(dynamicconfig::Settings keys, dynamicconfig::Join(settings_));
    gp::FieldMask mask = dynamicconfig::BuildFieldMask("settings", keys);
    const gp::Descriptor* request_type = rc::pieces::MethodOrDie(kUserService + std::string("Update"))->input_type();
    Result<gp::FieldMask> given = flags_.UpdateMaskFromFlags(MaskTable(), request_type);
    if (given.ok()) {
      for (const auto& p : given->paths()) mask.add_paths(p);
    } else if (mask.paths_size() == 0) {
      return given.error();
    }
    std::sort(mask.mutable_paths()->begin(), mask.mutable_paths()->end());
    ORU_ASSIGN_OR_RETURN(auto settings, Settings(settings_));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    rc::pieces::Call call = UserCall("Update", args.at(0));
    gp::Message& request = call.request();
    rc::pieces::SetUpdateMask(request, mask);
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.GetReflection()->MutableMessage(&request, request.GetDescriptor()->FindFieldByName("settings"))
        ->CopyFrom(*settings);
    AddAll(request, "quotas", quotas_->quotas());
    return Send(ctx, deps, call);
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = kUserService + std::string("Update"),
                      .request_fields = {"cluster_id", "user_name", "update_mask", "settings", "quotas"},
                      .mask = {{"settings", "settings"}},
                      .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // The rows' paths and the quotas'.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table["quota"] = "quotas";
    return table;
  }

  rc::pieces::FieldValues rows_{{{.flag = "password", .usage = "New password of the ClickHouse user.", .secret = true},
                                 {.flag = "permissions",
                                  .type = rc::ValueType::kItemList,
                                  .usage = "New set of databases that the user should be able to access."}}};
  std::vector<flags::StringMap> settings_;
  std::shared_ptr<UserQuotas> quotas_;
  flags::MaskFlagSet flags_;
};

enum class QuotaVerb { kAdd, kUpdate, kRemove };

// add-quota, update-quota, remove-quota: the user read, its quota list
// changed, the whole list sent under "quotas".
class QuotaCmd : public UserCmd {
 public:
  explicit QuotaCmd(QuotaVerb verb) : verb_(verb) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    BindClusterAndAsync(fs);
    flags_ = std::make_unique<flags::CommandLineFlags>(fs);
    if (verb_ == QuotaVerb::kRemove) {
      fs.Var(std::make_shared<DurationValue>(&interval_), "interval", "",
             "Duration of quota interval in milliseconds. Possible to use time units - \"1m30s\"");
    } else {
      quota_.Bind(*flags_, flags_.get());
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The quota to change is named by its interval, told before anything
    // is looked up.
    if (verb_ == QuotaVerb::kUpdate && !fs_->Changed("interval")) {
      return framework::clierrors::New("missing interval duration");
    }
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    const std::string& user = args.at(0);
    ORU_ASSIGN_OR_RETURN(auto quotas, Quotas(ctx, user));
    const int64_t interval_ns = verb_ == QuotaVerb::kRemove ? interval_ : quota_.interval_ns();
    if (verb_ == QuotaVerb::kAdd) {
      quotas.push_back(quota_.Parse());
    } else {
      std::unique_ptr<gp::Message> given = verb_ == QuotaVerb::kUpdate ? quota_.Parse() : nullptr;
      auto found = std::find_if(quotas.begin(), quotas.end(), [&](const auto& q) {
        const gp::FieldDescriptor* f = q->GetDescriptor()->FindFieldByName("interval_duration");
        if (!q->GetReflection()->HasField(*q, f)) return false;
        return static_cast<const gp::Int64Value&>(q->GetReflection()->GetMessage(*q, f)).value() ==
               interval_ns / 1000000;
      });
      if (found == quotas.end()) {
        return framework::clierrors::New("can't find quota for user " + pkg::strutil::Quote(user) +
                                         " with interval " +
                                         pkg::strutil::Quote(pkg::timeutil::FormatDuration(interval_ns)));
      }
      if (given) {
        // The limits not given keep their values: the interval is the key,
        // the flags given replace theirs. The whole list goes back under
        // "quotas", so a quota of the given flags alone would reset every
        // stored limit the user did not name.
        ReplaceGiven(**found, *given);
      } else {
        quotas.erase(found);
      }
    }
    rc::pieces::Call call = UserCall("Update", user);
    gp::FieldMask mask;
    mask.add_paths("quotas");
    rc::pieces::SetUpdateMask(call.request(), mask);
    AddAll(call.request(), "quotas", quotas);
    return Send(ctx, deps, call);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = kUserService + std::string("Get"), .request_fields = {"cluster_id", "user_name"},
             .reply_fields = {"quotas"}},
            {.method = kUserService + std::string("Update"),
             .request_fields = {"cluster_id", "user_name", "update_mask", "quotas"},
             .mask = {{"", "quotas"}}}};
  }

 private:
  QuotaVerb verb_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::unique_ptr<flags::CommandLineFlags> flags_;
  UserQuota quota_;
  int64_t interval_ = 0;
};

#undef CH

}  // namespace

std::shared_ptr<rc::Extra> UserCreateSettings() { return std::make_shared<CreateSettingsExtra>(); }
std::shared_ptr<framework::BindRunner> UserUpdate() { return std::make_shared<UserUpdateCmd>(); }
std::shared_ptr<framework::BindRunner> UserAddQuota() { return std::make_shared<QuotaCmd>(QuotaVerb::kAdd); }
std::shared_ptr<framework::BindRunner> UserUpdateQuota() { return std::make_shared<QuotaCmd>(QuotaVerb::kUpdate); }
std::shared_ptr<framework::BindRunner> UserRemoveQuota() { return std::make_shared<QuotaCmd>(QuotaVerb::kRemove); }

}  // namespace cli::public_::mdb::clickhouse
