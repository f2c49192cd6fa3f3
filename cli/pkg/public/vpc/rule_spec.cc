/*
 * Turns the key=value text of security group rules into wire messages and stops at the first check
 * that fails. ruleSpecs gathers one ruleSpec per flag occurrence, ResolveNames then looks up the
 * groups given by name, and getRuleSpecs builds each message: direction, then protocol and ports,
 * then target. Many checks ask the rule's flag set which keys were typed, since a key with an
 * empty value is not the same as an absent key. Refusal runs the same builder before any lookup,
 * with names marked as pending.
 */
#include "cli/pkg/public/vpc/rule_spec.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "cli/pkg/public/names.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;
using fendral::errors::Plain;

constexpr const char* kProtocolUsage =
    "Rule protocol. May be one of 'any', 'tcp', 'udp', 'icmp', 'ipv6_icmp' or IANA IP protocol number "
    "https://www.iana.org/assignments/protocol-numbers/protocol-numbers.xhtml";

constexpr int64_t kMaxPort = 65535;

using pkg::strutil::ToLower;

// A decimal number with an optional sign, nothing else.
std::optional<int64_t> Decimal(const std::string& text) {
  // Base 10 only: "0x50" is refused, while "01" reads as 1.
  auto n = pkg::strutil::ParseInt(text, 10, 64);
  if (!n.ok()) return std::nullopt;
  return *n;
}

// A missing direction and an empty one both arrive as "" and get the same error.
Result<v1::SecurityGroupRule::Direction> parseDirection(const ruleSpec& rule) {
  const std::string direction = ToLower(rule.direction);
  if (direction.empty()) return Plain("for rule spec direction should be filled");
  if (direction == "ingress") return v1::SecurityGroupRule::INGRESS;
  if (direction == "egress") return v1::SecurityGroupRule::EGRESS;
  return Plain("for rule spec direction should be ingress or egress");
}

// The protocol by number when the text is a decimal number, else by name.
void parseProto(const ruleSpec& rule, SecurityGroupRuleSpec& spec) {
  // Neither form is checked against a list: -1 goes out as a number, and an unknown word goes out
  // as a name in lower case.
  const std::string protocol = ToLower(rule.protocol);
  if (auto number = Decimal(protocol)) {
    spec.set_protocol_number(*number);
  } else {
    spec.set_protocol_name(protocol);
  }
}

// Goes by the keys typed, not by values. from-port=-1 equals the default yet counts as given, so
// it gets the range error and not the "required" one.
bool isPortsPresent(const ruleSpec& rule) {
  return rule.fs->Changed("port") || rule.fs->Changed("from-port") || rule.fs->Changed("to-port");
}

Error CheckPort(int64_t port) {
  if (port < 0 || port > kMaxPort) return Plain("port should be in [0, 65535]");
  return nullptr;
}

// The port range, or none for port=any.
Result<std::optional<v1::PortRange>> parsePorts(const ruleSpec& rule) {
  const keyvalue::FlagSet& fs = *rule.fs;
  if (!isPortsPresent(rule)) return Plain("for rule spec port or [from/to]-port fields is required");
  const bool range_given = fs.Changed("from-port") || fs.Changed("to-port");
  // Refused before any value is read, so port=any beside to-port=90 fails too.
  if (fs.Changed("port") && range_given) {
    return Plain("for rule spec cannon set port and from-port/to-port together");
  }
  v1::PortRange range;
  if (fs.Changed("port")) {
    // No range is a success here and leaves ports unset in the message. It differs from port=0,
    // which sets a range from 0 to 0.
    if (ToLower(rule.port) == "any") return std::optional<v1::PortRange>();
    auto port = Decimal(rule.port);
    if (!port) return Plain("port field should be int");
    ORU_RETURN_IF_ERROR(CheckPort(*port));
    // A single port is a range with equal ends: 443 becomes 443 to 443.
    range.set_from_port(*port);
    range.set_to_port(*port);
    return std::optional<v1::PortRange>(range);
  }
  if (!fs.Changed("from-port") || !fs.Changed("to-port")) {
    return Plain("for rule spec from-port and to-port shoud be set together");
  }
  // Both ends are checked before they are compared, so 10 to 70000 is reported as out of range.
  ORU_RETURN_IF_ERROR(CheckPort(rule.fromPort));
  ORU_RETURN_IF_ERROR(CheckPort(rule.toPort));
  if (rule.toPort < rule.fromPort) return Plain("for rule spec to-port should not be less than from-port");
  range.set_from_port(rule.fromPort);
  range.set_to_port(rule.toPort);
  return std::optional<v1::PortRange>(range);
}

Error parseProtocolAndPorts(const ruleSpec& rule, SecurityGroupRuleSpec& spec) {
  if (!rule.fs->Changed("protocol")) return Plain("for rule spec protocol field is required");
  parseProto(rule, spec);
  const std::string protocol = ToLower(rule.protocol);
  // Names are compared in lower case but numbers as typed, so "1" and "58" count as ICMP here and
  // "01" does not; "01" goes on to parsePorts and needs a port key.
  const bool icmp = protocol == "icmp" || rule.protocol == "1" || protocol == "ipv6_icmp" || rule.protocol == "58";
  if (icmp) {
    if (isPortsPresent(rule)) return Plain("cannot set port with ICMP protocol");
    return nullptr;
  }
  ORU_ASSIGN_OR_RETURN(std::optional<v1::PortRange> ports, parsePorts(rule));
  if (ports) *spec.mutable_ports() = *ports;
  return nullptr;
}

// A list key given as "[]" (or with no value) reads as one empty item; it
// stands for no blocks.
std::vector<std::string> Blocks(const std::vector<std::string>& listed) {
  if (listed.size() == 1 && listed[0].empty()) return {};
  return listed;
}

Error parseCIDRTarget(const ruleSpec& rule, SecurityGroupRuleSpec& spec) {
  const std::vector<std::string> v4 = Blocks(rule.v4CIDRsBlocks);
  const std::vector<std::string> v6 = Blocks(rule.v6CIDRsBlocks);
  // Tested after Blocks, so v4-cidrs=[] alone fails here but passes beside a filled v6-cidrs.
  if (v4.empty() && v6.empty()) {
    return Plain("for rule spec at least one of the v4-cidr-blocks/v6-cidr-blocks should be set");
  }
  // Each family has its own limit: 50 IPv4 and 50 IPv6 blocks may stand in one rule.
  if (v4.size() > kMaxCIDRBlocks || v6.size() > kMaxCIDRBlocks) {
    return Plain(fmt::format("for rule spec length of cidr-blocks should be less than {}", kMaxCIDRBlocks));
  }
  for (const auto& cidr : v4) ORU_RETURN_IF_ERROR(checkCIDRString(cidr, true));
  for (const auto& cidr : v6) ORU_RETURN_IF_ERROR(checkCIDRString(cidr, false));
  auto* blocks = spec.mutable_cidr_blocks();
  blocks->mutable_v4_cidr_blocks()->Add(v4.begin(), v4.end());
  blocks->mutable_v6_cidr_blocks()->Add(v6.begin(), v6.end());
  return nullptr;
}

// Every target kind given is checked before the kinds are counted, so a bad
// CIDR is reported even beside a second target.
Error parseTarget(const ruleSpec& rule, SecurityGroupRuleSpec& spec, SpecNames names) {
  const keyvalue::FlagSet& fs = *rule.fs;
  // Targets gather in a separate message and reach spec only once exactly one kind is left, so a
  // refused rule leaves no target in spec.
  SecurityGroupRuleSpec target;
  int kinds = 0;
  // Both CIDR keys make one kind, so v4-cidrs and v6-cidrs may be used together.
  if (fs.Changed("v4-cidrs") || fs.Changed("v6-cidrs")) {
    ORU_RETURN_IF_ERROR(parseCIDRTarget(rule, target));
    ++kinds;
  }
  if (fs.Changed("security-group-id") || fs.Changed("security-group-name")) {
    if (SpecPairNamesNone(*rule.securityGroup, names)) {
      return Plain("target security group is not found");
    }
    target.set_security_group_id(rule.securityGroup->ID());
    ++kinds;
  }
  if (fs.Changed("predefined")) {
    if (rule.predefined.empty()) return Plain("predefined target is not specified");
    target.set_predefined_target(rule.predefined);
    ++kinds;
  }
  if (kinds == 0) return Plain("target type is not specified. Set one of cidrs, security group or predefined");
  if (kinds > 1) return Plain("too much target type is specified. Set one of cidrs, security group or predefined");
  spec.MergeFrom(target);
  return nullptr;
}

// The prefix length: decimal digits only, at most `max`.
std::optional<int> PrefixLength(std::string_view text, int max) {
  // Digits are read by hand so that an empty text, "+8" and " 8" are all refused.
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps the value small, so a long text cannot overflow. With max 32,
    // "4294967304" stops at 42.
    if (value > max) return std::nullopt;
  }
  return value;
}

}  // namespace

// The flags write straight into this object's fields, so it must stay at the same address while
// the set parses. The order of declaration is also the order of the help.
void ruleSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& set, const resolver::Description& target) {
  fs = set;
  set->StringVar(&description, "description", "", "Description of rule");
  set->StringVar(&direction, "direction", "", "Rule direction. May be one of ingress or egress");
  set->StringVar(&port, "port", "",
                 "Port for rule represented by port number or 'any'. Cannot be used with from-port and to-port "
                 "flags. Can only be specified for rule with tcp or udp protocols.  ");
  set->Int64Var(&fromPort, "from-port", -1, "Start of rule port range. Must be followed by 'to-port'.");
  set->Int64Var(&toPort, "to-port", -1, "End of rule port range. Must be proceeded by 'from-port'.");
  set->StringVar(&protocol, "protocol", "", kProtocolUsage);
  set->StringArrayVar(&v4CIDRsBlocks, "v4-cidrs", {},
                      "List of target IPv4 CIDRs for rule, v4-cidrs=192.168.0.1/32,v4-cidrs=[127.0.0.0/28,10.0.0.0/8]. "
                      "For EGRESS rule those represent destination IP blocks, for INGRESS rule those represent source "
                      "IP blocks.");
  set->StringArrayVar(&v6CIDRsBlocks, "v6-cidrs", {},
                      "List of target IPv6 CIDRs for rule, v6-cidrs=beef::/64,v6-cidrs=[::/0,cafe::/32]. For EGRESS "
                      "rule those represent destination IP blocks, for INGRESS rule those represent source IP block.");
  securityGroup = target.BindFlag(*set);
  set->StringVar(&predefined, "predefined", "", "Predefined target. See docs for choices.");
}

// A new rule for each binding keeps one occurrence from overwriting another. The set is bound to
// the object elem_ points to.
void ruleSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_shared<ruleSpec>();
  elem_->BindFlags(fs, *target_);
}

// Needs a BindFlags call before it: the move leaves elem_ null until the next one.
void ruleSpecs::FlagsParsed() { rules_.push_back(std::move(elem_)); }

Error ruleSpecs::ResolveNames(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config) {
  // Too many rules is no error here, so no lookup is spent on them; getRuleSpecs reports the
  // count.
  if (rules_.size() > kMaxRules) return nullptr;
  std::vector<resolver::Flag*> named;
  for (const auto& rule : rules_) {
    if (rule->fs->Changed("security-group-name")) named.push_back(rule->securityGroup.get());
  }
  return ResolveSpecNames(ctx, sdk, config, named);
}

Error ruleSpecs::Refusal() const {
  // Above the limit the key pairs are skipped, so the count error from getRuleSpecs is the one
  // reported.
  if (rules_.size() <= kMaxRules) {
    std::vector<resolver::Flag*> pairs;
    for (const auto& rule : rules_) pairs.push_back(rule->securityGroup.get());
    ORU_RETURN_IF_ERROR(SpecPairRefusals(pairs));
  }
  return getRuleSpecs(rules_, SpecNames::kPending).error();
}

Result<std::vector<SecurityGroupRuleSpec>> getRuleSpecs(const std::vector<std::shared_ptr<ruleSpec>>& rules,
                                                        SpecNames names) {
  if (rules.size() > kMaxRules) return Plain("too much rules");
  std::vector<SecurityGroupRuleSpec> specs;
  for (const auto& rule : rules) {
    ORU_ASSIGN_OR_RETURN(SecurityGroupRuleSpec spec, getRuleSpec(*rule, names));
    specs.push_back(std::move(spec));
  }
  return specs;
}

// The order of the steps decides which error a rule with several faults gets: without direction
// and protocol, the direction is reported.
Result<SecurityGroupRuleSpec> getRuleSpec(const ruleSpec& rule, SpecNames names) {
  SecurityGroupRuleSpec spec;
  spec.set_description(rule.description);
  ORU_ASSIGN_OR_RETURN(v1::SecurityGroupRule::Direction direction, parseDirection(rule));
  spec.set_direction(direction);
  ORU_RETURN_IF_ERROR(parseProtocolAndPorts(rule, spec));
  ORU_RETURN_IF_ERROR(parseTarget(rule, spec, names));
  return spec;
}

Error checkCIDRString(std::string_view cidr, bool v4) {
  const Error invalid = Plain(fmt::format("invalid CIDR {}", cidr));
  const size_t slash = cidr.find('/');
  if (slash == std::string_view::npos) return invalid;
  // inet_pton needs a null-terminated string, which a string_view does not promise, hence the
  // copy.
  const std::string address(cidr.substr(0, slash));
  std::array<uint8_t, 16> bytes{};
  int bits = 0;
  bool is_v4 = false;
  if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) {
    bits = 32;
    is_v4 = true;
  } else if (inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) {
    bits = 128;
    static constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    is_v4 = std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin());
  } else {
    return invalid;
  }
  std::optional<int> prefix = PrefixLength(cidr.substr(slash + 1), bits);
  if (!prefix) return invalid;
  for (int bit = *prefix; bit < bits; ++bit) {
    if (bytes[bit / 8] & (0x80 >> (bit % 8))) return invalid;
  }
  // The family is compared last, so a malformed block is called invalid whichever family was asked
  // for.
  if (is_v4 != v4) return Plain(fmt::format("invalid IP version of CIDR {}", cidr));
  return nullptr;
}

}  // namespace cli::public_::vpc
