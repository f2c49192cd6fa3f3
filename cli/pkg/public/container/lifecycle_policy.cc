// container repository lifecycle-policy: the rules that expire a repository's
// images, their dry runs and the images a dry run would remove.

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/confirm.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/names.h"
#include "cli/pkg/public/container/rules.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/containerregistry/containerregistry.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/containerregistry/v1/lifecycle_policy.pb.h"
#include "zarvok/cloud/containerregistry/v1/lifecycle_policy_service.oru.pb.h"

namespace cli::public_::container {

namespace {

constexpr char kPolicyService[] = "zarvok.cloud.containerregistry.v1.LifecyclePolicyService";
// Shown in the help of both --rules and --new-rules. The example is a JSON array even though it
// holds a single rule.
constexpr char kRulesExample[] =
    R"([{"description": "rule description", "expire_period": "48h", "tag_regexp": ".*", "untagged": true, "retained_top": 5}])";

const rc::Kind& PolicyKind() {
  static const rc::Kind& kKind = IdOnlyKind("lifecycle-policy", "Lifecycle policy id.", kPolicyService,
                                            "lifecycle_policy_id", "zarvok.cloud.containerregistry.v1.LifecyclePolicy");
  return kKind;
}

const rc::Kind& DryRunResultKind() {
  static const rc::Kind& kKind =
      IdOnlyKind("lifecycle-policy-dry-run-result", "Lifecycle policy dry run result id.", kPolicyService,
                 "dry_run_lifecycle_policy_result_id", "zarvok.cloud.containerregistry.v1.DryRunLifecyclePolicyResult");
  return kKind;
}

// LifecyclePolicyCommand calls this before building its commands, so that policies and dry run
// results have table columns. The affected image count is a number and has to be turned into text
// for its cell.
void RegisterPolicyTables() {
  encoder::MustRegisterTableEncoder<cr::LifecyclePolicy>({
      {"ID", [](const cr::LifecyclePolicy& p) { return p.id(); }},
      {"NAME", [](const cr::LifecyclePolicy& p) { return p.name(); }},
      {"REPOSITORY_ID", [](const cr::LifecyclePolicy& p) { return p.repository_id(); }},
      {"STATUS", [](const cr::LifecyclePolicy& p) { return p.status(); }},
      {"CREATED", encoder::AsTimestamp(&cr::LifecyclePolicy::created_at)},
      {"DESCRIPTION", [](const cr::LifecyclePolicy& p) { return p.description(); }},
  });
  encoder::MustRegisterTableEncoder<cr::DryRunLifecyclePolicyResult>({
      {"RESULT_ID", [](const cr::DryRunLifecyclePolicyResult& r) { return r.dry_run_lifecycle_policy_result_id(); }},
      {"LIFECYCLE_POLICY_ID", [](const cr::DryRunLifecyclePolicyResult& r) { return r.lifecycle_policy_id(); }},
      {"AFFECTED_IMAGES_COUNT",
       [](const cr::DryRunLifecyclePolicyResult& r) { return std::to_string(r.affected_images_count()); }},
      {"RUN_AT", encoder::AsTimestamp(&cr::DryRunLifecyclePolicyResult::run_at)},
  });
}

// The policies of a registry or of a repository: exactly one of the four
// flags, the repository winning over the registry.
class PolicyList : public framework::BindRunner, public rc::Described {
 public:
  // The four flags that Run checks come from the two descriptions, which bind an id and a name
  // flag each. The names spelled out in Run therefore depend on the words "registry" and
  // "repository" used there.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    registry_ = RegistryDescription().BindFlag(flags);
    repository_ = RepositoryDescription().BindFlag(flags);
    fs.Int64(&limit_, "limit", "", 1000, "The maximum number of items to list.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // Checked before any client or lookup is needed. Giving none of the flags is an error, and so
    // is giving two, such as --registry-id a with --repository-name b.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(
        *fs_, {"registry-id", "repository-id", "repository-name", "registry-name"}));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The registry is resolved first, in a ResolveAll call of its own, and an error there ends Run
    // before the repository is tried. Both are optional because the check above lets only one of
    // them be given.
    for (resolver::Flag* pair : {registry_.get(), repository_.get()}) {
      std::vector<resolver::ResolverPtr> resolvers;
      resolvers.push_back(pair->Resolver(config, {resolver::Optional()}));
      ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    }
    cr::ListLifecyclePoliciesRequest request;
    // The IDs are filled in by ResolveAll, so they can be read only after the loop. With
    // --repository-name b, the id found for b goes into repository_id and registry_id stays unset.
    if (!repository_->ID().empty()) {
      request.set_repository_id(repository_->ID());
    } else if (!registry_->ID().empty()) {
      request.set_registry_id(registry_->ID());
    }
    request.set_page_size(limit_);
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->ContainerRegistry().LifecyclePolicy().List(ctx, request));
    return encoder::Value::List(std::vector<cr::LifecyclePolicy>(reply.lifecycle_policies().begin(),
                                                                 reply.lifecycle_policies().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kPolicyService) + ".List",
             .request_fields = {"registry_id", "repository_id", "page_size"},
             .reply_fields = {"lifecycle_policies"},
             .listed = "lifecycle_policies"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> registry_;
  std::shared_ptr<resolver::Flag> repository_;
  int64_t limit_ = 1000;
};

// Creates a policy from flags and an optional rules file. Name and rules are checked first, then
// the repository is resolved, and only then is the request sent and its operation handed to the
// waiter.
class PolicyCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "Name of the lifecycle policy.");
    flags::CommandLineFlags flags(fs);
    repository_ = RepositoryDescription().BindFlag(flags);
    fs.Bool(&active_, "active", "", false, "Make the lifecycle policy active..");
    fs.String(&description_, "description", "", "", "Description of the lifecycle policy.");
    fs.String(&rules_file_, "rules", "", "",
              std::string("Path to a file with lifecycle rules in json format. File content example: ") +
                  kRulesExample);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    // The rules file is read and checked before the repository is looked up.
    cr::CreateLifecyclePolicyRequest request;
    // Without --rules the request goes out with an empty rule list.
    if (fs_->Changed("rules")) {
      ORU_ASSIGN_OR_RETURN(auto rules, ReadRulesFile(rules_file_));
      for (auto& rule : rules) *request.add_rules() = std::move(rule);
    }
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(repository_->Resolver(config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    request.set_repository_id(repository_->ID());
    request.set_name(name_.Value());
    request.set_description(description_);
    // A switch: --active=false makes a disabled policy, as leaving it out does.
    request.set_status(flags::SwitchOn(*fs_, "active") ? cr::LifecyclePolicy::ACTIVE : cr::LifecyclePolicy::DISABLED);
    // The waiter is made before the call and takes over its result, so an error from Create and
    // the outcome of the operation both come back through Wait.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->ContainerRegistry().LifecyclePolicy().Create(ctx, request));
  }

  // The description is copied straight from the flag of the same name, so it is listed as a fill.
  // Status and rules are derived, one from a switch and the other from a file, and appear only as
  // request fields.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kPolicyService) + ".Create",
             .request_fields = {"repository_id", "name", "description", "status", "rules"},
             .fills = {{"description", "description"}}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  std::shared_ptr<resolver::Flag> repository_;
  bool active_ = false;
  std::string description_;
  std::string rules_file_;
  opwait::Syncer syncer_ = opwait::Syncer::For<cr::LifecyclePolicy>();
};

// Changes a policy through an update mask: only fields whose flags ask for a change are named in
// it, and the others keep their current values. The mask and the values are filled in separate
// steps from the same flags, so MaskTable and the setters in Run must agree.
class PolicyUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // The status switches given as false ask for nothing; the rule between
    // them counts them whatever their value.
    given_ = flags::MaskFlagSet(fs, {"activate", "disable"});
    policy_ = PolicyKind().description->BindNamelessArg(fs);
    syncer_.BindFlags(fs);
    // Answers the prompt that --new-rules brings up; no other flag here leads to one.
    fs.Bool(&yes_, "yes", "y", false, "Automatic yes to prompts.");
    rows_.BindFlags(fs, Method());
    fs.Bool(&activate_, "activate", "", false, "Activate the lifecycle policy.");
    fs.Bool(&disable_, "disable", "", false, "Disable the lifecycle policy.");
    fs.String(&rules_file_, "new-rules", "", "",
              std::string("Path to a file with new rules of the lifecycle policy in json format. Existing rules "
                          "will be completely overwritten. File content example: ") +
                  kRulesExample);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(given_, {"activate", "disable"}));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(policy_->Resolver(args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    const bool new_rules = fs_->Changed("new-rules");
    if (new_rules) {
      // The rules are replaced as a whole, hence the question; --yes is passed on to it. Declining
      // ends the command with an empty value and no update sent.
      ORU_ASSIGN_OR_RETURN(bool proceed,
                           cmdcommon::ConfirmReplacing(deps, "All current lifecycle rules will be overwritten.", yes_));
      if (!proceed) return encoder::Value();
    }
    cr::UpdateLifecyclePolicyRequest request;
    std::vector<std::string> paths;
    // The table is walked in the order of its flag names, so --activate --new-description d
    // --new-name n gives status, description, name. Sorting turns that into description, name,
    // status.
    for (const auto& [flag, path] : MaskTable()) {
      if (given_.Acts(flag)) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    // std::unique drops only neighbouring repeats, so the sort has to come first. The table can
    // yield repeats because activate and disable both map to status.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // Reached, for example, with no change flag at all or with --activate=false alone, since a
    // switch given as false asks for nothing. Stopping here keeps an update with an empty mask
    // from being sent.
    if (paths.empty()) return framework::clierrors::New("no fields to update");
    for (const auto& path : paths) request.mutable_update_mask()->add_paths(path);
    // Read once the prompt is answered and the mask is known to have something in it; a file that
    // cannot be read ends Run with no update sent.
    if (new_rules) {
      ORU_ASSIGN_OR_RETURN(auto rules, ReadRulesFile(rules_file_));
      for (auto& rule : rules) *request.add_rules() = std::move(rule);
    }
    request.set_lifecycle_policy_id(policy_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    // Without either switch the status is unspecified and its path is absent from the mask, so the
    // current status is not touched. With --disable the mask holds status and the value is
    // DISABLED.
    request.set_status(given_.Acts("activate")  ? cr::LifecyclePolicy::ACTIVE
                       : given_.Acts("disable") ? cr::LifecyclePolicy::DISABLED
                                                : cr::LifecyclePolicy::STATUS_UNSPECIFIED);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->ContainerRegistry().LifecyclePolicy().Update(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // The fixed fields are listed here, while name and description come from rows_, so a new row
    // shows up in Uses by itself. The mask pairs come from MaskTable, the same table Run works
    // from.
    rc::MethodUse use{.method = Method(),
                      .request_fields = {"lifecycle_policy_id", "update_mask", "status", "rules"},
                      .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kPolicyService) + ".Update"; }

  // The rows' paths, the status switches' and the rules'.
  std::map<std::string, std::string> MaskTable() const {
    // Keys are flag names and values are field paths. The two switches share a path because they
    // set one field to opposite values.
    std::map<std::string, std::string> table = rows_.MaskTable();
    table["activate"] = "status";
    table["disable"] = "status";
    table["new-rules"] = "rules";
    return table;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  // A view of the same flags as fs_, built in BindFlags. Ask it, not fs_, when a switch given as
  // false should count as no request.
  flags::MaskFlagSet given_;
  std::shared_ptr<resolver::NamelessArg> policy_;
  opwait::Syncer syncer_ = opwait::Syncer::For<cr::LifecyclePolicy>();
  bool yes_ = false;
  // Each row ties a flag to the policy field it changes. Adding a row extends the flags, the mask,
  // the request and Uses together.
  rc::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "A new name of the lifecycle policy.", .path = "name"},
       {.flag = "new-description", .usage = "A new description of the lifecycle policy.", .path = "description"}}};
  // Storage for the switches; Run goes through given_ and does not read these.
  bool activate_ = false;
  bool disable_ = false;
  std::string rules_file_;
};

}  // namespace

// Generic runners serve the commands that need only a kind, while list, create and update have
// runners of their own because of their flag rules, the rules file and the prompt.
Command LifecyclePolicyCommand() {
  RegisterPolicyTables();
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  const rc::UseWords words = rc::OneWord("<LIFECYCLE-POLICY-ID>");
  // Two commands take a dry run result id and not a policy id, so the words used for the policy
  // commands do not fit them.
  const std::string result = "<LIFECYCLE-POLICY-DRY-RUN-RESULT-ID>";
  // The dry run commands name their service methods explicitly, such as GetDryRunResult, because
  // one service covers both kinds. The two ListItems commands differ in their parent:
  // ListDryRunResults lists results below a policy, and ListDryRunResultAffectedImages lists
  // images below one result.
  return Command{
      .use = "lifecycle-policy",
      .aliases = {"lifecycle-policies", "lp"},
      .short_help = "Manage lifecycle policies for Docker image repositories.",
      .sub_commands =
          {
              rc::GetLeaf(words, "Get information about a lifecycle policy.", rc::Get(PolicyKind())),
              rc::ListLeaf("List lifecycle policies.", std::make_shared<PolicyList>()),
              Command{
                  .use = "create <LIFECYCLE-POLICY-NAME> [Flags...] [Global Flags...]",
                  .short_help = "Create a lifecycle policy.",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<PolicyCreate>(),
              },
              rc::UpdateLeaf(words, "Modify configuration or attributes of a lifecycle policy.",
                             std::make_shared<PolicyUpdate>()),
              rc::DeleteLeaf(words, "Delete a lifecycle policy.", rc::Delete(PolicyKind())),
              Command{
                  .use = "dry-run " + words.one + " [Global Flags...]",
                  .short_help = "Dry run a lifecycle policy.",
                  .args = at_most_one(),
                  .bind_runner = rc::Action(
                      PolicyKind(),
                      {.method = "DryRun", .response = "zarvok.cloud.containerregistry.v1.DryRunLifecyclePolicyResult"}),
              },
              Command{
                  .use = "list-dry-run-results " + words.one + " [Global Flags...]",
                  .short_help = "Dry run results for a lifecycle policy.",
                  .args = at_most_one(),
                  .bind_runner = rc::ListItems(PolicyKind(), {.method = "ListDryRunResults",
                                                              .items_field = "dry_run_lifecycle_policy_results",
                                                              .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = "get-dry-run-result " + result + " [Global Flags...]",
                  .short_help = "Get information about a dry run result for a lifecycle policy",
                  .bind_runner = rc::Get(DryRunResultKind(), "GetDryRunResult"),
              },
              Command{
                  .use = "list-dry-run-affected-images " + result + " [Global Flags...]",
                  .short_help = "List images affected by dry run for a lifecycle policy.",
                  .args = at_most_one(),
                  .bind_runner = rc::ListItems(DryRunResultKind(), {.method = "ListDryRunResultAffectedImages",
                                                                    .items_field = "affected_images",
                                                                    .paging = rc::Paging::kOnePage}),
              },
          },
  };
}

}  // namespace cli::public_::container
