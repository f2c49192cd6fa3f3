// Backend groups: the sets of HTTP, gRPC or stream backends with a session
// affinity that routes and stream listeners send traffic to, and the commands
// that add, change and remove one backend of a group.
#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/backend_specs.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

// Paired with an RPC name in Method(), both when the update rows bind their flags and when the
// runners declare their calls in Uses().
constexpr const char* kService = "BackendGroupService";

// Renders a group's session affinity for the table cell, taking the first one present: header,
// then cookie, then connection. A header affinity on X-User gives "header(X-User)", and a group
// with none of them gives "NONE".
template <class G>
std::string Affinity(const G& g) {
  // The stream group drops this branch at compile time, so the header and cookie accessors are not
  // even looked up on its type; it goes straight to the connection check.
  if constexpr (!std::is_same_v<G, v1::StreamBackendGroup>) {
    if (g.has_header()) return fmt::format("header({})", g.header().header_name());
    if (g.has_cookie()) return fmt::format("cookie({})", g.cookie().name());
  }
  // Reached by a stream group, or by an HTTP or gRPC group with neither header nor cookie.
  // Presence is what counts here: a connection message with source_ip unset still prints as
  // "connection(source_ip=false)", not as "NONE".
  if (!g.has_connection()) return "NONE";
  return fmt::format("connection(source_ip={})", g.connection().source_ip() ? "true" : "false");
}

// Each column is a label with a function from group to text. The last three columns depend on the
// group's backend kind and need a fallback, because a group can exist with no kind set.
void RegisterBackendGroupTable() {
  encoder::MustRegisterTableEncoder<v1::BackendGroup>({
      {"ID", [](const v1::BackendGroup& g) { return g.id(); }},
      {"NAME", [](const v1::BackendGroup& g) { return g.name(); }},
      {"CREATED", [](const v1::BackendGroup& g) { return encoder::PrintTimestamp(g.created_at()); }},
      {"BACKEND TYPE",
       [](const v1::BackendGroup& g) -> std::string {
         if (g.has_http()) return "HTTP";
         if (g.has_grpc()) return "gRPC";
         if (g.has_stream()) return "Stream";
         return "UNSPECIFIED";
       }},
      {"BACKEND COUNT",
       [](const v1::BackendGroup& g) {
         // A group without a kind counts as 0 backends, so the column stays numeric even where the
         // type column says UNSPECIFIED.
         int n = g.has_http()     ? g.http().backends_size()
                 : g.has_grpc()   ? g.grpc().backends_size()
                 : g.has_stream() ? g.stream().backends_size()
                                  : 0;
         return std::to_string(n);
       }},
      {"AFFINITY",
       [](const v1::BackendGroup& g) -> std::string {
         // Each call picks the Affinity instance for its own message type. A typed group without
         // affinity shows NONE, while an untyped group shows UNSPECIFIED, so the two cases can be
         // told apart in the table.
         if (g.has_http()) return Affinity(g.http());
         if (g.has_grpc()) return Affinity(g.grpc());
         if (g.has_stream()) return Affinity(g.stream());
         return "UNSPECIFIED";
       }},
  });
}

// Updates the group itself, not its backends. Plain fields go out as a masked update, but a new
// affinity needs a read first: affinity sits inside the HTTP, gRPC or stream part of the group,
// and the flags don't tell which of them the group has.
class BackendGroupUpdate : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    group_ = BackendGroupDescription().BindArg(flags);
    syncer_ = opwait::Syncer::For<v1::BackendGroup>();
    syncer_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
    rows_.BindFlags(fs, Method(kService, "Update"));
    // The three affinity objects must exist before the flags are bound to them. They are shared
    // with the flag set, which fills them during parsing, and Run reads the result through
    // Parsed().
    conn_ = std::make_shared<ConnectionAffinity>();
    cookie_ = std::make_shared<CookieAffinity>();
    header_ = std::make_shared<HeaderAffinity>();
    flags::KeyValueFlagSetVar(fs, conn_, "connection-affinity", "Connection affinity type for backend-group.");
    flags::KeyValueFlagSetVar(fs, cookie_, "cookie-affinity", "Cookie affinity type for backend-group.");
    flags::KeyValueFlagSetVar(fs, header_, "header-affinity", "Header affinity type for backend-group.");
    fs.Bool(&clean_, "clean-session-affinity", "", false, "Clean session affinity value");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // At most one of these flags may be given. The later count of affinity flags relies on this:
    // after the check it can only be 0 or 1.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(
        mask_, {"clean-session-affinity", "connection-affinity", "header-affinity", "cookie-affinity"}));
    v1::UpdateBackendGroupRequest request;
    // The mask is built before the session starts, so an error in the flags is returned without
    // any remote call. At this point affinity paths still carry the "http." prefix, whatever the
    // group's kind is.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // Turns the argument into a group ID. group_->ID() is used for the Get and the Update below,
    // so both have to stay after this step.
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, [&] {
      std::vector<resolver::ResolverPtr> r;
      r.push_back(group_->Resolver(run.config, args));
      return r;
    }()));
    auto client = run.sdk->ApplicationLoadBalancer().BackendGroup();
    // Only an affinity change pays for the extra Get. When just the name, description or labels
    // change, the request goes out with no http, grpc or stream part.
    if (flags::CountFlagsChanged(mask_, {"connection-affinity", "header-affinity", "cookie-affinity"}) == 1) {
      v1::GetBackendGroupRequest get;
      get.set_backend_group_id(group_->ID());
      ORU_ASSIGN_OR_RETURN(v1::BackendGroup group, client.Get(ctx, get));
      std::string prefix;
      // The current part of the group is copied into the request and only its affinity is
      // overwritten, so the backends in the message remain those just read. The prefix is
      // remembered to correct the mask afterwards.
      if (group.has_http()) {
        *request.mutable_http() = group.http();
        SetAffinity(*request.mutable_http());
        prefix = "http.";
      } else if (group.has_grpc()) {
        *request.mutable_grpc() = group.grpc();
        SetAffinity(*request.mutable_grpc());
        prefix = "grpc.";
      } else if (group.has_stream()) {
        // This can't be checked along with the other flags, since the group's kind is known only
        // after the Get. Nothing has been changed yet when the error is returned.
        if (!mask_.Changed("connection-affinity")) {
          return clierrors::Newf(
              "only connection affinity can be set for stream backend group (id = '{}')", group.id());
        }
        *request.mutable_stream() = group.stream();
        *request.mutable_stream()->mutable_connection() = conn_->Parsed();
        prefix = "stream.";
      } else {
        // With no kind there is no message to put the affinity in and no valid prefix for the mask
        // path, so the command stops before the update.
        return clierrors::Newf("Failed to update session affinity for untyped backend group (id = '{}')",
                               group.id());
      }
      // Moves the affinity path to the group's real kind. With --cookie-affinity on a gRPC group,
      // "http.cookie" loses its first 5 characters, "http.", and becomes "grpc.cookie". Paths such
      // as "name" or "labels" don't match and stay as they are; for an HTTP group the rewrite
      // changes nothing.
      for (auto& path : *request.mutable_update_mask()->mutable_paths()) {
        if (path.starts_with("http.")) path = prefix + path.substr(5);
      }
    }
    request.set_backend_group_id(group_->ID());
    // Copies the values of the plain rows into the request. The affinity parts were filled above,
    // as they are not part of rows_.
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.Update(ctx, request));
  }

  // Declares the calls Run can make and the request fields and mask paths they fill. It has to
  // follow Run: a new flag or field there needs its entry here, except that rows and mask table
  // entries are picked up by the loops.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse update{.method = Method(kService, "Update"),
                         .request_fields = {"backend_group_id", "update_mask", "http", "grpc", "stream"},
                         .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) update.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) update.mask.emplace_back(flag, path);
    // The table knows only the "http." paths, so paths that arise from the rewrite in Run are
    // listed by hand.
    update.mask.emplace_back("cookie-affinity", "grpc.cookie");
    update.mask.emplace_back("connection-affinity", "stream.connection");
    return {{.method = Method(kService, "Get"), .request_fields = {"backend_group_id"}}, update};
  }

 private:
  // The rows' paths and the affinities' (under http; the run moves them to
  // the group's own kind).
  flags::MaskTable MaskTable() const {
    // Starts from the entries of the rows, so a field added to rows_ gets its mask path without a
    // change here. Run and Uses() both read this table.
    flags::MaskTable table = rows_.MaskTable();
    table["connection-affinity"] = "http.connection";
    table["cookie-affinity"] = "http.cookie";
    table["header-affinity"] = "http.header";
    return table;
  }

  // Serves the HTTP and gRPC parts, which take all three affinities. The stream part has its own
  // line in Run, as it takes a connection affinity only. Since at most one flag passes the check
  // in Run, at most one of these lines acts.
  template <class G>
  void SetAffinity(G& g) const {
    if (mask_.Changed("connection-affinity")) *g.mutable_connection() = conn_->Parsed();
    if (mask_.Changed("cookie-affinity")) *g.mutable_cookie() = cookie_->Parsed();
    if (mask_.Changed("header-affinity")) *g.mutable_header() = header_->Parsed();
  }

  std::shared_ptr<resolver::Arg> group_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_;
  // The new-name flag states its path because the request field is called "name"; the flag is
  // named differently from the field it fills.
  rc::pieces::FieldValues rows_{{{.flag = "new-name", .usage = "A new name of the backend group.", .path = "name"},
                                 {.flag = "description", .usage = "A description of the backend group."},
                                 {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}};
  std::shared_ptr<ConnectionAffinity> conn_;
  std::shared_ptr<CookieAffinity> cookie_;
  std::shared_ptr<HeaderAffinity> header_;
  bool clean_ = false;
};

// The three backend kinds: the request option, the extra flag and the texts.
template <class B>
struct BackendKind;
// kOption does double duty: it names the request field and is the first segment of every mask and
// fill path for this kind, so it must match the field that Set writes. The primary template has no
// body, so using a type without a specialization fails to compile.
template <>
struct BackendKind<v1::HttpBackend> {
  static constexpr const char* kOption = "http";
  static constexpr const char* kProtocol = "HTTP";
  // The two overloads let the add and update runners share one call. The backend is taken by value
  // and moved into the request, so callers hand it over with std::move and must not read it
  // afterwards.
  static void Set(v1::AddBackendRequest& r, v1::HttpBackend b) { *r.mutable_http() = std::move(b); }
  static void Set(v1::UpdateBackendRequest& r, v1::HttpBackend b) { *r.mutable_http() = std::move(b); }
};
// Same shape as the HTTP kind. kProtocol is the spelling shown to users in flag help, "gRPC", and
// is kept apart from the lower-case path segment "grpc".
template <>
struct BackendKind<v1::GrpcBackend> {
  static constexpr const char* kOption = "grpc";
  static constexpr const char* kProtocol = "gRPC";
  static void Set(v1::AddBackendRequest& r, v1::GrpcBackend b) { *r.mutable_grpc() = std::move(b); }
  static void Set(v1::UpdateBackendRequest& r, v1::GrpcBackend b) { *r.mutable_grpc() = std::move(b); }
};
// The stream kind writes the "stream" field, so for example the port of such a backend has the
// mask path "stream.port".
template <>
struct BackendKind<v1::StreamBackend> {
  static constexpr const char* kOption = "stream";
  static constexpr const char* kProtocol = "Stream";
  static void Set(v1::AddBackendRequest& r, v1::StreamBackend b) { *r.mutable_stream() = std::move(b); }
  static void Set(v1::UpdateBackendRequest& r, v1::StreamBackend b) { *r.mutable_stream() = std::move(b); }
};

// The flags of text a backend of the kind takes as typed.
template <class B>
std::vector<std::pair<std::string, std::string>> BackendFills() {
  // For the gRPC kind this yields "grpc.name", "grpc.tls.sni" and
  // "grpc.target_groups.target_group_ids".
  const std::string k = BackendKind<B>::kOption;
  return {
      {"name", k + ".name"}, {"tls-sni", k + ".tls.sni"}, {"target-group-id", k + ".target_groups.target_group_ids"}};
}

// The flags and builder of one backend kind, with its own extra switch.
template <class B>
class KindBackend {
 public:
  // Binds the flags common to all kinds, then the switch of this kind, if it has one. verb goes
  // into the help text of --name, as in "A name of the gRPC backend to add."
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& verb) {
    common_.BindCommonFlags(fs, MakeBackendStrings(BackendKind<B>::kProtocol, verb));
    if constexpr (std::is_same_v<B, v1::HttpBackend>) {
      // Both switches share extra_, which works because one instance is bound for one kind only.
      // The gRPC kind binds no switch and leaves extra_ false.
      fs.Bool(&extra_, "use-http2", "", false, "Enables HTTP2 for the HTTP backend.");
    } else if constexpr (std::is_same_v<B, v1::StreamBackend>) {
      fs.Bool(&extra_, "enable-proxy-protocol", "", false, "Enables Proxy protocol for the Stream backend.");
    }
  }
  // Wraps CommonBackend::Build and adds the kind's switch. The result holds the backend with blank
  // IDs for target groups given by name, together with the resolvers that find them; the caller
  // runs these and then calls FillResolved.
  Result<BuiltBackend<B>> Build(const std::string& folder_id, const flags::FlagSet& changed) {
    ORU_ASSIGN_OR_RETURN(auto built, common_.Build<B>(folder_id, changed));
    // The switch is written even when the flag was not given, as false. On an update it is the
    // mask that tells whether the field was asked for.
    if constexpr (std::is_same_v<B, v1::HttpBackend>) built.backend.set_use_http2(extra_);
    if constexpr (std::is_same_v<B, v1::StreamBackend>) built.backend.set_enable_proxy_protocol(extra_);
    return built;
  }
  // Gives the runners access to the same object that Build uses. That matters for FillResolved,
  // which reads the IDs stored there by the resolvers, and for SetEnableTLS, which has to act
  // before Build.
  CommonBackend& common() { return common_; }

 private:
  CommonBackend common_;
  bool extra_ = false;
};

// Adds one backend of kind B to an existing group. The order in Run is fixed: build the backend,
// resolve the group and the target groups, fill in the found IDs, then send.
template <class B>
class AddBackend : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept so that Run can ask which flags were typed, which the bound values alone don't show.
    // The flag set must therefore outlive the call to Run.
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    group_ = BackendGroupDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::BackendGroup>();
    syncer_.BindFlags(fs);
    backend_.BindFlags(fs, "add");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    flags::CommandLineFlags changed(*fs_);
    // Checked before the session starts, so a missing flag costs no remote call.
    ORU_RETURN_IF_ERROR(flags::AllFlagsChanged(changed, {"name", "target-group-id"}));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto built, backend_.Build(run.config.FolderID, changed));
    // The group's resolver and those for target group names run as one batch. Each resolver is
    // moved, so built.resolvers is spent after the loop.
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(group_->Resolver(run.config));
    for (auto& r : built.resolvers) resolvers.push_back(std::move(r));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // Must come after ResolveAll, when the IDs are known, and before the backend is moved into the
    // request. Otherwise target groups given by name would be sent as empty IDs.
    backend_.common().FillResolved(built.backend);
    v1::AddBackendRequest request;
    request.set_backend_group_id(group_->ID());
    BackendKind<B>::Set(request, std::move(built.backend));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().BackendGroup().AddBackend(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "AddBackend"),
             .request_fields = {"backend_group_id", BackendKind<B>::kOption},
             .fills = BackendFills<B>()}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> group_;
  opwait::Syncer syncer_;
  KindBackend<B> backend_;
};

// Changes one backend, found by --name within the group. Unlike the group's own update it does no
// read first: the backend is built from the flags alone, and the mask says which of its fields
// count.
template <class B>
class UpdateBackend : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    group_ = BackendGroupDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::BackendGroup>();
    syncer_.BindFlags(fs);
    backend_.BindFlags(fs, "update");
    mask_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // The name selects the backend to change, and for that reason has no entry in the mask table.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(mask_, "name"));
    v1::UpdateBackendRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    CommonBackend& common = backend_.common();
    // An SNI or CA file implies TLS here. MakeTLS returns nothing while the switch is off, so it
    // has to be turned on before Build, or the mask would name a TLS path with no TLS message
    // behind it.
    if (!common.EnableTLS() && (!common.TLSSNI().empty() || !common.TLSCAFile().empty())) {
      common.SetEnableTLS();
      // The whole TLS setting is replaced: paths below it give way.
      const std::string tls = std::string(BackendKind<B>::kOption) + ".tls";
      std::vector<std::string> paths;
      for (const auto& p : request.update_mask().paths()) {
        // Drops the TLS path and those below it. The test includes the dot so that only true
        // children match. With --weight and --tls-sni on HTTP, "http.backend_weight" and
        // "http.tls.sni" become "http.backend_weight" and "http.tls".
        if (p != tls && !p.starts_with(tls + ".")) paths.push_back(p);
      }
      paths.push_back(tls);
      // Sorting gives the mask the same order whatever was dropped and added.
      std::sort(paths.begin(), paths.end());
      request.mutable_update_mask()->clear_paths();
      for (auto& p : paths) request.mutable_update_mask()->add_paths(p);
    }
    // The mask flag set also serves as the record of typed flags, which Build uses to decide on
    // the weight and the health checks.
    ORU_ASSIGN_OR_RETURN(auto built, backend_.Build(run.config.FolderID, mask_));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(group_->Resolver(run.config));
    for (auto& r : built.resolvers) resolvers.push_back(std::move(r));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // common is a reference to the object that built this backend, so the IDs just resolved are
    // the ones it fills in.
    common.FillResolved(built.backend);
    request.set_backend_group_id(group_->ID());
    BackendKind<B>::Set(request, std::move(built.backend));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().BackendGroup().UpdateBackend(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(kService, "UpdateBackend"),
                      .request_fields = {"backend_group_id", "update_mask", BackendKind<B>::kOption},
                      .fills = BackendFills<B>()};
    // Taken from the same table as the mask in Run, so the declared paths follow it.
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // Several flags may lead to one path. The three health check flags all stand for the single list
  // "healthchecks", and target group IDs and names for the single ID list. As the backend carries
  // only what was typed, giving one of them replaces the whole list rather than adding to it.
  static flags::MaskTable MaskTable() {
    const std::string k = BackendKind<B>::kOption;
    flags::MaskTable table = {
        {"weight", k + ".backend_weight"},
        {"port", k + ".port"},
        {"http-healthcheck", k + ".healthchecks"},
        {"grpc-healthcheck", k + ".healthchecks"},
        {"stream-healthcheck", k + ".healthchecks"},
        {"panic-threshold", k + ".load_balancing_config.panic_threshold"},
        {"locality-aware-routing-percent", k + ".load_balancing_config.locality_aware_routing_percent"},
        {"strict-locality", k + ".load_balancing_config.strict_locality"},
        {"target-group-id", k + ".target_groups.target_group_ids"},
        {"target-group-name", k + ".target_groups.target_group_ids"},
        {"enable-tls", k + ".tls"},
        {"tls-sni", k + ".tls.sni"},
        {"tls-trusted-ca-from-file", k + ".tls.validation_context.trusted_ca_bytes"},
    };
    // The switches exist for one kind each, so their paths are written out in full and added only
    // where KindBackend binds the flag.
    if constexpr (std::is_same_v<B, v1::HttpBackend>) table["use-http2"] = "http.use_http2";
    if constexpr (std::is_same_v<B, v1::StreamBackend>) table["enable-proxy-protocol"] = "stream.enable_proxy_protocol";
    return table;
  }

  std::shared_ptr<resolver::Flag> group_;
  opwait::Syncer syncer_;
  KindBackend<B> backend_;
  flags::MaskFlagSet mask_;
};

// Removes a backend by name. RemoveBackend carries just a group ID and a name, with no kind, so
// Run reads the group first and checks that the name belongs to a backend of kind B.
template <class B>
class DeleteBackend : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    group_ = BackendGroupDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::BackendGroup>();
    syncer_.BindFlags(fs);
    fs.String(&name_, "name", "", "",
              fmt::format("A name of the {} backend within backend group to delete.", BackendKind<B>::kProtocol));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "name"));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(group_->Resolver(run.config));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    auto client = run.sdk->ApplicationLoadBalancer().BackendGroup();
    v1::GetBackendGroupRequest get;
    get.set_backend_group_id(group_->ID());
    ORU_ASSIGN_OR_RETURN(v1::BackendGroup group, client.Get(ctx, get));
    // Without this check delete-grpc-backend could remove a backend of another kind that has the
    // same name. An error here leaves the group untouched.
    if (!Holds(group)) {
      if constexpr (std::is_same_v<B, v1::GrpcBackend>) {
        return clierrors::Newf("failed to find gRPC backend '{}' within backend group (id = '{}')", name_,
                               group_->ID());
      }
      return clierrors::Newf("failed to find backend '{}' within backend group (id = '{}')", name_, group_->ID());
    }
    v1::RemoveBackendRequest request;
    request.set_backend_group_id(group_->ID());
    request.set_backend_name(name_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.RemoveBackend(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "Get"), .request_fields = {"backend_group_id"}},
            {.method = Method(kService, "RemoveBackend"),
             .request_fields = {"backend_group_id", "backend_name"},
             .fills = {{"name", "backend_name"}}}};
  }

 private:
  // True only if the group is of kind B and one of its backends has exactly the given name. A
  // group of another kind gives false before its names are compared, so it is reported as not
  // found.
  bool Holds(const v1::BackendGroup& group) const {
    auto has = [&](const auto& backends) {
      for (const auto& b : backends) {
        if (b.name() == name_) return true;
      }
      return false;
    };
    if constexpr (std::is_same_v<B, v1::HttpBackend>) return group.has_http() && has(group.http().backends());
    if constexpr (std::is_same_v<B, v1::GrpcBackend>) return group.has_grpc() && has(group.grpc().backends());
    if constexpr (std::is_same_v<B, v1::StreamBackend>) return group.has_stream() && has(group.stream().backends());
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> group_;
  opwait::Syncer syncer_;
  std::string name_;
};

// Builds the add, update and delete commands for one kind. word goes into the command name, as in
// "add-http-backend", and proto into the help text.
template <class B>
std::vector<Command> BackendCommands(const std::string& word, const std::string& proto) {
  const std::string one = rc::NameOrID("BACKEND_GROUP").one + rc::kAllFlags;
  return {
      Command{.use = "add-" + word + "-backend " + one,
              .short_help = "Add " + proto + " backend to the backend group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<AddBackend<B>>()},
      Command{.use = "update-" + word + "-backend " + one,
              .short_help = "Update " + proto + " backend to the backend group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<UpdateBackend<B>>()},
      Command{.use = "delete-" + word + "-backend " + one,
              .short_help = "Delete " + proto + " backend from the backend group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<DeleteBackend<B>>()},
  };
}

}  // namespace

// Puts the whole command group together and, as a side effect, registers the table encoder for
// backend groups. Get, list, create and delete come from the shared resource commands; update has
// its own runner because of the affinity handling.
Command BackendGroupCommand() {
  RegisterBackendGroupTable();
  const rc::Kind& kind = BackendGroupKind();
  const rc::UseWords words = rc::NameOrID("BACKEND_GROUP");
  std::vector<Command> commands = {
      rc::GetLeaf(words, "Show information about the specified backend group", rc::Get(kind)),
      rc::ListLeaf("List backend groups",
                   rc::List(kind, {.items_field = "backend_groups",
                                   .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                   .paging = rc::Paging::kOnePage})),
      rc::CreateLeaf(words, "Create an backend group",
          rc::Create(
              kind, {.name_usage = "A name of the backend group.",
                     .scope = {rc::ScopeSource::kFolder, "folder_id"},
                     .fields = {{.flag = "description", .usage = "A description of the backend group."},
                                {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}})),
      rc::UpdateLeaf(words, "Update the specified backend group", std::make_shared<BackendGroupUpdate>()),
      rc::DeleteLeaf(words, "Delete the specified backend group", rc::Delete(kind)),
  };
  // The temporary vector lives until its loop ends, so its commands can be moved out instead of
  // copied.
  for (auto&& c : BackendCommands<v1::HttpBackend>("http", "HTTP")) commands.push_back(std::move(c));
  for (auto&& c : BackendCommands<v1::GrpcBackend>("grpc", "gRPC")) commands.push_back(std::move(c));
  for (auto&& c : BackendCommands<v1::StreamBackend>("stream", "Stream")) commands.push_back(std::move(c));
  return Command{
      .use = "backend-group",
      .aliases = {"bg"},
      .short_help = "Manage application load balancer backend groups",
      .sub_commands = std::move(commands),
  };
}

}  // namespace cli::public_::apploadbalancer
