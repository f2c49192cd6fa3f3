// serverless function version create.
#include <google/protobuf/duration.pb.h>

#include <fmt/format.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/public/serverless/functions/pkg/common/zip.h"
#include "cli/pkg/public/serverless/functions/version/options.h"
#include "cli/pkg/public/serverless/functions/version/version_internal.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"

namespace cli::public_::serverless::functions::version {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// In bytes: 128 * 1024 * 1024 = 134217728, the 128MB named in the help of the memory flag.
constexpr uint64_t kDefaultMemory = 134217728;

// Creates a function version from flags. BindFlags ties the flags to the fields below, Run checks
// them and builds one request in stages, and Uses describes the calls and the fields they carry. A
// new flag therefore usually touches all three: its binding, the place in Run or a helper that
// copies it into the request, and the lists in Uses.
class VersionCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  // Must run before Run: it sets fs_ and function_, which are null until then. The flag set is
  // kept by pointer because later checks ask whether a flag was given, which the bound value alone
  // can't tell.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    function_ = functiondesc::FunctionDescription().BindFlag(flags);
    syncer_.BindFlags(fs);
    fs.String(&runtime_, "runtime", "", "",
              "Runtime. Valid values are listed by \"serverless function runtime list\".");
    fs.String(&entrypoint_, "entrypoint", "", "", "Entry point.");
    flags::ByteSizeVar(flags, &memory_, "memory", kDefaultMemory,
                       "Required memory. Example: '1GB', '128MB'. The default value is 128MB.");
    google::protobuf::Duration three;
    three.set_seconds(3);
    flags::DurationVar(fs, flags::MessageSlot::Of(&timeout_), "execution-timeout", &three,
                       "Execution timeout. The default value is 3s");
    fs.String(&service_account_id_, "service-account-id", "", "", "Service account id.");
    fs.String(&bucket_, "package-bucket-name", "", "", "Storage bucket name of the function package.");
    fs.String(&object_, "package-object-name", "", "", "Storage object name of the function package.");
    fs.String(&sha256_, "package-sha256", "", "", "Sha256 of the function package.");
    fs.String(&source_path_, "source-path", "", "",
              "Local filesystem path of the function package: either directory or file (file can be a valid zip "
              "archive).");
    fs.String(&source_version_, "source-version-id", "", "", "ID of a version to make a copy from.");
    fs.String(&description_, "description", "", "", "Version description.");
    fs.StringToString(&environment_, "environment", "", {}, "Version environment variables.");
    fs.StringSlice(&tags_, "tags", "", {}, "Version tags.");
    pkg::cmdline::MarkText(*fs.String(&network_name_, "network-name", "", "", "Version network name."));
    fs.String(&network_id_, "network-id", "", "", "Version network id.");
    pkg::cmdline::MarkText(*fs.StringSlice(&subnet_names_, "subnet-name", "", {}, "Version subnet names."));
    fs.StringSlice(&subnet_ids_, "subnet-id", "", {}, "Version subnet ids.");
    options_.BindFlags(fs);
    flags::ByteSizeVar(flags, &tmpfs_size_, "tmpfs-size", 0,
                       "Size of memory for use as in-memory storage mounted as /tmp directory. Example: '512MB', "
                       "'1GB'. The default value is 0B.");
  }

  // Every step returns at its first error and CreateVersion is sent last, so a bad flag, an
  // unreadable package or a failed lookup ends the command before that request goes out.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // The flags' rules, the option groups' and the package, read from the
    // command's input alone, are told before anything is looked up.
    ORU_RETURN_IF_ERROR(function_->PairRefusal());
    ORU_RETURN_IF_ERROR(Validate());
    ORU_RETURN_IF_ERROR(options_.Before());
    // Filled in stages: the package source first, then connectivity, the option groups, and last
    // the plain flag values. PackageSource needs no SDK, so a path that can't be packed or an
    // archive that is too large fails before deps.SDK is asked for one.
    fn::CreateFunctionVersionRequest request;
    ORU_RETURN_IF_ERROR(PackageSource(deps, request));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, function_->Resolver(config, {resolver::Optional()})));
    ORU_RETURN_IF_ERROR(ResolveConnectivity(ctx, config, *sdk, request));
    ORU_RETURN_IF_ERROR(options_.Fill(ctx, deps, *sdk, config, request));
    // Read only here because the ID comes from the resolver run above; moving this line before
    // ResolveOne would use the flag unresolved.
    request.set_function_id(function_->ID());
    request.set_runtime(runtime_);
    request.set_description(description_);
    request.set_entrypoint(entrypoint_);
    request.mutable_resources()->set_memory(memory_);
    // An empty optional leaves the field absent from the message, which protobuf keeps distinct
    // from a duration of zero.
    if (timeout_) *request.mutable_execution_timeout() = *timeout_;
    request.set_service_account_id(service_account_id_);
    for (const auto& [k, v] : environment_) (*request.mutable_environment())[k] = v;
    for (const auto& t : tags_) request.add_tag(t);
    request.set_tmpfs_size(tmpfs_size_);
    // The waiter is made before the call is sent, and Wait takes the call's result as it is, so a
    // failed call goes through it too instead of being checked here.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Serverless().Functions().FunctionService().CreateVersion(ctx, request));
  }

  // Describes the requests as data, without sending anything. The field list holds the paths a
  // request may carry; the fills pair a flag with the field that takes its value directly. Fields
  // whose value is converted, looked up or packed first, such as resources.memory, function_id and
  // content, stand in the field list but have no pair.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    std::vector<std::string> fields = {"function_id", "runtime", "description", "entrypoint", "resources.memory",
                                       "execution_timeout", "service_account_id", "package.bucket_name",
                                       "package.object_name", "package.sha256", "content", "version_id",
                                       "environment", "tag", "connectivity.network_id", "connectivity.subnet_id",
                                       "tmpfs_size"};
    // The option groups supply their own paths here and their own pairs below, so those are kept
    // with OptionGroups and not repeated in this method.
    for (auto& path : OptionGroups::Paths()) fields.push_back(std::move(path));
    std::vector<std::pair<std::string, std::string>> fills = {{"runtime", "runtime"},
                                                              {"entrypoint", "entrypoint"},
                                                              {"service-account-id", "service_account_id"},
                                                              {"package-bucket-name", "package.bucket_name"},
                                                              {"package-object-name", "package.object_name"},
                                                              {"package-sha256", "package.sha256"},
                                                              {"source-version-id", "version_id"},
                                                              {"description", "description"},
                                                              {"environment", "environment"},
                                                              {"tags", "tag"},
                                                              {"network-id", "connectivity.network_id"},
                                                              {"subnet-id", "connectivity.subnet_id"}};
    for (auto& fill : OptionGroups::Fills()) fills.push_back(std::move(fill));
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.CreateVersion",
             .request_fields = std::move(fields),
             .fills = std::move(fills)},
            {.method = "zarvok.cloud.safebin.v1.SecretService.Get",
             .request_fields = {"secret_id"},
             .reply_fields = {"current_version.id"}}};
  }

 private:
  // Runtime and entry point must be given, and the package must come from one of three sources:
  // bucket with object, local path, or an existing version. PackageSource relies on this choice
  // being settled. package-sha256 is in no group, so leaving it out is accepted; it is sent only
  // with the bucket form.
  Error Validate() const {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "runtime"));
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "entrypoint"));
    return flags::ExactlyOneGroupChanged(
        *fs_, true, {{"package-bucket-name", "package-object-name"}, {"source-path"}, {"source-version-id"}});
  }

  // The network and the subnets, each name looked up in its own call.
  Error ResolveConnectivity(const framework::Context& ctx, const config::Config& config, sdk::SDK& sdk,
                            fn::CreateFunctionVersionRequest& request) const {
    // Work on copies, as the method is const and the bound flag values stay as the user gave them.
    // A looked-up network replaces the ID, while looked-up subnets are added after the given ones:
    // subnet ID a with names b and c gives a, then the IDs of b and c. Duplicates are kept.
    std::string network_id = network_id_;
    std::vector<std::string> subnets = subnet_ids_;
    // Searches the configured folder and writes the ID found to out. The constructor parameter is
    // auto so that the network and subnet resolvers can share this lambda. It captures by
    // reference and must not outlive this call.
    auto lookup = [&](const std::string& name, auto ctor, std::string* out) {
      return resolver::ResolveOne(ctx, sdk,
                        resolver::NameInFolderResolver(name, config.FolderID, ctor, {sdk::sdkresolvers::Out(out)}));
    };
    if (!network_name_.empty()) {
      ORU_RETURN_IF_ERROR(lookup(network_name_, sdk::sdkresolvers::NetworkResolver, &network_id));
    }
    for (const auto& name : subnet_names_) {
      // Declared inside the loop, so each lookup starts from an empty string and can't inherit the
      // previous subnet's ID.
      std::string id;
      ORU_RETURN_IF_ERROR(lookup(name, sdk::sdkresolvers::SubnetResolver, &id));
      subnets.push_back(id);
    }
    // A null Error means success. Returning here matters because mutable_connectivity creates the
    // submessage merely by being called; without the check, a version with no network flags would
    // be sent with an empty connectivity. Subnets alone are enough to go on, with an empty network
    // ID.
    if (network_id.empty() && subnets.empty()) return nullptr;
    request.mutable_connectivity()->set_network_id(network_id);
    for (const auto& s : subnets) request.mutable_connectivity()->add_subnet_id(s);
    return nullptr;
  }

  // Fills in one package source, told by which flag was given and not by its value. It must follow
  // Validate: when neither the bucket nor the path flag was given, the source version is taken
  // without a further check.
  Error PackageSource(framework::Deps& deps, fn::CreateFunctionVersionRequest& request) const {
    if (fs_->Changed("package-bucket-name")) {
      auto* package = request.mutable_package();
      package->set_bucket_name(bucket_);
      package->set_object_name(object_);
      package->set_sha256(sha256_);
      return nullptr;
    }
    if (!fs_->Changed("source-path")) {
      request.set_version_id(source_version_);
      return nullptr;
    }
    // Failure comes in two forms: an error when the path can't be packed, and a good result marked
    // too_large when the limit is passed. Both must be checked before the bytes are used.
    auto zipped = pkgcommon::ZipPathToBytes(source_path_, pkgcommon::kMaxInlineSize);
    if (!zipped.ok()) {
      deps.Log()->Debug(fmt::format("Can't zip given source path '{}': {}", source_path_,
                                    fendral::errors::TextOf(zipped.error())));
      return zipped.error();
    }
    if (zipped->too_large) {
      // Packing stopped as soon as the archive passed the limit: the size is
      // the one reached then.
      deps.Log()->Debug(fmt::format("Zip archive content size {} exceeds the maximum size {}", zipped->size,
                                    pkgcommon::kMaxInlineSize));
      // The limit is written out in this text, so a change to kMaxInlineSize needs a change here
      // as well.
      return fendral::errors::Plain(
          "zip archive content exceeds the maximum size 3.5 MB, use object storage to upload the content");
    }
    // Moved, not copied, as the archive may be megabytes long; zipped is not read afterwards.
    request.set_content(std::move(zipped->bytes));
    return nullptr;
  }

  std::shared_ptr<resolver::Flag> function_;
  opwait::Syncer syncer_ = opwait::Syncer::Named("zarvok.cloud.serverless.functions.v1.Version");
  // Not owned: the flag set given to BindFlags must still be alive when Run calls Validate and
  // PackageSource, which read through this pointer.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string runtime_;
  std::string entrypoint_;
  int64_t memory_ = 0;
  std::optional<google::protobuf::Duration> timeout_;
  std::string service_account_id_;
  std::string bucket_;
  std::string object_;
  std::string sha256_;
  std::string source_path_;
  std::string source_version_;
  std::string description_;
  std::map<std::string, std::string> environment_;
  std::vector<std::string> tags_;
  std::string network_name_;
  std::string network_id_;
  std::vector<std::string> subnet_names_;
  std::vector<std::string> subnet_ids_;
  OptionGroups options_;
  int64_t tmpfs_size_ = 0;
};

}  // namespace

// Each call gives a new object with its own flag values, so commands built separately share no
// state. The class itself is local to this file and is reached only through the BindRunner
// interface.
std::shared_ptr<framework::BindRunner> NewVersionCreate() { return std::make_shared<VersionCreate>(); }

}  // namespace cli::public_::serverless::functions::version
