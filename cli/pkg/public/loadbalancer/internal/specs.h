// The spec objects of the network load balancer commands: one --listener,
// --target-group or --target value each, with the command line's own rules
// and the wire message they become.
//
//   auto spec = std::make_unique<ListenerSpec>();
//   spec->BindFlags(fs);               // on the value's key=value set
//   ORU_ASSIGN_OR_RETURN(auto message, spec->Parse());
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/wrapper.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer_service.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group.pb.h"

namespace cli::public_::loadbalancer::internal {

namespace lbv1 = ::zarvok::cloud::loadbalancer::v1;

class ListenerSpec {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs);
  fendral::errors::Result<lbv1::ListenerSpec> Parse() const;

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::string name_;
  int64_t port_ = 0;
  int64_t target_port_ = 0;
  std::string protocol_;
  std::string external_address_;
  std::string external_ip_version_;
  std::string internal_address_;
  std::string internal_subnet_id_;
  std::string internal_ip_version_;
};

class AttachedTargetGroup {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs);
  fendral::errors::Result<lbv1::AttachedTargetGroup> Parse() const;

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::string target_group_id_;
  std::string name_;
  std::chrono::nanoseconds interval_{0};
  std::chrono::nanoseconds timeout_{0};
  int64_t unhealthy_threshold_ = 0;
  int64_t healthy_threshold_ = 0;
  int64_t tcp_port_ = 0;
  int64_t http_port_ = 0;
  std::string http_path_;
};

class Target {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs);
  // The target; a subnet named by name gets its id from the resolver, which
  // the caller runs (into `subnet_id` of the message it keeps).
  fendral::errors::Result<lbv1::Target> Parse(const std::string& folder_id, std::string* subnet_id_out,
                                              std::vector<resolver::ResolverPtr>* resolvers) const;

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::string subnet_id_;
  std::string subnet_name_;
  std::string address_;
};

}  // namespace cli::public_::loadbalancer::internal
