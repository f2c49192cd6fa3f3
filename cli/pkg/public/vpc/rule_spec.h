// Security-group rules on the command line: one key=value spec per flag
// occurrence ("direction=ingress,port=443,protocol=tcp,v4-cidrs=[10.0.0.0/8]"),
// checked and turned into the wire rule specs in command-line order.
//
//   auto rules = std::make_shared<ruleSpecs>(TargetSecurityGroupDescription());
//   flags::KeyValueFlagSetVar(fs, rules, "rule", "A list of rules in a security group.");
//   ...  ORU_RETURN_IF_ERROR(rules->ResolveNames(ctx, *sdk, config));
//        ORU_ASSIGN_OR_RETURN(auto specs, getRuleSpecs(rules->rules()));
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/vpc/spec_names.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/vpc/v1/security_group_service.pb.h"

namespace cli::public_::vpc {

using SecurityGroupRuleSpec = ::zarvok::cloud::vpc::v1::SecurityGroupRuleSpec;

// The most rules one flag may carry, and the most blocks in one CIDR list.
inline constexpr size_t kMaxRules = 50;
inline constexpr size_t kMaxCIDRBlocks = 50;

// One rule as typed; `fs` answers which keys the spec named.
struct ruleSpec {
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string description;
  std::string direction;
  std::string port;
  int64_t fromPort = -1;
  int64_t toPort = -1;
  std::string protocol;
  std::vector<std::string> v4CIDRsBlocks;
  std::vector<std::string> v6CIDRsBlocks;
  std::shared_ptr<resolver::Flag> securityGroup;
  std::string predefined;

  // Declares the keys on `set` and resets every field.
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& set, const resolver::Description& target);
};

// The callback behind one repeatable rule flag. The target description names
// the keys security-group-id and security-group-name and looks the name up.
class ruleSpecs : public flags::KeyValueCallback {
 public:
  explicit ruleSpecs(const resolver::Description& target) : target_(&target) {}

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // What the rules tell before anything is looked up: both keys of a
  // rule's pair (for rules getRuleSpecs takes), then the rules' own rules in
  // order (a group's name standing for the group it finds).
  fendral::errors::Error Refusal() const;

  const std::vector<std::shared_ptr<ruleSpec>>& rules() const { return rules_; }

  // Looks up the security groups the rules name by security-group-name, in
  // one step; with both keys of a rule given, the flag pair's "only one of"
  // error. Nothing to do for more rules than getRuleSpecs takes.
  fendral::errors::Error ResolveNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config);

 private:
  const resolver::Description* target_;
  std::shared_ptr<ruleSpec> elem_;
  std::vector<std::shared_ptr<ruleSpec>> rules_;
};

// The wire specs of the rules in order; the first failing check's plain
// error otherwise. `names`: whether the security group names are looked up
// yet.
fendral::errors::Result<std::vector<SecurityGroupRuleSpec>> getRuleSpecs(
    const std::vector<std::shared_ptr<ruleSpec>>& rules, SpecNames names = SpecNames::kLookedUp);
fendral::errors::Result<SecurityGroupRuleSpec> getRuleSpec(const ruleSpec& rule,
                                                          SpecNames names = SpecNames::kLookedUp);

// One CIDR block: an IPv4 or IPv6 network address, "/" and a prefix length in
// decimal digits. `v4` asks for an IPv4 block (an IPv4-mapped IPv6 address
// counts as one); otherwise it must not be one.
fendral::errors::Error checkCIDRString(std::string_view cidr, bool v4);

}  // namespace cli::public_::vpc
