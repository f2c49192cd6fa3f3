// Application load balancers: the subgroup's tree and the commands that
// show, list, create, update, start, stop and delete them, with the pieces
// the other load balancer commands share.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/lb_parts.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

// Paired with a method name in Method(), so every Uses() and the Update rows below name the same
// service whose client Run calls.
constexpr const char* kService = "LoadBalancerService";

// The network description with usage texts that fit this command. The static is built on the first
// call and shared from then on, so vpc::NetworkDescription() is not called during static
// initialisation.
const resolver::Description& NetworkDesc() {
  static const resolver::Description* const kDesc = vpc::NetworkDescription().WithUsages(
      "ID of the network to which the loadbalancer connects.", "Name of the network to which the loadbalancer connects.");
  return *kDesc;
}

// Ties table columns to the two message types; cells are computed from the message when a row is
// printed. LISTENER COUNT is the size of the listeners field, so a balancer with none shows 0. A
// target state shows its address alone.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<v1::LoadBalancer>({
      {"ID", [](const v1::LoadBalancer& b) { return b.id(); }},
      {"NAME", [](const v1::LoadBalancer& b) { return b.name(); }},
      {"REGION ID", [](const v1::LoadBalancer& b) { return b.region_id(); }},
      {"LISTENER COUNT", [](const v1::LoadBalancer& b) { return std::to_string(b.listeners_size()); }},
      {"STATUS", [](const v1::LoadBalancer& b) { return b.status(); }},
  });
  encoder::MustRegisterTableEncoder<v1::TargetState>({
      {"ADDRESS", [](const v1::TargetState& s) { return s.target().ip_address(); }},
  });
}

// A log group named (by a non-empty id or name, which finds a non-empty id)
// beside --log-group-use-default given at all, even as false, is the
// `conflict`: told from the flags, before anything is looked up.
Error LogGroupConflict(const pkg::cmdline::FlagSet& fs, const std::string& conflict) {
  // Asks whether the flag was given and not what it holds, so the default false does not raise the
  // conflict by itself.
  if (!fs.Changed("log-group-use-default")) return nullptr;
  // Both log group flags must already be bound on fs, since the lookups are dereferenced directly.
  // A log group flag given an empty value counts as no group: --log-group-id= beside
  // --log-group-use-default passes.
  if (fs.Lookup("log-group-id")->value->String().empty() && fs.Lookup("log-group-name")->value->String().empty()) {
    return nullptr;
  }
  return clierrors::New(conflict);
}

// The log options of create and update from the log group pair and the
// switches (LogGroupConflict told before); none when no flag of them was
// given.
std::optional<v1::LogOptions> MakeLogOptions(const std::string& group_id, bool use_default, bool disable, bool enable) {
  std::optional<v1::LogOptions> options;
  // A resolved group id wins over use_default. Callers rule that pair out beforehand with
  // LogGroupConflict, so the order matters only if that check is dropped.
  if (!group_id.empty()) {
    options.emplace().set_log_group_id(group_id);
  } else if (use_default) {
    options.emplace();
  }
  // Adds to the options made above or creates them when the switch stands alone; a plain emplace
  // here would throw away a group id already set. If both switches were true, the enable line
  // would win by running last.
  if (disable) (options ? *options : options.emplace()).set_disable(true);
  if (enable) (options ? *options : options.emplace()).set_disable(false);
  return options;
}

// Runner for create. BindFlags ties the flags to the members, parsing fills them, and Run turns
// them into one request, so Run relies on BindFlags having been called on the same object.
class LoadBalancerCreate : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // Set before syncer_.BindFlags at the end of this method; assigning it afterwards would
    // replace the object the flags were bound on.
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    name_.BindFlags(fs, "A name of the application load balancer.");
    fs.String(&description_, "description", "", "", "A description of the application load balancer.");
    flags::StringMapVar(fs, &labels_, "labels", {}, kLabelsUsage);
    fs.String(&region_id_, "region-id", "", config::DefaultRegion(), "A region id of the application load balancer.");
    flags::CommandLineFlags flags(fs);
    network_ = NetworkDesc().BindFlag(flags);
    fs.StringSlice(&security_groups_, "security-group-id", "", {},
                   "Security groups for the load balancer, --security-group-id id1 --security-group-id=id2");
    // Shared with the flag set, which fills in the object that Run later resolves. It has to exist
    // before the flag is registered on the next line.
    locations_ = std::make_shared<Locations>();
    flags::KeyValueFlagSetVar(fs, locations_, "location", "List of load balancer locations.");
    log_group_ = LogGroupDesc().BindFlag(flags);
    fs.Bool(&use_default_, "log-group-use-default", "", false,
            "Use default log group in the folder where load balancer resides.");
    fs.Bool(&disable_, "disable-logging", "", false, "Do not send access logs to Rudud Logging log group.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_RETURN_IF_ERROR(LogGroupConflict(*fs_, "flag --log-group-use-default cannot be used along with log-group"));
    // The later round's lookups are made first: what they refuse of their
    // flags is told before the subnets are looked up.
    std::vector<resolver::ResolverPtr> resolvers;
    // The resolvers report into network_ and log_group_, whose ID() is read once ResolveAll has
    // succeeded. The log group is optional, so a create without one goes on with an empty id.
    resolvers.push_back(network_->Resolver(run.config));
    resolvers.push_back(log_group_->Resolver(run.config, {resolver::Optional()}));
    // Checks the resolvers without running them. They are still needed afterwards, which is why
    // they are moved away only in the ResolveAll call below.
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    ORU_ASSIGN_OR_RETURN(auto locations, locations_->Resolve(ctx, *run.sdk, run.config));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // Create has no enable switch, so false is passed for it. log_group_->ID() has its final value
    // only after the lookups above, including when the group was given by name.
    auto log_options = MakeLogOptions(log_group_->ID(), use_default_, disable_, false);
    v1::CreateLoadBalancerRequest request;
    request.set_folder_id(run.config.FolderID);
    request.set_name(name_.Value());
    request.set_description(description_);
    request.mutable_labels()->insert(labels_.begin(), labels_.end());
    request.set_region_id(region_id_);
    request.set_network_id(network_->ID());
    request.mutable_security_group_ids()->Add(security_groups_.begin(), security_groups_.end());
    auto* policy = request.mutable_allocation_policy();
    // The resolved locations are moved into the request in the order they were resolved; the local
    // vector is not used again.
    for (auto& l : locations) *policy->add_locations() = std::move(l);
    // Left unset when no log option applies, so the request carries no log_options message at all
    // instead of an empty one, which would stand for the default group.
    if (log_options) *request.mutable_log_options() = *log_options;
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().Create(ctx, request));
  }

  // Declares what Run sends, apart from the code that sends it. A field or flag added to Run has
  // to be added here by hand to keep the two in step.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "Create"),
             .request_fields = {"folder_id", "name", "description", "labels", "region_id", "network_id",
                                "security_group_ids", "allocation_policy.locations", "log_options.log_group_id",
                                "log_options.disable"},
             .fills = {{"description", "description"},
                       {"labels", "labels"},
                       {"region-id", "region_id"},
                       {"security-group-id", "security_group_ids"}}}};
  }

 private:
  // Borrowed from BindFlags and kept so that Run can ask which flags were given; the flag set must
  // outlive the run.
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  opwait::Syncer syncer_;
  argname::ArgName name_;
  std::string description_;
  flags::StringMap labels_;
  std::string region_id_;
  std::shared_ptr<resolver::Flag> network_;
  std::vector<std::string> security_groups_;
  std::shared_ptr<Locations> locations_;
  std::shared_ptr<resolver::Flag> log_group_;
  bool use_default_ = false;
  bool disable_ = false;
};

// Runner for update. Simple fields go through rows_, while security groups and logging are set by
// hand in Run. Both kinds meet in MaskTable(), which decides the mask path a given flag stands
// for, so a new flag needs a value in the request as well as a path in the table.
class LoadBalancerUpdate : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    syncer_.BindFlags(fs);
    mask_ =
        flags::MaskFlagSet(fs, {"clear-security-groups", "log-group-use-default", "disable-logging", "enable-logging"});
    rows_.BindFlags(fs, Method(kService, "Update"));
    fs.Bool(&clear_security_groups_, "clear-security-groups", "", false,
            "Clear all security groups for application load balancer.");
    fs.StringSlice(&security_groups_, "security-group-id", "", {},
                   "Security groups for the load balancer, --security-group-id id1 --security-group-id=id2");
    log_group_ = LogGroupDesc().BindFlag(flags);
    fs.Bool(&use_default_, "log-group-use-default", "", false,
            "Use default log group in the folder where load balancer resides.");
    fs.Bool(&disable_, "disable-logging", "", false, "Do not send access logs to Rudud Logging log group.");
    fs.Bool(&enable_, "enable-logging", "", false, "Send access logs to specified Rudud Logging log group.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateLoadBalancerRequest request;
    // The mask follows from the flags given, not from the values in the request. That lets a field
    // be emptied: its path is in the mask while the field itself stays unset.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    // The flags' own rules are told before anything is looked up.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"security-group-id", "clear-security-groups"}));
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"disable-logging", "enable-logging"}));
    ORU_RETURN_IF_ERROR(LogGroupConflict(mask_.flags(),
                                         "flag --log-group-use-default cannot be used along with --log-group-id or "
                                         "--log-group-name"));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(lb_->Resolver(run.config, args));
    resolvers.push_back(log_group_->Resolver(run.config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    // Unlike create, update can pass enable_, which sets disable to false explicitly. The check on
    // the two switches above keeps them from both being true here.
    auto log_options = MakeLogOptions(log_group_->ID(), use_default_, disable_, enable_);
    request.set_load_balancer_id(lb_->ID());
    // Fills name, description and labels from the flags declared in rows_; the fields below are
    // not part of those rows.
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    // With --clear-security-groups the list stays empty while the mask still names
    // security_group_ids, and that combination is what asks for the groups to be removed.
    if (!clear_security_groups_) {
      request.mutable_security_group_ids()->Add(security_groups_.begin(), security_groups_.end());
    }
    if (log_options) *request.mutable_log_options() = *log_options;
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ApplicationLoadBalancer().LoadBalancerService().Update(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(kService, "Update"),
                      .request_fields = {"load_balancer_id", "update_mask", "security_group_ids",
                                         "log_options.log_group_id", "log_options.disable"},
                      .typed_fields = rows_.Typed(),
                      .fills = {{"security-group-id", "security_group_ids"}}};
    // Paths and mask entries are taken from rows_ and MaskTable() instead of being listed again,
    // so a new row appears here by itself. The hand-set fields above still have to be kept up to
    // date.
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // The rows' paths and those of the security-group and logging flags.
  flags::MaskTable MaskTable() const {
    // Starts from the rows' own table and adds flags that share a path. Several flags may map to
    // one field: --enable-logging and --disable-logging both give log_options.disable, with false
    // or true as the value in the request.
    flags::MaskTable table = rows_.MaskTable();
    for (const char* flag : {"security-group-id", "clear-security-groups"}) table[flag] = "security_group_ids";
    for (const char* flag : {"disable-logging", "enable-logging"}) table[flag] = "log_options.disable";
    // The default group has no field of its own. --log-group-use-default puts log_group_id in the
    // mask while MakeLogOptions leaves the id unset, so the update replaces a named group with
    // none.
    for (const char* flag : {"log-group-use-default", "log-group-id", "log-group-name"}) {
      table[flag] = "log_options.log_group_id";
    }
    return table;
  }

  std::shared_ptr<resolver::Arg> lb_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_;
  // The new-name row states its path because the flag differs from the field name it fills. The
  // same rows feed flag binding, the request, the mask and Uses().
  rc::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "A new name of the application load balancer.", .path = "name"},
       {.flag = "description", .usage = "A description of the application load balancer."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}};
  bool clear_security_groups_ = false;
  std::vector<std::string> security_groups_;
  std::shared_ptr<resolver::Flag> log_group_;
  bool use_default_ = false;
  bool disable_ = false;
  bool enable_ = false;
};

// delete, start and stop over several load balancers, one after another.
class BatchExec : public Runner {
 public:
  // The method name selects the call in Send and is reported by Uses(), so its spelling must match
  // the service method. The action is just the word in the progress line, as in "'lb1' is
  // stopping".
  BatchExec(std::string method, std::string action) : method_(std::move(method)), action_(std::move(action)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    lbs_.FlagArg = LoadBalancerDescription().BindArg(flags);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // All arguments are resolved before the first call is sent, so a name that cannot be found
    // stops the command before any balancer is touched.
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, lbs_.Resolver(run.config, args)));
    const std::vector<std::string> ids = lbs_.IDs();
    std::vector<encoder::MessagePtr> operations;
    encoder::Value last;
    for (size_t i = 0; i < ids.size(); ++i) {
      // Progress goes to stderr, apart from the command's result, and is skipped for a single
      // argument. args[i] is the name as typed and ids[i] its resolved id, so this relies on both
      // lists having the same order and length.
      if (args.size() > 1) (void)deps.Stderr().Write(fmt::format("'{}' is {}\n", args[i], action_));
      auto client = run.sdk->ApplicationLoadBalancer().LoadBalancerService();
      auto waiter = syncer_.Sync(ctx, deps);
      Result<opwait::OperationMessage> started = Send(ctx, client, ids[i]);
      // An error ends the loop at once. With three balancers and a failure on the second, the
      // first stays changed, the third is never sent, and operations gathered so far are not
      // returned.
      ORU_ASSIGN_OR_RETURN(encoder::Value result, waiter.Wait(std::move(started)));
      // In async mode the result is the operation itself, and all of them are kept for output.
      // Otherwise just the latest result is kept, as it is shown only when there was a single
      // balancer.
      if (syncer_.Async()) {
        operations.push_back(result.message());
      } else {
        last = std::move(result);
      }
    }
    if (syncer_.Async()) {
      // One operation is returned as a plain message and not as a list of one, so output for a
      // single balancer has the same shape as in other commands that return one message.
      if (operations.size() == 1) return encoder::Value::Of(operations.front());
      return encoder::Value::List(opwait::OperationMessage::descriptor(), std::move(operations));
    }
    // A deletion yields nothing; start and stop show the one load balancer.
    return ids.size() == 1 ? last : encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, method_), .request_fields = {"load_balancer_id"}}};
  }

 private:
  // Picks the request type and client method by name, since the three calls take different message
  // types. Whatever is neither Delete nor Start is sent as Stop, so a further method needs its own
  // branch before the last block.
  Result<opwait::OperationMessage> Send(const framework::Context& ctx, v1::LoadBalancerServiceClient& client,
                                        const std::string& id) {
    if (method_ == "Delete") {
      v1::DeleteLoadBalancerRequest r;
      r.set_load_balancer_id(id);
      return client.Delete(ctx, r);
    }
    if (method_ == "Start") {
      v1::StartLoadBalancerRequest r;
      r.set_load_balancer_id(id);
      return client.Start(ctx, r);
    }
    v1::StopLoadBalancerRequest r;
    r.set_load_balancer_id(id);
    return client.Stop(ctx, r);
  }

  std::string method_;
  std::string action_;
  resolver::MultipleObjectsArg lbs_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

const resolver::Description& LogGroupDesc() {
  static const resolver::Description* const kDesc = logging::LogGroupDescription().WithUsages(
      "ID of the log group to which the loadbalancer send logs.",
      "Name of the log group to which the loadbalancer send logs.");
  return *kDesc;
}

// Prepares one location's flags. Elem is held on the heap, so the addresses given to the flag set
// stay valid when the owning pointer is moved elsewhere.
void Locations::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_unique<Elem>();
  elem_->subnet = vpc::SubnetDescription().BindFlag(*fs);
  fs->StringVar(&elem_->zone, "zone", "", "Zone of the subnet.");
  fs->BoolVar(&elem_->disabled, "traffic-disabled", false, "Disable traffic in zone.");
}

std::vector<resolver::ResolverPtr> Locations::Resolvers(const config::Config& config) const {
  std::vector<resolver::ResolverPtr> resolvers;
  // One resolver per location, in the same order. The subnet is optional, so a location that gives
  // just a zone passes and ends up with an empty subnet id.
  for (const auto& l : locations_) resolvers.push_back(l->subnet->Resolver(config, {resolver::Optional()}));
  return resolvers;
}

Result<std::vector<v1::Location>> Locations::Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                     const config::Config& config) const {
  // Must come before the loop, because the resolvers store the ids that l->subnet->ID() returns.
  // With no locations the result is an empty vector.
  ORU_RETURN_IF_ERROR(ResolveAll(ctx, sdk, Resolvers(config)));
  std::vector<v1::Location> out;
  for (const auto& l : locations_) {
    v1::Location location;
    location.set_zone_id(l->zone);
    location.set_subnet_id(l->subnet->ID());
    location.set_disable_traffic(l->disabled);
    out.push_back(std::move(location));
  }
  return out;
}

// The flag names come from IDFlag() and NameFlag(), and the current member values serve as
// defaults. The flag set is kept for Changed() and Validate(), so this must be called before
// either of them.
void TargetPair::BindFlags(pkg::cmdline::FlagSet& fs, const std::string& id_usage, const std::string& name_usage) {
  fs_ = &fs;
  fs.String(&id_, IDFlag(), "", id_, id_usage);
  fs.String(&name_, NameFlag(), "", name_, name_usage);
}

bool TargetPair::Changed() const { return fs_->Changed(IDFlag()) || fs_->Changed(NameFlag()); }

Error TargetPair::Validate() const { return flags::MaxOneFlagChanged(*fs_, {IDFlag(), NameFlag()}); }

resolver::ResolverPtr TargetPair::Resolver(const std::string& folder_id) {
  // Without a name there is nothing to look up and id_ stays as the flag left it. Callers must
  // therefore be ready for a null resolver.
  if (name_.empty()) return nullptr;
  // The found id is written straight into id_, the same member the id flag fills, so later code
  // reads one place for both. This object must stay alive until the resolver has run.
  auto opts = sdk::sdkresolvers::ResolveOptionList{sdk::sdkresolvers::Out(&id_), sdk::sdkresolvers::FolderID(folder_id)};
  // Only "backend-group" is tested; any other kind is looked up as an HTTP router.
  if (kind_ == "backend-group") return sdk::sdkresolvers::ALBBackendGroupResolver(name_, opts);
  return sdk::sdkresolvers::ALBHTTPRouterResolver(name_, opts);
}

Error AtLeastOneFlagChanged(const flags::FlagSet& fs, const std::vector<std::string>& names) {
  if (flags::CountFlagsChanged(fs, names) > 0) return {};
  return clierrors::Newf("at least one of {} should be set", flags::FormatFlagSequence("or", names));
}

// Fetches the whole load balancer and scans its listeners for an exact name match, returning a
// copy of the first one. A failed fetch is passed on as it is; a missing name gets an error with
// both the name and the balancer id.
Result<v1::Listener> GetListener(const framework::Context& ctx, sdk::SDK& sdk, const std::string& load_balancer_id,
                                 const std::string& name) {
  v1::GetLoadBalancerRequest get;
  get.set_load_balancer_id(load_balancer_id);
  ORU_ASSIGN_OR_RETURN(v1::LoadBalancer lb, sdk.ApplicationLoadBalancer().LoadBalancerService().Get(ctx, get));
  for (const auto& l : lb.listeners()) {
    if (l.name() == name) return l;
  }
  return clierrors::Newf("failed to find requested listener (name = {}) within application load balancer (id = {})",
                         name, load_balancer_id);
}

Command LoadBalancerCommand() {
  RegisterTables();
  const rc::Kind& kind = LoadBalancerKind();
  const rc::UseWords words = rc::NameOrID("LOAD-BALANCER");
  // Runners keep parsed flags in their members, so start, stop and delete each get a BatchExec of
  // their own. They use words.many or the delete leaf because that runner takes several balancers.
  std::vector<Command> commands = {
      rc::GetLeaf(words, "Show information about the specified load balancer", rc::Get(kind)),
      rc::ListLeaf("List application load balancers",
                   rc::List(kind, {.items_field = "load_balancers",
                                   .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                   .paging = rc::Paging::kOnePage})),
      rc::CreateLeaf(words, "Create an application load balancer", std::make_shared<LoadBalancerCreate>()),
      rc::UpdateLeaf(words, "Update the specified application load balancer", std::make_shared<LoadBalancerUpdate>()),
      Command{.use = "start " + words.many + " [Global Flags...]",
              .short_help = "Start the specified application load balancer",
              .bind_runner = std::make_shared<BatchExec>("Start", "starting")},
      Command{.use = "stop " + words.many + " [Global Flags...]",
              .short_help = "Stop the specified application load balancer",
              .bind_runner = std::make_shared<BatchExec>("Stop", "stopping")},
      rc::DeleteLeaf(words, "Delete the specified application load balancer",
                     std::make_shared<BatchExec>("Delete", "deleting")),
  };
  // These commands are appended to the same list, so they become direct children of load-balancer
  // beside show and list. The temporary vector lives for the whole loop, which allows its elements
  // to be moved out.
  for (auto&& c : ListenerCommands()) commands.push_back(std::move(c));
  for (auto&& c : SNICommands()) commands.push_back(std::move(c));
  for (auto&& c : PlacementCommands()) commands.push_back(std::move(c));
  commands.push_back(LoggingCommand());
  return Command{
      .use = "load-balancer",
      .aliases = {"lb"},
      .short_help = "Manage application load balancer",
      .sub_commands = std::move(commands),
  };
}

}  // namespace cli::public_::apploadbalancer
