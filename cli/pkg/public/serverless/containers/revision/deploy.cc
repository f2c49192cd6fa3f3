// serverless container revision deploy.
#include <google/protobuf/duration.pb.h>

#include <fmt/format.h>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/serverless/common/secret_use.h"
#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"
#include "cli/pkg/public/serverless/containers/revision/image_reference.h"
#include "cli/pkg/public/serverless/containers/revision/revision_internal.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.oru.pb.h"

namespace cli::public_::serverless::containers::revision {

namespace {

namespace ct = ::zarvok::cloud::serverless::containers::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// 128 * 1024 * 1024 bytes, the 128MB that the help text of --memory promises; change the two
// together.
constexpr int64_t kDefaultMemory = 134217728;

// One --storage-mounts spec.
struct StorageMountSpec {
  std::string mount_point_path;
  std::string bucket;
  std::string prefix;
  // A mount is read-only unless its spec says read-only=false; the flag declared for mounts_
  // repeats this default.
  bool read_only = true;
};

// Deploys one revision. BindFlags ties the flags to the fields below; Run checks what the command
// line alone can tell, turns names into ids, fills a single request and waits on the resulting
// operation. Secrets and Connectivity each do their own lookups and write their part of that
// request, so an error in either one returns before DeployRevision is called.
class RevisionDeploy : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Run has to ask whether a flag was given, which the bound values cannot tell: an
    // empty list looks the same whether --command was left out or passed empty.
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    container_ = containerdesc::ContainerDescription().BindFlag(flags);
    syncer_.BindFlags(fs);
    flags::ByteSizeVar(flags, &memory_, "memory", kDefaultMemory,
                       "Required memory. Example: '1GB', '128MB'. The default value is 128MB.");
    fs.Int64(&cores_, "cores", "", 1, "Number of cores that will be available to a container instance.");
    fs.Int64(&core_fraction_, "core-fraction", "", 0,
             "If provided, specifies baseline performance for a core in percent.");
    google::protobuf::Duration three;
    three.set_seconds(3);
    flags::DurationVar(fs, flags::MessageSlot::Of(&timeout_), "execution-timeout", &three,
                       "Execution timeout. The default value is 3s");
    fs.Int64(&concurrency_, "concurrency", "", 0,
             "Set the maximum number of concurrent requests allowed per container instance.");
    fs.String(&service_account_id_, "service-account-id", "", "", "Service account id.");
    fs.String(&description_, "description", "", "", "Revision description.");
    fs.StringToString(&environment_, "environment", "", {}, "Revision environment variables.");
    fs.String(&image_, "image", "", "", "Image to run");
    fs.StringSlice(&command_, "command", "", {},
                   "Comma-separated entrypoint for the container image. If not specified, the image's default "
                   "ENTRYPOINT will be used. Pass an empty string to reset it to zero value.");
    fs.StringSlice(&args_, "args", "", {},
                   "Comma-separated list of arguments that are passed to the command, run by a container. If not "
                   "specified, the image's default CMD will be used. Pass an empty string to reset it to zero value.");
    flags::KeyValueFlagSetVar(fs, secrets_, "secret", "Revision secret.");
    fs.Int64(&min_instances_, "min-instances", "", 0, "Set the minimum number of concurrent instances.");
    fs.Int64(&zone_instances_limit_, "zone-instances-limit", "", 0, "Upper limit for instances count in each zone.");
    fs.Int64(&zone_requests_limit_, "zone-requests-limit", "", 0, "Upper limit for requests count in each zone.");
    network_ = vpc::NetworkDescription()
                   .WithUsages("Network id to be used in new revision.", "Network name to be used in new revision.")
                   ->BindFlag(flags);
    // Commas and repeated flags both add entries, so `--subnets=id1,id2 --subnets=name3` gives
    // three. Names and ids may be mixed because Connectivity tries each entry as both.
    pkg::cmdline::MarkText(*fs.StringSlice(&subnets_, "subnets", "", {},
                                           "Specifies the subnets for the revision. Can use subnet names or subnet "
                                           "ids, or both.\n\nExample: `--subnets=id1,id2 --subnets=name3'."));
    flags::KeyValueFlagSetVar(fs, mounts_, "storage-mounts",
                              "Storage mounts. Example: `mount-point-path=/data,bucket=user-bucket,read-only=false`");
    log_options_ = resourcecmd::LogOptions("Disable logging from container.");
    log_options_->BindFlags(fs);
  }

  // The container_, network_ and log_options_ pointers are null until BindFlags has run, so it
  // must come first. The SDK and the profile's config are fetched only after the checks on the
  // input have passed.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // The container's pair, the image, the network's pair and the log
    // destination, told by the command's input alone, before anything is
    // looked up.
    ORU_RETURN_IF_ERROR(container_->PairRefusal());
    // This asks only that the flag was given. `--image ""` gets past it and is refused by
    // ParseImageReference with "the image reference is empty".
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "image"));
    if (Error err = ParseImageReference(image_)) {
      return framework::clierrors::WithMessage(err, "Invalid image reference");
    }
    ORU_RETURN_IF_ERROR(network_->PairRefusal());
    ORU_RETURN_IF_ERROR(log_options_->Before());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The lookup has to finish before the request is built, since ID() is read just below to fill
    // container_id.
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, container_->Resolver(config, {resolver::Optional()})));
    ct::DeployContainerRevisionRequest request;
    request.set_container_id(container_->ID());
    request.set_description(description_);
    request.mutable_resources()->set_memory(memory_);
    request.mutable_resources()->set_cores(cores_);
    request.mutable_resources()->set_core_fraction(core_fraction_);
    // The field is left out of the request when the slot holds no duration.
    if (timeout_) *request.mutable_execution_timeout() = *timeout_;
    request.set_service_account_id(service_account_id_);
    ct::ImageSpec* image = request.mutable_image_spec();
    image->set_image_url(image_);
    // Presence of the command message carries meaning. Without --command it stays unset and the
    // image's ENTRYPOINT applies; with the flag it is set even when the list is empty.
    if (fs_->Changed("command")) {
      for (const auto& c : command_) image->mutable_command()->add_command(c);
      // Called for its side effect: mutable_command() creates the message, so an empty --command
      // still sends an empty command. The loop above creates nothing when there are no entries.
      image->mutable_command();
    }
    if (fs_->Changed("args")) {
      for (const auto& a : args_) image->mutable_args()->add_args(a);
      // Same as for the command: an empty --args sends an empty message in place of none, which
      // overrides the image's CMD.
      image->mutable_args();
    }
    for (const auto& [k, v] : environment_) (*image->mutable_environment())[k] = v;
    request.set_concurrency(concurrency_);
    ORU_RETURN_IF_ERROR(Secrets(ctx, *sdk, config, request));
    // Mounts are added in the order of the specs. The text given as bucket, described to the user
    // as a name, goes into bucket_id as it stands, with no lookup.
    for (const auto& spec : mounts_->specs()) {
      ct::StorageMount* mount = request.add_storage_mounts();
      mount->set_bucket_id(spec.value->bucket);
      mount->set_prefix(spec.value->prefix);
      mount->set_mount_point_path(spec.value->mount_point_path);
      mount->set_read_only(spec.value->read_only);
    }
    ORU_RETURN_IF_ERROR(Connectivity(ctx, *sdk, config, request));
    // Zero, the flag's default, means no provision policy is sent, so an explicit `--min-instances
    // 0` gives the same request as leaving the flag out.
    if (min_instances_ != 0) request.mutable_provision_policy()->set_min_instances(min_instances_);
    // One non-zero limit is enough to send the policy, and then both fields are written:
    // `--zone-instances-limit 5` alone sends 5 for instances and 0 for requests. With both at zero
    // no scaling policy is sent.
    if (zone_instances_limit_ != 0 || zone_requests_limit_ != 0) {
      request.mutable_scaling_policy()->set_zone_instances_limit(zone_instances_limit_);
      request.mutable_scaling_policy()->set_zone_requests_limit(zone_requests_limit_);
    }
    // Before() checked the log flags' input earlier; Apply comes here because it needs the SDK,
    // the config and the request to write to.
    ORU_RETURN_IF_ERROR(log_options_->Apply(ctx, deps, *sdk, config, request));
    auto waiter = syncer_.Sync(ctx, deps);
    // The outcome of the call goes to the waiter whole, so a failed DeployRevision is not handled
    // separately here.
    return waiter.Wait(sdk->Serverless().Containers().ContainerService().DeployRevision(ctx, request));
  }

  // Declares the API methods and field paths this command relies on, apart from the code that uses
  // them. Keep it in step: a field newly set in Run, Secrets or Connectivity needs its path here.
  // The fills pairs tie a flag to the request field that takes its value unchanged.
  // SecretService.Get is listed for the current version of a secret, though Run does not call it
  // by name.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.containers.v1.ContainerService.DeployRevision",
             .request_fields = {"container_id",
                                "description",
                                "resources.memory",
                                "resources.cores",
                                "resources.core_fraction",
                                "execution_timeout",
                                "service_account_id",
                                "image_spec.image_url",
                                "image_spec.command.command",
                                "image_spec.args.args",
                                "image_spec.environment",
                                "concurrency",
                                "secrets",
                                "storage_mounts",
                                "connectivity.network_id",
                                "connectivity.subnet_ids",
                                "provision_policy.min_instances",
                                "scaling_policy.zone_instances_limit",
                                "scaling_policy.zone_requests_limit",
                                "log_options.disabled",
                                "log_options.log_group_id",
                                "log_options.folder_id",
                                "log_options.min_level"},
             .fills = {{"service-account-id", "service_account_id"},
                       {"description", "description"},
                       {"environment", "image_spec.environment"},
                       {"image", "image_spec.image_url"},
                       {"command", "image_spec.command.command"},
                       {"args", "image_spec.args.args"}}},
            {.method = "zarvok.cloud.safebin.v1.SecretService.Get",
             .request_fields = {"secret_id"},
             .reply_fields = {"current_version"}}};
  }

 private:
  // Names looked up together, then each use pinned to a version in
  // command-line order (the uses were checked with the flags).
  Error Secrets(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                ct::DeployContainerRevisionRequest& request) const {
    const auto& specs = secrets_->specs();
    // Without --secret there is nothing to look up or add, and the request's secrets stay empty.
    if (specs.empty()) return nullptr;
    std::vector<resolver::ResolverPtr> lookups;
    for (const auto& spec : specs) {
      // Only uses given by name need a lookup. The others keep the id they were written with, so
      // both kinds have use.id in place for the second loop.
      if (!spec.properties->Changed("name")) continue;
      lookups.push_back(resolver::SpecName(spec.value->name, [&] {
        // The id found is written back into the spec itself through Out, which is why ResolveAll
        // must succeed before the loop below reads use.id.
        return resolver::NameInFolderResolver(spec.value->name, config.FolderID, sdk::sdkresolvers::SecretResolver,
                                              {sdk::sdkresolvers::Out(&spec.value->id)});
      }));
    }
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
    for (const auto& spec : specs) {
      const common::SecretUse& use = *spec.value;
      auto version = common::SecretVersion(ctx, sdk, use, *spec.properties);
      if (!version.ok()) {
        // An error in the user's own input gets the flag's name added, so that it can be traced to
        // --secret. Other errors, such as those of the service, pass through unchanged.
        if (framework::clierrors::IsClientSideError(version.error())) {
          return framework::clierrors::AddToMessage(version.error(), "flag --{}", "secret");
        }
        return version.error();
      }
      ct::Secret* out = request.add_secrets();
      out->set_id(use.id);
      out->set_version_id(*version);
      out->set_key(use.key);
      out->set_environment_variable(use.environment_variable);
    }
    return nullptr;
  }

  // The network and every subnet, each entry tried as a name and as an id,
  // in one Resolve.
  Error Connectivity(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                     ct::DeployContainerRevisionRequest& request) const {
    // A working copy, because each entry is overwritten with its id: {"id1", "name3"} becomes id1
    // and the id of name3, while subnets_ keeps what the user typed. The lookups hold pointers to
    // the elements, so the vector must not grow or shrink until ResolveAll returns.
    std::vector<std::string> subnets = subnets_;
    std::vector<resolver::ResolverPtr> lookups;
    lookups.push_back(network_->Resolver(config, {resolver::Optional()}));
    for (auto& subnet : subnets) {
      lookups.push_back(resolver::WriteIDTo(
          resolver::IDOrNameInFolder(subnet, config.FolderID, sdk::sdkresolvers::SubnetResolver,
                                     resolver::SubnetArgResolver, "subnet"),
          &subnet));
    }
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
    // With neither a network nor a subnet the connectivity message is left unset. Either one alone
    // creates it; with subnets only, network_id is the empty string.
    if (network_->ID().empty() && subnets.empty()) return nullptr;
    request.mutable_connectivity()->set_network_id(network_->ID());
    for (const auto& s : subnets) request.mutable_connectivity()->add_subnet_ids(s);
    return nullptr;
  }

  // Borrowed from the caller of BindFlags, not owned; it has to outlive Run, which reads it.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resourcecmd::Extra> log_options_;
  std::shared_ptr<resolver::Flag> container_;
  opwait::Syncer syncer_ = opwait::Syncer::Named("zarvok.cloud.serverless.containers.v1.Revision");
  int64_t memory_ = 0;
  int64_t cores_ = 0;
  int64_t core_fraction_ = 0;
  std::optional<google::protobuf::Duration> timeout_;
  int64_t concurrency_ = 0;
  std::string service_account_id_;
  std::string description_;
  std::map<std::string, std::string> environment_;
  std::string image_;
  std::vector<std::string> command_;
  std::vector<std::string> args_;
  // Created with the object, not in BindFlags, because the flag is registered against an existing
  // collection that Run reads later.
  std::shared_ptr<common::SecretUses> secrets_ = std::make_shared<common::SecretUses>();
  // The callback names the properties of one spec and the fields they fill.
  // `mount-point-path=/data,bucket=user-bucket,read-only=false` gives /data, user-bucket, an empty
  // prefix and a writable mount; without the last property the mount is read-only.
  std::shared_ptr<flags::KeyValueSpecs<StorageMountSpec>> mounts_ =
      std::make_shared<flags::KeyValueSpecs<StorageMountSpec>>([](StorageMountSpec& m, keyvalue::FlagSet& fs) {
        fs.StringVar(&m.mount_point_path, "mount-point-path", "",
                     "Mount point path is used for binding the storage bucket with a directory inside the serverless "
                     "container.");
        fs.StringVar(&m.bucket, "bucket", "", "Specifies a name of the bucket mount to.");
        fs.StringVar(&m.prefix, "prefix", "", "Specifies a prefix of the bucket. Leave empty to mount the entire bucket.");
        fs.BoolVar(&m.read_only, "read-only", true, "Select to mount bucket in read only mode.");
      });
  int64_t min_instances_ = 0;
  int64_t zone_instances_limit_ = 0;
  int64_t zone_requests_limit_ = 0;
  std::shared_ptr<resolver::Flag> network_;
  std::vector<std::string> subnets_;
};

}  // namespace

// The class is local to this file, so the command tree gets it through this function as a plain
// BindRunner. Each call makes a new runner with its own flag values.
std::shared_ptr<framework::BindRunner> NewRevisionDeploy() { return std::make_shared<RevisionDeploy>(); }

}  // namespace cli::public_::serverless::containers::revision
