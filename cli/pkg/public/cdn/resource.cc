// The `resource` subgroup of `cdn`: delivery sites with their origin,
// certificate and options, and the folder's provider CNAME.
#include <cstdio>
#include <cstdlib>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/public/cdn/internal/opt_bool_flag.h"
#include "cli/pkg/public/cdn/resource_options.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/gen/cdn/cdn.h"
#include "zarvok/cloud/cdn/v1/resource_service.oru.pb.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::cdn::v1::Resource;
using ::zarvok::cloud::cdn::v1::ResourceServiceClient;
using ::zarvok::cloud::cdn::v1::SSLTargetCertificate;
namespace rc = resourcecmd;
namespace clierrors = framework::clierrors;

// Both the Uses entries, through Method, and the delete command, through ResourceKind, name the
// service with this string, so a change here reaches every method path in the group.
constexpr const char* kService = "zarvok.cloud.cdn.v1.ResourceService";
// Appended to the usage of the four flags that choose an origin. It starts with a newline because
// each of those texts is a single line without one. The companion flags for bucket name and
// balancer id carry their own text instead, since they don't choose anything.
constexpr const char* kOriginChoice =
    "\nSpecify one of --origin-group-id, --origin-custom-source, --origin-bucket-source, --origin-balancer-source";

// Describes the resource to the generic delete command. The object is built on the first call and
// deliberately left allocated, so references to it stay valid until the process ends and no
// destructor runs at exit. The description is held as a pointer, which relies on
// ResourceDescription returning a reference to an object that lives as long.
const rc::Kind& ResourceKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &ResourceDescription(),
      .service = kService,
      .id_field = "resource_id",
      .resource = "zarvok.cloud.cdn.v1.Resource",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

// Builds the full method name for Uses: "Get" becomes "zarvok.cloud.cdn.v1.ResourceService.Get".
std::string Method(const char* name) { return std::string(kService) + "." + name; }

// --no-options: resources are shown without their options.
void DropOptions(bool no_options, std::vector<Resource>& resources) {
  // The options are removed from the replies after they arrive; the requests are the same with and
  // without the flag. Clearing makes the field absent rather than leaving an empty message.
  if (!no_options) return;
  for (auto& r : resources) r.clear_options();
}

// Fetches the given resources one call at a time, in the order Collect returned the ids. The first
// failing call ends the run with its error, so resources fetched before it are not shown.
class ResourceGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Bool(&no_options_, "no-options", "", false, "Enable resource view without options");
    ids_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    RunStart run;
    // Get needs no folder, so the configuration is not asked for. Commands that read
    // run.config.FolderID must use the form of Load without this argument.
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps, /*with_config=*/false));
    // Collect takes the SDK, which is why it has to come after Load.
    ORU_ASSIGN_OR_RETURN(auto ids, ids_.Collect(ctx, *run.sdk, args));
    auto client = run.sdk->CDN().Resource();
    std::vector<Resource> found;
    for (const auto& id : ids) {
      ::zarvok::cloud::cdn::v1::GetResourceRequest req;
      req.set_resource_id(id);
      ORU_ASSIGN_OR_RETURN(Resource resource, client.Get(ctx, req));
      found.push_back(std::move(resource));
    }
    DropOptions(no_options_, found);
    return OneOrList(found);
  }

  std::vector<rc::MethodUse> Uses() const override {
    // The reply of Get is the resource itself, hence the path "."; List names the repeated field
    // that holds the resources instead.
    return {{.method = Method("Get"), .request_fields = {"resource_id"}, .listed = "."}};
  }

 private:
  bool no_options_ = false;
  IdList ids_{ResourceDescription()};
};

// List: the first page, its size the --limit as given.
class ResourceList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    limit_.BindFlags(fs);
    fs.Bool(&no_options_, "no-options", "", false, "Enable resource view without options");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ::zarvok::cloud::cdn::v1::ListResourcesRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_page_size(limit_.Limit);
    ORU_ASSIGN_OR_RETURN(auto reply, run.sdk->CDN().Resource().List(ctx, req));
    // Copied out of the reply into a vector so that DropOptions, which edits its argument in
    // place, serves both List and Get.
    std::vector<Resource> resources(reply.resources().begin(), reply.resources().end());
    DropOptions(no_options_, resources);
    return encoder::Value::List(resources);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("List"),
             .request_fields = {"folder_id", "page_size"},
             .reply_fields = {"resources"},
             .listed = "resources"}};
  }

 private:
  listcmd::LimitFlag limit_;
  bool no_options_ = false;
};

// The certificate flags of create and update; the first that holds wins.
class SslCert {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    // Kept because Check asks which flags were given, something the bound values alone can't tell.
    // The flag set is not owned: it must outlive this object's use, and BindFlags must run before
    // Check.
    fs_ = &fs;
    fs.Bool(&dont_use_, "dont-use-ssl-cert", "", false,
            "Don't use SSL certificate.\nMutually exclusive with --lets-encrypt-gcore-ssl-cert, "
            "--cert-manager-ssl-cert-id");
    fs.Bool(&lets_encrypt_, "lets-encrypt-gcore-ssl-cert", "", false,
            "Use Lets Encrypt GCore certificate.\nMutually exclusive with --dont-use-ssl-cert, "
            "--cert-manager-ssl-cert-id");
    fs.String(&cm_id_, "cert-manager-ssl-cert-id", "", "",
              "Certificate Manager certificate id.\nMutually exclusive with --dont-use-ssl-cert, "
              "--lets-encrypt-gcore-ssl-cert");
  }
  // A certificate switch counts whatever its value; only a true one is chosen.
  Error Check() const {
    // Counts flags given, not flags that are true: --dont-use-ssl-cert=false beside
    // --cert-manager-ssl-cert-id=abc makes two and is refused, although ApplyTo would see just one
    // choice there.
    return flags::MaxOneFlagChanged(*fs_,
                                    {"dont-use-ssl-cert", "lets-encrypt-gcore-ssl-cert", "cert-manager-ssl-cert-id"});
  }
  // Sets the request's certificate, when one is asked for.
  template <class Request>
  void ApplyTo(Request& request) const {
    // Each branch calls mutable_ssl_certificate, and that call alone makes the field present in
    // the request. When no branch holds, the field stays absent, so an update says nothing about
    // the certificate. A switch given as false, or an empty id, ends up there too.
    if (dont_use_) {
      request.mutable_ssl_certificate()->set_type(::zarvok::cloud::cdn::v1::DONT_USE);
    } else if (lets_encrypt_) {
      request.mutable_ssl_certificate()->set_type(::zarvok::cloud::cdn::v1::LETS_ENCRYPT_GCORE);
    } else if (!cm_id_.empty()) {
      SSLTargetCertificate* cert = request.mutable_ssl_certificate();
      cert->set_type(::zarvok::cloud::cdn::v1::CM);
      // The id sits at ssl_certificate.data.cm.id, the second path in kCertPaths; the two must be
      // changed together.
      cert->mutable_data()->mutable_cm()->set_id(cm_id_);
    }
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  bool dont_use_ = false;
  bool lets_encrypt_ = false;
  std::string cm_id_;
};

// Request paths that ApplyTo can write, reported for create and update alike by
// ResourceWriteFlags::AddPaths.
constexpr const char* kCertPaths[] = {"ssl_certificate.type", "ssl_certificate.data.cm.id"};

// The origin of a new resource: an origin group or one source.
class ResourceOrigin {
 public:
  // The strings are built with std::string because two C string constants can't be joined with a
  // plus sign. Like SslCert, this class keeps a pointer to the flag set for Check and Request, so
  // it must be bound first.
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    fs.Int64(&group_id_, "origin-group-id", "", 0, std::string("Origin group ID.") + kOriginChoice);
    fs.String(&custom_, "origin-custom-source", "", "", std::string("Origin custom source.") + kOriginChoice);
    fs.String(&bucket_, "origin-bucket-source", "", "", std::string("Origin bucket source.") + kOriginChoice);
    fs.String(&bucket_name_, "origin-bucket-name", "", "",
              "Origin bucket name.\nMandatory argument for --origin-bucket-source");
    fs.String(&balancer_, "origin-balancer-source", "", "", std::string("Origin balancer source.") + kOriginChoice);
    fs.String(&balancer_id_, "origin-balancer-id", "", "",
              "Origin balancer id.\nMandatory argument for --origin-balancer-source");
  }

  Error Check() const {
    // Exactly one way of naming the origin has to be given. Request depends on this: with two it
    // would silently take the first in its own order, and with none it would abort.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(
        *fs_, {"origin-group-id", "origin-custom-source", "origin-bucket-source", "origin-balancer-source"}));
    // A bucket or balancer source needs its companion flag, since Request writes both the source
    // and the matching meta entry.
    if (fs_->Changed("origin-bucket-source") && !fs_->Changed("origin-bucket-name")) {
      return clierrors::New("bucket name should be set for bucket source");
    }
    if (fs_->Changed("origin-balancer-source") && !fs_->Changed("origin-balancer-id")) {
      return clierrors::New("balancer id should be set for balancer source");
    }
    return {};
  }

  ::zarvok::cloud::cdn::v1::CreateResourceRequest::Origin Request() const {
    ::zarvok::cloud::cdn::v1::CreateResourceRequest::Origin origin;
    // Branches on whether a flag was given, as Check does, and not on its value. An explicit
    // --origin-group-id=0 therefore still selects the group branch and sends 0, where a test for
    // non-zero would fall through to the abort.
    if (fs_->Changed("origin-group-id")) {
      origin.set_origin_group_id(group_id_);
    } else if (fs_->Changed("origin-custom-source")) {
      origin.mutable_origin_source_params()->set_source(custom_);
    } else if (fs_->Changed("origin-bucket-source")) {
      // Bucket, balancer and custom origins share the same source field. The meta entry is what
      // tells them apart: a bucket name, a balancer id, or no meta at all for a custom source.
      origin.mutable_origin_source_params()->set_source(bucket_);
      origin.mutable_origin_source_params()->mutable_meta()->mutable_bucket()->set_name(bucket_name_);
    } else if (fs_->Changed("origin-balancer-source")) {
      origin.mutable_origin_source_params()->set_source(balancer_);
      origin.mutable_origin_source_params()->mutable_meta()->mutable_balancer()->set_id(balancer_id_);
    } else {
      // Reached only when no origin flag was given, which Check has already turned into an
      // ordinary error. Getting here means Request was called without Check, so the process stops
      // instead of sending a resource with no origin.
      std::fprintf(stderr, "misconfiguration of resource origin flags\n");
      std::abort();
    }
    return origin;
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  int64_t group_id_ = 0;
  std::string custom_;
  std::string bucket_;
  std::string bucket_name_;
  std::string balancer_;
  std::string balancer_id_;
};

constexpr const char* kOriginProtocolUsage = "Origin protocol. Valid values: HTTP, HTTPS, MATCH.";

// What create and update share after their own flags: the protocol, the
// active state, the certificate, the options and --async.
class ResourceWriteFlags {
 public:
  // The update switch is passed on to the options, where it decides which flags exist and how they
  // are checked and sent.
  explicit ResourceWriteFlags(bool update) : options_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& active_usage) {
    flags::CommandLineFlags cl(fs);
    // Starts as unspecified, and the callers treat that differently: create insists that the flag
    // was given, while update leaves the protocol out of the request.
    flags::EnumVar(cl, &origin_protocol_, "origin-protocol", ::zarvok::cloud::cdn::v1::ORIGIN_PROTOCOL_UNSPECIFIED,
                   kOriginProtocolUsage);
    // An optional flag rather than a plain bool, so that --active=false can be told from no flag
    // at all. The pointer is null until this line runs, and Fill dereferences it.
    active_ = internal::OptionalBoolVar(fs, "active", active_usage);
    cert_.BindFlags(fs);
    options_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }
  Error Check() const {
    ORU_RETURN_IF_ERROR(cert_.Check());
    return options_.CheckFlags();
  }
  // The active state when given, the certificate and the options.
  template <class Request>
  Error Fill(Request& req) const {
    // With --active=false the wrapper is present and holds false; without the flag the wrapper is
    // absent. Calling mutable_active outside the condition would turn "not given" into "false".
    if (active_->IsSet()) req.mutable_active()->set_value(active_->Value());
    cert_.ApplyTo(req);
    // Building the options can still fail after Check has passed, for example on an unknown
    // rewrite flag or policy type. The active state and certificate are already in the request by
    // then, so a caller must drop the request on error, as both Run methods do by returning.
    ORU_ASSIGN_OR_RETURN(*req.mutable_options(), options_.Request());
    return {};
  }
  ::zarvok::cloud::cdn::v1::OriginProtocol protocol() const { return origin_protocol_; }
  opwait::OperationWaiter Waiter(const framework::Context& ctx, framework::Deps& deps) {
    return syncer_.Sync(ctx, deps);
  }
  // Static, so that Uses can list the paths without any flags being bound. It appends to what the
  // command has already put in the entry.
  static void AddPaths(rc::MethodUse& use) {
    use.request_fields.insert(use.request_fields.end(), {"origin_protocol", "active"});
    use.request_fields.insert(use.request_fields.end(), std::begin(kCertPaths), std::end(kCertPaths));
    for (auto& p : ResourceOptionsFlags::Paths()) use.request_fields.push_back(p);
  }

 private:
  ::zarvok::cloud::cdn::v1::OriginProtocol origin_protocol_ = ::zarvok::cloud::cdn::v1::ORIGIN_PROTOCOL_UNSPECIFIED;
  std::shared_ptr<internal::OptionalBoolFlag> active_;
  SslCert cert_;
  ResourceOptionsFlags options_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Resource>();
};

// Checks the whole command line before loading anything, then builds one request and waits on the
// operation it starts. The order of the checks decides which error a user sees when several apply:
// origin, protocol, certificate, options, then the name.
class ResourceCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&cname_, "cname", "", "", "CNAME");
    origin_.BindFlags(fs);
    fs.StringArray(&secondary_hostnames_, "secondary-hostnames", "", {}, "List of secondary hostnames.");
    write_.BindFlags(fs, "Specifies if create resource in active state. True by default");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(origin_.Check());
    // The protocol has no usable default here, so the flag itself is required. Testing the value
    // would not separate a missing flag from one that was given as unspecified.
    if (!fs_->Changed("origin-protocol")) return clierrors::New("--origin-protocol is not set");
    ORU_RETURN_IF_ERROR(write_.Check());
    if (!args.empty()) {
      // The name may come from the argument or from --cname, but not both. The argument is copied
      // into cname_, so the request below has a single place to read it from. args holds at most
      // one entry because the command is declared with MaximumNArgs(1).
      if (!cname_.empty()) return clierrors::New("positional argument can not be used with flag '--cname'");
      cname_ = args.front();
    }
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ::zarvok::cloud::cdn::v1::CreateResourceRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_cname(cname_);
    *req.mutable_origin() = origin_.Request();
    // The wrapper comes into being with the first name added, so with no names the field stays
    // absent from the request.
    for (const auto& h : secondary_hostnames_) req.mutable_secondary_hostnames()->add_values(h);
    req.set_origin_protocol(write_.protocol());
    ORU_RETURN_IF_ERROR(write_.Fill(req));
    auto waiter = write_.Waiter(ctx, deps);
    return waiter.Wait(run.sdk->CDN().Resource().Create(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // The three source flags all point at the same request path. That is consistent because
    // ResourceOrigin::Check lets just one of them through.
    rc::MethodUse use{
        .method = Method("Create"),
        .request_fields = {"folder_id", "cname", "origin.origin_group_id", "origin.origin_source_params.source",
                           "origin.origin_source_params.meta.bucket.name",
                           "origin.origin_source_params.meta.balancer.id", "secondary_hostnames.values"},
        .fills = {{"cname", "cname"},
                  {"origin-custom-source", "origin.origin_source_params.source"},
                  {"origin-bucket-source", "origin.origin_source_params.source"},
                  {"origin-bucket-name", "origin.origin_source_params.meta.bucket.name"},
                  {"origin-balancer-source", "origin.origin_source_params.source"},
                  {"origin-balancer-id", "origin.origin_source_params.meta.balancer.id"},
                  {"secondary-hostnames", "secondary_hostnames.values"}}};
    ResourceWriteFlags::AddPaths(use);
    return {use};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string cname_;
  ResourceOrigin origin_;
  std::vector<std::string> secondary_hostnames_;
  ResourceWriteFlags write_{/*update=*/false};
};

// Update: only what was given is sent, as wrapper values and option
// messages; what is left unset stays as it is.
class ResourceUpdate : public framework::BindRunner, public rc::Described {
 public:
  // id_ is created here but gets its value only when Run resolves it from the arguments.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    id_ = ResourceDescription().BindNamelessArg(fs);
    fs.Int64(&origin_group_id_, "origin-group-id", "", 0, "Origin group id");
    fs.StringArray(&secondary_hostnames_, "secondary-hostnames", "", {},
                   "List of secondary hostnames.\nMutually exclusive with --clear-secondary-hostnames");
    fs.Bool(&clear_secondary_hostnames_, "clear-secondary-hostnames", "", false,
            "Clear secondary hostnames.\nMutually exclusive with --secondary-hostnames");
    write_.BindFlags(fs, "Specifies if resource is in active state.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // As with the certificate flags, giving both is refused whatever the value of the clear
    // switch.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"secondary-hostnames", "clear-secondary-hostnames"}));
    ORU_RETURN_IF_ERROR(write_.Check());
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps, /*with_config=*/false));
    // Must come before id_->ID() is read. It also needs the loaded SDK, so its place between Load
    // and the request is fixed.
    ORU_RETURN_IF_ERROR(ResolveOne(ctx, *run.sdk, id_->Resolver(args)));
    ::zarvok::cloud::cdn::v1::UpdateResourceRequest req;
    req.set_resource_id(id_->ID());
    // Zero stands for "not given" here, unlike in create, where the flag's presence decides. An
    // explicit --origin-group-id=0 leaves the origin group out of the request.
    if (origin_group_id_ != 0) req.mutable_origin_group_id()->set_value(origin_group_id_);
    if (!secondary_hostnames_.empty()) {
      for (const auto& h : secondary_hostnames_) req.mutable_secondary_hostnames()->add_values(h);
    } else if (clear_secondary_hostnames_) {
      // Calling mutable_ with nothing added makes an empty but present list, and that is how
      // "remove all names" is sent. An absent field means "leave as is", so this line has an
      // effect even though its result is unused.
      req.mutable_secondary_hostnames();
    }
    // The member starts as the unspecified value and keeps it when the flag is absent; in that
    // case the protocol is not set and stays unchanged.
    if (write_.protocol() != 0) req.set_origin_protocol(write_.protocol());
    ORU_RETURN_IF_ERROR(write_.Fill(req));
    auto waiter = write_.Waiter(ctx, deps);
    return waiter.Wait(run.sdk->CDN().Resource().Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method("Update"),
                      .request_fields = {"resource_id", "origin_group_id", "secondary_hostnames.values"},
                      .fills = {{"secondary-hostnames", "secondary_hostnames.values"}}};
    ResourceWriteFlags::AddPaths(use);
    return {use};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::NamelessArg> id_;
  int64_t origin_group_id_ = 0;
  std::vector<std::string> secondary_hostnames_;
  bool clear_secondary_hostnames_ = false;
  ResourceWriteFlags write_{/*update=*/true};
};

// Asks for the CNAME of the configured folder, not of a single resource. That is why it has no
// flags or arguments and why Load is called with the configuration.
class ResourceGetProviderCName : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ::zarvok::cloud::cdn::v1::GetProviderCNameRequest req;
    req.set_folder_id(run.config.FolderID);
    ORU_ASSIGN_OR_RETURN(auto reply, run.sdk->CDN().Resource().GetProviderCName(ctx, req));
    return encoder::Value::Of(reply);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("GetProviderCName"), .request_fields = {"folder_id"}}};
  }
};

}  // namespace

// Assembles the command tree; each runner is a fresh object that holds the flag values of its
// command. Create allows no argument at all because the name can come from --cname, and
// ResourceCreate::Run settles the two. Get and delete set no argument limit, as they take several
// ids. Delete has no class here: it is built from ResourceKind.
Command ResourceCommand() {
  return Command{
      .use = "resource",
      .short_help = "Manage CDN resources",
      .sub_commands =
          {
              Command{
                  .use = "get <RESOURCE-ID> [<RESOURCE-ID>...] [Flags...] [Global Flags...]",
                  .short_help = "Show information about resource",
                  .bind_runner = std::make_shared<ResourceGet>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List resources in the specified folder",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ResourceList>(),
              },
              Command{
                  .use = "create <CNAME> [Flags...] [Global Flags...]",
                  .short_help = "Create resource",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<ResourceCreate>(),
              },
              Command{
                  .use = "update <RESOURCE-ID> [Flags...] [Global Flags...]",
                  .short_help = "Update resource",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<ResourceUpdate>(),
              },
              Command{
                  .use = "get-provider-cname [Global Flags...]",
                  .short_help = "Get provider CNAME",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ResourceGetProviderCName>(),
              },
              Command{
                  .use = "delete <RESOURCE-ID> [<RESOURCE-ID>...] [Global Flags...]",
                  .short_help = "Delete resource.",
                  .bind_runner = rc::Delete(ResourceKind()),
              },
          },
  };
}

}  // namespace cli::public_::cdn
