/*
 * Feeds rule texts through the same flag value and callback the command line uses, then through
 * getRuleSpecs, and compares the result as text. Outcome joins these steps and marks at which
 * stage a text failed: "parse: " for the flag parser, "error: " for the rule checks. No names are
 * looked up on this path. The help text and checkCIDRString are tested directly, without Outcome.
 */
#include "cli/pkg/public/vpc/rule_spec.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::public_::vpc {
namespace {

// The key pair only: names are looked up in the end-to-end tests.
const resolver::Description& Target() {
  // Static because ruleSpecs keeps just a pointer to the description, which has to outlive every
  // collector made from it.
  static const resolver::Description kTarget{.Args = resolver::SimpleArgNames("security-group"),
                                             .NameDescription = "Target security group's name.",
                                             .IDDescription = "Target security group's id."};
  return kTarget;
}

std::string Json(const google::protobuf::Message& m) {
  std::string out;
  google::protobuf::util::JsonPrintOptions options;
  // Keeps the field names as the proto spells them, from_port and not fromPort, which the wanted
  // texts rely on. Protobuf's JSON writes 64-bit integers as strings, hence "443" in quotes, and
  // leaves out zero values, hence "ports":{} for port=0.
  options.preserve_proto_field_names = true;
  (void)google::protobuf::util::MessageToJsonString(m, &out, options);
  return out;
}

// Each text is one occurrence of the flag; the outcome is the specs as JSON,
// one per line, or "parse: " / "error: " and the error.
std::string Outcome(const std::vector<std::string>& texts) {
  // A new collector for each call, so no rule carries over from one case to the next. The flag
  // value shares it, which lets the rules be read back after parsing.
  auto rules = std::make_shared<ruleSpecs>(Target());
  flags::KeyValueFlagSetValue value(rules);
  for (const auto& text : texts) {
    // The first text that does not parse ends the run, and rules gathered before it are not built.
    if (auto err = value.Set(text)) return "parse: " + fendral::errors::TextOf(err);
  }
  // ResolveNames is not called first, so a rule with security-group-name=web has no id and ends in
  // "target security group is not found".
  auto specs = getRuleSpecs(rules->rules());
  if (!specs.ok()) return "error: " + fendral::errors::TextOf(specs.error());
  std::string out;
  // The line break goes between specs and not after the last, so n specs give n - 1 breaks; the
  // Limits test counts on this.
  for (const auto& spec : *specs) out += (out.empty() ? "" : "\n") + Json(spec);
  return out;
}

std::string Blocks(const std::string& key, int count) {
  std::string out = key + "=[";
  for (int i = 0; i < count; ++i)
    out += (i ? "," : "") + std::to_string(10 + i / 256) + "." + std::to_string(i % 256) + ".0.0/16";
  return out + "]";
}

TEST(RuleSpecTest, BuildsTheWireRule) {
  // The wanted JSON follows the printer's field order, not the order typed: description=web stands
  // last in its text but first in the result.
  const std::pair<std::string, std::string> cases[] = {
      {"direction=ingress,port=443,protocol=tcp,v4-cidrs=[10.0.0.0/8]",
       R"({"direction":"INGRESS","ports":{"from_port":"443","to_port":"443"},"protocol_name":"tcp",)"
       R"("cidr_blocks":{"v4_cidr_blocks":["10.0.0.0/8"]}})"},
      // Directions and protocols compare in lower case; port=any leaves ports unset.
      {"direction=EGRESS,protocol=ANY,port=any,v6-cidrs=::/0",
       R"({"direction":"EGRESS","protocol_name":"any","cidr_blocks":{"v6_cidr_blocks":["::/0"]}})"},
      {"direction=Ingress,protocol=6,port=0,predefined=self_security_group,description=web",
       R"({"description":"web","direction":"INGRESS","ports":{},"protocol_number":"6",)"
       R"("predefined_target":"self_security_group"})"},
      // A number is sent unchecked.
      {"direction=egress,protocol=-1,port=any,security-group-id=sg-9",
       R"({"direction":"EGRESS","protocol_number":"-1","security_group_id":"sg-9"})"},
      {"direction=egress,protocol=icmp,predefined=p",
       R"({"direction":"EGRESS","protocol_name":"icmp","predefined_target":"p"})"},
      {"direction=egress,protocol=1,predefined=p",
       R"({"direction":"EGRESS","protocol_number":"1","predefined_target":"p"})"},
      {"direction=egress,protocol=IPv6_ICMP,predefined=p",
       R"({"direction":"EGRESS","protocol_name":"ipv6_icmp","predefined_target":"p"})"},
      {"direction=egress,protocol=58,predefined=p",
       R"({"direction":"EGRESS","protocol_number":"58","predefined_target":"p"})"},
      // "01" is number 1 but no ICMP rule: it takes ports.
      {"direction=egress,protocol=01,port=any,predefined=p",
       R"({"direction":"EGRESS","protocol_number":"1","predefined_target":"p"})"},
      // Range keys take base prefixes; equal ends make one port.
      {"direction=egress,protocol=tcp,from-port=0x50,to-port=0x50,predefined=p",
       R"({"direction":"EGRESS","ports":{"from_port":"80","to_port":"80"},"protocol_name":"tcp","predefined_target":"p"})"},
      {"direction=egress,protocol=udp,from-port=100,to-port=65535,predefined=p",
       R"({"direction":"EGRESS","ports":{"from_port":"100","to_port":"65535"},"protocol_name":"udp","predefined_target":"p"})"},
      // An empty list beside a full one is sent empty.
      {"direction=egress,protocol=icmp,v4-cidrs=[],v6-cidrs=::/0",
       R"({"direction":"EGRESS","protocol_name":"icmp","cidr_blocks":{"v6_cidr_blocks":["::/0"]}})"},
      {"direction=egress,protocol=tcp,port=65535,v4-cidrs=192.168.0.1/32,v4-cidrs=10.0.0.0/8,v6-cidrs=[beef::/64]",
       R"({"direction":"EGRESS","ports":{"from_port":"65535","to_port":"65535"},"protocol_name":"tcp",)"
       R"("cidr_blocks":{"v4_cidr_blocks":["192.168.0.1/32","10.0.0.0/8"],"v6_cidr_blocks":["beef::/64"]}})"},
  };
  // The text is also the failure message, since a mismatch in a loop would not show which row it
  // came from.
  for (const auto& [text, want] : cases) EXPECT_EQ(Outcome({text}), want) << text;
}

// One row per check, in the order the checks run.
TEST(RuleSpecTest, ChecksInOrder) {
  // A valid target to append, so that the error of such a row cannot come from the target checks.
  const std::string sg = ",v4-cidrs=10.0.0.0/8";
  // Rows with more than one fault pin which check wins. "direction=,protocol=bogus" also lacks
  // ports and a target, yet the direction is what gets reported. Moving a check in rule_spec.cc
  // can therefore break rows that look unrelated to it.
  const std::pair<std::string, std::string> cases[] = {
      {"protocol=tcp,port=80" + sg, "for rule spec direction should be filled"},
      {"direction=,protocol=bogus", "for rule spec direction should be filled"},
      {"direction=inbound,protocol=tcp", "for rule spec direction should be ingress or egress"},
      {"direction=ingress,port=80" + sg, "for rule spec protocol field is required"},
      {"direction=ingress,protocol=icmp,port=any" + sg, "cannot set port with ICMP protocol"},
      {"direction=ingress,protocol=58,from-port=1,to-port=2" + sg, "cannot set port with ICMP protocol"},
      {"direction=ingress,protocol=tcp" + sg, "for rule spec port or [from/to]-port fields is required"},
      {"direction=ingress,protocol=any" + sg, "for rule spec port or [from/to]-port fields is required"},
      {"direction=ingress,protocol=01" + sg, "for rule spec port or [from/to]-port fields is required"},
      {"direction=ingress,protocol=tcp,port=80,to-port=90" + sg,
       "for rule spec cannon set port and from-port/to-port together"},
      // port reads base 10 only.
      {"direction=ingress,protocol=tcp,port=0x50" + sg, "port field should be int"},
      {"direction=ingress,protocol=tcp,port=http" + sg, "port field should be int"},
      {"direction=ingress,protocol=tcp,port=65536" + sg, "port should be in [0, 65535]"},
      {"direction=ingress,protocol=tcp,port=-1" + sg, "port should be in [0, 65535]"},
      {"direction=ingress,protocol=tcp,from-port=100" + sg,
       "for rule spec from-port and to-port shoud be set together"},
      {"direction=ingress,protocol=tcp,to-port=100" + sg, "for rule spec from-port and to-port shoud be set together"},
      {"direction=ingress,protocol=tcp,from-port=-1,to-port=10" + sg, "port should be in [0, 65535]"},
      {"direction=ingress,protocol=tcp,from-port=10,to-port=70000" + sg, "port should be in [0, 65535]"},
      {"direction=ingress,protocol=tcp,from-port=90,to-port=80" + sg,
       "for rule spec to-port should not be less than from-port"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=[]",
       "for rule spec at least one of the v4-cidr-blocks/v6-cidr-blocks should be set"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=,v6-cidrs=[]",
       "for rule spec at least one of the v4-cidr-blocks/v6-cidr-blocks should be set"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=[10.0.0.0/8,]", "invalid CIDR "},
      {"direction=ingress,protocol=tcp,port=80," + Blocks("v4-cidrs", 51),
       "for rule spec length of cidr-blocks should be less than 50"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=10.0.0.1/8", "invalid CIDR 10.0.0.1/8"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=2001:db8::/32", "invalid IP version of CIDR 2001:db8::/32"},
      {"direction=ingress,protocol=tcp,port=80,v6-cidrs=10.0.0.0/8", "invalid IP version of CIDR 10.0.0.0/8"},
      // An invalid CIDR is reported before a second target kind.
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=10.0.0.1/8,predefined=p", "invalid CIDR 10.0.0.1/8"},
      {"direction=ingress,protocol=tcp,port=80,security-group-id=", "target security group is not found"},
      {"direction=ingress,protocol=tcp,port=80,security-group-name=web", "target security group is not found"},
      {"direction=ingress,protocol=tcp,port=80,predefined=", "predefined target is not specified"},
      {"direction=ingress,protocol=tcp,port=80,predefined=,v4-cidrs=10.0.0.0/8", "predefined target is not specified"},
      {"direction=ingress,protocol=tcp,port=80",
       "target type is not specified. Set one of cidrs, security group or predefined"},
      {"direction=ingress,protocol=tcp,port=80,v4-cidrs=10.0.0.0/8,predefined=p",
       "too much target type is specified. Set one of cidrs, security group or predefined"},
      {"direction=ingress,protocol=tcp,port=80,security-group-id=sg-1,predefined=p,v6-cidrs=::/0",
       "too much target type is specified. Set one of cidrs, security group or predefined"},
  };
  // The prefix is added here, so each row must get through the flag parser and fail in the rule
  // checks; a "parse: " result would not match.
  for (const auto& [text, want] : cases) EXPECT_EQ(Outcome({text}), "error: " + want) << text;
}

TEST(RuleSpecTest, Limits) {
  // Valid by itself, so with 51 copies only the count can be refused.
  const std::string rule = "direction=ingress,protocol=tcp,port=22,v4-cidrs=10.0.0.0/8";
  EXPECT_EQ(Outcome(std::vector<std::string>(51, rule)), "error: too much rules");
  // The count comes before any rule is examined.
  std::vector<std::string> bad(51, "protocol=tcp");
  EXPECT_EQ(Outcome(bad), "error: too much rules");
  // Exactly kMaxRules copies must pass. Fifty specs are joined by 49 line breaks, so the count
  // shows that none was dropped; an error text would have no breaks.
  std::string fifty = Outcome(std::vector<std::string>(50, rule));
  EXPECT_EQ(std::count(fifty.begin(), fifty.end(), '\n'), 49) << fifty;
  // Fifty blocks get past the length check, so the error comes from the first block examined, an
  // IPv4 one under the IPv6 key.
  EXPECT_EQ(Outcome({"direction=ingress,protocol=tcp,port=80," + Blocks("v6-cidrs", 50)}),
            "error: invalid IP version of CIDR 10.0.0.0/16");
  // rfind with position 0 can match only at the start, so this asks whether the outcome begins
  // with "{". Specs do; both kinds of error begin with a word.
  EXPECT_NE(Outcome({"direction=ingress,protocol=tcp,port=80," + Blocks("v4-cidrs", 50)}).rfind("{", 0),
            std::string::npos);
}

// Two occurrences must give two separate rules in the order typed, neither taking values from the
// other.
TEST(RuleSpecTest, OccurrencesAndParseErrors) {
  EXPECT_EQ(
      Outcome(
          {"direction=ingress,protocol=tcp,port=1,predefined=a", "direction=egress,protocol=udp,port=2,predefined=b"}),
      R"({"direction":"INGRESS","ports":{"from_port":"1","to_port":"1"},"protocol_name":"tcp","predefined_target":"a"})"
      "\n"
      R"({"direction":"EGRESS","ports":{"from_port":"2","to_port":"2"},"protocol_name":"udp","predefined_target":"b"})");
  EXPECT_EQ(Outcome({"direction=ingress,colour=red"}), "parse: unknown property 'colour'");
  // from-port is an integer flag, so bad text already fails in the parser. port is a string flag
  // because it also takes "any", so port=http parses and is refused later, as "port field should
  // be int".
  EXPECT_EQ(Outcome({"from-port=http"}),
            "parse: invalid argument \"http\" for \"from-port\" property: cannot parse \"http\" as an integer: invalid "
            "syntax");
}

TEST(RuleSpecTest, Help) {
  auto fs = std::make_shared<keyvalue::FlagSet>();
  // Bound directly, without ruleSpecs, because only the declared keys matter here and nothing is
  // parsed.
  ruleSpec rule;
  rule.BindFlags(fs, Target());
  const std::string usage = fs->Usage();
  // Compares the help up to the from-port entry, so just the first three keys are pinned word for
  // word, including the two spaces that end the port text.
  EXPECT_EQ(usage.substr(0, usage.find("\nfrom-port")),
            "description\tDescription of rule\n"
            "direction\tRule direction. May be one of ingress or egress\n"
            "port\tPort for rule represented by port number or 'any'. Cannot be used with from-port and to-port "
            "flags. Can only be specified for rule with tcp or udp protocols.  ");
  std::vector<std::string> keys;
  // Collects the names in the order the set visits them. The two security-group keys come from the
  // target description's BindFlag, and their place shows that it is called between v6-cidrs and
  // predefined.
  fs->VisitAll([&](const keyvalue::Flag& f) { keys.push_back(f.name); });
  EXPECT_EQ(keys, (std::vector<std::string>{"description", "direction", "port", "from-port", "to-port", "protocol",
                                            "v4-cidrs", "v6-cidrs", "security-group-id", "security-group-name",
                                            "predefined"}));
}

// Calls the check without a rule around it, so both the address family asked for and the exact
// error can be set for each row.
TEST(CheckCIDRStringTest, Cases) {
  // Several blocks appear twice with the other family asked for, such as 2001:db8::/32, to show
  // that the block itself is well formed and only the family decides.
  struct Case {
    const char* cidr;
    bool v4;
    const char* want;  // empty: accepted
  } cases[] = {
      {"10.0.0.0/8", true, ""},
      {"192.168.0.1/32", true, ""},
      {"0.0.0.0/0", true, ""},
      {"10.0.0.1/8", true, "invalid CIDR 10.0.0.1/8"},  // host bits
      {"10.0.0.0/33", true, "invalid CIDR 10.0.0.0/33"},
      {"10.0.0.0/", true, "invalid CIDR 10.0.0.0/"},
      {"10.0.0.0/+8", true, "invalid CIDR 10.0.0.0/+8"},
      {"10.0.0.0/ 8", true, "invalid CIDR 10.0.0.0/ 8"},
      {"10.0.0.0", true, "invalid CIDR 10.0.0.0"},
      {"010.0.0.0/8", true, "invalid CIDR 010.0.0.0/8"},
      {"10.0.0/8", true, "invalid CIDR 10.0.0/8"},
      // An IPv4-mapped IPv6 block counts as IPv4.
      {"::ffff:10.0.0.0/104", true, ""},
      {"::ffff:10.0.0.0/104", false, "invalid IP version of CIDR ::ffff:10.0.0.0/104"},
      {"::ffff:10.0.0.0/8", true, "invalid CIDR ::ffff:10.0.0.0/8"},
      {"2001:db8::/32", true, "invalid IP version of CIDR 2001:db8::/32"},
      {"2001:db8::/32", false, ""},
      {"::/0", false, ""},
      {"2001:db8::/129", false, "invalid CIDR 2001:db8::/129"},
      {"2001:db8::1/64", false, "invalid CIDR 2001:db8::1/64"},
      {"fe80::%eth0/64", false, "invalid CIDR fe80::%eth0/64"},  // a zone suffix
      {"10.0.0.0/8", false, "invalid IP version of CIDR 10.0.0.0/8"},
  };
  for (const auto& c : cases) {
    // A null error means the block was accepted, which the next line turns into "" to match the
    // table.
    auto err = checkCIDRString(c.cidr, c.v4);
    // The family is added to the failure message because the CIDR alone does not identify a row.
    EXPECT_EQ(err ? fendral::errors::TextOf(err) : "", c.want) << c.cidr << (c.v4 ? " v4" : " v6");
  }
}

}  // namespace
}  // namespace cli::public_::vpc
