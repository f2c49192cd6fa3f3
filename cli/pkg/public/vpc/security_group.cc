// The `security-group` subgroup: the rules that let traffic into and out of
// a network's instances, each rule given as one key=value spec.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/public/vpc/list_update.h"
#include "cli/pkg/public/vpc/object_cmd.h"
#include "cli/pkg/public/vpc/rule_spec.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/gen/vpc/vpc.h"
#include "zarvok/cloud/vpc/v1/security_group.pb.h"
#include "zarvok/cloud/vpc/v1/security_group_service.oru.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;
using fendral::errors::Plain;

constexpr const char* kSecurityGroupService = "zarvok.cloud.vpc.v1.SecurityGroupService";
constexpr size_t kMaxDeletionIDs = 50;

const resolver::Description& SecurityGroupNetworkDescription() {
  static const resolver::Description* const kDesc =
      NetworkPair("ID of the network to which the security group belongs.",
                  "Name of the network to which the security group belongs.");
  return *kDesc;
}

std::shared_ptr<ruleSpecs> NewRuleSpecs() { return std::make_shared<ruleSpecs>(TargetSGDesc()); }

// The rules' security-group names looked up, then the rules checked.
Result<std::vector<SecurityGroupRuleSpec>> BuildRules(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                      const config::Config& config, ruleSpecs& rules) {
  ORU_RETURN_IF_ERROR(rules.ResolveNames(ctx, sdk, config));
  return getRuleSpecs(rules.rules());
}

v1::SecurityGroupServiceClient Client(sdk::SDK& sdk) { return sdk.VPC().SecurityGroup(); }

resourcecmd::MethodUse Use(const char* method, std::vector<std::string> request_fields,
                           std::vector<std::pair<std::string, std::string>> mask = {}) {
  return {.method = fmt::format("{}.{}", kSecurityGroupService, method),
          .request_fields = std::move(request_fields),
          .mask = std::move(mask)};
}

// The rules of `security-group create` and `update`: --rule gives them, --clear-rules empties them.
struct SecurityGroupRules {
  using Request = v1::UpdateSecurityGroupRequest;
  using CreateRequest = v1::CreateSecurityGroupRequest;
  using Specs = ruleSpecs;
  static constexpr ClearableList kList{
      .setter = "rule", .clear = "clear-rules", .path = "rule_specs", .refused_when_given = true};
  static constexpr UpdateCmd::Usages kUsages{
      .new_name = "New name for the security group.",
      .description = "New description for the security group.",
      .labels = "New set of labels for the security group as key-value pairs. Existing set of labels will "
                "be completely overwritten."};
  static constexpr const char* kClearUsage = "Clear all rules from a security group.";
  static constexpr const char* kSetterUsage = "New list of rules for security group.";
  static constexpr ListCreateUsages kCreateUsages{.name = "Name of the security group.",
                                                  .description = "Description of the security group.",
                                                  .labels = "A list of security group labels as key-value pairs.",
                                                  .specs = "A list of rules in a security group."};

  static const resourcecmd::Kind& Kind() { return SecurityGroupKind(); }
  static const resolver::Description& Network() { return SecurityGroupNetworkDescription(); }
  static std::shared_ptr<Specs> NewSpecs() { return NewRuleSpecs(); }
  static bool Given(const Specs& specs) { return !specs.rules().empty(); }
  static Result<std::vector<SecurityGroupRuleSpec>> Items(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                          const config::Config& config, Specs& specs) {
    return BuildRules(ctx, sdk, config, specs);
  }
  static auto* List(auto& request) { return request.mutable_rule_specs(); }
  static auto Client(sdk::SDK& sdk) { return sdk.VPC().SecurityGroup(); }
};

class SecurityGroupUpdateRules : public framework::BindRunner, public resourcecmd::Described, OneObject {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, SGDesc(), opwait::Syncer::For<v1::SecurityGroup>());
    fs.StringSlice(&deleteRuleIDs_, "delete-rule-id", "", {}, "List of rules IDs to delete");
    flags::KeyValueFlagSetVar(fs, addRules_, "add-rule", "Add a rule to security group.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // The rules' own checks and the ids' bound, before anything is looked up.
    ORU_RETURN_IF_ERROR(addRules_->Refusal());
    if (deleteRuleIDs_.size() > kMaxDeletionIDs) return Plain("too much deletion IDs");
    ORU_ASSIGN_OR_RETURN(auto resolved, ResolveObject(ctx, deps, args));
    auto& [sdk, config] = resolved;
    ORU_ASSIGN_OR_RETURN(std::vector<SecurityGroupRuleSpec> rules, BuildRules(ctx, *sdk, config, *addRules_));
    v1::UpdateSecurityGroupRulesRequest request;
    request.set_security_group_id(object_->ID());
    request.mutable_deletion_rule_ids()->Add(deleteRuleIDs_.begin(), deleteRuleIDs_.end());
    request.mutable_addition_rule_specs()->Add(rules.begin(), rules.end());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(*sdk).UpdateRules(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use = Use("UpdateRules", {"security_group_id", "deletion_rule_ids", "addition_rule_specs"});
    use.fills = {{"delete-rule-id", "deletion_rule_ids"}};
    return {use};
  }

 private:
  std::vector<std::string> deleteRuleIDs_;
  std::shared_ptr<ruleSpecs> addRules_ = NewRuleSpecs();
};

// The rule and its two fields an update changes; the mask comes from the
// rows.
std::vector<resourcecmd::Field> RuleMetaRows() {
  return {{.flag = "rule-id", .usage = "security group rule ID for update", .unmasked = true},
          {.flag = "description", .usage = "New description for the security group rule."},
          {.flag = "labels",
           .type = resourcecmd::ValueType::kStringMap,
           .usage = "New set of labels for the security group rule as key-value pairs. Existing set of labels "
                    "will be completely overwritten."}};
}

class SecurityGroupUpdateRuleMeta : public framework::BindRunner, public resourcecmd::Described, OneObject {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, SGDesc(), opwait::Syncer::For<v1::SecurityGroupRule>());
    fs_ = flags::MaskFlagSet(fs);
    rows_.BindFlags(fs, Method());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(fs_, "rule-id"));
    v1::UpdateSecurityGroupRuleRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), fs_.UpdateMaskFromFlags(rows_.MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(auto resolved, ResolveObject(ctx, deps, args));
    sdk::SDK* sdk = resolved.first;
    request.set_security_group_id(object_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(*sdk).UpdateRule(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    const flags::MaskTable mask = rows_.MaskTable();
    resourcecmd::MethodUse use = Use("UpdateRule", {"security_group_id", "update_mask"}, {mask.begin(), mask.end()});
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    use.typed_fields = rows_.Typed();
    return {use};
  }

 private:
  static std::string Method() { return fmt::format("{}.UpdateRule", kSecurityGroupService); }

  flags::MaskFlagSet fs_;
  resourcecmd::pieces::FieldValues rows_{RuleMetaRows()};
};

}  // namespace

Command SecurityGroupCMD() {
  RegisterInNetworkTable<v1::SecurityGroup>();
  const Verbs v{SecurityGroupKind(), "SECURITY-GROUP", "security_groups"};
  Command create = v.Create("Create a security group.", std::make_shared<ListCreate<SecurityGroupRules>>());
  create.example = fmt::format(
      "{} vpc security-group create --name=<NAME> --rule "
      "\"direction=ingress,port=443,protocol=tcp,v4-cidrs=[10.0.0.0/8]\"",
      buildtype::Get(buildtype::kPublic).BinName);
  const std::string one = v.One();
  return Command{
      .use = "security-group",
      .aliases = {"security-groups", "sg"},
      .short_help = "Manage security groups.",
      .sub_commands =
          {
              v.Get("Get information about a security group."),
              v.List("List security groups in a folder."),
              std::move(create),
              v.OnOne("update", "Modify configuration or attributes of a security group.",
                      std::make_shared<ListUpdate<SecurityGroupRules>>()),
              v.AddLabels("Add labels to a security group."),
              v.RemoveLabels("Remove labels from a security group."),
              v.Delete("Delete a security group."),
              v.ListOperations("List operations for a security group."),
              v.Move("Move a security group to another folder."),
              v.OnOne("update-rules", "Update rules of a security group.",
                      std::make_shared<SecurityGroupUpdateRules>()),
              [&] {
                Command c = v.OnOne("update-rule-meta", "Update rule of a security group.",
                                    std::make_shared<SecurityGroupUpdateRuleMeta>());
                c.use = fmt::format("update-rule-meta {} --rule-id VALUE [Flags...] [Global Flags...]", one);
                return c;
              }(),
          },
  };
}

}  // namespace cli::public_::vpc
