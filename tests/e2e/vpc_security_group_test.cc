// Security-group commands end to end against the test cloud: --rule through
// to the request, a target group named by name, the update masks, the rule
// changes and one rule's description and labels.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/security_group.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace v1 = zarvok::cloud::vpc::v1;

// Checks the security-group commands by running them against a test cloud and comparing exit code,
// output and the requests received. The fixture seeds a network and two groups; Groups completes
// each command line, and kRule and kRuleJSON hold one rule as typed and as sent. CreateAndUpdate
// and Rules each get a cloud of their own, so rule-1 is there for the second although the first
// clears the rules of sg-1. Within a test the cases share the cloud, and a later one meets what
// earlier ones changed.
constexpr const char* kGroups = "zarvok.cloud.vpc.v1.SecurityGroupService";

// sg-1 has a description and a rule, sg-2 has neither. The list case thus prints a filled and a
// blank cell, the rule verbs have rule-1 to act on, and a new rule can name db as its target.
class VpcSecurityGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Gives create --network-name default an object to resolve; the expected create then carries
    // network-1. Both groups name this network too, through Group.
    auto network = std::make_unique<v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("default");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    auto web = Group("sg-1", "web");
    web->set_description("front end");
    // add_rules returns a pointer to a rule that web owns, so the rule is filled in before web is
    // handed to the cloud and is not deleted here.
    auto* rule = web->add_rules();
    rule->set_id("rule-1");
    // Direction, protocol and target come back untouched in the output of update-rule-meta, which
    // is compared as a whole text. A change to these three lines has to be made in that case too.
    rule->set_direction(v1::SecurityGroupRule::INGRESS);
    rule->set_protocol_name("tcp");
    rule->set_predefined_target("self_security_group");
    cloud_->Put(kGroups, std::move(web));
    cloud_->Put(kGroups, Group("sg-2", "db"));
  }

  // Returns the group instead of storing it, so the caller can still add to it: SetUp gives web a
  // description and a rule, but passes db on as it is. The caller owns the result until it moves
  // it into the cloud.
  static std::unique_ptr<v1::SecurityGroup> Group(const std::string& id, const std::string& name) {
    auto g = std::make_unique<v1::SecurityGroup>();
    g->set_id(id);
    g->set_folder_id("folder-1");
    g->set_name(name);
    g->set_network_id("network-1");
    return g;
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Puts the command group in front and the folder behind: {"update", "web"} becomes vpc
// security-group update web --folder-id folder-1. The list is taken by value, so the insertions do
// not reach the caller's copy.
std::vector<std::string> Groups(std::vector<std::string> args) {
  args.insert(args.begin(), {"vpc", "security-group"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// Joins numbered copies of item with commas, counting from zero: Repeated("rule-", 3) gives
// rule-0,rule-1,rule-2. A count of zero gives an empty string.
std::string Repeated(const std::string& item, int count) {
  std::string out;
  // The comma goes before each item but the first, so none is left at the end. The parentheses are
  // needed because + binds tighter than the conditional: without them, each round after the first
  // would add a bare comma and no item.
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + item + std::to_string(i);
  return out;
}

const char* const kRule = "direction=ingress,port=443,protocol=tcp,v4-cidrs=[10.0.0.0/8]";
// What kRule becomes in a request, to be kept in step with it. The single port 443 turns into a
// range with 443 at both ends, and ingress into the enum name INGRESS. It is one element without
// the list brackets; the cases wrap it in a std::string sum, since two char pointers cannot be
// added.
const char* const kRuleJSON =
    R"({"direction":"INGRESS","ports":{"from_port":"443","to_port":"443"},"protocol_name":"tcp",)"
    R"("cidr_blocks":{"v4_cidr_blocks":["10.0.0.0/8"]}})";
// Resolves db to sg-2. In the expected calls it stands before Create and UpdateRules, as those
// requests already carry the id it finds.
const ExpectedCall kLookUpDB{"SecurityGroupService/List",
                             R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"db\""})"};

TEST_F(VpcSecurityGroupTest, CreateAndUpdate) {
  // The mask does not follow the command line: --rule is typed before --description, yet the mask
  // reads description,ruleSpecs. Its paths are in lowerCamelCase because protobuf's JSON writes a
  // field mask that way, while the other fields keep their proto names. With --clear-rules the
  // path goes out without rule_specs beside it, and that is what empties the list.
  RunCases(
      *cloud_,
      {
          {.name = "list prints the four columns",
           .args = Groups({"list"}),
           .out = "+------+------+-------------+------------+\n"
                  "|  ID  | NAME | DESCRIPTION | NETWORK-ID |\n"
                  "+------+------+-------------+------------+\n"
                  "| sg-1 | web  | front end   | network-1  |\n"
                  "| sg-2 | db   |             | network-1  |\n"
                  "+------+------+-------------+------------+\n\n",
           .calls = {{"SecurityGroupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create: rules in order; a target group by name is looked up in the folder, an id used as typed",
           .args = Groups({"create", "--name", "api", "--network-id", "network-1", "--rule", kRule, "--rule",
                           "direction=egress,protocol=any,port=any,security-group-name=db", "--rule",
                           "direction=egress,protocol=icmp,security-group-id=sg-9", "--format", "json"}),
           .out_contains = "\"security_group_id\": \"sg-2\"",
           .calls = {kLookUpDB,
                     {"SecurityGroupService/Create",
                      std::string(R"({"folder_id":"folder-1","name":"api","network_id":"network-1","rule_specs":[)") +
                          kRuleJSON +
                          R"(,{"direction":"EGRESS","protocol_name":"any","security_group_id":"sg-2"},)"
                          R"({"direction":"EGRESS","protocol_name":"icmp","security_group_id":"sg-9"}]})"}}},
          {.name = "create by network name without rules sends none",
           .args = Groups({"create", "--network-name", "default", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"NetworkService/List", ""},
                     {"SecurityGroupService/Create", R"({"folder_id":"folder-1","network_id":"network-1"})"}}},
          {.name = "an unknown target group name fails with the lookup's message",
           .args = Groups({"create", "--network-id", "network-1", "--rule",
                           "direction=egress,protocol=any,port=any,security-group-name=nope"}),
           .exit_code = 1,
           .err_contains = "security_group with name \"nope\" not found",
           .calls = {{"SecurityGroupService/List", ""}}},
          {.name = "the network is required before any rule is read",
           .args = Groups({"create", "--rule", "protocol=tcp"}),
           .exit_code = 1,
           .err_contains = "either --network-id or --network-name are required",
           .calls = {}},
          {.name = "a bad rule ends the command before the network named by name is looked up",
           .args = Groups({"create", "--network-name", "default", "--rule", kRule, "--rule",
                           "direction=ingress,protocol=tcp,port=22,v4-cidrs=10.0.0.1/8"}),
           .exit_code = 1,
           .err_contains = "invalid CIDR 10.0.0.1/8",
           .calls = {}},
          {.name = "update --description and --rule: the mask in order, the rules replaced",
           .args = Groups({"update", "web", "--rule", kRule, "--description", "edge", "--format", "json"}),
           .out_contains = "\"description\": \"edge\"",
           .calls = {{"SecurityGroupService/Get", R"({"security_group_id":"web"})"},
                     {"SecurityGroupService/List", ""},
                     {"SecurityGroupService/Update",
                      std::string(R"({"security_group_id":"sg-1","update_mask":"description,ruleSpecs",)"
                                  R"("description":"edge","rule_specs":[)") +
                          kRuleJSON + "]}"}}},
          {.name = "update --clear-rules sends the path with no rules",
           .args = Groups({"update", "sg-1", "--clear-rules", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"SecurityGroupService/Get", ""},
                     {"SecurityGroupService/List", ""},
                     {"SecurityGroupService/Update", R"({"security_group_id":"sg-1","update_mask":"ruleSpecs"})"}}},
          {.name = "update --clear-rules=false alone keeps the rules",
           .args = Groups({"update", "sg-1", "--clear-rules=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          // Given at all, even as false, --clear-rules is refused beside a
          // rule (a route table's --clear-routes=false is not).
          {.name = "update --clear-rules=false with a rule fails before anything is read",
           .args = Groups({"update", "sg-1", "--clear-rules=false", "--rule", kRule}),
           .exit_code = 1,
           .err_contains = "can't use --clear-rules and --rule flags together",
           .calls = {}},
          {.name = "update with both rule flags fails before anything is read",
           .args = Groups({"update", "web", "--clear-rules", "--rule", kRule}),
           .exit_code = 1,
           .err_contains = "can't use --clear-rules and --rule flags together",
           .calls = {}},
          {.name = "update with no flag of its own",
           .args = Groups({"update", "web"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
      });
}

// The cases depend on their order: update-rule-meta needs rule-1 as seeded, and update-rules
// deletes it further down. A new case that works on rule-1 belongs before that deletion.
TEST_F(VpcSecurityGroupTest, Rules) {
  // A protocol given as a number is sent as protocol_number, so protocol=6 becomes "6" there,
  // while a word such as tcp goes into protocol_name. In update-rules the group to change is
  // resolved first, by Get and List, and the group named in the added rule after it. With 51
  // entries the command fails before both lookups.
  RunCases(
      *cloud_,
      {
          {.name = "update-rule-meta prints the changed rule",
           .args = Groups({"update-rule-meta", "sg-1", "--rule-id", "rule-1", "--description", "from the edge",
                           "--labels", "team=web"}),
           .out = "id: rule-1\n"
                  "description: from the edge\n"
                  "labels:\n"
                  "  team: web\n"
                  "direction: INGRESS\n"
                  "protocol_name: tcp\n"
                  "predefined_target: self_security_group\n\n",
           .calls = {{"SecurityGroupService/Get", ""},
                     {"SecurityGroupService/List", ""},
                     {"SecurityGroupService/UpdateRule",
                      R"({"security_group_id":"sg-1","rule_id":"rule-1","update_mask":"description,labels",)"
                      R"("description":"from the edge","labels":{"team":"web"}})"}}},
          {.name = "update-rule-meta needs --rule-id before anything else",
           .args = Groups({"update-rule-meta", "sg-1", "--description", "x"}),
           .exit_code = 1,
           .err_contains = "flag 'rule-id' should be set",
           .calls = {}},
          {.name = "update-rule-meta with nothing to change",
           .args = Groups({"update-rule-meta", "sg-1", "--rule-id", "rule-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update-rules deletes by id and adds by spec",
           .args = Groups({"update-rules", "web", "--delete-rule-id", "rule-1", "--add-rule",
                           "direction=egress,protocol=6,from-port=1000,to-port=2000,security-group-name=db", "--format",
                           "json"}),
           .out_contains = "\"security_group_id\": \"sg-2\"",
           .calls = {{"SecurityGroupService/Get", R"({"security_group_id":"web"})"},
                     {"SecurityGroupService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"web\""})"},
                     kLookUpDB,
                     {"SecurityGroupService/UpdateRules",
                      R"({"security_group_id":"sg-1","deletion_rule_ids":["rule-1"],"addition_rule_specs":[)"
                      R"({"direction":"EGRESS","ports":{"from_port":"1000","to_port":"2000"},"protocol_number":"6",)"
                      R"("security_group_id":"sg-2"}]})"}}},
          {.name = "update-rules with neither flag sends both lists empty",
           .args = Groups({"update-rules", "sg-2", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"SecurityGroupService/Get", ""},
                     {"SecurityGroupService/List", ""},
                     {"SecurityGroupService/UpdateRules", R"({"security_group_id":"sg-2"})"}}},
          {.name = "update-rules with 51 deletion ids fails before the group is looked up",
           .args = Groups({"update-rules", "sg-2", "--delete-rule-id", Repeated("rule-", 51)}),
           .exit_code = 1,
           .err_contains = "too much deletion IDs",
           .calls = {}},
          {.name = "update-rules with 51 additions",
           .args =
               [] {
                 // Filling the list takes a loop, which an initializer has no room for, so a
                 // lambda called on the spot builds it.
                 std::vector<std::string> args = {"update-rules", "sg-2"};
                 // Each round adds two arguments, the flag and its value, so args ends with 2 + 2
                 // * 51 = 104 entries, and Groups adds four more. The deletion case passes its 51
                 // ids as one value joined by commas instead.
                 for (int i = 0; i < 51; ++i) args.insert(args.end(), {"--add-rule", kRule});
                 return Groups(args);
               }(),
           .exit_code = 1,
           .err_contains = "too much rules",
           .calls = {}},
      });
}

TEST(VpcSecurityGroupHelpTest, GroupAndCreateExample) {
  // The help is asked for under the short name sg, while the second value spells the group in
  // full.
  ExpectHelp({{{"vpc", "sg"}, "vpc_security-group"}});
  auto create = RunOru({"vpc", "security-group", "create", "--help"});
  EXPECT_NE(create.out.find("Examples:\n  oru vpc security-group create --name=<NAME> --rule "
                            "\"direction=ingress,port=443,protocol=tcp,v4-cidrs=[10.0.0.0/8]\"\n"),
            std::string::npos)
      << create.out;
  // The port text ends in two blanks.
  EXPECT_NE(create.out.find("Can only be specified for rule with tcp or udp protocols.  \n"), std::string::npos)
      << create.out;
}

}  // namespace
}  // namespace oru::testing
