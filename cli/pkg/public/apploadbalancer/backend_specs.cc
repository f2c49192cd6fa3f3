/*
 * Turns parsed flag values into the protobuf messages of a backend: health checks, session
 * affinities, TLS and target groups. CommonBackend binds the flags first, then Build assembles the
 * message and collects resolvers for target groups given by name. The caller runs those resolvers
 * and calls FillResolved, which puts the found IDs into the blank places Build left. Between these
 * steps the object keeps state, so one instance serves one command run in that order.
 */
#include "cli/pkg/public/apploadbalancer/backend_specs.h"

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::apploadbalancer {

// Splits at whole seconds: 1.5 s is 1500000000 ns and gives 1 second and 500000000 nanos. Division
// truncates toward zero, so -1.5 s gives -1 and -500000000, with equal signs as Duration requires.
// The remainder stays below one billion and fits an int32.
google::protobuf::Duration ToDuration(std::chrono::nanoseconds ns) {
  google::protobuf::Duration d;
  d.set_seconds(ns.count() / 1000000000);
  d.set_nanos(static_cast<int32_t>(ns.count() % 1000000000));
  return d;
}

// Binds the keys of one health check value. type must be set beforehand, because it decides which
// keys exist: "path" is unknown to a gRPC check, for instance.
void HealthCheckSpec::BindFlags(keyvalue::FlagSet& set) {
  set.Int64Var(&port, "port", 0, "Port of the health check.");
  set.Int64Var(&healthy_threshold, "healthy-threshold", 0, "Healthy threshold of the health check.");
  set.Int64Var(&unhealthy_threshold, "unhealthy-threshold", 0, "Unhealthy threshold of the health check.");
  set.DurationVar(&timeout, "timeout", std::chrono::seconds(1), "Timeout of the health check.");
  set.DurationVar(&interval, "interval", std::chrono::seconds(1), "Interval of the health check.");
  switch (type) {
    case Type::kHTTP:
      set.StringVar(&host, "host", "", "Host header to use for HTTP health check.");
      set.StringVar(&path, "path", "", "Request path to use for HTTP health check.");
      set.BoolVar(&use_http2, "use-http2", false, "Enables HTTP2 protocol for HTTP health check.");
      break;
    case Type::kGRPC:
      set.StringVar(&service_name, "service-name", "", "Service name of the gRPC health check.");
      break;
    case Type::kStream:
      set.StringVar(&send_text, "send-text", "", "Text to send for stream (TCP) health check.");
      set.StringVar(&receive_text, "receive-text", "", "Text to receive for stream (TCP) health check.");
      break;
  }
}

// Converts one check, reading fs to see which keys were typed; fs must therefore be set by then.
Result<v1::HealthCheck> HealthCheckSpec::Parse() const {
  // Only an HTTP check has the "path" key, so the test is limited to that type.
  if (type == Type::kHTTP) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs, "path"));
  // Both keys have to be typed, even though they were bound with a default of one second.
  ORU_RETURN_IF_ERROR(flags::AllFlagsChanged(*fs, {"timeout", "interval"}));
  v1::HealthCheck check;
  *check.mutable_timeout() = ToDuration(timeout);
  *check.mutable_interval() = ToDuration(interval);
  check.set_healthy_threshold(healthy_threshold);
  check.set_unhealthy_threshold(unhealthy_threshold);
  check.set_healthcheck_port(port);
  switch (type) {
    case Type::kHTTP: {
      auto* http = check.mutable_http();
      http->set_host(host);
      http->set_path(path);
      http->set_use_http2(use_http2);
      break;
    }
    case Type::kGRPC:
      check.mutable_grpc()->set_service_name(service_name);
      break;
    case Type::kStream: {
      auto* stream = check.mutable_stream();
      // An empty text leaves the send or receive message absent rather than present with an empty
      // text.
      if (!send_text.empty()) stream->mutable_send()->set_text(send_text);
      if (!receive_text.empty()) stream->mutable_receive()->set_text(receive_text);
      break;
    }
  }
  return check;
}

// Prepares a new spec for the next value. Its type must be set before its BindFlags call, which
// switches on it, and fs is kept for the checks in Parse.
void HealthChecks::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_unique<HealthCheckSpec>();
  elem_->type = type_;
  elem_->fs = fs;
  elem_->BindFlags(*fs);
}

// Keeps the order of the checks and stops at the first one that fails, returning no partial list.
Result<std::vector<v1::HealthCheck>> HealthChecks::Parse() const {
  std::vector<v1::HealthCheck> out;
  for (const auto& spec : checks_) {
    ORU_ASSIGN_OR_RETURN(v1::HealthCheck check, spec->Parse());
    out.push_back(std::move(check));
  }
  return out;
}

// Keeps the key set, since FlagsParsed needs to know whether "ttl" was typed.
void CookieAffinity::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  fs->StringVar(&name_, "name", "", "Name of the cookie.");
  fs->DurationVar(&ttl_, "ttl", std::chrono::nanoseconds(0), "TTL of the cookie.");
}

// Starts from an empty message, so nothing is left from an earlier parse. A typed ttl of 0 is sent
// as a zero duration, while an omitted one leaves the field unset.
void CookieAffinity::FlagsParsed() {
  parsed_ = v1::CookieSessionAffinity();
  parsed_.set_name(name_);
  if (fs_->Changed("ttl")) *parsed_.mutable_ttl() = ToDuration(ttl_);
}

void HeaderAffinity::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs->StringVar(&name_, "name", "", "Name of the header.");
}

void ConnectionAffinity::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs->BoolVar(&source_ip_, "source-ip", false, "Use IP address to define a connection for session affinity.");
}

// The order is a contract with BindCommonFlags, which picks the texts by index from 0 to 13. A
// text inserted in the middle shifts the help of every flag after it.
BackendStrings MakeBackendStrings(const std::string& protocol, const std::string& verb) {
  return {
      "A name of the " + protocol + " backend to " + verb + ".",
      "Weight of the " + protocol + " backend.",
      "Port of the " + protocol + " backend.",
      "Target groups for the backend, --target-group-id id1 --target-group-id=id2",
      "Target groups for the backend, --target-group-name name1 --target-group-name=name2",
      "Panic threshold of the " + protocol + " backend.",
      "Percent of requests to route to the same location for the " + protocol + " backend.",
      "Enables strict locality routing for the " + protocol + " backend.",
      "Enables TLS for the " + protocol + " backend.",
      "SNI for the backend, --tls-sni=backend.example.internal",
      "Path to file with trusted CA for the backend",
      "List of HTTP health checks for backend.",
      "List of gRPC health checks for backend.",
      "List of stream (TCP) health checks for backend.",
  };
}

// Creates the three health check lists before binding them. MakeHealthChecks reads them through
// the same pointers, so this must run before Build.
void CommonBackend::BindCommonFlags(pkg::cmdline::FlagSet& fs, const BackendStrings& u) {
  http_checks_ = std::make_shared<HealthChecks>(HealthCheckSpec::Type::kHTTP);
  grpc_checks_ = std::make_shared<HealthChecks>(HealthCheckSpec::Type::kGRPC);
  stream_checks_ = std::make_shared<HealthChecks>(HealthCheckSpec::Type::kStream);
  fs.String(&name_, "name", "", "", u[0]);
  fs.Int64(&weight_, "weight", "", 0, u[1]);
  fs.Int64(&port_, "port", "", 0, u[2]);
  fs.StringSlice(&target_group_ids_, "target-group-id", "", {}, u[3]);
  fs.StringSlice(&target_group_names_, "target-group-name", "", {}, u[4]);
  fs.Int64(&panic_threshold_, "panic-threshold", "", 0, u[5]);
  fs.Int64(&locality_aware_routing_percent_, "locality-aware-routing-percent", "", 0, u[6]);
  fs.Bool(&strict_locality_, "strict-locality", "", false, u[7]);
  fs.Bool(&enable_tls_, "enable-tls", "", false, u[8]);
  fs.String(&tls_sni_, "tls-sni", "", "", u[9]);
  fs.String(&tls_ca_file_, "tls-trusted-ca-from-file", "", "", u[10]);
  flags::KeyValueFlagSetVar(fs, http_checks_, "http-healthcheck", u[11]);
  flags::KeyValueFlagSetVar(fs, grpc_checks_, "grpc-healthcheck", u[12]);
  flags::KeyValueFlagSetVar(fs, stream_checks_, "stream-healthcheck", u[13]);
}

// An empty optional means no TLS message at all. With the switch off, the SNI and CA file values
// are not looked at.
Result<std::optional<v1::BackendTls>> CommonBackend::MakeTLS() const {
  if (!enable_tls_) return std::optional<v1::BackendTls>();
  v1::BackendTls tls;
  tls.set_sni(tls_sni_);
  if (!tls_ca_file_.empty()) {
    // The file is read only if a path was given; a failure to load it ends Build before any
    // resolver is created.
    ORU_ASSIGN_OR_RETURN(
        std::string ca,
        metadata::LoadFlagFileText({.flag = "tls-trusted-ca-from-file",
                                    .path = tls_ca_file_,
                                    .fills = v1::ValidationContext::descriptor()->FindFieldByName("trusted_ca_bytes")},
                                   pkg::fs::InputKind::kKeyOrCertificate));
    tls.mutable_validation_context()->set_trusted_ca_bytes(ca);
  }
  return std::optional<v1::BackendTls>(std::move(tls));
}

// Merges the three flags into one list, ordered HTTP, gRPC, stream, regardless of their order on
// the command line. A flag that was not typed is skipped.
Result<std::vector<v1::HealthCheck>> CommonBackend::MakeHealthChecks(const flags::FlagSet& changed) const {
  std::vector<v1::HealthCheck> out;
  const std::pair<const char*, const HealthChecks*> kinds[] = {
      {"http-healthcheck", http_checks_.get()},
      {"grpc-healthcheck", grpc_checks_.get()},
      {"stream-healthcheck", stream_checks_.get()},
  };
  for (const auto& [flag, checks] : kinds) {
    if (!changed.Changed(flag)) continue;
    ORU_ASSIGN_OR_RETURN(auto parsed, checks->Parse());
    for (auto& c : parsed) out.push_back(std::move(c));
  }
  return out;
}

// Lists typed IDs first, then one empty place for each name. With ID a and names x and y the list
// is a, "", "", and two resolvers are added that will write to resolved_[0] and resolved_[1].
std::optional<v1::TargetGroupsBackend> CommonBackend::TargetGroups(const std::string& folder_id,
                                                                    std::vector<resolver::ResolverPtr>* resolvers) {
  if (target_group_ids_.empty() && target_group_names_.empty()) return std::nullopt;
  v1::TargetGroupsBackend groups;
  for (const auto& id : target_group_ids_) groups.add_target_group_ids(id);
  // Sized in full up front, because the resolvers keep pointers to its elements. Growing or
  // replacing it before they have run would leave those pointers dangling.
  resolved_ = std::make_shared<std::vector<std::string>>(target_group_names_.size());
  for (size_t i = 0; i < target_group_names_.size(); ++i) {
    groups.add_target_group_ids("");
    resolvers->push_back(sdk::sdkresolvers::ALBTargetGroupResolver(
        target_group_names_[i], {sdk::sdkresolvers::Out(&(*resolved_)[i]), sdk::sdkresolvers::FolderID(folder_id)}));
  }
  return groups;
}

// Steps that can fail come first, so an error returns before resolvers or resolved_ are touched.
template <class B>
Result<BuiltBackend<B>> CommonBackend::Build(const std::string& folder_id, const flags::FlagSet& changed) {
  ORU_ASSIGN_OR_RETURN(auto tls, MakeTLS());
  ORU_ASSIGN_OR_RETURN(auto checks, MakeHealthChecks(changed));
  BuiltBackend<B> built;
  B& b = built.backend;
  b.set_name(name_);
  // The weight is a wrapper message, so a typed 0 differs from no weight given.
  if (changed.Changed("weight")) b.mutable_backend_weight()->set_value(weight_);
  b.set_port(port_);
  // The three settings travel in one message, created when at least one is switched on or above
  // zero; the others are then sent with their current values.
  if (strict_locality_ || locality_aware_routing_percent_ > 0 || panic_threshold_ > 0) {
    auto* lb = b.mutable_load_balancing_config();
    lb->set_panic_threshold(panic_threshold_);
    lb->set_locality_aware_routing_percent(locality_aware_routing_percent_);
    lb->set_strict_locality(strict_locality_);
  }
  if (tls) *b.mutable_tls() = *tls;
  for (auto& c : checks) *b.add_healthchecks() = std::move(c);
  if (auto groups = TargetGroups(folder_id, &built.resolvers)) *b.mutable_target_groups() = std::move(*groups);
  return built;
}

// Second half of TargetGroups, to be called once the resolvers have run. The names' places begin
// after the typed IDs: with one ID and two names, first is 1 and places 1 and 2 are filled.
template <class B>
void CommonBackend::FillResolved(B& backend) const {
  // resolved_ is null when no target group flag was given, and then there is nothing to fill.
  if (!resolved_ || !backend.has_target_groups()) return;
  auto* ids = backend.mutable_target_groups()->mutable_target_group_ids();
  const size_t first = target_group_ids_.size();
  for (size_t i = 0; i < resolved_->size() && first + i < static_cast<size_t>(ids->size()); ++i) {
    *ids->Mutable(static_cast<int>(first + i)) = (*resolved_)[i];
  }
}

// The template bodies live in this source file, so the instances other files link to must be
// listed here. A new backend kind needs a line for Build and one for FillResolved.
template Result<BuiltBackend<v1::HttpBackend>> CommonBackend::Build(const std::string&, const flags::FlagSet&);
template Result<BuiltBackend<v1::GrpcBackend>> CommonBackend::Build(const std::string&, const flags::FlagSet&);
template Result<BuiltBackend<v1::StreamBackend>> CommonBackend::Build(const std::string&, const flags::FlagSet&);
template void CommonBackend::FillResolved(v1::HttpBackend&) const;
template void CommonBackend::FillResolved(v1::GrpcBackend&) const;
template void CommonBackend::FillResolved(v1::StreamBackend&) const;

}  // namespace cli::public_::apploadbalancer
