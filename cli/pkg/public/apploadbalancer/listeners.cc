// The listeners of an application load balancer: HTTP, stream and TLS
// listeners added, changed (the current listener read, its endpoints and
// handler edited and sent under a mask of the given flags) and removed.
#include <algorithm>
#include <map>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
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

// The order is a contract: position 0, 1 or 2 here is also the position in endpoints_ and the kind
// number HasKind takes. Reordering one of them without the others would edit the wrong endpoint.
const std::vector<std::string>& EndpointKinds() {
  static const std::vector<std::string> kinds = {"external-ipv4-endpoint", "internal-ipv4-endpoint",
                                                 "external-ipv6-endpoint"};
  return kinds;
}
// The switches of update that ask for a change only when true: the TLS
// switches, whose mask path a false value would send with nothing under it,
// and those that remove what they name. The rules count them whatever their
// value.
std::vector<std::string> UpdateSwitches() {
  return {"enable-tls",
          "disable-tls",
          "disable-external-ipv4-endpoint",
          "disable-internal-ipv4-endpoint",
          "disable-external-ipv6-endpoint",
          "clear-sni-matches"};
}

// What every add and update listener command binds first.
class ListenerBase : public Runner {
 protected:
  // http picks HTTP over stream flags and messages, and update adds the disabling switches. Both
  // are fixed at construction because they decide which flags get bound.
  explicit ListenerBase(bool http, bool update) : http_(http), update_(update) {}

  // Binds the flags of the four add and update commands. The members bound here are written when
  // the command line is parsed, so the runner must stay alive and in place from binding to Run.
  void BindListenerFlags(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    // The update commands name the switches that count as a change only when true. The add
    // commands have no update mask and pass none.
    given_ = update_ ? flags::MaskFlagSet(fs, UpdateSwitches()) : flags::MaskFlagSet(fs);
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    fs.String(&listener_name_, "listener-name", "", "", "Name of listener to add/update in application load balancer.");
    fs.Bool(&enable_tls_, "enable-tls", "", false, "Enable TLS for specified listener.");
    fs.StringSlice(&certificate_ids_, "certificate-id", "", {}, "Certificate ID for specified listener.");
    using K = EndpointSpecFlag::Kind;
    // Same order as EndpointKinds, since UpdateEndpoints reaches both lists by one index.
    endpoints_ = {std::make_shared<EndpointSpecFlag>(K::kExternalV4), std::make_shared<EndpointSpecFlag>(K::kInternalV4),
                  std::make_shared<EndpointSpecFlag>(K::kExternalV6)};
    flags::KeyValueFlagSetVar(fs, endpoints_[0], "external-ipv4-endpoint",
                              "External IPv4 endpoint settings for specified listener.");
    flags::KeyValueFlagSetVar(fs, endpoints_[1], "internal-ipv4-endpoint",
                              "Internal IPv4 endpoint settings for specified listener.");
    flags::KeyValueFlagSetVar(fs, endpoints_[2], "external-ipv6-endpoint",
                              "External IPv6 endpoint settings for specified listener.");
    if (update_) {
      fs.Bool(&disable_tls_, "disable-tls", "", false, "Disable TLS for specified listener.");
      // Indexing creates the map entry, and its address is handed to the flag. std::map does not
      // move its entries on later insertions, so the addresses bound earlier stay good; a
      // container that relocates its elements would break them.
      fs.Bool(&cleared_["disable-external-ipv4-endpoint"], "disable-external-ipv4-endpoint", "", false,
              "Disable external ipv4 endpoint for specified listener.");
      fs.Bool(&cleared_["disable-internal-ipv4-endpoint"], "disable-internal-ipv4-endpoint", "", false,
              "Disable internal ipv4 endpoint for specified listener.");
      fs.Bool(&cleared_["disable-external-ipv6-endpoint"], "disable-external-ipv6-endpoint", "", false,
              "Disable external ipv6 endpoint for specified listener.");
      fs.Bool(&cleared_["clear-sni-matches"], "clear-sni-matches", "", false,
              "Clear all SNI matches of the specified TLS listener.");
    }
    const std::string target = update_ ? "specified listener." : "new listener.";
    // The HTTP and stream commands bind different handler flags. h2_ is created in the first
    // branch and stays null for the stream commands, so code using it must be under http_.
    if (http_) {
      fs.Bool(&redirect_to_https_, "redirect-to-https", "", false, "Redirect HTTP requests to HTTPS for " + target);
      fs.Bool(&allow_http10_, "allow-http10", "", false, "Allow HTTP1.0 for " + target);
      fs.Bool(&rewrite_request_id_, "rewrite-request-id", "", false,
              "Rewrite incoming x-request-id header with new value for " + target);
      h2_ = std::make_shared<HTTP2OptionsFlag>();
      flags::KeyValueFlagSetVar(fs, h2_, "http2-options", "HTTP2 options for " + target);
      router_.BindFlags(fs, "HTTP router id for " + target, "HTTP router name for " + target);
    } else {
      backend_.BindFlags(fs, "Backend group id for " + target, "Backend group name for " + target);
    }
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    syncer_.BindFlags(fs);
  }

  // The flags of text the listener's spec takes as typed.
  std::vector<std::pair<std::string, std::string>> ListenerFills() const {
    // These are flags whose text goes into the request unchanged. The name flags of routers and
    // backend groups are left out because they are looked up and an id is sent instead.
    std::vector<std::pair<std::string, std::string>> fills = {
        {"listener-name", "listener_spec.name"},
        {"certificate-id", "listener_spec.tls.default_handler.certificate_ids"}};
    if (http_) {
      fills.emplace_back("http-router-id", "listener_spec.http.handler.http_router_id");
    } else {
      fills.emplace_back("backend-group-id", "listener_spec.stream.handler.backend_group_id");
    }
    return fills;
  }

  // Given, whatever the value: for the rules and the flags whose value is read.
  bool Given(const std::string& name) const { return given_.Changed(name); }
  // Whether an update switch asks for its change: only when true.
  bool Acts(const std::string& name) const { return given_.Acts(name); }

  // The rules of the add (true) or update (false) commands, in their order.
  Error Validate() const {
    // Needs BindListenerFlags to have run, since it reads through fs_. It makes no calls to the
    // service, which lets Run refuse bad flags before it connects.
    flags::CommandLineFlags set(*fs_);
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(set, "listener-name"));
    auto tls = [&]() -> Error {
      // Presence is what counts, so --enable-tls=false without a certificate is refused as well.
      // UpdateListener relies on this rule: turning TLS on implies that certificate-id was given.
      if (Given("enable-tls") && !Given("certificate-id")) {
        return clierrors::New("'enable-tls' flag requires 'certificate-id' to be specified");
      }
      return {};
    };
    // A listener takes an external or an internal IPv4 endpoint from one command, not both. An
    // IPv6 endpoint may go with either.
    auto one_v4 = [&] { return flags::MaxOneFlagChanged(set, {"internal-ipv4-endpoint", "external-ipv4-endpoint"}); };
    if (!update_) {
      ORU_RETURN_IF_ERROR(tls());
      ORU_RETURN_IF_ERROR(one_v4());
      // A new listener has no endpoints to fall back on, so one must be given. Update skips this
      // rule because it starts from the current endpoints.
      ORU_RETURN_IF_ERROR(AtLeastOneFlagChanged(
          set, {"internal-ipv4-endpoint", "external-ipv4-endpoint", "external-ipv6-endpoint"}));
    } else {
      // The reverse of the order used by add. It decides which message a user sees when both rules
      // are broken.
      ORU_RETURN_IF_ERROR(one_v4());
      ORU_RETURN_IF_ERROR(tls());
    }
    if (http_) {
      ORU_RETURN_IF_ERROR(router_.Validate());
      // A redirect takes the place of the handler that would hold the router id, so the two cannot
      // be asked for together, whether the router is given by id or by name.
      ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(set, {"redirect-to-https", "http-router-id"}));
      ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(set, {"redirect-to-https", "http-router-name"}));
      // Redirects are written into the plain HTTP part of the spec, and a listener that turns TLS
      // on sends the TLS part instead.
      ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"redirect-to-https", "enable-tls"}));
      // The HTTP/2 options are read only where --allow-http10 does not win.
      if (!allow_http10_ && Given("http2-options")) ORU_RETURN_IF_ERROR(h2_->Parse().error());
    } else {
      ORU_RETURN_IF_ERROR(backend_.Validate());
    }
    if (update_) {
      // Without this check UpdateEndpoints would take the disable branch first and ignore the
      // endpoint given beside it.
      for (const std::string& kind : EndpointKinds()) {
        ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {kind, "disable-" + kind}));
      }
    }
    return {};
  }

  // Looks up the load balancer and the router or backend group in one go. The ids read from lb_,
  // router_ and backend_ are ready after this, so it has to come before the request is filled.
  Error Resolve(const framework::Context& ctx, Session& run, const framework::Args& args) {
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(lb_->Resolver(run.config, args));
    resolvers.push_back(http_ ? router_.Resolver(run.config.FolderID) : backend_.Resolver(run.config.FolderID));
    return ResolveAll(ctx, *run.sdk, std::move(resolvers));
  }

  // allow_http10 wins over the HTTP/2 options, which are parsed only then.
  Error SetProtocol(v1::HttpHandler& handler, bool* changed) const {
    // The value is tested, not the presence, so --allow-http10=false falls through to the HTTP/2
    // options. The changed flag is raised here but never lowered, which lets UpdateListener pass
    // in the one it shares with its other edits.
    if (allow_http10_) {
      handler.set_allow_http10(true);
      *changed = true;
    } else if (Given("http2-options")) {
      // Validate has already parsed these options in this case. Parsing again is cheap and yields
      // the message itself.
      ORU_ASSIGN_OR_RETURN(auto options, h2_->Parse());
      if (options) *handler.mutable_http2_options() = *options;
      *changed = true;
    }
    return {};
  }

  bool http_;
  bool update_;
  // Not owned. Null until BindListenerFlags sets it, and it must still exist when Validate runs.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Holds the load balancer's id once Resolve has succeeded.
  std::shared_ptr<resolver::Arg> lb_;
  std::string listener_name_;
  bool enable_tls_ = false;
  std::vector<std::string> certificate_ids_;
  // One entry for each name in EndpointKinds, in that order, whether or not the flag was used.
  std::vector<std::shared_ptr<EndpointSpecFlag>> endpoints_;
  bool disable_tls_ = false;
  // The values of the removing switches by name, read through given_.
  std::map<std::string, bool> cleared_;
  // Answers which flags were given, and for update also builds the field mask from them.
  flags::MaskFlagSet given_;
  bool redirect_to_https_ = false;
  bool allow_http10_ = false;
  bool rewrite_request_id_ = false;
  // Null in the stream commands.
  std::shared_ptr<HTTP2OptionsFlag> h2_;
  TargetPair router_{"http-router"};
  TargetPair backend_{"backend-group"};
  opwait::Syncer syncer_;
};

// Builds a listener spec from flags alone. The handler is filled first and placed afterwards,
// because the same handler goes under the TLS default handler or under the plain part depending on
// --enable-tls.
class AddListener : public ListenerBase {
 public:
  explicit AddListener(bool http) : ListenerBase(http, false) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override { BindListenerFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Comes first so that a flag mistake is reported before the SDK and configuration are set up.
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    ORU_RETURN_IF_ERROR(Resolve(ctx, run, args));
    v1::ListenerSpec spec;
    spec.set_name(listener_name_);
    v1::HttpHandler http_handler;
    v1::StreamHandler stream_handler;
    std::optional<v1::Redirects> redirects;
    if (http_) {
      http_handler.set_http_router_id(router_.ID());
      http_handler.set_rewrite_request_id(rewrite_request_id_);
      bool changed = false;
      ORU_RETURN_IF_ERROR(SetProtocol(http_handler, &changed));
      // Stays empty unless the flag was given. That emptiness is what later chooses between a
      // redirect and a handler.
      if (Given("redirect-to-https")) redirects.emplace().set_http_to_https(redirect_to_https_);
    } else {
      stream_handler.set_backend_group_id(backend_.ID());
    }
    for (const auto& e : endpoints_) {
      // Endpoints are added in the order external IPv4, internal IPv4, external IPv6, whatever
      // their order on the command line. Skipping unused flags also guarantees that the parsed
      // optional below holds a value.
      if (!e->ParsedFlagSet()) continue;
      ORU_ASSIGN_OR_RETURN(auto endpoint, e->Parse());
      *spec.add_endpoint_specs() = *endpoint;
    }
    // The spec takes one of three shapes: TLS with certificates around either kind of handler,
    // plain HTTP with a redirect or a handler, or a plain stream handler.
    if (enable_tls_) {
      auto* handler = spec.mutable_tls()->mutable_default_handler();
      if (http_) {
        *handler->mutable_http_handler() = http_handler;
      } else {
        *handler->mutable_stream_handler() = stream_handler;
      }
      handler->mutable_certificate_ids()->Add(certificate_ids_.begin(), certificate_ids_.end());
    } else if (http_) {
      auto* http = spec.mutable_http();
      if (redirects) {
        *http->mutable_redirects() = *redirects;
      } else {
        *http->mutable_handler() = http_handler;
      }
    } else {
      *spec.mutable_stream()->mutable_handler() = stream_handler;
    }
    v1::AddListenerRequest request;
    request.set_load_balancer_id(lb_->ID());
    *request.mutable_listener_spec() = std::move(spec);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().AddListener(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "AddListener"),
             .request_fields = {"load_balancer_id", "listener_spec"},
             .fills = ListenerFills()}};
  }
};

// Recognises an endpoint by its single address. One with no address or with several matches no
// kind, so an update neither replaces nor removes it.
bool HasKind(const v1::EndpointSpec& spec, size_t kind) {
  if (spec.address_specs_size() != 1) return false;
  const auto& a = spec.address_specs(0);
  // The numbers are positions in EndpointKinds; the default branch serves position 2, external
  // IPv6.
  switch (kind) {
    case 0: return a.has_external_ipv4_address_spec();
    case 1: return a.has_internal_ipv4_address_spec();
    default: return a.has_external_ipv6_address_spec();
  }
}

// The service returns endpoints in one message type and accepts them in another. An update resends
// the whole endpoint list, so what was read has to be converted for the untouched endpoints to
// survive.
v1::EndpointSpec ToEndpointSpec(const v1::Endpoint& endpoint) {
  v1::EndpointSpec spec;
  spec.mutable_ports()->CopyFrom(endpoint.ports());
  for (const auto& a : endpoint.addresses()) {
    if (a.has_external_ipv4_address()) {
      spec.add_address_specs()->mutable_external_ipv4_address_spec()->set_address(a.external_ipv4_address().address());
    } else if (a.has_internal_ipv4_address()) {
      auto* s = spec.add_address_specs()->mutable_internal_ipv4_address_spec();
      // Both the address and the subnet are carried over, so an existing internal endpoint is sent
      // back with the address it already has and not just its subnet.
      s->set_address(a.internal_ipv4_address().address());
      s->set_subnet_id(a.internal_ipv4_address().subnet_id());
    } else if (a.has_external_ipv6_address()) {
      spec.add_address_specs()->mutable_external_ipv6_address_spec()->set_address(a.external_ipv6_address().address());
    }
  }
  return spec;
}

// A read, edit and write of one listener. The current listener is fetched, its handler and
// endpoints are edited, and a spec goes out with a mask of the given flags. The parts put in the
// spec must agree with the mask paths, so a new flag needs an entry in MaskTable as well as an
// edit in Run.
class UpdateListener : public ListenerBase {
 public:
  explicit UpdateListener(bool http) : ListenerBase(http, true) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override { BindListenerFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    ORU_RETURN_IF_ERROR(Resolve(ctx, run, args));
    // Needs the load balancer id, hence after Resolve. Since the edits start from this copy,
    // values not mentioned on the command line keep what was read here.
    ORU_ASSIGN_OR_RETURN(v1::Listener listener, GetListener(ctx, *run.sdk, lb_->ID(), listener_name_));
    const bool is_tls = listener.has_tls();
    // True when the listener has the plain part of this command's own kind. For
    // update-stream-listener on a plain HTTP listener both this and is_tls are false.
    const bool is_plain = http_ ? listener.has_http() : listener.has_stream();
    bool changed = false;
    // The handler is edited in place in the listener read.
    v1::HttpHandler fresh_http;
    v1::StreamHandler fresh_stream;
    // The pointers start at empty messages, so the edits below have a target even when the
    // listener holds no handler of this kind. When it does, they are moved into listener, which
    // must then not be reassigned while they are in use.
    v1::HttpHandler* http_handler = &fresh_http;
    v1::StreamHandler* stream_handler = &fresh_stream;
    // Null without TLS, so each use below tests is_tls first.
    v1::TlsHandler* tls_default = is_tls ? listener.mutable_tls()->mutable_default_handler() : nullptr;
    if (http_) {
      if (is_tls && tls_default->has_http_handler()) http_handler = tls_default->mutable_http_handler();
      if (listener.has_http() && listener.http().has_handler()) http_handler = listener.mutable_http()->mutable_handler();
    } else {
      if (is_tls && tls_default->has_stream_handler()) stream_handler = tls_default->mutable_stream_handler();
      if (listener.has_stream() && listener.stream().has_handler()) {
        stream_handler = listener.mutable_stream()->mutable_handler();
      }
    }
    std::optional<v1::Redirects> redirects;
    bool dropped = false;
    if (http_) {
      // True for the id flag and the name flag alike. ID() holds the right value in both cases
      // because Resolve has run.
      if (router_.Changed()) {
        http_handler->set_http_router_id(router_.ID());
        changed = true;
      }
      if (Given("rewrite-request-id")) {
        http_handler->set_rewrite_request_id(rewrite_request_id_);
        changed = true;
      }
      ORU_RETURN_IF_ERROR(SetProtocol(*http_handler, &changed));
      if (Given("redirect-to-https")) {
        redirects.emplace().set_http_to_https(redirect_to_https_);
        // Records that the redirect replaces the handler, so the rebuilt HTTP part below leaves
        // the handler out.
        dropped = true;
        changed = true;
      }
    } else if (backend_.Changed()) {
      stream_handler->set_backend_group_id(backend_.ID());
      changed = true;
    }
    // Endpoints share one mask path that covers the entire list, so the spec begins with the
    // current ones and UpdateEndpoints edits them. Starting from an empty list would drop those
    // the user did not mention.
    v1::ListenerSpec spec;
    spec.set_name(listener_name_);
    for (const auto& e : listener.endpoints()) *spec.add_endpoint_specs() = ToEndpointSpec(e);
    ORU_RETURN_IF_ERROR(UpdateEndpoints(spec));
    // Together these two checks ensure that at most one switch is in force from here on: a TLS
    // listener refuses --enable-tls and one without TLS refuses --disable-tls.
    if (enable_tls_ && is_tls) return clierrors::Newf("tls already enabled for the listener {}", listener_name_);
    if (disable_tls_ && !is_tls) return clierrors::Newf("tls is not enabled for the listener {}", listener_name_);
    v1::UpdateListenerRequest request;
    // Mask paths follow the state the listener will have after the update. With --http-router-id
    // on a TLS listener the path is listener_spec.tls.default_handler.http_handler.http_router_id;
    // adding --disable-tls makes it listener_spec.http.handler.http_router_id. An explicit
    // --enable-tls=false does not act, so it leaves the choice to the current state.
    ORU_ASSIGN_OR_RETURN(
        *request.mutable_update_mask(),
        given_.UpdateMaskFromFlags(MaskTable(Acts("disable-tls") || (is_plain && !Acts("enable-tls"))), request));
    // Compares the mask with the listener as read, before the parts are assembled and well before
    // anything is sent.
    ORU_RETURN_IF_ERROR(CheckMaskedKinds(request.update_mask(), listener));
    // Taken when the listener will have TLS after the update.
    if (enable_tls_ || (is_tls && !disable_tls_)) {
      // Copied after the handler edits above, which were made inside listener, so they are
      // included.
      v1::TlsListener tls = listener.tls();
      if (enable_tls_) {
        // Newly enabled TLS starts empty and takes over the plain listener's handler, edits
        // included. The router or backend group therefore survives the switch.
        tls = v1::TlsListener();
        if (http_) {
          *tls.mutable_default_handler()->mutable_http_handler() = *http_handler;
        } else {
          *tls.mutable_default_handler()->mutable_stream_handler() = *stream_handler;
        }
      }
      // The given certificates replace the old ones and are not added to them: a listener with a
      // and b updated with --certificate-id c is left with c.
      if (Given("certificate-id")) {
        auto* ids = tls.mutable_default_handler()->mutable_certificate_ids();
        ids->Clear();
        ids->Add(certificate_ids_.begin(), certificate_ids_.end());
        changed = true;
      }
      if (Acts("clear-sni-matches")) {
        tls.clear_sni_handlers();
        changed = true;
      }
      // An update that touches just the endpoints leaves the TLS part out. Enabling TLS does reach
      // this assignment, because Validate demands certificate-id with it and that sets changed.
      if (changed) *spec.mutable_tls() = std::move(tls);
    }
    // The counterpart of the TLS branch, for a listener that will be plain and of this command's
    // kind. After the checks above, the two branches cannot both run.
    if (disable_tls_ || (is_plain && !enable_tls_)) {
      if (http_) {
        v1::HttpListener http = listener.http();
        // Rebuilt from empty in two cases: a listener leaving TLS has its handler in the TLS part,
        // and a redirect must not travel together with the old handler.
        if (disable_tls_ || Given("redirect-to-https")) {
          http = v1::HttpListener();
          if (!dropped) *http.mutable_handler() = *http_handler;
          if (redirects) *http.mutable_redirects() = *redirects;
        }
        // disable_tls_ is tested separately because switching TLS off does not set changed by
        // itself.
        if (changed || disable_tls_) *spec.mutable_http() = std::move(http);
      } else {
        v1::StreamListener stream = listener.stream();
        // Leaving TLS, the handler is moved to a fresh plain part. Otherwise the copy above
        // already holds the edits, as they were made in place.
        if (disable_tls_) {
          stream = v1::StreamListener();
          *stream.mutable_handler() = *stream_handler;
        }
        if (changed || disable_tls_) *spec.mutable_stream() = std::move(stream);
      }
    }
    request.set_load_balancer_id(lb_->ID());
    *request.mutable_listener_spec() = std::move(spec);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().UpdateListener(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(kService, "UpdateListener"),
                      .request_fields = {"load_balancer_id", "update_mask", "listener_spec"},
                      .fills = ListenerFills()};
    // One flag can map to different paths depending on the listener's state, which is unknown
    // until it is read. Both tables are therefore declared, and flags with the same path in both
    // are listed twice.
    for (bool plain : {true, false}) {
      for (const auto& [flag, path] : MaskTable(plain)) use.mask.emplace_back(flag, path);
    }
    // Get is declared too, because the update reads the current listeners before it writes.
    return {{.method = Method(kService, "Get"), .request_fields = {"load_balancer_id"}, .reply_fields = {"listeners"}},
            use};
  }

 private:
  // The request carries the TLS part only for a listener with TLS (or one
  // --enable-tls turns it on), and the plain HTTP part only for a plain HTTP
  // listener (or one --disable-tls turns plain). A mask path under a part
  // the request leaves out would make the stored listener an empty one of
  // that kind: the certificates or SNI matches of a listener without TLS,
  // the handler of a listener of the other kind, a redirect of a listener
  // with TLS. So would a handler's path where the listener holds no handler
  // of the command's kind (a plain listener holding only a redirect, a TLS
  // listener whose default handler is of the other kind) and the part sent
  // is the listener's own.
  Error CheckMaskedKinds(const google::protobuf::FieldMask& mask, const v1::Listener& listener) const {
    // Tells whether the mask holds the part itself or something below it. The added dot keeps the
    // match on whole field names: tls matches listener_spec.tls and
    // listener_spec.tls.sni_handlers, but would not match a field that merely begins with those
    // letters.
    auto names = [&mask](const std::string& part) {
      const std::string prefix = "listener_spec." + part;
      return std::any_of(mask.paths().begin(), mask.paths().end(),
                         [&](const std::string& path) { return path == prefix || path.starts_with(prefix + "."); });
    };
    // Catches, for example, --clear-sni-matches on a plain listener. With --enable-tls the request
    // does carry a TLS part, so the paths are fine.
    if (!listener.has_tls() && !enable_tls_ && names("tls")) {
      return clierrors::Newf("tls is not enabled for the listener {}", listener_name_);
    }
    // For a TLS listener this is reached through --redirect-to-https, whose path lies in the plain
    // HTTP part in either mask table.
    if (http_ && !listener.has_http() && !disable_tls_ && names("http")) {
      if (listener.has_tls()) {
        return clierrors::Newf("tls is enabled for the listener {}: a redirect needs '--disable-tls'", listener_name_);
      }
      return clierrors::Newf("the listener {} is not an http listener", listener_name_);
    }
    // Reading an unset message field gives an empty default instance in protobuf, so this works
    // for a listener without TLS and simply reports no handler.
    const v1::TlsHandler& tls_default = listener.tls().default_handler();
    const bool holds_handler =
        http_ ? (listener.has_http() ? listener.http().has_handler() : tls_default.has_http_handler())
              : (listener.has_stream() ? listener.stream().has_handler() : tls_default.has_stream_handler());
    const std::string kind = http_ ? "http" : "stream";
    // The excepted cases build their part anew from http_handler, stream_handler or the redirect,
    // so they do not depend on the listener already holding a handler.
    if (!holds_handler && !enable_tls_ && !disable_tls_ && !Given("redirect-to-https") &&
        (names(kind + ".handler") || names("tls.default_handler." + kind + "_handler"))) {
      return clierrors::Newf("the listener {} has no {} handler to update", listener_name_, kind);
    }
    return {};
  }

  // For each kind, removes, replaces or appends one endpoint in the list copied from the listener.
  // Kinds with no flag given are left as they were.
  Error UpdateEndpoints(v1::ListenerSpec& spec) const {
    for (size_t k = 0; k < EndpointKinds().size(); ++k) {
      const std::string& kind = EndpointKinds()[k];
      auto* specs = spec.mutable_endpoint_specs();
      // Searched afresh for each kind, because removing an earlier endpoint shifts the positions
      // of those behind it. The value -1 means there is none of this kind.
      int match = -1;
      for (int i = 0; i < specs->size(); ++i) {
        if (HasKind(specs->Get(i), k)) {
          match = i;
          break;
        }
      }
      if (Acts("disable-" + kind)) {
        if (match < 0) {
          // Turns the flag name into words for the message, so external-ipv4-endpoint reads
          // external ipv4 endpoint.
          std::string words = kind;
          std::replace(words.begin(), words.end(), '-', ' ');
          return clierrors::Newf("listener doesn't have {}", words);
        }
        // Takes out the first endpoint of this kind; the search above stops there.
        specs->erase(specs->begin() + match);
      } else if (endpoints_[k]->ParsedFlagSet()) {
        // The parsed spec replaces the matching endpoint as a whole, ports included: an endpoint
        // on port 80 updated with port=443 listens on 443 alone. If there was no match it is
        // appended.
        ORU_ASSIGN_OR_RETURN(auto parsed, endpoints_[k]->Parse());
        if (match >= 0) {
          *specs->Mutable(match) = *parsed;
        } else {
          *specs->Add() = *parsed;
        }
      }
    }
    return {};
  }

  // plain: the handler paths of the plain listener, else of the TLS one.
  flags::MaskTable MaskTable(bool plain) const {
    const std::string tls = "listener_spec.tls.default_handler.";
    // These paths are the same in both tables. The one for enable-tls covers the entire TLS part
    // because Run sends a newly built one.
    flags::MaskTable t = {
        {"clear-sni-matches", "listener_spec.tls.sni_handlers"},
        {"certificate-id", tls + "certificate_ids"},
        {"enable-tls", "listener_spec.tls"},
    };
    for (const auto& kind : EndpointKinds()) {
      // A field mask cannot address a single element of a repeated field, so the six endpoint
      // flags share the path of the list.
      t[kind] = "listener_spec.endpoint_specs";
      t["disable-" + kind] = "listener_spec.endpoint_specs";
    }
    if (http_) {
      // The same handler fields live at two places, and plain chooses which:
      // listener_spec.http.handler or listener_spec.tls.default_handler.http_handler.
      const std::string h = plain ? "listener_spec.http.handler." : tls + "http_handler.";
      t["http-router-id"] = h + "http_router_id";
      // The name has become an id by the time the request is built, so both flags mask the id
      // field.
      t["http-router-name"] = h + "http_router_id";
      t["allow-http10"] = h + "allow_http10";
      t["rewrite-request-id"] = h + "rewrite_request_id";
      t["http2-options"] = h + "http2_options.max_concurrent_streams";
      t["redirect-to-https"] = "listener_spec.http.redirects";
      // The whole plain part is masked, matching the new HttpListener that Run builds when TLS
      // goes away.
      t["disable-tls"] = "listener_spec.http";
    } else {
      const std::string h = plain ? "listener_spec.stream.handler." : tls + "stream_handler.";
      t["backend-group-id"] = h + "backend_group_id";
      t["backend-group-name"] = h + "backend_group_id";
      t["disable-tls"] = "listener_spec.stream";
    }
    return t;
  }
};

// Needs no read of the listener: the load balancer's id and the listener's name are all the
// request carries.
class RemoveListener : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    fs.String(&name_, "listener-name", "", "", "Name of listener to remove from application load balancer.");
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // The name is required before anything is looked up, so a forgotten flag cannot turn into a
    // request with an empty name.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "listener-name"));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // There is a single lookup here, so the argument resolves itself instead of going through
    // ResolveAll.
    ORU_RETURN_IF_ERROR(lb_->Resolve(ctx, deps, args));
    v1::RemoveListenerRequest request;
    request.set_load_balancer_id(lb_->ID());
    request.set_name(name_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().RemoveListener(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "RemoveListener"),
             .request_fields = {"load_balancer_id", "name"},
             .fills = {{"listener-name", "name"}}}};
  }

 private:
  // Not owned; set by BindFlags and read again in Run.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> lb_;
  std::string name_;
  opwait::Syncer syncer_;
};

}  // namespace

// The boolean passed to a runner selects HTTP (true) or stream (false). Runners store flag values
// in their members, so each command gets an instance of its own. At most one positional argument
// is accepted, and none is also allowed by that limit.
std::vector<Command> ListenerCommands() {
  const std::string one = rc::NameOrID("LOAD-BALANCER").one + rc::kAllFlags;
  return {
      Command{.use = "add-listener " + one,
              .aliases = {"add-http-listener"},
              .short_help = "Adds a listener to the specified application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<AddListener>(true)},
      Command{.use = "add-stream-listener " + one,
              .short_help = "Adds a Stream listener to the specified application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<AddListener>(false)},
      Command{.use = "update-listener " + one,
              .aliases = {"update-http-listener"},
              .short_help = "Updates http listener in the specified application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<UpdateListener>(true)},
      Command{.use = "update-stream-listener " + one,
              .short_help = "Updates Stream listener in the specified application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<UpdateListener>(false)},
      Command{.use = "remove-listener " + one,
              .aliases = {"remove-http-listener", "remove-stream-listener"},
              .short_help = "Removes the listener from the specified application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = std::make_shared<RemoveListener>()},
  };
}

}  // namespace cli::public_::apploadbalancer
