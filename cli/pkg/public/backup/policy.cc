// The `policy` subgroup of `backup`: backup policies, their settings and
// their applications to machines.
#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/backup/commands.h"
#include "cli/pkg/public/backup/policy_settings.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "sdk/gen/backup/backup.h"
#include "zarvok/cloud/backup/v1/policy_service.oru.pb.h"

namespace cli::public_::backup {

namespace {

namespace bk = ::zarvok::cloud::backup::v1;

// kPackage already ends in a dot, so "List" gives "zarvok.cloud.backup.v1.PolicyService.List".
std::string Policies(const char* method) { return std::string(kPackage) + "PolicyService." + method; }

// --generate-settings-skeleton and --settings-from-file.
class SettingsFlags {
 public:
  // The flag set keeps the address of the member, so this object must stay where it is from
  // binding until the run has ended. The same holds for the other flags bound to members below.
  void BindSkeleton(pkg::cmdline::FlagSet& fs) { fs.Bool(&skeleton_, "generate-settings-skeleton", "", false, ""); }
  void BindFile(pkg::cmdline::FlagSet& fs) { fs.String(&path_, "settings-from-file", "", "", "Loads settings from file"); }

  // Reads the file, when one is named.
  Error Load() {
    // Without a path settings_ stays empty, which is how callers tell "no file" from a file that
    // holds empty settings. settings() therefore means something only after Load has run.
    if (path_.empty()) return {};
    ORU_ASSIGN_OR_RETURN(settings_, LoadSettings(path_));
    return {};
  }
  bool skeleton() const { return skeleton_; }
  const std::optional<Settings>& settings() const { return settings_; }

  // The skeleton line as bytes: the line itself in the text format, a
  // Base64 string in json and yaml.
  static Result<encoder::Value> Skeleton() {
    // Needs neither flags nor an SDK, so both create and update can answer with it before they
    // contact the service.
    ORU_ASSIGN_OR_RETURN(std::string line, SettingsSkeleton());
    return encoder::Value::Bytes(std::move(line));
  }

 private:
  bool skeleton_ = false;
  std::string path_;
  std::optional<Settings> settings_;
};

// Lists the policies of the configured folder, with the machine id as an additional request field.
// The iterator fetches them and the limit ends it, after which Collected picks the output's shape:
// nothing, a single message or a list.
class PolicyList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    limit_.BindFlags(fs);
    fs.String(&instance_id_, "instance-id", "", "", "Specified instance id");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // Checked first, so a negative limit such as -1 fails before the SDK or the configuration is
    // asked for.
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    bk::ListPoliciesRequest req;
    req.set_folder_id(config.FolderID);
    // Set even when the flag was not given; an empty proto3 string is the field's default and goes
    // out as if unset.
    req.set_compute_instance_id(instance_id_);
    auto client = sdk->Backup().Policy();
    ORU_ASSIGN_OR_RETURN(auto items, client.PolicyIterator(ctx, req).Take(limit_.Limit));
    return Collected(items);
  }

  // Names the method and fields that Run uses. Nothing here ties the two together, so a field
  // added to the request in Run has to be added to this list by hand.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("List"),
             .request_fields = {"folder_id", "compute_instance_id"},
             .reply_fields = {"policies"}}};
  }

 private:
  listcmd::LimitFlag limit_;
  std::string instance_id_;
};

// Finds applications by exactly one criterion. The two id flags exclude each other, and the
// configured folder serves when neither holds a value.
class PolicyListApplications : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Run must ask which flags were typed, which the bound strings cannot tell: an
    // empty string is also their default. The flag set has to outlive the run.
    fs_ = &fs;
    fs.String(&instance_id_, "instance-id", "", "", "Specified instance id");
    fs.String(&policy_id_, "policy-id", "", "", "Specified policy id");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // Changed looks at whether a flag was given and not at its value, so `--instance-id ""
    // --policy-id p` is refused too.
    if (fs_->Changed("instance-id") && fs_->Changed("policy-id")) {
      return clierrors::New("both instance-id and policy-id can't be set");
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    bk::ListApplicationsRequest req;
    // The request gets one field only. With policy "p" and folder "f", just policy_id = "p" is
    // sent; with neither flag, just folder_id = "f". A flag given as an empty string counts here
    // as not given, and the choice moves on to the next criterion.
    if (!policy_id_.empty()) {
      req.set_policy_id(policy_id_);
    } else if (!instance_id_.empty()) {
      req.set_compute_instance_id(instance_id_);
    } else if (config.FolderID.empty()) {
      // Reached only when both flags and the configured folder are empty, so a request without a
      // criterion is never sent.
      return clierrors::New("one of --instance-id, --policy-id, --folder-id should be provided");
    } else {
      req.set_folder_id(config.FolderID);
    }
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->Backup().Policy().ListApplications(ctx, req));
    // The repeated field is copied into a vector because that is what Collected accepts.
    return Collected(std::vector<bk::PolicyApplication>(reply.applications().begin(), reply.applications().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("ListApplications"),
             .request_fields = {"policy_id", "compute_instance_id", "folder_id"},
             .reply_fields = {"applications"}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string instance_id_;
  std::string policy_id_;
};

// Fetches the named policies one at a time. One id prints as a plain message and several as a
// list, so the output's shape follows the number of ids.
class PolicyGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { ids_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto ids, ids_.Resolve(ctx, *sdk, args));
    auto client = sdk->Backup().Policy();
    // Capturing by reference is enough, since FetchEach makes its calls before it returns. With
    // ids "a" and "b", a failure on "a" is returned without asking for "b", and a failure on "b"
    // drops the policy already fetched for "a".
    return FetchEach<bk::Policy>(ids, [&](const std::string& id) {
      bk::GetPolicyRequest req;
      req.set_policy_id(id);
      return client.Get(ctx, req);
    });
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("Get"), .request_fields = {"policy_id"}, .listed = "."}};
  }

 private:
  ManyIds ids_{PolicyDescription()};
};

// Creates a policy in the configured folder from a name and an optional settings file. Checks on
// the command line and the file come before the SDK, so a mistake there leaves the service
// untouched.
class PolicyCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    settings_.BindSkeleton(fs);
    settings_.BindFile(fs);
    syncer_.BindFlags(fs);
    fs.String(&name_, "name", "", "", "Sets policy name");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // The skeleton asked for is printed and nothing is created, as by update.
    if (settings_.skeleton()) return SettingsFlags::Skeleton();
    // Placed after the skeleton branch so that the skeleton can be printed without a name.
    if (name_.empty()) return clierrors::New("--name should be set");
    // A file that cannot be loaded ends the run here, before a policy is created without its
    // settings.
    ORU_RETURN_IF_ERROR(settings_.Load());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    bk::CreatePolicyRequest req;
    req.set_folder_id(config.FolderID);
    req.set_name(name_);
    // Calling mutable_settings would mark the field as present even if nothing were written to it,
    // so it is called only when a file was loaded.
    if (settings_.settings()) *req.mutable_settings() = *settings_.settings();
    auto waiter = syncer_.Sync(ctx, deps);
    // The result of Create goes to the waiter unchecked here, so a failed call and a started
    // operation take the same path.
    return waiter.Wait(sdk->Backup().Policy().Create(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("Create"), .request_fields = {"folder_id", "name", "settings"}}};
  }

 private:
  SettingsFlags settings_;
  // The policy is printed as the operation answers it, without a type check.
  opwait::Syncer syncer_;
  std::string name_;
};

// Update: the settings of the file, or the setter flags, merged into the
// current settings; the whole message is sent, without a mask.
class PolicyUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Both CheckFlags and ApplySetters ask this set which setters were given.
    fs_ = &fs;
    id_.BindFlags(fs);
    syncer_.BindFlags(fs);
    settings_.BindSkeleton(fs);
    settings_.BindFile(fs);
    // The zero defaults of the setters are never applied: ApplySetters reads a value only if its
    // flag was given. An explicit 0 therefore counts as a requested value, distinct from leaving
    // the flag out.
    fs.Int64(&set_.max_count, "set-retention-max-count", "", 0, "Updates maximum number of backups to store");
    fs.Int64(&set_.max_hours, "set-retention-max-hours", "", 0, "Updates maximum lifetime of backup in hours");
    fs.Int64(&set_.max_days, "set-retention-max-days", "", 0, "Updates maximum lifetime of backup in days");
    flags::CommandLineFlags cl(fs);
    flags::EnumVar(cl, &set_.period, "set-period", Settings::REPEATE_PERIOD_UNSPECIFIED, "Sets backup period");
    flags::EnumVar(cl, &set_.backup_type, "set-backup-type", Settings::Scheduling::SCHEME_UNSPECIFIED,
                   "Sets backup type");
    flags::EnumVar(cl, &set_.compression, "set-compression", Settings::COMPRESSION_UNSPECIFIED,
                   "Sets compression rate");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Besides checking the flags, this loads the file, so it must precede every use of
    // settings_.settings() below. It also precedes the skeleton, so clashing flags are refused
    // even when only the skeleton was asked for.
    ORU_RETURN_IF_ERROR(CheckFlags());
    if (settings_.skeleton()) return SettingsFlags::Skeleton();
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(std::string id, id_.Resolve(ctx, *sdk, args));
    auto client = sdk->Backup().Policy();
    bk::GetPolicyRequest get;
    get.set_policy_id(id);
    // The current policy is read first because the update carries complete settings: the parts the
    // user did not mention have to come from here.
    ORU_ASSIGN_OR_RETURN(bk::Policy policy, client.Get(ctx, get));
    // The setters change settings the policy has; a policy without them
    // takes the file's over none.
    if (!policy.has_settings() && !settings_.settings()) {
      return clierrors::Newf("policy '{}' has no settings to change; --settings-from-file sets them", id);
    }
    // A copy, so that the edits leave the fetched policy alone. If the policy has no settings, the
    // getter yields a default instance and the file is merged into empty settings.
    Settings merged = policy.settings();
    if (settings_.settings()) {
      // The file and the setters are alternatives: with a file loaded, ApplySetters is not called
      // at all.
      MergeFile(*settings_.settings(), merged);
    } else {
      // The setters edit `merged` in place and may fail part way through. Returning here drops the
      // partly edited copy before an update is sent.
      ORU_RETURN_IF_ERROR(ApplySetters(set_, *fs_, id, merged));
    }
    // `merged` is moved into the request and must not be read afterwards.
    bk::UpdatePolicyRequest req;
    req.set_policy_id(id);
    *req.mutable_settings() = std::move(merged);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("Get"), .request_fields = {"policy_id"}, .reply_fields = {"settings"}},
            {.method = Policies("Update"), .request_fields = {"policy_id", "settings"}}};
  }

 private:
  Error CheckFlags() {
    // Loading comes first because the check below needs to know whether there is a file. A bad
    // file is thus reported ahead of clashing flags.
    ORU_RETURN_IF_ERROR(settings_.Load());
    if (settings_.settings()) {
      for (const char* flag : {"set-retention-max-count", "set-retention-max-hours", "set-retention-max-days",
                               "set-period", "set-backup-type"}) {
        if (fs_->Changed(flag)) return clierrors::New("either --settings-from-file or other parameters should be used");
      }
    }
    // Both flags write the same max_age of a rule, so only one can hold. If 48 hours and 3 days
    // were both let through, ApplySetters would write the hours and then overwrite them with the
    // days.
    if (fs_->Changed("set-retention-max-days") && fs_->Changed("set-retention-max-hours")) {
      return clierrors::New("either --set-retention-max-days or --set-retention-max-hours should be used");
    }
    return {};
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Refers to the static description, which outlives this runner.
  OneId id_{PolicyDescription()};
  // The policy is printed as the operation answers it, without a type check.
  opwait::Syncer syncer_;
  SettingsFlags settings_;
  SettingSetters set_;
};

// Deletes the named policies, each through an operation of its own, which the shared syncer
// handles.
class PolicyDelete : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    ids_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto ids, ids_.Resolve(ctx, *sdk, args));
    // All requests are built before the first is sent, so an id that cannot be turned into a
    // request stops the run with nothing deleted. The field is given by its proto name, which the
    // compiler does not check.
    ORU_ASSIGN_OR_RETURN(auto requests, rc::EachRequest<bk::DeletePolicyRequest>(ids, "policy_id"));
    auto client = sdk->Backup().Policy();
    return rc::EachOperation(ctx, deps, requests, syncer_,
                             [&](const bk::DeletePolicyRequest& req) { return client.Delete(ctx, req); });
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies("Delete"), .request_fields = {"policy_id"}}};
  }

 private:
  ManyIds ids_{PolicyDescription()};
  opwait::Syncer syncer_;
};

// Apply or revoke one policy on each of the machines, one after another.
class PolicyApplyRevoke : public framework::BindRunner, public rc::Described {
 public:
  // One class serves both commands, and the flag selects the request type and the client method in
  // Run as well as the name in Uses.
  explicit PolicyApplyRevoke(bool apply) : apply_(apply) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    syncer_.BindFlags(fs);
    id_.BindFlags(fs);
    fs.StringSlice(&instance_ids_, "instance-ids", "", {}, "Applies or revokes policies");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // An empty list would send nothing and look like success, so it is refused before the SDK is
    // set up.
    if (instance_ids_.empty()) return clierrors::New("no instance ids provided");
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    // Resolved once, as the same policy goes into every request.
    ORU_ASSIGN_OR_RETURN(std::string policy_id, id_.Resolve(ctx, *sdk, args));
    auto client = sdk->Backup().Policy();
    // The two calls take different message types, so the branch has to choose the template
    // argument along with the method. EachInstance works for both because each type has a
    // policy_id and a compute_instance_id.
    if (apply_) {
      return EachInstance<bk::ApplyPolicyRequest>(
          ctx, deps, policy_id, [&](const bk::ApplyPolicyRequest& req) { return client.Apply(ctx, req); });
    }
    return EachInstance<bk::RevokeRequest>(ctx, deps, policy_id,
                                           [&](const bk::RevokeRequest& req) { return client.Revoke(ctx, req); });
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Policies(apply_ ? "Apply" : "Revoke"), .request_fields = {"policy_id", "compute_instance_id"}}};
  }

 private:
  // The policy's request for each machine, checked before the first is sent.
  template <class Request, class Send>
  Result<encoder::Value> EachInstance(const framework::Context& ctx, framework::Deps& deps,
                                      const std::string& policy_id, Send&& send) {
    // Policy "p" with machines "m1" and "m2" gives two requests, (p, m1) and (p, m2), in the order
    // of the flag.
    ORU_ASSIGN_OR_RETURN(auto requests,
                         rc::EachRequest<Request>(instance_ids_, [&](const std::string& instance) -> Result<Request> {
                           Request req;
                           req.set_policy_id(policy_id);
                           req.set_compute_instance_id(instance);
                           return req;
                         }));
    return rc::EachOperation(ctx, deps, requests, syncer_, std::forward<Send>(send));
  }

  bool apply_;
  opwait::Syncer syncer_;
  OneId id_{PolicyDescription()};
  std::vector<std::string> instance_ids_;
};

}  // namespace

Command PolicyCommand() {
  // Built apart from the others because Leaf has no parameter for the long help, which is set on
  // the command before it joins the list.
  Command list_applications =
      Leaf("list-applications", "Lists policy applications", std::make_shared<PolicyListApplications>());
  list_applications.long_help = "Lists policy applications. Applications are the policies applied to the vms.";
  // Each leaf owns a separate runner, so flags of the same name, such as --instance-id of list and
  // list-applications, do not share a value. Apply and revoke likewise get one object each.
  return Command{
      .use = "policy",
      .aliases = {"policies"},
      .short_help = "Manage policies",
      .sub_commands =
          {
              Leaf("list", "Lists available policies", std::make_shared<PolicyList>()),
              list_applications,
              Leaf("get <POLICY-ID> [<POLICY-ID> ...]", "Show policy by id", std::make_shared<PolicyGet>()),
              Leaf("create", "Create policy", std::make_shared<PolicyCreate>()),
              Leaf("update <POLICY-ID>", "Update the policy", std::make_shared<PolicyUpdate>()),
              Leaf("delete <POLICY-ID> [<POLICY-ID> ...]", "Delete policy(-es)", std::make_shared<PolicyDelete>()),
              Leaf("apply <POLICY-ID>", "Apply policy to vm(-s)", std::make_shared<PolicyApplyRevoke>(true)),
              Leaf("revoke <POLICY-ID>", "Revoke policy from vm(-s)", std::make_shared<PolicyApplyRevoke>(false)),
          },
  };
}

}  // namespace cli::public_::backup
