/*
 * Turns the text of a single --listener, --target-group or --target value into its protobuf
 * message. Each spec class works in two steps: BindFlags points a key=value set at the object's
 * own members, and once that set has parsed the text, Parse checks the combination of keys and
 * builds the message. The set is kept in fs_ because the rules ask which keys were given, which
 * the values alone can't tell: "external-address=" and no such key both leave an empty string.
 * Errors come back as Result values. Target alone may leave work behind, a resolver that finds a
 * subnet id later.
 */
#include "cli/pkg/public/loadbalancer/internal/specs.h"

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resolver/combinators.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::loadbalancer::internal {

namespace clierrors = framework::clierrors;
using fendral::errors::Result;

namespace {

// Splits a nanosecond count into the two fields of a protobuf Duration: 1500ms is 1500000000 ns,
// so seconds is 1 and nanos 500000000. Division and remainder both truncate toward zero, so a
// negative count gives two parts that agree in sign, as Duration demands: -1.5s becomes -1 and
// -500000000. The remainder stays below one billion in size and so fits int32.
google::protobuf::Duration ToDuration(std::chrono::nanoseconds ns) {
  google::protobuf::Duration d;
  d.set_seconds(ns.count() / 1000000000);
  d.set_nanos(static_cast<int32_t>(ns.count() % 1000000000));
  return d;
}

// Shared by the external and internal branches of ListenerSpec::Parse. Empty text means the key
// was omitted or given without a value, and both become IPV4. The match is exact, so "IPv6" or
// "v6" is an error.
Result<lbv1::IpVersion> IPVersion(const std::string& text) {
  if (text.empty() || text == "ipv4") return lbv1::IPV4;
  if (text == "ipv6") return lbv1::IPV6;
  return clierrors::Newf("value for 'external ip version' must be 'ipv4' or 'ipv6', not '{}'", text);
}

}  // namespace

void ListenerSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // The set receives pointers to this object's members, so the object must stay at the same
  // address until the set has parsed its text. Parse dereferences fs_, so BindFlags has to come
  // first.
  fs_ = fs;
  fs->StringVar(&name_, "name", "", "Specifies the name for listener.");
  fs->Int64Var(&port_, "port", 0, "Specifies the port for incoming traffic.");
  fs->Int64Var(&target_port_, "target-port", 0, "Specifies the port on which the targets receive traffic.");
  fs->StringVar(&protocol_, "protocol", "",
                "Specifies the protocol for incoming traffic. Supported option is 'tcp' or 'udp'. If omitted, 'tcp' "
                "is used as a default.");
  fs->StringVar(&external_address_, "external-address", "",
                "Specifies the External IP address for incoming traffic. Must be empty when creating a new network "
                "load balancer. Must be provided when updating an existing load balancer.");
  fs->StringVar(&external_ip_version_, "external-ip-version", "",
                "Specifies the IP version for external address for incoming traffic. Supported option is 'ipv4' and "
                "'ipv6'. If omitted, 'ipv4' is used as a default.");
  fs->StringVar(&internal_address_, "internal-address", "",
                "Specifies the Internal IP address for incoming traffic. Must be empty when creating a new network "
                "load balancer. Must be provided when updating an existing load balancer.");
  fs->StringVar(&internal_subnet_id_, "internal-subnet-id", "",
                "Specifies the Subnet ID of internal IP address for incoming traffic.");
  fs->StringVar(&internal_ip_version_, "internal-ip-version", "",
                "Specifies the IP version for internal address for incoming traffic. Supported option is 'ipv4' and "
                "'ipv6'. If omitted, 'ipv4' is used as a default.");
}

// The order of the checks decides which error a value with several mistakes reports: protocol,
// then name, then port, then clashes between the address families, then a missing address.
// "port=80,protocol=sctp" therefore complains about the protocol and not about the name.
Result<lbv1::ListenerSpec> ListenerSpec::Parse() const {
  lbv1::Listener::Protocol protocol;
  if (protocol_.empty() || protocol_ == "tcp") {
    protocol = lbv1::Listener::TCP;
  } else if (protocol_ == "udp") {
    protocol = lbv1::Listener::UDP;
  } else {
    return clierrors::Newf("value for 'protocol' must be 'tcp' or 'udp', not '{}'", protocol_);
  }
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "name"));
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "port"));
  // Tries the six external/internal pairs and reports the first clash by its two key names. With
  // external-ip-version and internal-address given, the three pairs of external-address pass and
  // the fourth pair fails. After the loop, keys of at most one family are present, which the
  // branches below rely on.
  for (const char* external : {"external-address", "external-ip-version"}) {
    for (const char* internal : {"internal-address", "internal-subnet-id", "internal-ip-version"}) {
      if (fs_->Changed(external) && fs_->Changed(internal)) {
        return clierrors::Newf("exactly one of '{}' and '{}' must be set", external, internal);
      }
    }
  }
  lbv1::ListenerSpec spec;
  spec.set_name(name_);
  spec.set_port(port_);
  spec.set_target_port(target_port_);
  spec.set_protocol(protocol);
  // Presence picks the family, not content: "external-address=" is enough to ask for an external
  // address, with an empty address and IPV4 in the message.
  if (fs_->Changed("external-address") || fs_->Changed("external-ip-version")) {
    ORU_ASSIGN_OR_RETURN(auto version, IPVersion(external_ip_version_));
    auto* address = spec.mutable_external_address_spec();
    address->set_address(external_address_);
    address->set_ip_version(version);
    return spec;
  }
  // No external key was given at this point. The subnet id is what selects an internal address, so
  // internal-address or internal-ip-version without it ends here too.
  if (!fs_->Changed("internal-subnet-id")) {
    return clierrors::New("'external-address' or 'external-ip-version' or 'internal-subnet-id' must be set");
  }
  ORU_ASSIGN_OR_RETURN(auto version, IPVersion(internal_ip_version_));
  auto* address = spec.mutable_internal_address_spec();
  address->set_address(internal_address_);
  address->set_subnet_id(internal_subnet_id_);
  address->set_ip_version(version);
  return spec;
}

void AttachedTargetGroup::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  fs->StringVar(&target_group_id_, "target-group-id", "", "Specifies the target group id.");
  fs->StringVar(&name_, "healthcheck-name", "", "Specifies the name of the health check to perform on the target group");
  // The defaults of the health check live in these bindings, not in the zero initialisers of the
  // members: a value that names no interval still yields 2s, and no timeout yields 1s.
  fs->DurationVar(&interval_, "healthcheck-interval", std::chrono::seconds(2),
                  "Specifies the interval between health checks. The default is 2 seconds.");
  fs->DurationVar(&timeout_, "healthcheck-timeout", std::chrono::seconds(1),
                  "Specifies timeout for a target to return a response for the health check. The default is 1 second.");
  fs->Int64Var(&unhealthy_threshold_, "healthcheck-unhealthythreshold", 2,
               "Specifies the number of failed health checks before changing the status to 'UNHEALTHY'. The default "
               "is 2.");
  fs->Int64Var(&healthy_threshold_, "healthcheck-healthythreshold", 2,
               "Specifies the number of successful health checks required in order to set the 'HEALTHY' status for "
               "the target. The default is 2.");
  fs->Int64Var(&tcp_port_, "healthcheck-tcp-port", 0, "Specifies the port to use for TCP health checks.");
  fs->Int64Var(&http_port_, "healthcheck-http-port", 0, "Specifies the port to use for HTTP health checks.");
  fs->StringVar(&http_path_, "healthcheck-http-path", "",
                "Specifies URL path to set for health checking requests for every target in the target group.");
}

Result<lbv1::AttachedTargetGroup> AttachedTargetGroup::Parse() const {
  ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "target-group-id"));
  // Neither port and both ports are errors alike, so the branch at the end of this method can test
  // one key and take the other for granted.
  ORU_RETURN_IF_ERROR(fs_->ExactlyOneFlagChanged({"healthcheck-tcp-port", "healthcheck-http-port"}));
  lbv1::AttachedTargetGroup group;
  group.set_target_group_id(target_group_id_);
  // The message has a repeated field for health checks, but one --target-group value describes a
  // single check, so exactly one entry is added.
  auto* check = group.add_health_checks();
  check->set_name(name_);
  *check->mutable_interval() = ToDuration(interval_);
  *check->mutable_timeout() = ToDuration(timeout_);
  check->set_unhealthy_threshold(unhealthy_threshold_);
  check->set_healthy_threshold(healthy_threshold_);
  if (fs_->Changed("healthcheck-tcp-port")) {
    check->mutable_tcp_options()->set_port(tcp_port_);
  } else {
    // The path is read in this branch alone; with a TCP port, a given healthcheck-http-path does
    // not reach the message.
    check->mutable_http_options()->set_port(http_port_);
    check->mutable_http_options()->set_path(http_path_);
  }
  return group;
}

void Target::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  fs->StringVar(&subnet_name_, "subnet-name", "", "Specifies the subnet that the target will connect to.");
  fs->StringVar(&subnet_id_, "subnet-id", "", "Specifies the ID of the subnet that the target will connect to.");
  fs->StringVar(&address_, "address", "", "Specifies the IP address that the target will connect to");
}

Result<lbv1::Target> Target::Parse(const std::string& folder_id, std::string* subnet_id_out,
                                   std::vector<resolver::ResolverPtr>* resolvers) const {
  // Giving neither key is accepted and leaves a target with just its address.
  ORU_RETURN_IF_ERROR(fs_->MaxOneFlagChanged({"subnet-id", "subnet-name"}));
  lbv1::Target target;
  target.set_address(address_);
  if (fs_->Changed("subnet-id")) {
    target.set_subnet_id(subnet_id_);
  } else if (fs_->Changed("subnet-name")) {
    // The lookup is queued here, not run, so the returned message still has no subnet id. The
    // caller must keep subnet_id_out alive until the resolver has run and then use what it finds
    // there.
    resolvers->push_back(
        resolver::SpecNameInFolder(sdk::sdkresolvers::SubnetResolver, subnet_name_, folder_id, subnet_id_out));
  }
  return target;
}

}  // namespace cli::public_::loadbalancer::internal
