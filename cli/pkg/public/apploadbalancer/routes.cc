// The route commands of a virtual host: HTTP and gRPC routes built from
// flags, placed into the host's list (read, changed in memory, written back
// whole under the one mask path "routes"), changed one by one through
// UpdateRoute with a mask of the touched paths, and removed by name.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/backend_specs.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/public/apploadbalancer/route_placement.h"
#include "cli/pkg/public/apploadbalancer/virtual_host.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/genutil/utf8.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/apploadbalancer/v1/virtual_host_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

// The service name that the Uses() descriptions of the route commands pass to Method.
constexpr const char* kService = "VirtualHostService";

// Builds the flag lists inside the refusals: {"a", "b"} gives "a, b", and an empty list gives an
// empty text.
std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Counts a flag as soon as it was given, whatever its value; AnyActs asks the narrower question.
bool AnyChanged(const flags::FlagSet& fs, const std::vector<std::string>& names) {
  return flags::CountFlagsChanged(fs, names) > 0;
}

// Whether any of the flags asks for its effect: a clear flag only when true.
bool AnyActs(const flags::MaskFlagSet& fs, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&fs](const std::string& name) { return fs.Acts(name); });
}

// The value as a whole decimal number, if it is one.
std::optional<int64_t> Number(const std::string& text) {
  // Text that does not parse gives nullopt and no error, because RedirectCode and StatusCode then
  // try it as an enum name.
  Result<int64_t> v = pkg::strutil::ParseInt(text, 10, 64);
  if (!v.ok()) return std::nullopt;
  return *v;
}

// The flag writes straight into *target, so target has to live as long as the flag is in use; the
// callers pass members of their params object.
void BindDuration(pkg::cmdline::FlagSet& fs, std::chrono::nanoseconds* target, const char* name, const char* usage) {
  fs.Var(std::make_shared<keyvalue::DurationValue>(target), name, "", usage);
}

// These lists say which kind of action a flag belongs to. They serve both to tell the kind and to
// be printed in the refusals. The clear flags in them are bound by the update commands alone.
// Match flags are in no list, since a match goes with each kind of action.
const std::vector<std::string> kHTTPBackendFlags = {
    "backend-group-id",     "backend-group-name",    "request-timeout",    "request-idle-timeout",
    "upgrade-types",        "host-rewrite",          "path-prefix-rewrite", "clear-request-timeout",
    "clear-idle-timeout",   "clear-upgrade-types",   "clear-host-rewrite", "clear-path-rewrite"};
// A direct response has no clear flags, so each of these asks for its effect as soon as it is
// given.
const std::vector<std::string> kHTTPDirectFlags = {"direct-response-code", "direct-response-body",
                                                   "direct-response-body-file"};
// Holds --redirect-strip-query too, which is not a clear flag: given as false, it still picks the
// redirect kind.
const std::vector<std::string> kHTTPRedirectFlags = {
    "redirect-code",        "redirect-scheme",     "redirect-host",       "redirect-port",
    "redirect-path",        "redirect-prefix",     "redirect-strip-query", "clear-redirect-scheme",
    "clear-redirect-host",  "clear-redirect-port", "clear-redirect-path"};
// gRPC has a list of its own because the flags differ: --request-max-timeout takes the place of
// --request-timeout, and there are no upgrade types and no path rewrite.
const std::vector<std::string> kGRPCBackendFlags = {
    "backend-group-id",  "backend-group-name", "request-max-timeout", "request-idle-timeout",
    "host-rewrite",      "clear-max-timeout",  "clear-idle-timeout",  "clear-host-rewrite"};
// A new flag of this kind belongs here as well as in the mask table, or Parse would not pick the
// status response for it.
const std::vector<std::string> kGRPCDirectFlags = {"grpc-status-response-code"};

// The flags of one HTTP route.
class HTTPRouteParams {
 public:
  using Message = v1::HttpRoute;
  // The member of UpdateRouteRequest that UpdateRouteCmd::Uses lists for this kind.
  static constexpr const char* kWord = "http";

  // Ties the flags to members of this object by address, so the object must stay where it is once
  // this has run.
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    // Kept for Parse, which asks it which single flags were given, so fs has to be alive when
    // Parse runs.
    fs_ = &fs;
    // Enough for the placing commands, which have no clear flags; the update command replaces it
    // through CountGiven.
    given_ = flags::MaskFlagSet(fs);
    fs.String(&virtual_host_name, "virtual-host-name", "", "", "Specifies the name of the virtual host for the route.");
    fs.StringSlice(&methods_, "match-http-method", "", {}, "Specifies HTTP method matcher for the route.");
    fs.String(&exact_, "exact-path-match", "", "", "Specifies exact path matcher for the route.");
    fs.String(&prefix_, "prefix-path-match", "", "", "Specifies prefix path matcher for the route.");
    fs.String(&regex_, "regex-path-match", "", "", "Specifies regex path matcher for the route.");
    fs.String(&backend_id_, "backend-group-id", "", "", "Specifies target backend group id for the route.");
    fs.String(&backend_name_, "backend-group-name", "", "", "Specifies target backend group name for the route.");
    BindDuration(fs, &timeout_, "request-timeout", "Specifies request timeout for the route.");
    BindDuration(fs, &idle_timeout_, "request-idle-timeout", "Specifies request idle timeout for the route.");
    fs.StringSlice(&upgrade_types_, "upgrade-types", "", {},
                   "Specifies allowed HTTP upgrade types for the route (e.g. websocket).");
    fs.String(&host_rewrite_, "host-rewrite", "", "",
              "Specifies host rewrite for the route. Authority/host header sent to the backend will be replace with "
              "this value");
    fs.String(&prefix_rewrite_, "path-prefix-rewrite", "", "",
              "Specifies path prefix rewrite for the route. Its value will be prepended to the request path.");
    fs.Int(&direct_code_, "direct-response-code", "", 0, "Specifies direct response http status code for the route.");
    fs.String(&direct_body_, "direct-response-body", "", "", "Specifies direct response body for the route.");
    fs.String(&direct_body_file_, "direct-response-body-file", "", "",
              "Specifies path to a file containing direct response body.");
    fs.String(&redirect_code_, "redirect-code", "", "",
              "Specifies redirect response http status code for the route, either http code (302, 303) or textual "
              "representation (FOUND, SEE_OTHER). Default: 301 (MOVED_PERMANENTLY)");
    fs.String(&redirect_scheme_, "redirect-scheme", "", "",
              "Specifies redirect scheme rewrite for the route. If not specified, http scheme remains unchanged");
    fs.String(&redirect_host_, "redirect-host", "", "",
              "Specifies redirect authority/host rewrite for the route. If not specified, header remains unchanged");
    fs.Int(&redirect_port_, "redirect-port", "", 0,
           "Specifies redirect port rewrite for the route. If not specified, port either is rewritten according "
           "to well-known rules (80 -> 443 for http -> https redirect) or remains unchanged.");
    fs.String(&redirect_path_, "redirect-path", "", "", "Specifies redirect path rewrite for the route.");
    fs.String(&redirect_prefix_, "redirect-prefix", "", "",
              "Specifies path prefix to be appended to the request uri for the redirect.");
    fs.Bool(&strip_query_, "redirect-strip-query", "", false,
            "If specified, original request query will be stripped from redirect location for the route.");
  }

  // The route; a backend group named by name gets its id from `resolver`
  // (when set) once it has run, through Finish.
  Result<v1::HttpRoute> Parse(const std::string& folder_id, resolver::ResolverPtr* resolver) {
    // Each of these three groups is read below by an if/else chain that would take the first flag
    // and pass over the others without a word, so two flags of one group are refused here.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"exact-path-match", "prefix-path-match", "regex-path-match"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"backend-group-id", "backend-group-name"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"redirect-path", "redirect-prefix"}));
    // The rules count every given flag; the kind of action is the one whose
    // flags ask for something (a clear flag given as false uses no kind).
    const bool backend_given = AnyChanged(given_, kHTTPBackendFlags);
    const bool direct_given = AnyChanged(given_, kHTTPDirectFlags);
    const bool redirect_given = AnyChanged(given_, kHTTPRedirectFlags);
    // The three pairwise checks leave at most one kind. They go by the flags given:
    // --redirect-host h with --clear-host-rewrite=false is refused, although the clear flag asks
    // for nothing.
    if (backend_given && direct_given) {
      return clierrors::Newf("backend route-related flags ({}) cannot be used with direct response-related flags ({})",
                             Join(kHTTPBackendFlags), Join(kHTTPDirectFlags));
    }
    if (backend_given && redirect_given) {
      return clierrors::Newf("backend route-related flags ({}) cannot be used with redirect-related flags ({})",
                             Join(kHTTPBackendFlags), Join(kHTTPRedirectFlags));
    }
    if (direct_given && redirect_given) {
      return clierrors::Newf("direct response-related flags ({}) cannot be used with redirect-related flags ({})",
                             Join(kHTTPDirectFlags), Join(kHTTPRedirectFlags));
    }
    // At most one of the three is true after the checks. If none is, the route comes back without
    // an action, as for an update that touches the match alone.
    const bool backend = AnyActs(given_, kHTTPBackendFlags);
    const bool direct = AnyActs(given_, kHTTPDirectFlags);
    const bool redirect = AnyActs(given_, kHTTPRedirectFlags);
    v1::HttpRoute route;
    v1::HttpRouteMatch match;
    if (fs_->Changed("match-http-method")) match.mutable_http_method()->Add(methods_.begin(), methods_.end());
    if (fs_->Changed("exact-path-match")) {
      match.mutable_path()->set_exact_match(exact_);
    } else if (fs_->Changed("prefix-path-match")) {
      match.mutable_path()->set_prefix_match(prefix_);
    } else if (fs_->Changed("regex-path-match")) {
      match.mutable_path()->set_regex_match(regex_);
    }
    // A route without match flags gets no match field at all. An exact path given as empty text
    // still counts, because the path message inside match is then present and takes bytes.
    if (match.ByteSizeLong() > 0) *route.mutable_match() = match;
    if (backend) {
      auto* action = route.mutable_route();
      // Upgrade types and prefix rewrite are copied without a test: when not given they are empty,
      // which is what the fields hold anyway.
      action->mutable_upgrade_types()->Add(upgrade_types_.begin(), upgrade_types_.end());
      action->set_prefix_rewrite(prefix_rewrite_);
      // An id goes in at once. A name needs a lookup: the resolver made here writes the id to
      // resolved_id_ when it runs, so this object must outlive the resolver, and Finish must
      // follow it.
      if (!backend_id_.empty()) {
        action->set_backend_group_id(backend_id_);
      } else if (!backend_name_.empty()) {
        *resolver = sdk::sdkresolvers::ALBBackendGroupResolver(
            backend_name_, {sdk::sdkresolvers::Out(&resolved_id_), sdk::sdkresolvers::FolderID(folder_id)});
      }
      // Tested by Changed and not by value, so a timeout given as 0 is sent as a zero Duration,
      // while one not given stays absent.
      if (fs_->Changed("request-timeout")) *action->mutable_timeout() = ToDuration(timeout_);
      if (fs_->Changed("request-idle-timeout")) *action->mutable_idle_timeout() = ToDuration(idle_timeout_);
      if (fs_->Changed("host-rewrite")) action->set_host_rewrite(host_rewrite_);
    } else if (direct) {
      auto* action = route.mutable_direct_response();
      // This is 0 if just a body flag was given; in an update the mask then leaves the status out.
      action->set_status(direct_code_);
      std::string body;
      // The file comes first: when both body flags are given, its text is the one used.
      if (fs_->Changed("direct-response-body-file")) {
        auto text =
            pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), direct_body_file_, pkg::fs::InputKind::kData);
        // Keeps the text of the read error and adds what the file was for.
        if (!text.ok()) {
          return clierrors::WithMessage(clierrors::New(text.error()->Text()),
                                        "Unable to read the file with direct response body");
        }
        // Checks the file's text against the field it is to fill, Payload.text, before it goes
        // into the message.
        ORU_RETURN_IF_ERROR(cmdcommon::CheckFlagFileText({.flag = "direct-response-body-file",
                                                          .path = direct_body_file_,
                                                          .fills = v1::Payload::descriptor()->FindFieldByName("text")},
                                                         *text));
        body = std::move(*text);
      } else if (fs_->Changed("direct-response-body")) {
        body = direct_body_;
      }
      // An empty text or an empty file leaves the body absent. In an update the mask still names
      // direct_response.body, so this clears the stored body.
      if (!body.empty()) action->mutable_body()->set_text(body);
    } else if (redirect) {
      auto* action = route.mutable_redirect();
      // Scheme, host, port and the query switch are copied as they are; for a flag not given that
      // is empty text, 0 or false.
      action->set_replace_scheme(redirect_scheme_);
      action->set_replace_host(redirect_host_);
      action->set_replace_port(redirect_port_);
      action->set_remove_query(strip_query_);
      // Path and prefix do need a test, because they share a oneof: setting the second would drop
      // the first, and setting either one to empty text would still select it.
      if (fs_->Changed("redirect-path")) {
        action->set_replace_path(redirect_path_);
      } else if (fs_->Changed("redirect-prefix")) {
        action->set_replace_prefix(redirect_prefix_);
      }
      // Without the flag the field keeps its default. The test is needed, as RedirectCode would
      // refuse the empty text.
      if (fs_->Changed("redirect-code")) {
        ORU_ASSIGN_OR_RETURN(auto code, RedirectCode(redirect_code_));
        action->set_response_code(code);
      }
    }
    return route;
  }

  // Call it after the resolver from Parse has run. Without a lookup by name resolved_id_ is empty
  // and the route stays as parsed. The has_route() test matters since mutable_route() would create
  // a backend action on a route that has none.
  void Finish(v1::HttpRoute& route) const {
    if (!resolved_id_.empty() && route.has_route()) route.mutable_route()->set_backend_group_id(resolved_id_);
  }

  // The two overloads let the command templates store the message without knowing its kind: this
  // one for a placed route, the next for an update.
  static void Put(v1::Route& r, v1::HttpRoute m) { *r.mutable_http() = std::move(m); }
  static void Put(v1::UpdateRouteRequest& r, v1::HttpRoute m) { *r.mutable_http() = std::move(m); }

  // The flag set the kinds of action are told apart by: update's names its
  // clear flags, which use their kind only when true.
  void CountGiven(const flags::MaskFlagSet& given) { given_ = given; }

  // Public because the commands read it directly: it names the host to work on and is no part of
  // the parsed route.
  std::string virtual_host_name;

 private:
  // Takes a number or a name: "302" and "found" both give FOUND. A number that is not in the
  // switch, such as 300, is refused there and not tried as a name.
  static Result<v1::RedirectAction::RedirectResponseCode> RedirectCode(const std::string& text) {
    if (auto n = Number(text)) {
      switch (*n) {
        case 301: return v1::RedirectAction::MOVED_PERMANENTLY;
        case 302: return v1::RedirectAction::FOUND;
        case 303: return v1::RedirectAction::SEE_OTHER;
        case 307: return v1::RedirectAction::TEMPORARY_REDIRECT;
        case 308: return v1::RedirectAction::PERMANENT_REDIRECT;
        default:
          return clierrors::Newf(
              "invalid redirect http status code '{}', only 301, 302, 303, 307, 308 are valid redirect codes", *n);
      }
    }
    v1::RedirectAction::RedirectResponseCode code;
    // Upper-cased first, as the enum's names are in capitals and the parse is exact about case.
    if (!v1::RedirectAction::RedirectResponseCode_Parse(pkg::strutil::ToUpper(text), &code)) {
      return clierrors::Newf(
          "invalid redirect status enum value '{}', allowed values: MOVED_PERMANENTLY, FOUND, SEE_OTHER, "
          "TEMPORARY_REDIRECT, PERMANENT_REDIRECT",
          text);
    }
    return code;
  }

  // Not owned; null until BindFlags has run.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Decides the kind of action in Parse, while fs_ answers for single flags.
  flags::MaskFlagSet given_;
  std::vector<std::string> methods_;
  std::string exact_, prefix_, regex_;
  // resolved_id_ is written by the lookup and not by a flag; Finish reads it.
  std::string backend_id_, backend_name_, resolved_id_;
  std::chrono::nanoseconds timeout_{0}, idle_timeout_{0};
  std::vector<std::string> upgrade_types_;
  std::string host_rewrite_, prefix_rewrite_;
  int64_t direct_code_ = 0;
  std::string direct_body_, direct_body_file_;
  std::string redirect_code_, redirect_scheme_, redirect_host_;
  int64_t redirect_port_ = 0;
  std::string redirect_path_, redirect_prefix_;
  bool strip_query_ = false;
};

// The flags of one gRPC route.
class GRPCRouteParams {
 public:
  using Message = v1::GrpcRoute;
  static constexpr const char* kWord = "grpc";

  // The command templates reach both params classes through the same members: BindFlags, Parse,
  // Finish, Put, CountGiven, kWord and virtual_host_name. A change to the shape of one of them has
  // to be made in HTTPRouteParams too.
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    given_ = flags::MaskFlagSet(fs);
    fs.String(&virtual_host_name, "virtual-host-name", "", "", "Specifies the name of the virtual host for the route.");
    fs.String(&exact_, "exact-fqmn-match", "", "", "Specifies exact FQMN matcher for the route.");
    fs.String(&prefix_, "prefix-fqmn-match", "", "", "Specifies prefix FQMN matcher for the route.");
    fs.String(&regex_, "regex-fqmn-match", "", "", "Specifies regex FQMN matcher for the route.");
    fs.String(&backend_id_, "backend-group-id", "", "", "Specifies target backend group id for the route.");
    fs.String(&backend_name_, "backend-group-name", "", "", "Specifies target backend group name for the route.");
    BindDuration(fs, &max_timeout_, "request-max-timeout",
                 "Specifies maximun request timeout for the route. The client may set lower timeout via grpc-timeout "
                 "header.");
    BindDuration(fs, &idle_timeout_, "request-idle-timeout", "Specifies request idle timeout for the route.");
    fs.String(&host_rewrite_, "host-rewrite", "", "",
              "Specifies host rewrite for the route. Authority/host header sent to the backend will be replace with "
              "this value");
    fs.String(&status_code_, "grpc-status-response-code", "", "",
              "Specifies direct response with configured gRPC status code for the route.");
  }

  // Works as HTTPRouteParams::Parse does, with two kinds of action in place of three and so a
  // single conflict check. When the backend group is given by name, the returned route lacks its
  // id until Finish is called.
  Result<v1::GrpcRoute> Parse(const std::string& folder_id, resolver::ResolverPtr* resolver) {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"exact-fqmn-match", "prefix-fqmn-match", "regex-fqmn-match"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"backend-group-id", "backend-group-name"}));
    // Clear flags given as false count here as well, as they do in the HTTP rules.
    if (AnyChanged(given_, kGRPCBackendFlags) && AnyChanged(given_, kGRPCDirectFlags)) {
      return clierrors::Newf("backend route-related flags ({}) cannot be used with direct response-related flags ({})",
                             Join(kGRPCBackendFlags), Join(kGRPCDirectFlags));
    }
    // If neither is true the result carries at most a match, which suits an update with
    // --exact-fqmn-match alone.
    const bool backend = AnyActs(given_, kGRPCBackendFlags);
    const bool status = AnyActs(given_, kGRPCDirectFlags);
    v1::GrpcRoute route;
    if (fs_->Changed("exact-fqmn-match")) {
      // mutable_match() is called inside the branches, so a route without a match flag has no
      // match, and no size test is needed as in the HTTP version.
      route.mutable_match()->mutable_fqmn()->set_exact_match(exact_);
    } else if (fs_->Changed("prefix-fqmn-match")) {
      route.mutable_match()->mutable_fqmn()->set_prefix_match(prefix_);
    } else if (fs_->Changed("regex-fqmn-match")) {
      route.mutable_match()->mutable_fqmn()->set_regex_match(regex_);
    }
    if (backend) {
      auto* action = route.mutable_route();
      // The id is used if there is one; a name leaves the field open and hands the caller a
      // resolver that fills resolved_id_.
      if (!backend_id_.empty()) {
        action->set_backend_group_id(backend_id_);
      } else if (!backend_name_.empty()) {
        *resolver = sdk::sdkresolvers::ALBBackendGroupResolver(
            backend_name_, {sdk::sdkresolvers::Out(&resolved_id_), sdk::sdkresolvers::FolderID(folder_id)});
      }
      // As for HTTP, a timeout given as zero is sent and one not given stays absent.
      if (fs_->Changed("request-max-timeout")) *action->mutable_max_timeout() = ToDuration(max_timeout_);
      if (fs_->Changed("request-idle-timeout")) *action->mutable_idle_timeout() = ToDuration(idle_timeout_);
      if (fs_->Changed("host-rewrite")) action->set_host_rewrite(host_rewrite_);
    } else if (status) {
      // A status that is not allowed ends the parse here, before the lookups, since ParseRoute
      // runs the resolvers later.
      ORU_ASSIGN_OR_RETURN(auto code, StatusCode(status_code_));
      route.mutable_status_response()->set_status(code);
    }
    return route;
  }

  // Changes nothing unless the group was looked up by name.
  void Finish(v1::GrpcRoute& route) const {
    if (!resolved_id_.empty() && route.has_route()) route.mutable_route()->set_backend_group_id(resolved_id_);
  }

  // Setting the grpc member is what makes the placed route a gRPC one.
  static void Put(v1::Route& r, v1::GrpcRoute m) { *r.mutable_grpc() = std::move(m); }
  static void Put(v1::UpdateRouteRequest& r, v1::GrpcRoute m) { *r.mutable_grpc() = std::move(m); }

  // As HTTPRouteParams::CountGiven.
  void CountGiven(const flags::MaskFlagSet& given) { given_ = given; }

  std::string virtual_host_name;

 private:
  // The numbers are gRPC status codes, of which eight are allowed: "5" and "not_found" both give
  // NOT_FOUND, while "1", a code gRPC itself knows, is refused.
  static Result<v1::GrpcStatusResponseAction::Status> StatusCode(const std::string& text) {
    using S = v1::GrpcStatusResponseAction;
    if (auto n = Number(text)) {
      switch (*n) {
        case 0: return S::OK;
        case 3: return S::INVALID_ARGUMENT;
        case 5: return S::NOT_FOUND;
        case 7: return S::PERMISSION_DENIED;
        case 12: return S::UNIMPLEMENTED;
        case 13: return S::INTERNAL;
        case 14: return S::UNAVAILABLE;
        case 16: return S::UNAUTHENTICATED;
        default:
          return clierrors::Newf("invalid grpc status code '{}', only 0, 3, 5, 7, 12, 13, 14, 16 are valid", *n);
      }
    }
    S::Status code;
    // The allowed names are spelled out in the message, so a further status has to be added to
    // this text and to the switch above.
    if (!S::Status_Parse(pkg::strutil::ToUpper(text), &code)) {
      return clierrors::Newf(
          "invalid grpc status enum value '{}', allowed values: OK, INVALID_ARGUMENT, NOT_FOUND, PERMISSION_DENIED, "
          "UNAUTHENTICATED, UNIMPLEMENTED, INTERNAL, UNAVAILABLE",
          text);
    }
    return code;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::MaskFlagSet given_;
  std::string exact_, prefix_, regex_;
  // resolved_id_ gets its value while the resolvers run, between Parse and Finish.
  std::string backend_id_, backend_name_, resolved_id_;
  std::chrono::nanoseconds max_timeout_{0}, idle_timeout_{0};
  std::string host_rewrite_, status_code_;
};

// The route's flags parsed, then the router and the backend they name looked
// up in one step and put into the route. A text of the route that is not
// UTF-8 is refused before that, for the run to name its flag.
template <class P>
auto ParseRoute(const framework::Context& ctx, const Session& run, resolver::Flag& router, P& params)
    -> decltype(params.Parse(run.config.FolderID, nullptr)) {
  // Stays null unless the route names its backend group by name; it is put into the list either
  // way.
  resolver::ResolverPtr backend;
  // Parse comes first: its flag errors are told before the lookups, and it is what creates the
  // backend's resolver.
  ORU_ASSIGN_OR_RETURN(auto parsed, params.Parse(run.config.FolderID, &backend));
  ORU_RETURN_IF_ERROR(pkg::genutil::CheckUTF8(parsed));
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(router.Resolver(run.config));
  resolvers.push_back(std::move(backend));
  ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
  // Must follow ResolveAll, which fills the id that Finish copies into the route.
  params.Finish(parsed);
  return parsed;
}

using RouteList = google::protobuf::RepeatedPtrField<v1::Route>;

// The virtual host read, its routes replaced by what `edit` makes of them,
// and the host written back whole under the one mask path "routes".
Result<encoder::Value> EditRoutes(const framework::Context& ctx, framework::Deps& deps, const Session& run,
                                  opwait::Syncer& syncer, const std::string& router_id, const std::string& host_name,
                                  const std::function<Result<std::vector<v1::Route>>(const RouteList&)>& edit) {
  auto client = run.sdk->ApplicationLoadBalancer().VirtualHost();
  v1::GetVirtualHostRequest get;
  get.set_http_router_id(router_id);
  get.set_virtual_host_name(host_name);
  ORU_ASSIGN_OR_RETURN(v1::VirtualHost host, client.Get(ctx, get));
  // An error from edit, such as an anchor that is not found, returns here with nothing written.
  ORU_ASSIGN_OR_RETURN(auto routes, edit(host.routes()));
  v1::UpdateVirtualHostRequest request;
  request.set_http_router_id(router_id);
  request.set_virtual_host_name(host.name());
  // Under this path the list sent replaces the stored one, so a route that edit leaves out is
  // removed. The host's other settings are outside the mask and need not be sent.
  request.mutable_update_mask()->add_paths("routes");
  for (auto& r : routes) *request.add_routes() = std::move(r);
  auto waiter = syncer.Sync(ctx, deps);
  return waiter.Wait(client.Update(ctx, request));
}

// Shared by the placing and the removing commands, which differ in the edit and not in the calls.
// The path "routes" is put into the mask by EditRoutes itself and not by a flag. Update has to
// stay last, as PlaceRouteCmd::Uses changes the last entry.
std::vector<rc::MethodUse> EditRoutesUses() {
  return {{.method = Method(kService, "Get"),
           .request_fields = {"http_router_id", "virtual_host_name"},
           .fills = {{"virtual-host-name", "virtual_host_name"}}},
          {.method = Method(kService, "Update"),
           .request_fields = {"http_router_id", "virtual_host_name", "update_mask", "routes"},
           .mask = {{"", "routes"}}}};
}

// append-, prepend- and insert-<kind>-route.
template <class P>
class PlaceRouteCmd : public Runner {
 public:
  // where is fixed for each command; it also decides whether --before and --after exist.
  explicit PlaceRouteCmd(Placement::Where where) : where_(where) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept for the check of --before and --after in Run.
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    router_ = HTTPRouterDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::VirtualHost>();
    syncer_.BindFlags(fs);
    params_.BindFlags(fs);
    // The other two placements leave both anchors empty, and PlaceRoute does not read them then.
    if (where_ == Placement::Where::kInsert) {
      fs.String(&placement_.before, "before", "", "", "Specifies the name of the route to append the new route before.");
      fs.String(&placement_.after, "after", "", "", "Specifies the name of the route to append the new route after.");
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Needed ahead of PlaceRoute, which takes before if it is not empty and would not notice a
    // second anchor.
    if (where_ == Placement::Where::kInsert) ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"before", "after"}));
    // Checked before Start, so a refused name costs no session and no lookup.
    if (!args.empty()) ORU_RETURN_IF_ERROR(resolver::CheckArgText("route", args.front()));
    // The flags write before and after into placement_ directly, so where is the one part left to
    // set.
    placement_.where = where_;
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // Looks up the router along with the backend group, so router_->ID() can be read from here on
    // and not earlier.
    ORU_ASSIGN_OR_RETURN(auto parsed, ParseRoute(ctx, run, *router_, params_));
    v1::Route route;
    // The command is registered with ExactArgs(1), so the name is there; the test keeps front()
    // from being called on an empty list.
    route.set_name(args.empty() ? "" : args.front());
    P::Put(route, std::move(parsed));
    // The lambda borrows route and the members by reference, which holds because EditRoutes calls
    // it before returning. By now the route has its backend group id, so it can go into the list
    // as it is.
    return EditRoutes(ctx, deps, run, syncer_, router_->ID(), params_.virtual_host_name, [&](const RouteList& routes) {
      return PlaceRoute(routes, route, placement_, params_.virtual_host_name);
    });
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<rc::MethodUse> uses = EditRoutesUses();
    // The anchor is a route of the list sent back.
    if (where_ == Placement::Where::kInsert) {
      // back() is the Update entry of EditRoutesUses(). Both flags name an existing route, so they
      // point at the same field.
      uses.back().fills = {{"before", "routes[].name"}, {"after", "routes[].name"}};
    }
    return uses;
  }

 private:
  Placement::Where where_;
  Placement placement_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> router_;
  opwait::Syncer syncer_;
  P params_;
};

// The clear flags of update-<kind>-route: name, usage, mask path.
struct ClearFlag {
  // The flag's mask path is not kept here but in the command's MaskTable, under the same name.
  const char* flag;
  const char* usage;
};

// Changes one route through UpdateRoute, without reading the host first. A setting is cleared by
// naming its path in the mask while the message leaves the field empty, so most of the work of a
// clear flag lies in the tables and not in Parse.
template <class P>
class UpdateRouteCmd : public Runner {
 public:
  // clears makes the flags, groups lists the flags that exclude one another, and table gives each
  // flag its mask path. A clear flag belongs in all three.
  UpdateRouteCmd(std::vector<ClearFlag> clears, std::vector<std::vector<std::string>> groups, flags::MaskTable table)
      : clears_(std::move(clears)), groups_(std::move(groups)), table_(std::move(table)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    router_ = HTTPRouterDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::VirtualHost>();
    syncer_.BindFlags(fs);
    params_.BindFlags(fs);
    std::vector<std::string> names;
    for (const auto& c : clears_) {
      // The flag keeps the address of the map's value. std::map does not move its elements, so the
      // address holds while later flags are inserted.
      fs.Bool(&cleared_[c.flag], c.flag, "", false, c.usage);
      names.push_back(c.flag);
    }
    // The clear flags are passed as switches: given as false, they add no path to the mask.
    mask_ = flags::MaskFlagSet(fs, std::move(names));
    // Has to follow params_.BindFlags, which sets given_ to a set without switches. Without this
    // call --clear-host-rewrite=false would count as asking for a backend route.
    params_.CountGiven(mask_);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // A clear flag and the flags that set the same field exclude one another: --clear-host-rewrite
    // with --host-rewrite h would ask for two things under one path.
    for (const auto& group : groups_) ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, group));
    v1::UpdateRouteRequest request;
    // With --request-timeout 5s --clear-host-rewrite the HTTP paths are http.route.timeout and
    // http.route.host_rewrite. The message then has a timeout of 5s and no host rewrite, so the
    // first is set and the second cleared.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(table_, request));
    if (!args.empty()) ORU_RETURN_IF_ERROR(resolver::CheckArgText("route", args.front()));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto parsed, ParseRoute(ctx, run, *router_, params_));
    // Clearing the redirect's path clears both members of its oneof.
    if (mask_.Acts("clear-redirect-path")) request.mutable_update_mask()->add_paths("http.redirect.replace_prefix");
    // Known by now, since ParseRoute looked the router up together with the backend group.
    request.set_http_router_id(router_->ID());
    request.set_virtual_host_name(params_.virtual_host_name);
    request.set_route_name(args.empty() ? "" : args.front());
    // The member set here must be the one the mask paths begin with, http or grpc; that is why the
    // table passed in has to belong to P.
    P::Put(request, std::move(parsed));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().VirtualHost().UpdateRoute(ctx, request));
  }

  // Describes the single UpdateRoute call. The mask entries are the whole table, whatever flags a
  // run is given.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(kService, "UpdateRoute"),
                      .request_fields = {"http_router_id", "virtual_host_name", "route_name", "update_mask", P::kWord},
                      .fills = {{"virtual-host-name", "virtual_host_name"}}};
    for (const auto& [flag, path] : table_) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  std::vector<ClearFlag> clears_;
  std::vector<std::vector<std::string>> groups_;
  // Read by Run to make the mask and by Uses to describe it.
  flags::MaskTable table_;
  std::shared_ptr<resolver::Flag> router_;
  opwait::Syncer syncer_;
  P params_;
  // The clear flags' values by name, read through mask_.
  std::map<std::string, bool> cleared_;
  // Knows the clear flags as switches; params_ holds a copy of it for telling the kind of action.
  flags::MaskFlagSet mask_;
};

// Serves remove-http-route and remove-grpc-route alike: routes are found by name, and their kind
// is not looked at.
class RemoveRouteCmd : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    router_ = HTTPRouterDescription().BindFlag(flags);
    syncer_ = opwait::Syncer::For<v1::VirtualHost>();
    syncer_.BindFlags(fs);
    fs.String(&host_name_, "virtual-host-name", "", "", "Specifies the name of the virtual host for the route.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    // The routes' names are looked for among the virtual host's: one that is
    // not text is refused with the router's lookup, before it is read.
    for (const std::string& name : args) {
      if (Error refused = resolver::CheckArgText("route", name))
        resolvers.push_back(resolver::RefusalResolver(refused));
    }
    resolvers.push_back(router_->Resolver(run.config));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // One read and one write serve all the names. If the last name is not found, the routes named
    // before it stay in place too, as nothing has been written yet.
    return EditRoutes(ctx, deps, run, syncer_, router_->ID(), host_name_,
                      [&](const RouteList& routes) { return RemoveRoutes(routes, args, host_name_); });
  }

  std::vector<rc::MethodUse> Uses() const override { return EditRoutesUses(); }

 private:
  std::shared_ptr<resolver::Flag> router_;
  opwait::Syncer syncer_;
  std::string host_name_;
};

// Makes the five commands of one kind. update is passed in ready-made because its clear flags,
// groups and mask table differ by kind, while the other runners need no more than P or nothing at
// all.
template <class P>
std::vector<Command> RouteCommands(const std::string& word, const std::string& insert_short,
                                   std::shared_ptr<framework::BindRunner> update) {
  // With word = "http" the first usage line begins "append-http-route <ROUTE-NAME>".
  const std::string tail = " <ROUTE-NAME> [Flags...] [Global Flags...]";
  // Follows the verb in the help of append and prepend; the help of insert comes in whole as
  // insert_short.
  const std::string where = word + " route to the specified virtual host of the http router";
  // remove takes one name or more. The others take exactly one, which becomes the name of the new
  // route or picks the route to update.
  return {
      Command{.use = "append-" + word + "-route" + tail,
              .short_help = "Appends " + where,
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = std::make_shared<PlaceRouteCmd<P>>(Placement::Where::kAppend)},
      Command{.use = "prepend-" + word + "-route" + tail,
              .short_help = "Prepends " + where,
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = std::make_shared<PlaceRouteCmd<P>>(Placement::Where::kPrepend)},
      Command{.use = "remove-" + word + "-route <ROUTE-NAME> [<ROUTE-NAME>...] [Flags...] [Global Flags...]",
              .short_help = "Removes " + word + " route from the specified virtual host of the http router",
              .args = pkg::cmdline::MinimumNArgs(1),
              .bind_runner = std::make_shared<RemoveRouteCmd>()},
      Command{.use = "insert-" + word + "-route" + tail,
              .short_help = insert_short,
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = std::make_shared<PlaceRouteCmd<P>>(Placement::Where::kInsert)},
      Command{.use = "update-" + word + "-route" + tail,
              .short_help = "Updates " + word + " route in the specified virtual host of the http router",
              .args = pkg::cmdline::ExactArgs(1),
              .bind_runner = std::move(update)},
  };
}

}  // namespace

// Ties the HTTP flags to the mask of the update command. A flag added to HTTPRouteParams also
// needs its path in the table and, if it is to pick a kind of action, an entry in that kind's flag
// list.
std::vector<Command> HTTPRouteCommands() {
  // Flags that fill one field share its path: --backend-group-name maps to backend_group_id
  // because the lookup turns the name into an id, and both body flags map to direct_response.body.
  // --clear-redirect-path is listed with replace_path, and Run adds replace_prefix.
  // --redirect-strip-query has no clear flag: given as false, it names remove_query and sends
  // false.
  auto update = std::make_shared<UpdateRouteCmd<HTTPRouteParams>>(
      std::vector<ClearFlag>{
          {"clear-method-match", "Clears route method match."},
          {"clear-path-match", "Clears route path match."},
          {"clear-request-timeout", "Clears route request timeout."},
          {"clear-idle-timeout", "Clears route request idle timeout."},
          {"clear-host-rewrite", "Clears route host rewrite."},
          {"clear-upgrade-types", "Clears route allowed upgrade types."},
          {"clear-path-rewrite", "Clears route path rewrite."},
          {"clear-redirect-scheme", "Clears route redirect scheme rewrite."},
          {"clear-redirect-host", "Clears route redirect host rewrite."},
          {"clear-redirect-port", "Clears route redirect port rewrite."},
          {"clear-redirect-path", "Clears route redirect path rewrite."},
      },
      std::vector<std::vector<std::string>>{
          {"clear-path-match", "exact-path-match", "prefix-path-match", "regex-path-match"},
          {"clear-redirect-path", "redirect-path", "redirect-prefix"},
          {"clear-method-match", "match-http-method"},
          {"clear-request-timeout", "request-timeout"},
          {"clear-idle-timeout", "request-idle-timeout"},
          {"clear-host-rewrite", "host-rewrite"},
          {"clear-upgrade-types", "upgrade-types"},
          {"clear-path-rewrite", "path-prefix-rewrite"},
          {"clear-redirect-scheme", "redirect-scheme"},
          {"clear-redirect-port", "redirect-port"},
          {"clear-redirect-host", "redirect-host"},
      },
      flags::MaskTable{
          {"clear-method-match", "http.match.http_method"},
          {"match-http-method", "http.match.http_method"},
          {"clear-path-match", "http.match.path"},
          {"exact-path-match", "http.match.path"},
          {"prefix-path-match", "http.match.path"},
          {"regex-path-match", "http.match.path"},
          {"backend-group-id", "http.route.backend_group_id"},
          {"backend-group-name", "http.route.backend_group_id"},
          {"request-timeout", "http.route.timeout"},
          {"clear-request-timeout", "http.route.timeout"},
          {"request-idle-timeout", "http.route.idle_timeout"},
          {"clear-idle-timeout", "http.route.idle_timeout"},
          {"upgrade-types", "http.route.upgrade_types"},
          {"clear-upgrade-types", "http.route.upgrade_types"},
          {"host-rewrite", "http.route.host_rewrite"},
          {"clear-host-rewrite", "http.route.host_rewrite"},
          {"path-prefix-rewrite", "http.route.prefix_rewrite"},
          {"clear-path-rewrite", "http.route.prefix_rewrite"},
          {"redirect-scheme", "http.redirect.replace_scheme"},
          {"clear-redirect-scheme", "http.redirect.replace_scheme"},
          {"redirect-host", "http.redirect.replace_host"},
          {"clear-redirect-host", "http.redirect.replace_host"},
          {"redirect-port", "http.redirect.replace_port"},
          {"clear-redirect-port", "http.redirect.replace_port"},
          {"redirect-path", "http.redirect.replace_path"},
          {"clear-redirect-path", "http.redirect.replace_path"},
          {"redirect-prefix", "http.redirect.replace_prefix"},
          {"redirect-strip-query", "http.redirect.remove_query"},
          {"redirect-code", "http.redirect.response_code"},
          {"direct-response-code", "http.direct_response.status"},
          {"direct-response-body", "http.direct_response.body"},
          {"direct-response-body-file", "http.direct_response.body"},
      });
  return RouteCommands<HTTPRouteParams>(
      "http", "Inserts HTTP route into the specified virtual host of the HTTP router", std::move(update));
}

// Does the same for gRPC, with paths that begin with grpc. The status response has no clear flag:
// --grpc-status-response-code can put another status in its place.
std::vector<Command> GRPCRouteCommands() {
  // The four match flags share the path grpc.match.fqmn, and the first group admits one of them,
  // so clearing and setting the match cannot meet in one request.
  auto update = std::make_shared<UpdateRouteCmd<GRPCRouteParams>>(
      std::vector<ClearFlag>{
          {"clear-fqmn-match", "Clears route FQMN match."},
          {"clear-max-timeout", "Clears route request max timeout."},
          {"clear-idle-timeout", "Clears route request idle timeout."},
          {"clear-host-rewrite", "Clears route host rewrite."},
      },
      std::vector<std::vector<std::string>>{
          {"clear-fqmn-match", "exact-fqmn-match", "prefix-fqmn-match", "regex-fqmn-match"},
          {"clear-max-timeout", "request-max-timeout"},
          {"clear-idle-timeout", "request-idle-timeout"},
          {"clear-host-rewrite", "host-rewrite"},
      },
      flags::MaskTable{
          {"clear-fqmn-match", "grpc.match.fqmn"},
          {"exact-fqmn-match", "grpc.match.fqmn"},
          {"prefix-fqmn-match", "grpc.match.fqmn"},
          {"regex-fqmn-match", "grpc.match.fqmn"},
          {"backend-group-id", "grpc.route.backend_group_id"},
          {"backend-group-name", "grpc.route.backend_group_id"},
          {"request-max-timeout", "grpc.route.max_timeout"},
          {"clear-max-timeout", "grpc.route.max_timeout"},
          {"request-idle-timeout", "grpc.route.idle_timeout"},
          {"clear-idle-timeout", "grpc.route.idle_timeout"},
          {"host-rewrite", "grpc.route.host_rewrite"},
          {"clear-host-rewrite", "grpc.route.host_rewrite"},
          {"grpc-status-response-code", "grpc.status_response.status"},
      });
  return RouteCommands<GRPCRouteParams>(
      "grpc", "Inserts gRPC route into the specified virtual host of the HTTP router", std::move(update));
}

}  // namespace cli::public_::apploadbalancer
