// The flag holders of --listener, --target-group and --target: each collects
// one spec object per occurrence and turns them all into their messages at
// once, a spec's error behind "flag --<name>:"; and the request parts of the
// shared command shapes built on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/loadbalancer/internal/specs.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"

namespace cli::public_::loadbalancer {

namespace lbv1 = ::zarvok::cloud::loadbalancer::v1;

inline constexpr const char* kPackage = "zarvok.cloud.loadbalancer.v1.";

// How many of the parsed messages go into the request.
enum class Take {
  kAll,         // the whole list (create, update)
  kFirst,       // the first (attach-target-group); the flag is required
  kExactlyOne,  // one, else "exactly one of listener might be added"
};

// --listener into `field` ("listener_specs", "listener_spec").
std::shared_ptr<resourcecmd::Extra> ListenersExtra(std::string field, Take take);
// --target-group into `field`.
std::shared_ptr<resourcecmd::Extra> TargetGroupsExtra(std::string field, Take take);
// --target into "targets", subnet names looked up in the profile's folder;
// `required`: the flag must be given, checked before anything else.
std::shared_ptr<resourcecmd::Extra> TargetsExtra(bool required);
// A string flag that must be given, checked before anything else, into the
// request field of the same name.
std::shared_ptr<resourcecmd::Extra> RequiredString(std::string flag, std::string usage, std::string field);

const resolver::Description& NetworkLoadBalancerDescription();
const resolver::Description& TargetGroupDescription();

framework::Command NetworkLoadBalancerCommand();
framework::Command TargetGroupCommand();

}  // namespace cli::public_::loadbalancer
