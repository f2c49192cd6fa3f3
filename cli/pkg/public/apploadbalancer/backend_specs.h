// The flags that describe one backend of a backend group (its weight, port,
// target groups, locality, TLS and health checks) and the builders that turn
// them into the HTTP, gRPC and stream backend messages; the session-affinity
// specs of the group update.
//
//   backend_.BindCommonFlags(fs, kHTTPAddBackendStrings);
//   ORU_ASSIGN_OR_RETURN(auto built, backend_.Build<v1::HttpBackend>(folder_id, fs));
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/wrapper.h"
#include "google/protobuf/duration.pb.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group.pb.h"

namespace cli::public_::apploadbalancer {

namespace v1 = ::zarvok::cloud::apploadbalancer::v1;

// A duration as whole seconds and the remaining nanoseconds.
google::protobuf::Duration ToDuration(std::chrono::nanoseconds ns);

// One --http-healthcheck, --grpc-healthcheck or --stream-healthcheck value.
struct HealthCheckSpec {
  enum class Type { kHTTP, kGRPC, kStream };
  Type type = Type::kHTTP;
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::chrono::nanoseconds timeout{0};
  std::chrono::nanoseconds interval{0};
  int64_t healthy_threshold = 0;
  int64_t unhealthy_threshold = 0;
  int64_t port = 0;
  std::string host;
  std::string path;
  bool use_http2 = false;
  std::string service_name;
  std::string send_text;
  std::string receive_text;

  void BindFlags(keyvalue::FlagSet& set);
  fendral::errors::Result<v1::HealthCheck> Parse() const;
};

// The occurrences of one health check flag, in command-line order.
class HealthChecks : public flags::KeyValueCallback {
 public:
  explicit HealthChecks(HealthCheckSpec::Type type) : type_(type) {}
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { checks_.push_back(std::move(elem_)); }
  fendral::errors::Result<std::vector<v1::HealthCheck>> Parse() const;

 private:
  HealthCheckSpec::Type type_;
  std::unique_ptr<HealthCheckSpec> elem_;
  std::vector<std::unique_ptr<HealthCheckSpec>> checks_;
};

// The session-affinity specs; the last occurrence of a flag wins.
class CookieAffinity : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  const v1::CookieSessionAffinity& Parsed() const { return parsed_; }

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::string name_;
  std::chrono::nanoseconds ttl_{0};
  v1::CookieSessionAffinity parsed_;
};

class HeaderAffinity : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsed_.set_header_name(name_); }
  const v1::HeaderSessionAffinity& Parsed() const { return parsed_; }

 private:
  std::string name_;
  v1::HeaderSessionAffinity parsed_;
};

class ConnectionAffinity : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsed_.set_source_ip(source_ip_); }
  const v1::ConnectionSessionAffinity& Parsed() const { return parsed_; }

 private:
  bool source_ip_ = false;
  v1::ConnectionSessionAffinity parsed_;
};

// The usage texts of the 14 common flags, in their binding order.
using BackendStrings = std::array<std::string, 14>;
// protocol: "HTTP", "gRPC" or "Stream"; verb: "add" or "update".
BackendStrings MakeBackendStrings(const std::string& protocol, const std::string& verb);

// A built backend and the lookups that fill its target group ids.
template <class B>
struct BuiltBackend {
  B backend;
  std::vector<resolver::ResolverPtr> resolvers;
};

// The flags every backend command shares.
class CommonBackend {
 public:
  void BindCommonFlags(pkg::cmdline::FlagSet& fs, const BackendStrings& usages);

  const std::string& Name() const { return name_; }
  bool EnableTLS() const { return enable_tls_; }
  void SetEnableTLS() { enable_tls_ = true; }
  const std::string& TLSSNI() const { return tls_sni_; }
  const std::string& TLSCAFile() const { return tls_ca_file_; }

  // The backend from the flags; `changed` tells which flags were given. The
  // target group ids of names stay empty until the resolvers have run.
  template <class B>
  fendral::errors::Result<BuiltBackend<B>> Build(const std::string& folder_id, const flags::FlagSet& changed);
  // Puts the ids the name lookups found into their slots.
  template <class B>
  void FillResolved(B& backend) const;

 private:
  fendral::errors::Result<std::optional<v1::BackendTls>> MakeTLS() const;
  fendral::errors::Result<std::vector<v1::HealthCheck>> MakeHealthChecks(const flags::FlagSet& changed) const;
  // The ids (names' slots empty) and the resolvers writing into the slots.
  std::optional<v1::TargetGroupsBackend> TargetGroups(const std::string& folder_id,
                                                      std::vector<resolver::ResolverPtr>* resolvers);

  std::string name_;
  int64_t weight_ = 0;
  int64_t port_ = 0;
  std::vector<std::string> target_group_ids_;
  std::vector<std::string> target_group_names_;
  int64_t panic_threshold_ = 0;
  int64_t locality_aware_routing_percent_ = 0;
  bool strict_locality_ = false;
  bool enable_tls_ = false;
  std::string tls_sni_;
  std::string tls_ca_file_;
  std::shared_ptr<HealthChecks> http_checks_;
  std::shared_ptr<HealthChecks> grpc_checks_;
  std::shared_ptr<HealthChecks> stream_checks_;
  // The slots the name lookups write into, kept until the request is sent.
  std::shared_ptr<std::vector<std::string>> resolved_;
};

}  // namespace cli::public_::apploadbalancer
