// Network load balancers: their commands as the shared shapes over the kind,
// with the listener and target group specs as request parts.

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/loadbalancer/holders.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/loadbalancer/loadbalancer.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer_service.oru.pb.h"

namespace cli::public_::loadbalancer {

namespace {

namespace gp = google::protobuf;

using cmdcommon::kLabelsUsage;

// Describes the resource to the shared command shapes: which service to call, which request field
// holds the id and which message is the resource. It is built on first use and never deleted, so
// the reference stays valid for runners that live until the process ends.
const rc::Kind& NetworkLoadBalancerKind() {
  // kPackage ends with a dot, so the names join without a separator: the service becomes
  // "zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService". The std::string conversion is
  // needed because two C strings can't be added.
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &NetworkLoadBalancerDescription(),
      .service = std::string(kPackage) + "NetworkLoadBalancerService",
      .id_field = "network_load_balancer_id",
      .resource = std::string(kPackage) + "NetworkLoadBalancer",
  };
  return *kKind;
}

// --type: external (the default) or internal.
class TypeExtra : public rc::Extra {
 public:
  // The flag set gets a pointer to type_, so this object must outlive the parsing of the command
  // line. The shared_ptr made in the create command provides that as long as the command holds it.
  // The default is left empty, and Apply gives it its meaning.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&type_, "type", "", "",
              "Specifies a type of the network load balancer. Supported option is 'external' for external network "
              "load balancer, and 'internal' for internal network load balancer. If omitted, 'external' is used as a "
              "default.");
  }
  // The request arrives as a plain protobuf Message, so the field is found by name and written
  // through reflection. The text is mapped to the enum first; if that fails, the request is left
  // as it was.
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    lbv1::NetworkLoadBalancer::Type type;
    // An omitted flag is treated like "external", and the type is then written to the request
    // explicitly instead of being left unset.
    if (type_.empty() || type_ == "external") {
      type = lbv1::NetworkLoadBalancer::EXTERNAL;
    } else if (type_ == "internal") {
      type = lbv1::NetworkLoadBalancer::INTERNAL;
    } else {
      return clierrors::Newf("value for 'type' must be 'external', not '{}'", type_);
    }
    // SetEnumValue takes the number of the enum value, to which the generated enum converts by
    // itself. The request must have a singular enum field called "type": FindFieldByName returns
    // null for an unknown name, and reflection can't work with that. This extra therefore fits the
    // create request, not any message.
    request.GetReflection()->SetEnumValue(&request, request.GetDescriptor()->FindFieldByName("type"), type);
    return {};
  }
  // Names the request field that Apply fills. The two are tied only by the spelling "type", so a
  // change to one needs the same change in the other.
  std::vector<std::string> Paths() const override { return {"type"}; }

 private:
  std::string type_;
};

// target-states: the states of the attached group's targets.
class TargetStates : public framework::BindRunner, public rc::Described {
 public:
  // Prepares what Run needs: the flag set for asking whether a flag was given, the target group
  // id, and the argument that identifies the load balancer. Run uses fs_ and lb_ without a null
  // check, so this has to be called before it.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // A plain pointer without ownership; the flag set must still exist when Run is called.
    fs_ = &fs;
    fs.String(&target_group_id_, "target-group-id", "", "", "Specifies the target group id.");
    flags::CommandLineFlags flags(fs);
    lb_ = NetworkLoadBalancerDescription().BindArg(flags);
  }

  // Checks the flag, resolves the load balancer, then makes one GetTargetStates call and returns
  // its states as a list. Each step returns on error, so a later step can count on the earlier
  // ones.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Tested ahead of the resolving, so a forgotten --target-group-id is reported without first
    // looking for the load balancer.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "target-group-id"));
    // Has to succeed before lb_->ID() is read for the request below.
    ORU_RETURN_IF_ERROR(lb_->Resolve(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    lbv1::GetTargetStatesRequest request;
    request.set_network_load_balancer_id(lb_->ID());
    request.set_target_group_id(target_group_id_);
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->LoadBalancer().NetworkLoadBalancer().GetTargetStates(ctx, request));
    // The states are copied into a vector because the reply is a local that ends with this method.
    // A reply without states gives an empty list, not an error. The columns for this element type
    // are set up in RegisterTables.
    return encoder::Value::List(
        std::vector<lbv1::TargetState>(reply.target_states().begin(), reply.target_states().end()));
  }

  // States by hand what Run does: the method called, the request fields set, the reply field read
  // and the flag that fills target_group_id. Nothing in this class derives it from Run, so a field
  // or flag added there has to be added here as well.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kPackage) + "NetworkLoadBalancerService.GetTargetStates",
             .request_fields = {"network_load_balancer_id", "target_group_id"},
             .reply_fields = {"target_states"},
             .fills = {{"target-group-id", "target_group_id"}},
             .listed = "target_states"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string target_group_id_;
  std::shared_ptr<resolver::Arg> lb_;
};

// Sets up the table columns for the two message types these commands list or show.
// NetworkLoadBalancerCommand calls it while building the commands, so the tables exist before a
// runner has a value to print.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<lbv1::NetworkLoadBalancer>({
      {"ID", [](const lbv1::NetworkLoadBalancer& b) { return b.id(); }},
      {"NAME", [](const lbv1::NetworkLoadBalancer& b) { return b.name(); }},
      {"REGION ID", [](const lbv1::NetworkLoadBalancer& b) { return b.region_id(); }},
      {"TYPE", [](const lbv1::NetworkLoadBalancer& b) { return b.type(); }},
      {"LISTENER COUNT", [](const lbv1::NetworkLoadBalancer& b) { return std::to_string(b.listeners_size()); }},
      {"ATTACHED TARGET GROUPS",
       [](const lbv1::NetworkLoadBalancer& b) {
         // Joins the ids with a space and a line break between them and nothing after the last:
         // groups "a" and "b" give "a \nb", one group gives "a", and none gives an empty cell.
         std::string out;
         for (const auto& g : b.attached_target_groups()) out += (out.empty() ? "" : " \n") + g.target_group_id();
         return out;
       }},
      {"STATUS", [](const lbv1::NetworkLoadBalancer& b) { return b.status(); }},
  });
  // Used for the result of target-states, whose elements are TargetState messages and not load
  // balancers.
  encoder::MustRegisterTableEncoder<lbv1::TargetState>({
      {"SUBNET ID", [](const lbv1::TargetState& s) { return s.subnet_id(); }},
      {"ADDRESS", [](const lbv1::TargetState& s) { return s.address(); }},
      {"STATUS", [](const lbv1::TargetState& s) { return s.status(); }},
  });
}

}  // namespace

// Builds the whole command tree for load balancers. The leaves get their runners from the shared
// resource shapes, configured with the kind and the extras, except target-states, which has a
// runner of its own because its request also carries a target group id and its result is a list of
// states.
Command NetworkLoadBalancerCommand() {
  RegisterTables();
  const rc::Kind& kind = NetworkLoadBalancerKind();
  const rc::UseWords words = rc::NameOrID("LOAD-BALANCER");
  // Starts with a space because it is appended directly to a verb, as in "start" + tail. The
  // leaves written out as plain Command values use it.
  const std::string tail = " " + words.one + " [Flags...] [Global Flags...]";
  // Full message name passed to the actions that attach or detach a target group or add or remove
  // a listener. Start and stop set no response.
  const std::string response = std::string(kPackage) + "NetworkLoadBalancer";
  // This field, labels and protection are defined once and given to both create and update, so
  // flag names and help texts agree. Region and type appear in create alone, so update offers no
  // flag for them.
  const rc::Field description{.flag = "description", .usage = "A description of the network load balancer."};
  const rc::Field labels{.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage};
  const rc::Field protection{.flag = "deletion-protection",
                             .type = rc::ValueType::kBool,
                             .usage = "Specifies if network load balancer protected from deletion."};
  // The extras differ by how many specs a request holds. Create and update fill the plural fields
  // with the whole list (kAll), attach-target-group fills the singular attached_target_group
  // (kFirst), and add-listener fills the singular listener_spec (kExactlyOne). Field name and Take
  // value must be changed together, since a list doesn't fit a singular field. MaximumNArgs(1)
  // also lets a call without a positional argument through, so naming the resource is not enforced
  // by that check.
  return Command{
      .use = "network-load-balancer",
      .aliases = {"nlb"},
      .short_help = "Manage network load balancer",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified load balancer", rc::Get(kind)),
              rc::ListLeaf("List load balancers",
                           rc::List(kind, {.items_field = "network_load_balancers",
                                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                           .paging = rc::Paging::kOnePage})),
              rc::CreateLeaf(words, "Create a network load balancer",
                  rc::InOrder(
                      rc::Create(kind, {.name_usage = "A name of the network load balancer.",
                                        .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                        .fields = {description, labels,
                                                   {.flag = "region-id",
                                                    .usage = "A region id of the network load balancer.",
                                                    .def = config::DefaultRegion()},
                                                   protection},
                                        // The specs are parsed before the type is mapped.
                                        .extras = {TargetGroupsExtra("attached_target_groups", Take::kAll),
                                                   ListenersExtra("listener_specs", Take::kAll),
                                                   std::make_shared<TypeExtra>()}}),
                      {"name", "description", "labels", "region-id", "type"})),
              rc::UpdateLeaf(words, "Update the specified load balancer",
                  rc::InOrder(
                      rc::Update(kind, {.fields = {{.flag = "new-name",
                                                    .usage = "A new name of the network load balancer.",
                                                    .path = "name"},
                                                   description, labels, protection},
                                        .extras = {TargetGroupsExtra("attached_target_groups", Take::kAll),
                                                   ListenersExtra("listener_specs", Take::kAll)}}),
                      {"id", "name", "async", "target-group", "listener"})),
              rc::DeleteLeaf(words, "Delete the specified load balancer", rc::Delete(kind)),
              Command{.use = "start" + tail,
                      .short_help = "Starts load balancing and health checking with the specified network load "
                                    "balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Action(kind, {.method = "Start"})},
              Command{.use = "stop" + tail,
                      .short_help = "Stops load balancing and health checking with the specified network load "
                                    "balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Action(kind, {.method = "Stop"})},
              Command{.use = "attach-target-group" + tail,
                      .aliases = {"attach"},
                      .short_help = "Attaches a target group to the specified network load balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(
                          rc::Action(kind, {.method = "AttachTargetGroup",
                                            .response = response,
                                            .extras = {TargetGroupsExtra("attached_target_group", Take::kFirst)}}),
                          {"target-group"})},
              Command{.use = "detach-target-group" + tail,
                      .aliases = {"detach"},
                      .short_help = "Detaches the target group from the specified network load balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(
                          rc::Action(kind, {.method = "DetachTargetGroup",
                                            .response = response,
                                            .extras = {RequiredString("target-group-id",
                                                                      "Specifies the target group id.",
                                                                      "target_group_id")}}),
                          {"target-group-id"})},
              Command{.use = "target-states" + tail,
                      .aliases = {"states"},
                      .short_help = "Show states of target resources in the attached target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = std::make_shared<TargetStates>()},
              Command{.use = "add-listener" + tail,
                      .short_help = "Adds a listener to the specified network load balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(
                          rc::Action(kind, {.method = "AddListener",
                                            .response = response,
                                            .extras = {ListenersExtra("listener_spec", Take::kExactlyOne)}}),
                          {"listener"})},
              Command{.use = "remove-listener" + tail,
                      .short_help = "Removes the listener from the specified network load balancer.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(
                          rc::Action(kind, {.method = "RemoveListener",
                                            .response = response,
                                            .extras = {RequiredString(
                                                "listener-name", "Specifies the listener-name for incoming traffic. ",
                                                "listener_name")}}),
                          {"listener-name"})},
              Command{.use = "list-operations" + tail,
                      .short_help = "List operations for the specified load balancer",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage)},
          },
  };
}

}  // namespace cli::public_::loadbalancer
