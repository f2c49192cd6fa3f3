// The SNI matches of a TLS listener: added with an HTTP or a stream handler,
// changed under a mask of the given flags (the handler built from the flags
// alone), and removed by name.
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/endpoint_specs.h"
#include "cli/pkg/public/apploadbalancer/lb_parts.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/use_words.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

constexpr const char* kService = "LoadBalancerService";

// One runner serves four commands: verb_ picks between adding and updating, and http_ between an
// HTTP and a stream handler. Both are fixed in the constructor because BindFlags already needs
// them to decide which flags exist. The flag values land in the fields below, so an object belongs
// to a single command and BindFlags has to come before Run.
class SNIMatchCmd : public Runner {
 public:
  enum class Verb { kAdd, kUpdate };
  SNIMatchCmd(Verb verb, bool http) : verb_(verb), http_(http) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    syncer_.BindFlags(fs);
    fs.String(&listener_name_, "listener-name", "", "", "Name of the listener to add/update SNI match to.");
    fs.String(&sni_name_, "sni-name", "", "", "Name of the SNI match to add/update.");
    fs.StringSlice(&server_names_, "server-name", "", {}, "Server name to match.");
    fs.StringSlice(&certificate_ids_, "certificate-id", "", {}, "Certificate ID for SNI match.");
    // These three flags exist for the HTTP commands alone, and h2_ stays null for the stream ones.
    // Code that asks for the flags or dereferences h2_ therefore has to stand under http_, as it
    // does in Run, Validate and Handler.
    if (http_) {
      fs.Bool(&allow_http10_, "allow-http10", "", false, "Allow HTTP1.0 for SNI match.");
      fs.Bool(&rewrite_request_id_, "rewrite-request-id", "", false,
              "Rewrite incoming x-request-id header with new value for SNI match.");
      h2_ = std::make_shared<HTTP2OptionsFlag>();
      flags::KeyValueFlagSetVar(fs, h2_, "http2-options", "HTTP2 options for SNI match.");
      // The help of add and update differs by one word: add gives "HTTP router id for the SNI
      // match.", update "HTTP router id for SNI match.".
      const std::string end = verb_ == Verb::kAdd ? " for the SNI match." : " for SNI match.";
      target_.BindFlags(fs, "HTTP router id" + end, "HTTP router name" + end);
    } else {
      target_.BindFlags(fs, "Backend group id for SNI match.", "Backend group name for SNI match.");
    }
    // The mask wraps the same flag set, which lets Validate, Run and Handler tell a flag that was
    // given from one left at its default.
    mask_ = flags::MaskFlagSet(fs);
  }

  // The steps run from cheap to costly: the mask and the flag rules first, then the session, the
  // lookups and at last the request. On update the mask comes even before Validate, so an error in
  // building it is reported ahead of a missing --listener-name.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateSniMatchRequest update;
    if (verb_ == Verb::kUpdate) {
      ORU_ASSIGN_OR_RETURN(*update.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), update));
    }
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    // The load balancer and the handler's target are looked up in one round. lb_->ID() and
    // target_.ID() are read only below ResolveAll, and a failed lookup ends the command before a
    // request is filled.
    resolvers.push_back(lb_->Resolver(run.config, args));
    resolvers.push_back(target_.Resolver(run.config.FolderID));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    auto client = run.sdk->ApplicationLoadBalancer().LoadBalancerService();
    if (verb_ == Verb::kAdd) {
      // Only the error counts here: when the listener can't be fetched, the add stops before
      // AddSniMatch is sent. Update makes no such check.
      ORU_RETURN_IF_ERROR(GetListener(ctx, *run.sdk, lb_->ID(), listener_name_));
      ORU_ASSIGN_OR_RETURN(v1::TlsHandler handler, Handler());
      v1::AddSniMatchRequest request;
      request.set_load_balancer_id(lb_->ID());
      request.set_listener_name(listener_name_);
      request.set_name(sni_name_);
      request.mutable_server_names()->Add(server_names_.begin(), server_names_.end());
      *request.mutable_handler() = std::move(handler);
      // The waiter is made before the call whose result it is handed, on this path and on update
      // alike.
      auto waiter = syncer_.Sync(ctx, deps);
      return waiter.Wait(client.AddSniMatch(ctx, request));
    }
    // The handler goes into an update when at least one flag that feeds it was given. With
    // --server-name alone, build is false and the request carries names and a mask but no handler.
    // With --certificate-id alone the handler is built whole, its other fields taken from the
    // current flag values, while the table's path for that flag is just handler.certificate_ids.
    const bool build = target_.Changed() || mask_.Changed("certificate-id") ||
                       (http_ && flags::CountFlagsChanged(mask_, {"allow-http10", "rewrite-request-id",
                                                                   "http2-options"}) > 0);
    if (build) {
      ORU_ASSIGN_OR_RETURN(*update.mutable_handler(), Handler());
    }
    update.set_load_balancer_id(lb_->ID());
    update.set_listener_name(listener_name_);
    update.set_name(sni_name_);
    update.mutable_server_names()->Add(server_names_.begin(), server_names_.end());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.UpdateSniMatch(ctx, update));
  }

  // Tells the shared command code which methods Run calls and which request fields it sets. Add
  // lists a Get ahead of AddSniMatch, for the listener check. The field lists are written by hand,
  // so a field newly set in Run has to be entered here too.
  std::vector<rc::MethodUse> Uses() const override {
    if (verb_ == Verb::kAdd) {
      return {{.method = Method(kService, "Get"), .request_fields = {"load_balancer_id"}},
              {.method = Method(kService, "AddSniMatch"),
               .request_fields = {"load_balancer_id", "listener_name", "name", "server_names", "handler"},
               .fills = Fills()}};
    }
    rc::MethodUse use{
        .method = Method(kService, "UpdateSniMatch"),
        .request_fields = {"load_balancer_id", "listener_name", "name", "update_mask", "server_names", "handler"},
        .fills = Fills()};
    // The pairs come from the same table Run builds its mask from, so the two can't drift apart:
    // seven pairs for HTTP, four for a stream handler.
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // The flags of text both requests take as typed.
  static std::vector<std::pair<std::string, std::string>> Fills() {
    return {{"listener-name", "listener_name"},
            {"sni-name", "name"},
            {"server-name", "server_names"},
            {"certificate-id", "handler.certificate_ids"}};
  }

  // Checks the flags without any lookup and returns the first failure. Add needs the listener, the
  // match name, server names, certificates and exactly one way to name the target. Update needs
  // just the two names that locate the match, since anything else may be left as it is.
  Error Validate() const {
    if (http_) {
      ORU_RETURN_IF_ERROR(target_.Validate());
      // Handler looks at allow_http10_ first and reaches the HTTP/2 options only in its else
      // branch. Without this rule, options given together with --allow-http10 would be dropped in
      // silence.
      ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"allow-http10", "http2-options"}));
      // Parsed for the error alone, so malformed options are refused before a session starts;
      // Handler parses them again for the value.
      if (mask_.Changed("http2-options")) ORU_RETURN_IF_ERROR(h2_->Parse().error());
    } else {
      ORU_RETURN_IF_ERROR(target_.Validate());
    }
    if (verb_ == Verb::kAdd) {
      // The flag names are asked of target_, which lets one line serve both the router and the
      // backend group commands.
      ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(mask_, {target_.IDFlag(), target_.NameFlag()}));
      return flags::AllFlagsChanged(mask_, {"listener-name", "sni-name", "server-name", "certificate-id"});
    }
    return flags::AllFlagsChanged(mask_, {"listener-name", "sni-name"});
  }

  // Builds the handler from the flags, filling either the HTTP or the stream part. It reads
  // target_.ID(), so it must be called after ResolveAll.
  Result<v1::TlsHandler> Handler() const {
    v1::TlsHandler handler;
    if (http_) {
      auto* h = handler.mutable_http_handler();
      h->set_http_router_id(target_.ID());
      h->set_rewrite_request_id(rewrite_request_id_);
      // The first test is on the value, the second on whether the flag was given. So
      // --allow-http10=false leaves allow_http10 unset here, although the flag still has its path
      // in MaskTable.
      if (allow_http10_) {
        h->set_allow_http10(true);
      } else if (mask_.Changed("http2-options")) {
        ORU_ASSIGN_OR_RETURN(auto options, h2_->Parse());
        // Parse can succeed with no options at all, so the result is tested before it is
        // dereferenced.
        if (options) *h->mutable_http2_options() = *options;
      }
    } else {
      handler.mutable_stream_handler()->set_backend_group_id(target_.ID());
    }
    handler.mutable_certificate_ids()->Add(certificate_ids_.begin(), certificate_ids_.end());
    return handler;
  }

  // Pairs each flag with the field path it changes. The id and the name flag of a target share a
  // path, because a name has been turned into an id by the time the request is filled. Paths reach
  // down to single fields instead of stopping at "handler", so one changed flag doesn't put the
  // whole handler in the mask.
  flags::MaskTable MaskTable() const {
    flags::MaskTable t = {{"server-name", "server_names"}, {"certificate-id", "handler.certificate_ids"}};
    if (http_) {
      t["http-router-id"] = "handler.http_handler.http_router_id";
      t["http-router-name"] = "handler.http_handler.http_router_id";
      t["allow-http10"] = "handler.http_handler.allow_http10";
      t["rewrite-request-id"] = "handler.http_handler.rewrite_request_id";
      t["http2-options"] = "handler.http_handler.http2_options";
    } else {
      t["backend-group-id"] = "handler.stream_handler.backend_group_id";
      t["backend-group-name"] = "handler.stream_handler.backend_group_id";
    }
    return t;
  }

  Verb verb_;
  bool http_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> lb_;
  opwait::EmptySyncerCmd syncer_;
  std::string listener_name_, sni_name_;
  std::vector<std::string> server_names_, certificate_ids_;
  bool allow_http10_ = false;
  bool rewrite_request_id_ = false;
  // Shared with the flag binding that parses into it; null for the stream commands.
  std::shared_ptr<HTTP2OptionsFlag> h2_;
  // The initializer reads http_, and members are initialized in the order of their declaration, so
  // http_ must stay declared above target_.
  TargetPair target_{http_ ? "http-router" : "backend-group"};
  flags::MaskFlagSet mask_;
};

// Removal needs no handler and no mask, only names, so a single runner covers HTTP and stream
// matches.
class RemoveSNIMatch : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    syncer_.BindFlags(fs);
    fs.String(&listener_name_, "listener-name", "", "", "Name of the listener to remove SNI match from.");
    fs.String(&sni_name_, "sni-name", "", "", "Name of the SNI match to remove.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Both flags default to an empty name, so their presence is checked here, before a session is
    // started.
    ORU_RETURN_IF_ERROR(flags::AllFlagsChanged(*fs_, {"listener-name", "sni-name"}));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // With a single object to look up, the argument resolves itself and no list for ResolveAll is
    // needed. It has to precede lb_->ID().
    ORU_RETURN_IF_ERROR(lb_->Resolve(ctx, deps, args));
    v1::RemoveSniMatchRequest request;
    request.set_load_balancer_id(lb_->ID());
    request.set_listener_name(listener_name_);
    // This request calls the field sni_match_name, where the add and update requests call it name;
    // Uses below pairs the flag accordingly.
    request.set_sni_match_name(sni_name_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().RemoveSniMatch(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "RemoveSniMatch"),
             .request_fields = {"load_balancer_id", "listener_name", "sni_match_name"},
             .fills = {{"listener-name", "listener_name"}, {"sni-name", "sni_match_name"}}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> lb_;
  opwait::EmptySyncerCmd syncer_;
  std::string listener_name_, sni_name_;
};

}  // namespace

// Each command gets a runner object of its own, since a runner stores the flag values it was bound
// to. The second argument of SNIMatchCmd is true for HTTP and false for stream. The single remove
// command carries aliases for both kinds.
std::vector<Command> SNICommands() {
  const std::string one = rc::NameOrID("LOAD-BALANCER").one + rc::kAllFlags;
  using V = SNIMatchCmd::Verb;
  return {
      Command{.use = "remove-sni " + one,
              .aliases = {"remove-http-sni", "remove-stream-sni"},
              .short_help = "Removes sni match from application load balancer's listener.",
              .bind_runner = std::make_shared<RemoveSNIMatch>()},
      Command{.use = "add-sni " + one,
              .aliases = {"add-http-sni"},
              .short_help = "Adds HTTP sni match to application load balancer's listener.",
              .bind_runner = std::make_shared<SNIMatchCmd>(V::kAdd, true)},
      Command{.use = "add-stream-sni " + one,
              .short_help = "Adds Stream sni match to application load balancer's listener.",
              .bind_runner = std::make_shared<SNIMatchCmd>(V::kAdd, false)},
      Command{.use = "update-sni " + one,
              .aliases = {"update-http-sni"},
              .short_help = "Updates HTTP sni match of the application load balancer's listener.",
              .bind_runner = std::make_shared<SNIMatchCmd>(V::kUpdate, true)},
      Command{.use = "update-stream-sni " + one,
              .short_help = "Updates Stream sni match of the application load balancer's listener.",
              .bind_runner = std::make_shared<SNIMatchCmd>(V::kUpdate, false)},
  };
}

}  // namespace cli::public_::apploadbalancer
