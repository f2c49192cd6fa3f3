// The option groups of version create.
#include "cli/pkg/public/serverless/functions/version/options.h"

#include <set>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/common/secret_use.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::serverless::functions::version {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace sr = sdk::sdkresolvers;
using fendral::errors::Error;

// "exactly one of '--id' or '--name' should be set, but ..." over one use's
// properties.
Error IDOrName(const keyvalue::FlagSet& fs) { return flags::ExactlyOneFlagChanged(fs, {"id", "name"}); }

// One ZVMQ target from its two flags; an empty target when neither was given.
Error Target(const pkg::cmdline::FlagSet& fs, const std::string& arn_flag, const std::string& arn,
             const std::string& account_flag, const std::string& account, fn::AsyncInvocationConfig::ResponseTarget* out) {
  // Leaving out both flags is a valid choice, kept apart from giving half a pair. Calling
  // mutable_empty_target is enough to mark that submessage as present although nothing is written
  // into it, so the request states an empty target instead of leaving the target unset.
  if (!fs.Changed(arn_flag) && !fs.Changed(account_flag)) {
    out->mutable_empty_target();
    return nullptr;
  }
  // At least one of the two flags was given by now, so asking for both rejects half a pair:
  // --async-success-zvmq-arn alone ends here with an error, before out is touched. The test is
  // whether a flag was given, not what its value is.
  ORU_RETURN_IF_ERROR(flags::AllFlagsChanged(fs, {arn_flag, account_flag}));
  out->mutable_zvmq_target()->set_queue_arn(arn);
  out->mutable_zvmq_target()->set_service_account_id(account);
  return nullptr;
}

// These names must match the ones bound in BindFlags and passed to Target. The list decides
// whether the request gets an asynchronous configuration at all: a flag left out of it would have
// no effect when given alone.
const std::vector<std::string> kAsyncFlags = {"async-max-retries",     "async-service-account-id",
                                              "async-success-zvmq-arn", "async-success-sa-id",
                                              "async-failure-zvmq-arn", "async-failure-sa-id"};

}  // namespace

// Must run before Before and Fill, which read the pointers set here. The flag set keeps the
// addresses of this object's members and the object keeps the address of the flag set, so both
// have to stay in place until Fill is done.
void OptionGroups::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs_ = &fs;
  // Binds the keys of one use to that use's own struct, so repeated flags do not share values. The
  // properties flag set kept beside each struct tells later which keys were given, for example id
  // but not name.
  accounts_ = std::make_shared<AccountSpecs>([](namedServiceAccount& a, keyvalue::FlagSet& kv) {
    kv.StringVar(&a.alias, "alias", "", "Specifies an alias, through which the service account can be accessed.");
    kv.StringVar(&a.serviceAccountID, "id", "", "Service account id");
    kv.StringVar(&a.serviceAccountName, "name", "", "Service account name.");
  });
  flags::KeyValueFlagSetVar(fs, accounts_, "add-service-account",
                            "Adds a named service account to the version. Can be used multiple times.");
  secrets_ = std::make_shared<common::SecretUses>();
  flags::KeyValueFlagSetVar(fs, secrets_, "secret", "Version secret.");
  mounts_ = std::make_shared<MountSpecs>([](storageMount& m, keyvalue::FlagSet& kv) {
    kv.StringVar(&m.mountPoint, "mount-point", "",
                 "Mount point is used for creating the directory to which the bucket is mounted. It will be "
                 "accessible by the path /function/storage/<mount_point>.");
    kv.StringVar(&m.bucket, "bucket", "", "Specifies a name of the bucket mount to.");
    kv.StringVar(&m.prefix, "prefix", "", "Specifies a prefix of the bucket. Leave empty to mount the entire bucket.");
    // The default agrees with the struct's initializer: a mount that says nothing is read only,
    // and a writable one has to ask with read-only=false. Change both together.
    kv.BoolVar(&m.readOnly, "read-only", true, "Select to mount bucket in read only mode.");
  });
  flags::KeyValueFlagSetVar(fs, mounts_, "storage-mounts",
                            "Storage mounts. Example: mount-point=dir,bucket=user-bucket,read-only=false");
  log_options_ = resourcecmd::LogOptions("Disable logging from function.");
  log_options_->BindFlags(fs);
  // The value 0 does not tell whether the flag was given, so AsyncInvocation asks the flag set.
  // --async-max-retries 0 alone still yields a configuration, with no retries and two empty
  // targets.
  fs.Int64(&retries_, "async-max-retries", "", 0, "Max retries for async invocation.");
  fs.String(&async_service_account_, "async-service-account-id", "", "",
            "Service account for asynchronous function invocation.");
  fs.String(&success_arn_, "async-success-zvmq-arn", "", "", "ZVMQ ARN target for success invocation.");
  fs.String(&success_account_, "async-success-sa-id", "", "",
            "Service account for writing successful result of async invocation function.");
  fs.String(&failure_arn_, "async-failure-zvmq-arn", "", "", "ZVMQ ARN target for failure.");
  fs.String(&failure_account_, "async-failure-sa-id", "", "",
            "Service account for writing unsuccessful result of async invocation function.");
}

Error OptionGroups::Before() const {
  ORU_RETURN_IF_ERROR(log_options_->Before());
  // The request is thrown away; only the error counts. Running the real filling code on it keeps
  // the rule about paired flags in one place, and it needs no SDK call.
  fn::CreateFunctionVersionRequest scratch;
  return AsyncInvocation(scratch);
}

// Meant to run once per request: secrets and storage mounts are appended, so a second call on the
// same request would add them again. After an error the request stays partly filled, since earlier
// steps are not undone.
Error OptionGroups::Fill(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                         const config::Config& config, fn::CreateFunctionVersionRequest& request) {
  ORU_RETURN_IF_ERROR(ServiceAccounts(ctx, sdk, config, request));
  ORU_RETURN_IF_ERROR(Secrets(ctx, sdk, config, request));
  StorageMounts(request);
  // Repeats the check that Before makes, so Apply is reached only with log flags that passed, even
  // if a caller goes straight to Fill. AsyncInvocation below repeats its own check in the same
  // way.
  ORU_RETURN_IF_ERROR(log_options_->Before());
  ORU_RETURN_IF_ERROR(log_options_->Apply(ctx, deps, sdk, config, request));
  return AsyncInvocation(request);
}

// Kept by hand beside the setters: a field newly set in one of the filling methods needs its path
// here too. Both alternatives of each asynchronous target are listed, though one request carries
// only one of them per target.
std::vector<std::string> OptionGroups::Paths() {
  return {"named_service_accounts",
          "secrets[].id",
          "secrets[].version_id",
          "secrets[].key",
          "secrets[].environment_variable",
          "storage_mounts[].bucket_id",
          "storage_mounts[].prefix",
          "storage_mounts[].mount_point_name",
          "storage_mounts[].read_only",
          "log_options.disabled",
          "log_options.log_group_id",
          "log_options.folder_id",
          "log_options.min_level",
          "async_invocation_config.retries_count",
          "async_invocation_config.service_account_id",
          "async_invocation_config.success_target.empty_target",
          "async_invocation_config.success_target.zvmq_target.queue_arn",
          "async_invocation_config.success_target.zvmq_target.service_account_id",
          "async_invocation_config.failure_target.empty_target",
          "async_invocation_config.failure_target.zvmq_target.queue_arn",
          "async_invocation_config.failure_target.zvmq_target.service_account_id"};
}

// Covers the five text flags that each go unchanged into a single field. Each path also stands in
// Paths, so renaming a field means changing both lists.
std::vector<std::pair<std::string, std::string>> OptionGroups::Fills() {
  return {{"async-service-account-id", "async_invocation_config.service_account_id"},
          {"async-success-zvmq-arn", "async_invocation_config.success_target.zvmq_target.queue_arn"},
          {"async-success-sa-id", "async_invocation_config.success_target.zvmq_target.service_account_id"},
          {"async-failure-zvmq-arn", "async_invocation_config.failure_target.zvmq_target.queue_arn"},
          {"async-failure-sa-id", "async_invocation_config.failure_target.zvmq_target.service_account_id"}};
}

Error OptionGroups::AccountSpecs::Check() const {
  std::set<std::string> aliases;
  for (const auto& spec : specs()) {
    Error err = IDOrName(*spec.properties);
    // Asked only when the id and name check passed, so a use with several mistakes reports the
    // first one and err is never overwritten.
    if (!err) err = flags::FlagMustBeChanged(*spec.properties, "alias");
    if (err) return framework::clierrors::AddToMessage(err, "flag --{}:", "add-service-account");
    const std::string& alias = spec.value->alias;
    // insert reports false for an alias already seen: alias=a,id=1 followed by alias=a,id=2 fails
    // on the second use. Without this, the map assignment in ServiceAccounts would let the later
    // account silently replace the earlier one.
    if (!aliases.insert(alias).second) {
      return framework::clierrors::Newf("service account with alias `{}' is already defined", alias);
    }
  }
  return nullptr;
}

// Every name is looked up (together); the uses were checked with the flags.
Error OptionGroups::ServiceAccounts(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                    fn::CreateFunctionVersionRequest& request) {
  // Each lookup is handed the address of the id inside its own spec, and ResolveAll fills it in. A
  // use given by id is skipped because its id is already there, so after ResolveAll the loop below
  // can read serviceAccountID for both kinds.
  std::vector<resolver::ResolverPtr> lookups;
  for (const auto& spec : accounts_->specs()) {
    namedServiceAccount& a = *spec.value;
    if (!spec.properties->Changed("name")) continue;
    lookups.push_back(resolver::SpecNameInFolder(sr::ServiceAccountResolver, a.serviceAccountName, config.FolderID,
                                                 &a.serviceAccountID));
  }
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
  // With no uses the loop adds nothing, and an empty protobuf map is the same as one never
  // touched.
  auto& map = *request.mutable_named_service_accounts();
  for (const auto& spec : accounts_->specs()) map[spec.value->alias] = spec.value->serviceAccountID;
  return nullptr;
}

// Names are looked up together; then a use without a version is pinned to
// the version current now, in order.
Error OptionGroups::Secrets(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                            fn::CreateFunctionVersionRequest& request) {
  if (secrets_->specs().empty()) return nullptr;
  std::vector<resolver::ResolverPtr> lookups;
  for (const auto& spec : secrets_->specs()) {
    if (!spec.properties->Changed("name")) continue;
    lookups.push_back(
        resolver::SpecNameInFolder(sr::SecretResolver, spec.value->name, config.FolderID, &spec.value->id));
  }
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
  // A separate loop, because SecretVersion is given the whole use and a secret named by name has
  // its id only once ResolveAll has returned.
  for (const auto& spec : secrets_->specs()) {
    const common::SecretUse& s = *spec.value;
    auto version = common::SecretVersion(ctx, sdk, s, *spec.properties);
    if (!version.ok()) return framework::clierrors::AddToMessage(version.error(), "flag --{}", "secret");
    fn::Secret* out = request.add_secrets();
    out->set_id(s.id);
    out->set_version_id(*version);
    out->set_key(s.key);
    out->set_environment_variable(s.environment_variable);
  }
  return nullptr;
}

// Buckets are named, never looked up; the service judges every value.
void OptionGroups::StorageMounts(fn::CreateFunctionVersionRequest& request) const {
  // Keys that were not given are sent as their defaults: mount-point=dir,bucket=b gives an empty
  // prefix, which means the entire bucket, and read_only true. The bucket's name goes into
  // bucket_id as it was typed.
  for (const auto& spec : mounts_->specs()) {
    const storageMount& m = *spec.value;
    fn::StorageMount* out = request.add_storage_mounts();
    out->set_bucket_id(m.bucket);
    out->set_prefix(m.prefix);
    out->set_mount_point_name(m.mountPoint);
    out->set_read_only(m.readOnly);
  }
}

// None of the six flags: no configuration; else both targets, each empty
// unless its two flags were given.
Error OptionGroups::AsyncInvocation(fn::CreateFunctionVersionRequest& request) const {
  if (flags::CountFlagsChanged(*fs_, kAsyncFlags) == 0) return nullptr;
  // Built aside and moved into the request only after both targets pass, so an error leaves the
  // request without a half-made configuration.
  fn::AsyncInvocationConfig config;
  config.set_retries_count(retries_);
  config.set_service_account_id(async_service_account_);
  // The two targets are judged independently. With only the two failure flags given, success gets
  // the empty target, failure gets the queue and its account, and the retries stay 0.
  ORU_RETURN_IF_ERROR(Target(*fs_, "async-success-zvmq-arn", success_arn_, "async-success-sa-id", success_account_,
                             config.mutable_success_target()));
  ORU_RETURN_IF_ERROR(Target(*fs_, "async-failure-zvmq-arn", failure_arn_, "async-failure-sa-id", failure_account_,
                             config.mutable_failure_target()));
  *request.mutable_async_invocation_config() = std::move(config);
  return nullptr;
}

}  // namespace cli::public_::serverless::functions::version
