// The logging command: where a load balancer sends its access logs, on or
// off, and the discard rules, as one update of its log options under a mask
// of what was given.
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/lb_parts.h"
#include "cli/pkg/public/apploadbalancer/logging_settings.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

// Gathers the --discard values: BindFlags ties the keys of one value to elem_, FlagsParsed appends
// the filled elem_ to rules_, and Check runs the same conversion that Run uses later, so a bad
// rule is refused with the same words in both places.
class DiscardRules : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    // Starts from blank fields, so no code or percent of the rule before can reach the next one.
    elem_ = DiscardRule();
    fs->StringArrayVar(&elem_.codes, "codes", {},
                       "codes to be discarded. value can be an http code (100..599), an interval (1XX..5XX or ALL) "
                       "or a grpc-code marked by prefix (GRPC_OK..GRPC_UNAUTHENTICATED)");
    fs->Int64Var(&elem_.percent, "percent", 0, "percent of logs to be discarded if matched by codes");
    (void)fs->MarkRequired("codes");
    (void)fs->MarkRequired("percent");
  }
  // Copies elem_, which the next value overwrites. The order of the pushes is the order of the
  // flags, and it matters since the first matching rule is the one applied.
  void FlagsParsed() override { rules_.push_back(elem_); }
  // The rules' own refusal (a percent or a code out of its range), told
  // before anything is looked up.
  Error Check() const override { return DiscardRulesToAPI(rules_).error(); }
  const std::vector<DiscardRule>& rules() const { return rules_; }

 private:
  DiscardRule elem_;
  std::vector<DiscardRule> rules_;
};

// Run checks the flags, makes the mask, looks up the load balancer and the log group, then fills
// log_options and sends one Update. The mask decides what is changed, so a field may be filled
// with an empty value when its flag was not given.
class LoadBalancerLogging : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    syncer_.BindFlags(fs);
    log_group_ = LogGroupDesc().BindFlag(flags);
    fs.Bool(&use_default_, "log-group-use-default", "", false,
            "Use default log group in the folder where load balancer resides.");
    rows_.BindFlags(fs, Method("LoadBalancerService", "Update"));
    // Given as false, --enable and --log-group-use-default ask for nothing;
    // --disable sends its value, false too.
    std::vector<std::string> switches = rows_.Switches();
    // Without this entry, --log-group-use-default=false would put log_options.log_group_id into
    // the mask while Run sends an empty id, which asks for the default group.
    switches.push_back("log-group-use-default");
    mask_ = flags::MaskFlagSet(fs, std::move(switches));
    discard_ = std::make_shared<DiscardRules>();
    flags::KeyValueFlagSetVar(
        fs, discard_, "discard",
        "Discard a percentage of logs for given codes. Multiple discard rules can be provided, order is preserved "
        "and the first matching rule is applied.\nProvided set of rules replaces any previously defined rules. \n"
        "Example (discard 90%% of codes 200, 3XX, GRPC_OK and 15%% of any other codes):\n"
        "--discard codes=[200,3XX,GRPC_OK],percent=90 --discard codes=ALL,percent=15");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Both switches share the path log_options.disable, so together they would contradict each
    // other.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"disable", "enable"}));
    // All three end up in log_options.log_group_id, which holds one value.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"log-group-id", "log-group-name", "log-group-use-default"}));
    v1::UpdateLoadBalancerRequest request;
    // Made before Start, so a mask that cannot be built ends the run with no session and no
    // lookup.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(lb_->Resolver(run.config, args));
    // Optional, because no log group is needed to switch the logs or to change the discard rules.
    resolvers.push_back(log_group_->Resolver(run.config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // Check gave out the error alone, so the messages themselves are built here.
    ORU_ASSIGN_OR_RETURN(auto rules, DiscardRulesToAPI(discard_->rules()));
    request.set_load_balancer_id(lb_->ID());
    auto* options = request.mutable_log_options();
    // An empty id under the mask path stands for the folder's default group. With none of the log
    // group flags the id is empty too, but then the path is not in the mask and the stored group
    // stays.
    options->set_log_group_id(use_default_ ? "" : log_group_->ID());
    for (auto& r : rules) *options->add_discard_rules() = std::move(r);
    // Writes the value of --disable into log_options.disable. --enable is a mask_only row: its
    // path is in the mask and the field keeps false, which turns the logs on.
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().Update(ctx, request));
  }

  // Describes the one call Run makes. The mask pairs come from the same MaskTable() as the real
  // mask, so the two cannot drift apart; request_fields is kept by hand and has to follow Run.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method("LoadBalancerService", "Update"),
        .request_fields = {"load_balancer_id", "update_mask", "log_options.log_group_id", "log_options.discard_rules"},
        .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // The switches' paths from the rows, and the log group's and the rules'.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    for (const char* flag : {"log-group-use-default", "log-group-id", "log-group-name"}) {
      table[flag] = "log_options.log_group_id";
    }
    table["discard"] = "log_options.discard_rules";
    return table;
  }

  std::shared_ptr<resolver::Arg> lb_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_;
  std::shared_ptr<resolver::Flag> log_group_;
  // Bound to --log-group-use-default; it wins over log_group_ when Run picks the id.
  bool use_default_ = false;
  // --enable sets nothing: the service sends logs unless told not to.
  rc::pieces::FieldValues rows_{{{.flag = "disable",
                                  .type = rc::ValueType::kBool,
                                  .usage = "Do not send access logs to Rudud Logging log group.",
                                  .path = "log_options.disable"},
                                 {.flag = "enable",
                                  .type = rc::ValueType::kBool,
                                  .usage = "Send access logs to specified Rudud Logging log group.",
                                  .mask = "log_options.disable",
                                  .mask_only = true}}};
  // Shared with the flag set, which fills it while parsing; Run reads the rules afterwards.
  std::shared_ptr<DiscardRules> discard_;
};

}  // namespace

framework::Command LoggingCommand() {
  return framework::Command{
      .use = "logging <LOAD-BALANCER-NAME>|<LOAD-BALANCER-ID> [Flags...] [Global Flags...]",
      .short_help = "Manage cloud logging settings of the load balancer.",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = std::make_shared<LoadBalancerLogging>(),
  };
}

}  // namespace cli::public_::apploadbalancer
