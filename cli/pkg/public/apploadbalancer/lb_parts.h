// What the load balancer commands share: the --location spec, the optional
// HTTP router and backend group flag pairs of listeners and SNI matches, the
// "at least one" rule and the commands over one named load balancer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer.pb.h"

namespace cli::public_::apploadbalancer {

namespace v1 = ::zarvok::cloud::apploadbalancer::v1;

// The repeatable --location spec: a zone, an optional subnet pair and the
// traffic switch per value.
class Locations : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { locations_.push_back(std::move(elem_)); }
  // The optional subnet lookup of each location, in flag order.
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) const;
  // The locations in flag order, their subnets looked up (a location without
  // subnet properties has an empty subnet id).
  fendral::errors::Result<std::vector<v1::Location>> Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                             const config::Config& config) const;

 private:
  struct Elem {
    v1::Location location;
    std::string zone;
    bool disabled = false;
    std::shared_ptr<resolver::Flag> subnet;
  };
  std::unique_ptr<Elem> elem_;
  std::vector<std::unique_ptr<Elem>> locations_;
};

// An id-or-name flag pair whose name is looked up only when given; the id is
// otherwise used as typed.
class TargetPair {
 public:
  // kind: "backend-group" or "http-router".
  explicit TargetPair(std::string kind) : kind_(std::move(kind)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& id_usage, const std::string& name_usage);
  bool Changed() const;
  fendral::errors::Error Validate() const;
  resolver::ResolverPtr Resolver(const std::string& folder_id);
  const std::string& ID() const { return id_; }
  std::string IDFlag() const { return kind_ + "-id"; }
  std::string NameFlag() const { return kind_ + "-name"; }

 private:
  std::string kind_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string id_;
  std::string name_;
};

// The log group pair of create, update and logging, in their words.
const resolver::Description& LogGroupDesc();

// "at least one of ... should be set" unless one of the names was given.
fendral::errors::Error AtLeastOneFlagChanged(const flags::FlagSet& fs, const std::vector<std::string>& names);

// The listener of that name in the load balancer.
fendral::errors::Result<v1::Listener> GetListener(const framework::Context& ctx, sdk::SDK& sdk,
                                                  const std::string& load_balancer_id, const std::string& name);

framework::Command LoggingCommand();
std::vector<framework::Command> ListenerCommands();
std::vector<framework::Command> SNICommands();
std::vector<framework::Command> PlacementCommands();

}  // namespace cli::public_::apploadbalancer
